#include "OVImageListDragData.h"
#include "OVImageListScrollView.h"
#include "OVImageListScroller.h"
#include "OVImageListView.h"

#include "OVUITestSupport.h"

#include <OVUI/OVClock.h>
#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVUIGeometry.h>

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct Items : OVImageListView_DataSource {
    int64_t count = 6;
    bool titles = true;
    int64_t OVILV_DataSource_SourceCount(OVImageListView*) override { return count; }
    QImage OVILV_DataSource_SourceImageAtIndex(int64_t i, OVImageListView*) override
    {
        // Alternating wide and tall pictures in distinct colours.
        QImage image(i % 2 ? QSize(60, 120) : QSize(300, 100), QImage::Format_ARGB32);
        image.fill(QColor::fromHsv(int(i * 50 % 360), 200, 200));
        return image;
    }
    std::optional<QString> OVILV_DataSource_SourceTitleAtIndex(int64_t i, OVImageListView*) override
    {
        if (!titles)
            return std::nullopt;
        return i == 2 ? QString("A rather long title that cannot fit") : QString("Photo %1").arg(i);
    }
    std::optional<QString> OVILV_DataSource_SourceToolTipsAtIndex(int64_t i, OVImageListView*) override
    {
        return QString("tip %1").arg(i);
    }
};

// Owns the selection and records every request in order.
struct Recorder : OVImageListView_Delegate {
    std::set<int64_t> selected;
    std::vector<std::string> calls;
    bool answer = true;
    bool acceptTitle = true;
    bool editable = true;
    bool dragOutAllowed = true;
    std::optional<QStringList> dragTypes;
    std::optional<QVariant> dragData;
    std::optional<int64_t> verdict;
    QList<int64_t> lastRegion;
    QStringList droppedPaths;
    const QMimeData* droppedData = nullptr;

    void log(const std::string& s) { calls.push_back(s); }
    std::optional<bool> OVILV_Delegate_IsSelectItem(int64_t i, OVImageListView*) override
    {
        return selected.count(i) > 0;
    }
    std::optional<bool> OVILV_Delegate_SingleSelectItem(int64_t i, OVImageListView*) override
    {
        log("single " + std::to_string(i));
        selected = {i};
        return answer;
    }
    std::optional<bool> OVILV_Delegate_AddSelectItem(int64_t i, OVImageListView*) override
    {
        log("add " + std::to_string(i));
        if (!selected.erase(i))
            selected.insert(i);
        return answer;
    }
    std::optional<bool> OVILV_Delegate_SelectRangeItem(int64_t a, int64_t b, OVImageListView*) override
    {
        log("range " + std::to_string(a) + "-" + std::to_string(b));
        selected.clear();
        for (int64_t i = a; i <= b; ++i)
            selected.insert(i);
        return answer;
    }
    std::optional<bool> OVILV_Delegate_SelectAllItem(OVImageListView*) override
    {
        log("all");
        return answer;
    }
    std::optional<bool> OVILV_Delegate_SelectRegion(const QList<int64_t>& items, OVImageListView*) override
    {
        std::string s = "region";
        for (int64_t i : items)
            s += " " + std::to_string(i);
        log(s);
        lastRegion = items;
        return true;
    }
    std::optional<bool> OVILV_Delegate_ClickBlank(OVImageListView*) override
    {
        log("blank");
        return answer;
    }
    std::optional<bool> OVILV_Delegate_DoubleClick(int64_t i, OVImageListView*) override
    {
        log("double " + std::to_string(i));
        return true;
    }
    std::optional<bool> OVILV_Delegate_DirectionKeyDownToMoveSelect(int64_t step, OVImageListView*) override
    {
        log("step " + std::to_string(step));
        return answer;
    }
    std::optional<bool> OVILV_Delegate_DeleteKeyDown(OVImageListView*) override
    {
        log("delete");
        return answer;
    }
    std::optional<bool> OVILV_Delegate_WillEditItemTitle(int64_t i, OVImageListView*) override
    {
        log("will edit " + std::to_string(i));
        return editable;
    }
    std::optional<bool> OVILV_Delegate_EditedItemTitle(int64_t i, const QString& t, OVImageListView*) override
    {
        log("edited " + std::to_string(i) + " " + t.toStdString());
        return acceptTitle;
    }
    std::optional<bool> OVILV_Delegate_WillDragOut(OVImageListView*) override { return dragOutAllowed; }
    std::optional<QStringList> OVILV_Delegate_GetDragOutCostomType(OVImageListView*) override { return dragTypes; }
    std::optional<QVariant> OVILV_Delegate_GetDragOutCostomData(const QString& type, OVImageListView*) override
    {
        log("data " + type.toStdString());
        return dragData;
    }
    std::optional<bool> OVILV_Delegate_DragOutToChangePosition(int64_t i, OVImageListView*) override
    {
        log("move to " + std::to_string(i));
        return true;
    }
    std::optional<bool> OVILV_Delegate_DragOutToRemove(OVImageListView*) override
    {
        log("remove");
        return true;
    }
    std::optional<bool> OVILV_Delegate_EndDragOut(OVImageListView*) override
    {
        log("end drag");
        return true;
    }
    std::optional<bool> OVILV_Delegate_WillDragIn(OVImageListView*) override { return true; }
    std::optional<int64_t> OVILV_Delegate_WillDragInDragType(int64_t, int, const QStringList&, const QMimeData*,
                                                             const QString&, OVImageListView*) override
    {
        return verdict;
    }
    std::optional<bool> OVILV_Delegate_DragInEnd(int64_t index, int type, const QStringList& paths,
                                                 const QMimeData* data, OVImageListView*) override
    {
        log("drop " + std::to_string(index) + " type " + std::to_string(type));
        droppedPaths = paths;
        droppedData = data;
        return true;
    }
};

