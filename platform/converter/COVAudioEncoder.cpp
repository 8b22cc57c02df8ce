/*
 * Turns audio of varying rate, sample format and channel count into encoded packets handed to a
 * caller-supplied sink. Input is converted by a resampler to the encoder's own format, queued in a
 * sample FIFO, cut into encoder-sized frames and sent to the codec. A successful open() has to
 * come before any audio is pushed, and finish() comes last because it empties the resampler, the
 * queue and the codec in that order. Failures return false and leave a message in the optional
 * error string.
 */
#include "COVAudioEncoder.h"

#include "OVCodecs/OVCodecTypes.h"
#include "OVCodecs/IOVDecoderInterface.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <vector>

#include "OVAVUtil.h"

using namespace ovav;

namespace {

// Returns false so that callers can record the reason and bail out in one statement; a null error
// pointer just discards the text.
bool fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

COVAudioEncoder::~COVAudioEncoder() { close(); }

// The FFmpeg free functions here accept null and clear the pointer they are given, so a partly
// completed open() can be cleaned up and a second call is harmless. The FIFO is passed by value,
// hence its manual reset.
void COVAudioEncoder::close()
{
    avcodec_free_context(&m_encoder);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    swr_free(&m_resampler);
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
    m_fifo = nullptr;
}

bool COVAudioEncoder::open(const OVAudioPlan& plan, int sampleRate, bool globalHeader, std::string* error)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(plan.encoder.c_str());
    if (!codec || codec->type != AVMEDIA_TYPE_AUDIO)
        return fail(error, "audio encoder " + plan.encoder + " is not available in this FFmpeg");
    if (!rateSupported(codec, sampleRate))
        return fail(error, plan.encoder + " cannot encode at " + std::to_string(sampleRate) + " Hz");
    if (plan.channels < 1 || plan.channels > 8)
        return fail(error, "unusable channel count " + std::to_string(plan.channels));
    m_encoder = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_encoder || !m_packet || !m_frame)
        return fail(error, "out of memory");
    m_encoder->sample_rate = sampleRate;
    m_encoder->sample_fmt = encoderFormat(codec);
    if (!pickLayout(codec, plan.channels, &m_encoder->ch_layout))
        return fail(error, plan.encoder + " cannot encode " + std::to_string(plan.channels) + " channels");
    if (plan.bitRate > 0)
        m_encoder->bit_rate = plan.bitRate;
    // One tick equals one sample, which lets encodeQueued() use a running sample count as the
    // timestamp.
    m_encoder->time_base = AVRational{1, sampleRate};
    m_encoder->thread_count = 0;
    // Must be set before the codec is opened, since it makes the encoder put its headers in
    // extradata instead of in the packets.
    if (globalHeader)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(m_encoder, codec, nullptr);
    if (rc < 0)
        return fail(error, plan.encoder + " refuses the settings: " + avError(rc));
    // A frame_size of zero means the codec takes any number of samples, so a fixed chunk size is
    // substituted.
    m_frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : OV_SYSTEM_SAMPLES_PER_FRAME;
    m_padLastFrame = m_encoder->frame_size > 0
        && !(codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));
    // Only the initial capacity: the FIFO grows when a write needs more room.
    m_fifo = av_audio_fifo_alloc(m_encoder->sample_fmt, plan.channels, m_frameSize * 2);
    if (!m_fifo)
        return fail(error, "out of memory");
    return true;
}

bool COVAudioEncoder::configure(int rate, int sampleFormat, int channels, std::string* error)
{
    if (m_resampler && rate == m_inRate && sampleFormat == m_inFormat && channels == m_inChannels)
        return true;
    // Changing input format discards the resampler, so the samples it still holds are first moved
    // to the queue; otherwise a short piece of sound would vanish at each switch.
    if (m_resampler && !resample(nullptr, 0, error))
        return false;
    swr_free(&m_resampler);
    AVChannelLayout in;
    av_channel_layout_default(&in, channels);
    const int rc = swr_alloc_set_opts2(&m_resampler, &m_encoder->ch_layout, m_encoder->sample_fmt,
                                       m_encoder->sample_rate, &in, inputFormat(sampleFormat), rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (rc < 0 || swr_init(m_resampler) < 0) {
        swr_free(&m_resampler);
        return fail(error, "cannot convert " + std::to_string(rate) + " Hz " + std::to_string(channels)
                        + "-channel audio");
    }
    m_inRate = rate;
    m_inFormat = sampleFormat;
    m_inChannels = channels;
    return true;
}

// Null data drains what the resampler has buffered instead of adding input. The capacity is an
// upper bound, so only the count actually produced is queued.
bool COVAudioEncoder::resample(const uint8_t* data, int samples, std::string* error)
{
    const int capacity = swr_get_out_samples(m_resampler, samples);
    if (capacity < 0)
        return fail(error, "audio conversion failed");
    if (capacity == 0)
        return true;
    uint8_t** planes = nullptr;
    if (av_samples_alloc_array_and_samples(&planes, nullptr, m_encoder->ch_layout.nb_channels, capacity,
                                           m_encoder->sample_fmt, 0) < 0)
        return fail(error, "out of memory");
    // A single plane pointer is supplied, so multi-channel input has to be interleaved.
    const uint8_t* in[1] = {data};
    const int produced = swr_convert(m_resampler, planes, capacity, data ? in : nullptr, data ? samples : 0);
    const bool ok = produced >= 0
        && (produced == 0 || av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(planes), produced) == produced);
    // All planes share one allocation that starts at planes[0], so two frees release everything.
    av_freep(&planes[0]);
    av_freep(&planes);
    return ok || fail(error, "audio conversion failed");
}

