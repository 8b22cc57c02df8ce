/*
 * Plays sound on a thread of its own by repeatedly asking the caller's procedure to fill a 25 ms
 * buffer. readyToPlay opens the output and starts that thread, which sleeps until startPlay;
 * endPlay joins it and closes the output. The run loop hands each buffer to PortAudio's blocking
 * write or, with no usable device, waits out its length on a steady clock. State and counters are
 * shared under one mutex and a condition variable, and the procedure runs with that mutex
 * released.
 */
#include "OVSoundPlay/COVSoundPlayImp.h"

#include "OVCoreLib/COVObject.h"

#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// PortAudio's set-up and stream opening are not thread-safe across players.
std::mutex g_portAudioMutex;

bool nullOutputForced()
{
    const char* value = std::getenv("ZIDORAZI_SOUND_OUTPUT");
    return value && std::strcmp(value, "null") == 0;
}

// 0 marks an unknown format, which readyToPlay turns into a parameter error.
int bytesPerSample(OVPlaySampleFormat format)
{
    switch (format) {
    case OV_PLAY_SAMPLE_U8: return 1;
    case OV_PLAY_SAMPLE_S16: return 2;
    case OV_PLAY_SAMPLE_S32: return 4;
    case OV_PLAY_SAMPLE_FLOAT32: return 4;
    }
    return 0;
}

PaSampleFormat paFormat(OVPlaySampleFormat format)
{
    switch (format) {
    case OV_PLAY_SAMPLE_U8: return paUInt8;
    case OV_PLAY_SAMPLE_S16: return paInt16;
    case OV_PLAY_SAMPLE_S32: return paInt32;
    case OV_PLAY_SAMPLE_FLOAT32: return paFloat32;
    }
    return paInt16;
}

// Idle means no thread and no output; readyToPlay leads to Ready, startPlay to Playing, pausePlay
// to Paused, and endPlay back to Idle from the other three.
enum class State { Idle, Ready, Playing, Paused };

} // namespace

// Held by shared_ptr from both the player and its thread, so it outlives a player deleted inside
// its own procedure.
struct COVSoundPlayImp::Impl {
    OVSoundPlayProc proc = nullptr;
    void* user = nullptr;

    mutable std::mutex mutex;
    std::condition_variable wake;
    State state = State::Idle;
    bool quit = false;
    bool orphaned = false; // the player was deleted from its own procedure
    bool endMarked = false; // the procedure answered < 0
    bool finished = false;
    // Frames written to the device, or elapsed on the silent clock; kept after endPlay until the
    // next readyToPlay.
    int64_t played = 0;

    int rate = 0;
    int frameBytes = 0;
    unsigned char silenceByte = 0;
    unsigned long bufferFrames = 0;
    std::vector<unsigned char> buffer;
    unsigned long remaining = 0; // frames of the current buffer not yet played

    // Touched only by the player thread while it runs, else by the caller.
    PaStream* stream = nullptr;
    // Set once Pa_Initialize succeeds, even if no stream opens, so that closeOutput pairs it with
    // one Pa_Terminate.
    bool paInitialised = false;
    bool streamRunning = false;
    bool clockRunning = false;
    Clock::time_point segmentStart;

    std::thread thread;

    bool onPlayerThread() const { return thread.joinable() && std::this_thread::get_id() == thread.get_id(); }
    void openOutput(int channels, OVPlaySampleFormat format);
    void closeOutput();
    void run();
    void playOnDevice(std::unique_lock<std::mutex>& lock);
    void playOnClock(std::unique_lock<std::mutex>& lock);
    void stopThread();
};

// Failing here is no error to the caller: stream stays null and run then uses playOnClock. rate
// and bufferFrames must be set beforehand, as the stream is opened with them.
void COVSoundPlayImp::Impl::openOutput(int channels, OVPlaySampleFormat format)
{
    if (nullOutputForced())
        return;
    std::lock_guard<std::mutex> guard(g_portAudioMutex);
    if (Pa_Initialize() != paNoError) {
        COVObject::LogMessage(OV_LOG_INFO, "(SoundPlay) no sound system; playing into the silent output");
        return;
    }
    paInitialised = true;
    PaStreamParameters out {};
    out.device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info = out.device == paNoDevice ? nullptr : Pa_GetDeviceInfo(out.device);
    if (!info) {
        COVObject::LogMessage(OV_LOG_INFO, "(SoundPlay) no sound output device; playing into the silent output");
        return;
    }
    out.channelCount = channels;
    out.sampleFormat = paFormat(format);
    out.suggestedLatency = info->defaultHighOutputLatency;
    const PaError err = Pa_OpenStream(&stream, nullptr, &out, rate, bufferFrames, paNoFlag, nullptr, nullptr);
    if (err != paNoError) {
        stream = nullptr;
        COVObject::LogMessage(OV_LOG_INFO, "(SoundPlay) cannot open the sound output (%s); playing into the silent output",
                              Pa_GetErrorText(err));
    }
}

