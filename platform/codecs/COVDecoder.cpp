#include "OVCodecs/COVDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "OVAVUtil.h"

using namespace ovav;

namespace {

constexpr AVRational kTicks = {1, static_cast<int>(OV_TICKS_PER_SECOND)};
constexpr int kOutRate = OV_SYSTEM_SAMPLE_RATE;
constexpr int kOutChannels = OV_SYSTEM_CHANNELS;
constexpr int kFrameSamples = OV_SYSTEM_SAMPLES_PER_FRAME;
// Mono to both sides at full level (FFmpeg's default treats it as a centre channel, 3 dB down).
const double kMonoToStereo[2] = {1.0, 1.0};

// Pictures of a music file (cover art) are not video.
bool isVideoStream(const AVStream* st)
{
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// Opens a plain local file with the file protocol only. 0 or an OVDecoderError.
int openFormat(const std::string& path, AVFormatContext** out, std::string* why)
{
    *out = nullptr;
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        *why = "file not found";
        return OV_DECODER_ERR_FILE;
    }
    // Pipes and devices could block forever or never end.
    if (!S_ISREG(info.st_mode)) {
        *why = "not a regular file";
        return OV_DECODER_ERR_FILE;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* fmt = nullptr;
    // The explicit scheme keeps a ':' in a file name from being read as a protocol.
    const std::string url = "file:" + path;
    int rc = avformat_open_input(&fmt, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        *why = rc == AVERROR(EACCES) || rc == AVERROR(ENOENT) ? "cannot read the file: " + avError(rc)
                                                              : "not a media file: " + avError(rc);
        return rc == AVERROR(EACCES) || rc == AVERROR(ENOENT) ? OV_DECODER_ERR_FILE : OV_DECODER_ERR_FORMAT;
    }
    rc = avformat_find_stream_info(fmt, nullptr);
    if (rc < 0) {
        avformat_close_input(&fmt);
        *why = "cannot read the streams: " + avError(rc);
        return OV_DECODER_ERR_FORMAT;
    }
    *out = fmt;
    return OV_DECODER_OK;
}

bool hasDecoder(const AVStream* st)
{
    return avcodec_find_decoder(st->codecpar->codec_id) != nullptr;
}

// Where the sound of one stream starts and ends, from its packets.
struct SoundSpan {
    int64_t first = AV_NOPTS_VALUE; // time of the first sample heard (after the encoder delay)
    int64_t end = AV_NOPTS_VALUE;   // time after the last packet
    int64_t summed = 0;             // packet durations, for packets without time stamps
    int64_t padding = 0;            // samples the file marks as padding at the end
    bool stamped = true;
};

// Length of the sound of every audio stream of the file, by file index: its
// packets read once, less the encoder delay and padding the file declares
// (a LAME/Xing header, an edit list, Opus pre-skip all reach the packets as
// skip side data). Containers that only estimate their length (VBR MP3
// without a header, a header that outlived a cut) are the reason; a file
// that cannot be read measures nothing.
std::map<int, OVTicks> measureSound(const std::string& path)
{
    std::map<int, OVTicks> lengths;
    AVFormatContext* fmt = nullptr;
    std::string why;
    if (openFormat(path, &fmt, &why) != OV_DECODER_OK)
        return lengths;
    std::map<int, SoundSpan> spans;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const bool audio = fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        fmt->streams[i]->discard = audio ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        if (audio)
            spans[static_cast<int>(i)];
    }
    AVPacket* packet = av_packet_alloc();
    while (packet && av_read_frame(fmt, packet) >= 0) {
        auto it = spans.find(packet->stream_index);
        if (it != spans.end()) {
            SoundSpan& s = it->second;
            const AVStream* st = fmt->streams[packet->stream_index];
            const int64_t duration = std::max<int64_t>(packet->duration, 0);
            s.summed += duration;
            int64_t skip = 0;
            size_t size = 0;
            if (const uint8_t* side = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
                side && size >= 8) {
                skip = AV_RL32(side);
                s.padding += AV_RL32(side + 4);
            }
            const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (pts == AV_NOPTS_VALUE) {
                s.stamped = false;
            } else {
                const int rate = st->codecpar->sample_rate;
                const int64_t heard =
                    pts + (rate > 0 ? av_rescale_q(skip, AVRational{1, rate}, st->time_base) : 0);
                s.first = s.first == AV_NOPTS_VALUE ? heard : std::min(s.first, heard);
                s.end = s.end == AV_NOPTS_VALUE ? pts + duration : std::max(s.end, pts + duration);
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    for (const auto& [index, s] : spans) {
        const AVStream* st = fmt->streams[index];
        int64_t span = 0;
        if (s.stamped && s.first != AV_NOPTS_VALUE) {
            // Pre-roll packets before the stream's start (Vorbis) are not heard.
            const int64_t start = st->start_time != AV_NOPTS_VALUE ? std::max(s.first, st->start_time) : s.first;
            span = s.end - start;
        } else {
            span = s.summed;
        }
        OVTicks ticks = av_rescale_q(std::max<int64_t>(span, 0), st->time_base, kTicks);
        if (st->codecpar->sample_rate > 0)
            ticks -= av_rescale(s.padding, OV_TICKS_PER_SECOND, st->codecpar->sample_rate);
        if (ticks > 0)
            lengths[index] = ticks;
    }
    avformat_close_input(&fmt);
    return lengths;
}

// Measured lengths by path, size and change time: a file is read once,
// however often it is opened again (clones, a project loaded anew).
std::map<int, OVTicks> cachedSoundLengths(const std::string& path)
{
    struct Entry {
        off_t size;
        int64_t changed;
        std::map<int, OVTicks> lengths;
    };
    static std::mutex lock;
    static std::map<std::string, Entry> cache;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return {};
    const int64_t changed = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    {
        std::lock_guard<std::mutex> hold(lock);
        auto it = cache.find(path);
        if (it != cache.end() && it->second.size == info.st_size && it->second.changed == changed)
            return it->second.lengths;
    }
    auto lengths = measureSound(path);
    std::lock_guard<std::mutex> hold(lock);
    if (cache.size() >= 1024)
        cache.clear();
    cache[path] = Entry{info.st_size, changed, lengths};
    return lengths;
}

} // namespace

// What the file holds, read once when it is opened.
struct COVDecoder::Info {
    AVFormatContext* fmt = nullptr; // also the demuxer of the audio track
    std::vector<int> video, audio, subtitle; // file indices by kind
    int unknown = 0;
    std::vector<std::string> videoNames, audioNames, subtitleNames;
    int videoSel = -1, audioSel = -1, subtitleSel = -1; // indices into the lists
    OVTicks origin = 0;   // start of the file, subtracted from every time stamp
    int64_t fileSize = 0;
    std::map<int, OVTicks> soundLengths; // measured, by file index; music files only
    std::string description;
    std::string videoCodec, audioCodec, subtitleCodec;

    ~Info() { avformat_close_input(&fmt); }
    AVStream* stream(const std::vector<int>& list, int sel) const
    {
        return sel >= 0 && sel < static_cast<int>(list.size()) ? fmt->streams[list[sel]] : nullptr;
    }
    AVStream* videoStream() const { return stream(video, videoSel); }
    AVStream* audioStream() const { return stream(audio, audioSel); }
    AVStream* subtitleStream() const { return stream(subtitle, subtitleSel); }
};

// One decoding position over one stream: its demuxer, decoder and converter.
struct COVDecoder::Track {
    AVFormatContext* fmt = nullptr;
    bool ownsFormat = false;
    int stream = -1;
    OVTicks origin = 0;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    bool sentEof = false;
    bool needRewind = false; // the last pull returned null
    bool pulled = false;     // frames were taken since the last positioning
    OVTicks target = 0;      // frames before this time are dropped (after a seek)
    OVTicks nextTicks = 0;   // time of the next frame when a frame has no time stamp
    // Audio: converter and the converted samples not yet handed out.
    SwrContext* swr = nullptr;
    int swrFormat = -1, swrRate = 0;
    AVChannelLayout swrLayout = {};
    std::vector<int16_t> fifo;
    size_t fifoStart = 0;
    bool flushed = false;
    bool anchored = false;   // samples of the file were decoded since positioning
    OVTicks anchor = 0;      // time of the first sample handed out since positioning
    OVTicks length = 0;      // the length the file announces for this stream
    int64_t samplesOut = 0;  // sample frames handed out since the anchor
    // Video.
    SwsContext* sws = nullptr;
    OVTicks frameTicks = 0;  // duration of one picture

    ~Track()
    {
        avcodec_free_context(&codec);
        av_packet_free(&packet);
        av_frame_free(&frame);
        swr_free(&swr);
        av_channel_layout_uninit(&swrLayout);
        sws_freeContext(sws);
        if (ownsFormat)
            avformat_close_input(&fmt);
    }

    AVStream* st() const { return fmt->streams[stream]; }
    OVTicks toTicks(int64_t pts) const { return av_rescale_q(pts, st()->time_base, kTicks) - origin; }

    bool openCodec(std::string* why)
    {
        const AVCodec* decoder = avcodec_find_decoder(st()->codecpar->codec_id);
        if (!decoder) {
            *why = std::string("no decoder for ") + avcodec_get_name(st()->codecpar->codec_id);
            return false;
        }
        codec = avcodec_alloc_context3(decoder);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!codec || !packet || !frame || avcodec_parameters_to_context(codec, st()->codecpar) < 0) {
            *why = "out of memory";
            return false;
        }
        codec->pkt_timebase = st()->time_base;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
            codec->thread_count = 4;
            codec->max_pixels = 16384 * 16384; // what a frame can hold; refuses absurd sizes before allocating
        }
        const int rc = avcodec_open2(codec, decoder, nullptr);
        if (rc < 0) {
            *why = "cannot open the decoder: " + avError(rc);
            return false;
        }
        // Only this track's packets are read from its demuxer.
        for (unsigned i = 0; i < fmt->nb_streams; ++i)
            fmt->streams[i]->discard = static_cast<int>(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        const AVRational rate = st()->avg_frame_rate.num > 0 ? st()->avg_frame_rate : st()->r_frame_rate;
        frameTicks = rate.num > 0 && rate.den > 0 ? av_rescale(OV_TICKS_PER_SECOND, rate.den, rate.num) : 400000;
        return true;
    }

    // The next decoded frame into `frame`; false at the end of the stream.
    bool decode()
    {
        for (;;) {
            const int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0)
                return true;
            if (rc == AVERROR_EOF || (rc != AVERROR(EAGAIN) && sentEof))
                return false;
            // EAGAIN, or a damaged packet: feed the decoder more.
            if (sentEof)
                return false;
            if (av_read_frame(fmt, packet) < 0) {
                avcodec_send_packet(codec, nullptr);
                sentEof = true;
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet); // damaged data is skipped by the decoder
            av_packet_unref(packet);
        }
    }

    // Positions so that the next frame handed out is the one at t.
    void position(OVTicks t)
    {
        t = std::max<OVTicks>(t, 0);
        const int64_t ts = av_rescale_q(t + origin, kTicks, st()->time_base);
        int rc = avformat_seek_file(fmt, stream, INT64_MIN, ts, ts, 0);
        if (rc < 0)
            rc = av_seek_frame(fmt, stream, ts, AVSEEK_FLAG_BACKWARD);
        if (rc < 0 && t > 0)
            rc = avformat_seek_file(fmt, stream, INT64_MIN, av_rescale_q(origin, kTicks, st()->time_base),
                                    av_rescale_q(origin, kTicks, st()->time_base), 0); // decode forward from the start
        if (rc < 0)
            COVObject::LogMessage(OV_LOG_WARNING, "OVCodecs: cannot seek in %s: %s", fmt->url,
                                  avError(rc).c_str());
        avcodec_flush_buffers(codec);
        sentEof = false;
        needRewind = false;
        pulled = false;
        target = t;
        nextTicks = t; // for streams whose frames carry no time stamps
        fifo.clear();
        fifoStart = 0;
        flushed = false;
        anchored = false;
        anchor = t;
        samplesOut = 0;
        swr_free(&swr); // drop the converter's delayed samples
    }

    // --- audio ---------------------------------------------------------
    bool ensureConverter(const AVFrame* f)
    {
        if (swr && swrFormat == f->format && swrRate == f->sample_rate
            && av_channel_layout_compare(&swrLayout, &f->ch_layout) == 0)
            return true;
        if (swr)
            flushConverter(); // format change inside the stream: keep what is buffered
        swr_free(&swr);
        av_channel_layout_uninit(&swrLayout);
        AVChannelLayout in = {};
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&in, std::max(f->ch_layout.nb_channels, 1));
        else
            av_channel_layout_copy(&in, &f->ch_layout);
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        const int rc = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, kOutRate, &in,
                                           static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
        if (rc >= 0 && in.nb_channels == 1 && kOutChannels == 2)
            swr_set_matrix(swr, kMonoToStereo, 1);
        av_channel_layout_uninit(&in);
        if (rc < 0 || swr_init(swr) < 0) {
            swr_free(&swr);
            return false;
        }
        swrFormat = f->format;
        swrRate = f->sample_rate;
        av_channel_layout_copy(&swrLayout, &f->ch_layout);
        return true;
    }

