#pragma once
// The selection of a list-like editor: item indices in the order they were
// added, an opaque owner value, and the bookkeeping that keeps the indices on
// the same items when items of the edited list are inserted, removed or moved.
// Plain data, main thread only. -1 is the "none" answer of the queries.
#include <vector>

class COVSelector {
public:
    COVSelector() = default;
    virtual ~COVSelector() = default;

    // Nothing when the index is already selected.
    void addSelect(int index);
    // Removes the first entry equal to index, if any.
    void removeSelect(int index);
    // Removes the entry at position; a position outside 0..count-1 does nothing.
    void removeSelectByIndex(int position);
    bool isSelect(int index) const;
    // Empties the set; the owner value stays.
    void clearSelect();

    // The entry at position, -1 outside 0..count-1.
    int getSelectByIndex(int position) const;
    int getSelectCount() const { return static_cast<int>(m_entries.size()); }
    int getMax() const;
    int getMin() const;
    // The entry added last (unless sorted since); -1 when empty.
    int getLast() const;

    // The item at index was removed from the edited list.
    void changeSelectByItemRemove(int index);
    // n items were inserted at index.
    void changeSelectByItemAdd(int index, int n);
    // The item at from now stands at to; works whether or not it was selected.
    void changeSelectForMove(int from, int to);

    // 0 ascending, 1 descending, anything else leaves the order.
    void sort(int order);
    // Afterwards the set holds exactly 0..n-1: entries already present keep
    // their places, the rest follow in ascending order. n <= 0 empties it.
    void selectAll(int n);

    void setObligate(void* owner) { m_owner = owner; }
    void* getObligate() const { return m_owner; }

    // A copy of the entries in their order.
    std::vector<int> allocArray() const { return m_entries; }

private:
    std::vector<int> m_entries;
    void* m_owner = nullptr;
};