// Called once the thread no longer uses the stream: by endPlay after the join, or by the thread
// itself when orphaned.
void COVSoundPlayImp::Impl::closeOutput()
{
    std::lock_guard<std::mutex> guard(g_portAudioMutex);
    if (stream) {
        if (streamRunning)
            Pa_AbortStream(stream);
        Pa_CloseStream(stream);
        stream = nullptr;
    }
    streamRunning = false;
    if (paInitialised) {
        Pa_Terminate();
        paInitialised = false;
    }
}

void COVSoundPlayImp::Impl::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return quit || (state == State::Playing && !finished); });
        if (quit)
            break;
        if (remaining == 0) {
            // finished is set one round after the negative answer, once remaining has reached 0,
            // so the last buffer counts in full.
            if (endMarked) {
                finished = true;
                wake.notify_all();
                continue;
            }
            // Unlocked for the pull, so that a slow procedure does not block GetPosition, and one
            // that calls pausePlay or deletes the player does not deadlock on this mutex.
            lock.unlock();
            std::memset(buffer.data(), silenceByte, buffer.size());
            const int answer = proc(buffer.data(), static_cast<unsigned long>(buffer.size()), user);
            lock.lock();
            remaining = bufferFrames;
            if (answer < 0)
                endMarked = true;
            // endPlay or the destructor may have asked to stop during the pull; the fresh buffer
            // is then dropped.
            if (quit)
                break;
        }
        if (stream)
            playOnDevice(lock);
        else
            playOnClock(lock);
    }
    if (orphaned) {
        lock.unlock();
        closeOutput();
    }
}

// Blocking writes pace us; a pause or the end stops (and drains) the stream.
void COVSoundPlayImp::Impl::playOnDevice(std::unique_lock<std::mutex>& lock)
{
    const size_t offset = static_cast<size_t>(bufferFrames - remaining) * static_cast<size_t>(frameBytes);
    const unsigned long frames = remaining;
    lock.unlock();
    PaError err = paNoError;
    if (!streamRunning) {
        err = Pa_StartStream(stream);
        streamRunning = err == paNoError;
    }
    if (err == paNoError)
        err = Pa_WriteStream(stream, buffer.data() + offset, frames);
    lock.lock();
    // An underflow only reports a gap in the sound; the new frames were still taken, so play goes
    // on.
    if (err != paNoError && err != paOutputUnderflowed) {
        COVObject::LogMessage(OV_LOG_ERROR, "(SoundPlay) sound output failed (%s); going on with the silent output",
                              Pa_GetErrorText(err));
        lock.unlock();
        {
            std::lock_guard<std::mutex> guard(g_portAudioMutex);
            if (streamRunning)
                Pa_AbortStream(stream);
            Pa_CloseStream(stream);
        }
        lock.lock();
        stream = nullptr;
        streamRunning = false;
        clockRunning = false;
        return; // the clock plays what is left of this buffer
    }
    // The whole buffer counts as soon as the write returns, so the position may run ahead of what
    // is heard by the device's latency.
    played += frames;
    remaining = 0;
    // A pause during the write takes effect only here, after the full buffer; the stream starts
    // again with the next one.
    if (state != State::Playing || endMarked) {
        lock.unlock();
        Pa_StopStream(stream);
        lock.lock();
        streamRunning = false;
    }
}

// The silent output: each buffer lasts its length in real time. A pause
// midway keeps the rest of the buffer for the next start.
void COVSoundPlayImp::Impl::playOnClock(std::unique_lock<std::mutex>& lock)
{
    const auto now = Clock::now();
    // After a pause, or when the procedure was slow, the clock restarts here
    // rather than rushing through buffers to catch up.
    if (!clockRunning || now - segmentStart > std::chrono::milliseconds(200)) {
        segmentStart = now;
        clockRunning = true;
    }
    const auto length = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(remaining) / rate));
    const auto deadline = segmentStart + length;
    wake.wait_until(lock, deadline, [this] { return quit || state != State::Playing; });
    const auto woke = Clock::now();
    if (woke >= deadline) {
        played += remaining;
        remaining = 0;
        // The next buffer begins at the planned deadline, not at the late wake-up, so small delays
        // do not add up.
        segmentStart = deadline;
        return;
    }
    const double elapsed = std::chrono::duration<double>(woke - segmentStart).count();
    // At 8000 Hz, a 200-frame buffer paused after 10 ms counts 80 frames as played and leaves 120
    // for the next start.
    const auto heard = std::min<unsigned long>(remaining, static_cast<unsigned long>(elapsed * rate));
    played += heard;
    remaining -= heard;
    clockRunning = false;
}