    void convert(const uint8_t** in, int count)
    {
        const int room = swr_get_out_samples(swr, count);
        if (room <= 0)
            return;
        const size_t used = fifo.size();
        fifo.resize(used + static_cast<size_t>(room) * kOutChannels);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(fifo.data() + used)};
        const int got = swr_convert(swr, out, room, in, count);
        fifo.resize(used + static_cast<size_t>(std::max(got, 0)) * kOutChannels);
    }

    void flushConverter()
    {
        if (swr)
            convert(nullptr, 0);
    }

    // Converts decoded audio until a whole output frame is buffered or the stream ends.
    void fillAudio()
    {
        while (fifo.size() - fifoStart < static_cast<size_t>(kFrameSamples) * kOutChannels && !flushed) {
            if (!decode()) {
                flushConverter();
                flushed = true;
                break;
            }
            const int rate = frame->sample_rate;
            if (rate <= 0 || frame->nb_samples <= 0)
                continue;
            const int64_t pts = frame->best_effort_timestamp;
            OVTicks start = pts != AV_NOPTS_VALUE ? toTicks(pts) : nextTicks;
            const OVTicks end = start + av_rescale(frame->nb_samples, OV_TICKS_PER_SECOND, rate);
            nextTicks = end;
            if (end <= target)
                continue;
            int skip = 0;
            if (start < target) {
                skip = static_cast<int>(std::min<int64_t>(av_rescale(target - start, rate, OV_TICKS_PER_SECOND),
                                                          frame->nb_samples));
                start = target;
            }
            if (skip >= frame->nb_samples || !ensureConverter(frame))
                continue;
            if (!anchored) {
                anchored = true;
                anchor = start;
            }
            const auto format = static_cast<AVSampleFormat>(frame->format);
            const int bytes = av_get_bytes_per_sample(format);
            const int planes = av_sample_fmt_is_planar(format) ? frame->ch_layout.nb_channels : 1;
            const int step = av_sample_fmt_is_planar(format) ? bytes : bytes * frame->ch_layout.nb_channels;
            std::vector<const uint8_t*> in(static_cast<size_t>(std::max(planes, 1)));
            for (int p = 0; p < planes; ++p)
                in[p] = frame->extended_data[p] + static_cast<ptrdiff_t>(skip) * step;
            convert(in.data(), frame->nb_samples - skip);
        }
        if (flushed)
            padToLength();
        // Keep the buffer from creeping: drop what was handed out.
        if (fifoStart > 0 && fifoStart * 2 >= fifo.size()) {
            fifo.erase(fifo.begin(), fifo.begin() + static_cast<ptrdiff_t>(fifoStart));
            fifoStart = 0;
        }
    }

    // The file's samples may end before the length it announces (encoder
    // padding, a cut-off file): silence fills up to it, so that a consumer
    // that planned with that length never runs out early or wraps around.
    void padToLength()
    {
        const size_t buffered = (fifo.size() - fifoStart) / kOutChannels;
        // Rounded up: a consumer that plans whole samples in the length never runs short.
        const int64_t wanted = length > anchor
            ? av_rescale_rnd(length - anchor, kOutRate, OV_TICKS_PER_SECOND, AV_ROUND_UP)
            : 0;
        const int64_t missing = wanted - samplesOut - static_cast<int64_t>(buffered);
        const int64_t room = kFrameSamples - static_cast<int64_t>(buffered);
        if (missing > 0 && room > 0)
            fifo.resize(fifo.size() + static_cast<size_t>(std::min(missing, room)) * kOutChannels, 0);
    }

    // --- video ---------------------------------------------------------
    // The next picture at or after the target, converted into out.
    bool nextPicture(COVVideoFrame* out)
    {
        while (decode()) {
            const int64_t pts = frame->best_effort_timestamp;
            const OVTicks ticks = pts != AV_NOPTS_VALUE ? toTicks(pts) : nextTicks;
            nextTicks = ticks + frameTicks;
            if (ticks + frameTicks <= target)
                continue;
            if (convertPicture(out)) {
                out->SetTimestamp(ticks);
                return true;
            }
        }
        return false;
    }

    bool convertPicture(COVVideoFrame* out)
    {
        const int w = frame->width, h = frame->height;
        if (w <= 0 || h <= 0 || !out->SetDisplayFormat(w, h, OV_PIX_FMT_RGB32))
            return false;
        // No scaling: SWS_BILINEAR keeps swscale on its fast YUV-to-RGB path
        // (about 20 times quicker than the accurate-rounding one for HD).
        sws = sws_getCachedContext(sws, w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_RGB0,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws)
            return false;
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
        if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
            // Pictures that do not say which matrix they use: HD ones are BT.709.
            int space = frame->colorspace;
            if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RGB)
                space = h >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
            const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
            sws_setColorspaceDetails(sws, sws_getCoefficients(space), fullRange, sws_getCoefficients(SWS_CS_DEFAULT),
                                     1, 0, 1 << 16, 1 << 16);
        }
        uint8_t* dst[4] = {out->GetPanelData(0), nullptr, nullptr, nullptr};
        int dstStride[4] = {out->GetLineSize(), 0, 0, 0};
        if (sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dstStride) != h)
            return false;
        // The fourth byte must be 255 whatever the stream's alpha held.
        if (desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA))
            out->SetOpaque();
        return true;
    }
};

