#pragma once
// The companion of CSegueloOfMac: one filter transition, drawn on the CPU
// straight into the output frame. Holds the filter's drawing and its name;
// the inputs are set anew for every frame. Used by one thread at a time.
#include "SegueloCatalogue.h"

#include <string>

class CSegueloParam;

class CSegueloOfMacImp {
public:
    // The filter of that name in the catalogue's table, or none.
    explicit CSegueloOfMacImp(const char* filterName);
    CSegueloOfMacImp(const CSegueloOfMacImp& other) = default;

    const std::string& filterName() const { return m_filterName; }
    bool hasFilter() const { return m_row != nullptr; }

    // Draws A to B at position p of L frames into out (all one size).
    bool imageForTransition(int p, int L, const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out);

    // The inputs the table sets for this filter besides A, B and the time.
    seguelo::FilterInputs setTransitionParam(const CSegueloFrame& a, const CSegueloFrame& b, int width, int height) const;

private:
    std::string m_filterName;
    const seguelo::TransitionRow* m_row = nullptr;
};
