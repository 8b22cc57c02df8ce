#include "OVCodecs/COVMuxer.h"
#include "OVCoreLib/COVFileManager.h"

#include "OVCodecs/OVCodecTable.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "OVAVUtil.h"

using namespace ovav;

namespace {

} // namespace

struct COVMuxer::Impl {
    std::mutex lock;
    std::string finalPath;
    std::string tempPath;
    COVWriterHold tempHold; // kept until the file is moved into place or dropped
    std::string error;
    AVFormatContext* fmt = nullptr;
    AVCodecContext* enc = nullptr;
    AVStream* stream = nullptr;
    SwrContext* swr = nullptr;
    int swrRate = 0;
    int swrFormat = -1;
    int swrChannels = 0;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int frameSize = 0;
    bool padLastFrame = false;
    int64_t nextPts = 0;
    bool open = false;
    bool closed = false;
    bool complete = false;
    bool failed = false;

    ~Impl() { release(); }

    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        error = text;
        COVObject::LogMessage(OV_LOG_ERROR, "COVMuxer: %s (%s)", text, finalPath.c_str());
        return false;
    }

    bool openFile(const char* path, const COVMuxerContext* context);
    bool configureResampler(int rate, int format, int channels);
    bool resample(const uint8_t* data, int samples);
    bool drainResampler();
    bool encodeQueued(bool final);
    bool encode(AVFrame* f);
    bool encodeSilence();
    bool finish();
    void release();
};

bool COVMuxer::Impl::openFile(const char* path, const COVMuxerContext* context)
{
    finalPath = path ? path : "";
    if (finalPath.empty())
        return fail("no output path");
    if (!context)
        return fail("no output format");
    const OVMuxerInfo* muxer = OVFindMuxerInfo(context->getMuxerID());
    if (!muxer)
        return fail("unknown container id %d", context->getMuxerID());
    const AVOutputFormat* oformat = av_guess_format(muxer->muxer, nullptr, nullptr);
    if (!oformat)
        return fail("container %s is not supported by this FFmpeg", muxer->muxer);
    const COVEncodecContext* audio = context->getUsedAudioCodec();
    if (!audio)
        return fail("the output format has no audio encoder");
    const char* encoderName = audio->getEncoderName();
    if (!encoderName)
        return fail("unknown audio codec id %d", audio->getCodecID());
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    if (!codec || codec->type != AVMEDIA_TYPE_AUDIO)
        return fail("audio encoder %s is not supported by this FFmpeg", encoderName);

    const OVElement* rate = audio->getUsedSamplerate();
    const OVElement* channels = audio->getUsedChannel();
    const OVElement* bitrate = audio->getUsedBitrate();
    const int sampleRate = rate ? rate->value : 44100;
    const int channelCount = channels ? channels->value : 2;
    if (!rateSupported(codec, sampleRate))
        return fail("%s cannot encode at %d Hz", encoderName, sampleRate);
    if (channelCount < 1 || channelCount > 8)
        return fail("unusable channel count %d", channelCount);

    // Hidden temporary file beside the target, so a rename completes it.
    const size_t slash = finalPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : finalPath.substr(0, slash);
    const std::string base = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    if (base.empty())
        return fail("output path names a folder");
    COVFileManager::RemoveStaleTempFiles(finalPath.c_str());
    // Held while it is written: FFmpeg writes through a descriptor of its own.
    tempHold = COVFileManager::CreateTempFile(finalPath.c_str(), &tempPath);
    if (!tempHold.held())
        return fail("cannot create a file in %s", folder.c_str());

    if (avformat_alloc_output_context2(&fmt, oformat, nullptr, nullptr) < 0 || !fmt)
        return fail("cannot set up container %s", muxer->muxer);
    enc = avcodec_alloc_context3(codec);
    if (!enc)
        return fail("out of memory");
    enc->sample_rate = sampleRate;
    enc->sample_fmt = encoderFormat(codec);
    if (!pickLayout(codec, channelCount, &enc->ch_layout))
        return fail("%s cannot encode %d channels", encoderName, channelCount);
    if (bitrate && bitrate->value > 0)
        enc->bit_rate = bitrate->value;
    enc->time_base = AVRational{1, sampleRate};
    if (oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(enc, codec, nullptr);
    if (rc < 0)
        return fail("%s refuses the settings: %s", encoderName, avError(rc).c_str());

    stream = avformat_new_stream(fmt, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, enc) < 0)
        return fail("cannot add the audio stream");
    stream->time_base = enc->time_base;

    // Only local files: the path never selects another protocol.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    rc = avio_open2(&fmt->pb, ("file:" + tempPath).c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    if (rc < 0)
        return fail("cannot write %s: %s", tempPath.c_str(), avError(rc).c_str());
    rc = avformat_write_header(fmt, nullptr);
    if (rc < 0)
        return fail("cannot write the file header: %s", avError(rc).c_str());

    frameSize = enc->frame_size > 0 ? enc->frame_size : 1152;
    padLastFrame = enc->frame_size > 0
        && !(codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));
    fifo = av_audio_fifo_alloc(enc->sample_fmt, channelCount, frameSize * 2);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!fifo || !frame || !packet)
        return fail("out of memory");
    open = true;
    return true;
}