namespace {

// A track over `st` of the file; null (with why) when it cannot decode.
std::unique_ptr<COVDecoder::Track> makeTrack(AVFormatContext* shared, const std::string& path, int streamIndex,
                                             OVTicks origin, std::string* why)
{
    auto track = std::make_unique<COVDecoder::Track>();
    if (shared) {
        track->fmt = shared;
    } else {
        if (openFormat(path, &track->fmt, why) != OV_DECODER_OK)
            return nullptr;
        track->ownsFormat = true;
        if (streamIndex >= static_cast<int>(track->fmt->nb_streams)) {
            *why = "the file changed while open";
            return nullptr;
        }
    }
    track->stream = streamIndex;
    track->origin = origin;
    if (!track->openCodec(why))
        return nullptr;
    return track;
}

std::string streamName(const AVStream* st)
{
    std::string name;
    if (const AVDictionaryEntry* title = av_dict_get(st->metadata, "title", nullptr, 0))
        name = title->value;
    if (const AVDictionaryEntry* lang = av_dict_get(st->metadata, "language", nullptr, 0))
        name += (name.empty() ? "" : " ") + std::string("[") + lang->value + "]";
    AVCodecContext* ctx = avcodec_alloc_context3(nullptr);
    if (ctx && avcodec_parameters_to_context(ctx, st->codecpar) >= 0) {
        char text[256] = {0};
        avcodec_string(text, sizeof text, ctx, 0);
        name += (name.empty() ? "" : " ") + std::string(text);
    }
    avcodec_free_context(&ctx);
    return name;
}

int selectBest(AVFormatContext* fmt, AVMediaType type, const std::vector<int>& list)
{
    const int best = av_find_best_stream(fmt, type, -1, -1, nullptr, 0);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == best && hasDecoder(fmt->streams[best]))
            return static_cast<int>(i);
    for (size_t i = 0; i < list.size(); ++i)
        if (hasDecoder(fmt->streams[list[i]]))
            return static_cast<int>(i);
    return list.empty() ? -1 : 0;
}

} // namespace