// A list whose drags run without Qt's drag loop: the test script plays the
// moves and says where the mouse is released.
class ScriptedList : public OVImageListView {
public:
    using OVImageListView::OVImageListView;
    std::vector<QPoint> moves; // global positions during the drag
    QPoint releaseAt;
    QStringList dragFormats;
    bool dragRan = false;
    bool lastMoveAccepted = false;

protected:
    Qt::DropAction execDrag(QDrag* drag) override
    {
        dragRan = true;
        dragFormats = drag->mimeData() ? drag->mimeData()->formats() : QStringList();
        // The moves arrive as Qt delivers them while our drag is over the list.
        for (const QPoint& p : moves) {
            QDragMoveEvent move(mapFromGlobal(p), Qt::CopyAction | Qt::MoveAction, drag->mimeData(),
                                Qt::LeftButton, Qt::NoModifier);
            dragMoveEvent(&move);
            lastMoveAccepted = move.isAccepted();
        }
        drag->deleteLater();
        return Qt::IgnoreAction;
    }
    QPoint currentGlobalMousePosition() const override { return releaseAt; }
};

// A borderless 700 x 500 list: four items per row, no scrollers for six items.
struct ListFixture : ::testing::Test {
    QWidget window;
    ScriptedList* list = new ScriptedList(&window);
    Items items;
    Recorder delegate;

    void SetUp() override
    {
        OVClock::setManual(true);
        window.resize(800, 600);
        list->setListBorderType(0);
        list->setImageListViewFrame(QRect(0, 0, 700, 500));
        list->setDataSource(&items);
        list->setDelegate(&delegate);
        window.show();
        ovtest::processEvents();
    }
    void TearDown() override { OVClock::setManual(false); }

    QRectF qtRect(int64_t i) const { return OVFlipRect(list->getItemRect(i), list->height()); }
    QPointF centre(int64_t i) const { return qtRect(i).center(); }
    // Centre of the title line of item i.
    QPointF titleCentre(int64_t i) const
    {
        return OVFlipRect(list->getItemTitleEditRect(i), list->height()).center();
    }
    void relayoutNow()
    {
        list->setNeedsDisplay(true);
        ovtest::processEvents();
    }
};

} // namespace

