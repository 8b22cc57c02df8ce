#include "LVScrollView.h"
#include "OVTimeAxisControl.h"
#include "OVTimeAxisLayout.h"
#include "TimeAxisFakeDelegate.h"

#include "OVUITestSupport.h"

#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVUIGeometry.h>

#include <QApplication>
#include <QClipboard>
#include <QDragLeaveEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

struct TimeAxisFixture : ::testing::Test {
    QWidget window;
    OVTimeAxisControl control;
    TimeAxisFakeDelegate fake;
    int object = 0;

    void SetUp() override
    {
        window.resize(600, 400);
        control.m_viewBack()->setParent(&window);
        control.m_viewBack()->setGeometry(0, 0, 600, 400);
        control.setSupportDragInTypes({OVDragTypeVideo, OVDragTypeAudio, OVDragTypeEffects});
        window.show();
    }
    void script(int slides, std::vector<TimeAxisFakeDelegate::Clip> clips = {})
    {
        fake.slides.assign(size_t(slides), {});
        fake.clips = std::move(clips);
        control.setDelegate(&fake);
        control.refresh();
        ovtest::processEvents();
    }
    OVTimeAxisView* ruler() const { return control.timeAxisView(); }
    double H() const { return ruler()->height(); }
    // A point of track i at time ms, in the ruler's lower-left coordinates.
    COVPointEx onTrack(int64_t i, int64_t ms) const
    {
        const COVPointEx p = ruler()->getTrackPoint(i);
        return COVPointEx(OVTimeAxisLayout::xForTime(ms, 10), p.y + 10);
    }
    std::unique_ptr<OVDragResourceData> resources(const char* type)
    {
        return std::make_unique<OVDragResourceData>(QString(type), QList<OVDraggedResource>{{&object, "r1"}});
    }
    std::unique_ptr<OVDragResourceData> reorder(const void* identity)
    {
        return std::unique_ptr<OVDragResourceData>(OVDragResourceData::createReorder(OVDragTypeTimelineVideo, identity));
    }
    bool logged(const std::string& s) const { return std::find(fake.log.begin(), fake.log.end(), s) != fake.log.end(); }
};

} // namespace

TEST_F(TimeAxisFixture, WithoutDelegateOnlyTheRulerAndNothingIsTaken)
{
    control.refresh();
    ovtest::processEvents();
    EXPECT_TRUE(control.videoItems().empty());
    EXPECT_TRUE(control.audioItems().empty());
    EXPECT_EQ(ruler()->size(), QSize(600, 400));
    auto data = resources(OVDragTypeVideo);
    EXPECT_EQ(control.dragUpdated(data.get(), {300, 300}), 0);
    EXPECT_FALSE(control.dragPerformed(data.get(), {300, 300}));
    EXPECT_EQ(control.getTrackIndexByPoint({300, 300}), -1);
    EXPECT_EQ(control.getPointAtInsertIndex({300, 300}, 0, 0), -1);
    const QImage image = ovtest::renderWidget(control.m_viewBack());
    EXPECT_EQ(image.pixel(305, 15), QColor(42, 42, 42).rgba()); // the ruler band between ticks
    EXPECT_EQ(image.pixel(300, 200), QColor(34, 34, 34).rgba());
}

TEST_F(TimeAxisFixture, PoolsShrinkFromTheFrontAndTheRestStandForTheFirstSources)
{
    script(5);
    ASSERT_EQ(control.videoItems().size(), 5u);
    const std::vector<OVTimeAxisVideoItemControl*> last(control.videoItems().begin() + 2, control.videoItems().end());
    fake.slides.resize(3);
    control.refresh();
    ovtest::processEvents();
    EXPECT_EQ(control.videoItems(), last);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(control.videoItems()[size_t(i)]->itemFrame().x, 50 + 200 * i) << i;
    // The ruler follows the shorter slideshow: 6000 ms need 750 points.
    EXPECT_EQ(ruler()->size(), QSize(750, 385));
}

TEST_F(TimeAxisFixture, TwoRefreshesInOneTurnLayOutOnce)
{
    script(2);
    const int passes = control.layoutPasses();
    control.refresh();
    control.refresh();
    EXPECT_EQ(control.layoutPasses(), passes); // nothing before the loop turns
    ovtest::processEvents();
    ovtest::processEvents();
    EXPECT_EQ(control.layoutPasses(), passes + 1);
}

