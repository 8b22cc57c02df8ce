/*
 * Builds muxer contexts and fake sources for converter tests, runs a conversion to its end, and
 * decodes the output so a test can compare it with what went in. The sources paint flat, known
 * colours and a 440 Hz tone, which lets mean colours, picture times and zero crossings stand in
 * for a full comparison. Recorder links the two sides of a run: its callback appends reports under
 * a mutex, and the waiting side wakes on a condition variable. Reading back goes through one
 * Reader per file, which feeds packets to a video and an audio decoder and gathers the results in
 * a MediaInfo.
 */
#include "ConverterFixtures.h"
#include "FolderListing.h"
#include "OVPaddedScale.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

namespace convfix {

// Serves both sizes and rates: rational(720, 480) is a picture size named "720/480", rational(25,
// 1) a rate named "25/1". snprintf cuts a name that would overflow the buffer.
OVRational rational(int first, int second)
{
    OVRational r;
    r.first = first;
    r.second = second;
    std::snprintf(r.name, sizeof r.name, "%d/%d", first, second);
    return r;
}

OVElement element(int value)
{
    OVElement e;
    e.value = value;
    std::snprintf(e.name, sizeof e.name, "%d", value);
    return e;
}

// Each default is set after its one entry has been added, so keep that order. The size entry is
// added even when it is 0 by 0, while a rateNum of 0 leaves out both the rate entry and its
// default.
std::unique_ptr<COVMuxerContext> mpeg2Context(int width, int height, int rateNum, int rateDen)
{
    auto context = std::make_unique<COVMuxerContext>(OV_MUXER_ID_MPEG2PS);
    auto* video = new COVEncodecContext(OV_CODEC_ID_MPEG2VIDEO);
    video->addSupportResolution(rational(width, height));
    video->setDefaultResolution(0);
    if (rateNum > 0) {
        video->addSupportFramerate(rational(rateNum, rateDen));
        video->setDefaultFramerate(0);
    }
    video->addSupportBitrate(element(4000000));
    video->setDefaultBitrate(0);
    context->addVideoEncodeContext(video);
    auto* audio = new COVEncodecContext(OV_CODEC_ID_MP2);
    audio->addSupportSamplerate(element(44100));
    audio->setDefaultSamplerate(0);
    audio->addSupportChannel(element(2));
    audio->setDefaultChannel(0);
    audio->addSupportBitrate(element(192000));
    audio->setDefaultBitrate(0);
    context->addAudioEncodeContext(audio);
    context->setDefaultVideoEncodec(0);
    context->setDefaultAudioEncodec(0);
    return context;
}

// The sound bit rate is added as given, with no special meaning for 0 as there is for the
// pictures.
std::unique_ptr<COVMuxerContext> avContext(int muxer, int videoCodec, int audioCodec, int width, int height,
                                           OVRational rate, int videoBitRate, int audioBitRate)
{
    auto context = std::make_unique<COVMuxerContext>(muxer);
    auto* video = new COVEncodecContext(videoCodec);
    video->addSupportResolution(rational(width, height));
    video->setDefaultResolution(0);
    video->addSupportFramerate(rate);
    video->setDefaultFramerate(0);
    // Constant quality adds no bit rate entry at all, so a context holds either a video bit rate
    // or a quality set here, not both.
    if (videoBitRate > 0) {
        video->addSupportBitrate(element(videoBitRate));
        video->setDefaultBitrate(0);
    } else {
        video->setCodecQuality(2); // constant quality
    }
    context->addVideoEncodeContext(video);
    auto* audio = new COVEncodecContext(audioCodec);
    audio->addSupportSamplerate(element(44100));
    audio->setDefaultSamplerate(0);
    audio->addSupportChannel(element(2));
    audio->setDefaultChannel(0);
    audio->addSupportBitrate(element(audioBitRate));
    audio->setDefaultBitrate(0);
    context->addAudioEncodeContext(audio);
    context->setDefaultVideoEncodec(0);
    context->setDefaultAudioEncodec(0);
    return context;
}

std::unique_ptr<COVMuxerContext> h264Context(int width, int height, int bitRate)
{
    return avContext(OV_MUXER_ID_MP4, OV_CODEC_ID_H264, OV_CODEC_ID_AAC, width, height, rational(25, 1), bitRate, 128000);
}

std::unique_ptr<COVMuxerContext> mp4Context()
{
    // The bit rate of 0 ends up in avContext's constant quality branch.
    return h264Context(720, 480, 0);
}

// Both arguments take COVDVDMuxerContext's own constants, such as kNormPAL and kAspect16x9.
std::unique_ptr<COVDVDMuxerContext> dvdContext(int norm, int aspect)
{
    auto context = std::make_unique<COVDVDMuxerContext>();
    context->setUsedNorm(norm);
    context->setUsedPixAspect(aspect);
    context->setUsedAudioCodecs(0);
    return context;
}

// The colours repeat after seven seconds: second 8 gives index 1, the same green as second 1. The
// argument must not be negative, since the remainder would then index before the table.
QColor secondColor(int second)
{
    static const QColor kColors[] = {
        QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 220), QColor(230, 220, 40),
        QColor(210, 40, 200), QColor(40, 210, 220), QColor(128, 128, 128),
    };
    return kColors[second % 7];
}

