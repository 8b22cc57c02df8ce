#pragma once
// One player: pulls a borrowed media source on a worker thread of its own,
// shows its pictures in a child widget of the given window and plays its
// sound at 44 100 Hz, 16-bit stereo (through the default sound device, or a
// silent output paced by the clock when there is none).
//
// Threads: every operation is called on the main thread. Every call into the
// source is made by the player's one worker thread; reports come from that
// thread too (see OVPlayerProgressProc). UnLoad, Pause and Stop return only
// once the worker has left any source call and will not call the source
// again until told to (a pending Seek still shows its frame), so after
// UnLoad the caller may delete or edit the source. A source's waits for
// pictures still being made give up for these (OVWaitCancel), so they wait
// for no decode; the worker waits again for what it still needs (the
// picture of a paused seek shows once made). The owner deletes the
// player; the destructor unloads and joins, so no report arrives after it.
//
// Reports: OV_PLAYER_MSG_POSITION with the position in 100-ns ticks, at most
// every 40 ms while playing, within 0 and the source length; one
// OV_PLAYER_MSG_END each time the source plays to its end, after which the
// player is stopped and plays again from the start.
#include "OVPlayerParam.h"
#include "OVCodecs/IOVDecoderInterface.h"

#include <cstdint>

class COVEditContext;

class RADAVEDERUZ_EXPORT COVPlayerControl {
public:
    virtual ~COVPlayerControl();

    // Drops the current source; nothing of it is read afterwards.
    virtual bool UnLoad() = 0;
    // Borrows source (null unloads); context is unused and always null. The
    // worker starts the source at once; the player is then stopped at 0.
    virtual bool SetPlaySource(IOVDecoderInterface* source, const COVEditContext* context) = 0;
    // Asks for position t (clamped to the length); seeks that pile up collapse
    // into the last one. While paused or stopped the frame at t is shown.
    // False without a source or for a negative time.
    virtual bool Seek(int64_t t) = 0;
    // Start or resume; false without a source.
    virtual bool Play() = 0;
    // Pause at the current position; a stopped player becomes paused there.
    virtual bool Pause() = 0;
    // Stop; the next Play starts from 0 unless a Seek comes first.
    virtual bool Stop() = 0;
    // OV_PLAYER_STATE_*: 1 playing, 3 paused, 2 stopped, 0 no source.
    virtual int GetPlayerState() = 0;
    // The picture's new rectangle, as in OVPlayerParam.
    virtual bool ResizeView(COVRect rect) = 0;
    virtual bool setHiddenView(bool hidden) = 0;

    // For tests and tools: waits until the worker has acted on every call made
    // so far and is waiting for time to pass or for a call; false on timeout.
    virtual bool WaitForIdle(int timeoutMs) = 0;
    // Pictures handed to the view, and pictures dropped for being later than
    // one frame duration, since the player was made.
    virtual int64_t GetFramesShown() = 0;
    virtual int64_t GetFramesDropped() = 0;
};