TEST_F(ListFixture, LaysOutInTheScrollViewItCreated)
{
    EXPECT_EQ(list->getScrollView()->parentWidget(), &window);
    EXPECT_EQ(list->size(), QSize(700, 500));
    EXPECT_EQ(list->getOneUnitItemCount(), 4);
    EXPECT_EQ(list->getItemPoint(5).x, 10 + 167);
    EXPECT_EQ(list->getItemIndexByPoint(list->toListPoint(centre(5))), 5);

    // Many items: the document grows downward and a vertical scroller appears.
    items.count = 30;
    relayoutNow();
    auto* scroll = static_cast<OVImageListScrollView*>(list->getScrollView());
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_GT(list->height(), 500);
    // Resizing keeps the top edge of the visible area where it was in the document.
    scroll->verticalScrollBar()->setValue(200);
    list->setImageListViewFrame(QRect(0, 0, 700, 450));
    ovtest::processEvents();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 200);
    list->moveScrollToHead();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);

    // Show type 0 scrolls only when needed.
    list->moveScrollToShowItem(1, 0);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    list->moveScrollToShowItem(29, 0);
    EXPECT_EQ(list->itemIsShow(29), 0);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(ListFixture, PlainClicksSelectAtReleaseOrAfterTheClickGap)
{
    ovtest::click(list, centre(1));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"single 1"}));
    EXPECT_EQ(list->selectionAnchor(), 1);

    // On an already selected item the selection waits for the click gap.
    delegate.selected = {1, 3};
    delegate.calls.clear();
    ovtest::click(list, centre(3));
    EXPECT_TRUE(delegate.calls.empty());
    OVClock::advanceMs(249);
    EXPECT_TRUE(delegate.calls.empty());
    OVClock::advanceMs(1);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"single 3"}));
    EXPECT_EQ(delegate.selected, (std::set<int64_t>{3}));
}

TEST_F(ListFixture, DoubleClickWithinTheGapKeepsAMultipleSelection)
{
    delegate.selected = {1, 3};
    ovtest::doubleClick(list, centre(3)); // press, release, double-click, release
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"double 3"}));
    OVClock::advanceMs(1000);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"double 3"}));
    EXPECT_EQ(delegate.selected, (std::set<int64_t>{1, 3}));
    EXPECT_FALSE(list->clickTimerPending());

    // The next click is an ordinary click again.
    ovtest::click(list, centre(0));
    EXPECT_EQ(delegate.calls.back(), "single 0");
}

TEST_F(ListFixture, DoubleClickAfterTheClickTimerFiredLeavesClicksAlive)
{
    // Linux's double-click interval (400 ms) is longer than the click gap
    // (250 ms): the second press can arrive after the deferred selection ran.
    delegate.selected = {1, 3};
    ovtest::mousePress(list, centre(3));
    ovtest::mouseRelease(list, centre(3));
    OVClock::advanceMs(300);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"single 3"}));
    ovtest::mouseDoubleClickEvent(list, centre(3));
    ovtest::mouseRelease(list, centre(3));
    OVClock::advanceMs(300);
    EXPECT_EQ(delegate.calls[1], "double 3");

    // Clicks on items keep working.
    delegate.calls.clear();
    ovtest::click(list, centre(4));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"single 4"}));
    ovtest::click(list, centre(5));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"single 4", "single 5"}));
}