COVDecoder::COVDecoder(const char* path)
    : m_path(path ? path : ""), m_info(std::make_unique<Info>())
{
    const size_t slash = m_path.find_last_of('/');
    m_name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);

    std::string why;
    const int rc = openFormat(m_path, &m_info->fmt, &why);
    if (rc != OV_DECODER_OK) {
        fail(rc, why);
        return;
    }
    AVFormatContext* fmt = m_info->fmt;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        if (isVideoStream(st)) {
            m_info->video.push_back(static_cast<int>(i));
            m_info->videoNames.push_back(streamName(st));
        } else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            m_info->audio.push_back(static_cast<int>(i));
            m_info->audioNames.push_back(streamName(st));
        } else if (st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            m_info->subtitle.push_back(static_cast<int>(i));
            m_info->subtitleNames.push_back(streamName(st));
        } else {
            ++m_info->unknown;
        }
    }
    m_info->origin = fmt->start_time != AV_NOPTS_VALUE ? av_rescale_q(fmt->start_time, AV_TIME_BASE_Q, kTicks) : 0;
    if (fmt->pb)
        m_info->fileSize = std::max<int64_t>(avio_size(fmt->pb), 0);
    m_info->description = fmt->iformat->long_name ? fmt->iformat->long_name : fmt->iformat->name;
    m_info->videoSel = selectBest(fmt, AVMEDIA_TYPE_VIDEO, m_info->video);
    m_info->audioSel = selectBest(fmt, AVMEDIA_TYPE_AUDIO, m_info->audio);
    m_info->subtitleSel = m_info->subtitle.empty() ? -1 : 0;
    if (m_info->video.empty() && m_info->audio.empty()) {
        fail(OV_DECODER_ERR_NO_STREAM, "no audio or video stream");
        return;
    }
    const AVStream* v = m_info->videoStream();
    const AVStream* a = m_info->audioStream();
    if ((!v || !hasDecoder(v)) && (!a || !hasDecoder(a))) {
        fail(OV_DECODER_ERR_CODEC, "no decoder for its streams");
        return;
    }
    // Music files: the length is that of the sound, not the container's guess.
    if (m_info->video.empty())
        m_info->soundLengths = cachedSoundLengths(m_path);
    if (v)
        m_info->videoCodec = avcodec_get_name(v->codecpar->codec_id);
    if (a)
        m_info->audioCodec = avcodec_get_name(a->codecpar->codec_id);
    if (const AVStream* s = m_info->subtitleStream())
        m_info->subtitleCodec = avcodec_get_name(s->codecpar->codec_id);
}

