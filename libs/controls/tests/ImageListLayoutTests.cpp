#include "OVImageListLayout.h"

#include <gtest/gtest.h>

namespace {

// The default grid with a 16-point title line: boxes 162 x 148, pitches 167 x 156.
OVImageListLayout grid(double contentW, double contentH, int64_t count, int type = 1)
{
    OVImageListLayout L;
    L.type = type;
    L.itemStringHeight = 16;
    L.content = COVSizeEx(contentW, contentH);
    L.count = count;
    const auto f = L.resolveFrame(L.content, 15);
    L.content = f.content;
    L.bounds = f.size;
    return L;
}

} // namespace

TEST(ImageListLayout, ItemsPerUnitFollowTheVisibleSize)
{
    struct Case {
        int type;
        double w, h;
        int64_t n;
    } cases[] = {
        {1, 520, 400, 3},  // trunc((520 - 20 + 5) / 167)
        {1, 700, 400, 4},  //
        {1, 500, 400, 2},  //
        {1, 300, 400, 1},  //
        {1, 100, 400, 1},  // too small for one item: still one
        {0, 400, 500, 3},  // trunc((500 - 40 + 8) / 156)
        {0, 400, 300, 1},  //
    };
    for (const Case& c : cases) {
        OVImageListLayout L;
        L.type = c.type;
        L.itemStringHeight = 16;
        L.content = COVSizeEx(c.w, c.h);
        EXPECT_EQ(L.oneUnitItemCount(), c.n) << c.type << " " << c.w << "x" << c.h;
    }
    OVImageListLayout L;
    L.itemStringHeight = 16;
    EXPECT_EQ(L.itemSize(), COVSizeEx(162, 148));
    L.hasTitle = false;
    EXPECT_EQ(L.itemSize(), COVSizeEx(162, 132));
}

TEST(ImageListLayout, ItemOriginsRowsAndColumns)
{
    // Width 520: three per row; item 4 is in the second row at position 1.
    OVImageListLayout L = grid(520, 600, 7);
    ASSERT_EQ(L.bounds, COVSizeEx(520, 600));
    EXPECT_EQ(L.itemPoint(0), COVPointEx(10, 600 - 20 - 148));
    EXPECT_EQ(L.itemPoint(4), COVPointEx(177, 600 - 20 - 156 - 148));
    EXPECT_EQ(L.itemPoint(-1), COVPointEx(0, 0));
    EXPECT_EQ(L.neededSize(), COVSizeEx(20 + 3 * 162 + 2 * 5, 40 + 3 * 148 + 2 * 8));

    // Width 300: one centred column.
    L = grid(300, 2000, 3);
    EXPECT_EQ(L.itemPoint(0).x, 69);
    EXPECT_EQ(L.itemPoint(2), COVPointEx(69, 2000 - 20 - 2 * 156 - 148));

    // Columns: filled downward, then rightward; one row is centred vertically.
    L = grid(2000, 500, 5, 0);
    EXPECT_EQ(L.oneUnitItemCount(), 3);
    EXPECT_EQ(L.itemPoint(4), COVPointEx(10 + 167, 500 - 20 - 156 - 148));
    L = grid(2000, 200, 5, 0);
    EXPECT_EQ(L.itemPoint(3), COVPointEx(10 + 3 * 167, (200 - 148) / 2.0));
}

TEST(ImageListLayout, FrameGrowsPastTheVisibleAreaWithScrollers)
{
    // Narrower than one box: the document is one box wide and scrolls sideways.
    OVImageListLayout L = grid(150, 400, 2);
    EXPECT_TRUE(L.resolveFrame(COVSizeEx(150, 400), 15).horizontalScroller);
    EXPECT_EQ(L.bounds.w, 162);

    // Many rows: a vertical scroller, the width stays the visible width.
    L = grid(540, 300, 9);
    auto f = L.resolveFrame(COVSizeEx(540, 300), 15);
    EXPECT_TRUE(f.verticalScroller);
    EXPECT_FALSE(f.horizontalScroller);
    EXPECT_EQ(f.content.w, 525);
    EXPECT_EQ(f.size, COVSizeEx(525, 40 + 3 * 148 + 2 * 8));
    // A scroller that narrows the area below three boxes makes rows of two.
    L = grid(520, 300, 9);
    f = L.resolveFrame(COVSizeEx(520, 300), 15);
    EXPECT_EQ(L.oneUnitItemCount(), 2);
    EXPECT_EQ(f.size, COVSizeEx(505, 40 + 5 * 148 + 4 * 8));

    // Few items: the document is the visible area.
    L = grid(520, 600, 2);
    EXPECT_EQ(L.bounds, COVSizeEx(520, 600));
    // Nothing to show: no units, no scrollers.
    L = grid(520, 600, 0);
    EXPECT_EQ(L.neededSize().h, 0);
}