TEST_F(ListFixture, ShiftAndCommandClicks)
{
    // Shift with no anchor: the item alone.
    ovtest::click(list, centre(2), Qt::ShiftModifier);
    EXPECT_EQ(delegate.calls.back(), "range 2-2");
    EXPECT_EQ(list->selectionAnchor(), 2);
    ovtest::click(list, centre(0), Qt::ShiftModifier);
    EXPECT_EQ(delegate.calls.back(), "range 0-2");
    EXPECT_EQ(list->selectionAnchor(), 2);
    ovtest::click(list, centre(5), Qt::ShiftModifier);
    EXPECT_EQ(delegate.calls.back(), "range 2-5");

    // Command on an unselected item adds it and makes it the anchor; on a
    // selected one it toggles and leaves the anchor alone.
    ovtest::click(list, centre(3), Qt::ControlModifier);
    EXPECT_EQ(delegate.calls.back(), "add 3");
    EXPECT_EQ(list->selectionAnchor(), 2);
    delegate.selected = {0};
    ovtest::click(list, centre(4), Qt::ControlModifier);
    EXPECT_EQ(delegate.calls.back(), "add 4");
    EXPECT_EQ(list->selectionAnchor(), 4);
    // Command and Shift together: the Command rule.
    ovtest::click(list, centre(0), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(delegate.calls.back(), "add 0");
    EXPECT_EQ(list->selectionAnchor(), 4);
    EXPECT_FALSE(list->clickTimerPending());
}

TEST_F(ListFixture, BlankClicksAndDraggedPresses)
{
    const QRectF r0 = qtRect(0), r1 = qtRect(1);
    const QPointF gap((r0.right() + r1.left()) / 2, r0.center().y());
    for (const QPointF& p : {gap, QPointF(5, 200), QPointF(350, 480), QPointF(600, 300)}) {
        delegate.calls.clear();
        ovtest::click(list, p);
        EXPECT_EQ(delegate.calls, (std::vector<std::string>{"blank"})) << p.x() << "," << p.y();
    }
    // A press that is dragged before its release is no click.
    delegate.calls.clear();
    ovtest::mousePress(list, QPointF(600, 300));
    ovtest::mouseMove(list, QPointF(610, 310), true);
    ovtest::mouseRelease(list, QPointF(610, 310));
    EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(ListFixture, KeysAreRequestsToTheDelegate)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool consumed;
        const char* call; // "" for none
    } withoutArrows[] = {
        {Qt::Key_A, Qt::ControlModifier, true, "all"},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, false, ""},
        {Qt::Key_Backspace, {}, true, "delete"},
        {Qt::Key_Delete, {}, true, "delete"},
        {Qt::Key_Up, {}, true, ""}, // not for the list: the scroll view scrolls
        {Qt::Key_Home, {}, false, ""},
        {Qt::Key_End, {}, false, ""},
    };
    for (const Case& c : withoutArrows) {
        delegate.calls.clear();
        EXPECT_EQ(ovtest::keyPress(list, c.key, c.mods), c.consumed) << c.key;
        EXPECT_EQ(delegate.calls, std::string(c.call).empty() ? std::vector<std::string>{}
                                                                : std::vector<std::string>{c.call});
    }

    list->setAcceptKeyBoradForDirectionToMoveSelect(true);
    delegate.calls.clear();
    for (Qt::Key k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right})
        EXPECT_TRUE(ovtest::keyPress(list, k));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"step -4", "step 4", "step -1", "step 1"}));

    // Columns: up and down step by one, left and right by a column.
    list->setListType(0);
    relayoutNow();
    const int64_t n = list->getOneUnitItemCount();
    ASSERT_EQ(n, 3);
    delegate.calls.clear();
    for (Qt::Key k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right})
        ovtest::keyPress(list, k);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"step -1", "step 1", "step -3", "step 3"}));

    // The anchor is cleared by moves answered YES only.
    ovtest::click(list, centre(0));
    EXPECT_EQ(list->selectionAnchor(), 0);
    delegate.answer = false;
    ovtest::keyPress(list, Qt::Key_Down);
    EXPECT_EQ(list->selectionAnchor(), 0);
    delegate.answer = true;
    EXPECT_TRUE(ovtest::keyPress(list, Qt::Key_Down));
    EXPECT_EQ(list->selectionAnchor(), -1);

    // Without a delegate keys are swallowed.
    list->setDelegate(nullptr);
    EXPECT_TRUE(ovtest::keyPress(list, Qt::Key_Down));
}

TEST_F(ListFixture, RubberBandReportsTheItemsItMeets)
{
    list->setCanRegion(true);
    // Starting over the top margin and growing across items 0, 1, 4 and 5.
    const QPointF start(100, 5);
    ovtest::mousePress(list, start);
    ovtest::mouseMove(list, QPointF(101, 6), true);
    EXPECT_EQ(delegate.calls.back(), "region");
    EXPECT_TRUE(delegate.lastRegion.isEmpty());
    ovtest::mouseMove(list, QPointF(220, 250), true);
    EXPECT_EQ(delegate.lastRegion, (QList<int64_t>{0, 1, 4, 5}));
    EXPECT_TRUE(list->isRegionDragging());
    const QImage image = ovtest::renderWidget(list->getScrollView());
    ovtest::saveRendering(image, "OVImageListView-band");
    ovtest::mouseRelease(list, QPointF(220, 250));
    EXPECT_FALSE(list->isRegionDragging());
    // No click was reported for the dragged press.
    for (const std::string& c : delegate.calls)
        EXPECT_EQ(c.rfind("region", 0), 0u) << c;

    // A delegate that refuses drags gets no band.
    delegate.calls.clear();
    delegate.dragOutAllowed = false;
    ovtest::mousePress(list, start);
    ovtest::mouseMove(list, QPointF(220, 250), true);
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_FALSE(list->isRegionDragging());
}

