/*
 * Stands in for a sound device by working out from the clock how many frames would have been
 * heard. m_played holds the count at m_anchor, and time since then is added on top; whatever
 * interrupts playback moves both.
 */
#include "COVNullAudioSink.h"

#include "OVCodecs/IOVDecoderInterface.h"

#include <algorithm>

COVNullAudioSink::COVNullAudioSink(IOVPlayerClock* clock, int64_t capacityFrames)
    : m_clock(clock)
    , m_capacity(capacityFrames)
{
}

void COVNullAudioSink::Update()
{
    if (!m_running)
        return;
    const OVTicks now = m_clock->Now();
    const int64_t elapsed = std::max<OVTicks>(now - m_anchor, 0) * OV_SYSTEM_SAMPLE_RATE / OV_TICKS_PER_SECOND;
    // With 1000 frames written and time for 1200, the count stops at 1000 and the other 200 are
    // never made up.
    if (m_played + elapsed >= m_written) {
        // Ran dry: a device plays silence meanwhile, so the count waits here.
        m_played = m_written;
        m_anchor = now;
    }
}

int64_t COVNullAudioSink::FramesPlayed()
{
    Update();
    if (!m_running)
        return m_played;
    const int64_t elapsed =
        std::max<OVTicks>(m_clock->Now() - m_anchor, 0) * OV_SYSTEM_SAMPLE_RATE / OV_TICKS_PER_SECOND;
    return std::min(m_played + elapsed, m_written);
}

int COVNullAudioSink::Write(const int16_t*, int frames)
{
    const int64_t queued = m_written - FramesPlayed();
    // Takes only what fits, possibly 0; the caller keeps the rest.
    const int taken = int(std::clamp<int64_t>(m_capacity - queued, 0, frames));
    if (m_running && m_played == m_written) {
        // Leaving an underrun: playback resumes from now.
        m_anchor = m_clock->Now();
    }
    m_written += taken;
    return taken;
}

void COVNullAudioSink::Start()
{
    if (m_running)
        return;
    m_running = true;
    // Time spent paused must not count as played.
    m_anchor = m_clock->Now();
}

void COVNullAudioSink::Pause()
{
    if (!m_running)
        return;
    m_played = FramesPlayed();
    m_running = false;
}

void COVNullAudioSink::Flush()
{
    m_written = 0;
    m_played = 0;
    m_anchor = m_clock->Now();
}
