/*
 * Checks the tolerant rectangle comparison next to the exact one: a difference of 5e-7 in one
 * field still counts as equal, one of exactly 1e-6 does not, and operator== already tells 5e-7
 * apart.
 */
#include "OVCoreLib/OVGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(OVGeometry, NearlyEqualRectanglesDifferByLessThanOneMillionth)
{
    const COVRectEx base(10.0, 20.0, 30.0, 40.0);
    struct Case {
        double dx, dy, dw, dh;
        bool equal;
    };
    // Only one field moves in each row after the first, so a comparison that skipped a field would
    // fail.
    const Case cases[] = {
        {0, 0, 0, 0, true},
        {5e-7, 0, 0, 0, true},   {0, 5e-7, 0, 0, true},   {0, 0, 5e-7, 0, true},   {0, 0, 0, -5e-7, true},
        {1e-6, 0, 0, 0, false},  {0, 1e-6, 0, 0, false},  {0, 0, 1e-6, 0, false},  {0, 0, 0, -1e-6, false},
        {0, 0, 0, 2e-6, false},
    };
    for (const Case& c : cases) {
        // Offsets applied to a zero rectangle keep the difference exact.
        const COVRectEx zero;
        const COVRectEx moved(c.dx, c.dy, c.dw, c.dh);
        EXPECT_EQ(OVRectNearlyEqual(zero, moved), c.equal) << c.dx << " " << c.dy << " " << c.dw << " " << c.dh;
        // The swapped order fails a comparison that forgot the absolute value.
        EXPECT_EQ(OVRectNearlyEqual(moved, zero), c.equal);
    }
    // == stays exact.
    EXPECT_FALSE(base == COVRectEx(10.0 + 5e-7, 20.0, 30.0, 40.0));
    EXPECT_TRUE(OVRectNearlyEqual(base, COVRectEx(10.0 + 5e-7, 20.0, 30.0, 40.0)));
    EXPECT_EQ(COVRectEx(COVPointEx(1, 2), COVSizeEx(3, 4)), COVRectEx(1, 2, 3, 4));
}

} // namespace
