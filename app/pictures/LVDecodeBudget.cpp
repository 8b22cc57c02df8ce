#include "LVDecodeBudget.h"

#include <algorithm>
#include <chrono>

namespace {

// Whether this thread's reservations are a preview's or an export's next pictures.
thread_local bool t_foreground = false;

} // namespace

LVDecodeBudget::LVDecodeBudget(long long bytes) : m_budget(std::max(1LL, bytes)) {}

LVDecodeBudget& LVDecodeBudget::shared()
{
    // Never deleted: workers may still release while the process ends.
    static LVDecodeBudget* const budget = new LVDecodeBudget(kLVDecodeBudgetBytes);
    return *budget;
}

unsigned long long LVDecodeBudget::Line::first() const
{
    for (const Waiter& w : waiters)
        if (w.foreground)
            return w.ticket;
    return waiters.front().ticket;
}

// Waits in line until it is served first and mayHold says yes; false, out
// of the line, when stopped says so first.
bool LVDecodeBudget::wait(std::unique_lock<std::mutex>& lock, Line& line, const std::function<bool()>& mayHold,
                          const std::function<bool()>& stopped)
{
    const unsigned long long ticket = line.next++;
    line.waiters.push_back({ticket, t_foreground});
    const auto leave = [&line, ticket] {
        line.waiters.erase(std::find_if(line.waiters.begin(), line.waiters.end(),
                                        [ticket](const Waiter& w) { return w.ticket == ticket; }));
    };
    for (;;) {
        if (stopped && stopped()) {
            leave();
            // The one behind may go now.
            m_changed.notify_all();
            return false;
        }
        if (line.first() == ticket && mayHold())
            break;
        // A stop raised by one who does not wake the waiters is still seen soon.
        m_changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    leave();
    return true;
}

bool LVDecodeBudget::reserve(long long bytes, const std::function<bool()>& stopped)
{
    if (bytes <= 0)
        return !(stopped && stopped());
    std::unique_lock<std::mutex> lock(m_mutex);
    // Larger than the budget: beside it, after the one such held before.
    const bool large = bytes > m_budget;
    const bool held = large ? wait(lock, m_largeLine, [this] { return m_large == 0; }, stopped)
                            : wait(lock, m_line, [this, bytes] { return m_held + bytes <= m_budget; }, stopped);
    if (!held)
        return false;
    (large ? m_large : m_held) += bytes;
    m_peak = std::max(m_peak, m_held + m_large);
    m_changed.notify_all();
    return true;
}

void LVDecodeBudget::release(long long bytes)
{
    if (bytes <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    (bytes > m_budget ? m_large : m_held) -= bytes;
    m_changed.notify_all();
}

void LVDecodeBudget::wakeWaiters()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.notify_all();
}

long long LVDecodeBudget::held() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held + m_large;
}

int LVDecodeBudget::waiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_line.waiters.size() + m_largeLine.waiters.size());
}

long long LVDecodeBudget::peak() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peak;
}

void LVDecodeBudget::resetPeak()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_peak = m_held + m_large;
}

LVDecodeBudget::Foreground::Foreground() : m_was(t_foreground)
{
    t_foreground = true;
}

LVDecodeBudget::Foreground::~Foreground()
{
    t_foreground = m_was;
}

LVDecodeBudget::Hold::Hold(long long bytes, const std::function<bool()>& stopped, LVDecodeBudget& budget)
    : m_budget(budget), m_bytes(bytes), m_held(budget.reserve(bytes, stopped))
{
}

LVDecodeBudget::Hold::Hold(long long bytes, const std::atomic<bool>* stop, LVDecodeBudget& budget)
    : Hold(bytes, stop ? std::function<bool()>([stop] { return stop->load(); }) : std::function<bool()>(), budget)
{
}

LVDecodeBudget::Hold::~Hold()
{
    if (m_held)
        m_budget.release(m_bytes);
}
