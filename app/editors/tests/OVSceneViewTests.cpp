/*
 * Checks the storyboard pane: the arithmetic of its strip, then the strip of slide cells and the
 * music list as they are filled, dropped on, clicked, typed into, scrolled and drawn. One fake
 * object is both data source and delegate, so a test changes its fields, lets the view redraw, and
 * reads back either the widgets or the log of delegate calls. Tests that depend on click or typing
 * delays run on a hand-driven clock and must advance it before they look at the log.
 */
#include "OVSceneGeometry.h"
#include "OVSceneVideoItemView.h"
#include "OVSceneVideoView.h"
#include "OVSceneView.h"

#include "LVTableView.h"
#include "OVKeyboardWalk.h"
#include "OVUITestSupport.h"

#include <OVUI/OVClock.h>
#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVUIGeometry.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// Answers from a few vectors and logs what the views tell it.
struct FakeScene : OVSceneSourceProtocol, OVSceneDelegateProtocol {
    int64_t videos = 3;
    int64_t musics = 2;
    // The strip's selection, kept here and not in the views: they ask for it through
    // OVSceneDelegate_ISSelect, and tests may set it directly without a log entry.
    std::set<int64_t> selected;
    QStringList log;
    QImage picture;
    bool acceptDrops = true;

    int64_t OVScene_numberVideoSource(OVSceneView*) override { return videos; }
    // Each slide has its own time, 1000 ms for slide 0 and 3000 ms for slide 2, so a field showing
    // the wrong slide's time is noticed.
    int64_t OVScene_videoKeepTime(int64_t i, OVSceneView*) override { return 1000 * (i + 1); }
    int64_t OVScene_TransitionKeepTime(int64_t, OVSceneView*) override { return 0; }
    QImage OVScene_imageVideoByIndex(int64_t, OVSceneView*) override { return picture; }
    QImage OVScene_imageTransitionByIndex(int64_t, OVSceneView*) override { return {}; }
    int64_t OVScene_numberMusicSource(OVSceneView*) override { return musics; }
    QString OVScene_musicNameByIndex(int64_t i, OVSceneView*) override { return QStringLiteral("song %1").arg(i); }
    int64_t OVScene_TrackNumberByIndex(int64_t, OVSceneView*) override { return 1; }
    // 1 h, 2 min, 3 s and 4 ms: 3600000 + 120000 + 3000 + 4, so each group of the time text has a
    // different digit.
    int64_t OVScene_MusicBeginTime(int64_t, OVSceneView*) override { return 3723004; }
    int64_t OVScene_MusicKeepTime(int64_t, OVSceneView*) override { return 5000; }

    Answer OVSceneDelegate_IsSupport(const QMimeData* m, int type, OVSceneView*) override
    {
        // Type 0 is the strip, which takes slides and transitions; other types mean the music
        // list. Only the format name is looked at, so data from another program passes here and
        // has to be turned away by the views.
        return acceptDrops && (type == 0 ? m->hasFormat(OVDragTypeVideo) || m->hasFormat(OVDragTypeEffects)
                                         : m->hasFormat(OVDragTypeAudio));
    }
    Answer OVSceneDelegate_IsTransitionSource(const QMimeData* m, OVSceneView*) override
    {
        return m->hasFormat(OVDragTypeEffects);
    }
    Answer OVSceneDelegate_InsetItem(const QMimeData*, int64_t index, int type, OVSceneView*) override
    {
        log << QStringLiteral("insert %1 %2").arg(index).arg(type);
        return true;
    }
    Answer OVSceneDelegate_ItemChangeInsert(int64_t slot, OVSceneView*, int) override
    {
        // Only logged: neither the slides nor the selection move, so a test can go on with the
        // same indexes.
        log << QStringLiteral("reorder %1").arg(slot);
        return true;
    }
    Answer OVSceneDelegate_ISSelect(int64_t i, OVSceneView*, int type) override
    {
        return type == 0 && selected.count(i) > 0;
    }
    std::optional<int64_t> OVSceneDelegate_GetLastSelect(OVSceneView*, int) override
    {
        // The highest selected index, not the one selected last, because the set is ordered; -1
        // when nothing is selected.
        return selected.empty() ? -1 : *selected.rbegin();
    }
    Answer OVSceneDelegate_SingleSelect(int64_t i, OVSceneView*, int type) override
    {
        log << QStringLiteral("select %1 %2").arg(i).arg(type);
        // A click in the music list must not disturb the strip's selection, so only type 0
        // replaces it.
        if (type == 0)
            selected = {i};
        return true;
    }
    Answer OVSceneDelegate_AddSelect(int64_t i, OVSceneView*, int) override
    {
        log << QStringLiteral("add %1").arg(i);
        selected.insert(i);
        return true;
    }
    Answer OVSceneDelegate_SelectRange(int64_t a, int64_t b, OVSceneView*, int) override
    {
        // The range is logged but not put into selected, unlike a single or an added selection.
        log << QStringLiteral("range %1 %2").arg(a).arg(b);
        return true;
    }
    Answer OVSceneDelegate_SelectAll(OVSceneView*, int) override
    {
        log << "all";
        return true;
    }
    Answer OVSceneDelegate_RemoveSelectItem(OVSceneView*, int) override
    {
        log << "remove selected";
        return true;
    }
    Answer OVSceneDelegate_DoubleClickItem(int64_t i, OVSceneView*, int type) override
    {
        // The selected count is logged along with the call, which shows whether the pending click
        // had already selected the slide when the double click arrived.
        log << QStringLiteral("double %1 %2 selected=%3").arg(i).arg(type).arg(selected.count(i));
        return true;
    }
    Answer OVSceneDelegate_ChangVideoKeepTime(int64_t ms, int64_t i, OVSceneView*) override
    {
        // False refuses the new time, so the stored one stays in force and the field has to show
        // it again after the next redraw.
        log << QStringLiteral("video time %1 %2").arg(ms).arg(i);
        return false;
    }
    Answer OVSceneDelegate_ChangTransitionKeepTime(int64_t ms, int64_t i, OVSceneView*) override
    {
        log << QStringLiteral("transition time %1 %2").arg(ms).arg(i);
        return false;
    }
};