TEST_F(ListFixture, TitleEditingCommitsRefusesAndCancels)
{
    list->setCanEditTitle(true);
    ovtest::doubleClick(list, titleCentre(1));
    EXPECT_EQ(delegate.calls.back(), "will edit 1");
    ASSERT_TRUE(list->titleField()->isVisible());
    EXPECT_EQ(list->titleField()->text(), "Photo 1");
    EXPECT_EQ(list->editItemIndex(), 1);
    for (const std::string& c : delegate.calls)
        EXPECT_NE(c, "double 1"); // a double click on an editable title is no double click
    const QImage editing = ovtest::renderWidget(list->getScrollView());
    ovtest::saveRendering(editing, "OVImageListView-editing");

    // Return commits.
    list->titleField()->setText("Beach");
    ovtest::keyPress(list->titleField(), Qt::Key_Return);
    EXPECT_EQ(delegate.calls.back(), "edited 1 Beach");
    EXPECT_FALSE(list->titleField()->isVisible());
    EXPECT_EQ(list->editItemIndex(), -1);

    // A refused title keeps the field open for the same item; a press in the
    // list sends it again.
    ovtest::doubleClick(list, titleCentre(4));
    ASSERT_TRUE(list->titleField()->isVisible());
    delegate.acceptTitle = false;
    list->titleField()->setText("");
    ovtest::keyPress(list->titleField(), Qt::Key_Return);
    EXPECT_EQ(delegate.calls.back(), "edited 4 ");
    EXPECT_TRUE(list->titleField()->isVisible());
    EXPECT_EQ(list->editItemIndex(), 4);
    delegate.acceptTitle = true;
    list->titleField()->setText("Dunes");
    ovtest::click(list, QPointF(600, 300));
    EXPECT_NE(std::find(delegate.calls.begin(), delegate.calls.end(), "edited 4 Dunes"), delegate.calls.end());
    EXPECT_FALSE(list->titleField()->isVisible());

    // Escape closes the field and reports nothing.
    ovtest::doubleClick(list, titleCentre(0));
    ASSERT_TRUE(list->titleField()->isVisible());
    delegate.calls.clear();
    list->titleField()->setText("Never");
    ovtest::keyPress(list->titleField(), Qt::Key_Escape);
    EXPECT_FALSE(list->titleField()->isVisible());
    EXPECT_TRUE(delegate.calls.empty());

    // Refused by the delegate, or editing off: no field.
    delegate.editable = false;
    ovtest::doubleClick(list, titleCentre(0));
    EXPECT_FALSE(list->titleField()->isVisible());
    list->setCanEditTitle(false);
    delegate.calls.clear();
    ovtest::doubleClick(list, titleCentre(0));
    EXPECT_FALSE(list->titleField()->isVisible());
    EXPECT_NE(std::find(delegate.calls.begin(), delegate.calls.end(), "double 0"), delegate.calls.end());
}

