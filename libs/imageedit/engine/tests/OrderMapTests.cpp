/*
 * Checks the coordinate maps of single orders and of ranges of orders, without drawing pictures.
 * The helpers build an order with its saved picture size, which rotations and flips need in order
 * to mirror a coordinate. The remaining tests cover unsupported settings, the caption's two
 * rectangles and the list rules of the context, including who owns an order after a refused
 * insert.
 */
#include "CRetouvoClipingOrder.h"
#include "CRetouvoContext.h"
#include "CRetouvoFlipOrder.h"
#include "CRetouvoRotationOrder.h"
#include "CRetouvoTextOrder.h"
#include "Retouvo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

std::unique_ptr<CRetouvoOrder> rotation(double angle, double w = 640, double h = 480)
{
    auto o = std::make_unique<CRetouvoRotationOrder>();
    o->setAngle(angle);
    o->saveImageSize({w, h});
    return o;
}

std::unique_ptr<CRetouvoOrder> flip(int type, double w = 640, double h = 480)
{
    auto o = std::make_unique<CRetouvoFlipOrder>();
    o->setFlipType(type);
    o->saveImageSize({w, h});
    return o;
}

// The saved size is fixed here because the expected crop results depend on the origin alone: (15,
// 25) in a crop starting at (10, 20) becomes (5, 5).
std::unique_ptr<CRetouvoOrder> crop(double x, double y, double w, double h)
{
    auto o = std::make_unique<CRetouvoClipingOrder>();
    o->setClipRect({x, y, w, h});
    o->saveImageSize({640, 480});
    return o;
}

struct MapCase {
    const char* name;
    std::function<std::unique_ptr<CRetouvoOrder>()> make;
    COVPointEx in, forward;
    COVRectEx rectIn, rectForward;
};