namespace {

// Paints the columns from x0 up to but not including x1 over the full height. Rows are taken as
// packed, four bytes a pixel: at a width of 176, row 2 starts at byte 1408. Nothing is clipped, so
// the range must lie within the frame.
void fill(COVVideoFrame& frame, int x0, int x1, const QColor& color)
{
    unsigned char* pixels = frame.GetPanelData(0);
    const int width = frame.GetFrameWidth();
    const unsigned char px[4] = {static_cast<unsigned char>(color.red()), static_cast<unsigned char>(color.green()),
                                 static_cast<unsigned char>(color.blue()), 255};
    for (int y = 0; y < frame.GetFrameHeight(); ++y) {
        unsigned char* row = pixels + static_cast<size_t>(y) * width * 4;
        for (int x = x0; x < x1; ++x)
            std::memcpy(row + x * 4, px, 4);
    }
}

} // namespace

// The paint function's divisor has to match the frame rate set above it: at 25 frames/s, pictures
// 0 to 24 get the colour of second 0 and pictures 25 to 49 that of second 1. Sound and pictures
// get the same length.
OVFakeSourceConfig timedConfig(double seconds, int width, int height)
{
    OVFakeSourceConfig config;
    config.width = width;
    config.height = height;
    config.frameRate = 25.0;
    config.videoLength = static_cast<OVTicks>(seconds * OV_TICKS_PER_SECOND);
    config.audioLength = config.videoLength;
    config.sineHz = 440.0;
    config.paint = [](COVVideoFrame& frame, int64_t index) {
        fill(frame, 0, frame.GetFrameWidth(), secondColor(static_cast<int>(index / 25)));
    };
    return config;
}

MisreportingSource::MisreportingSource(OVFakeSourceConfig config, int reportWidth, int reportHeight, int switchAt)
    : OVFakeSource(std::move(config)), m_reportWidth(reportWidth), m_reportHeight(reportHeight), m_switchAt(switchAt)
{
}

// Pulls from the base source for its timing and its end of stream, then hands out its own painted
// picture with the base's stamp. The result points at a member, so the next call overwrites it.
COVVideoFrame* MisreportingSource::GetNextVideoFrame()
{
    COVVideoFrame* base = OVFakeSource::GetNextVideoFrame();
    if (!base)
        return nullptr;
    // The picture number comes from the stamp, not from a call counter. With m_switchAt at 10,
    // pictures 0 to 9 keep the configured size and picture 10 is the first at 176 x 144.
    const int64_t index = base->GetTimestamp() / frameDuration();
    const bool switched = m_switchAt > 0 && index >= m_switchAt;
    const int width = switched ? 176 : config().width;
    const int height = switched ? 144 : config().height;
    if (m_picture.GetFrameWidth() != width || m_picture.GetFrameHeight() != height)
        m_picture.SetDisplayFormat(width, height);
    fill(m_picture, 0, width / 2, QColor(220, 30, 30));
    fill(m_picture, width / 2, width, QColor(30, 40, 220));
    m_picture.SetTimestamp(base->GetTimestamp());
    return &m_picture;
}

