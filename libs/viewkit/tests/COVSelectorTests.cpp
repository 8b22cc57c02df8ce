/*
 * Tests COVSelector, a duplicate-free list of selected item indices that keeps the order of
 * adding. A table runs one operation per case on a fresh selector and compares the whole resulting
 * order, so a right set in the wrong order fails. Separate tests cover the -1 answers, a longer
 * list and the pointer that survives clearing.
 */
#include "COVSelector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<int>;

COVSelector make(const Entries& entries)
{
    COVSelector s;
    for (int e : entries)
        s.addSelect(e);
    return s;
}

// The editors' multi-move: the selection follows the items moved to target.
void moveSelection(COVSelector& s, int target)
{
    // Ascending order makes the moved items land at the target in their list order, whatever order
    // they were selected in.
    s.sort(0);
    for (int k = 0; k < s.getSelectCount(); ++k) {
        const int item = s.getSelectByIndex(k);
        // An item taken from before the target pulls the target back by one. For {2, 1} and target
        // 5: sorted {1, 2}, moving 1 to 4 gives {4, 1}, then moving 1 to 4 gives {3, 4}.
        if (item < target)
            --target;
        s.changeSelectForMove(item, target);
        ++target;
    }
}

struct Case {
    std::string name;
    Entries start;
    std::function<void(COVSelector&)> op;
    Entries expected;
};

} // namespace

TEST(COVSelector, OperationsKeepIndicesOnTheirItems)
{
    // Indices follow their items. Adding 3 items at 2 turns {1, 2, 5} into {1, 5, 8}, since
    // entries at or past 2 shift. A move's target is the item's final index: moving 1 to 4 turns
    // {1, 3} into {4, 2}, as 3 closes the gap.
    const std::vector<Case> cases = {
        {"empty stays empty on remove", {}, [](COVSelector& s) { s.changeSelectByItemRemove(0); }, {}},
        {"empty stays empty on add", {}, [](COVSelector& s) { s.changeSelectByItemAdd(0, 3); }, {}},
        {"duplicate add", {3}, [](COVSelector& s) { s.addSelect(3); }, {3}},
        {"remove selected item", {1, 3, 5}, [](COVSelector& s) { s.changeSelectByItemRemove(3); }, {1, 4}},
        {"remove item before all", {1, 3, 5}, [](COVSelector& s) { s.changeSelectByItemRemove(0); }, {0, 2, 4}},
        {"items added", {1, 2, 5}, [](COVSelector& s) { s.changeSelectByItemAdd(2, 3); }, {1, 5, 8}},
        {"move forward", {1, 3}, [](COVSelector& s) { s.changeSelectForMove(1, 4); }, {4, 2}},
        {"move backward", {2, 5}, [](COVSelector& s) { s.changeSelectForMove(5, 2); }, {3, 2}},
        {"move of unselected item", {2, 5}, [](COVSelector& s) { s.changeSelectForMove(0, 3); }, {1, 5}},
        {"move in place", {2, 5}, [](COVSelector& s) { s.changeSelectForMove(2, 2); }, {2, 5}},
        {"multi-move to the back", {2, 1}, [](COVSelector& s) { moveSelection(s, 5); }, {3, 4}},
        {"multi-move to the front", {5, 4}, [](COVSelector& s) { moveSelection(s, 1); }, {1, 2}},
        {"sort ascending", {5, 1, 3}, [](COVSelector& s) { s.sort(0); }, {1, 3, 5}},
        {"sort descending", {5, 1, 3}, [](COVSelector& s) { s.sort(1); }, {5, 3, 1}},
        {"sort with unknown order", {5, 1, 3}, [](COVSelector& s) { s.sort(2); }, {5, 1, 3}},
        {"select all keeps present entries first", {2}, [](COVSelector& s) { s.selectAll(4); }, {2, 0, 1, 3}},
        {"select all of none", {2}, [](COVSelector& s) { s.selectAll(0); }, {}},
        {"remove unselected index", {1, 2}, [](COVSelector& s) { s.removeSelect(7); }, {1, 2}},
        {"remove by position", {4, 6, 8}, [](COVSelector& s) { s.removeSelectByIndex(1); }, {4, 8}},
        // Guards: out-of-range positions and counts leave a consistent set.
        {"remove by position past the end", {4, 6}, [](COVSelector& s) { s.removeSelectByIndex(2); }, {4, 6}},
        {"remove by negative position", {4, 6}, [](COVSelector& s) { s.removeSelectByIndex(-1); }, {4, 6}},
        {"select all of a negative count", {1, 2}, [](COVSelector& s) { s.selectAll(-3); }, {}},
        {"select all drops entries past the count", {5, 1}, [](COVSelector& s) { s.selectAll(3); }, {1, 0, 2}},
    };
    for (const Case& c : cases) {
        COVSelector s = make(c.start);
        c.op(s);
        EXPECT_EQ(s.allocArray(), c.expected) << c.name;
        // The count is checked apart from the list, so the two can't drift from each other.
        EXPECT_EQ(s.getSelectCount(), static_cast<int>(c.expected.size())) << c.name;
    }
}

TEST(COVSelector, QueriesAnswerMinusOneWhenNothingIsThere)
{
    COVSelector empty;
    EXPECT_EQ(empty.getMax(), -1);
    EXPECT_EQ(empty.getMin(), -1);
    EXPECT_EQ(empty.getLast(), -1);
    EXPECT_EQ(empty.getSelectByIndex(0), -1);

    // Added out of order, so that the last entry (2) differs from the largest (7).
    COVSelector s = make({7, 2});
    EXPECT_EQ(s.getLast(), 2);
    EXPECT_EQ(s.getMax(), 7);
    EXPECT_EQ(s.getMin(), 2);
    EXPECT_EQ(s.getSelectByIndex(-1), -1);
    // Position 2 equals the count, the first one past the end.
    EXPECT_EQ(s.getSelectByIndex(2), -1);
    EXPECT_TRUE(s.isSelect(7));
    EXPECT_FALSE(s.isSelect(3));
}

TEST(COVSelector, KeepsInsertionOrderPastTenAndOwnerAcrossClear)
{
    COVSelector s;
    int owner = 0;
    s.setObligate(&owner);
    Entries added;
    for (int i = 0; i < 11; ++i) {
        // As 7 and 11 share no factor, this gives each of 0 to 10 once, out of order: 0, 7, 3, 10,
        // 6, 2, 9, 5, 1, 8, 4. A repeat would be dropped by addSelect() and break the comparison.
        const int index = (i * 7) % 11;
        s.addSelect(index);
        added.push_back(index);
    }
    EXPECT_EQ(s.allocArray(), added);
    Entries copy = s.allocArray();
    copy[0] = 99; // a copy, not the set's own storage
    EXPECT_EQ(s.getSelectByIndex(0), added[0]);

    s.clearSelect();
    EXPECT_EQ(s.getSelectCount(), 0);
    EXPECT_EQ(s.getObligate(), &owner);
}