TEST(RetouvoOrderMaps, ForwardMatchesTheTableAndBackInverts)
{
    // For 640 x 480, +90 sends (x, y) to (480 - y, x), so (10, 20) gives (460, 10). A rectangle is
    // placed by its new lower-left corner: 480 - 20 - 40 = 420, with width and height swapped.
    // Flip 7 mirrors x, 640 - 10 - 30 = 600, and flip 8 mirrors y, 480 - 20 - 40 = 420.
    const MapCase cases[] = {
        {"rotate +90", [] { return rotation(90.0); }, {10, 20}, {460, 10}, {10, 20, 30, 40}, {420, 10, 40, 30}},
        {"rotate -90", [] { return rotation(-90.0); }, {10, 20}, {20, 630}, {10, 20, 30, 40}, {20, 600, 40, 30}},
        {"flip 7", [] { return flip(7); }, {10, 20}, {630, 20}, {10, 20, 30, 40}, {600, 20, 30, 40}},
        {"flip 8", [] { return flip(8); }, {10, 20}, {10, 460}, {10, 20, 30, 40}, {10, 420, 30, 40}},
        {"crop", [] { return crop(10, 20, 100, 100); }, {10, 20}, {0, 0}, {15, 25, 30, 40}, {5, 5, 30, 40}},
        {"text", [] { return std::make_unique<CRetouvoTextOrder>(); }, {1, 2}, {1, 2}, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        auto o = c.make();
        EXPECT_EQ(o->getThisPointFromPreviousPoint(c.in), c.forward) << c.name;
        // The way back starts from the table's value and not from the computed one, so an error in
        // one direction cannot cancel an error in the other.
        EXPECT_EQ(o->getPreviousPointFromThisPoint(c.forward), c.in) << c.name;
        EXPECT_EQ(o->getThisRectFromPrevisousRect(c.rectIn), c.rectForward) << c.name;
        EXPECT_EQ(o->getPrevisousRectFromThisRect(c.rectForward), c.rectIn) << c.name;
    }
}

TEST(RetouvoOrderMaps, UnsupportedAnglesAndFlipTypesGiveZeroResults)
{
    auto r = rotation(45.0);
    EXPECT_EQ(r->getThisPointFromPreviousPoint({5, 6}), COVPointEx(0, 0));
    EXPECT_EQ(r->getThisRectFromPrevisousRect({5, 6, 7, 8}), COVRectEx(0, 0, 0, 0));
    auto f = flip(5);
    // A flip of unknown type zeroes the origin but keeps the size, unlike the unsupported rotation
    // above, which zeroes the whole rectangle.
    EXPECT_EQ(f->getThisRectFromPrevisousRect({5, 6, 7, 8}), COVRectEx(0, 0, 7, 8));
    EXPECT_EQ(f->getPreviousPointFromThisPoint({5, 6}), COVPointEx(0, 0));
}

TEST(RetouvoOrderMaps, TextOrderLocationModesAndContextListRules)
{
    CRetouvoTextOrder t;
    t.setTextLocation({1, 2, 3, 4}, 3);
    // Mode 3 set both rectangles; mode 2 replaces the draw rectangle alone, and mode 0 below
    // changes neither.
    t.setTextLocation({9, 9, 9, 9}, 2);
    EXPECT_EQ(t.getTextLocationAfterTransform(), COVRectEx(1, 2, 3, 4));
    EXPECT_EQ(t.getTextDrawLocation(), COVRectEx(9, 9, 9, 9));
    t.setTextLocation({7, 7, 7, 7}, 0);
    EXPECT_EQ(t.getTextDrawLocation(), COVRectEx(9, 9, 9, 9));
    EXPECT_EQ(t.getTextStr(), nullptr);

    CRetouvoContext ctx;
    ctx.push_backOrder(rotation(90).release());
    // A null order is ignored, so the count is still 1 and index 2 is one past the last allowed
    // insert position.
    ctx.push_backOrder(nullptr);
    auto* extra = new CRetouvoFlipOrder;
    EXPECT_FALSE(ctx.insertOrderByIndex(extra, 2)); // count + 1: caller keeps it
    EXPECT_TRUE(ctx.insertOrderByIndex(extra, 1));   // count: appends
    EXPECT_EQ(ctx.getOrderCount(), 2);
    EXPECT_EQ(ctx.getOrderByIndex(1), extra);
    EXPECT_EQ(ctx.getOrderByIndex(2), nullptr);
    // A negative count removes nothing, and a count above the list's length empties it.
    ctx.pop_upOrderByCount(-1);
    EXPECT_EQ(ctx.getOrderCount(), 2);
    ctx.pop_upOrderByCount(10);
    EXPECT_EQ(ctx.getOrderCount(), 0);
}

TEST(RetouvoOrderMaps, ConvertThroughARangeOfOrders)
{
    // Each order saves the size of the picture it receives: the crop leaves 300 x 200, and the
    // turn makes that 200 x 300 for the flip.
    CRetouvoContext ctx;
    ctx.push_backOrder(crop(10, 20, 300, 200).release());
    ctx.push_backOrder(rotation(90.0, 300, 200).release());
    ctx.push_backOrder(flip(7, 200, 300).release());
    const COVRectEx r(5, 6, 10, 20);
    EXPECT_EQ(Retouvo_ConvertContextRect(&ctx, 1, 1, r), r);
    EXPECT_EQ(Retouvo_ConvertContextRect(&ctx, -1, 2, r), r);
    EXPECT_EQ(Retouvo_ConvertContextRect(&ctx, 0, 5, r), r); // out of range: unchanged
    const COVRectEx forward = Retouvo_ConvertContextRect(&ctx, 0, 2, r);
    EXPECT_EQ(Retouvo_ConvertContextRect(&ctx, 2, 0, forward), r);
    const COVPointEx p(3, 4);
    EXPECT_EQ(Retouvo_ConvertContextPoint(&ctx, 2, 0, Retouvo_ConvertContextPoint(&ctx, 0, 2, p)), p);
}

} // namespace
