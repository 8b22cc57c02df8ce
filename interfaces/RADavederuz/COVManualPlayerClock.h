#pragma once
// A clock that moves only when told to, for tests and offline tools. A player
// given this clock always uses the silent sound output, so its pace depends
// on Advance alone.
#include "IOVPlayerClock.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

class RADAVEDERUZ_EXPORT COVManualPlayerClock : public IOVPlayerClock {
public:
    explicit COVManualPlayerClock(OVTicks start = 0);
    ~COVManualPlayerClock() override;

    OVTicks Now() const override { return m_now.load(); }
    bool IsRealTime() const override { return false; }
    int AddWakeHandler(std::function<void()> handler) override;
    void RemoveWakeHandler(int id) override;

    // Moves time forward (negative steps are ignored) and wakes the waiters.
    void Advance(OVTicks ticks);

private:
    std::atomic<OVTicks> m_now;
    std::mutex m_handlersMutex;
    std::vector<std::pair<int, std::function<void()>>> m_handlers;
    int m_nextId = 1;
};
