#pragma once
// Sound capture: reads PCM from a sound input on a thread of its own and hands
// each buffer to a procedure, so the caller's work (encoding) never runs
// inside the audio system's callback.
//
// The input is PortAudio's default input device unless another input is
// given; with ZIDORAZI_SOUND_INPUT set to "tone" the default is a 440 Hz tone
// at real-time pace, so machines without sound hardware can record.
//
// Threads: the operations are called from one thread (the main thread), never
// from the procedure. The procedure runs on the capture thread only, between
// startCapture and endCapture.
#include <atomic>
#include <cstdint>
#include <memory>

#define OVSOUNDCAPTURE_EXPORT __attribute__((visibility("default")))

// The format of the delivered buffers: interleaved, sample format as
// OVSampleFormat (1: signed 16-bit, 0: unsigned 8-bit).
struct OVCaptrueInfo {
    int sampleRate = 0;
    int channel = 0;
    int format = 0;
};

// One buffer of frames sample frames; data is valid during the call only.
typedef void (*OVSoundCaptureProc)(const void* data, unsigned long frames, void* user);

// A sound input as the capture drives it. open, start, stop and close come
// from the capture's controlling thread or its capture thread, one at a time;
// interrupt may come from another thread while read blocks.
class OVSOUNDCAPTURE_EXPORT IOVSoundInput {
public:
    virtual ~IOVSoundInput();
    // Opens the input and fills info; false (with a log line) when it cannot.
    virtual bool open(OVCaptrueInfo* info) = 0;
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
    // Blocks until frames sample frames are read into buffer, or fewer when
    // the input has no more for now; 0 once interrupted, < 0 on an error.
    virtual long read(void* buffer, unsigned long frames) = 0;
    // Makes a blocked or the next read return 0 until the next start.
    virtual void interrupt() {}
};

// PortAudio's default input: 44 100 Hz, 2 channels, 16-bit when it takes
// that, else its own default rate with 2 or 1 channels, still 16-bit.
OVSOUNDCAPTURE_EXPORT std::unique_ptr<IOVSoundInput> OVMakePortAudioInput();

// A sine tone at real-time pace, 16-bit. Frames produced while stopped are
// dropped, as a device's would be. limit, when given, caps the frames read
// over the input's life: reads wait while it is reached, so a test can let
// through exact amounts.
struct OVToneInputOptions {
    double frequency = 440.0;
    int sampleRate = 44100;
    int channels = 2;
    bool failOpen = false;
    std::shared_ptr<std::atomic<int64_t>> limit;
};
OVSOUNDCAPTURE_EXPORT std::unique_ptr<IOVSoundInput> OVMakeToneInput(const OVToneInputOptions& options = {});

class OVSOUNDCAPTURE_EXPORT COVSoundCapture {
public:
    // input null: the default input (see above).
    COVSoundCapture(OVSoundCaptureProc proc, void* user, std::unique_ptr<IOVSoundInput> input = nullptr);
    // Ends the capture first.
    ~COVSoundCapture();
    COVSoundCapture(const COVSoundCapture&) = delete;
    COVSoundCapture& operator=(const COVSoundCapture&) = delete;

    // Opens the input and fills info with the format of the buffers to come;
    // false (with a log line) when there is no input or it cannot be opened.
    bool newReadyToCapture(OVCaptrueInfo* info);
    // Starts the capture thread; false unless ready and not yet started.
    bool startCapture();
    // Stops the input; returns once no procedure call runs and none will
    // until resumeCapture.
    bool pauseCapture();
    bool resumeCapture();
    // Stops the input, joins the capture thread and closes the input: returns
    // after the last procedure call has returned, and none follows.
    void endCapture();

    // Frames 1024 at a time.
    static constexpr unsigned long kFramesPerRead = 1024;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
