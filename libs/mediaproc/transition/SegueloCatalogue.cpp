/*
 * Ties each transition's display name to its filter name, drawing function, inputs and creating
 * function in one constant table. Lookups by either name scan it from the top and return a pointer
 * into it, which stays valid for the whole run. The inputs only describe what to set; the drawing
 * functions read the values at each frame.
 */
#include "SegueloCatalogue.h"

#include "CSegueloDown.h"
#include "CSegueloFactory.h"
#include "CSegueloFadeInFadeOut.h"
#include "CSegueloOfMac.h"

#include <cstring>

namespace seguelo {

namespace {

// Takes a name only to fit the table's create pointer; the name is ignored because the class
// itself decides the transition.
template <typename Transition>
CSeguelo* make(const char*)
{
    return new Transition;
}

// One class serves all filter rows, so the display name passed on is what tells them apart.
CSeguelo* makeFilter(const char* displayName)
{
    return new CSegueloOfMac(displayName);
}

constexpr InputSetup kDefaults{};
// Without a width above 0 copyMachineRows would use a bar of 200.
constexpr InputSetup kCopyMachine{.frameExtent = true, .width = 50.0f};
// With B as its own mask, B's dark parts appear first.
constexpr InputSetup kMaskIsB{.maskIsB = true};
constexpr InputSetup kPageCurl{.frameExtent = true, .shading = Shading::RestrictedShine, .backside = Backside::PictureA};
// Shares pageCurlRows with the plain curl, so only these inputs make the two look different.
constexpr InputSetup kPageCurlShadow{.frameExtent = true, .shading = Shading::Black,
                                     .backside = Backside::BlackPicture};
constexpr InputSetup kRipple{.frameExtent = true, .shading = Shading::RestrictedShine};

} // namespace

// "Copy Mechine" is the stored spelling. The shadowed curl keeps its own
// filter name but is drawn by the page curl with black shading.
constexpr TransitionRow kTransitionRows[kTransitionCount] = {
    {"Fade-in & Fade-out", nullptr, nullptr, kDefaults, make<CSegueloFadeInFadeOut>},
    {"Down", nullptr, nullptr, kDefaults, make<CSegueloDown>},
    {"Bars Swipe", "CIBarsSwipeTransition", barsSwipeRows, kDefaults, makeFilter},
    {"Copy Mechine", "CICopyMachineTransition", copyMachineRows, kCopyMachine, makeFilter},
    {"Disintegrate with Mask", "CIDisintegrateWithMaskTransition", disintegrateRows, kMaskIsB, makeFilter},
    {"Dissolve", "CIDissolveTransition", dissolveRows, kDefaults, makeFilter},
    {"Flash", "CIFlashTransition", flashRows, kDefaults, makeFilter},
    {"Mod", "CIModTransition", modRows, kDefaults, makeFilter},
    {"Page Curl", "CIPageCurlTransition", pageCurlRows, kPageCurl, makeFilter},
    {"Page Curl with Shadow", "CIPageCurlWithShadowTransition", pageCurlRows, kPageCurlShadow, makeFilter},
    {"Ripple", "CIRippleTransition", rippleRows, kRipple, makeFilter},
    {"Swipe", "CISwipeTransition", swipeRows, kDefaults, makeFilter},
};
// The factory's count also sizes g_transitionName, so both must change together.
static_assert(kTransitionCount == CSegueloFactory::kCount, "one row per catalogue entry");

const TransitionRow* transitionRowByName(const char* displayName)
{
    // strcmp must not be given null.
    if (!displayName)
        return nullptr;
    // Iterates by reference, since the address of a copy would dangle.
    for (const TransitionRow& row : kTransitionRows)
        if (std::strcmp(row.displayName, displayName) == 0)
            return &row;
    return nullptr;
}

const TransitionRow* transitionRowByFilter(std::string_view filterName)
{
    // The null test must come first: the library's own transitions have no filter name to compare.
    for (const TransitionRow& row : kTransitionRows)
        if (row.filterName && filterName == row.filterName)
            return &row;
    return nullptr;
}

} // namespace seguelo

// Display names in catalogue order, for callers outside the library; made at
// compile time, so readable from any other file's start-up.
const char* const g_transitionName[CSegueloFactory::kCount] = {
    seguelo::kTransitionRows[0].displayName,  seguelo::kTransitionRows[1].displayName,
    seguelo::kTransitionRows[2].displayName,  seguelo::kTransitionRows[3].displayName,
    seguelo::kTransitionRows[4].displayName,  seguelo::kTransitionRows[5].displayName,
    seguelo::kTransitionRows[6].displayName,  seguelo::kTransitionRows[7].displayName,
    seguelo::kTransitionRows[8].displayName,  seguelo::kTransitionRows[9].displayName,
    seguelo::kTransitionRows[10].displayName, seguelo::kTransitionRows[11].displayName,
};
