#include "OVTimeAxisLayout.h"

#include <gtest/gtest.h>

namespace L = OVTimeAxisLayout;

TEST(OVTimeAxisLayout, RulerTicksLabelsAndMapping)
{
    struct Case {
        const char* name;
        double width, markX, visible;
        int64_t pixel, unit;
        double firstX, step;
        QString firstLabel;
        double secondLabelX;
        QString secondLabel;
    } cases[] = {
        // Empty slideshow in 600 wide: ticks from 50 every 10, a label a second.
        {"default", 600, 0, 600, 10, 100, 50, 10, "00:00:00", 150, "00:00:01"},
        // The widest zoom: a tick every 10 points, whole minutes every 100.
        {"minutes", 600, 0, 600, 600, 6000, 50, 10, "00:00:00", 150, "00:01:00"},
        // Scrolled by 1000: nothing left of 1000 is drawn.
        {"scrolled", 6150, 1000, 600, 10, 100, 1000, 10, "00:00:10", 1050, "00:00:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ticks = L::ticks(c.width, c.pixel, c.unit, c.markX, c.visible);
        ASSERT_GE(ticks.size(), 12u);
        EXPECT_EQ(ticks[0].x, c.firstX);
        EXPECT_EQ(ticks[1].x - ticks[0].x, c.step);
        EXPECT_LE(ticks.back().x, c.markX + c.visible + 10);
        std::vector<const L::Tick*> labelled;
        for (const L::Tick& t : ticks)
            if (!t.label.isEmpty())
                labelled.push_back(&t);
        ASSERT_GE(labelled.size(), 2u);
        EXPECT_EQ(labelled[0]->label, c.firstLabel);
        EXPECT_EQ(labelled[0]->length, L::kLongTick);
        if (QString(c.name) != "scrolled") {
            EXPECT_EQ(labelled[1]->x, c.secondLabelX);
            EXPECT_EQ(labelled[1]->label, c.secondLabel);
        }
    }
    // Tick lengths: every tenth long, every fifth middle, the rest short.
    const auto t = L::ticks(600, 10, 100, 0, 600);
    EXPECT_EQ(t[5].length, L::kMidTick);
    EXPECT_EQ(t[3].length, L::kShortTick);

    EXPECT_EQ(L::xForTime(1000, 10), 150);
    EXPECT_EQ(L::timeForX(153.99, 10), 1039);
    EXPECT_EQ(L::rulerLabel(3723000), "01:02:03");
    EXPECT_EQ(L::playHeadLabel(12345), "00:00:12.345");
}

TEST(OVTimeAxisLayout, NeededSizeAndScrollers)
{
    const double tracks = 80 + 50;
    struct Case {
        const char* name;
        COVSizeEx need, visible;
        COVSizeEx size;
        bool horizontal, vertical;
    } cases[] = {
        {"empty", L::neededSize(0, 10, tracks), {600, 400}, {600, 400}, false, false},
        {"60 s", L::neededSize(60000, 10, tracks), {600, 400}, {6150, 385}, true, false},
        {"60 s, tall", L::neededSize(60000, 10, 480), {600, 400}, {6150, 510}, true, true},
        // Fits across until the vertical scroller takes its room.
        {"tall, narrow", {590, 510}, {600, 400}, {590, 510}, true, true},
        {"tall only", {500, 510}, {600, 400}, {585, 510}, false, true},
    };
    EXPECT_EQ(L::neededSize(0, 10, tracks), COVSizeEx(150, 160));
    EXPECT_EQ(L::neededSize(60000, 10, tracks).w, 6150);
    for (const Case& c : cases) {
        const L::ScrollFit f = L::fitScroll(c.need, c.visible);
        EXPECT_EQ(f.size, c.size) << c.name;
        EXPECT_EQ(f.horizontal, c.horizontal) << c.name;
        EXPECT_EQ(f.vertical, c.vertical) << c.name;
    }
}

TEST(OVTimeAxisLayout, TracksAndInsertIndexes)
{
    const std::vector<double> heights{80, 50, 50};
    const double H = 400;
    EXPECT_EQ(L::trackPoint(0, H, heights), COVPointEx(50, 290));
    EXPECT_EQ(L::trackPoint(1, H, heights), COVPointEx(50, 240));
    struct Hit {
        COVPointEx p;
        double markX;
        int64_t track;
    } hits[] = {
        {{100, 300}, 0, 0},  {{100, 290}, 0, 0}, // the border of tracks 0 and 1 belongs to 0
        {{100, 289}, 0, 1},  {{100, 200}, 0, 2},
        {{50, 300}, 0, -1},  // left of time 0
        {{1020, 300}, 1000, -1}, // under the header column
        {{1060, 300}, 1000, 0},
        {{100, 380}, 0, -1}, // the ruler band
        {{100, 100}, 0, -1}, // below the last track
    };
    for (const Hit& h : hits)
        EXPECT_EQ(L::trackIndexAt(h.p, h.markX, H, heights), h.track) << h.p.x << "," << h.p.y;

    const std::vector<L::SlideSpan> slides{{50, 100, true}, {150, 100, true}, {250, 150, true}, {400, 50, false}};
    struct Insert {
        double x;
        int64_t index;
    } inserts[] = {{60, 0}, {99, 0}, {100, 1}, {160, 1}, {230, 2}, {330, 3}, {390, 3}, {1000, 3}};
    for (const Insert& i : inserts)
        EXPECT_EQ(L::insertIndexAt(i.x, slides), i.index) << i.x;
    EXPECT_EQ(L::insertIndexAt(10, {}), 0);
}

TEST(OVTimeAxisLayout, PlayHeadHeaderIconAndItemFrames)
{
    const COVRectEx head = L::playHeadFrame(12345, 10, 50, 300);
    EXPECT_EQ(head, COVRectEx(1244.5, 0, 80, 300));
    EXPECT_EQ(head.x + head.w / 2, 1284.5);
    EXPECT_EQ(L::playBoxY(300), 272); // on the ruler's base line
    // The box is centred on its line but held within the part in sight while the line is there.
    const struct {
        double lineX, left, right, boxX;
    } boxes[] = {
        {1284.5, 50, 4000, 1244.5}, // in the middle
        {50, 50, 4000, 50},         // time 0, right of the header column
        {80, 50, 4000, 50},
        {3990, 50, 4000, 3920},     // at the right end
        {60, 50, 100, 50},          // a view narrower than the box: its start shows
        {20, 50, 4000, -20},        // the line under the header column: the box goes with it
        {4100, 50, 4000, 4060},     // right of the part in sight
    };
    for (const auto& b : boxes)
        EXPECT_EQ(L::playBoxX(b.lineX, b.left, b.right), b.boxX) << b.lineX << " in " << b.left << ".." << b.right;
    // A square icon in the 45 x 20 box of a 50 x 80 track header: 20 x 20, centred.
    EXPECT_EQ(L::fitIcon({32, 32}, {0, 100, 50, 80}, {45, 20}), COVRectEx(15, 130, 20, 20));
    // A wide one keeps the box's width and loses height.
    EXPECT_EQ(L::fitIcon({90, 20}, {0, 0, 50, 30}, {45, 20}), COVRectEx(2.5, 10, 45, 10));

    EXPECT_EQ(L::itemFrame({50, 40}, 80, 10, 2505, 1500), COVRectEx(200, 43, 250, 74));
    EXPECT_EQ(L::itemFrame({50, 120}, 50, 10, 4009, 3000), COVRectEx(350, 123, 400, 44));
}

TEST(OVTimeAxisLayout, PictureTransitionAndTitleTiles)
{
    const COVSizeEx thumb(100, 75);
    auto tiles = L::pictureTiles(300, {0, 0, 600, 74}, thumb);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].x, 3);
    EXPECT_NEAR(tiles[0].w, 94.67, 0.01);
    tiles = L::pictureTiles(500, {0, 0, 600, 74}, thumb);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_NEAR(tiles[1].x, 297.67, 0.01);
    EXPECT_TRUE(L::pictureTiles(5, {0, 0, 600, 74}, thumb).empty()); // no room left of the split

    // Transition tiles run from the right end toward the split line.
    tiles = L::transitionTiles(300, {0, 0, 500, 74}, thumb);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_NEAR(tiles[0].x, 500 - 3 - 94.67, 0.01);
    tiles = L::transitionTiles(100, {0, 0, 800, 74}, thumb);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_NEAR(tiles[1].x, tiles[0].x - 294.67, 0.01);
    EXPECT_TRUE(L::transitionTiles(500, {0, 0, 500, 74}, thumb).empty()); // no transition

    EXPECT_EQ(L::titleTiles(120, 700), (std::vector<double>{3, 323}));
    EXPECT_EQ(L::titleTiles(120, 50), (std::vector<double>{3}));
}