COVDecoder::~COVDecoder()
{
    // Tracks borrow the description's demuxer: release them first.
    m_audio.reset();
    m_video.reset();
    m_info.reset();
}

void COVDecoder::fail(int code, const std::string& why)
{
    m_error = code;
    m_errorText = why;
    LogMessage(OV_LOG_ERROR, "OVCodecs: cannot open %s: %s", m_path.c_str(), why.c_str());
}

// ---- streams ------------------------------------------------------------------

namespace {
const char* nameAt(const std::vector<std::string>& names, int index)
{
    return index >= 0 && index < static_cast<int>(names.size()) ? names[index].c_str() : nullptr;
}
int fileIndex(const std::vector<int>& list, int sel)
{
    return sel >= 0 && sel < static_cast<int>(list.size()) ? list[sel] : -1;
}
} // namespace

int COVDecoder::GetVideoStreamCount() { return static_cast<int>(m_info->video.size()); }
const char* COVDecoder::GetVideoStreamName(int index) { return nameAt(m_info->videoNames, index); }
int COVDecoder::GetAudioStreamCount() { return static_cast<int>(m_info->audio.size()); }
const char* COVDecoder::GetAudioStreamName(int index) { return nameAt(m_info->audioNames, index); }
int COVDecoder::GetSubtitleStreamCount() { return static_cast<int>(m_info->subtitle.size()); }
const char* COVDecoder::GetSubtitleStreamName(int index) { return nameAt(m_info->subtitleNames, index); }
int COVDecoder::GetUnknownStreamCount() { return m_info->unknown; }
int COVDecoder::GetVideoStreamFileIndex() { return fileIndex(m_info->video, m_info->videoSel); }
int COVDecoder::GetAudioStreamFileIndex() { return fileIndex(m_info->audio, m_info->audioSel); }
int COVDecoder::GetSubtitleStreamFileIndex() { return fileIndex(m_info->subtitle, m_info->subtitleSel); }
int COVDecoder::GetVideoStreamIndex() { return m_info->videoSel; }
int COVDecoder::GetAudioStreamIndex() { return m_info->audioSel; }
int COVDecoder::GetSubtitleStreamIndex() { return m_info->subtitleSel; }