bool COVMuxer::Impl::configureResampler(int rate, int format, int channels)
{
    if (swr && rate == swrRate && format == swrFormat && channels == swrChannels)
        return true;
    if (swr && !drainResampler())
        return false;
    swr_free(&swr);
    AVChannelLayout in;
    av_channel_layout_default(&in, channels);
    const int rc = swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate, &in,
                                       inputFormat(format), rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (rc < 0 || swr_init(swr) < 0) {
        swr_free(&swr);
        return false;
    }
    swrRate = rate;
    swrFormat = format;
    swrChannels = channels;
    return true;
}

bool COVMuxer::Impl::resample(const uint8_t* data, int samples)
{
    const int capacity = swr_get_out_samples(swr, samples);
    if (capacity < 0)
        return false;
    if (capacity == 0)
        return true;
    uint8_t** planes = nullptr;
    if (av_samples_alloc_array_and_samples(&planes, nullptr, enc->ch_layout.nb_channels, capacity,
                                           enc->sample_fmt, 0) < 0)
        return false;
    const uint8_t* in[1] = {data};
    const int produced = swr_convert(swr, planes, capacity, data ? in : nullptr, data ? samples : 0);
    const bool ok = produced >= 0
        && (produced == 0 || av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes), produced) == produced);
    av_freep(&planes[0]);
    av_freep(&planes);
    return ok;
}

bool COVMuxer::Impl::drainResampler()
{
    return !swr || resample(nullptr, 0);
}

bool COVMuxer::Impl::encodeQueued(bool final)
{
    while (av_audio_fifo_size(fifo) >= frameSize || (final && av_audio_fifo_size(fifo) > 0)) {
        const int available = std::min(av_audio_fifo_size(fifo), frameSize);
        av_frame_unref(frame);
        frame->nb_samples = padLastFrame ? frameSize : available;
        frame->format = enc->sample_fmt;
        frame->sample_rate = enc->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0)
            return fail("out of memory");
        if (available < frame->nb_samples)
            av_samples_set_silence(frame->data, available, frame->nb_samples - available,
                                   enc->ch_layout.nb_channels, enc->sample_fmt);
        if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), available) != available)
            return fail("audio queue read failed");
        frame->pts = nextPts;
        nextPts += frame->nb_samples;
        if (!encode(frame))
            return false;
    }
    return true;
}

// Some containers (MP3) are unreadable without one audio frame.
bool COVMuxer::Impl::encodeSilence()
{
    av_frame_unref(frame);
    frame->nb_samples = frameSize;
    frame->format = enc->sample_fmt;
    frame->sample_rate = enc->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0)
        return fail("out of memory");
    av_samples_set_silence(frame->data, 0, frameSize, enc->ch_layout.nb_channels, enc->sample_fmt);
    frame->pts = 0;
    nextPts = frameSize;
    return encode(frame);
}

