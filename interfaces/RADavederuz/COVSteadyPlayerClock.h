#pragma once
// The monotonic system clock (std::chrono::steady_clock) in 100-ns ticks.
#include "IOVPlayerClock.h"

class RADAVEDERUZ_EXPORT COVSteadyPlayerClock : public IOVPlayerClock {
public:
    ~COVSteadyPlayerClock() override;
    OVTicks Now() const override;
    bool IsRealTime() const override { return true; }
    int AddWakeHandler(std::function<void()>) override { return 0; }
    void RemoveWakeHandler(int) override {}
};
