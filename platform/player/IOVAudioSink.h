#pragma once
// Where the player's sound goes: 44 100 Hz, 2 channels, 16-bit interleaved.
// Used by the worker thread only (a device sink also has its own callback
// thread). Counts are in sample frames since the last Flush.
#include <cstdint>

class IOVAudioSink {
public:
    virtual ~IOVAudioSink() = default;

    // Queues as many frames as fit; returns how many were taken.
    virtual int Write(const int16_t* samples, int frames) = 0;
    virtual int64_t FramesWritten() = 0;
    // Frames heard so far (never more than written).
    virtual int64_t FramesPlayed() = 0;
    virtual void Start() = 0;  // also resumes after Pause
    virtual void Pause() = 0;
    // Drops everything queued and restarts the counts (the sink stays paused
    // or running as it was).
    virtual void Flush() = 0;
    virtual bool IsDevice() const = 0;
};