// A shown view wired to its own fake scene. The scene is declared first and so destroyed last,
// because the view keeps using it as data source and delegate.
struct Views {
    FakeScene scene;
    std::unique_ptr<OVSceneView> view = std::make_unique<OVSceneView>();
    Views(int width = 1000, int height = 320)
    {
        view->setDataSource(&scene);
        view->setDelegate(&scene);
        view->resize(width, height);
        view->show();
        settle();
    }
    // Brings the widgets up to date after a change to the scene. The second pass handles what the
    // first one posted in turn.
    void settle()
    {
        view->setNeedsDisplay();
        ovtest::processEvents();
        ovtest::processEvents();
    }
    OVSceneVideoView* strip() const { return view->videoView(); }
};

// Puts the clock under the test's control before the body runs, so delayed clicks and commits
// happen only through advanceMs. The switch is shared by the whole process, hence the reset for
// the tests that follow.
class SceneClock : public ::testing::Test {
protected:
    void SetUp() override { OVClock::setManual(true); }
    void TearDown() override { OVClock::setManual(false); }
};

} // namespace

TEST(OVSceneGeometry, NumbersOfTheStripAndTheCell)
{
    EXPECT_EQ(ovscene::stripLength(0), 20);
    // Cells follow each other every 234 pixels. Slots change half a step along, at 118, while the
    // cell index changes after a whole step, at 234.
    EXPECT_EQ(ovscene::insertSlotAt(117), 0);
    EXPECT_EQ(ovscene::insertSlotAt(118), 1);
    EXPECT_EQ(ovscene::cellIndexAt(233), 0);
    EXPECT_EQ(ovscene::cellIndexAt(234), 1);
    // Six cells need 6 * 234 + 20 = 1424 pixels, more than the 1000 on view, so the strip keeps
    // its full length and scrolls.
    const ovscene::StripFit six = ovscene::fitStrip(6, 1000);
    EXPECT_EQ(six.width, 1424);
    EXPECT_TRUE(six.scroller);
    // Four cells need only 956 pixels; the strip is then widened to the 1000 on view and has no
    // scroller.
    const ovscene::StripFit four = ovscene::fitStrip(4, 1000);
    EXPECT_EQ(four.width, 1000);
    EXPECT_FALSE(four.scroller);
    EXPECT_FALSE(ovscene::fitStrip(0, 1000).scroller);

    const ovscene::CellLayout l = ovscene::cellLayout();
    // The gap left of the picture box and again between the two boxes, which puts the transition
    // box at 2 * 3.33 + 110 = 116.67.
    const double a = 10.0 / 3;
    EXPECT_DOUBLE_EQ(l.pictureBox.x, a);
    EXPECT_DOUBLE_EQ(l.pictureBox.y, 11);
    EXPECT_EQ(l.pictureBox.w, 110);
    EXPECT_DOUBLE_EQ(l.transitionBox.x, 2 * a + 110);
    EXPECT_NEAR(l.transitionBox.y + l.transitionBox.h, 111, 1e-9); // tops level
    EXPECT_DOUBLE_EQ(l.pictureField.x, a + 16);
    EXPECT_EQ(l.pictureField.y, 16);
    // The layout counts y upwards. With its top at 111 and a height of 81.82 the transition box
    // starts at 29.18, and its field stands 4 above that, at 33.18.
    EXPECT_NEAR(l.transitionField.y, 11 + 100 - 81.82 + 4, 1e-3);
    EXPECT_EQ(l.editButton, COVRectEx(168, 14, 15, 15));
    EXPECT_EQ(l.deleteButton, COVRectEx(185, 14, 15, 15));

    const COVRectEx area = ovscene::pictureArea(l.pictureBox);
    EXPECT_NEAR(area.w, 89.1, 0.01);
    EXPECT_NEAR(area.h, 71.1, 0.01);
    // The width decides: 89.1 / 400 is the smaller scale, so the height becomes 100 * 0.22275 =
    // 22.3 and the rest is shared equally above and below.
    const COVRectEx fit = ovscene::fitPicture(QSizeF(400, 100), area);
    EXPECT_NEAR(fit.w, 89.1, 0.01);
    EXPECT_NEAR(fit.h, 22.3, 0.05);
    EXPECT_NEAR(fit.y - area.y, (area.h - fit.h) / 2, 1e-9);
    EXPECT_EQ(ovscene::timeString(3723004), "01:02:03.004");
    // Negative times are shown as zero, not with a sign.
    EXPECT_EQ(ovscene::timeString(-5), "00:00:00.000");
}

