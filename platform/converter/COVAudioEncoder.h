#pragma once
// The audio encoder of one conversion: PCM of any rate, 8/16-bit format and
// channel count in, whole encoder frames out. Used by one thread.
#include "OVConverterSettings.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <functional>
#include <string>

struct SwrContext;
struct AVAudioFifo;

class COVAudioEncoder {
public:
    using PacketSink = std::function<bool(AVPacket*, std::string*)>;

    COVAudioEncoder() = default;
    COVAudioEncoder(const COVAudioEncoder&) = delete;
    COVAudioEncoder& operator=(const COVAudioEncoder&) = delete;
    ~COVAudioEncoder();

    // Frees the encoder and its buffers (after the last packet is written).
    void close();
    bool open(const OVAudioPlan& plan, int sampleRate, bool globalHeader, std::string* error);
    const AVCodecContext* context() const { return m_encoder; }
    AVRational timeBase() const { return m_encoder->time_base; }

    // Leaves out as many of the first samples as the encoder puts before the
    // sound, for a container that cannot tell a player to skip them: the
    // sound then plays on time, its first milliseconds lost. After open.
    void leaveOutPriming() { m_skip = m_encoder ? std::max(0, m_encoder->initial_padding) : 0; }

    // Interleaved samples (sampleFormat: OVSampleFormat); encodes whole frames.
    bool push(const uint8_t* data, int samples, int rate, int sampleFormat, int channels, const PacketSink& sink,
              std::string* error);
    // Silence of that many sample frames at the system rate.
    bool pushSilence(int samples, const PacketSink& sink, std::string* error);
    // Drains the resampler, encodes the rest (padded where the encoder needs
    // whole frames) and flushes the encoder.
    bool finish(const PacketSink& sink, std::string* error);

private:
    bool configure(int rate, int sampleFormat, int channels, std::string* error);
    bool resample(const uint8_t* data, int samples, std::string* error);
    bool encodeQueued(bool final, const PacketSink& sink, std::string* error);
    bool encode(AVFrame* frame, const PacketSink& sink, std::string* error);

    AVCodecContext* m_encoder = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    SwrContext* m_resampler = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    int m_inRate = 0;
    int m_inFormat = -1;
    int m_inChannels = 0;
    int m_frameSize = 0;
    bool m_padLastFrame = false;
    int64_t m_nextPts = 0;
    int m_skip = 0; // samples still to leave out
};