TEST(OVTimeAxisLayout, DragStepsAndHoverZones)
{
    struct Step {
        const char* name;
        double offset;
        int64_t pixel, keep;
        int64_t amount;
        bool isPlus;
    } steps[] = {
        {"end edge out by 20", 100 - 120, 10, 1000, 200, true},
        {"end edge in by 30", 100 - 70, 10, 1000, 300, false},
        {"end edge past the start", 100 - -50, 10, 1000, 1000, false},
        {"no movement", 0, 10, 1000, 0, true},
        {"split later", 60 - 80, 10, 1000, 200, true},
        {"split earlier", 60 - 50, 10, 1000, 100, false},
        {"music start edge out", -20, 10, 4000, 200, true},
        {"music start edge in", 15, 10, 4000, 150, false},
        {"music end edge out", 400 - 450, 10, 4000, 500, true},
        {"music end edge past the start", 400 - -100, 10, 4000, 4000, false},
    };
    for (const Step& s : steps)
        EXPECT_EQ(L::cutStep(s.offset, s.pixel, s.keep), std::make_pair(s.amount, s.isPlus)) << s.name;
    EXPECT_EQ(L::moveStep(130 - 100, 25), std::make_pair(int64_t(750), true));
    EXPECT_EQ(L::moveStep(90 - 100, 25), std::make_pair(int64_t(250), false));
    EXPECT_EQ(L::moveStep(0, 25), std::make_pair(int64_t(0), true));

    struct Zone {
        double x, split;
        int zone;
    } zones[] = {{96, 60, 1}, {100, 60, 1}, {57.5, 60, 2}, {62.5, 60, 2}, {63, 60, -1}, {50, 60, -1},
                 {97, 100, 1}, {94, 96, 2}};
    for (const Zone& z : zones)
        EXPECT_EQ(L::slideZone({z.x, 30}, 100, 74, z.split), z.zone) << z.x;
    EXPECT_EQ(L::slideZone({96, 80}, 100, 74, 60), -1); // above the item

    int cut = -1;
    EXPECT_EQ(L::musicZone({3, 10}, 100, 44, &cut), 1);
    EXPECT_EQ(cut, 0);
    EXPECT_EQ(L::musicZone({97, 10}, 100, 44, &cut), 1);
    EXPECT_EQ(cut, 1);
    EXPECT_EQ(L::musicZone({5, 10}, 10, 44, &cut), 1); // narrow clip: the end edge wins
    EXPECT_EQ(cut, 1);
    EXPECT_EQ(L::musicZone({50, 10}, 100, 44, &cut), -1);
    EXPECT_EQ(cut, 1); // unchanged
}
