/*
 * Reads a sound input on a thread of its own and hands each buffer to the caller's procedure.
 * newReadyToCapture opens the input and settles the format, startCapture launches the thread in
 * run(), and endCapture joins it and closes the input. Pause, resume and end change `want` under
 * the mutex and wake the thread, which looks at it between reads; `parked` and `threadDone` carry
 * the answer back. Calls made out of that order return false or do nothing.
 */
#include "OVSoundCapture/COVSoundCapture.h"

#include "OVCoreLib/COVObject.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

IOVSoundInput::~IOVSoundInput() = default;

namespace {

// Only the exact value "tone" picks the tone; an unset variable or any other text gives PortAudio.
std::unique_ptr<IOVSoundInput> defaultInput()
{
    const char* value = std::getenv("ZIDORAZI_SOUND_INPUT");
    if (value && std::strcmp(value, "tone") == 0)
        return OVMakeToneInput();
    return OVMakePortAudioInput();
}

int bytesPerSample(int format)
{
    return format == 0 ? 1 : 2;
}

} // namespace

struct COVSoundCapture::Impl {
    enum class Want { Run, Pause, End };

    OVSoundCaptureProc proc = nullptr;
    void* user = nullptr;
    std::unique_ptr<IOVSoundInput> input;
    OVCaptrueInfo info;
    // Touched by the controlling thread only.
    bool ready = false;
    bool started = false;

    std::mutex mutex;
    std::condition_variable wake;
    Want want = Want::Run;
    // Set while the thread waits in the paused branch with the input stopped; pauseCapture waits
    // for it.
    bool parked = false;
    // Set on every way out of the loop, a failed start or read included, so a waiting pauseCapture
    // does not hang.
    bool threadDone = false;
    std::thread thread;

    void run();
};

// The capture thread: it alone starts, stops and reads the input while it
// runs, so no stream call races a blocking read.
void COVSoundCapture::Impl::run()
{
    // Room for one full read: 16-bit stereo needs 2 * 2 = 4 bytes a frame.
    std::vector<unsigned char> buffer(kFramesPerRead * info.channel * bytesPerSample(info.format));
    bool running = false;
    std::unique_lock<std::mutex> lock(mutex);
    while (want != Want::End) {
        if (want == Want::Pause) {
            if (running) {
                lock.unlock();
                input->stop();
                lock.lock();
                running = false;
            }
            parked = true;
            wake.notify_all();
            wake.wait(lock, [this] { return want != Want::Pause; });
            parked = false;
            continue;
        }
        if (!running) {
            lock.unlock();
            const bool ok = input->start();
            lock.lock();
            if (!ok) {
                COVObject::LogMessage(OV_LOG_ERROR, "(SoundCapture) the sound input cannot be started");
                break;
            }
            running = true;
            // The start ran unlocked, so a pause or end may have come meanwhile; look at want
            // again before the first read.
            continue;
        }
        lock.unlock();
        const long frames = input->read(buffer.data(), kFramesPerRead);
        lock.lock();
        if (frames < 0) {
            COVObject::LogMessage(OV_LOG_ERROR, "(SoundCapture) reading the sound input failed; the capture ends");
            break;
        }
        // A buffer read before a pause or end request still counts: it was
        // captured while recording.
        if (frames == 0)
            continue;
        // The procedure runs without the mutex, so a slow one does not keep a request from being
        // set. It must not call pauseCapture itself, which would wait for this same thread to
        // park.
        lock.unlock();
        proc(buffer.data(), static_cast<unsigned long>(frames), user);
        lock.lock();
    }
    lock.unlock();
    if (running)
        input->stop();
    lock.lock();
    threadDone = true;
    wake.notify_all();
}

COVSoundCapture::COVSoundCapture(OVSoundCaptureProc proc, void* user, std::unique_ptr<IOVSoundInput> input)
    : d(std::make_unique<Impl>())
{
    d->proc = proc;
    d->user = user;
    d->input = input ? std::move(input) : defaultInput();
}

COVSoundCapture::~COVSoundCapture()
{
    endCapture();
}

bool COVSoundCapture::newReadyToCapture(OVCaptrueInfo* info)
{
    if (d->started || !d->proc)
        return false;
    if (d->ready) {
        d->input->close();
        d->ready = false;
    }
    // Filled locally so the caller's info stays untouched when opening fails.
    OVCaptrueInfo opened;
    if (!d->input->open(&opened))
        return false;
    if (opened.sampleRate <= 0 || opened.channel <= 0 || (opened.format != 0 && opened.format != 1)) {
        COVObject::LogMessage(OV_LOG_ERROR, "(SoundCapture) the sound input offers no usable format");
        d->input->close();
        return false;
    }
    d->info = opened;
    d->ready = true;
    if (info)
        *info = opened;
    return true;
}

bool COVSoundCapture::startCapture()
{
    if (!d->ready || d->started)
        return false;
    d->want = Impl::Want::Run;
    d->parked = false;
    d->threadDone = false;
    d->thread = std::thread([this] { d->run(); });
    d->started = true;
    return true;
}

bool COVSoundCapture::pauseCapture()
{
    if (!d->started)
        return false;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (d->threadDone)
            return false;
        d->want = Impl::Want::Pause;
        d->wake.notify_all();
    }
    // The request is set before the interrupt, so a read cut short finds Pause at the top of the
    // loop.
    d->input->interrupt();
    std::unique_lock<std::mutex> lock(d->mutex);
    d->wake.wait(lock, [this] { return d->parked || d->threadDone; });
    return true;
}

bool COVSoundCapture::resumeCapture()
{
    if (!d->started)
        return false;
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->threadDone)
        return false;
    d->want = Impl::Want::Run;
    d->wake.notify_all();
    return true;
}

void COVSoundCapture::endCapture()
{
    // started stays true when the thread ends by itself, so it is still joined here. Closing comes
    // after the join because the thread may be reading until then.
    if (d->started) {
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            d->want = Impl::Want::End;
            d->wake.notify_all();
        }
        d->input->interrupt();
        d->thread.join();
        d->started = false;
    }
    if (d->ready) {
        d->input->close();
        d->ready = false;
    }
}
