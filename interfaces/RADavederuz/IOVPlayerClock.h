#pragma once
// The time base a player paces itself by when no sound device sets the pace.
// Now() is monotonic and may be called from any thread.
#include "OVCodecs/OVCodecsExport.h"
#include "RADavederuzExport.h"

#include <functional>

class RADAVEDERUZ_EXPORT IOVPlayerClock {
public:
    virtual ~IOVPlayerClock();

    virtual OVTicks Now() const = 0;
    // True when time passes by itself, so a waiter may sleep until a deadline.
    // A clock stepped by hand answers false and calls its wake handlers after
    // each step instead.
    virtual bool IsRealTime() const = 0;
    // Handlers are called on the thread that moves the clock; they must be
    // quick and must not add or remove handlers. Returns an id for removal.
    virtual int AddWakeHandler(std::function<void()> handler) = 0;
    // Once this returns, the handler is not running and will not be called.
    virtual void RemoveWakeHandler(int id) = 0;
};
