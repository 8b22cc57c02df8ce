// The inputs the capture reads: PortAudio's default input and a tone.
#include "OVSoundCapture/COVSoundCapture.h"

#include "OVCoreLib/COVObject.h"

#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace {

// PortAudio's set-up and stream opening are not thread-safe; the player and
// the sound wrapper keep guards of their own the same way.
std::mutex g_portAudioMutex;

// Reads the default device through PortAudio's blocking calls. open and close take the global
// mutex; start, stop and read do not, and rely on the capture thread alone making them while it
// runs.
class PortAudioInput : public IOVSoundInput {
public:
    ~PortAudioInput() override { close(); }

    bool open(OVCaptrueInfo* info) override
    {
        std::lock_guard<std::mutex> guard(g_portAudioMutex);
        // A repeated open first undoes the earlier one, keeping each successful Pa_Initialize
        // matched by one Pa_Terminate.
        closeLocked();
        const PaError init = Pa_Initialize();
        if (init != paNoError) {
            COVObject::LogMessage(OV_LOG_ERROR, "(SoundCapture) no sound system (%s); nothing can be recorded",
                                  Pa_GetErrorText(init));
            return false;
        }
        m_initialised = true;
        const PaDeviceIndex device = Pa_GetDefaultInputDevice();
        const PaDeviceInfo* device_info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
        if (!device_info || device_info->maxInputChannels < 1) {
            COVObject::LogMessage(OV_LOG_ERROR, "(SoundCapture) no sound input device; nothing can be recorded");
            closeLocked();
            return false;
        }
        struct Try {
            double rate;
            int channels;
        };
        // Tried in order, skipping those with more channels than the device has. A mono device
        // with a default rate of 48000 skips both stereo entries and gets 48000 Hz with 1 channel.
        const Try tries[] = {{44100.0, 2}, {device_info->defaultSampleRate, 2}, {device_info->defaultSampleRate, 1}};
        PaError last = paInvalidChannelCount;
        for (const Try& t : tries) {
            if (t.channels > device_info->maxInputChannels || t.rate <= 0)
                continue;
            PaStreamParameters in {};
            in.device = device;
            in.channelCount = t.channels;
            in.sampleFormat = paInt16;
            in.suggestedLatency = device_info->defaultHighInputLatency;
            last = Pa_IsFormatSupported(&in, nullptr, t.rate);
            if (last != paFormatIsSupported)
                continue;
            // A null callback selects blocking mode, which Pa_ReadStream needs.
            last = Pa_OpenStream(&m_stream, &in, nullptr, t.rate, COVSoundCapture::kFramesPerRead, paClipOff,
                                 nullptr, nullptr);
            if (last == paNoError) {
                info->sampleRate = static_cast<int>(std::lround(t.rate));
                info->channel = t.channels;
                info->format = 1;
                return true;
            }
            m_stream = nullptr;
        }
        // Logged before closeLocked, as Pa_Terminate invalidates device_info and its name.
        COVObject::LogMessage(OV_LOG_ERROR, "(SoundCapture) cannot open the sound input \"%s\" (%s)", device_info->name,
                              Pa_GetErrorText(last));
        closeLocked();
        return false;
    }

    bool start() override { return m_stream && Pa_StartStream(m_stream) == paNoError; }

    void stop() override
    {
        if (m_stream && Pa_IsStreamActive(m_stream) == 1)
            Pa_StopStream(m_stream);
    }

    void close() override
    {
        std::lock_guard<std::mutex> guard(g_portAudioMutex);
        closeLocked();
    }

    long read(void* buffer, unsigned long frames) override
    {
        if (!m_stream)
            return -1;
        // Blocks until all the frames are in, so this input returns a full buffer or -1, not a
        // short one.
        const PaError err = Pa_ReadStream(m_stream, buffer, frames);
        // An overflow lost earlier samples; this buffer is still good.
        if (err == paNoError || err == paInputOverflowed)
            return static_cast<long>(frames);
        COVObject::LogMessage(OV_LOG_ERROR, "(SoundCapture) reading the sound input failed (%s)", Pa_GetErrorText(err));
        return -1;
    }

private:
    // The caller holds g_portAudioMutex, which is not recursive; that is why open calls this and
    // not close(). Both members are reset, so running it again does nothing.
    void closeLocked()
    {
        if (m_stream) {
            if (Pa_IsStreamStopped(m_stream) == 0)
                Pa_AbortStream(m_stream);
            Pa_CloseStream(m_stream);
            m_stream = nullptr;
        }
        if (m_initialised) {
            Pa_Terminate();
            m_initialised = false;
        }
    }

