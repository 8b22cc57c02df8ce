// What a progressive JPEG's scans sent of its coefficients, and the rule that
// tells an arithmetic-coded file cut inside a scan from one whose script
// stops early.
#include "LVJpegScanCoverage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A component whose coefficients first to last got down to bit low; -1 for
// none sent.
LVJpegCoefficientBits sent(int first, int last, int low)
{
    LVJpegCoefficientBits bits;
    bits.fill(-1);
    for (int k = first; k <= last; ++k)
        bits[size_t(k)] = static_cast<signed char>(low);
    return bits;
}

TEST(JpegScanCoverage, EveryBitSentAndTheCutRule)
{
    const LVJpegCoefficientBits all = sent(0, 63, 0);
    LVJpegCoefficientBits lastUnrefined = all;
    lastUnrefined[63] = 1;
    LVJpegCoefficientBits dcUnrefined = all;
    dcUnrefined[0] = 1;
    struct Case {
        std::string name;
        std::vector<LVJpegCoefficientBits> components;
        bool everyBit;
    };
    const std::vector<Case> cases = {
        {"grey, every bit", {all}, true},
        {"colour, every bit", {all, all, all}, true},
        {"CMYK, every bit", {all, all, all, all}, true},
        {"no component", {}, false},
        {"the colour's AC never sent", {all, sent(0, 0, 0), sent(0, 0, 0)}, false},
        {"the colour's coefficients after the 20th never sent", {all, sent(0, 20, 0), sent(0, 20, 0)}, false},
        {"one coefficient's last bit never sent", {all, all, lastUnrefined}, false},
        {"the DC coefficients' last bit never sent", {dcUnrefined, all, all}, false},
        {"only the DC scan", {sent(0, 0, 1)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LVJpegEveryBitSent(c.components), c.everyBit);
        // Cut only where the last scan also ran into the end marker early.
        EXPECT_FALSE(LVArithmeticScansCut(c.components, false));
        EXPECT_EQ(LVArithmeticScansCut(c.components, true), !c.everyBit && !c.components.empty());
    }
}

} // namespace