TEST_F(TimeAxisFixture, OutsideDragsOffTheTracksAreRefusedWithTheMarkerOff)
{
    script(3, {{0, 3000, 1}});
    auto data = resources(OVDragTypeAudio);
    const COVPointEx good = onTrack(1, 1250);
    struct Case {
        const char* name;
        COVPointEx p;
        int scroll;
    } cases[] = {
        {"left of time 0", {50, good.y}, 0},
        {"header column", {310, good.y}, 300},
        {"ruler band", {300, 0}, 0},
        {"below the last track", {300, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Case k = c;
        if (QString(c.name) == "ruler band")
            k.p.y = H() - 10;
        control.scrollView()->horizontalScrollBar()->setValue(0);
        ASSERT_EQ(control.dragUpdated(data.get(), good), 1);
        EXPECT_TRUE(control.isShowingInsertLine());
        EXPECT_EQ(control.insertTime().getTime(), 1250); // music: exactly the pointer's time
        control.scrollView()->horizontalScrollBar()->setMaximum(2000);
        control.scrollView()->horizontalScrollBar()->setValue(k.scroll);
        EXPECT_EQ(control.dragUpdated(data.get(), k.p), 0);
        EXPECT_FALSE(control.isShowingInsertLine());
        EXPECT_EQ(control.insertTime().getTime(), 0);
    }
    // Not ours at all: raw bytes under the same name, or a foreign reorder form.
    QMimeData foreign;
    foreign.setData(OVDragTypeAudio, "r1");
    EXPECT_EQ(control.dragUpdated(&foreign, good), 0);
    QMimeData fakeReorder;
    const void* item = control.videoItems()[0];
    fakeReorder.setData(OVDragTypeTimelineVideo, QByteArray(reinterpret_cast<const char*>(&item), sizeof item));
    EXPECT_EQ(control.dragUpdated(&fakeReorder, onTrack(0, 100)), 0);
    EXPECT_FALSE(control.dragPerformed(&fakeReorder, onTrack(0, 100)));
    // A type nobody registered.
    control.clearSupportDragInType();
    EXPECT_EQ(control.dragUpdated(data.get(), good), 0);
}

TEST_F(TimeAxisFixture, SlideReorderMarksTheInsertPlaceAndDropsBesideTheSelectionDoNothing)
{
    script(5);
    auto drag = reorder(control.videoItems()[1]);
    // Left half of slide 3 (650..850): before it, the marker at the end of slide 2.
    EXPECT_EQ(control.dragUpdated(drag.get(), onTrack(0, 6500)), 2);
    EXPECT_EQ(control.videoInsertIndex(), 3);
    EXPECT_EQ(control.insertTime().getTime(), 6000);
    EXPECT_TRUE(control.isShowingInsertLine());
    // The right half of the last slide: after it.
    EXPECT_EQ(control.dragUpdated(drag.get(), onTrack(0, 9500)), 2);
    EXPECT_EQ(control.videoInsertIndex(), 5);
    EXPECT_EQ(control.insertTime().getTime(), 10000);

    // Slides 1 and 2 selected: dropping at 2 or 3 is beside the selection.
    fake.slides[1].selected = fake.slides[2].selected = true;
    for (int64_t at : {2500, 4500, 6500}) {
        ASSERT_EQ(control.dragUpdated(drag.get(), onTrack(0, at)), 2);
        EXPECT_FALSE(control.dragPerformed(drag.get(), onTrack(0, at)));
        EXPECT_EQ(control.videoInsertIndex(), -1);
        EXPECT_FALSE(control.isShowingInsertLine());
    }
    EXPECT_FALSE(logged("insert 2 0"));
    ASSERT_EQ(control.dragUpdated(drag.get(), onTrack(0, 8500)), 2);
    EXPECT_TRUE(control.dragPerformed(drag.get(), onTrack(0, 8500)));
    EXPECT_TRUE(logged("insert 4 0"));
    EXPECT_EQ(control.videoInsertIndex(), -1);

    // An identity that is not one of our slides is refused.
    int stranger = 0;
    auto other = reorder(&stranger);
    EXPECT_EQ(control.dragUpdated(other.get(), onTrack(0, 6500)), 0);
}

TEST_F(TimeAxisFixture, TransitionAndMusicMarkersAndResourceDrops)
{
    script(3, {{0, 3000, 1}});
    auto effect = resources(OVDragTypeEffects);
    fake.dragTransition = true;
    fake.transitionSlide = 1;
    fake.slides[1].picture = 1500;
    EXPECT_EQ(control.dragUpdated(effect.get(), onTrack(0, 2500)), 1);
    EXPECT_EQ(control.insertTime().getTime(), 2000 + 1500); // the end of slide 1's picture part
    EXPECT_TRUE(logged("willDrag 2500 0"));
    EXPECT_TRUE(control.dragPerformed(effect.get(), onTrack(0, 2500)));
    EXPECT_TRUE(logged("drop 2500 0"));
    EXPECT_FALSE(control.isShowingInsertLine());

    // A picture over the picture track: after the slide before the insert index.
    fake.dragTransition = false;
    auto video = resources(OVDragTypeVideo);
    EXPECT_EQ(control.dragUpdated(video.get(), onTrack(0, 3000)), 1);
    EXPECT_EQ(control.insertTime().getTime(), 3500);

    // Refused by the delegate: no marker.
    fake.accept = false;
    EXPECT_EQ(control.dragUpdated(video.get(), onTrack(0, 3000)), 0);
    EXPECT_FALSE(control.isShowingInsertLine());
    EXPECT_FALSE(control.dragPerformed(video.get(), onTrack(0, 3000)));
}

TEST_F(TimeAxisFixture, TrackBorderBelongsToTheUpperTrack)
{
    script(1, {{0, 1000, 1}});
    const COVPointEx border = ruler()->getTrackPoint(0);
    EXPECT_EQ(control.getTrackIndexByPoint({200, border.y}), 0);
    EXPECT_EQ(control.getTrackIndexByPoint({200, border.y - 0.5}), 1);
}

TEST_F(TimeAxisFixture, DragLeavingTheRulerSwitchesTheMarkerOff)
{
    script(2);
    auto video = resources(OVDragTypeVideo);
    ASSERT_EQ(control.dragUpdated(video.get(), onTrack(0, 500)), 1);
    ASSERT_TRUE(control.isShowingInsertLine());
    control.OVTimeAxisViewDelegate_dragExited(ruler()); // what the ruler's drag-leave handler sends
    EXPECT_FALSE(control.isShowingInsertLine());
    EXPECT_EQ(control.playLineView()->lineX(), 50); // back on the position (0)
}

TEST_F(TimeAxisFixture, RulerClicksSeekOnlyInTheBandRightOfTimeZero)
{
    script(2);
    ovtest::click(ruler(), QPointF(40, 10));
    ovtest::click(ruler(), QPointF(300, 200));
    EXPECT_TRUE(fake.log.empty());
    ovtest::click(ruler(), QPointF(153, 10));
    EXPECT_EQ(fake.log, (std::vector<std::string>{"seek 1030"}));
    ovtest::processEvents();
    EXPECT_EQ(control.playLineView()->lineX(), 153);
    // A press on the play head's line below its box reaches the ruler: it seeks there.
    OVTimeAxisPlayLineView* head = control.playLineView();
    const QPointF onLine(head->lineX() - head->x(), 29);
    EXPECT_TRUE(head->mask().contains(onLine.toPoint()));
    fake.log.clear();
    ovtest::mousePress(head, onLine);
    EXPECT_EQ(fake.log, (std::vector<std::string>{"seek 1030"}));
}

TEST_F(TimeAxisFixture, PlayHeadDragsSeekRelativelyAndNeverBelowZero)
{
    fake.seek = 12345;
    script(8);
    OVTimeAxisPlayLineView* head = control.playLineView();
    EXPECT_EQ(head->lineX(), 1284.5);
    EXPECT_EQ(head->geometry(), QRect(1244, 0, 81, int(H())));
    const QPointF box(40, 20); // inside the time box (13 to 28 from the top)
    ovtest::mousePress(head, QPointF(40, box.y()));
    ovtest::mouseMove(head, QPointF(43, box.y()), true);
    EXPECT_EQ(fake.log.back(), "seek 12375");
    EXPECT_EQ(head->lineX(), 1287.5); // re-placed at once
    ovtest::mouseRelease(head, QPointF(43, box.y()));

    fake.seek = 20;
    control.layoutNow();
    fake.log.clear();
    ovtest::mousePress(head, QPointF(40, box.y()));
    ovtest::mouseMove(head, QPointF(37, box.y()), true); // 30 ms back from 20: nothing
    EXPECT_TRUE(fake.log.empty());
    ovtest::mouseRelease(head, QPointF(37, box.y()));
}

// The play head's time box sits below the ruler's labels: at time 0 the
// first label ("00:00:00" right of time 0) reads as it does without the play head.
TEST_F(TimeAxisFixture, PlayHeadBoxLeavesTheRulerLabelsUncovered)
{
    for (const int64_t at : {int64_t(0), int64_t(1000)}) {
        SCOPED_TRACE(at);
        fake.seek = at;
        script(3);
        QWidget* head = control.playLineView();
        ASSERT_TRUE(head && head->isVisible());
        const QImage with = ovtest::renderWidget(control.m_viewBack());
        head->hide();
        const QImage without = ovtest::renderWidget(control.m_viewBack());
        head->show();
        // The label of the time, in the ruler band above the base line.
        const int x0 = int(OVTimeAxisLayout::xForTime(at, 10)) + 3;
        int labelPixels = 0;
        for (int y = 0; y < 13; ++y) // above the box's top
            for (int x = x0; x < x0 + 50; ++x) {
                if (qGray(without.pixel(x, y)) <= 150)
                    continue; // not the label's ink
                ++labelPixels;
                EXPECT_EQ(with.pixel(x, y), without.pixel(x, y)) << "label covered at " << x << ", " << y;
            }
        EXPECT_GT(labelPixels, 20) << "no label drawn there";
        // The box itself shows, in yellow, below the label (right of its text).
        EXPECT_EQ(with.pixel(int(OVTimeAxisLayout::xForTime(at, 10)) + 37, 26), QColor(255, 255, 0).rgba());
        // The whole box lies within the view, so the time reads whole ("00:00:00.000" at 0).
        // Its yellow starts right of the header column and spans the box's width.
        int left = -1, right = -1;
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, 26) == QColor(255, 255, 0).rgba()) {
                left = left < 0 ? x : left;
                right = x;
            }
        EXPECT_GE(left, int(OVTimeAxisLayout::kMarkWidth));
        EXPECT_GE(right - left, int(OVTimeAxisLayout::kPlayHeadWidth) - 3);
    }
}
