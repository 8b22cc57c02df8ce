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
#include <utility>

#include "MediaFileCache.h"
#include "OVAVUtil.h"
#include "OVPaddedScale.h"
#include "OVCodecs/OVMediaHead.h"
#include "OVCodecs/OVSoundMeasure.h"

using namespace ovav;

namespace {

constexpr AVRational kTicks = {1, static_cast<int>(OV_TICKS_PER_SECOND)};
constexpr int kOutRate = OV_SYSTEM_SAMPLE_RATE;
constexpr int kOutChannels = OV_SYSTEM_CHANNELS;
constexpr int kFrameSamples = OV_SYSTEM_SAMPLES_PER_FRAME;
// Mono to both sides at full level (FFmpeg's default treats it as a centre channel, 3 dB down).
const double kMonoToStereo[2] = {1.0, 1.0};
// Sound a packet's stamp says is missing before it, beyond the rounding of
// any container's stamps (a millisecond in Matroska), is silence.
constexpr OVTicks kMissingSound = OV_TICKS_PER_SECOND / 50;

// Pictures of a music file (cover art) are not video.
bool isVideoStream(const AVStream* st)
{
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// Times from the file may be anything: sums and differences saturate
// instead of overflowing.
int64_t satAdd(int64_t a, int64_t b)
{
    int64_t r;
    return __builtin_add_overflow(a, b, &r) ? (b > 0 ? INT64_MAX : INT64_MIN) : r;
}

int64_t satSub(int64_t a, int64_t b)
{
    int64_t r;
    return __builtin_sub_overflow(a, b, &r) ? (b < 0 ? INT64_MAX : INT64_MIN) : r;
}

// A length the file announces, within what a document can hold.
OVTicks boundedLength(int64_t count, AVRational base)
{
    if (count == AV_NOPTS_VALUE || count <= 0 || base.num <= 0 || base.den <= 0)
        return 0;
    return std::clamp<OVTicks>(av_rescale_q(count, base, kTicks), 0, OV_MAX_STORED_TICKS);
}

bool hasDecoder(const AVStream* st)
{
    return avcodec_find_decoder(st->codecpar->codec_id) != nullptr;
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
    // Music files (no video): the measured sound, once known (OVSoundMeasure.h).
    bool music = false;
    bool soundKnown = false;
    uint64_t soundGeneration = UINT64_MAX; // of the measures when last looked for
    OVFileStamp stamp;                     // of the file this describes
    std::map<int, OVTicks> soundLengths; // by file index
    std::string description;
    std::string videoCodec, audioCodec, subtitleCodec;
    // fmt is a copy of the description only (a kept head): it never demuxes.
    bool skeleton = false;

    ~Info()
    {
        if (skeleton)
            avformat_free_context(fmt);
        else
            closeFormat(&fmt);
    }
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
    std::string path; // the file, for its log lines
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
    bool counting = false;   // a frame was decoded since positioning: the next start is its end
    OVTicks countFrom = 0;   // start of that first frame
    int64_t counted = 0;     // samples decoded since it, at countRate
    int countRate = 0;
    OVTicks lead = 0;        // furthest the stamps ran ahead of the counted samples
    int64_t silenceDue = 0;  // samples at the frame's rate of missing sound before the held frame
    bool held = false;       // `frame` waits behind that silence, its first heldSkip samples dropped
    int heldSkip = 0;
    std::vector<uint8_t> quiet; // silent input for the converter
    int readError = 0;       // the failure that ended the file's samples; 0 at its end
    int64_t soundSamples = -1; // samples from the anchor the file gave before its end; -1 before it
    OVTicks anchor = 0;      // time of the first sample handed out since positioning
    OVTicks length = 0;      // the length the file announces for this stream
    bool exact = false;      // length is the measured sound: nothing is handed out past it
    int64_t samplesOut = 0;  // sample frames handed out since the anchor
    // Video.
    SwsContext* sws = nullptr;
    ovav::PaddedScale scaled;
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
            closeFormat(&fmt);
    }

    AVStream* st() const { return fmt->streams[stream]; }
    OVTicks toTicks(int64_t pts) const { return satSub(av_rescale_q(pts, st()->time_base, kTicks), origin); }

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
            if (const int rc = readPacket(); rc < 0) {
                noteEnd(rc);
                avcodec_send_packet(codec, nullptr);
                sentEof = true;
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet); // damaged data is skipped by the decoder
            av_packet_unref(packet);
        }
    }

    int readPacket()
    {
        if (const int fault = injectedReadFault(path, fmt->pb ? avio_tell(fmt->pb) : 0))
            return fault;
        return av_read_frame(fmt, packet);
    }

    // A read that failed is told, unlike the file's end. A demuxer may answer
    // a failure its reader met as the end: the reader keeps it.
    void noteEnd(int rc)
    {
        readError = rc != AVERROR_EOF ? rc : fmt->pb && fmt->pb->error < 0 ? fmt->pb->error : 0;
        if (readError)
            COVObject::LogMessage(OV_LOG_WARNING, "OVCodecs: reading %s failed %.3f s in: %s", path.c_str(),
                                  static_cast<double>(nextTicks) / OV_TICKS_PER_SECOND, avError(readError).c_str());
    }

    // Samples an audio seek starts early by, for a stream at a known rate.
    // A transform codec's first packet after a seek only completes the one
    // before it (AAC's first 1024 samples fade in from nothing): a packet or
    // two. A layer III frame also takes its data from up to 511 bytes (255
    // below 32 kHz) of the frames before it and is silence without them: at
    // a low or variable rate that reaches back over several frames, as many
    // as the stream's smallest frames take to carry that much.
    static int64_t prerollSamples(const AVCodecParameters* p)
    {
        const bool layer3 = p->codec_id == AV_CODEC_ID_MP3;
        const int64_t frameSize = p->frame_size > 0 ? p->frame_size : layer3 ? 1152 : 2048;
        int64_t samples = 2 * frameSize;
        if (layer3) {
            const bool mpeg1 = p->sample_rate >= 32000;
            const int64_t reservoir = mpeg1 ? 511 : 255;
            // Data bytes of a frame at the lowest bit rate (32 kbit/s in MPEG-1,
            // 8 below it), less its header, CRC and stereo side information.
            const int64_t data = std::max<int64_t>(
                (mpeg1 ? 144 * 32000 : 72 * 8000) / p->sample_rate - 4 - 2 - (mpeg1 ? 32 : 17), 1);
            samples += (reservoir + data - 1) / data * frameSize;
            // Streams that small hardly exist: a second bounds the work.
            samples = std::min<int64_t>(samples, std::max<int64_t>(p->sample_rate, 2 * frameSize));
        }
        return std::max(p->seek_preroll, 0) + samples;
    }

    // Positions so that the next frame handed out is the one at t.
    void position(OVTicks t)
    {
        t = std::max<OVTicks>(t, 0);
        const int64_t ts = av_rescale_q(satAdd(t, origin), kTicks, st()->time_base);
        // Audio starts early enough to decode in full from t on, and what
        // comes before t is dropped below. At t = 0 that lands on the file's
        // priming packet, whose samples the container marks to be skipped.
        int64_t early = ts;
        if (codec->codec_type == AVMEDIA_TYPE_AUDIO && st()->codecpar->sample_rate > 0) {
            const int64_t samples = prerollSamples(st()->codecpar);
            early = satSub(ts, av_rescale_q(samples, AVRational{1, st()->codecpar->sample_rate}, st()->time_base));
        }
        int rc = avformat_seek_file(fmt, stream, INT64_MIN, early, ts, 0);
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
        counting = false;
        silenceDue = 0;
        held = false;
        readError = 0;
        soundSamples = -1;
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
            if (silenceDue > 0) {
                feedSilence();
            } else if (held) {
                held = false;
                convertFrame(heldSkip);
            } else if (decode()) {
                placeFrame();
            } else {
                flushConverter();
                flushed = true;
                soundSamples = samplesOut + static_cast<int64_t>((fifo.size() - fifoStart) / kOutChannels);
            }
        }
        if (flushed)
            padToLength();
        // Keep the buffer from creeping: drop what was handed out.
        if (fifoStart > 0 && fifoStart * 2 >= fifo.size()) {
            fifo.erase(fifo.begin(), fifo.begin() + static_cast<ptrdiff_t>(fifoStart));
            fifoStart = 0;
        }
    }

    // Stamps far past the stream's length are no place to put sound at.
    bool withinLength(OVTicks t) const { return length > 0 && t < length; }

    // Where the decoded frame starts. The first frame after a positioning
    // starts at its time stamp; the frames after it follow on from its
    // samples. A decoder that holds samples back (Opus's resampler of its
    // low-rate layer) gives the first frame short at its end and every later
    // frame that many samples of the packet before first: their stamps are
    // that much late, and a cut placed by them would start early. A stamp
    // further ahead of the samples than any before it tells of sound lost
    // before the frame (a damaged span): the frame starts that much later,
    // and *missing says by how much.
    OVTicks frameStart(int rate, OVTicks* missing)
    {
        const int64_t pts = frame->best_effort_timestamp;
        if (counting && rate != countRate)
            counting = false; // a new rate inside the stream: count from here
        if (!counting) {
            counting = true;
            countFrom = pts != AV_NOPTS_VALUE ? toTicks(pts) : nextTicks;
            counted = 0;
            countRate = rate;
            lead = 0;
        }
        *missing = 0;
        OVTicks start = satAdd(countFrom, av_rescale(counted, OV_TICKS_PER_SECOND, rate));
        if (pts == AV_NOPTS_VALUE)
            return start;
        const OVTicks stamped = toTicks(pts);
        const OVTicks gained = satSub(satSub(stamped, start), lead);
        if (gained > kMissingSound && withinLength(stamped)) {
            counted += av_rescale(gained, rate, OV_TICKS_PER_SECOND);
            const OVTicks moved = satAdd(countFrom, av_rescale(counted, OV_TICKS_PER_SECOND, rate));
            *missing = satSub(moved, start);
            start = moved;
        }
        lead = std::max(lead, satSub(stamped, start));
        return start;
    }

    // Places the decoded frame: what lies before the target is dropped, the
    // sound missing before it after the target is due as silence (from the
    // target itself when nothing was handed out since the positioning), and
    // the frame is held until that silence is converted.
    void placeFrame()
    {
        const int rate = frame->sample_rate;
        if (rate <= 0 || frame->nb_samples <= 0)
            return;
        OVTicks missing = 0;
        OVTicks start = frameStart(rate, &missing);
        counted += frame->nb_samples;
        const OVTicks end = satAdd(start, av_rescale(frame->nb_samples, OV_TICKS_PER_SECOND, rate));
        nextTicks = end;
        if (end <= target)
            return;
        OVTicks quietFrom = satSub(start, missing);
        if (!anchored && satSub(start, target) > kMissingSound && withinLength(start))
            quietFrom = target;
        quietFrom = std::max(quietFrom, target);
        int skip = 0;
        if (start < target) {
            const int64_t behind = av_rescale(satSub(target, start), rate, OV_TICKS_PER_SECOND);
            skip = behind < 0 || behind > frame->nb_samples ? frame->nb_samples : static_cast<int>(behind);
            start = target;
        }
        if (skip >= frame->nb_samples || !ensureConverter(frame))
            return;
        if (!anchored) {
            anchored = true;
            anchor = std::min(quietFrom, start);
        }
        silenceDue = quietFrom < start ? av_rescale(start - quietFrom, rate, OV_TICKS_PER_SECOND) : 0;
        held = true;
        heldSkip = skip;
    }

    void convertFrame(int skip)
    {
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const int bytes = av_get_bytes_per_sample(format);
        const int planes = av_sample_fmt_is_planar(format) ? frame->ch_layout.nb_channels : 1;
        const int step = av_sample_fmt_is_planar(format) ? bytes : bytes * frame->ch_layout.nb_channels;
        std::vector<const uint8_t*> in(static_cast<size_t>(std::max(planes, 1)));
        for (int p = 0; p < planes; ++p)
            in[p] = frame->extended_data[p] + static_cast<ptrdiff_t>(skip) * step;
        convert(in.data(), frame->nb_samples - skip);
    }

    // Silence in the held frame's format, through the converter: a
    // resampler's delay keeps it in order with the sound around it.
    void feedSilence()
    {
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const int channels = frame->ch_layout.nb_channels;
        const int n = static_cast<int>(std::min<int64_t>(silenceDue, 4 * kFrameSamples));
        const int size = av_samples_get_buffer_size(nullptr, channels, n, format, 1);
        if (channels <= 0 || size <= 0) {
            silenceDue = 0;
            return;
        }
        quiet.resize(static_cast<size_t>(size));
        std::vector<uint8_t*> planes(av_sample_fmt_is_planar(format) ? static_cast<size_t>(channels) : 1);
        av_samples_fill_arrays(planes.data(), nullptr, quiet.data(), channels, n, format, 1);
        av_samples_set_silence(planes.data(), 0, n, channels, format);
        convert(const_cast<const uint8_t**>(planes.data()), n);
        silenceDue -= n;
    }

    // The file's samples may end before the length it announces (encoder
    // padding, a cut-off file): silence fills up to it, so that a consumer
    // that planned with that length never runs out early or wraps around.
    // Samples from the anchor to the length, to the nearest: the sample a
    // mixer places a clip's end at.
    int64_t samplesToLength() const
    {
        return length > anchor ? av_rescale(length - anchor, kOutRate, OV_TICKS_PER_SECOND) : 0;
    }

    void padToLength()
    {
        const size_t buffered = (fifo.size() - fifoStart) / kOutChannels;
        const int64_t wanted = samplesToLength();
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
            nextTicks = satAdd(ticks, frameTicks);
            if (nextTicks <= target)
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
        const int dstStride[4] = {out->GetLineSize(), 0, 0, 0};
        // The frame's rows are packed: converted through a padded frame.
        if (!scaled.run(sws, frame->data, frame->linesize, h, AV_PIX_FMT_RGB0, w, h, dst, dstStride))
            return false;
        // The fourth byte must be 255 whatever the stream's alpha held.
        if (desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA))
            out->SetOpaque();
        return true;
    }
};