bool COVDecoder::SetVideoStreamIndex(int index)
{
    if (m_error || index < 0 || index >= GetVideoStreamCount() || !hasDecoder(m_info->stream(m_info->video, index)))
        return false;
    if (index != m_info->videoSel) {
        m_info->videoSel = index;
        m_info->videoCodec = avcodec_get_name(m_info->videoStream()->codecpar->codec_id);
        m_video.reset(); // reopened at time 0 on the next pull
        m_thumbnail.reset();
        m_thumbnailTried = false;
    }
    return true;
}

bool COVDecoder::SetAudioStreamIndex(int index)
{
    if (m_error || index < 0 || index >= GetAudioStreamCount() || !hasDecoder(m_info->stream(m_info->audio, index)))
        return false;
    if (index != m_info->audioSel) {
        m_info->audioSel = index;
        m_info->audioCodec = avcodec_get_name(m_info->audioStream()->codecpar->codec_id);
        m_audio.reset(); // reopened at time 0 on the next pull
    }
    return true;
}

bool COVDecoder::SetSubtitleStreamIndex(int index)
{
    if (m_error || index < 0 || index >= GetSubtitleStreamCount())
        return false;
    m_info->subtitleSel = index;
    m_info->subtitleCodec = avcodec_get_name(m_info->subtitleStream()->codecpar->codec_id);
    return true;
}

bool COVDecoder::VideoStreamValidate()
{
    if (m_error || !m_info->videoStream())
        return false;
    if (m_video)
        return true;
    std::string why;
    m_video = makeTrack(nullptr, m_path, GetVideoStreamFileIndex(), m_info->origin, &why);
    if (!m_video) {
        LogMessage(OV_LOG_ERROR, "OVCodecs: no video from %s: %s", m_path.c_str(), why.c_str());
        return false;
    }
    return true;
}

bool COVDecoder::AudioStreamValidate()
{
    if (m_error)
        return false;
    if (!m_info->audioStream()) {
        LogMessage(OV_LOG_ERROR, "OVCodecs: %s has no audio stream", m_path.c_str());
        return false;
    }
    if (!m_audio) {
        std::string why;
        m_audio = makeTrack(m_info->fmt, m_path, GetAudioStreamFileIndex(), m_info->origin, &why);
        if (!m_audio) {
            LogMessage(OV_LOG_ERROR, "OVCodecs: no audio from %s: %s", m_path.c_str(), why.c_str());
            return false;
        }
        m_audio->length = GetAudioLength();
        m_audio->position(0);
    }
    if (m_audio->pulled)
        return true;
    // A stream that yields no sample at all (an empty or cut-off file) is not usable.
    m_audio->fillAudio();
    // The samples decoded here stay buffered for the first pull.
    const bool any = m_audio->anchored;
    if (!any)
        LogMessage(OV_LOG_ERROR, "OVCodecs: %s holds no decodable audio", m_path.c_str());
    return any;
}

bool COVDecoder::SubtitleStreamValidate() { return false; }

namespace {
double timebaseOf(const AVStream* st) { return st ? av_q2d(st->time_base) : 0.0; }
int64_t ticksOf(const AVStream* st, int64_t t)
{
    return st && st->time_base.den > 0 ? av_rescale_q(t, st->time_base, kTicks) : 0;
}
} // namespace

