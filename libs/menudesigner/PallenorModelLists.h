#pragma once
// What the parts of PallenorModel share: the limits of a menu and typed
// access to the model's object lists. Private to the model's sources.
#include "COVMenuItem.h"
#include "COVMenuTemplate.h"

#include "OVCoreLib/COVList.h"

#include <cstdint>

namespace PallenorModelLists {

constexpr int kMaxTitles = 128;
constexpr int kMaxFramesPerPage = 10;
constexpr int kMaxTemplates = 255;

template <typename T>
T* at(const COVList* list, int i)
{
    return list ? dynamic_cast<T*>(list->GetObject(i)) : nullptr;
}

// A page enters a list through its element side (it is a COVObject twice over).
inline COVObject* asObject(COVMenuTemplate* page)
{
    return static_cast<COVMenuItem*>(page);
}

inline int count(const COVList* list)
{
    return list ? list->GetCount() : 0;
}

} // namespace PallenorModelLists