TEST(OVSceneView, StripFollowsTheDataSourceAndTheScroller)
{
    Views v;
    // Read from the widget, since a frame or the style may take some of the 1000 pixels.
    const int visible = v.strip()->viewport()->width();
    EXPECT_EQ(v.strip()->cellCount(), 3);
    EXPECT_FALSE(v.strip()->horizontalScrollerShown());
    EXPECT_EQ(v.strip()->strip()->width(), visible);
    // The 20 pixel margin plus one step of 234.
    EXPECT_EQ(v.strip()->cellAt(1)->x(), 254);
    v.scene.videos = 6;
    v.settle();
    EXPECT_EQ(v.strip()->cellCount(), 6);
    // A viewport wide enough for all six cells rightly has no scroller, so these checks hold only
    // for a narrower one.
    if (visible < 1424) {
        EXPECT_TRUE(v.strip()->horizontalScrollerShown());
        EXPECT_EQ(v.strip()->strip()->width(), 1424);
    }
    v.scene.videos = 0;
    v.settle();
    EXPECT_EQ(v.strip()->cellCount(), 0);
    EXPECT_FALSE(v.strip()->horizontalScrollerShown());
    // Music rows as the data source answers them.
    QAbstractItemModel* rows = v.view->musicView()->model();
    EXPECT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->index(1, 3).data().toString(), "song 1");
    EXPECT_EQ(rows->index(0, 5).data().toString(), "01:02:03.004");
}

// Hundreds of slides at once (a big drop): the strip is as long as all of
// them at once, the cells come over several turns of the event loop under a
// busy cursor, and then stand where and as they would had they come at once.
TEST(OVSceneView, ALongStripGetsItsCellsOverSeveralTurnsUnderABusyCursor)
{
    Views v(760, 320);
    const int n = 400;
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(30, 160, 220));
    v.scene.picture = picture;
    v.scene.videos = n;
    v.view->setNeedsDisplay();
    // Delivers posted events without running the event loop, so the strip is caught after its
    // first cells; settle() could carry the building further.
    QCoreApplication::sendPostedEvents();
    OVSceneVideoView* strip = v.strip();
    EXPECT_GE(strip->cellCount(), OVSceneVideoView::kCellsPerTurn);
    EXPECT_LT(strip->cellCount(), n);
    EXPECT_TRUE(strip->isBuildingCells());
    EXPECT_EQ(strip->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(strip->horizontalScrollerShown());
    // The length comes from the slide count, not from the cells made so far: 400 * 234 + 20 =
    // 93620 pixels, so the scroller has its final range from the start.
    EXPECT_EQ(strip->strip()->width(), static_cast<int>(ovscene::fitStrip(n, strip->viewport()->width()).width));

    // Stops the test on failure, because the lines below use cells that would not exist yet.
    ASSERT_TRUE(ovtest::waitUntil([&] { return !strip->isBuildingCells(); }, 60000));
    ASSERT_EQ(strip->cellCount(), n);
    // The busy cursor has to be unset, not replaced by an arrow; only then does the strip take its
    // parent's cursor again.
    EXPECT_FALSE(strip->testAttribute(Qt::WA_SetCursor));
    for (int i : {0, n / 2, n - 1}) {
        OVSceneVideoItemView* cell = strip->cellAt(i);
        EXPECT_EQ(cell->x(), static_cast<int>(ovscene::cellX(i))) << i;
        // Names count from 1, so the cell at index 399 is LVSceneSlide400.
        EXPECT_EQ(cell->objectName(), QStringLiteral("LVSceneSlide%1").arg(i + 1));
        EXPECT_EQ(cell->accessibleName(), QStringLiteral("Slide %1").arg(i + 1));
        // Asked relative to the strip, so a cell scrolled out of sight still counts as visible;
        // one that was never shown does not.
        EXPECT_TRUE(cell->isVisibleTo(strip->strip())) << i;
    }
    // The last cells, made last, are drawn as the first ones.
    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
    v.settle();
    const QImage image = ovtest::renderWidget(v.view.get(), Qt::black);
    ovtest::saveRendering(image, "storyboard_strip_end_of_400");
    // The layout counts y from the bottom of the cell and widgets count from the top, so the
    // rectangle is turned over within a height of 115.
    const QRectF area = OVFlipRect(ovscene::pictureArea(ovscene::cellLayout().pictureBox), 115);
    const QPoint last = strip->cellAt(n - 1)->mapTo(v.view.get(), area.center().toPoint());
    EXPECT_EQ(ovtest::pixelAt(image, last.x(), last.y()), 0xFF1EA0DCu);

    // Fewer slides again: the surplus goes at once.
    v.scene.videos = 3;
    v.settle();
    EXPECT_EQ(strip->cellCount(), 3);
    EXPECT_FALSE(strip->isBuildingCells());
}

