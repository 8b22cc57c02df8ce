/*
 * Renders a small level bar and checks the picture by sampling single pixels. Bar keeps one widget
 * and redraws it for each value, and classify() turns a sampled pixel into a kind of fill. The
 * tests pin the default range and thresholds, the colour taken at and around each threshold, and
 * the exact column where a half-full bar ends.
 */
#include "ZKLevelIndicator.h"

#include <OVUITestSupport.h>

#include <gtest/gtest.h>

namespace {

enum class Fill { None, Green, Yellow, Red };

// The bar's pictures: dark background, saturated green / yellow / red fills.
Fill classify(unsigned argb)
{
    const int r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    if (r < 90 && g < 90 && b < 90)
        return Fill::None;
    if (g > r + 40 && g > b + 40)
        return Fill::Green;
    if (r > 150 && g > 110 && b < 90)
        return Fill::Yellow;
    if (r > 150 && g < 90)
        return Fill::Red;
    ADD_FAILURE() << std::hex << argb;
    return Fill::None;
}

struct Bar {
    ZKLevelIndicator bar;
    Bar(double max, double warning, double critical)
    {
        bar.resize(200, 14);
        bar.setMinValue(0);
        bar.setMaxValue(max);
        bar.setWarningValue(warning);
        bar.setCriticalValue(critical);
    }
    QImage draw(double value, const char* name = nullptr)
    {
        bar.setDoubleValue(value);
        QImage image = ovtest::renderWidget(&bar);
        if (name)
            ovtest::saveRendering(image, name);
        return image;
    }
};

} // namespace

TEST(ZKLevelIndicator, DefaultsAreZeroHundredSixtyEighty)
{
    ZKLevelIndicator bar;
    EXPECT_EQ(bar.minValue(), 0);
    EXPECT_EQ(bar.maxValue(), 100);
    EXPECT_EQ(bar.warningValue(), 60);
    EXPECT_EQ(bar.criticalValue(), 80);
    EXPECT_EQ(bar.doubleValue(), 0);
}

TEST(ZKLevelIndicator, FillPictureFollowsTheThresholds)
{
    struct Case {
        double value;
        Fill left;  // at x 2
        Fill right; // at x 197
    } cases[] = {
        {0, Fill::None, Fill::None},     {30, Fill::Green, Fill::None}, {60, Fill::Yellow, Fill::None},
        {79.9, Fill::Yellow, Fill::None}, {80, Fill::Red, Fill::None},  {250, Fill::Red, Fill::Red},
    };
    // A value equal to a threshold already takes the next colour, hence 79.9 yellow but 80 red.
    // 250 lies beyond the maximum and must fill the bar to its right end, not past it or back to
    // empty.
    Bar b(100, 60, 80);
    for (const Case& c : cases) {
        const QImage image = b.draw(c.value, c.value == 30 ? "level-indicator-green" : nullptr);
        EXPECT_EQ(classify(ovtest::pixelAt(image, 2, 7)), c.left) << c.value;
        EXPECT_EQ(classify(ovtest::pixelAt(image, 197, 7)), c.right) << c.value;
    }
}

TEST(ZKLevelIndicator, HalfADiscFillsExactlyHalfTheWidth)
{
    // The value is half the maximum, so 100 of the 200 columns are filled: 99 is the last green
    // one, 100 the first dark one. The maximum is above 4294967295, so these sizes would not
    // survive a 32-bit integer.
    Bar b(4697620480.0, 2818572288.0, 3758096384.0);
    const QImage image = b.draw(2348810240.0, "level-indicator-half");
    EXPECT_EQ(classify(ovtest::pixelAt(image, 98, 7)), Fill::Green);
    EXPECT_EQ(classify(ovtest::pixelAt(image, 99, 7)), Fill::Green);
    EXPECT_EQ(classify(ovtest::pixelAt(image, 100, 7)), Fill::None);
    EXPECT_EQ(classify(ovtest::pixelAt(image, 101, 7)), Fill::None);
}
