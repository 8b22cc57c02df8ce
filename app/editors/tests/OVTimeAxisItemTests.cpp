/*
 * Drives timeline slides and music clips with synthetic mouse and key events and checks what they
 * report, where they sit and how they are painted. The first half runs a single item against a
 * recorder that answers fixed layout numbers, so a gesture can be compared with an exact, ordered
 * log. The second half puts the items inside the whole timeline control, whose fake delegate
 * applies the steps, so the checks there look at the resulting times and pixels. Delegate data has
 * to be in place before the layout call, because item views take their geometry from it.
 */
#include "LVScrollView.h"
#include "OVTimeAxisAudioItemControl.h"
#include "OVTimeAxisControl.h"
#include "OVTimeAxisVideoItemControl.h"
#include "TimeAxisFakeDelegate.h"

#include "OVUITestSupport.h"

#include <LVContrast.h>
#include <OVUI/OVUIGeometry.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what an item reports; answers a fixed layout: track start (50, 40),
// height 80 (slides) or 50 (music), 10 ms per point, start 0.
struct ItemRecorder : OVTimeAxisVideoItemDelegate, OVTimeAxisAudioItemDelegate {
    // Compared as a whole vector in most checks, so an extra, missing or reordered report fails
    // the test. It is cleared between gestures.
    std::vector<std::string> log;
    // Milliseconds. At 10 ms per point a keep of 2000 makes the item 200 points wide, and a
    // picture of 1000 puts the slide's split line at 100. No callback changes them, so the item
    // keeps its size however many cut or move steps it reports.
    int64_t keep = 2000, picture = 1000;
    void say(const std::string& s) { log.push_back(s); }
    // A step is a magnitude plus a direction flag, not a signed time: 30 points to the left is
    // written "300 -".
    static std::string step(LVTime a, bool plus) { return std::to_string(a.getTime()) + (plus ? " +" : " -"); }

    // The comma operator logs first and then yields true, so the item is told that its request was
    // accepted.
    bool OVTimeAxisVideoItemDelegate_NoCut(OVTimeAxisVideoItemControl*) override { return say("NoCut"), true; }
    bool OVTimeAxisVideoItemDelegate_WillCut(OVTimeAxisVideoItemControl*) override { return say("WillCut"), true; }
    double OVTimeAxisVideoItemDelegat_getMaxShowWidth(OVTimeAxisVideoItemControl*) override { return 600; }
    bool OVTimeAxisVideoItemDelegate_cutEndItem(OVTimeAxisVideoItemControl*) override { return say("cutEnd"), true; }
    void OVTimeAxisVideoItemDelegate_VideoAdjust(LVTime a, bool plus, OVTimeAxisVideoItemControl*) override
    {
        say("adjust " + step(a, plus));
    }
    bool OVTimeAxisVideoItemDelegate_removeItem(OVTimeAxisVideoItemControl*) override { return say("remove"), true; }
    bool OVTimeAxisVideoItemDelegate_doubleClick(OVTimeAxisVideoItemControl*) override { return say("double"), true; }
    bool OVTimeAxisVideoItemDelegate_click(OVTimeAxisVideoItemControl*) override { return say("click"), true; }
    bool OVTimeAxisVideoItemDelegate_isSelect(OVTimeAxisVideoItemControl*) override { return false; }
    // In the logs checked below, cut is 0 for the start edge and 1 for the end edge. The flag says
    // whether the item gets longer, not which way the pointer went: pulling the start edge left
    // gives "+".
    void OVTimeAxisVideoItemDelegate_ItemCut(LVTime a, bool plus, int64_t cut, OVTimeAxisVideoItemControl*) override
    {
        say("cut " + std::to_string(cut) + " " + step(a, plus));
    }
    QImage OVTimeAxisVideoItemDelegate_getItemTransitionImage(OVTimeAxisVideoItemControl*) override { return {}; }
    QImage OVTimeAxisVideoItemDelegate_getItemVideoImage(OVTimeAxisVideoItemControl*) override { return {}; }
    // The y counts upwards from the bottom of the parent, unlike Qt's widget coordinates.
    COVPointEx OVTimeAxisVideoItemDelegate_getItemTrackStartPoint(OVTimeAxisVideoItemControl*) override
    {
        return {50, 40};
    }
    LVTime OVTimeAxisVideoItemDelegate_getItemPixelTime(OVTimeAxisVideoItemControl*) override { return LVTime(10); }
    LVTime OVTimeAxisVideoItemDelegate_getItemStartTime(OVTimeAxisVideoItemControl*) override { return LVTime(0); }
    double OVTimeAxisVideoItemDelegate_getItemHeight(OVTimeAxisVideoItemControl*) override { return 80; }
    LVTime OVTimeAxisVideoItemDelegate_getItemKeppTime(OVTimeAxisVideoItemControl*) override { return LVTime(keep); }
    LVTime OVTimeAxisVideoItemDelegate_getItemVideoTime(OVTimeAxisVideoItemControl*) override
    {
        return LVTime(picture);
    }
    void OVTimeAxisVideoItemDelegate_beginReorderDrag(OVTimeAxisVideoItemControl*) override { say("drag"); }