namespace {

// A copy of what the head says, with a description-only format context:
// the copy can be read on any thread while the original demuxes.
std::unique_ptr<COVDecoder::Info> copyHead(const COVDecoder::Info& from)
{
    auto to = std::make_unique<COVDecoder::Info>();
    to->skeleton = true;
    AVFormatContext* f = avformat_alloc_context();
    if (!f)
        return nullptr;
    to->fmt = f;
    const AVFormatContext* src = from.fmt;
    f->iformat = src->iformat; // its names only: the copy has no demuxer state
    f->start_time = src->start_time;
    f->duration = src->duration;
    f->bit_rate = src->bit_rate;
    for (unsigned i = 0; i < src->nb_streams; ++i) {
        const AVStream* a = src->streams[i];
        AVStream* b = avformat_new_stream(f, nullptr);
        if (!b || avcodec_parameters_copy(b->codecpar, a->codecpar) < 0
            || av_dict_copy(&b->metadata, a->metadata, 0) < 0)
            return nullptr;
        b->id = a->id;
        b->time_base = a->time_base;
        b->start_time = a->start_time;
        b->duration = a->duration;
        b->nb_frames = a->nb_frames;
        b->disposition = a->disposition;
        b->sample_aspect_ratio = a->sample_aspect_ratio;
        b->avg_frame_rate = a->avg_frame_rate;
        b->r_frame_rate = a->r_frame_rate;
    }
    to->video = from.video;
    to->audio = from.audio;
    to->subtitle = from.subtitle;
    to->unknown = from.unknown;
    to->videoNames = from.videoNames;
    to->audioNames = from.audioNames;
    to->subtitleNames = from.subtitleNames;
    to->videoSel = from.videoSel;
    to->audioSel = from.audioSel;
    to->subtitleSel = from.subtitleSel;
    to->origin = from.origin;
    to->fileSize = from.fileSize;
    to->music = from.music;
    to->soundKnown = from.soundKnown;
    to->stamp = from.stamp;
    to->soundLengths = from.soundLengths;
    to->description = from.description;
    to->videoCodec = from.videoCodec;
    to->audioCodec = from.audioCodec;
    to->subtitleCodec = from.subtitleCodec;
    return to;
}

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
    track->path = path;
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