COVVideoFrame* CountingSource::GetNextVideoFrame()
{
    // fetch_add returns the count before the addition, so anything above 0 means another pull, of
    // pictures or sound, had not finished yet.
    if (busy.fetch_add(1) > 0)
        ++overlapped;
    // The delay lies inside the busy span, which also widens the window in which an overlapping
    // pull would be noticed.
    if (m_delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
    COVVideoFrame* frame = OVFakeSource::GetNextVideoFrame();
    // Counts finished calls, including one that returned null at the end of the source.
    ++pictures;
    --busy;
    return frame;
}

COVAudioFrame* CountingSource::GetNextAudioFrame()
{
    if (busy.fetch_add(1) > 0)
        ++overlapped;
    COVAudioFrame* frame = OVFakeSource::GetNextAudioFrame();
    ++sounds;
    --busy;
    return frame;
}

// The user pointer must be the Recorder, and it has to outlive the last report. The report is
// stored after the hook returns, so a waiting thread that sees a message knows its hook has
// finished.
void Recorder::callback(int message, int percent, int64_t value, int objectId, void* user)
{
    auto* self = static_cast<Recorder*>(user);
    // Read once, before the hook: the hook may delete the converter, and nothing after it touches
    // that pointer. Without a converter the state is -1.
    COVVideoConverter* converter = self->converter.load();
    Report report{message, percent, value, objectId, converter ? converter->getConverterState() : -1};
    // Called without the lock held, so a hook may block for long or call reports() and count()
    // without a deadlock.
    if (self->hook)
        self->hook(report);
    std::lock_guard<std::mutex> guard(self->m_lock);
    self->m_reports.push_back(report);
    self->m_wake.notify_all();
}

std::vector<Report> Recorder::reports()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reports;
}

// The caller must hold the lock; wait_for releases it while sleeping and holds it again whenever
// done runs.
bool Recorder::waitOnReports(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds stall,
                             const std::function<bool()>& done)
{
    for (;;) {
        // Any growth of the list ends the wait, and the next round starts with the full stall
        // time. With a stall of 120 s, a report after 100 s allows another 120 s from there. The
        // condition is tested before sleeping, so a message recorded earlier returns at once.
        const size_t seen = m_reports.size();
        if (m_wake.wait_for(lock, stall, [&] { return done() || m_reports.size() != seen; })) {
            if (done())
                return true;
        } else {
            return false;
        }
    }
}

// Looks through the whole history, so the message may have come before the call.
bool Recorder::waitFor(int message, std::chrono::milliseconds stall)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return waitOnReports(lock, stall, [&] {
        return std::any_of(m_reports.begin(), m_reports.end(), [&](const Report& r) { return r.message == message; });
    });
}

int Recorder::waitForEnd(std::chrono::milliseconds stall)
{
    std::unique_lock<std::mutex> lock(m_lock);
    int result = 0;
    // The returned flag can be ignored, because result stays 0 exactly when no final message was
    // found.
    waitOnReports(lock, stall, [&] {
        for (const Report& r : m_reports)
            if (r.message == OV_CONVERTER_MSG_COMPLETE || r.message == OV_CONVERTER_MSG_FAILED)
                result = r.message;
        return result != 0;
    });
    return result;
}

int Recorder::count(int message)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(std::count_if(m_reports.begin(), m_reports.end(),
                                          [&](const Report& r) { return r.message == message; }));
}

// The recorder must be the one the converter was built with, or its reports go elsewhere. Use a
// fresh one for each conversion: the list is not cleared, so an earlier final message would end
// the wait at once.
int convert(COVVideoConverter& converter, Recorder& recorder, IOVDecoderInterface* source,
            const COVMuxerContext* context, const std::string& path)
{
    // Set before the start so that even the first report can carry the converter's state.
    recorder.converter = &converter;
    converter.setMuxerContext(context);
    converter.addMergeDecoder(source);
    converter.setOutFile(path.c_str());
    // The result is not looked at here; if no report follows, waitForEnd gives up after its stall
    // time and convert returns 0.
    converter.startConverter();
    return recorder.waitForEnd();
}

// ---- reading back -----------------------------------------------------------

