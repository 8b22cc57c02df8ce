/*
 * Supplies the time a player runs on, in OVTicks. One clock reads the system's steady clock; the
 * other holds a number that Advance moves on by hand, calling the registered wake handlers after
 * each step.
 */
#include "RADavederuz/COVManualPlayerClock.h"
#include "RADavederuz/COVSteadyPlayerClock.h"

#include <algorithm>
#include <chrono>

IOVPlayerClock::~IOVPlayerClock() = default;

COVSteadyPlayerClock::~COVSteadyPlayerClock() = default;

OVTicks COVSteadyPlayerClock::Now() const
{
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, OV_TICKS_PER_SECOND>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

COVManualPlayerClock::COVManualPlayerClock(OVTicks start)
    : m_now(start)
{
}

COVManualPlayerClock::~COVManualPlayerClock() = default;

int COVManualPlayerClock::AddWakeHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_handlersMutex);
    const int id = m_nextId++;
    m_handlers.emplace_back(id, std::move(handler));
    return id;
}

void COVManualPlayerClock::RemoveWakeHandler(int id)
{
    // Taking the lock also waits for an Advance that is calling the handler.
    std::lock_guard lock(m_handlersMutex);
    std::erase_if(m_handlers, [id](const auto& entry) { return entry.first == id; });
}

void COVManualPlayerClock::Advance(OVTicks ticks)
{
    if (ticks < 0)
        return;
    // The time moves before the handlers run, so a woken handler finds the new time. They are
    // called while the list is walked, so a handler must not add or remove one.
    m_now.fetch_add(ticks);
    std::lock_guard lock(m_handlersMutex);
    for (auto& entry : m_handlers)
        entry.second();
}
