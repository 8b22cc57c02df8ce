#include "LVDecodeBudget.h"

#include <algorithm>
#include <chrono>

LVDecodeBudget::LVDecodeBudget(long long bytes) : m_budget(std::max(1LL, bytes)) {}

LVDecodeBudget& LVDecodeBudget::shared()
{
    // Never deleted: workers may still release while the process ends.
    static LVDecodeBudget* const budget = new LVDecodeBudget(kLVDecodeBudgetBytes);
    return *budget;
}

bool LVDecodeBudget::reserve(long long bytes, const std::function<bool()>& stopped)
{
    if (bytes <= 0)
        return !(stopped && stopped());
    std::unique_lock<std::mutex> lock(m_mutex);
    const unsigned long long ticket = m_nextTicket++;
    m_line.push_back(ticket);
    for (;;) {
        if (stopped && stopped()) {
            m_line.erase(std::find(m_line.begin(), m_line.end(), ticket));
            // The one behind may go now.
            m_changed.notify_all();
            return false;
        }
        if (m_line.front() == ticket && (m_held == 0 || m_held + bytes <= m_budget))
            break;
        // A stop raised by one who does not wake the waiters is still seen soon.
        m_changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    m_line.pop_front();
    m_held += bytes;
    m_peak = std::max(m_peak, m_held);
    m_changed.notify_all();
    return true;
}

void LVDecodeBudget::release(long long bytes)
{
    if (bytes <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held -= bytes;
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
    return m_held;
}

int LVDecodeBudget::waiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_line.size());
}

long long LVDecodeBudget::peak() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peak;
}

void LVDecodeBudget::resetPeak()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_peak = m_held;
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