namespace {

// Owns one codec context, so it must not be copied: two copies would free the same context.
struct Decoder {
    AVCodecContext* context = nullptr;
    int stream = -1;
    ~Decoder() { avcodec_free_context(&context); }
    bool open(AVFormatContext* format, AVMediaType type)
    {
        // The index stays set even when a later step fails, so callers go by open's result and not
        // by the index alone.
        stream = av_find_best_stream(format, type, -1, -1, nullptr, 0);
        if (stream < 0)
            return false;
        const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        context = codec ? avcodec_alloc_context3(codec) : nullptr;
        return context && avcodec_parameters_to_context(context, format->streams[stream]->codecpar) >= 0
            && avcodec_open2(context, codec, nullptr) >= 0;
    }
};

// Averages the 8 x 8 block around the centre, 64 pixels, which evens out coding noise. There is no
// bounds check: with the centres picture() uses, the frame must be at least 16 wide and 8 high.
QColor meanColor(const uint8_t* rgb, int stride, int cx, int cy)
{
    long sum[3] = {0, 0, 0};
    int n = 0;
    for (int y = cy - 4; y < cy + 4; ++y)
        for (int x = cx - 4; x < cx + 4; ++x) {
            const uint8_t* p = rgb + static_cast<size_t>(y) * stride + x * 3;
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
            ++n;
        }
    return QColor(static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n));
}

// State for reading one file. Results go straight into the caller's MediaInfo, which must outlive
// the Reader.
struct Reader {
    MediaInfo& info;
    AVFormatContext* format = nullptr;
    Decoder video, audio;
    SwsContext* scaler = nullptr;
    ovav::PaddedScale padded; // rgb's rows are packed
    SwrContext* resampler = nullptr;
    std::vector<uint8_t> rgb;
    int64_t firstPts = AV_NOPTS_VALUE;
    // Pictures since the last key picture, that one included.
    int sinceKey = 0;
    int64_t audioSamples = 0;
    // Kept between frames, so a wave that dips at the end of one frame and rises in the next still
    // counts.
    bool below = false;
    long crossings = 0;
    std::vector<double> keepAt;

    explicit Reader(MediaInfo& out, std::vector<double> times) : info(out), keepAt(std::move(times))
    {
        // One null image for each asked time, so that shownAt and keepAt share their indexes.
        info.shownAt.assign(keepAt.size(), QImage());
    }
    // Each of these calls accepts a null pointer, so a run that stopped early needs no special
    // case.
    ~Reader()
    {
        sws_freeContext(scaler);
        swr_free(&resampler);
        avformat_close_input(&format);
    }

    // Expects pictures in display order, as the decoder gives them. A kept image is overwritten by
    // each later picture that still starts in time, so the last one stays; the small margin
    // absorbs rounding in the times. It must be a deep copy because rgb is reused for the next
    // picture.
    void picture(AVFrame* frame)
    {
        const AVStream* stream = format->streams[video.stream];
        const int64_t pts = frame->best_effort_timestamp;
        if (firstPts == AV_NOPTS_VALUE) {
            firstPts = pts;
            info.firstPictureTime = pts == AV_NOPTS_VALUE ? 0.0 : pts * av_q2d(stream->time_base);
        }
        Picture p;
        // A picture without a stamp (MPEG-2 in a program stream leaves some) follows the one before.
        if (pts != AV_NOPTS_VALUE)
            p.time = (pts - firstPts) * av_q2d(stream->time_base);
        else if (!info.pictures.empty() && info.frameRate > 0)
            p.time = info.pictures.back().time + 1.0 / info.frameRate;
        p.key = frame->key_frame || frame->pict_type == AV_PICTURE_TYPE_I;
        // Reuses the scaler while size and format stay the same and replaces it when they change
        // mid-stream. Both sides have equal sizes, so only the pixel format is converted.
        scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                      frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr,
                                      nullptr);
        // Read with the matrix the stream says it uses (HD is BT.709).
        const int matrix = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
        // Set for each picture, as the scaler may be new. The output is full range; brightness 0
        // and contrast and saturation of 1 << 16, which is 1.0 in 16.16 fixed point, leave the
        // colours unaltered.
        sws_setColorspaceDetails(scaler, sws_getCoefficients(matrix), frame->color_range == AVCOL_RANGE_JPEG,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        rgb.resize(static_cast<size_t>(frame->width) * frame->height * 3);
        uint8_t* dst[1] = {rgb.data()};
        const int stride[1] = {frame->width * 3};
        // A picture that cannot be converted is left out of the list and the frame count.
        if (!padded.run(scaler, frame->data, frame->linesize, frame->height, AV_PIX_FMT_RGB24, frame->width,
                        frame->height, dst, stride)) {
            info.error = "cannot convert a picture";
            return;
        }
        p.left = meanColor(rgb.data(), stride[0], frame->width / 4, frame->height / 2);
        p.right = meanColor(rgb.data(), stride[0], frame->width * 3 / 4, frame->height / 2);
        // The picture shown at t is the last one that starts at or before it.
        for (size_t i = 0; i < keepAt.size(); ++i)
            if (p.time <= keepAt[i] + 1e-6)
                info.shownAt[i] = QImage(rgb.data(), frame->width, frame->height, stride[0], QImage::Format_RGB888).copy();
        // Closes the group before it. With key pictures at 0, 12 and 27 the counter stands at 12
        // and then 15, so the longest is 15.
        if (p.key) {
            info.longestGop = std::max(info.longestGop, sinceKey);
            sinceKey = 0;
        }
        ++sinceKey;
        info.pictures.push_back(p);
        ++info.frames;
    }

