#pragma once
// The one table of the twelve slide transitions, in catalogue order. A
// transition resource's ID is "1001" plus its index and projects store the
// display names, so rows are never reordered, renamed or removed. Internal to
// the library: the factory, the classes' names and the filter companion all
// read it.
#include "SegueloKernels.h"

#include <string_view>

class CSeguelo;

namespace seguelo {

// The inputs a filter transition gets besides A, B and the time; those left
// unset keep the filter's defaults.
enum class Shading { None, RestrictedShine, Black };
enum class Backside { None, PictureA, BlackPicture };
struct InputSetup {
    bool frameExtent = false; // "inputExtent" is the whole frame
    float width = 0.0f;       // "inputWidth" where above 0
    bool maskIsB = false;     // "inputMaskImage" is picture B itself
    Shading shading = Shading::None;
    Backside backside = Backside::None;
};

struct TransitionRow {
    const char* displayName;
    const char* filterName; // null for the library's own pixel transitions
    FilterRows rows;        // the filter's drawing; null for the own ones
    InputSetup inputs;
    CSeguelo* (*create)(const char* displayName);
};

inline constexpr int kTransitionCount = 12;
extern const TransitionRow kTransitionRows[kTransitionCount];

// Exact, case-sensitive; null for none (and for null).
const TransitionRow* transitionRowByName(const char* displayName);
const TransitionRow* transitionRowByFilter(std::string_view filterName);

} // namespace seguelo