TEST_F(ListFixture, FileDropsGoInAtTheInsertIndex)
{
    list->addSupportDragInTypes({"jpg", "png", "jpg"}, 0);
    EXPECT_EQ(list->supportedDragInFileTypes(), (QStringList{"jpg", "png"}));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/photos/A.JPG"), QUrl::fromLocalFile("/photos/notes.txt")});

    // Each position of the first row and the start of the second.
    const QRectF r0 = qtRect(0), r1 = qtRect(1), r3 = qtRect(3), r4 = qtRect(4);
    struct Case {
        QPointF at;
        int64_t index;
    } cases[] = {
        {QPointF(r0.left() + 10, r0.center().y()), 0},
        {QPointF(r0.right() - 10, r0.center().y()), 1},
        {QPointF(r1.center().x() + 5, r1.center().y()), 2},
        {QPointF(r3.right(), r3.center().y()), 4},
        {QPointF(r4.left() + 5, r4.center().y()), 4},
        {QPointF(r4.right() - 5, r4.center().y()), 5},
        {QPointF(350, 490), 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list->draggingUpdated(&files, c.at), 1);
        EXPECT_EQ(list->insertIndex(), c.index) << c.at.x() << "," << c.at.y();
    }
    const QImage image = ovtest::renderWidget(list->getScrollView());
    ovtest::saveRendering(image, "OVImageListView-insert-line");

    EXPECT_EQ(list->draggingUpdated(&files, QPointF(r1.center().x() + 5, r1.center().y())), 1);
    EXPECT_TRUE(list->performDragOperation(&files));
    EXPECT_EQ(delegate.calls.back(), "drop 2 type 0");
    // The whole list goes to the delegate, not only the matching files.
    EXPECT_EQ(delegate.droppedPaths, (QStringList{"/photos/A.JPG", "/photos/notes.txt"}));
    EXPECT_EQ(list->insertIndex(), -1);

    // With the insert line off, updates accept but the drop has no place.
    list->setDragInShowInsertLine(false);
    EXPECT_EQ(list->draggingUpdated(&files, centre(0)), 1);
    EXPECT_FALSE(list->performDragOperation(&files));
    list->setDragInShowInsertLine(true);

    // No listed extension: the delegate's verdict decides.
    QMimeData text;
    text.setUrls({QUrl::fromLocalFile("/notes/readme.txt")});
    EXPECT_EQ(list->draggingUpdated(&text, centre(0)), 0);
    delegate.verdict = 1;
    EXPECT_EQ(list->draggingUpdated(&text, centre(0)), 1);
    delegate.verdict = -1;
    EXPECT_EQ(list->draggingUpdated(&files, centre(0)), 0);
    delegate.verdict.reset();
}

TEST_F(ListFixture, OnlyDragsFromThisProcessBringCustomData)
{
    list->addSupportDragInType(OVDragTypeVideo, 1);
    // What a drag from another program looks like: the type name with bytes.
    QMimeData foreign;
    foreign.setData(OVDragTypeVideo, QByteArray(8, '\x41'));
    EXPECT_EQ(list->draggingUpdated(&foreign, centre(1)), 0);
    EXPECT_FALSE(list->performDragOperation(&foreign));
    EXPECT_TRUE(delegate.calls.empty());

    int resource = 0;
    OVDragResourceData ours(OVDragTypeVideo, {OVDraggedResource{&resource, "r1"}});
    EXPECT_EQ(list->draggingUpdated(&ours, centre(1)), 1);
    EXPECT_TRUE(list->performDragOperation(&ours));
    EXPECT_EQ(delegate.calls.back(), "drop 1 type 1");
    EXPECT_EQ(delegate.droppedData, &ours);
    EXPECT_TRUE(delegate.droppedPaths.isEmpty());

    // Another resource type is not listed.
    OVDragResourceData audio(OVDragTypeAudio, {OVDraggedResource{&resource, "r1"}});
    EXPECT_EQ(list->draggingUpdated(&audio, centre(1)), 0);
}

TEST_F(ListFixture, DragOutReordersWithoutTouchingTheClipboard)
{
    QApplication::clipboard()->setText("the user's text");
    list->setIsDragOutToChangePostion(true);
    list->setIsDragOutToRemove(true);
    list->setDragOutRemoveRect(QRect(list->mapToGlobal(QPoint(0, 0)), QSize(700, 500)));
    int resource = 0;
    delegate.dragTypes = QStringList{OVDragTypeVideo};
    delegate.dragData = QVariant::fromValue(QList<OVDraggedResource>{{&resource, "r1"}});
    delegate.selected = {1};

    // Dragged over items 3 and 4 and released between them.
    const QRectF r3 = qtRect(3), r4 = qtRect(4);
    const QPoint over3 = list->mapToGlobal(QPointF(r3.right() - 5, r3.center().y())).toPoint();
    const QPoint over4 = list->mapToGlobal(QPointF(r4.left() + 20, r4.center().y())).toPoint();
    list->moves = {over3, over4};
    list->releaseAt = over4;
    ovtest::mousePress(list, centre(1));
    ovtest::mouseMove(list, centre(1) + QPointF(4, 4), true);
    ASSERT_TRUE(list->dragRan);
    EXPECT_EQ(list->dragFormats, (QStringList{OVDragTypeVideo}));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"data DragAppSourceForVideo", "move to 4", "end drag"}));
    EXPECT_TRUE(list->lastMoveAccepted); // a reorder over the list is no refused drop
    EXPECT_EQ(QApplication::clipboard()->text(), "the user's text");
    EXPECT_EQ(list->insertIndex(), -1);

    // Released next to itself: no move request.
    delegate.calls.clear();
    list->dragRan = false;
    const QPoint besideItself = list->mapToGlobal(QPointF(qtRect(2).left() + 10, qtRect(2).center().y())).toPoint();
    list->moves = {besideItself};
    list->releaseAt = besideItself;
    ovtest::mousePress(list, centre(1));
    ovtest::mouseMove(list, centre(1) + QPointF(4, 4), true);
    ASSERT_TRUE(list->dragRan);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"data DragAppSourceForVideo", "end drag"}));

    // Released outside the keep area: removal, then the end notice.
    delegate.calls.clear();
    list->moves = {};
    list->releaseAt = list->mapToGlobal(QPoint(750, 550));
    ovtest::mousePress(list, centre(1));
    ovtest::mouseMove(list, centre(1) + QPointF(4, 4), true);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"data DragAppSourceForVideo", "remove", "end drag"}));
    // With removal off only the end notice.
    list->setIsDragOutToRemove(false);
    delegate.calls.clear();
    ovtest::mousePress(list, centre(1));
    ovtest::mouseMove(list, centre(1) + QPointF(4, 4), true);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"data DragAppSourceForVideo", "end drag"}));
}

