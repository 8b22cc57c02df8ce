/*
 * Checks a scroll bar's knob arithmetic with plain numbers, then its geometry through the style,
 * then its colours by sampling pixels of rendered bars. The bars are 15 by 200 throughout, so the
 * sampled points fall on known parts. The colour cases render first without a slot colour or look
 * at the arrow area, to show what the colour must leave alone.
 */
#include "LVScroller.h"

#include "OVUITestSupport.h"

#include <QStyleOptionSlider>
#include <gtest/gtest.h>

namespace {

// initStyleOption is protected in QScrollBar, so a subclass is needed to ask the style for the
// parts of the bar as it is set up.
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

// The pair is the knob's start and length. The length is the page's share of range plus page: 200
// * 100 / (100 + 100) = 100. The start is the position's share of the free space: at 50 of 100,
// half of the remaining 100 gives 50.
TEST(LVScroller, KnobSpanFollowsRangePageAndPosition)
{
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
    // From value 0, one page of 100 reaches the maximum, while a line step would move far less.
    ovtest::click(&bar, {7, 198});
    EXPECT_EQ(bar.value(), 100);
}

TEST(LVScroller, ColouredSlotIsFlatPressedOrNot)
{
    const QColor slot(50, 50, 50);
    LVScroller bar(Qt::Vertical);
    bar.resize(15, 200);
    bar.setRange(0, 300);
    // The knob is 200 * 100 / (300 + 100) = 50 long, so y 25 lies on it and y 120 and beyond lie
    // on the track.
    bar.setPageStep(100);
    // Taken before a colour is set; the later checks use it as the reference for the system look.
    const QImage system = ovtest::renderWidget(&bar);
    ovtest::saveRendering(system, "LVScroller-system");
    EXPECT_FALSE(bar.scrollerColor().isValid());

    bar.setScrollerColor(slot);
    QImage image = ovtest::renderWidget(&bar);
    ovtest::saveRendering(image, "LVScroller-coloured");
    // Knob at the top (50 long); the track below it and both ends are the flat colour.
    for (int y : {120, 150, 198, 199})
        EXPECT_EQ(image.pixel(7, y), slot.rgba()) << y;
    EXPECT_NE(image.pixel(7, 25), slot.rgba()); // the knob keeps the system look
    EXPECT_NE(system.pixel(7, 150), slot.rgba());

    // A held knob puts the bar in its pressed state, which must not tint the slot.
    bar.setSliderDown(true);
    image = ovtest::renderWidget(&bar);
    EXPECT_EQ(image.pixel(7, 150), slot.rgba());
    bar.setSliderDown(false);

    // An invalid colour switches the slot back to the system's drawing.
    bar.setScrollerColor(QColor());
    EXPECT_EQ(ovtest::renderWidget(&bar).pixel(7, 150), system.pixel(7, 150));
}

TEST(LVScroller, SystemArrowsVariantKeepsArrowsAndColoursTheSlot)
{
    const QColor slot(50, 50, 50);
    LVScroller bar(Qt::Vertical, nullptr, LVScroller::Arrows::System);
    bar.resize(15, 200);
    bar.setRange(0, 300);
    bar.setPageStep(100);
    // This bar is a plain LVScroller, so the option is filled in by hand with the same range and
    // page.
    QStyleOptionSlider opt;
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