TEST(ImageListLayout, HitTestFindsBoxesOnlyEdgesIncluded)
{
    const OVImageListLayout L = grid(700, 500, 6); // four per row, D = 700 x 500
    const double top0 = 500 - 20;                   // top edge of row 0
    struct Case {
        double x, y;
        int64_t index;
    } cases[] = {
        {10, top0, 0},             // top-left corner of item 0
        {172, top0 - 148, 0},      // bottom-right corner of item 0
        {174, top0 - 10, -1},      // gap between items 0 and 1
        {177, top0 - 10, 1},       // left edge of item 1
        {5, top0 - 10, -1},        // left margin
        {50, top0 + 5, -1},        // top margin
        {50, top0 - 152, -1},      // gap between rows
        {50, top0 - 156, 4},       // top edge of item 4
        {400, top0 - 160, -1},     // third place of row 1: beyond the last item
        {690, top0 - 10, -1},      // right of the last column
    };
    for (const Case& c : cases)
        EXPECT_EQ(L.indexAtPoint(COVPointEx(c.x, c.y)), c.index) << c.x << "," << c.y;

    const OVImageListLayout single = grid(300, 500, 2);
    EXPECT_EQ(single.indexAtPoint(COVPointEx(70, 500 - 30)), 0);
    EXPECT_EQ(single.indexAtPoint(COVPointEx(60, 500 - 30)), -1); // left of the centred box
}

TEST(ImageListLayout, TitleAndPictureRects)
{
    const OVImageListLayout L = grid(700, 500, 6);
    const COVPointEx o = L.itemPoint(1);
    EXPECT_EQ(L.titleEditRect(1), COVRectEx(o.x + 6, o.y + 6, 150, 16));
    EXPECT_EQ(L.pictureBox(1), COVRectEx(o.x + 6, o.y + 148 - 120 - 6, 150, 120));
    EXPECT_EQ(L.indexForClickTitle(COVPointEx(o.x + 20, o.y + 10)), 1);
    EXPECT_EQ(L.indexForClickTitle(COVPointEx(o.x + 20, o.y + 40)), -1);
    OVImageListLayout untitled = L;
    untitled.hasTitle = false;
    EXPECT_EQ(untitled.titleEditRect(1), COVRectEx());

    // Fitting: wide pictures take the width, tall ones the height.
    EXPECT_EQ(L.zoomImageSize(COVSizeEx(300, 100)), COVSizeEx(150, 50));
    EXPECT_EQ(L.zoomImageSize(COVSizeEx(60, 120)), COVSizeEx(60, 120));
    EXPECT_EQ(L.zoomImageSize(COVSizeEx(30, 30)), COVSizeEx(120, 120));
    const COVRectEx box = L.pictureBox(1);
    EXPECT_EQ(L.zoomImageRect(COVSizeEx(300, 100), 1), COVRectEx(box.x, box.y, 150, 50));
    EXPECT_EQ(L.zoomImageRect(COVSizeEx(60, 120), 1), COVRectEx(box.x + 45, box.y, 60, 120));
    EXPECT_EQ(*L.drawnImageRect(COVSizeEx(300, 100), 1, 0), COVRectEx(box.x, box.y + 70, 150, 50));
    EXPECT_EQ(*L.drawnImageRect(COVSizeEx(300, 100), 1, 1), COVRectEx(box.x, box.y + 35, 150, 50));
    EXPECT_EQ(*L.drawnImageRect(COVSizeEx(300, 100), 1, 2), COVRectEx(box.x, box.y, 150, 50));
    EXPECT_FALSE(L.drawnImageRect(COVSizeEx(0, 100), 1, 2));
    EXPECT_EQ(L.standLength(), 20 + 162);
}

TEST(ImageListLayout, InsertIndexChangesAtTheMiddleOfEachPitch)
{
    const OVImageListLayout L = grid(700, 500, 8); // four per row
    const COVRectEx visible(0, 0, 700, 500);
    const double row1 = 500 - 20 - 156 - 74; // middle of the second row
    struct Case {
        double x, y;
        int64_t index;
    } cases[] = {
        {200, row1, 5},           // the second item's left half: before it
        {300, row1, 6},           // its right half: after it
        {260.4, row1, 5},         // the change lies at 10 + 1.5 x 167 = 260.5
        {260.6, row1, 6},         //
        {15, row1, 4},            // start of the row
        {690, row1, 8},           // after the last item of the row
        {50, 500 - 30, 0},        // first item
        {50, 5, 8},               // bottom margin: at most count
    };
    for (const Case& c : cases)
        EXPECT_EQ(L.insertIndexAtPoint(COVPointEx(c.x, c.y), visible), c.index) << c.x << "," << c.y;
    EXPECT_EQ(L.insertIndexAtPoint(COVPointEx(50, 501), visible), -1); // outside the visible area
    EXPECT_EQ(L.insertIndexAtPoint(COVPointEx(50, 50), visible, false), 0);

    // A wide row with spare room at its right: the far right still ends that
    // row instead of reaching into the next one.
    const OVImageListLayout wide = grid(848, 500, 8);
    ASSERT_EQ(wide.oneUnitItemCount(), 4);
    EXPECT_EQ(wide.insertIndexAtPoint(COVPointEx(840, 500 - 30), COVRectEx(0, 0, 848, 500)), 4);

    // One column: the index changes half way down each pitch.
    const OVImageListLayout column = grid(300, 2000, 3);
    const COVRectEx all(0, 0, 300, 2000);
    EXPECT_EQ(column.insertIndexAtPoint(COVPointEx(150, 2000 - 20 - 70), all), 0);
    EXPECT_EQ(column.insertIndexAtPoint(COVPointEx(150, 2000 - 20 - 80), all), 1);
}

