/*
 * Checks COVList's ordering, bounds, sorting and ownership. Items carry a number, so a list can be
 * compared as a plain vector, and they count themselves, so an item the list fails to delete shows
 * up in the total.
 */
#include "OVCoreLib/COVList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Raised by each Item constructor and lowered by its destructor; it must be back at zero once a
// list and any detached items are gone.
int g_alive = 0;

struct Item : COVObject {
    explicit Item(int v) : value(v) { ++g_alive; }
    ~Item() override { --g_alive; }
    // Orders by value alone. Equal values give 0, which leaves their order to the sort and lets
    // the test see whether it is stable.
    int comparators(const COVObject* other) const override
    {
        const int o = static_cast<const Item*>(other)->value;
        return value < o ? -1 : value > o ? 1 : 0;
    }
    int value;
};

// The caller deletes the list, and the list deletes the items.
COVList* make(std::initializer_list<int> values)
{
    auto* list = new COVList;
    for (int v : values)
        list->AddObject(new Item(v));
    return list;
}

std::vector<int> values(const COVList& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(static_cast<Item*>(list.GetObject(i))->value);
    return out;
}

// Each operation runs on a fresh list of 0 to 4; a refused one must leave that order untouched.
struct OrderCase {
    const char* name;
    bool (*op)(COVList&);
    bool result;
    std::vector<int> after;
};

TEST(COVList, OrderingOperations)
{
    // The two moves count their target differently. A single move names the final index: 0 to 3
    // gives 1, 2, 3, 0, 4, and 5 is refused. A move of several names a gap in the list as it was:
    // 3 and 0 to 2 land before the item 2, giving 1, 3, 0, 2, 4, and 5 means the end.
    const std::vector<OrderCase> cases = {
        {"insert front", [](COVList& l) { return l.InsertObject(new Item(9), 0); }, true, {9, 0, 1, 2, 3, 4}},
        {"insert at count appends", [](COVList& l) { return l.InsertObject(new Item(9), 5); }, true, {0, 1, 2, 3, 4, 9}},
        {"delete middle", [](COVList& l) { return l.DeleteObject(2); }, true, {0, 1, 3, 4}},
        {"delete out of range", [](COVList& l) { return l.DeleteObject(5); }, false, {0, 1, 2, 3, 4}},
        {"exchange", [](COVList& l) { return l.ExchangeObject(0, 4); }, true, {4, 1, 2, 3, 0}},
        {"exchange bad", [](COVList& l) { return l.ExchangeObject(0, -1); }, false, {0, 1, 2, 3, 4}},
        {"move forward", [](COVList& l) { return l.MoveObjectToIndex(0, 3); }, true, {1, 2, 3, 0, 4}},
        {"move backward", [](COVList& l) { return l.MoveObjectToIndex(4, 1); }, true, {0, 4, 1, 2, 3}},
        {"move to last", [](COVList& l) { return l.MoveObjectToIndex(1, 4); }, true, {0, 2, 3, 4, 1}},
        {"move bad", [](COVList& l) { return l.MoveObjectToIndex(1, 5); }, false, {0, 1, 2, 3, 4}},
        {"move several in given order", [](COVList& l) { int idx[] = {3, 0}; return l.MoveObjectsToIndex(idx, 2, 2); },
         true, {1, 3, 0, 2, 4}},
        {"move several to end", [](COVList& l) { int idx[] = {1, 2}; return l.MoveObjectsToIndex(idx, 2, 5); },
         true, {0, 3, 4, 1, 2}},
        {"move several onto a moved one", [](COVList& l) { int idx[] = {1, 2}; return l.MoveObjectsToIndex(idx, 2, 1); },
         true, {0, 1, 2, 3, 4}},
        {"move several duplicate", [](COVList& l) { int idx[] = {1, 1}; return l.MoveObjectsToIndex(idx, 2, 0); },
         false, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        // Reset for each case, so a leak in one does not fail those after it.
        g_alive = 0;
        {
            COVList* list = make({0, 1, 2, 3, 4});
            EXPECT_EQ(c.op(*list), c.result) << c.name;
            EXPECT_EQ(values(*list), c.after) << c.name;
            delete list;
        }
        EXPECT_EQ(g_alive, 0) << c.name << ": the list must delete what it holds";
    }
}

TEST(COVList, GetObjectOutsideIsNullAndSortIsStable)
{
    g_alive = 0;
    COVList list;
    for (int v : {3, 1, 2, 1})
        list.AddObject(new Item(v));
    // The first of the two items with value 1. Finding the same pointer at index 0 after sorting
    // shows that equals keep their order.
    COVObject* firstOne = list.GetObject(1);
    EXPECT_EQ(list.GetObject(-1), nullptr);
    EXPECT_EQ(list.GetObject(4), nullptr);
    list.Sort(0);
    EXPECT_EQ(values(list), (std::vector<int>{1, 1, 2, 3}));
    EXPECT_EQ(list.GetObject(0), firstOne);
    list.Sort(1);
    EXPECT_EQ(values(list), (std::vector<int>{3, 2, 1, 1}));
    // A detached item is no longer the list's to delete; without the delete below the count would
    // end at 1.
    COVObject* detached = list.DetachObject(0);
    EXPECT_EQ(list.GetCount(), 3);
    delete detached;
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(g_alive, 0);
    EXPECT_FALSE(list.AddObject(nullptr));
}

} // namespace
