/*
 * Decides from the lowest bit sent of each coefficient whether a JPEG's scans are complete.
 */
#include "LVJpegScanCoverage.h"

#include <algorithm>

bool LVJpegEveryBitSent(std::span<const LVJpegCoefficientBits> components)
{
    // all_of is true of an empty range, so no components is ruled out first.
    return !components.empty() && std::all_of(components.begin(), components.end(), [](const auto& bits) {
        return std::all_of(bits.begin(), bits.end(), [](signed char b) { return b == 0; });
    });
}

bool LVArithmeticScansCut(std::span<const LVJpegCoefficientBits> components, bool lastScanRanOut)
{
    return lastScanRanOut && !components.empty() && !LVJpegEveryBitSent(components);
}