    PaStream* m_stream = nullptr;
    bool m_initialised = false;
};

// Imitates a live device without hardware: a sine whose frames become available as the steady
// clock advances, so reads take real time. The controlling thread may call interrupt during a
// read, hence the mutex around the state.
class ToneInput : public IOVSoundInput {
public:
    explicit ToneInput(const OVToneInputOptions& options)
        : m_options(options)
    {
    }

    bool open(OVCaptrueInfo* info) override
    {
        if (m_options.failOpen || m_options.sampleRate <= 0 || m_options.channels <= 0) {
            COVObject::LogMessage(OV_LOG_ERROR, "(SoundCapture) the tone input cannot be opened");
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_opened = Clock::now();
        m_position = 0;
        info->sampleRate = m_options.sampleRate;
        info->channel = m_options.channels;
        info->format = 1;
        return true;
    }

    bool start() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = true;
        // An interrupt stays set until here; without the reset, reads after a pause would keep
        // returning 0.
        m_interrupted = false;
        m_started = Clock::now();
        // What a device produced while stopped is gone.
        m_position = framesBetween(m_opened, m_started);
        m_startPosition = m_position;
        return true;
    }

    void stop() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_wake.notify_all();
    }

    void close() override { stop(); }

    void interrupt() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_interrupted = true;
        m_wake.notify_all();
    }

    long read(void* buffer, unsigned long frames) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_interrupted || !m_running)
                return 0;
            int64_t allowed = static_cast<int64_t>(frames);
            // The limit caps the frames delivered over the object's life and can shorten a read:
            // limit 4410 with 4000 delivered leaves 410. At 0 the loop waits until the limit is
            // raised or the input is interrupted or stopped.
            if (m_options.limit)
                allowed = std::min<int64_t>(allowed, m_options.limit->load() - m_total);
            // Frames the clock has produced but read has not taken. Started at position 1000, 100
            // ms later at 44100 Hz with the position at 5000: 1000 + 4410 - 5000 = 410.
            const int64_t available = m_startPosition + framesBetween(m_started, Clock::now()) - m_position;
            if (allowed > 0 && available >= allowed) {
                fill(static_cast<int16_t*>(buffer), allowed);
                return static_cast<long>(allowed);
            }
            // Neither the clock nor the limit signals m_wake, so poll every 2 ms; the wait frees
            // the mutex for interrupt and stop.
            m_wake.wait_for(lock, std::chrono::milliseconds(2));
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    int64_t framesBetween(Clock::time_point a, Clock::time_point b) const
    {
        // Multiplies before dividing to keep precision: 100000 us * 44100 / 1000000 = 4410. A part
        // of a frame is cut off.
        return std::chrono::duration_cast<std::chrono::microseconds>(b - a).count() * m_options.sampleRate / 1000000;
    }

    void fill(int16_t* out, int64_t frames)
    {
        const double step = 2.0 * M_PI * m_options.frequency / m_options.sampleRate;
        for (int64_t i = 0; i < frames; ++i) {
            // The phase comes from m_position, so the wave runs on unbroken from one buffer to the
            // next; the peak of 12000 fits in 16 bits.
            const auto v = static_cast<int16_t>(std::lround(12000.0 * std::sin(step * static_cast<double>(m_position + i))));
            for (int c = 0; c < m_options.channels; ++c)
                *out++ = v;
        }
        m_position += frames;
        m_total += frames;
    }

    OVToneInputOptions m_options;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_running = false;
    bool m_interrupted = false;
    Clock::time_point m_opened;
    Clock::time_point m_started;
    // Frames since open; start moves it ahead past the time spent stopped.
    int64_t m_position = 0;
    int64_t m_startPosition = 0;
    // Counts delivered frames only and is not reset by open or start, so the limit ignores the
    // jumps of m_position.
    int64_t m_total = 0;
};

} // namespace

std::unique_ptr<IOVSoundInput> OVMakePortAudioInput()
{
    return std::make_unique<PortAudioInput>();
}

std::unique_ptr<IOVSoundInput> OVMakeToneInput(const OVToneInputOptions& options)
{
    return std::make_unique<ToneInput>(options);
}