bool COVAudioEncoder::push(const uint8_t* data, int samples, int rate, int sampleFormat, int channels,
                           const PacketSink& sink, std::string* error)
{
    // Empty input must stop here, because null data would make resample() flush.
    if (samples <= 0 || !data)
        return true;
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 768000 || inputFormat(sampleFormat) == AV_SAMPLE_FMT_NONE)
        return fail(error, "audio of " + std::to_string(rate) + " Hz, " + std::to_string(channels)
                        + " channels, format " + std::to_string(sampleFormat) + " cannot be used");
    return configure(rate, sampleFormat, channels, error) && resample(data, samples, error)
        && encodeQueued(false, sink, error);
}

// The count is in samples at the system rate, not the encoder's. Silence takes the same path as
// real audio, in chunks that fit the static buffer.
bool COVAudioEncoder::pushSilence(int samples, const PacketSink& sink, std::string* error)
{
    static const std::vector<uint8_t> kSilence(OV_SYSTEM_AUDIO_FRAME_BYTES, 0);
    while (samples > 0) {
        const int chunk = std::min(samples, OV_SYSTEM_SAMPLES_PER_FRAME);
        if (!push(kSilence.data(), chunk, OV_SYSTEM_SAMPLE_RATE, OV_SAMPLE_FMT_S16, OV_SYSTEM_CHANNELS, sink, error))
            return false;
        samples -= chunk;
    }
    return true;
}

bool COVAudioEncoder::encodeQueued(bool final, const PacketSink& sink, std::string* error)
{
    // Dropped samples leave before timestamps are assigned, so they don't advance m_nextPts. With
    // m_skip at 1500 and 1024 queued, 1024 go now and 476 remain for the next call.
    if (m_skip > 0) {
        const int drop = std::min(m_skip, av_audio_fifo_size(m_fifo));
        if (av_audio_fifo_drain(m_fifo, drop) < 0)
            return fail(error, "audio queue read failed");
        m_skip -= drop;
    }
    // Partial frames wait for more audio unless final is set. With a frame size of 1024 and 2500
    // samples queued, two frames go out and 452 samples stay; a final call sends those too, padded
    // to 1024 with silence if m_padLastFrame is set.
    while (av_audio_fifo_size(m_fifo) >= m_frameSize || (final && av_audio_fifo_size(m_fifo) > 0)) {
        const int available = std::min(av_audio_fifo_size(m_fifo), m_frameSize);
        // The codec may still hold a reference to the previous buffer, so each frame gets a new
        // one.
        av_frame_unref(m_frame);
        m_frame->nb_samples = m_padLastFrame ? m_frameSize : available;
        m_frame->format = m_encoder->sample_fmt;
        m_frame->sample_rate = m_encoder->sample_rate;
        if (av_channel_layout_copy(&m_frame->ch_layout, &m_encoder->ch_layout) < 0
            || av_frame_get_buffer(m_frame, 0) < 0)
            return fail(error, "out of memory");
        if (available < m_frame->nb_samples)
            av_samples_set_silence(m_frame->data, available, m_frame->nb_samples - available,
                                   m_encoder->ch_layout.nb_channels, m_encoder->sample_fmt);
        if (av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(m_frame->data), available) != available)
            return fail(error, "audio queue read failed");
        m_frame->pts = m_nextPts;
        m_nextPts += m_frame->nb_samples;
        if (!encode(m_frame, sink, error))
            return false;
    }
    return true;
}

bool COVAudioEncoder::encode(AVFrame* frame, const PacketSink& sink, std::string* error)
{
    int rc = avcodec_send_frame(m_encoder, frame);
    // A null frame starts draining; end-of-file in reply means the encoder is already draining,
    // which is not an error.
    if (rc < 0 && !(frame == nullptr && rc == AVERROR_EOF))
        return fail(error, "audio encoding failed: " + avError(rc));
    for (;;) {
        rc = avcodec_receive_packet(m_encoder, m_packet);
        // EAGAIN means the codec wants more input and EOF that it is fully drained; both end the
        // loop normally.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return fail(error, "audio encoding failed: " + avError(rc));
        const bool ok = sink(m_packet, error);
        // The packet is reused and released even if the sink fails, so a sink that keeps the data
        // needs its own reference.
        av_packet_unref(m_packet);
        if (!ok)
            return false;
    }
}

bool COVAudioEncoder::finish(const PacketSink& sink, std::string* error)
{
    // The resampler's tail has to reach the queue before the final frames are cut, and the codec
    // is drained only after those are sent.
    if (m_resampler && !resample(nullptr, 0, error))
        return false;
    return encodeQueued(true, sink, error) && encode(nullptr, sink, error);
}
