#pragma once
// Sound player that pulls interleaved PCM through a procedure and plays it on
// the default output device (PortAudio). Where there is no device (a headless
// machine), or when ZIDORAZI_SOUND_OUTPUT is "null", it plays into a silent
// output that consumes the sound at the clock's pace, so pulls, position and
// the end of the sound behave as with a device.
//
// Threads: the operations may be called from any one thread at a time; the
// procedure runs on the player's own thread, never on the caller's. endPlay
// from inside the procedure fails; deleting the player there is allowed (the
// thread then closes the output itself after the procedure returns).
#include <cstdint>
#include <memory>

#define OVSOUNDPLAY_EXPORT __attribute__((visibility("default")))

// Sample layout of the pulled PCM (interleaved channels).
enum OVPlaySampleFormat : int {
    OV_PLAY_SAMPLE_U8 = 0,      // unsigned 8-bit, silence is 0x80
    OV_PLAY_SAMPLE_S16 = 1,     // signed 16-bit, native byte order
    OV_PLAY_SAMPLE_S32 = 2,     // signed 32-bit, native byte order
    OV_PLAY_SAMPLE_FLOAT32 = 3, // 32-bit float in [-1, 1]
};

// Results of the operations: 0 is success.
enum OVSoundPlayResult {
    OV_SOUNDPLAY_OK = 0,
    OV_SOUNDPLAY_ERR_STATE = 1,  // not allowed in the current state
    OV_SOUNDPLAY_ERR_PARAM = 2,  // rate, channel count or format out of range
    OV_SOUNDPLAY_ERR_THREAD = 3, // called from the player's own thread
};

// The pull procedure. buffer holds size bytes of silence when called; the
// procedure writes sound into it (whole sample frames). Answer >= 0: play the
// buffer. Answer < 0: this is the last buffer; it is played, then playback
// finishes and nothing more is pulled.
typedef int (*OVSoundPlayProc)(void* buffer, unsigned long size, void* user);

class OVSOUNDPLAY_EXPORT COVSoundPlayImp {
public:
    // proc must not be null (std::invalid_argument); user comes back on every pull.
    COVSoundPlayImp(OVSoundPlayProc proc, void* user);
    COVSoundPlayImp(const COVSoundPlayImp&) = delete;
    COVSoundPlayImp& operator=(const COVSoundPlayImp&) = delete;
    // Ends playback first: once it returns, the procedure is not called again.
    virtual ~COVSoundPlayImp();

    // Opens the output: 44 100 Hz, 2 channels, signed 16-bit. Only when idle
    // (new, or after endPlay).
    int readyToPlay();
    // sampleRate in Hz (8 000 to 384 000), channels 1 to 32.
    int readyToPlay(int sampleRate, int channels, OVPlaySampleFormat format);
    // Starts or resumes pulling. After readyToPlay or pausePlay; also while
    // playing (nothing changes). Fails once the sound has finished.
    int startPlay();
    // Stops pulling; the position is kept. While playing or paused.
    int pausePlay();
    // Stops at once, closes the output and returns to idle. Fails when idle.
    int endPlay();

    // Sample frames played since readyToPlay.
    int64_t GetPlayedFrames() const;
    // The same in 100-ns ticks.
    int64_t GetPosition() const;
    // True once the last buffer (answer < 0) has been played.
    bool IsFinished() const;
    // True while the silent clock-paced output is in use.
    bool IsNullOutput() const;

private:
    struct Impl;
    std::shared_ptr<Impl> d; // shared with the player thread

};
