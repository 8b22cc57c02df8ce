// The rule that spreads the launch work over turns by time: against a clock
// the test moves, so no figure depends on the machine's speed.
#include "LVTurnBudget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Runs `units` units of the given costs (the last cost repeats) over turns of
// budget; how many ran in each turn.
std::vector<int> unitsPerTurn(std::chrono::nanoseconds budget, const std::vector<std::chrono::nanoseconds>& costs,
                              int units)
{
    std::chrono::nanoseconds now = 5s; // any start
    const LVTurnBudget turns(budget, [&now] { return now; });
    std::vector<int> out;
    int done = 0;
    for (bool more = true; more && out.size() < 1000;) {
        int thisTurn = 0;
        more = turns.runTurn([&] {
            now += costs[std::min<size_t>(size_t(done), costs.size() - 1)];
            ++done;
            ++thisTurn;
            return done < units;
        });
        out.push_back(thisTurn);
        now += 50ms; // the rest of the event loop's turn
    }
    EXPECT_EQ(done, units); // never a unit more than there is
    return out;
}

} // namespace

TEST(TurnBudget, RunsUnitsWhileTheNextFitsAndAtLeastOneATurn)
{
    struct Case {
        const char* what;
        std::chrono::nanoseconds budget;
        std::vector<std::chrono::nanoseconds> costs;
        int units;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"even units fill the budget", 4ms, {1ms}, 10, {4, 4, 2}},
        {"a unit that would overrun waits for the next turn", 4ms, {1500us}, 5, {2, 2, 1}},
        {"a unit longer than the budget still runs, alone", 4ms, {9ms}, 3, {1, 1, 1}},
        {"no budget at all: one a turn", 0ms, {1us}, 3, {1, 1, 1}},
        {"a slow unit ends its turn early", 4ms, {1ms, 3ms, 1ms}, 8, {2, 4, 2}},
        {"work smaller than a turn ends in one", 4ms, {100us}, 7, {7}},
        {"a single unit", 4ms, {1ms}, 1, {1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unitsPerTurn(c.budget, c.costs, c.units), c.expected) << c.what;
}

TEST(TurnBudget, SaysWhetherWorkIsLeft)
{
    std::chrono::nanoseconds now{0};
    const LVTurnBudget turns(2ms, [&now] { return now; });
    int left = 3;
    const auto unit = [&] {
        now += 1ms;
        return --left > 0;
    };
    EXPECT_TRUE(turns.runTurn(unit));
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(turns.runTurn(unit));
    EXPECT_EQ(left, 0);
}
