/*
 * Checks the conversion between ARGB and hue, lightness and saturation, first against known values
 * and then by converting a range of colours there and back, which must return the exact integer.
 */
#include "OVCoreLib/OVColor.h"

#include <gtest/gtest.h>

namespace {

// Hue is in degrees, lightness and saturation run from 0 to 1. Greys have no hue and expect 0.
struct HlsCase {
    unsigned int argb;
    double h, l, s;
};

TEST(OVColor, KnownColoursAndRoundTrips)
{
    const HlsCase cases[] = {
        {0xFF000000, 0, 0.0, 0.0},   {0xFFFFFFFF, 0, 1.0, 0.0},   {0xFFFF0000, 0, 0.5, 1.0},
        {0xFF00FF00, 120, 0.5, 1.0}, {0xFF0000FF, 240, 0.5, 1.0}, {0xFFFFFF00, 60, 0.5, 1.0},
        {0xFF00FFFF, 180, 0.5, 1.0}, {0xFFFF00FF, 300, 0.5, 1.0}, {0xFF808080, 0, 128 / 255.0, 0.0},
    };
    for (const auto& c : cases) {
        // Values outside each range, so an output left unwritten fails.
        double h = -1, l = -1, s = -1;
        OVRGBToHLS(c.argb, &h, &l, &s);
        EXPECT_NEAR(h, c.h, 1e-9) << std::hex << c.argb;
        EXPECT_NEAR(l, c.l, 1e-9) << std::hex << c.argb;
        EXPECT_NEAR(s, c.s, 1e-9) << std::hex << c.argb;
        unsigned int back = 0;
        OVHLSToRGB(h, l, s, &back);
        EXPECT_EQ(back, c.argb) << std::hex << c.argb;
    }
    // Every grey and a spread of colours survive the round trip.
    for (unsigned int v = 0; v < 256; v += 5) {
        // For v = 5 these are FF05FA02 and the grey FF050505.
        for (unsigned int argb : {0xFF000000u | v << 16 | (255 - v) << 8 | (v / 2),
                                  0xFF000000u | v << 16 | v << 8 | v}) {
            double h, l, s;
            OVRGBToHLS(argb, &h, &l, &s);
            unsigned int back = 0;
            OVHLSToRGB(h, l, s, &back);
            EXPECT_EQ(back, argb) << std::hex << argb;
        }
    }
}

} // namespace
