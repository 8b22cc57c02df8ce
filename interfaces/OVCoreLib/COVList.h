#pragma once
// Owning ordered list of COVObject pointers: an object handed to the list
// belongs to it; removing or clearing deletes it. Not thread-safe.
#include "COVObject.h"

#include <functional>
#include <vector>

class OVCORE_EXPORT COVList : public COVObject {
public:
    COVList() = default;
    COVList(const COVList&) = delete;
    COVList& operator=(const COVList&) = delete;
    ~COVList() override;

    // Appends; the list owns obj. A null object is refused (false).
    bool AddObject(COVObject* obj);
    // Inserts before the element at index; index == count appends. False (and
    // the object stays the caller's) for a null object or an index out of range.
    bool InsertObject(COVObject* obj, int index);
    int GetCount() const;
    // Lends the element; null outside the list.
    COVObject* GetObject(int index) const;
    // Index of obj in the list, -1 when absent.
    int IndexOfObject(const COVObject* obj) const;
    // Removes and deletes; later ones move up. False outside the list.
    bool DeleteObject(int index);
    // Removes and deletes, in one pass, every element doomed answers true
    // for; the others keep their order. Returns how many went.
    int DeleteObjects(const std::function<bool(const COVObject*)>& doomed);
    // Removes without deleting and hands the object back; null outside the list.
    COVObject* DetachObject(int index);
    void Clear();
    bool ExchangeObject(int i, int j);
    // Moves one element so that it ends at index to; the others keep their order.
    bool MoveObjectToIndex(int from, int to);
    // Moves several elements, in the order given, to one place: they end up
    // together, in that order, where the element at `to` (before the move)
    // stood; `to` == count puts them at the end. Duplicates or indices out of
    // range fail and change nothing.
    bool MoveObjectsToIndex(const int* indices, int count, int to);
    // Orders by comparators: ascending for 0, descending otherwise. Stable.
    void Sort(int order = 0);

private:
    std::vector<COVObject*> m_items;
};