    bool OVTimeAxisAudioItemDelegate_itemNoCut(OVTimeAxisAudioItemControl*) override { return say("NoCut"), true; }
    bool OVTimeAxisAudioItemDelegate_itemWillCut(OVTimeAxisAudioItemControl*) override { return say("WillCut"), true; }
    // Expected on each music release, even after a plain click, while cutEnd and moveEnd are
    // expected only after a real drag. Slides have no such notice.
    bool OVTimeAxisAudioItemDelegate_itemMouseUpEnd(OVTimeAxisAudioItemControl*) override
    {
        return say("mouseUpEnd"), true;
    }
    bool OVTimeAxisAudioItemDelegate_itemMoveEnd(OVTimeAxisAudioItemControl*) override { return say("moveEnd"), true; }
    bool OVTimeAxisAudioItemDelegate_itemCutEnd(OVTimeAxisAudioItemControl*) override { return say("cutEnd"), true; }
    bool OVTimeAxisAudioItemDelegate_removeItem(OVTimeAxisAudioItemControl*) override { return say("remove"), true; }
    // Here the flag is a direction in time: "+" moves the clip later, "-" earlier.
    bool OVTimeAxisAudioItemDelegate_Move(LVTime a, bool plus, OVTimeAxisAudioItemControl*) override
    {
        say("move " + step(a, plus));
        return true;
    }
    bool OVTimeAxisAudioItemDelegate_doubleClick(OVTimeAxisAudioItemControl*) override { return say("double"), true; }
    bool OVTimeAxisAudioItemDelegate_click(OVTimeAxisAudioItemControl*) override { return say("click"), true; }
    bool OVTimeAxisAudioItemDelegate_isSelect(OVTimeAxisAudioItemControl*) override { return false; }
    void OVTimeAxisAudioItemDelegate_ItemCut(LVTime a, bool plus, int64_t cut, OVTimeAxisAudioItemControl*) override
    {
        say("cut " + std::to_string(cut) + " " + step(a, plus));
    }
    QString OVTimeAxisAudioItemDelegate_getItemAudioTitle(OVTimeAxisAudioItemControl*) override { return "Song"; }
    COVPointEx OVTimeAxisAudioItemDelegate_getItemTrackStartPoint(OVTimeAxisAudioItemControl*) override
    {
        return {50, 40};
    }
    LVTime OVTimeAxisAudioItemDelegate_getItemPixelTime(OVTimeAxisAudioItemControl*) override { return LVTime(10); }
    LVTime OVTimeAxisAudioItemDelegate_getItemStartTime(OVTimeAxisAudioItemControl*) override { return LVTime(0); }
    double OVTimeAxisAudioItemDelegate_getItemHeight(OVTimeAxisAudioItemControl*) override { return 50; }
    LVTime OVTimeAxisAudioItemDelegate_getItemKeppTime(OVTimeAxisAudioItemControl*) override { return LVTime(keep); }
};

