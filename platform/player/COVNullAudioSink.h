#pragma once
// The silent output: consumes the queued sound at real-time pace measured by
// the player's clock, and stalls (as a device would) when the queue runs dry.
#include "IOVAudioSink.h"
#include "RADavederuz/IOVPlayerClock.h"

class COVNullAudioSink : public IOVAudioSink {
public:
    explicit COVNullAudioSink(IOVPlayerClock* clock, int64_t capacityFrames);

    int Write(const int16_t* samples, int frames) override;
    int64_t FramesWritten() override { return m_written; }
    int64_t FramesPlayed() override;
    void Start() override;
    void Pause() override;
    void Flush() override;
    bool IsDevice() const override { return false; }

private:
    void Update();

    IOVPlayerClock* m_clock;
    int64_t m_capacity;
    int64_t m_written = 0;
    int64_t m_played = 0;     // frames played at m_anchor
    OVTicks m_anchor = 0;     // clock time of the last re-anchoring
    bool m_running = false;
};