TEST(ImageListLayout, InsertLinesSitBetweenNeighbours)
{
    const OVImageListLayout L = grid(700, 500, 8);
    EXPECT_EQ(L.insertLineType(), 1);
    const COVPointEx o1 = L.itemPoint(1);
    // Vertical line, span 2b + gx = 17, width 5: centred in the gap on either side.
    EXPECT_EQ(*L.insertLineRect(1, 1, 5), COVRectEx(o1.x + 6 - 8.5 - 2.5, o1.y, 5, 148));
    EXPECT_EQ(*L.insertLineRect(1, 2, 5), COVRectEx(o1.x + 162 - 6 + 8.5 - 2.5, o1.y, 5, 148));
    EXPECT_FALSE(L.insertLineRect(1, 3, 5));
    // Item 0 draws the line before itself and item 3 the one after; both meet at the same gap.
    EXPECT_EQ(L.insertLineRect(0, 1, 5)->x, L.insertLineRect(1, 1, 5)->x);

    const OVImageListLayout column = grid(300, 2000, 3);
    EXPECT_EQ(column.insertLineType(), 0);
    const COVPointEx c1 = column.itemPoint(1);
    EXPECT_EQ(*column.insertLineRect(1, 1, 5), COVRectEx(c1.x, c1.y + 148 - 6 + 10 - 2.5, 162, 5));
    EXPECT_EQ(*column.insertLineRect(1, 2, 5), COVRectEx(c1.x, c1.y + 6 - 10 - 2.5, 162, 5));
}

TEST(ImageListLayout, ArrowStepsAndBands)
{
    const OVImageListLayout rows = grid(700, 500, 8);
    EXPECT_EQ(rows.directionStep(0xF700), -4);
    EXPECT_EQ(rows.directionStep(0xF701), 4);
    EXPECT_EQ(rows.directionStep(0xF702), -1);
    EXPECT_EQ(rows.directionStep(0xF703), 1);
    EXPECT_EQ(rows.directionStep('x'), 0);
    const OVImageListLayout columns = grid(2000, 700, 8, 0);
    ASSERT_EQ(columns.oneUnitItemCount(), 4);
    EXPECT_EQ(columns.directionStep(0xF700), -1);
    EXPECT_EQ(columns.directionStep(0xF701), 1);
    EXPECT_EQ(columns.directionStep(0xF702), -4);
    EXPECT_EQ(columns.directionStep(0xF703), 4);

    EXPECT_EQ(OVImageListLayout::bandRect(COVPointEx(50, 40), COVPointEx(10, 90)), COVRectEx(10, 40, 40, 50));
    // A band over the top-left corner area meets items 0 and 1 of the first row...
    EXPECT_EQ(rows.itemsInBand(COVRectEx(100, 400, 120, 20)), (std::vector<int64_t>{0, 1}));
    // ...one reaching into the second row adds 4 and 5...
    EXPECT_EQ(rows.itemsInBand(COVRectEx(100, 250, 120, 200)), (std::vector<int64_t>{0, 1, 4, 5}));
    // ...and one in a gap or a margin meets nothing.
    EXPECT_TRUE(rows.itemsInBand(COVRectEx(173, 400, 3, 20)).empty());
    EXPECT_TRUE(rows.itemsInBand(COVRectEx(0, 485, 700, 10)).empty());
    // One centred column: a band over its right half meets it.
    const OVImageListLayout column = grid(300, 2000, 3);
    EXPECT_EQ(column.itemsInBand(COVRectEx(180, 1900, 60, 20)), (std::vector<int64_t>{0}));
}

TEST(ImageListLayout, VisibilityAndScrollingToAnItem)
{
    OVImageListLayout L = grid(700, 400, 20); // 5 rows, document 40 + 5*148 + 4*8 = 812 high
    ASSERT_EQ(L.bounds.h, 812);
    const COVRectEx top(0, 812 - 400, L.content.w, 400);
    EXPECT_EQ(L.itemIsShow(0, top), 0);
    EXPECT_EQ(L.itemIsShow(12, top), -1); // further down
    const COVRectEx bottom(0, 0, L.content.w, 400);
    EXPECT_EQ(L.itemIsShow(0, bottom), 1); // before
    // Far edge: the item's bottom at the bottom of the visible area.
    EXPECT_EQ(L.showItemOrigin(12, 2), COVPointEx(0, L.itemPoint(12).y));
    // Near edge: the item's top at the top.
    EXPECT_EQ(L.showItemOrigin(4, 1).y, L.itemPoint(4).y - 400 + 148);
    // Never beyond the scroll range, never below its start.
    EXPECT_EQ(L.showItemOrigin(0, 2).y, 812 - 400);
    EXPECT_EQ(L.showItemOrigin(12, 1).y, 0);
}