// The tests create their item as a local in the test body, so it is destroyed before the recorder
// it reports to and before the parent window.
struct ItemFixture : ::testing::Test {
    QWidget parent;
    ItemRecorder rec;
    void SetUp() override
    {
        // The height of 200 enters the expected geometry, because item frames are measured from
        // the bottom edge of this widget.
        parent.resize(600, 200);
        parent.show();
    }
};

} // namespace

TEST_F(ItemFixture, SlideItemLaysOutHoversAndReportsItsGestures)
{
    OVTimeAxisVideoItemControl item;
    item.setDelegate(&rec);
    OVTimeAxisVideoItemView* view = item.m_videoItemView();
    view->setParent(&parent);
    view->show();
    // Lays the item out at once, without turning the event loop, so the delegate must already be
    // set.
    item.flush();
    // 2000 ms at 10 ms per point: 200 wide at x 50; 3 inside the 80 band above y 40.
    EXPECT_EQ(item.itemFrame(), COVRectEx(50, 43, 200, 74));
    // The flip from bottom-up to Qt's top-down: a frame at y 43 with height 74 starts 200 - 43 -
    // 74 = 83 below the top.
    EXPECT_EQ(view->geometry(), QRect(50, 200 - 43 - 74, 200, 74));

    // End edge: hover shows the resize cursor; the drag sends steps; the release the end notice.
    ovtest::mouseMove(view, {197, 37});
    // The pointer is 3 points inside the right edge at 200, which still counts as grabbing that
    // edge.
    EXPECT_EQ(view->cursor().shape(), Qt::SizeHorCursor);
    ovtest::mousePress(view, {197, 37});
    ovtest::mouseMove(view, {220, 37}, true);
    ovtest::mouseMove(view, {170, 37}, true);
    ovtest::mouseRelease(view, {170, 37});
    // Steps are measured from the edge at 200, not from the press at 197 or from the previous
    // move: 220 is 20 points out, so "200 +", and 170 is 30 points in, so "300 -". WillCut comes
    // from the hover and click from the press.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"WillCut", "click", "cut 1 200 +", "cut 1 300 -", "cutEnd", "NoCut"}));

    // Split line at 100 (1000 ms of picture).
    rec.log.clear();
    // One point right of the split line is close enough to grab it. Steps again count from the
    // line itself: 120 gives 20 points, "200 +", and 90 gives 10 points, "100 -".
    ovtest::mouseMove(view, {101, 37});
    ovtest::mousePress(view, {101, 37});
    ovtest::mouseMove(view, {120, 37}, true);
    ovtest::mouseMove(view, {90, 37}, true);
    ovtest::mouseRelease(view, {90, 37});
    EXPECT_EQ(rec.log,
              (std::vector<std::string>{"WillCut", "click", "adjust 200 +", "adjust 100 -", "cutEnd", "NoCut"}));

    // A plain click on the body: no end notice; a body drag past the drag distance starts the reorder drag.
    rec.log.clear();
    // This hover produces the first NoCut in the log; the second follows the release.
    ovtest::mouseMove(view, {50, 37});
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
    ovtest::click(view, {50, 37});
    EXPECT_EQ(rec.log, (std::vector<std::string>{"NoCut", "click", "NoCut"}));
    rec.log.clear();
    ovtest::mousePress(view, {50, 37});
    ovtest::mouseMove(view, {51, 37}, true); // within the drag distance
    // The distance is a platform setting, so the target is computed from it. The press is never
    // released here, which is why no closing NoCut is expected.
    ovtest::mouseMove(view, {50.0 + QApplication::startDragDistance() + 1, 37}, true);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"click", "drag"}));

    // Double click: a click, then the double click.
    rec.log.clear();
    ovtest::doubleClick(view, {50, 37});
    // The other entries of the sequence are left open; what matters is a single double-click
    // report with a click ahead of it.
    EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "double"), 1);
    EXPECT_EQ(rec.log.front(), "click");

    // Delete once gives one removal; a letter nothing.
    rec.log.clear();
    ovtest::keyPress(view, Qt::Key_Delete);
    ovtest::keyPress(view, Qt::Key_A);
    // Backspace removes just as Delete does, so three keys give two removals.
    ovtest::keyPress(view, Qt::Key_Backspace);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"remove", "remove"}));
}