    // The resampler is set up from the first frame and kept, so later frames need the same layout,
    // format and rate.
    void sound(AVFrame* frame)
    {
        if (!resampler) {
            // Planar float with the same channels; the left one is plane 0.
            swr_alloc_set_opts2(&resampler, &frame->ch_layout, AV_SAMPLE_FMT_FLTP, frame->sample_rate,
                                &frame->ch_layout, static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                nullptr);
            swr_init(resampler);
        }
        // The 64 extra samples leave room should the resampler return slightly more than it was
        // given.
        std::vector<std::vector<float>> planes(frame->ch_layout.nb_channels, std::vector<float>(frame->nb_samples + 64));
        std::vector<uint8_t*> out;
        for (auto& p : planes)
            out.push_back(reinterpret_cast<uint8_t*>(p.data()));
        const int n = swr_convert(resampler, out.data(), frame->nb_samples + 64,
                                  const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        // Without a stamp, the time follows from the samples decoded so far: 44100 of them at 44.1
        // kHz put the frame at 1.0 s.
        const int64_t stamp = frame->best_effort_timestamp;
        const double frameTime = stamp != AV_NOPTS_VALUE
            ? stamp * av_q2d(format->streams[audio.stream]->time_base)
            : static_cast<double>(audioSamples) / frame->sample_rate;
        // With hysteresis, so coding noise around silence counts nothing.
        for (int i = 0; i < n; ++i) {
            const float s = planes[0][i];
            if (info.soundOnset < 0 && std::abs(s) > 0.1f)
                info.soundOnset = frameTime + static_cast<double>(i) / frame->sample_rate;
            // A crossing needs a dip under -0.05 and then a rise above 0.05, so each full wave
            // counts once. A 440 Hz tone of 2 s gives about 880 crossings, and run() divides by
            // the duration to get 440.
            if (s < -0.05f)
                below = true;
            else if (s > 0.05f && below) {
                ++crossings;
                below = false;
            }
        }
        // A negative n is an error code; it skips the loop above and must not lower the total.
        audioSamples += std::max(0, n);
    }

    // Takes frames until the decoder wants more input or has reached its end; both end the loop.
    void drain(Decoder& d, bool isVideo, AVFrame* frame)
    {
        while (avcodec_receive_frame(d.context, frame) == 0) {
            if (isVideo)
                picture(frame);
            else
                sound(frame);
            av_frame_unref(frame);
        }
    }

    // Opens the file, then the decoders, then reads every packet and finally flushes. An early
    // return leaves ok false with the reason in error. A file without a usable video or audio
    // stream still counts as read.
    void run(const std::string& path)
    {
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
            info.error = "cannot open";
            return;
        }
        if (avformat_find_stream_info(format, nullptr) < 0) {
            info.error = "no stream info";
            return;
        }
        info.format = format->iformat->name;
        if (format->start_time != AV_NOPTS_VALUE)
            info.startTime = static_cast<double>(format->start_time) / AV_TIME_BASE;
        info.hasVideo = video.open(format, AVMEDIA_TYPE_VIDEO);
        info.hasAudio = audio.open(format, AVMEDIA_TYPE_AUDIO);
        if (info.hasVideo) {
            AVStream* s = format->streams[video.stream];
            info.videoCodec = video.context->codec->name;
            const char* pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(s->codecpar->format));
            // The name is null for an unknown format, and a std::string must not be built from
            // null.
            info.pixelFormat = pixelFormat ? pixelFormat : "";
            info.width = s->codecpar->width;
            info.height = s->codecpar->height;
            info.frameRate = av_q2d(av_guess_frame_rate(format, s, nullptr));
            // An unknown sample aspect counts as square pixels. For 720 x 576 with 64:45 pixels
            // the result is 64 / 45 * 720 / 576, about 1.78.
            const AVRational sar = av_guess_sample_aspect_ratio(format, s, nullptr);
            info.displayAspect = (sar.num > 0 ? av_q2d(sar) : 1.0) * info.width / info.height;
        }
        if (info.hasAudio) {
            info.audioCodec = audio.context->codec->name;
            info.sampleRate = audio.context->sample_rate;
            info.channels = audio.context->ch_layout.nb_channels;
        }
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (av_read_frame(format, packet) >= 0) {
            // Packets of other streams, or of one whose decoder did not open, get no decoder and
            // are dropped.
            Decoder* d = packet->stream_index == video.stream && info.hasVideo ? &video
                : packet->stream_index == audio.stream && info.hasAudio     ? &audio
                                                                             : nullptr;
            if (d && avcodec_send_packet(d->context, packet) >= 0)
                drain(*d, d == &video, frame);
            av_packet_unref(packet);
        }
        if (info.hasVideo) {
            // A null packet tells the decoder that the input has ended, so it releases the
            // pictures it still holds back for reordering. Without it the last ones would be
            // missing from the count.
            avcodec_send_packet(video.context, nullptr);
            drain(video, true, frame);
            // No key picture follows the last group, so it has to be measured here.
            info.longestGop = std::max(info.longestGop, sinceKey);
            if (info.frameRate > 0)
                info.videoDuration = info.frames / info.frameRate;
        }
        if (info.hasAudio) {
            avcodec_send_packet(audio.context, nullptr);
            drain(audio, false, frame);
            info.audioDuration = info.sampleRate > 0 ? double(audioSamples) / info.sampleRate : 0.0;
            info.toneHz = info.audioDuration > 0 ? crossings / info.audioDuration : 0.0;
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        info.ok = true;
    }
};

} // namespace

