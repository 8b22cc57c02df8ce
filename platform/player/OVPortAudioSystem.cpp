/*
 * Keeps PortAudio open for as long as a stream needs it, with the state and the stream count under
 * one lock. A Deinitialize while streams are open just marks the close as pending; the
 * ReleaseStream that brings the count to 0 then carries it out. The extern "C" functions pass
 * straight through to this.
 */
#include "OVPortAudioSystem.h"

#include "OVCoreLib/COVObject.h"
#include "RADavederuz/COVPlayerControlFactory.h"

#include <portaudio.h>

#include <mutex>

namespace {
std::mutex g_mutex;
bool g_initialized = false;
bool g_terminatePending = false;
int g_openStreams = 0;

// The caller holds g_mutex.
void TerminateLocked()
{
    Pa_Terminate();
    g_initialized = false;
    g_terminatePending = false;
}
} // namespace

namespace OVPortAudioSystem {

bool Initialize()
{
    std::lock_guard lock(g_mutex);
    if (g_initialized) {
        // Initialising again before the last stream has gone cancels the pending close.
        g_terminatePending = false;
        return true;
    }
    const PaError err = Pa_Initialize();
    if (err != paNoError) {
        COVObject::LogMessage(OV_LOG_ERROR, "Player: sound system unavailable (%s); playing silently",
                              Pa_GetErrorText(err));
        return false;
    }
    g_initialized = true;
    return true;
}

void Deinitialize()
{
    std::lock_guard lock(g_mutex);
    if (!g_initialized)
        return;
    if (g_openStreams > 0) {
        COVObject::LogMessage(OV_LOG_WARNING,
                              "Player: %d sound stream(s) still open; the sound system closes after them",
                              g_openStreams);
        g_terminatePending = true;
        return;
    }
    TerminateLocked();
}

bool AcquireStream()
{
    std::lock_guard lock(g_mutex);
    // New streams are refused while a close is pending, or the count might never fall to 0.
    if (!g_initialized || g_terminatePending)
        return false;
    ++g_openStreams;
    return true;
}

void ReleaseStream()
{
    std::lock_guard lock(g_mutex);
    if (g_openStreams > 0)
        --g_openStreams;
    if (g_openStreams == 0 && g_terminatePending && g_initialized)
        TerminateLocked();
}

} // namespace OVPortAudioSystem

extern "C" bool OVInitializePlayer()
{
    return OVPortAudioSystem::Initialize();
}

extern "C" void OVDeinitializePlayer()
{
    OVPortAudioSystem::Deinitialize();
}