    // Stamped before it is read: what is read is never older than its stamp.
    OVFileStampOf(m_path.c_str(), &m_info->stamp);
    std::string why;
    int readFailure = 0;
    const int rc = openFormat(m_path, &m_info->fmt, &why, &readFailure);
    if (rc != OV_DECODER_OK) {
        // A failed read is no verdict on the file: nothing of it is kept.
        m_readFailed = readFailure != 0;
        fail(rc, why);
        return;
    }
    if (readFailure)
        LogMessage(OV_LOG_WARNING, "OVCodecs: reading %s failed while it was opened (%s); what it says of itself is "
                                   "not kept", m_path.c_str(), avError(readFailure).c_str());
    // What a head read up to a failure lacks (its streams, their codecs)
    // is the failure's doing.
    auto refuse = [&](int code, const char* why) {
        if (!readFailure)
            return fail(code, why);
        m_readFailed = true;
        fail(OV_DECODER_ERR_FILE, "could not be read: " + avError(readFailure));
    };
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
    if (m_info->origin == INT64_MIN)
        m_info->origin = 0; // beyond any time: no start to count from
    if (fmt->pb)
        m_info->fileSize = std::max<int64_t>(avio_size(fmt->pb), 0);
    m_info->description = fmt->iformat->long_name ? fmt->iformat->long_name : fmt->iformat->name;
    m_info->videoSel = selectBest(fmt, AVMEDIA_TYPE_VIDEO, m_info->video);
    m_info->audioSel = selectBest(fmt, AVMEDIA_TYPE_AUDIO, m_info->audio);
    m_info->subtitleSel = m_info->subtitle.empty() ? -1 : 0;
    if (m_info->video.empty() && m_info->audio.empty()) {
        refuse(OV_DECODER_ERR_NO_STREAM, "no audio or video stream");
        return;
    }
    const AVStream* v = m_info->videoStream();
    const AVStream* a = m_info->audioStream();
    if ((!v || !hasDecoder(v)) && (!a || !hasDecoder(a))) {
        refuse(OV_DECODER_ERR_CODEC, "no decoder for its streams");
        return;
    }
    if (v)
        m_info->videoCodec = avcodec_get_name(v->codecpar->codec_id);
    if (a)
        m_info->audioCodec = avcodec_get_name(a->codecpar->codec_id);
    if (const AVStream* s = m_info->subtitleStream())
        m_info->subtitleCodec = avcodec_get_name(s->codecpar->codec_id);
    m_info->music = m_info->video.empty();
    if (!readFailure)
        keepHead();
    // Music files: the length is that of the sound, not the container's
    // guess. Measuring reads the whole file, so it is never done here (this
    // may be the main thread, or a thread holding the library's lock): a
    // file measured already answers at once, others are queued and the
    // container's length stands in until their measure comes.
    if (m_info->music) {
        refreshSound();
        if (!m_info->soundKnown && !m_error)
            OVMeasureSoundLater(m_path.c_str());
    }
}