TEST_F(ListFixture, DragOutOfAnUnselectedItemSelectsItFirst)
{
    delegate.dragTypes = QStringList{"x-private"};
    delegate.dragData = QVariant(QByteArray("payload"));
    auto drag = list->beginDragOut(2);
    ASSERT_TRUE(drag);
    EXPECT_EQ(delegate.calls.front(), "single 2");
    ASSERT_TRUE(drag->mime);
    const auto* own = OVImageListDragData::fromMimeData(drag->mime.get());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->dataForType("x-private").toByteArray(), "payload");
    // The drag picture is the item's picture as fitted in its box.
    EXPECT_EQ(drag->picture.size(), QSize(150, 50));

    // A delegate that does not select it gets no drag.
    delegate.answer = false;
    struct Stubborn : Recorder {
        std::optional<bool> OVILV_Delegate_SingleSelectItem(int64_t, OVImageListView*) override { return false; }
    } stubborn;
    list->setDelegate(&stubborn);
    EXPECT_FALSE(list->beginDragOut(3));
}

TEST_F(ListFixture, AutoScrollStepsNearTheEdges)
{
    items.count = 40;
    relayoutNow();
    auto* scroll = static_cast<OVImageListScrollView*>(list->getScrollView());
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    const auto nearBottom = [&] { return list->toListPoint(QPointF(300, bar->value() + 495)); };
    const auto nearTop = [&] { return list->toListPoint(QPointF(300, bar->value() + 5)); };

    list->pointNeedMoveScroll(nearBottom());
    EXPECT_EQ(bar->value(), 15);
    list->pointNeedMoveScroll(nearBottom());
    EXPECT_EQ(bar->value(), 30);
    list->setScrollVelocity(-40);
    list->pointNeedMoveScroll(nearTop());
    EXPECT_EQ(bar->value(), 0);
    // In the middle nothing moves; at the end nothing goes past it.
    list->pointNeedMoveScroll(list->toListPoint(QPointF(300, 250)));
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(bar->maximum() - 10);
    list->pointNeedMoveScroll(nearBottom());
    EXPECT_EQ(bar->value(), bar->maximum());

    // A drop update near the bottom edge scrolls too.
    list->addSupportDragInTypes({"png"}, 0);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/p/a.png")});
    bar->setValue(100);
    list->draggingUpdated(&files, QPointF(300, 100 + 497));
    EXPECT_EQ(bar->value(), 140); // the 40-point step set above
}

