#pragma once
// Makes players. OVInitializePlayer opens the sound system once per process
// (before any player), OVDeinitializePlayer closes it after the last player
// with sound is gone; without them players use the silent output.
#include "COVPlayerControl.h"
#include "IOVPlayerClock.h"

#include <memory>

struct OVPlayerOptions {
    // The pace of the silent output and of pictures without sound; null means
    // the steady system clock.
    std::shared_ptr<IOVPlayerClock> clock;
    // Never open a sound device (also implied by a clock that is not real time).
    bool silentOutput = false;
};

class RADAVEDERUZ_EXPORT COVPlayerControlFactory {
public:
    static COVPlayerControlFactory* GetPlayerControlFactory();

    // Main thread. A new player owned by the caller; null when param is null.
    COVPlayerControl* CreatePlayerControl(const OVPlayerParam* param);
    COVPlayerControl* CreatePlayerControl(const OVPlayerParam* param, const OVPlayerOptions& options);

private:
    COVPlayerControlFactory() = default;
};

extern "C" {
// True when the sound system is ready (a missing device is not a failure:
// players then use the silent output).
RADAVEDERUZ_EXPORT bool OVInitializePlayer();
RADAVEDERUZ_EXPORT void OVDeinitializePlayer();
}