TEST_F(ItemFixture, MusicItemEdgesMovesAndTheirEndNotices)
{
    // Must be set before flush(), which reads the length for the layout.
    rec.keep = 4000;
    OVTimeAxisAudioItemControl item;
    item.setDelegate(&rec);
    OVTimeAxisAudioItemView* view = item.m_itemView();
    view->setParent(&parent);
    view->show();
    item.flush();
    // 4000 ms at 10 ms per point is 400 wide, and a 50 high track less 3 on both sides leaves 44.
    EXPECT_EQ(item.itemFrame(), COVRectEx(50, 43, 400, 44));

    // Positions are x values inside the 400 wide view. Edge drags count from the edge, 0 or 400,
    // while moves count from the press: 100 to 130 is "300 +". Dragging the end edge to -100 would
    // be 500 points, or 5000 ms, but the step stops at the clip's whole length, 4000.
    struct Case {
        const char* name;
        double from, to;
        std::vector<std::string> log;
    } cases[] = {
        {"start edge out", 3, -20, {"WillCut", "click", "cut 0 200 +", "cutEnd", "mouseUpEnd", "NoCut"}},
        {"start edge in", 3, 15, {"WillCut", "click", "cut 0 150 -", "cutEnd", "mouseUpEnd", "NoCut"}},
        {"end edge out", 398, 450, {"WillCut", "click", "cut 1 500 +", "cutEnd", "mouseUpEnd", "NoCut"}},
        {"end edge past the start", 398, -100, {"WillCut", "click", "cut 1 4000 -", "cutEnd", "mouseUpEnd", "NoCut"}},
        {"move later", 100, 130, {"NoCut", "click", "move 300 +", "moveEnd", "mouseUpEnd", "NoCut"}},
        {"move earlier", 100, 90, {"NoCut", "click", "move 100 -", "moveEnd", "mouseUpEnd", "NoCut"}},
        {"plain click", 100, 100, {"NoCut", "click", "mouseUpEnd", "NoCut"}},
    };
    // The rows can share one item because the recorder never applies a step, so the clip is back
    // to the same layout for the next row.
    for (const Case& c : cases) {
        rec.log.clear();
        // The hover belongs to the row: it yields the leading WillCut or NoCut, so the log is
        // cleared before it.
        ovtest::mouseMove(view, {c.from, 20});
        ovtest::mousePress(view, {c.from, 20});
        // The plain click row sends no move, so neither a step nor moveEnd may appear.
        if (c.to != c.from)
            ovtest::mouseMove(view, {c.to, 20}, true);
        ovtest::mouseRelease(view, {c.to, 20});
        EXPECT_EQ(rec.log, c.log) << c.name;
    }
    rec.log.clear();
    ovtest::keyPress(view, Qt::Key_Delete);
    ovtest::keyPress(view, Qt::Key_X);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"remove"}));
}

// ---- through the widget ------------------------------------------------------------------

namespace {

// Unlike the recorder, the fake delegate here stores the changes, so a step alters the times the
// next step starts from.
struct WidgetFixture : ::testing::Test {
    QWidget window;
    OVTimeAxisControl control;
    TimeAxisFakeDelegate fake;
    void SetUp() override
    {
        window.resize(800, 300);
        control.m_viewBack()->setParent(&window);
        control.m_viewBack()->setGeometry(0, 0, 800, 300);
        window.show();
    }
    // Fill the fake's slides and clips before calling this: the tests index the item lists right
    // after it returns.
    void start()
    {
        control.setDelegate(&fake);
        // Lays out immediately instead of waiting for the event loop; the loop is then turned once
        // to deliver events still pending.
        control.layoutNow();
        ovtest::processEvents();
    }
    // The pointer at x of the ruler, as a position in the view now under it.
    static QPointF at(QWidget* view, double rulerX, double y) { return QPointF(rulerX - view->x(), y); }
};

} // namespace