MediaInfo readMedia(const std::string& path, const std::vector<double>& keepPicturesAt)
{
    MediaInfo info;
    Reader reader(info, keepPicturesAt);
    reader.run(path);
    return info;
}

// Finds the encoder's text in the first 4 MiB, then splits it at spaces and at the first equals
// sign: "cabac=1 ref=3" gives "1" under "cabac" and "3" under "ref". A file that cannot be opened
// gives an empty map, just like one without the text.
std::map<std::string, std::string> x264Options(const std::string& path)
{
    std::map<std::string, std::string> options;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return options;
    // The encoder's SEI comes with the first picture, at the start of the data.
    std::string head(4 << 20, '\0');
    // Cuts the buffer to the bytes really read, so a short file leaves no padding to search.
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
    const size_t mark = head.find("x264 - core");
    const size_t start = mark == std::string::npos ? mark : head.find("options: ", mark);
    if (start == std::string::npos)
        return options;
    // Skips the nine characters of "options: ". The text then runs to the first byte that is not
    // printable ASCII.
    size_t end = start + 9;
    while (end < head.size() && head[end] >= ' ' && head[end] <= '~')
        ++end;
    const std::string text = head.substr(start + 9, end - start - 9);
    size_t at = 0;
    while (at < text.size()) {
        size_t next = text.find(' ', at);
        if (next == std::string::npos)
            next = text.size();
        const std::string item = text.substr(at, next - at);
        // Items without an equals sign, such as the empty ones between two spaces, are skipped. A
        // repeated name keeps its last value.
        const size_t eq = item.find('=');
        if (eq != std::string::npos)
            options[item.substr(0, eq)] = item.substr(eq + 1);
        at = next + 1;
    }
    return options;
}

// Compares each channel on its own with the limit included: at a tolerance of 24, red 220 matches
// 196 but not 195.
bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : zido::test::listFolder(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so that tests can compare the result with a fixed list, whatever order the listing
    // has.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace convfix