void COVSoundPlayImp::Impl::stopThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so the thread cannot miss the wake-up between testing its condition
        // and going to sleep.
        quit = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

COVSoundPlayImp::COVSoundPlayImp(OVSoundPlayProc proc, void* user)
    : d(std::make_shared<Impl>())
{
    if (!proc)
        throw std::invalid_argument("COVSoundPlayImp needs a pull procedure");
    d->proc = proc;
    d->user = user;
}

COVSoundPlayImp::~COVSoundPlayImp()
{
    if (d->onPlayerThread()) {
        // Joining ourselves would deadlock: the thread keeps its share of the
        // state, stops once the procedure returns and closes the output.
        std::lock_guard<std::mutex> lock(d->mutex);
        // The mutex is free here, as run released it before calling the procedure.
        d->quit = true;
        d->orphaned = true;
        d->thread.detach();
        return;
    }
    endPlay();
}

int COVSoundPlayImp::readyToPlay()
{
    return readyToPlay(44100, 2, OV_PLAY_SAMPLE_S16);
}

int COVSoundPlayImp::readyToPlay(int sampleRate, int channels, OVPlaySampleFormat format)
{
    if (sampleRate < 8000 || sampleRate > 384000 || channels < 1 || channels > 32 || bytesPerSample(format) == 0)
        return OV_SOUNDPLAY_ERR_PARAM;
    if (d->onPlayerThread())
        return OV_SOUNDPLAY_ERR_THREAD;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (d->state != State::Idle)
            return OV_SOUNDPLAY_ERR_STATE;
    }
    d->rate = sampleRate;
    d->frameBytes = channels * bytesPerSample(format);
    // Unsigned 8-bit samples are centred on 0x80; the signed and float formats are silent at zero.
    d->silenceByte = format == OV_PLAY_SAMPLE_U8 ? 0x80 : 0;
    d->bufferFrames = static_cast<unsigned long>(std::max(64, sampleRate / 40)); // 25 ms a pull
    d->buffer.assign(static_cast<size_t>(d->bufferFrames) * static_cast<size_t>(d->frameBytes), d->silenceByte);
    d->remaining = 0;
    d->played = 0;
    d->quit = d->endMarked = d->finished = false;
    d->clockRunning = false;
    d->openOutput(channels, format);
    d->state = State::Ready;
    d->thread = std::thread([self = d] { self->run(); });
    return OV_SOUNDPLAY_OK;
}

int COVSoundPlayImp::startPlay()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // A finished sound cannot be restarted; it takes endPlay and readyToPlay first.
    if (d->state == State::Idle || d->finished)
        return OV_SOUNDPLAY_ERR_STATE;
    d->state = State::Playing;
    d->wake.notify_all();
    return OV_SOUNDPLAY_OK;
}

int COVSoundPlayImp::pausePlay()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->state != State::Playing && d->state != State::Paused)
        return OV_SOUNDPLAY_ERR_STATE;
    d->state = State::Paused;
    d->wake.notify_all();
    return OV_SOUNDPLAY_OK;
}

int COVSoundPlayImp::endPlay()
{
    if (d->onPlayerThread())
        return OV_SOUNDPLAY_ERR_THREAD;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (d->state == State::Idle)
            return OV_SOUNDPLAY_ERR_STATE;
    }
    // The join comes first: the thread may be inside a write on the stream that closeOutput is
    // about to close.
    d->stopThread();
    d->closeOutput();
    std::lock_guard<std::mutex> lock(d->mutex);
    d->state = State::Idle;
    return OV_SOUNDPLAY_OK;
}

int64_t COVSoundPlayImp::GetPlayedFrames() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->played;
}

int64_t COVSoundPlayImp::GetPosition() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // In units of 100 ns: 1600 frames at 8000 Hz give 2000000, or 0.2 s. Before the first
    // readyToPlay rate is 0, and so is the answer.
    return d->rate > 0 ? d->played * 10000000 / d->rate : 0;
}

bool COVSoundPlayImp::IsFinished() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->finished;
}

bool COVSoundPlayImp::IsNullOutput() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Also turns true in mid-play when the device fails and playOnDevice drops the stream.
    return d->state != State::Idle && d->stream == nullptr;
}