// Guards against counting travel twice when several mouse moves arrive before the items are laid
// out again.
TEST_F(WidgetFixture, StepsWithoutALayoutBetweenAddUpToThePointersTravel)
{
    fake.slides.assign(1, {});
    fake.clips = {{1000, 3000, 1}};
    start();
    // Music move: two moves of 30 points each before the event loop turns.
    QWidget* music = control.audioItems()[0]->m_itemView();
    // Kept as a ruler position and converted to view coordinates for each event, since the view
    // may move under the pointer. If the view had gone from 150 to 180, ruler x 310 would be 130
    // inside it, not 160.
    const double x0 = music->x() + 100;
    ovtest::mouseMove(music, at(music, x0, 20));
    ovtest::mousePress(music, at(music, x0, 20));
    ovtest::mouseMove(music, at(music, x0 + 30, 20), true);
    ovtest::mouseMove(music, at(music, x0 + 60, 20), true);
    ovtest::mouseRelease(music, at(music, x0 + 60, 20));
    // 60 points of travel are 600 ms. If the second move counted again from the press, it would
    // add 600 to the first 300 and the clip would start at 1900.
    EXPECT_EQ(fake.clips[0].start, 1000 + 600);

    // Slide end edge: out by 20 points twice.
    QWidget* slide = control.videoItems()[0]->m_videoItemView();
    const double edge = slide->x() + slide->width() - 2;
    ovtest::mouseMove(slide, at(slide, edge, 30));
    ovtest::mousePress(slide, at(slide, edge, 30));
    ovtest::mouseMove(slide, at(slide, edge + 20, 30), true);
    ovtest::mouseMove(slide, at(slide, edge + 40, 30), true);
    // The first move brings the edge 18 points out and the second 20 more, so the steps are 180
    // and 200 ms.
    ovtest::mouseRelease(slide, at(slide, edge + 40, 30));
    // The edge follows the pointer: it was grabbed 2 points inside, so it moved out by 38.
    EXPECT_EQ(fake.slides[0].picture, 2000 + 380);
    EXPECT_NE(std::find(fake.log.begin(), fake.log.end(), "cutEnd 0 0"), fake.log.end());
}

TEST_F(WidgetFixture, SlideDragStartsOurReorderDataAndLeavesTheClipboardAlone)
{
    fake.slides.assign(3, {});
    start();
    // Known text is placed first, so a drag that used the clipboard to carry its data would show
    // up in the last check.
    QApplication::clipboard()->setText("the user's text");
    // Starts as null, so the identity check fails if the starter is never called.
    const void* identity = nullptr;
    // Replaces the real drag, which would run its own event loop and wait for a drop. The lambda
    // holds identity by reference, so it may only be called while this test body is running.
    control.setReorderDragStarter([&](QWidget*, const void* id) {
        identity = id;
        return Qt::IgnoreAction;
    });
    QWidget* view = control.videoItems()[1]->m_videoItemView();
    ovtest::mouseMove(view, {60, 30});
    ovtest::mousePress(view, {60, 30});
    ovtest::mouseMove(view, {90, 30}, true);
    // The identity is the address of the item control, not its index or its view. A reorder drag
    // is later matched against the slides by this pointer.
    EXPECT_EQ(identity, control.videoItems()[1]);
    EXPECT_EQ(QApplication::clipboard()->text(), "the user's text");
}

TEST_F(WidgetFixture, HoverOnAnEdgeHidesThePlayHeadAndDeleteRemovesOnce)
{
    fake.slides.assign(2, {});
    fake.clips = {{0, 2000, 1}};
    start();
    QWidget* view = control.videoItems()[0]->m_videoItemView();
    // Two points inside the right edge is the resize zone; moving on to the body at 50 must bring
    // the play head back.
    ovtest::mouseMove(view, {double(view->width() - 2), 30});
    EXPECT_FALSE(control.playLineView()->isVisible());
    ovtest::mouseMove(view, {50, 30});
    EXPECT_TRUE(control.playLineView()->isVisible());
    ovtest::click(view, {50, 30});
    ovtest::keyPress(view, Qt::Key_Delete);
    ovtest::keyPress(view, Qt::Key_Q);
    // Delete gives exactly one removal and the letter adds none.
    EXPECT_EQ(std::count(fake.log.begin(), fake.log.end(), "remove"), 1);
    // The click being first also shows that the hovers before it left no entry in the fake's log.
    EXPECT_EQ(fake.log.front(), "click 0 0");
}