TEST(OVSceneView, DropsOfOurDataOnlyAtTheirSlots)
{
    Views v;
    int a = 0;
    OVDragResourceData photos(OVDragTypeVideo, {{&a, "p"}});
    OVDragResourceData effects(OVDragTypeEffects, {{&a, "1001"}});
    OVSceneVideoView* strip = v.strip();
    // By position alone 1000 would be slot 4, which runs from 820 to 1053; three slides have slots
    // 0 to 3 only.
    EXPECT_EQ(strip->draggingUpdated(&photos, 1000), 1);
    EXPECT_EQ(strip->insertIndex(), 3); // past the last cell: slot 3, not 4
    EXPECT_TRUE(strip->performDragOperation(&photos));
    // A finished drop takes the insertion bar away, just as draggingExited does below.
    EXPECT_EQ(strip->insertIndex(), -1);
    // A transition lands on a cell and not between two: 5000 / 234 gives 21, which is held to the
    // last cell, 2.
    EXPECT_EQ(strip->draggingUpdated(&effects, 5000), 1);
    EXPECT_TRUE(strip->isInsertTransition());
    EXPECT_EQ(strip->insertIndex(), 2); // the last cell
    EXPECT_TRUE(strip->itemIsInsert(strip->cellAt(2)));
    strip->draggingExited();
    EXPECT_EQ(strip->insertIndex(), -1);
    // The transition was dragged out again without a drop, so only the photo drop has reached the
    // delegate.
    EXPECT_EQ(v.scene.log, QStringList{"insert 3 0"});

    // A drag with the same names from another program gets no bar and no drop.
    QMimeData foreign;
    foreign.setData(OVDragTypeVideo, QByteArray(8, '\x01'));
    // The fake scene would accept this data by its format name, so the 0 comes from the strip's
    // own check of the drag object.
    EXPECT_EQ(strip->draggingUpdated(&foreign, 300), 0);
    EXPECT_EQ(strip->insertIndex(), -1);
    EXPECT_FALSE(strip->performDragOperation(&foreign));
    QMimeData foreignAudio;
    foreignAudio.setData(OVDragTypeAudio, QByteArray(8, '\x01'));
    EXPECT_FALSE(v.view->validateMusicDrop(&foreignAudio));
    EXPECT_FALSE(v.view->acceptMusicDrop(&foreignAudio, 0));

    // An empty strip: a transition finds no target.
    v.scene.videos = 0;
    v.settle();
    // The kind of data is still accepted, hence 1, but there is no cell to mark and the drop
    // itself fails.
    EXPECT_EQ(strip->draggingUpdated(&effects, 10), 1);
    EXPECT_EQ(strip->insertIndex(), -1);
    EXPECT_FALSE(strip->performDragOperation(&effects));
}