TEST_F(ListFixture, DrawsSelectionPicturesAndTitles)
{
    delegate.selected = {1};
    list->setTitleColorForSelect(QColor(200, 0, 0));
    list->setDrawImageMode(1);
    const QImage image = ovtest::renderWidget(list->getScrollView());
    ovtest::saveRendering(image, "OVImageListView-grid");

    const QRectF box1 = qtRect(1);
    // The selected box is filled with the selection colour around its picture.
    EXPECT_EQ(image.pixel(int(box1.left()) + 2, int(box1.top()) + 2), QColor(163, 208, 246).rgba());
    // An unselected box shows the white background.
    const QRectF box0 = qtRect(0);
    EXPECT_EQ(image.pixel(int(box0.left()) + 2, int(box0.top()) + 2), QColor(Qt::white).rgba());
    // Item 0's wide picture is centred vertically (mode 1) in its 150 x 120 box: 35 above it.
    const QColor hue0 = QColor::fromHsv(0, 200, 200);
    const int picTop = int(box0.top()) + 6;
    EXPECT_EQ(image.pixel(int(box0.center().x()), picTop + 30), QColor(Qt::white).rgba());
    EXPECT_EQ(image.pixel(int(box0.center().x()), picTop + 60), hue0.rgba());
    // Item 1's tall picture is centred across: white at its sides.
    const QColor hue1 = QColor::fromHsv(50, 200, 200);
    EXPECT_EQ(image.pixel(int(box1.center().x()), picTop + 60), hue1.rgba());
    EXPECT_EQ(image.pixel(int(box1.left()) + 20, picTop + 60), QColor(163, 208, 246).rgba());

    // The selected title is drawn in the selected-title colour: some reddish pixels in its line.
    const QRectF title1 = OVFlipRect(list->getItemTitleEditRect(1), list->height());
    bool red = false;
    for (int y = int(title1.top()); y < int(title1.bottom()); ++y)
        for (int x = int(title1.left()); x < int(title1.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            red = red || (c.red() > 150 && c.green() < 120 && c.blue() < 120);
        }
    EXPECT_TRUE(red);

    // Without a data source only the background is drawn.
    list->setDataSource(nullptr);
    list->setBackgroundColor(QColor(10, 20, 30));
    list->setBackgroundColor(QColor()); // nil is ignored
    const QImage empty = ovtest::renderWidget(list->getScrollView());
    EXPECT_EQ(empty.pixel(int(box1.center().x()), int(box1.center().y())), QColor(10, 20, 30).rgba());
    EXPECT_EQ(list->getItemIndexByPoint(list->toListPoint(centre(1))), -1);
}

TEST_F(ListFixture, NegativeSettingsAreStoredAsMagnitudes)
{
    list->setClickAndDoubleClickSpaceTime(-400);
    EXPECT_EQ(list->getClickAndDoubleClickSpaceTime(), 400);
    delegate.selected = {2};
    ovtest::click(list, centre(2));
    OVClock::advanceMs(399);
    EXPECT_TRUE(delegate.calls.empty());
    OVClock::advanceMs(1);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"single 2"}));
}

TEST_F(ListFixture, ToolTipsScrollerColourAndLifetime)
{
    QHelpEvent help(QEvent::ToolTip, centre(3).toPoint(), list->mapToGlobal(centre(3).toPoint()));
    QCoreApplication::sendEvent(list, &help);
    EXPECT_EQ(QToolTip::text(), "tip 3");
    QHelpEvent other(QEvent::ToolTip, centre(5).toPoint(), list->mapToGlobal(centre(5).toPoint()));
    QCoreApplication::sendEvent(list, &other);
    EXPECT_EQ(QToolTip::text(), "tip 5");

    auto* scroll = static_cast<OVImageListScrollView*>(list->getScrollView());
    list->setScrollerColor(QColor(30, 30, 30));
    EXPECT_EQ(scroll->backColor(), QColor(30, 30, 30));
    EXPECT_EQ(static_cast<LVScroller*>(scroll->verticalScrollBar())->scrollerColor(), QColor(30, 30, 30));
    EXPECT_EQ(static_cast<LVScroller*>(scroll->horizontalScrollBar())->scrollerColor(), QColor(30, 30, 30));

    // Deleting the control takes its scroll view away with it.
    QPointer<QWidget> view = scroll;
    delete list;
    list = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
}

TEST_F(ListFixture, DeferredSelectionOfAnItemThatWentAwayIsDropped)
{
    delegate.selected = {5};
    ovtest::click(list, centre(5));
    ASSERT_TRUE(list->clickTimerPending());
    items.count = 3; // the item is removed during the click gap
    OVClock::advanceMs(250);
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_FALSE(list->clickTimerPending());
}
