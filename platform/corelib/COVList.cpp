/*
 * An indexed list that owns the objects it points to: clearing or destroying it, or removing
 * entries through the delete methods, deletes the objects, while detaching hands one back to the
 * caller. Adding and inserting refuse null, and a bad index changes nothing and comes back as
 * false or null.
 */
#include "OVCoreLib/COVList.h"

#include <algorithm>
#include <set>

COVList::~COVList()
{
    Clear();
}

bool COVList::AddObject(COVObject* obj)
{
    if (!obj)
        return false;
    m_items.push_back(obj);
    return true;
}

bool COVList::InsertObject(COVObject* obj, int index)
{
    // An index equal to the count is accepted and appends.
    if (!obj || index < 0 || index > GetCount())
        return false;
    m_items.insert(m_items.begin() + index, obj);
    return true;
}

int COVList::GetCount() const
{
    return static_cast<int>(m_items.size());
}

COVObject* COVList::GetObject(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_items[static_cast<size_t>(index)];
}

int COVList::IndexOfObject(const COVObject* obj) const
{
    auto it = std::find(m_items.begin(), m_items.end(), obj);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool COVList::DeleteObject(int index)
{
    COVObject* obj = DetachObject(index);
    // Null can only mean a bad index, because the list takes in no null objects.
    if (!obj)
        return false;
    delete obj;
    return true;
}

int COVList::DeleteObjects(const std::function<bool(const COVObject*)>& doomed)
{
    // Survivors slide down over deleted slots and keep their order: with B doomed in A, B, C, C
    // moves to slot 1 and the resize cuts the list to 2. Until then the slots hold stale pointers,
    // so the predicate must not look into the list.
    size_t kept = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (doomed(m_items[i]))
            delete m_items[i];
        else
            m_items[kept++] = m_items[i];
    }
    const int gone = static_cast<int>(m_items.size() - kept);
    m_items.resize(kept);
    return gone;
}

COVObject* COVList::DetachObject(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    COVObject* obj = m_items[static_cast<size_t>(index)];
    m_items.erase(m_items.begin() + index);
    return obj;
}

void COVList::Clear()
{
    // Detach first so a destructor that looks at the list sees it consistent.
    std::vector<COVObject*> items;
    items.swap(m_items);
    for (COVObject* obj : items)
        delete obj;
}

bool COVList::ExchangeObject(int i, int j)
{
    if (i < 0 || j < 0 || i >= GetCount() || j >= GetCount())
        return false;
    std::swap(m_items[static_cast<size_t>(i)], m_items[static_cast<size_t>(j)]);
    return true;
}

bool COVList::MoveObjectToIndex(int from, int to)
{
    if (from < 0 || from >= GetCount() || to < 0 || to >= GetCount())
        return false;
    if (from == to)
        return true;
    COVObject* obj = m_items[static_cast<size_t>(from)];
    m_items.erase(m_items.begin() + from);
    // The target is the final index, counted after the removal: moving 1 to 3 in A, B, C, D gives
    // A, C, D, B.
    m_items.insert(m_items.begin() + to, obj);
    return true;
}

bool COVList::MoveObjectsToIndex(const int* indices, int count, int to)
{
    const int n = GetCount();
    if (count < 0 || (count > 0 && !indices) || to < 0 || to > n)
        return false;
    // All indices are checked before anything moves, so a bad or repeated one leaves the list as
    // it was.
    std::set<int> seen;
    for (int k = 0; k < count; ++k) {
        if (indices[k] < 0 || indices[k] >= n || !seen.insert(indices[k]).second)
            return false;
    }
    std::vector<COVObject*> moved;
    moved.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        moved.push_back(m_items[static_cast<size_t>(indices[k])]);
    // The insertion point is the first element at or after `to` that stays.
    std::vector<COVObject*> rest;
    rest.reserve(m_items.size());
    // For A to E with indices 3, 0 and target 2, the first staying element from 2 on is C, at
    // position 1 in rest, which gives B, D, A, C, E.
    size_t insertAt = 0;
    bool found = false;
    for (int i = 0; i < n; ++i) {
        if (seen.count(i))
            continue;
        if (!found && i >= to) {
            insertAt = rest.size();
            found = true;
        }
        rest.push_back(m_items[static_cast<size_t>(i)]);
    }
    if (!found)
        insertAt = rest.size();
    rest.insert(rest.begin() + static_cast<long>(insertAt), moved.begin(), moved.end());
    m_items.swap(rest);
    return true;
}

void COVList::Sort(int order)
{
    // Stable, so objects that compare equal keep their order; 0 sorts ascending, any other value
    // descending.
    std::stable_sort(m_items.begin(), m_items.end(), [order](COVObject* a, COVObject* b) {
        const int c = a->comparators(b);
        return order == 0 ? c < 0 : c > 0;
    });
}