bool COVMuxer::Impl::encode(AVFrame* f)
{
    int rc = avcodec_send_frame(enc, f);
    if (rc < 0)
        return fail("encoding failed: %s", avError(rc).c_str());
    for (;;) {
        rc = avcodec_receive_packet(enc, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return fail("encoding failed: %s", avError(rc).c_str());
        av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
        packet->stream_index = stream->index;
        rc = av_interleaved_write_frame(fmt, packet);
        if (rc < 0)
            return fail("writing failed: %s", avError(rc).c_str());
    }
}

bool COVMuxer::Impl::finish()
{
    if (!drainResampler())
        return fail("audio conversion failed");
    if (!encodeQueued(true))
        return false;
    if (nextPts == 0 && !encodeSilence())
        return false;
    if (!encode(nullptr))
        return false;
    int rc = av_write_trailer(fmt);
    if (rc < 0)
        return fail("cannot complete the file: %s", avError(rc).c_str());
    rc = avio_closep(&fmt->pb);
    if (rc < 0)
        return fail("cannot complete the file: %s", avError(rc).c_str());
    // mkstemp made it private; the finished file gets ordinary permissions.
    ::chmod(tempPath.c_str(), 0644);
    if (std::rename(tempPath.c_str(), finalPath.c_str()) != 0)
        return fail("cannot move the finished file into place");
    tempPath.clear();
    tempHold.release();
    return true;
}

void COVMuxer::Impl::release()
{
    if (fmt && fmt->pb)
        avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    fmt = nullptr;
    avcodec_free_context(&enc);
    swr_free(&swr);
    if (fifo)
        av_audio_fifo_free(fifo);
    fifo = nullptr;
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (!tempPath.empty())
        ::unlink(tempPath.c_str());
    tempPath.clear();
    tempHold.release();
}

COVMuxer::COVMuxer(const char* path, const COVMuxerContext* context)
    : d(std::make_unique<Impl>())
{
    if (!d->openFile(path, context))
        d->release();
}

COVMuxer::~COVMuxer() { Close(); }

bool COVMuxer::IsOpen() const { return d->open; }

const char* COVMuxer::GetLastError() const { return d->error.c_str(); }

bool COVMuxer::writeAudioFrame(const COVAudioFrame* audio)
{
    std::lock_guard<std::mutex> guard(d->lock);
    if (!d->open || d->closed || d->failed)
        return false;
    if (!audio)
        return false;
    const int channels = audio->GetChannel();
    const int rate = audio->GetSampleRate();
    const int bytesPerSample = audio->GetBitsPerSampleFormat() / 8;
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 768000 || bytesPerSample <= 0) {
        COVObject::LogMessage(OV_LOG_WARNING, "COVMuxer: frame of %d Hz, %d channels, format %d refused", rate, channels,
                              audio->GetSampleFormat());
        return false;
    }
    const int samples = audio->GetDataSize() / (channels * bytesPerSample);
    if (samples <= 0 || !audio->GetDataPointer())
        return true;
    if (!d->configureResampler(rate, audio->GetSampleFormat(), channels)) {
        d->failed = true;
        return d->fail("cannot convert %d Hz %d-channel audio", rate, channels);
    }
    if (!d->resample(audio->GetDataPointer(), samples) || !d->encodeQueued(false)) {
        d->failed = true;
        if (d->error.empty())
            d->fail("audio conversion failed");
        return false;
    }
    return true;
}

bool COVMuxer::Close()
{
    std::lock_guard<std::mutex> guard(d->lock);
    if (!d->open || d->closed)
        return d->complete;
    d->closed = true;
    d->complete = !d->failed && d->finish();
    d->release();
    return d->complete;
}
