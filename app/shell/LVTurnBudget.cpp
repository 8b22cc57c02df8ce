/*
 * Runs units until none is left or the slowest so far would no longer fit in the budget.
 */
#include "LVTurnBudget.h"

#include <algorithm>
#include <utility>

LVTurnBudget::LVTurnBudget(std::chrono::nanoseconds budget, Clock clock)
    : m_budget(budget), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return std::chrono::steady_clock::now().time_since_epoch(); };
}

bool LVTurnBudget::runTurn(const std::function<bool()>& unit) const
{
    const std::chrono::nanoseconds start = m_clock();
    std::chrono::nanoseconds before = start;
    std::chrono::nanoseconds slowest{0};
    for (;;) {
        const bool more = unit();
        const std::chrono::nanoseconds now = m_clock();
        slowest = std::max(slowest, now - before);
        before = now;
        if (!more)
            return false;
        // With a budget of 4 ms and units of 1.5 ms, two end at 3 ms; 3 + 1.5 is over 4, so the
        // turn stops.
        if (now - start + slowest > m_budget)
            return true;
    }
}