TEST(OVSceneView, ReorderOfTheSelectedCellLeavesTheClipboardAlone)
{
    Views v;
    v.scene.videos = 6;
    v.settle();
    // Slots 3 and 4 are the two sides of cell 3. Dropping it on either would leave the order as it
    // is, so neither shows a bar nor calls the delegate.
    v.scene.selected = {3};
    OVSceneVideoView* strip = v.strip();
    QApplication::clipboard()->setText("the user's text");
    std::unique_ptr<OVDragResourceData> reorder(OVDragResourceData::createReorder(OVDragTypeSceneItem, strip));
    for (int slot : {3, 4}) {
        // The offset of 10 stays inside the slot: 3 * 234 + 10 = 712 lies in slot 3, which runs
        // from 586 to 819. The answer is 2 for a reorder, where an insertion gets 1.
        EXPECT_EQ(strip->draggingUpdated(reorder.get(), slot * 234 + 10), 2) << slot;
        EXPECT_EQ(strip->insertIndex(), -1) << slot;
        strip->performDragOperation(reorder.get());
    }
    EXPECT_EQ(strip->draggingUpdated(reorder.get(), 5 * 234 + 10), 2);
    EXPECT_EQ(strip->insertIndex(), 5);
    strip->performDragOperation(reorder.get());
    // A single entry proves that the two drops beside the cell were swallowed.
    EXPECT_EQ(v.scene.log, QStringList{"reorder 5"});
    // Another strip's cells are not ours to move.
    std::unique_ptr<OVDragResourceData> other(OVDragResourceData::createReorder(OVDragTypeSceneItem, &v));
    EXPECT_EQ(strip->draggingUpdated(other.get(), 5 * 234 + 10), 0);

    // The cell starts its drag through its own drag data.
    OVSceneVideoItemView* cell = strip->cellAt(3);
    bool ran = false;
    // The callback takes the place of the drag itself, so the test is not held up waiting for a
    // mouse release.
    cell->setDragRunner([&](OVSceneVideoItemView* c) {
        ran = true;
        EXPECT_TRUE(c->isDragging());
    });
    // A drag may start because cell 3 is selected; an unselected cell refuses the same movement,
    // as ClicksModifiersAndTheAnchor checks.
    EXPECT_TRUE(cell->mouseDragged(QPoint(10, 10), QPoint(40, 10)));
    EXPECT_TRUE(ran);
    EXPECT_EQ(QApplication::clipboard()->text(), "the user's text");
}

TEST(OVSceneView, MusicListReloadsAfterADragLeftIt)
{
    Views v;
    int a = 0;
    OVDragResourceData music(OVDragTypeAudio, {{&a, "m"}});
    EXPECT_TRUE(v.view->validateMusicDrop(&music));
    // While a drag is over the list the flag is down. A drag that leaves without a drop must raise
    // it again, or the list would go on showing its old rows.
    EXPECT_FALSE(v.view->isMusicReload());
    v.view->musicDragEnded(); // left without a drop
    EXPECT_TRUE(v.view->isMusicReload());
    v.scene.musics = 4;
    v.settle();
    EXPECT_EQ(v.view->musicView()->model()->rowCount(), 4);
    EXPECT_TRUE(v.view->acceptMusicDrop(&music, 1));
    // Row 1 and type 1, the music list.
    EXPECT_EQ(v.scene.log.last(), "insert 1 1");
}