double COVDecoder::GetVideoTimebase() { return timebaseOf(m_info->videoStream()); }
double COVDecoder::GetAudioTimebase() { return timebaseOf(m_info->audioStream()); }
double COVDecoder::GetSubtitleTimebase() { return timebaseOf(m_info->subtitleStream()); }
int64_t COVDecoder::GetVideoTimeStamp(int64_t t) { return ticksOf(m_info->videoStream(), t); }
int64_t COVDecoder::GetAudioTimeStamp(int64_t t) { return ticksOf(m_info->audioStream(), t); }
int64_t COVDecoder::GetSubtitleTimeStamp(int64_t t) { return ticksOf(m_info->subtitleStream(), t); }

// ---- video description ------------------------------------------------------

const char* COVDecoder::GetVideoCodecName()
{
    return m_info->videoCodec.empty() ? nullptr : m_info->videoCodec.c_str();
}

int COVDecoder::GetVideoCodecWidth()
{
    const AVStream* st = m_info->videoStream();
    return st ? st->codecpar->width : 0;
}

int COVDecoder::GetVideoCodecHeight()
{
    const AVStream* st = m_info->videoStream();
    return st ? st->codecpar->height : 0;
}

int COVDecoder::GetVideoDisplayWidth()
{
    const AVStream* st = m_info->videoStream();
    if (!st)
        return 0;
    const AVRational sar = av_guess_sample_aspect_ratio(m_info->fmt, const_cast<AVStream*>(st), nullptr);
    if (sar.num <= 0 || sar.den <= 0)
        return st->codecpar->width;
    return static_cast<int>(av_rescale(st->codecpar->width, sar.num, sar.den));
}

int COVDecoder::GetVideoDisplayHeight() { return GetVideoCodecHeight(); }

bool COVDecoder::IsinterlaceEncoded()
{
    const AVStream* st = m_info->videoStream();
    return st && st->codecpar->field_order != AV_FIELD_UNKNOWN && st->codecpar->field_order != AV_FIELD_PROGRESSIVE;
}

namespace {
AVRational frameRateOf(const AVStream* st)
{
    if (!st)
        return {0, 1};
    if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
        return st->avg_frame_rate;
    if (st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0)
        return st->r_frame_rate;
    return {0, 1};
}
int64_t streamLength(const AVFormatContext* fmt, const AVStream* st)
{
    if (!st)
        return 0;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        return av_rescale_q(st->duration, st->time_base, kTicks);
    return fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0 ? av_rescale_q(fmt->duration, AV_TIME_BASE_Q, kTicks)
                                                               : 0;
}
} // namespace

double COVDecoder::GetVideoFrameRate() { return av_q2d(frameRateOf(m_info->videoStream())); }

int64_t COVDecoder::GetVideoFrameDuration()
{
    const AVRational r = frameRateOf(m_info->videoStream());
    return r.num > 0 ? av_rescale(OV_TICKS_PER_SECOND, r.den, r.num) : 0;
}

int COVDecoder::GetVideoFrameDen() { return m_info->videoStream() ? frameRateOf(m_info->videoStream()).den : 1; }
int COVDecoder::GetVideoFrameNum() { return frameRateOf(m_info->videoStream()).num; }

int COVDecoder::GetVideoBitrate()
{
    const AVStream* st = m_info->videoStream();
    if (!st)
        return 0;
    const int64_t rate = st->codecpar->bit_rate > 0 ? st->codecpar->bit_rate : m_info->fmt->bit_rate;
    return static_cast<int>(std::clamp<int64_t>(rate, 0, INT32_MAX));
}

int64_t COVDecoder::GetVideoLength() { return m_error ? 0 : streamLength(m_info->fmt, m_info->videoStream()); }

// ---- audio description ------------------------------------------------------

const char* COVDecoder::GetAudioCodecName()
{
    return m_info->audioCodec.empty() ? nullptr : m_info->audioCodec.c_str();
}

int COVDecoder::GetAudioSampleRate() { return kOutRate; }
int COVDecoder::GetAudioSampleChannel() { return kOutChannels; }
int COVDecoder::GetAudioSampleFormat() { return OV_SAMPLE_FMT_S16; }

int COVDecoder::GetAudioBitrate()
{
    const AVStream* st = m_info->audioStream();
    if (!st)
        return 0;
    if (st->codecpar->bit_rate > 0)
        return static_cast<int>(std::min<int64_t>(st->codecpar->bit_rate, INT32_MAX));
    return kOutRate * kOutChannels * 16;
}

int COVDecoder::GetAudioBytesPerSec() { return m_info->audioStream() ? kOutRate * kOutChannels * 2 : 0; }

int64_t COVDecoder::GetAudioLength()
{
    if (m_error)
        return 0;
    const auto measured = m_info->soundLengths.find(GetAudioStreamFileIndex());
    if (measured != m_info->soundLengths.end())
        return measured->second;
    return streamLength(m_info->fmt, m_info->audioStream());
}

// ---- file -------------------------------------------------------------------

const char* COVDecoder::GetSubtitleCodecName()
{
    return m_info->subtitleCodec.empty() ? nullptr : m_info->subtitleCodec.c_str();
}