// Kept for copies and for decoders made on the main thread, with what the
// container says of each audio stream's length (a stored measure is held
// against it), when the file is still as it was stamped before it was read.
void COVDecoder::keepHead()
{
    OVFileStamp now;
    if (!m_info->stamp.known() || !OVFileStampOf(m_path.c_str(), &now) || !(now == m_info->stamp))
        return;
    std::shared_ptr<Info> head = copyHead(*m_info);
    if (!head)
        return;
    head->soundKnown = false; // the sound is the measure's, kept beside the head
    head->soundLengths.clear();
    ovcache::Head kept{std::move(head), 0, {}, {}, false};
    const AVFormatContext* fmt = m_info->fmt;
    kept.guessed = fmt->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    for (const int index : m_info->audio) {
        const AVStream* st = fmt->streams[index];
        OVTicks said = boundedLength(st->duration, st->time_base);
        if (said <= 0)
            said = boundedLength(fmt->duration, AV_TIME_BASE_Q);
        kept.said[index] = said;
    }
    ovcache::keepHead(m_path, m_info->stamp, std::move(kept));
}

COVDecoder::COVDecoder(const char* path, FromKnownHead)
    : m_path(path ? path : ""), m_info(std::make_unique<Info>())
{
    const size_t slash = m_path.find_last_of('/');
    m_name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    if (!OVFileStampOf(m_path.c_str(), &m_info->stamp)) {
        struct stat info;
        fail(OV_DECODER_ERR_FILE, ::stat(m_path.c_str(), &info) == 0 ? "not a regular file" : "file not found");
        return;
    }
    m_headPending = true;
    m_deferOpen = true;
    refreshHead();
    if (m_headPending)
        OVReadMediaHeadLater(m_path.c_str());
}

