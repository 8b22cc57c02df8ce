/*
 * Plays 16-bit sound through PortAudio from a ring buffer. Write appends frames at the tail while
 * the device callback, through Fill, removes them at the head, both under m_ringMutex. The stream
 * runs from Open until destruction, and Start and Pause only flip a flag that Fill reads.
 * FramesPlayed turns the count of frames taken into an estimate of those heard. m_written and
 * m_lastHeard are neither atomic nor locked for reading, so Write, FramesPlayed and Flush belong
 * on one thread.
 */
#include "COVPortAudioSink.h"

#include "OVPortAudioSystem.h"
#include "OVCodecs/IOVDecoderInterface.h"
#include "OVCoreLib/COVObject.h"

#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
             PaStreamCallbackFlags, void* user)
{
    static_cast<COVPortAudioSink*>(user)->Fill(static_cast<int16_t*>(output), frames);
    return paContinue;
}
} // namespace

// The capacity must be above zero, since ring positions are taken modulo it.
COVPortAudioSink::COVPortAudioSink(int capacityFrames)
    : m_ring(size_t(capacityFrames) * OV_SYSTEM_CHANNELS, 0)
    , m_capacity(capacityFrames)
{
}

std::unique_ptr<COVPortAudioSink> COVPortAudioSink::Open(int capacityFrames)
{
    if (!OVPortAudioSystem::AcquireStream())
        return nullptr;
    if (Pa_GetDefaultOutputDevice() == paNoDevice) {
        COVObject::LogMessage(OV_LOG_INFO, "Player: no sound output device; playing silently");
        OVPortAudioSystem::ReleaseStream();
        return nullptr;
    }
    std::unique_ptr<COVPortAudioSink> sink(new COVPortAudioSink(capacityFrames));
    const PaError err = Pa_OpenDefaultStream(&sink->m_stream, 0, OV_SYSTEM_CHANNELS, paInt16,
                                             OV_SYSTEM_SAMPLE_RATE, paFramesPerBufferUnspecified,
                                             Callback, sink.get());
    if (err != paNoError) {
        COVObject::LogMessage(OV_LOG_WARNING, "Player: cannot open the sound output (%s); playing silently",
                              Pa_GetErrorText(err));
        // Cleared so the destructor skips its cleanup; the stream use is given back here, exactly
        // once.
        sink->m_stream = nullptr;
        OVPortAudioSystem::ReleaseStream();
        return nullptr;
    }
    if (const PaStreamInfo* info = Pa_GetStreamInfo(sink->m_stream))
        sink->m_latencyFrames = int64_t(info->outputLatency * OV_SYSTEM_SAMPLE_RATE);
    // Started at once (playing silence while paused), so a device that will
    // not run is found here and the player falls back to the silent output.
    const PaError started = Pa_StartStream(sink->m_stream);
    if (started != paNoError) {
        COVObject::LogMessage(OV_LOG_WARNING, "Player: cannot start the sound output (%s); playing silently",
                              Pa_GetErrorText(started));
        // No ReleaseStream here: m_stream is set, so the sink's destructor closes the stream and
        // releases it.
        return nullptr;
    }
    sink->m_started = true;
    return sink;
}

COVPortAudioSink::~COVPortAudioSink()
{
    if (m_stream) {
        if (m_started)
            Pa_AbortStream(m_stream);
        // Once closed, the callback can no longer run, so the ring it reads may be destroyed.
        Pa_CloseStream(m_stream);
        OVPortAudioSystem::ReleaseStream();
    }
}

void COVPortAudioSink::Fill(int16_t* out, unsigned long frames)
{
    unsigned long done = 0;
    // Never block the device thread: on contention this buffer is silence.
    if (!m_paused.load(std::memory_order_acquire) && m_ringMutex.try_lock()) {
        while (done < frames && m_queued > 0) {
            // Stops at the ring's end; a second pass continues from its start.
            const int64_t chunk = std::min<int64_t>({int64_t(frames - done), m_queued, m_capacity - m_readPos});
            std::memcpy(out + done * OV_SYSTEM_CHANNELS, m_ring.data() + m_readPos * OV_SYSTEM_CHANNELS,
                        size_t(chunk) * OV_SYSTEM_CHANNELS * sizeof(int16_t));
            m_readPos = (m_readPos + chunk) % m_capacity;
            m_queued -= chunk;
            done += chunk;
        }
        // Counts real sound only. With 256 frames wanted and 100 queued, 100 are added and the
        // other 156 become silence below.
        m_played.fetch_add(int64_t(done));
        if (m_queued > 0)
            m_drainedSince.store(0);
        else if (m_drainedSince.load() == 0)
            m_drainedSince.store(SteadyNanoseconds());
        m_ringMutex.unlock();
    }
    std::memset(out + done * OV_SYSTEM_CHANNELS, 0, (frames - done) * OV_SYSTEM_CHANNELS * sizeof(int16_t));
}

int COVPortAudioSink::Write(const int16_t* samples, int frames)
{
    std::lock_guard lock(m_ringMutex);
    // Takes only what fits and returns that count, so the caller must keep the rest. With capacity
    // 8, read position 6 and 1 queued, writing 5 puts one frame at 7 and four at 0 to 3.
    const int taken = int(std::clamp<int64_t>(m_capacity - m_queued, 0, frames));
    int64_t writePos = (m_readPos + m_queued) % m_capacity;
    int left = taken;
    const int16_t* from = samples;
    while (left > 0) {
        const int64_t chunk = std::min<int64_t>(left, m_capacity - writePos);
        std::memcpy(m_ring.data() + writePos * OV_SYSTEM_CHANNELS, from,
                    size_t(chunk) * OV_SYSTEM_CHANNELS * sizeof(int16_t));
        from += chunk * OV_SYSTEM_CHANNELS;
        writePos = (writePos + chunk) % m_capacity;
        left -= int(chunk);
    }
    m_queued += taken;
    m_written += taken;
    return taken;
}

int64_t COVPortAudioSink::FramesPlayed()
{
    // What the device has taken is heard one output latency later; once it
    // has taken everything and that latency has passed, all has been heard.
    const int64_t taken = m_played.load();
    const int64_t drainedSince = m_drainedSince.load();
    const int64_t latencyNs = m_latencyFrames * 1000000000 / OV_SYSTEM_SAMPLE_RATE;
    // With 1000 taken and a latency of 300, 700 are heard; 1000 once the queue has been dry for
    // that latency. If more is then written and 1100 are taken, this gives 800, and the result
    // stays at 1000 until taken passes 1300.
    int64_t heard = std::max<int64_t>(taken - m_latencyFrames, 0);
    if (taken >= m_written && drainedSince != 0 && SteadyNanoseconds() - drainedSince >= latencyNs)
        heard = taken;
    // Never backwards: after a dry spell the count waits for the new sound.
    heard = std::max(heard, m_lastHeard);
    m_lastHeard = heard;
    return heard;
}

void COVPortAudioSink::Start()
{
    m_paused.store(false, std::memory_order_release);
}

void COVPortAudioSink::Pause()
{
    // Queued frames stay in the ring, so Start resumes where the callback left off.
    m_paused.store(true, std::memory_order_release);
}

void COVPortAudioSink::Flush()
{
    // Keeps Fill out while positions and counts return to zero together. A leftover m_lastHeard
    // would hold FramesPlayed at the old count.
    std::lock_guard lock(m_ringMutex);
    m_readPos = 0;
    m_queued = 0;
    m_written = 0;
    m_played.store(0);
    m_drainedSince.store(0);
    m_lastHeard = 0;
}