const char* COVDecoder::GetFilePath() { return m_path.c_str(); }
const char* COVDecoder::GetFileName() { return m_name.c_str(); }

int64_t COVDecoder::GetFileLength()
{
    if (m_error)
        return 0;
    if (!m_info->soundLengths.empty())
        return GetAudioLength();
    if (m_info->fmt->duration != AV_NOPTS_VALUE && m_info->fmt->duration > 0)
        return av_rescale_q(m_info->fmt->duration, AV_TIME_BASE_Q, kTicks);
    return std::max(GetAudioLength(), GetVideoLength());
}

int64_t COVDecoder::GetFileSize() { return m_info->fileSize; }
bool COVDecoder::IsvalidateMediaFile() { return m_error == OV_DECODER_OK; }
bool COVDecoder::IsDVD() { return false; }

IOVDecoderInterface* COVDecoder::Clone()
{
    auto* copy = new COVDecoder(m_path.c_str());
    if (copy->getLastError() == OV_DECODER_OK) {
        copy->SetVideoStreamIndex(m_info->videoSel);
        copy->SetAudioStreamIndex(m_info->audioSel);
        if (m_info->subtitleSel >= 0)
            copy->SetSubtitleStreamIndex(m_info->subtitleSel);
    }
    return copy;
}

const char* COVDecoder::getDecoderDescri() { return m_info->description.c_str(); }

// ---- pulling ----------------------------------------------------------------

COVVideoFrame* COVDecoder::getThumbnailFrame()
{
    if (m_thumbnailTried)
        return m_thumbnail.get();
    m_thumbnailTried = true;
    if (m_error || !m_info->videoStream())
        return nullptr;
    std::string why;
    auto track = makeTrack(nullptr, m_path, GetVideoStreamFileIndex(), m_info->origin, &why);
    if (!track)
        return nullptr;
    track->position(std::min<OVTicks>(GetVideoLength() / 10, 10 * OV_TICKS_PER_SECOND));
    auto frame = std::make_unique<COVVideoFrame>();
    if (!track->nextPicture(frame.get())) {
        // Short or oddly indexed files: the first picture will do.
        track->position(0);
        if (!track->nextPicture(frame.get()))
            return nullptr;
    }
    m_thumbnail = std::move(frame);
    return m_thumbnail.get();
}

COVVideoFrame* COVDecoder::GetNextVideoFrame()
{
    if (!m_video && !VideoStreamValidate())
        return nullptr;
    if (m_video->needRewind)
        m_video->position(0);
    if (!m_videoFrame)
        m_videoFrame = std::make_unique<COVVideoFrame>();
    m_video->pulled = true;
    if (!m_video->nextPicture(m_videoFrame.get())) {
        m_video->needRewind = true;
        return nullptr;
    }
    return m_videoFrame.get();
}

COVAudioFrame* COVDecoder::GetNextAudioFrame()
{
    if (!m_audio && !AudioStreamValidate())
        return nullptr;
    Track& a = *m_audio;
    if (a.needRewind)
        a.position(0);
    a.pulled = true;
    a.fillAudio();
    const size_t available = (a.fifo.size() - a.fifoStart) / kOutChannels;
    const size_t count = std::min<size_t>(available, kFrameSamples);
    if (count == 0) {
        a.needRewind = true;
        return nullptr;
    }
    if (!m_audioFrame)
        m_audioFrame = std::make_unique<COVAudioFrame>(kOutRate, OV_SAMPLE_FMT_S16, kOutChannels);
    // A consumer may have converted the frame in place: restore the format.
    m_audioFrame->SetDecodeFormat(kOutRate, OV_SAMPLE_FMT_S16, kOutChannels);
    const int bytes = static_cast<int>(count * kOutChannels * sizeof(int16_t));
    m_audioFrame->SetDecodeDataSize(bytes);
    std::memcpy(m_audioFrame->GetDataPointer(), a.fifo.data() + a.fifoStart, static_cast<size_t>(bytes));
    a.fifoStart += count * kOutChannels;
    a.samplesOut += static_cast<int64_t>(count);
    m_audioFrame->SetTimestamp(a.anchor + av_rescale(a.samplesOut, OV_TICKS_PER_SECOND, kOutRate));
    return m_audioFrame.get();
}

COVSubtitleFrame* COVDecoder::GetNextSubtitleFrame() { return nullptr; }

bool COVDecoder::SeekMediaFile(int64_t t)
{
    if (m_error)
        return false;
    bool any = false;
    if (m_info->audioStream() && (m_audio || AudioStreamValidate())) {
        m_audio->position(t);
        any = true;
    }
    if (m_info->videoStream() && (m_video || VideoStreamValidate())) {
        m_video->position(t);
        any = true;
    }
    return any;
}

bool COVDecoder::StartDecoder()
{
    return SeekMediaFile(0);
}
