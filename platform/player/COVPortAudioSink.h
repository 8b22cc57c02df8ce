#pragma once
// Sound through the default output device. The device's callback thread reads
// a ring buffer that the worker fills; while paused, or when the worker holds
// the buffer for a moment, the callback plays silence rather than wait.
#include "IOVAudioSink.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

typedef void PaStream;

class COVPortAudioSink : public IOVAudioSink {
public:
    // Null (and a log line) when the sound system is not initialised or there
    // is no usable output device.
    static std::unique_ptr<COVPortAudioSink> Open(int capacityFrames);
    ~COVPortAudioSink() override;

    int Write(const int16_t* samples, int frames) override;
    int64_t FramesWritten() override { return m_written; }
    int64_t FramesPlayed() override;
    void Start() override;
    void Pause() override;
    void Flush() override;
    bool IsDevice() const override { return true; }

    // The device callback (public for the C trampoline).
    void Fill(int16_t* out, unsigned long frames);

private:
    explicit COVPortAudioSink(int capacityFrames);

    PaStream* m_stream = nullptr;
    bool m_started = false;
    int64_t m_written = 0;
    int64_t m_latencyFrames = 0;

    std::mutex m_ringMutex;
    std::vector<int16_t> m_ring;  // capacity x 2 samples
    int64_t m_capacity;
    int64_t m_readPos = 0;        // in frames, modulo capacity
    int64_t m_queued = 0;
    std::atomic<int64_t> m_played{0};
    std::atomic<bool> m_paused{true};
    std::atomic<int64_t> m_drainedSince{0}; // steady ns when the queue ran dry, 0 while it holds sound
    int64_t m_lastHeard = 0;
};