TEST_F(WidgetFixture, RenderedTimelineShowsSlidesTransitionMusicAndPlayHead)
{
    // Picture time, transition time and selected flag. The first slide lasts 2000 + 1000 ms, so it
    // is 300 points wide and the second starts at 50 + 300 = 350.
    fake.slides = {{2000, 1000, false}, {1500, 0, true}};
    fake.clips = {{500, 3000, 1, true, "Summer song"}};
    // Puts the play head's line at 50 + 1200 / 10 = 170.
    fake.seek = 1200;
    fake.picture = QImage(100, 75, QImage::Format_ARGB32);
    // Flat, distinct colours let a single pixel tell which part was painted there.
    fake.picture.fill(QColor(200, 60, 40));
    fake.transitionPicture = QImage(60, 60, QImage::Format_ARGB32);
    fake.transitionPicture.fill(QColor(60, 160, 220));
    start();
    const QImage image = ovtest::renderWidget(control.m_viewBack());
    ovtest::saveRendering(image, "OVTimeAxisControl");
    // Frames are relative to the parent widget but serve below as image coordinates, which fits
    // only while the timeline is not scrolled.
    const auto frameOf = [&](QWidget* w) { return w->geometry(); };
    const QRect s0 = frameOf(control.videoItems()[0]->m_videoItemView());
    const QRect s1 = frameOf(control.videoItems()[1]->m_videoItemView());
    const QRect m0 = frameOf(control.audioItems()[0]->m_itemView());
    EXPECT_EQ(s0, QRect(50, 33, 300, 74));
    EXPECT_EQ(s1.x(), 350);
    EXPECT_EQ(image.pixel(60, 40), QColor(200, 60, 40).rgba());   // the picture tile
    // The picture part ends at 50 + 200 = 250, so x 330 lies in the transition part, which runs to
    // 350.
    EXPECT_EQ(image.pixel(330, 70), QColor(60, 160, 220).rgba());  // the transition tile
    // At x 200 this is still inside the picture part but right of the tile, so the picture must
    // not be stretched or repeated across it.
    EXPECT_EQ(image.pixel(s0.x() + 150, s0.y() + 5), QColor(16, 16, 16).rgba()); // beside the tile
    EXPECT_EQ(image.pixel(s1.x() + 50, s1.y()), QColor(234, 173, 14).rgba());    // selected border
    EXPECT_EQ(image.pixel(s0.x() + 150, s0.y()), QColor(100, 100, 100).rgba()); // unselected border
    EXPECT_EQ(image.pixel(m0.x() + 100, m0.y()), QColor(234, 173, 14).rgba());
    // The chosen clip's gradient keeps its teal, darkened so its white name reads.
    const QRgb music = image.pixel(m0.x() + 250, m0.y() + 3);
    EXPECT_LT(qRed(music), 40);
    // Hue is compared with a small tolerance because the gradient and the darkening change the
    // shade, not the colour family.
    EXPECT_NEAR(QColor(music).hslHue(), QColor(0, 174, 166).hslHue(), 3);
    EXPECT_GE(contrastRatio(Qt::white, QColor(music)), 5.3);
    // The box is centred on the line at 170; 37 points to the right is near its edge, clear of the
    // time text.
    EXPECT_EQ(image.pixel(50 + 120 + 37, 26), QColor(255, 255, 0).rgba()); // the play head's box
    EXPECT_EQ(image.pixel(50 + 120, 200), QColor(255, 0, 0).rgba());        // its line
    // Setting the alpha bits changes nothing only if they are already full, so equality proves the
    // pixel opaque whatever its colour.
    EXPECT_EQ(image.pixel(25, 60), image.pixel(25, 60) | 0xFF000000u);       // header column opaque
}
