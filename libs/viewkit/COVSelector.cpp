/*
 * Keeps the selected item numbers in a vector whose order is the order of selection, and renumbers
 * them when the edited list changes. Lookups are linear scans. The changeSelect functions rewrite
 * values in place, so surviving entries keep their relative order.
 */
#include "COVSelector.h"

#include <algorithm>

void COVSelector::addSelect(int index)
{
    if (!isSelect(index))
        m_entries.push_back(index);
}

void COVSelector::removeSelect(int index)
{
    auto it = std::find(m_entries.begin(), m_entries.end(), index);
    if (it != m_entries.end())
        m_entries.erase(it);
}

// Takes a place in the selection, not an item number: with entries 7, 2, 5, position 1 drops item
// 2.
void COVSelector::removeSelectByIndex(int position)
{
    if (position >= 0 && position < getSelectCount())
        m_entries.erase(m_entries.begin() + position);
}

bool COVSelector::isSelect(int index) const
{
    return std::find(m_entries.begin(), m_entries.end(), index) != m_entries.end();
}

void COVSelector::clearSelect()
{
    m_entries.clear();
}

int COVSelector::getSelectByIndex(int position) const
{
    if (position < 0 || position >= getSelectCount())
        return -1;
    return m_entries[static_cast<size_t>(position)];
}

int COVSelector::getMax() const
{
    return m_entries.empty() ? -1 : *std::max_element(m_entries.begin(), m_entries.end());
}

int COVSelector::getMin() const
{
    return m_entries.empty() ? -1 : *std::min_element(m_entries.begin(), m_entries.end());
}

int COVSelector::getLast() const
{
    return m_entries.empty() ? -1 : m_entries.back();
}

void COVSelector::changeSelectByItemRemove(int index)
{
    if (m_entries.empty())
        return;
    // Must come before the shift: with item 3 removed and only 4 selected, shifting first would
    // turn 4 into 3 and then erase it.
    removeSelect(index);
    for (int& e : m_entries)
        if (e > index)
            --e;
}

void COVSelector::changeSelectByItemAdd(int index, int n)
{
    // The item at the insertion point moves too: 2 items inserted at 3 turn 1, 3, 5 into 1, 5, 7.
    for (int& e : m_entries)
        if (e >= index)
            e += n;
}

void COVSelector::changeSelectForMove(int from, int to)
{
    auto moved = std::find(m_entries.begin(), m_entries.end(), from);
    const bool found = moved != m_entries.end();
    // The place is noted now because the loop can give another entry the value from. Moving 1 to 3
    // turns 1, 2, 3 into 1, 1, 2, and writing to at the noted place gives 3, 1, 2.
    const size_t movedPos = found ? static_cast<size_t>(moved - m_entries.begin()) : 0;
    for (int& e : m_entries) {
        if (from < to && e > from && e <= to)
            --e;
        else if (from > to && e >= to && e < from)
            ++e;
    }
    if (found)
        m_entries[movedPos] = to;
}

void COVSelector::sort(int order)
{
    if (order != 0 && order != 1)
        return;
    // Exchange sort over positions, as the editors' multi-move relies on a stable definition.
    const size_t n = m_entries.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const bool swap = order == 0 ? m_entries[i] > m_entries[j] : m_entries[i] < m_entries[j];
            if (swap)
                std::swap(m_entries[i], m_entries[j]);
        }
}

void COVSelector::selectAll(int n)
{
    // Entries at or above n would survive an append-only fill; the result must be exactly 0..n-1.
    std::erase_if(m_entries, [n](int e) { return e < 0 || e >= n; });
    // addSelect skips what is present, so with n = 4 the entries 5, 2, 0 become 2, 0, 1, 3.
    for (int i = 0; i < n; ++i)
        addSelect(i);
}