COVDecoder::COVDecoder(const std::string& path, std::unique_ptr<Info> head)
    : m_path(path), m_info(std::move(head)), m_deferOpen(true)
{
    const size_t slash = m_path.find_last_of('/');
    m_name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

// A decoder that only describes its file (made from a kept head, nothing
// pulled yet: a library's song, a copy for a mixer) follows the file: once
// it is replaced or rewritten it answers for the new one, as a decoder made
// now would, and its first pull reads the new one.
void COVDecoder::followFile()
{
    if (!m_deferOpen || m_audio || m_video)
        return;
    OVFileStamp now;
    if (!OVFileStampOf(m_path.c_str(), &now) || now == m_info->stamp)
        return;
    LogMessage(OV_LOG_INFO, "OVCodecs: %s changed since its head was read; it is read again", m_path.c_str());
    m_info = std::make_unique<Info>();
    m_info->stamp = now;
    m_error = OV_DECODER_OK;
    m_errorText.clear();
    m_thumbnail.reset();
    m_thumbnailTried = false;
    m_headPending = true;
    m_headGeneration = UINT64_MAX;
    if (!ovcache::findHead(m_path, now))
        OVReadMediaHeadLater(m_path.c_str());
}

void COVDecoder::refreshHead()
{
    followFile();
    if (!m_headPending)
        return;
    const uint64_t generation = ovcache::headGeneration();
    if (generation == m_headGeneration)
        return;
    m_headGeneration = generation;
    const std::optional<ovcache::Head> entry = ovcache::findHead(m_path, m_info->stamp);
    if (!entry)
        return;
    std::unique_ptr<Info> head = entry->info ? copyHead(*entry->info) : nullptr;
    m_headPending = false;
    if (!head) {
        fail(entry->error ? entry->error : OV_DECODER_ERR_FORMAT, entry->error ? entry->why : "out of memory");
        return;
    }
    m_info = std::move(head);
    refreshSound();
}

void COVDecoder::readHeadNow()
{
    refreshHead();
    if (!m_headPending)
        return;
    m_headPending = false;
    COVDecoder opened(m_path.c_str());
    if (opened.m_error) {
        m_error = opened.m_error;
        m_errorText = opened.m_errorText;
        if (opened.m_readFailed)
            m_readFailed = true;
        return;
    }
    m_info = std::move(opened.m_info);
}

void COVDecoder::settlePosition()
{
    if (!m_deferOpen)
        return;
    followFile();
    m_deferOpen = false;
    readHeadNow();
    if (m_pendingSeek >= 0)
        SeekMediaFile(std::exchange(m_pendingSeek, -1));
}

COVDecoder::~COVDecoder()
{
    // Tracks borrow the description's demuxer: release them first.
    m_audio.reset();
    m_video.reset();
    m_info.reset();
}

void COVDecoder::refreshSound()
{
    refreshHead();
    if (!m_info || !m_info->music || m_info->soundKnown || m_error)
        return;
    const uint64_t generation = OVSoundMeasureGeneration();
    if (generation == m_info->soundGeneration)
        return;
    m_info->soundGeneration = generation;
    OVSoundMeasure sound;
    if (!OVKnownSound(m_path.c_str(), m_info->stamp, &sound))
        return;
    m_info->soundKnown = true;
    if (!sound.valid) {
        fail(OV_DECODER_ERR_FORMAT, sound.why);
        return;
    }
    m_info->soundLengths = sound.lengths;
    if (m_audio) {
        m_audio->length = GetAudioLength();
        m_audio->exact = m_info->soundLengths.count(GetAudioStreamFileIndex()) > 0;
    }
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

int COVDecoder::GetVideoStreamCount()
{
    refreshHead();
    return static_cast<int>(m_info->video.size());
}
const char* COVDecoder::GetVideoStreamName(int index) { return nameAt(m_info->videoNames, index); }
int COVDecoder::GetAudioStreamCount()
{
    refreshHead();
    return static_cast<int>(m_info->audio.size());
}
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
    readHeadNow();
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
    readHeadNow();
    refreshSound();
    if (m_error)
        return false;
    if (!m_info->audioStream()) {
        LogMessage(OV_LOG_ERROR, "OVCodecs: %s has no audio stream", m_path.c_str());
        return false;
    }
    if (!m_audio) {
        std::string why;
        const AVStream* st = m_info->audioStream();
        const OVTicks leadIn = st->codecpar->sample_rate > 0
            ? av_rescale(leadInSamples(m_info->fmt, st), OV_TICKS_PER_SECOND, st->codecpar->sample_rate)
            : 0;
        // Samples before the sound fall before time 0, and are dropped as any before a seek's target.
        m_audio = makeTrack(m_info->skeleton ? nullptr : m_info->fmt, m_path, GetAudioStreamFileIndex(),
                            satAdd(m_info->origin, leadIn), &why);
        if (!m_audio) {
            LogMessage(OV_LOG_ERROR, "OVCodecs: no audio from %s: %s", m_path.c_str(), why.c_str());
            return false;
        }
        m_audio->length = GetAudioLength();
        m_audio->exact = m_info->soundKnown && m_info->soundLengths.count(GetAudioStreamFileIndex()) > 0;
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
    if (const OVTicks own = boundedLength(st->duration, st->time_base); own > 0)
        return own;
    return boundedLength(fmt->duration, AV_TIME_BASE_Q);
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
    refreshSound();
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
    refreshSound();
    if (m_error)
        return 0;
    if (m_info->music)
        return GetAudioLength();
    if (!m_info->fmt)
        return 0; // the head is not known yet
    if (const OVTicks whole = boundedLength(m_info->fmt->duration, AV_TIME_BASE_Q); whole > 0)
        return whole;
    return std::max(GetAudioLength(), GetVideoLength());
}

int64_t COVDecoder::GetFileSize() { return m_info->fileSize; }
bool COVDecoder::IsvalidateMediaFile()
{
    refreshSound();
    return m_error == OV_DECODER_OK;
}
bool COVDecoder::IsDVD() { return false; }

IOVDecoderInterface* COVDecoder::Clone()
{
    // A music file's copy takes this decoder's head and opens its demuxer at
    // its first pull: a copy made on the main thread reads nothing.
    // A copy of a file replaced since this decoder read it starts afresh:
    // its own head comes from the file as it is now.
    refreshHead();
    OVFileStamp now;
    const bool same = OVFileStampOf(m_path.c_str(), &now) && now == m_info->stamp;
    if (m_headPending || (m_info->music && !same))
        return new COVDecoder(m_path.c_str(), FromKnownHead{});
    if (!m_error && m_info->music)
        if (std::unique_ptr<Info> head = copyHead(*m_info))
            return new COVDecoder(m_path, std::move(head));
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
    settlePosition();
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
    settlePosition();
    refreshSound();
    if (m_error || (!m_audio && !AudioStreamValidate()))
        return nullptr;
    Track& a = *m_audio;
    if (a.needRewind)
        a.position(0);
    a.pulled = true;
    a.fillAudio();
    // Ended by a failed read: told whatever length the file gave, which
    // may itself have been read up to that failure (an Ogg file's length
    // is its last page's).
    if (a.flushed && a.readError)
        m_readFailed = true;
    const size_t available = (a.fifo.size() - a.fifoStart) / kOutChannels;
    size_t count = std::min<size_t>(available, kFrameSamples);
    // What a file decodes past its measured sound is encoder padding that
    // its container trims (an MP4 edit list's end).
    if (a.exact)
        count = static_cast<size_t>(std::clamp<int64_t>(a.samplesToLength() - a.samplesOut, 0,
                                                        static_cast<int64_t>(count)));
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
    m_audioFrame->SetTimestamp(satAdd(a.anchor, av_rescale(a.samplesOut, OV_TICKS_PER_SECOND, kOutRate)));
    noteReadShort();
    return m_audioFrame.get();
}

// Silence handed out past where the file's sound stopped short of the length
// its consumer planned with.
void COVDecoder::noteReadShort()
{
    const Track& a = *m_audio;
    if (m_readShort || a.soundSamples < 0
        || a.samplesOut - a.soundSamples <= av_rescale(OV_READ_SHORT_TICKS, kOutRate, OV_TICKS_PER_SECOND))
        return;
    m_readShort = true;
    if (a.readError)
        m_readFailed = true;
    const OVTicks stop = satAdd(a.anchor, av_rescale(a.soundSamples, OV_TICKS_PER_SECOND, kOutRate));
    LogMessage(OV_LOG_WARNING, "OVCodecs: %s could not be read to its end: its sound stops %.3f s in (%s)",
               m_path.c_str(), static_cast<double>(stop) / OV_TICKS_PER_SECOND,
               a.readError ? avError(a.readError).c_str() : "the file ends there");
}

COVSubtitleFrame* COVDecoder::GetNextSubtitleFrame() { return nullptr; }

bool COVDecoder::SeekMediaFile(int64_t t)
{
    refreshHead();
    if (m_error)
        return false;
    // Without a demuxer of its own yet, the position waits for the first pull.
    if (m_deferOpen && !m_audio && !m_video) {
        m_pendingSeek = std::max<int64_t>(t, 0);
        return true;
    }
    m_pendingSeek = -1; // opened ahead of its first pull: this position wins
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
