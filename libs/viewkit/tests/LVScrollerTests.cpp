/*
 * Checks the scroll bar as plain knob arithmetic, as the rectangles its style hands out, and as
 * rendered pixels. The rendered bars are 15 wide and 200 long, so knob positions can be worked out
 * by hand from range, page and value. The pixel tests set size, range and page first, then compare
 * one point on the knob with one on the groove. An invalid colour stands for the system look
 * throughout, and a valid one for a flat slot.
 */
#include "LVScroller.h"

#include "OVUITestSupport.h"

#include <QStyleOptionSlider>
#include <gtest/gtest.h>

namespace {

// Qt keeps initStyleOption() protected, so a derived type is needed to query the parts with the
// very option the bar paints with.
struct ProbeScroller : LVScroller {
    using LVScroller::LVScroller;
    QRect part(QStyle::SubControl sc)
    {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, this);
    }
};

} // namespace

TEST(LVScroller, KnobSpanFollowsRangePageAndPosition)
{
    // The expected pair is start and length. The length follows page / (range + page): 200 * 100 /
    // 200 = 100. The start shares out the free 100 by position, so position 50 of 100 starts at
    // 50. The minimum length is itself capped at half the bar: 30 long with a minimum of 40 gives
    // 15, and the last position then starts at 30 - 15.
    struct Case {
        int length, minimum, maximum, page, position, minKnob;
        std::pair<int, int> expected;
    } cases[] = {
        {200, 0, 100, 100, 0, 20, {0, 100}},
        {200, 0, 100, 100, 100, 20, {100, 100}},
        {200, 0, 100, 100, 50, 20, {50, 100}},
        {200, 0, 0, 10, 0, 20, {0, 200}},        // nothing to scroll: the knob fills the bar
        {200, 0, 10000, 10, 0, 20, {0, 20}},     // tiny page: the smallest knob
        {30, 0, 10000, 10, 10000, 40, {15, 15}}, // short bar: at most half the bar
    };
    for (const Case& c : cases)
        EXPECT_EQ(LVScroller::knobSpan(c.length, c.minimum, c.maximum, c.page, c.position, c.minKnob), c.expected)
            << c.length << " " << c.position;
}

TEST(LVScroller, HasNoArrowButtons)
{
    ProbeScroller bar(Qt::Vertical);
    bar.resize(15, 200);
    bar.setRange(0, 100);
    bar.setPageStep(100);
    EXPECT_TRUE(bar.part(QStyle::SC_ScrollBarAddLine).isEmpty());
    EXPECT_TRUE(bar.part(QStyle::SC_ScrollBarSubLine).isEmpty());
    EXPECT_EQ(bar.part(QStyle::SC_ScrollBarGroove), QRect(0, 0, 15, 200));
    EXPECT_EQ(bar.part(QStyle::SC_ScrollBarSlider), QRect(0, 0, 15, 100));
    // A click at the very end pages; there is no arrow there to step a line.
    bar.show();
    // The knob ends at 100, so y 198 lies past it. One page of 100 takes the value from 0 to its
    // maximum, while Qt's default line step would give 1.
    ovtest::click(&bar, {7, 198});
    EXPECT_EQ(bar.value(), 100);
}

TEST(LVScroller, KnobShowsWhereTheValuePutsItInBothLooks)
{
    // 200 long, a page of 100 over 300: the knob is 50 long; at 0 it fills
    // 0..50, at 300 it fills 150..200. The groove is what lies away from it.
    struct Case {
        QColor slot;
        int value;
        // Sample rows, each well inside its part: 25 and 175 are the middles of the two knob
        // places, while 150 and 50 stay clear of the knob's edges.
        int knobY, grooveY;
        const char* name;
    } cases[] = {
        {QColor(), 0, 25, 150, "LVScroller-system-top"},
        {QColor(), 300, 175, 50, "LVScroller-system-bottom"},
        {QColor(50, 50, 50), 0, 25, 150, "LVScroller-coloured-top"},
        {QColor(50, 50, 50), 300, 175, 50, "LVScroller-coloured-bottom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LVScroller bar(Qt::Vertical);
        bar.resize(15, 200);
        bar.setRange(0, 300);
        bar.setPageStep(100);
        bar.setValue(c.value);
        bar.setScrollerColor(c.slot);
        // Unpressed comes first and is the state that gets saved; the pressed pass reuses the same
        // bar.
        for (bool pressed : {false, true}) {
            bar.setSliderDown(pressed);
            const QImage image = ovtest::renderWidget(&bar);
            if (!pressed)
                ovtest::saveRendering(image, c.name);
            const QRgb knob = image.pixel(7, c.knobY);
            const QRgb groove = image.pixel(7, c.grooveY);
            EXPECT_EQ(qAlpha(groove), 255) << "the groove is drawn";
            EXPECT_EQ(qAlpha(knob), 255) << "the knob is drawn";
            EXPECT_NE(knob, groove) << "pressed " << pressed;
            if (c.slot.isValid()) {
                // The flat slot everywhere but the knob, pressed or not, to both ends.
                EXPECT_EQ(groove, c.slot.rgba());
                // The end opposite the knob: row 199 when the value is 0, row 0 when it is 300.
                EXPECT_EQ(image.pixel(7, c.value ? 0 : 199), c.slot.rgba());
            }
        }
    }
}

TEST(LVScroller, NilColourReturnsToTheSystemLook)
{
    LVScroller bar(Qt::Vertical);
    bar.resize(15, 200);
    bar.setRange(0, 300);
    bar.setPageStep(100);
    // Taken before a colour is set, as the baseline the whole image must match again at the end.
    const QImage system = ovtest::renderWidget(&bar);
    EXPECT_FALSE(bar.scrollerColor().isValid());
    bar.setScrollerColor(QColor(50, 50, 50));
    EXPECT_EQ(ovtest::renderWidget(&bar).pixel(7, 150), QColor(50, 50, 50).rgba());
    bar.setScrollerColor(QColor());
    EXPECT_EQ(ovtest::renderWidget(&bar), system);
}

TEST(LVScroller, SystemArrowsVariantKeepsArrowsAndColoursTheSlot)
{
    const QColor slot(50, 50, 50);
    LVScroller bar(Qt::Vertical, nullptr, LVScroller::Arrows::System);
    bar.resize(15, 200);
    bar.setRange(0, 300);
    bar.setPageStep(100);
    QStyleOptionSlider opt;
    // initFrom() copies only general widget state, so orientation, range and page have to be
    // filled in by hand.
    opt.initFrom(&bar);
    opt.orientation = Qt::Vertical;
    opt.minimum = 0;
    opt.maximum = 300;
    opt.pageStep = 100;
    EXPECT_FALSE(bar.style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, &bar).isEmpty());
    bar.setScrollerColor(slot);
    const QImage image = ovtest::renderWidget(&bar);
    ovtest::saveRendering(image, "LVScroller-system-arrows");
    EXPECT_EQ(image.pixel(7, 150), slot.rgba());
    EXPECT_NE(image.pixel(7, 198), slot.rgba()); // the arrow button
}
