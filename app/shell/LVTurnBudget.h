#pragma once
// Work spread over event-loop turns by time, not by count: each turn runs
// units while the next one, as long as the slowest so far, still fits in
// the turn's budget, and always runs at least one, so a turn stays a few
// milliseconds long on any machine and the work still ends however slow
// each unit is.
//
//   const LVTurnBudget budget(std::chrono::milliseconds(4));
//   const bool more = budget.runTurn([&] { return addOneTab(); });
#include <chrono>
#include <functional>

class LVTurnBudget {
public:
    // The time since some fixed start; a steady clock unless a test gives its own.
    using Clock = std::function<std::chrono::nanoseconds()>;

    explicit LVTurnBudget(std::chrono::nanoseconds budget, Clock clock = {});

    // Calls unit, which does one piece and says whether any is left, until
    // none is or the next would overrun the budget. Whether work is left.
    bool runTurn(const std::function<bool()>& unit) const;

    std::chrono::nanoseconds budget() const { return m_budget; }

private:
    std::chrono::nanoseconds m_budget;
    Clock m_clock;
};