TEST_F(SceneClock, ClicksModifiersAndTheAnchor)
{
    Views v;
    OVSceneVideoView* strip = v.strip();
    OVSceneVideoItemView* cell = strip->cellAt(1);
    // A click is held back for 100 ms so that a double click can still overtake it; nothing is
    // logged until the clock moves.
    cell->singleClick(Qt::NoModifier);
    EXPECT_TRUE(v.scene.log.isEmpty());
    OVClock::advanceMs(100);
    EXPECT_EQ(v.scene.log, QStringList{"select 1 0"});
    strip->cellAt(2)->singleClick(Qt::ControlModifier);
    OVClock::advanceMs(100);
    EXPECT_EQ(v.scene.log.last(), "add 2");
    // The Control click left {1, 2} selected, and the fake would name 2 as the last selection.
    // With {1} the Shift click on cell 2 has to start its range at 1.
    v.scene.selected = {1};
    strip->cellAt(2)->singleClick(Qt::ShiftModifier);
    OVClock::advanceMs(100);
    EXPECT_EQ(v.scene.log.last(), "range 1 2");
    EXPECT_EQ(strip->shiftAnchor(), 1);
    ovtest::keyPress(strip, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(v.scene.log.last(), "all");
    ovtest::keyPress(strip, Qt::Key_Backspace);
    EXPECT_EQ(v.scene.log.last(), "remove selected");
    // The anchor lives as long as Shift is held, so letting the key go has to reset it to -1.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(strip, &release);
    EXPECT_EQ(strip->shiftAnchor(), -1);

    // Press then move on an unselected cell: no drag; selected 100 ms later.
    v.scene.log.clear();
    v.scene.selected.clear();
    OVSceneVideoItemView* other = strip->cellAt(0);
    bool dragged = false;
    other->setDragRunner([&](OVSceneVideoItemView*) { dragged = true; });
    other->singleClick(Qt::NoModifier);
    // The click is still pending and the cell therefore not selected, which is why the movement
    // starts no drag. The refused drag must not cancel the click either.
    EXPECT_FALSE(other->mouseDragged(QPoint(5, 5), QPoint(60, 5)));
    EXPECT_FALSE(dragged);
    OVClock::advanceMs(100);
    EXPECT_EQ(v.scene.log, QStringList{"select 0 0"});

    // A double click fires the pending click first: the editor opens on a selected cell.
    v.scene.log.clear();
    v.scene.selected.clear();
    OVSceneVideoItemView* third = strip->cellAt(2);
    third->singleClick(Qt::NoModifier);
    third->doubleClick();
    EXPECT_EQ(v.scene.log, (QStringList{"select 2 0", "double 2 0 selected=1"}));
    // The double click used up the pending click; if its timer were still running, a second select
    // would appear here.
    OVClock::advanceMs(200);
    EXPECT_EQ(v.scene.log.size(), 2);
}

TEST_F(SceneClock, TimeFieldsSelectTheirCellAndKeepTypedValues)
{
    Views v;
    OVSceneVideoItemView* cell = v.strip()->cellAt(2);
    OVTimeEditView* field = cell->videoTimeEdit();
    // Slide 2 keeps 1000 * (2 + 1) ms.
    EXPECT_EQ(field->getValue(), 3000);
    // Item 2 is the seconds group. Unlike a click on the cell, a click in a field selects the cell
    // at once, without the clock being advanced.
    ovtest::click(field->getItemByType(2), QPointF(3, 3));
    EXPECT_EQ(v.scene.log, QStringList{"select 2 0"});
    EXPECT_TRUE(field->itemIsSelect(field->getItemByType(2)));
    ovtest::keyPress(field->getItemByType(2), Qt::Key_7);
    v.settle(); // a redraw while typing keeps the typed value
    EXPECT_EQ(field->getItemByType(2)->getValue(), 7);
    // Typing is committed after a second's pause: 7 in the seconds group makes 7000 ms for slide
    // 2.
    OVClock::advanceMs(1000);
    EXPECT_EQ(v.scene.log.last(), "video time 7000 2");
    v.settle(); // refused: the stored value shows again
    EXPECT_EQ(field->getValue(), 3000);
}

// Tab walks a cell's buttons and every group of its two duration fields;
// each shows the focus (the ring round the button or round the field, whose
// group Tab selects), and the strip keeps the focused control in sight.
TEST_F(SceneClock, TabWalksTheCellsControlsAndShowsWhereTheFocusIs)
{
    Views v;
    // Qt gives keyboard focus only to widgets of the active window.
    QApplication::setActiveWindow(v.view.get());
    QWidget* window = v.view->window();
    OVSceneVideoItemView* cell = v.strip()->cellAt(0);
    v.strip()->setFocus(Qt::MouseFocusReason);
    // At most 20 Tabs, so a broken tab order ends in the assertion below and not in an endless
    // loop.
    for (int i = 0; i < 20 && !cell->isAncestorOf(window->focusWidget()); ++i)
        ovtest::typeKey(window, Qt::Key_Tab);
    ASSERT_TRUE(cell->isAncestorOf(window->focusWidget())) << "Tab never reaches the first cell";
    // The cell has ten stops, two buttons and two fields of four groups each; twelve steps cover
    // them and run on into the next control.
    const std::vector<ovtest::FocusStop> stops = ovtest::tabWalk(window, 12);
    std::set<QString> visited;
    for (const ovtest::FocusStop& s : stops) {
        ASSERT_TRUE(s.control);
        if (!cell->isAncestorOf(s.control))
            break; // on to the next part of the pane
        visited.insert(s.control->objectName());
        // Compares pictures of the control with and without focus, so a focus that is set but not
        // drawn fails.
        EXPECT_GT(ovtest::differingPixels(s.focused, s.unfocused), 20) << s.control->objectName().toStdString();
    }
    // Six names for ten stops: both duration fields use the same four group names, so the set does
    // not tell the fields apart.
    const std::set<QString> expected{"LVSceneSlideDeleteButton", "LVSceneSlideEditButton", "OVTimeEditHours",
                                      "OVTimeEditMinutes",        "OVTimeEditSeconds",      "OVTimeEditMilliseconds"};
    EXPECT_EQ(visited, expected);
    // Back on the seconds of the slide's duration: selected, ringed, pictured.
    OVTimeEditView* field = cell->videoTimeEdit();
    field->getItemByType(2)->setFocus(Qt::TabFocusReason);
    ovtest::processEvents();
    EXPECT_TRUE(field->itemIsSelect(field->getItemByType(2)));
    ovtest::saveRendering(window->grab().toImage(), QStringLiteral("storyboard-focus"));
    field->setNoSelect();
}

// Keys go where the keyboard focus is. A click in a duration field's group
// gives that group the keys, though the click also selects the cell (which
// hands the strip the keyboard); no key typed there reaches the strip, so a
// Delete in a field never removes the slide.
TEST_F(SceneClock, AClickInADurationFieldGivesItTheKeyboard)
{
    Views v;
    QApplication::setActiveWindow(v.view.get());
    // One field of the cell, reached through a member pointer, and the log entry expected when its
    // typed value is committed.
    struct Field {
        OVTimeEditView* (OVSceneVideoItemView::*field)() const;
        const char* committed;
    };
    const Field fields[] = {{&OVSceneVideoItemView::videoTimeEdit, "video time 5000 1"},
                            {&OVSceneVideoItemView::transitionTimeEdit, "transition time 5000 1"}};
    for (const Field& f : fields) {
        SCOPED_TRACE(f.committed);
        v.scene.log.clear();
        v.scene.selected.clear();
        // Redraws the fields from the stored times, since the commit of the round before was
        // refused.
        v.settle();
        OVTimeEditView* field = (v.strip()->cellAt(1)->*f.field)();
        OVTimeEditViewItem* seconds = field->getItemByType(2);
        const long long before = field->getValue();
        ovtest::click(seconds, QPointF(3, 3));
        // The selection is logged straight away, so the strip has already had its chance to take
        // the focus when the next line checks who holds it.
        EXPECT_EQ(v.scene.log, QStringList{"select 1 0"});
        ASSERT_EQ(QApplication::focusWidget(), seconds);
        // Keys that the strip or the field might act on. Each is sent to whichever widget has the
        // focus, so a lost focus would show up in the log or in the next check.
        for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
                            Qt::Key_A}) {
            ovtest::keyPress(QApplication::focusWidget(), key);
            EXPECT_EQ(QApplication::focusWidget(), seconds) << "key " << key;
        }
        // On the strip this would select all slides.
        ovtest::keyPress(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        EXPECT_FALSE(v.scene.log.contains("remove selected")) << v.scene.log.join(", ").toStdString();
        EXPECT_FALSE(v.scene.log.contains("all"));
        // None of these keys may change the value or open an edit, otherwise the 5 typed next
        // would not start from an untouched field.
        EXPECT_EQ(field->getValue(), before);
        EXPECT_FALSE(field->isCurEdit());
        ovtest::keyPress(QApplication::focusWidget(), Qt::Key_5);
        EXPECT_EQ(seconds->getValue(), 5);
        // The stored 2000 ms of slide 1, or the 0 of its transition, becomes 5000 once the pause
        // is over.
        OVClock::advanceMs(1000);
        EXPECT_EQ(v.scene.log.last(), f.committed);
    }
    // A click on the cell itself gives the strip the keys again: Delete removes the selection.
    OVSceneVideoItemView* cell = v.strip()->cellAt(2);
    // This point lies in the picture, left of the buttons. The click is a delayed one again, so
    // the clock has to move before the selection is made.
    ovtest::click(cell, QPointF(60, 60));
    OVClock::advanceMs(100);
    ovtest::keyPress(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(v.scene.log.last(), "remove selected");
}

// The editor pane leaves the storyboard about 240 pixels: the strip keeps a
// row of cells and its scroller in sight above the music list, and the wheel
// either way (and a touchpad's sideways swipe) moves it. The cells pass the
// wheel on; a test's wheel event is not passed on, so it goes to the
// viewport here.
TEST(OVSceneView, ScrollerInSightAndTheWheelMovesTheStrip)
{
    // Placed as the editor pane places it: a child given its frame.
    QWidget pane; // outlives the view it holds
    // Destroyed before the pane, so the unique_ptr deletes the view and Qt takes it off its
    // parent. In the other order the pane would delete its child first and the unique_ptr would
    // delete it again.
    Views v;
    pane.resize(900, 237);
    v.view->setParent(&pane);
    v.view->setGeometry(0, 0, 900, 237);
    pane.show();
    v.scene.videos = 12;
    v.settle();
    ASSERT_EQ(v.view->height(), 237);
    QScrollBar* bar = v.strip()->horizontalScrollBar();
    ASSERT_TRUE(v.strip()->horizontalScrollerShown());
    ASSERT_TRUE(bar->isVisible());
    // All rectangles are mapped into the view's coordinates, since the scroller, the list and the
    // cells have different parents.
    const QRect scroller(bar->mapTo(v.view.get(), QPoint(0, 0)), bar->size());
    const QWidget* music = v.view->musicView();
    const QRect list(music->mapTo(v.view.get(), QPoint(0, 0)), music->size());
    EXPECT_FALSE(scroller.intersects(list)) << "the music list covers the scroller";
    EXPECT_TRUE(v.view->rect().contains(scroller));
    // Being marked visible is not enough: the whole bar must be free of clipping by the widgets
    // around it.
    EXPECT_EQ(bar->visibleRegion().boundingRect(), bar->rect());
    EXPECT_GE(list.height(), 60) << "the music list keeps its header and rows";
    const QRect cell(v.strip()->cellAt(0)->mapTo(v.view.get(), QPoint(0, 0)), v.strip()->cellAt(0)->size());
    EXPECT_LE(cell.bottom(), scroller.top());
    // Twelve cells make a strip of 2828 pixels; the scroller covers what does not fit in the
    // viewport.
    EXPECT_EQ(bar->maximum(), 12 * 234 + 20 - v.strip()->viewport()->width());

    // One wheel event and the way it should move the strip. Negative deltas, vertical or sideways,
    // go towards the end.
    struct Turn {
        QPoint pixels, angle;
        Qt::ScrollPhase phase;
        int direction; // +1: towards the end
    };
    const Turn turns[] = {
        {{}, {0, -120}, Qt::NoScrollPhase, 1},        {{}, {0, 120}, Qt::NoScrollPhase, -1},
        {{}, {-120, 0}, Qt::NoScrollPhase, 1},        {{}, {120, 0}, Qt::NoScrollPhase, -1},
        {{-40, 0}, {-80, 0}, Qt::ScrollUpdate, 1}, // a touchpad's swipe
    };
    // Starts in the middle, so there is room to move both ways and no turn is stopped by an end of
    // the range.
    bar->setValue(bar->maximum() / 2);
    for (const Turn& t : turns) {
        const int before = bar->value();
        QWidget* over = v.strip()->viewport();
        const QPointF at(300, 60);
        QWheelEvent wheel(at, over->mapToGlobal(at), t.pixels, t.angle, Qt::NoButton, Qt::NoModifier, t.phase, false);
        QApplication::sendEvent(over, &wheel);
        // Only the direction is compared, because the length of a step depends on the scroll
        // settings.
        EXPECT_EQ(bar->value() > before ? 1 : bar->value() < before ? -1 : 0, t.direction)
            << t.angle.x() << "," << t.angle.y();
    }
}

TEST(OVSceneView, RendersCellsInTheirColours)
{
    Views v(760, 320);
    // Four times as wide as high, so the fitted picture leaves free space above and below it in
    // the picture area.
    QImage picture(400, 100, QImage::Format_RGB32);
    picture.fill(QColor(30, 160, 220));
    v.scene.picture = picture;
    v.scene.selected = {1};
    int a = 0;
    OVDragResourceData effects(OVDragTypeEffects, {{&a, "1001"}});
    // 2 * 234 + 40 = 508 lies over cell 2. The drag is neither dropped nor ended, so the cell is
    // still marked when the view is drawn.
    v.strip()->draggingUpdated(&effects, 2 * 234 + 40);
    v.settle();
    const QImage image = ovtest::renderWidget(v.view.get(), Qt::black);
    ovtest::saveRendering(image, "storyboard_strip");
    const QPoint strip = v.strip()->strip()->mapTo(v.view.get(), QPoint(0, 0));
    // Reads a pixel given in a cell's own coordinates, counted from its top left corner.
    auto at = [&](int cell, int x, int y) {
        const QPoint origin = v.strip()->cellAt(cell)->mapTo(v.view.get(), QPoint(0, 0));
        return ovtest::pixelAt(image, origin.x() + x, origin.y() + y);
    };
    // Five pixels in is still the 20 pixel margin before the first cell, so this is the strip's
    // own background.
    EXPECT_EQ(ovtest::pixelAt(image, strip.x() + 5, strip.y() + 5), 0xFF222222u);
    EXPECT_EQ(at(1, 150, 100), 0xFFE9AC2Bu); // selected
    EXPECT_EQ(at(2, 150, 100), 0xFF414141u); // transition target
    // The picture, fitted and centred in the picture area.
    const ovscene::CellLayout l = ovscene::cellLayout();
    const QRectF area = OVFlipRect(ovscene::pictureArea(l.pictureBox), 115);
    EXPECT_EQ(at(0, int(area.center().x()), int(area.center().y())), 0xFF1EA0DCu);
    // The picture is about 22 pixels high in an area of 71 and begins some 24 below its top, so 2
    // pixels down is still the black around it.
    EXPECT_EQ(at(0, int(area.center().x()), int(area.top()) + 2), 0xFF000000u);
}
