#include "ZKImageListView.h"

#include <LVContrast.h>
#include <LVScroller.h>

#include "OVUITestSupport.h"

#include <OVUI/OVUIGeometry.h>

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TemplateListLayout, ColumnsGapAndCells)
{
    ZKImageListLayout L;
    L.scrollKind = 1;
    L.cell = COVSizeEx(168, 111);
    L.bounds = COVSizeEx(300, 1000);
    L.count = 4;
    // One column with a gap of (300 - 168) div 2 = 66.
    EXPECT_EQ(L.columnsPerLine(), 1);
    EXPECT_EQ(L.gap(), 66);
    EXPECT_EQ(L.cellRect(0), COVRectEx(66, 1000 - 131, 168, 111));
    EXPECT_EQ(L.cellRect(1), COVRectEx(66, 1000 - 262, 168, 111));

    struct Case {
        double width, cell;
        int64_t columns;
    } cases[] = {{500, 150, 2}, {300, 150, 1}, {450, 150, 1}, {451, 150, 2}, {100, 150, 1}, {900, 150, 4}};
    for (const Case& c : cases) {
        ZKImageListLayout l;
        l.cell = COVSizeEx(c.cell, 100);
        l.bounds = COVSizeEx(c.width, 100);
        EXPECT_EQ(l.columnsPerLine(), c.columns) << c.width;
    }
    EXPECT_EQ(L.rows(5), 5);

    // A row: cells across, centred vertically.
    ZKImageListLayout row;
    row.cell = COVSizeEx(100, 60);
    row.bounds = COVSizeEx(500, 100);
    row.count = 6;
    ASSERT_EQ(row.columnsPerLine(), 3);
    EXPECT_EQ(row.gap(), 50); // (500 - 300) div 4
    EXPECT_EQ(row.cellRect(2), COVRectEx(2 * 150 + 50, 20, 100, 60));
    EXPECT_EQ(row.frameFor(COVSizeEx(500, 100), COVSizeEx()), COVSizeEx(6 * 150 + 50, 100));
    row.count = 2;
    EXPECT_EQ(row.frameFor(COVSizeEx(500, 100), COVSizeEx()), COVSizeEx(500, 100));

    // A grid grows downward past its clip area: rows of A.height + 20, plus 20.
    L.count = 9;
    EXPECT_EQ(L.frameFor(COVSizeEx(300, 400), COVSizeEx()), COVSizeEx(300, 9 * 131 + 20));
    L.count = 2;
    EXPECT_EQ(L.frameFor(COVSizeEx(300, 400), COVSizeEx()), COVSizeEx(300, 400));
    // Other kinds keep their size and hit nothing.
    ZKImageListLayout other = L;
    other.scrollKind = 5;
    EXPECT_EQ(other.frameFor(COVSizeEx(300, 400), COVSizeEx(7, 8)), COVSizeEx(7, 8));
    EXPECT_EQ(other.indexFromPoint(COVPointEx(100, 1000 - 60)), -1);
}

TEST(TemplateListLayout, HitsAndInsertPositions)
{
    ZKImageListLayout L;
    L.scrollKind = 1;
    L.cell = COVSizeEx(120, 90);
    L.bounds = COVSizeEx(420, 400);
    L.count = 5;
    ASSERT_EQ(L.columnsPerLine(), 2);
    ASSERT_EQ(L.gap(), 60);
    const COVRectEx c0 = L.cellRect(0); // (60, 290, 120, 90)
    ASSERT_EQ(c0, COVRectEx(60, 290, 120, 90));
    struct Case {
        double x, y;
        int64_t hit, insert;
    } cases[] = {
        {100, 300, 0, 0},       // lower part of item 0
        {100, 355, 0, -100},    // upper third of item 0
        {100, 395, -1, -100},   // above the first cell
        {60, 300, -1, -1},      // on the edge: not strictly inside
        {250, 300, 1, 1},       // item 1
        {200, 300, -1, -1},     // the gap between them
        {100, 200, 2, 2},       // second row
        {300, 100, -1, -1},     // where item 5 would be
    };
    for (const Case& c : cases) {
        EXPECT_EQ(L.indexFromPoint(COVPointEx(c.x, c.y)), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(L.indexFromPointForInsert(COVPointEx(c.x, c.y)), c.insert) << c.x << "," << c.y;
    }

    // Where a dragged item lands.
    struct Drop {
        int64_t s, k, t;
    } drops[] = {
        {5, 2, 3}, {1, 4, 4}, {3, -100, 0}, {2, 1, -1}, {2, 2, -1}, {0, -100, -1}, {4, -1, 0}, {0, -1, -1},
    };
    for (const Drop& d : drops)
        EXPECT_EQ(ZKImageListLayout::dropTarget(d.s, d.k), d.t) << d.s << " over " << d.k;

    // Fitting keeps the aspect ratio.
    EXPECT_EQ(L.draggedImageSize(COVSizeEx(240, 90)), COVSizeEx(120, 45));
    EXPECT_EQ(L.draggedImageSize(COVSizeEx(60, 90)), COVSizeEx(60, 90));
    EXPECT_EQ(ZKImageListLayout::fitImage(COVSizeEx(240, 90), COVRectEx(0, 0, 120, 75)),
              COVRectEx(0, (75 - 45) / 2.0, 120, 45));
    EXPECT_EQ(ZKImageListLayout::fitImage(COVSizeEx(50, 100), COVRectEx(0, 0, 120, 75)),
              COVRectEx(60 - 18.75, 0, 37.5, 75));
}

namespace {

struct Templates : ZKImageListDataSource {
    int64_t count = 5;
    bool reorder = true, drops = true;
    std::vector<std::string> calls;
    const QMimeData* dropped = nullptr;
    int64_t numberOfItemsInImageListView(ZKImageListView*) override { return count; }
    QImage imageListView_thumbnailForItem(ZKImageListView*, int64_t i) override
    {
        if (i == 4)
            return QImage(); // the default picture
        QImage image(240, 90, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv(int(i * 70 % 360), 220, 220));
        return image;
    }
    std::optional<QString> imageListView_nameForItem(ZKImageListView*, int64_t i) override
    {
        if (i == 3)
            return std::nullopt;
        return i == 1 ? QString("A very long template name") : QString("T%1").arg(i);
    }
    std::optional<QStringList> imageListView_descriptionForItem(ZKImageListView*, int64_t i) override
    {
        return QStringList{QString("Template %1").arg(i), "4:3"};
    }
    std::optional<bool> imageListView_dragIndex_dropIndex(ZKImageListView*, int64_t from, int64_t to) override
    {
        calls.push_back("move " + std::to_string(from) + " to " + std::to_string(to));
        return true;
    }
    bool implementsDragIndex() const override { return reorder; }
    std::optional<bool> imageListView_acceptDrop(ZKImageListView*, const QMimeData* data, int64_t index,
                                                 int operation) override
    {
        calls.push_back(std::string(data ? "drop" : "out") + " " + std::to_string(index) + " op " +
                        std::to_string(operation));
        dropped = data;
        return true;
    }
    bool implementsAcceptDrop() const override { return drops; }
};

class ScriptedTemplateList : public ZKImageListView {
public:
    using ZKImageListView::ZKImageListView;
    std::vector<QPointF> moves; // mouse positions in the list during the drag
    QPointF releaseAt;
    bool dragRan = false;

protected:
    Qt::DropAction execDrag(QDrag* drag) override
    {
        dragRan = true;
        for (const QPointF& p : moves)
            draggedImageMovedTo(p);
        drag->deleteLater();
        return Qt::IgnoreAction;
    }
    QPointF currentMousePosition() const override { return releaseAt; }
};

// A two-column grid of 120 x 90 cells in a borderless 420 x 400 scroll view.
struct TemplateFixture : ::testing::Test {
    QWidget window;
    ZKScrollView* scroll = new ZKScrollView(&window);
    ScriptedTemplateList* list = new ScriptedTemplateList;
    Templates source;
    std::vector<int> actions;
    QObject target;

    void SetUp() override
    {
        window.resize(500, 500);
        scroll->setFrameStyle(QFrame::NoFrame);
        scroll->setGeometry(0, 0, 420, 400);
        scroll->setSupportScrollKind(1);
        scroll->setDocumentView(list);
        list->setSupportScrollKind(1);
        list->setDrawAreaRect(COVRectEx(0, 0, 120, 90));
        list->setDataSource(&source);
        list->setTarget(&target);
        list->setAction([this](QObject* sender) {
            auto* msg = qobject_cast<ZKImageListViewMsg*>(sender);
            actions.push_back(msg ? msg->mouseClickType() : -1);
        });
        window.show();
        list->resetViewFrame();
        ovtest::processEvents();
    }
    QPointF centre(int64_t i) const { return OVFlipRect(list->currentLayout().cellRect(i), list->height()).center(); }
    void drag(int64_t from, std::vector<QPointF> moves, QPointF release)
    {
        list->moves = std::move(moves);
        list->releaseAt = release;
        list->dragRan = false;
        ovtest::mousePress(list, centre(from));
        ovtest::mouseMove(list, centre(from) + QPointF(3, 3), true);
        ovtest::mouseRelease(list, release);
    }
};

} // namespace

TEST_F(TemplateFixture, ClicksSelectAndSendTheAction)
{
    EXPECT_EQ(list->size(), QSize(420, 400));
    ovtest::click(list, centre(2));
    EXPECT_EQ(list->getSelectedIndex(), 2);
    EXPECT_EQ(actions, (std::vector<int>{1}));
    // A double click sends twice: type 1 on the first press, 2 on the second.
    actions.clear();
    ovtest::doubleClick(list, centre(1));
    EXPECT_EQ(actions, (std::vector<int>{1, 2}));
    // Beside the items nothing changes and nothing is sent.
    actions.clear();
    ovtest::click(list, QPointF(10, 10));
    EXPECT_EQ(list->getSelectedIndex(), 1);
    EXPECT_TRUE(actions.empty());
    // A target that is gone gets nothing.
    QObject* gone = new QObject;
    list->setTarget(gone);
    delete gone;
    ovtest::click(list, centre(0));
    EXPECT_EQ(list->getSelectedIndex(), 0);
    EXPECT_TRUE(actions.empty());
}

TEST_F(TemplateFixture, SelectionOutsideTheListIsNone)
{
    list->setSelectedItem(7);
    EXPECT_EQ(list->getSelectedIndex(), -1);
    const QImage image = ovtest::renderWidget(scroll);
    for (int64_t i = 0; i < source.count; ++i) {
        const QRectF r = OVFlipRect(list->currentLayout().cellRect(i), list->height());
        EXPECT_NE(image.pixel(int(r.left()) - 3, int(r.top()) - 3), QColor(163, 208, 246).rgba()) << i;
    }
    // Arrow keys start from "none", not from the stored 7.
    ovtest::keyPress(list, Qt::Key_Right);
    EXPECT_EQ(list->getSelectedIndex(), 0);

    // An empty list keeps its selection.
    list->setSelectedItem(3);
    source.count = 0;
    list->setSelectedItem(1);
    source.count = 5;
    EXPECT_EQ(list->getSelectedIndex(), 3);
    // Without a data source nothing happens.
    list->setDataSource(nullptr);
    list->setSelectedItem(2);
    list->setDataSource(&source);
    EXPECT_EQ(list->getSelectedIndex(), 3);
}

TEST_F(TemplateFixture, ArrowKeysMoveTheSelectionAndReport)
{
    ASSERT_EQ(list->drawCountsInListViewPerline(), 2);
    // Down with nothing selected in a two-column grid selects item 1.
    ovtest::keyPress(list, Qt::Key_Down);
    EXPECT_EQ(list->getSelectedIndex(), 1);
    struct Step {
        Qt::Key key;
        int64_t selected;
    } steps[] = {{Qt::Key_Down, 3}, {Qt::Key_Down, 3}, {Qt::Key_Left, 2}, {Qt::Key_Up, 0},
                 {Qt::Key_Up, 0},   {Qt::Key_Left, 0}, {Qt::Key_Right, 1}};
    for (const Step& s : steps) {
        ovtest::keyPress(list, s.key);
        EXPECT_EQ(list->getSelectedIndex(), s.selected) << s.key;
    }
    // Every move sent the action once, with type 1; refused moves sent nothing.
    EXPECT_EQ(actions, (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST_F(TemplateFixture, SelectAllAndDelete)
{
    source.drops = false; // no dragging: Command-A needs explicit permission
    ovtest::keyPress(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(list->isSelectAll());
    list->setCanSelectAll(true);
    ovtest::keyPress(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(list->isSelectAll());
    const QImage all = ovtest::renderWidget(scroll);
    ovtest::saveRendering(all, "ZKImageListView-select-all");
    for (int64_t i = 0; i < source.count; ++i) {
        const QRectF r = OVFlipRect(list->currentLayout().cellRect(i), list->height());
        EXPECT_EQ(all.pixel(int(r.left()) - 3, int(r.top()) - 3), QColor(163, 208, 246).rgba()) << i;
    }
    ovtest::keyPress(list, Qt::Key_B);
    EXPECT_FALSE(list->isSelectAll());

    // Delete: the key-down action still sees the selection, which is cleared after it.
    list->setSelectedItem(2);
    int64_t seen = -5;
    list->setKeyDownAction([&](QKeyEvent*) { seen = list->getSelectedIndex(); });
    ovtest::keyPress(list, Qt::Key_Backspace);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(list->getSelectedIndex(), -1);
}

TEST_F(TemplateFixture, DrawsThumbnailsNamesAndTheDefaultPicture)
{
    list->setBackColor(QColor(40, 40, 40));
    list->setTitleColor(QColor(250, 250, 250));
    list->setSelectedItem(0);
    ovtest::processEvents();
    const QImage image = ovtest::renderWidget(scroll);
    ovtest::saveRendering(image, "ZKImageListView-grid");
    const auto cell = [&](int64_t i) { return OVFlipRect(list->currentLayout().cellRect(i), list->height()); };

    // Item 0: selection fill 6 around the cell; the 240 x 90 picture fitted to
    // the 120 x 75 area above the name: 120 x 45, centred, black above it.
    const QRectF c0 = cell(0);
    EXPECT_EQ(image.pixel(int(c0.left()) - 3, int(c0.top()) - 3), QColor(163, 208, 246).rgba());
    EXPECT_EQ(image.pixel(int(c0.center().x()), int(c0.top()) + 5), QColor(Qt::black).rgba());
    EXPECT_EQ(image.pixel(int(c0.center().x()), int(c0.top()) + 37), QColor::fromHsv(0, 220, 220).rgba());
    // The name lies in the bottom 15 points. Off the selection it is drawn
    // in the title colour; on it, the same hue made to read on the fill.
    const auto strongest = [&](const QRectF& c, const QColor& back) {
        double best = 1;
        for (int y = int(c.bottom()) - 15; y < int(c.bottom()); ++y)
            for (int x = int(c.left()); x < int(c.right()); ++x)
                best = std::max(best, contrastRatio(image.pixelColor(x, y), back));
        return best;
    };
    EXPECT_GE(strongest(c0, QColor(163, 208, 246)), 4.5) << "the selected name reads on the selection";
    bool light = false;
    const QRectF c1 = cell(1);
    for (int y = int(c1.bottom()) - 15; y < int(c1.bottom()); ++y)
        for (int x = int(c1.left()); x < int(c1.right()); ++x)
            light = light || qGray(image.pixel(x, y)) > 200;
    EXPECT_TRUE(light);
    // Item 3 has no name: its picture area is the whole cell.
    const QRectF c3 = cell(3);
    EXPECT_EQ(image.pixel(int(c3.center().x()), int(c3.top()) + 45), QColor::fromHsv(210, 220, 220).rgba());
    // Item 4 has no picture: the bundle's default picture, whose frame is grey-blue.
    const QRectF c4 = cell(4);
    const QColor frame = image.pixelColor(int(c4.center().x()), int(c4.top()) + 1);
    EXPECT_EQ(frame.blue() > frame.red(), true);
    EXPECT_GT(qGray(frame.rgb()), 100);
}

TEST_F(TemplateFixture, DragWithinTheListReorders)
{
    source.count = 6;
    list->resetViewFrame();
    // Item 5 released over item 2: it goes after item 2, to index 3.
    list->setSelectedItem(5);
    drag(5, {centre(4), centre(2)}, centre(2));
    ASSERT_TRUE(list->dragRan);
    EXPECT_EQ(source.calls, (std::vector<std::string>{"move 5 to 3"}));
    EXPECT_EQ(list->getSelectedIndex(), 3);
    EXPECT_EQ(list->insertIndex(), -1);

    // Item 1 after item 4 ends at 4.
    source.calls.clear();
    drag(1, {centre(4)}, centre(4));
    EXPECT_EQ(source.calls, (std::vector<std::string>{"move 1 to 4"}));

    // Item 2 released on item 1 stays where it is; so does a drag released where it began.
    source.calls.clear();
    drag(2, {centre(1)}, centre(1));
    drag(2, {}, centre(2));
    EXPECT_TRUE(source.calls.empty());
    EXPECT_EQ(list->getSelectedIndex(), 2);

    // Into the upper part of the first cell: before the first item.
    drag(3, {QPointF(centre(0).x(), centre(0).y() - 30)}, centre(0));
    EXPECT_EQ(source.calls, (std::vector<std::string>{"move 3 to 0"}));

    // Out of the keep area and back over empty space only: index 0.
    source.calls.clear();
    drag(4, {QPointF(900, 900), QPointF(10, 10)}, QPointF(10, 10));
    EXPECT_EQ(source.calls, (std::vector<std::string>{"move 4 to 0"}));
}

TEST_F(TemplateFixture, DragOutOfTheKeepAreaHandsTheItemBack)
{
    QApplication::clipboard()->setText("keep me");
    list->setSelectedItem(2);
    drag(2, {QPointF(-100, 50)}, QPointF(-100, 50));
    EXPECT_EQ(source.calls, (std::vector<std::string>{"out 2 op 0"}));
    EXPECT_EQ(list->getSelectedIndex(), -1);
    EXPECT_EQ(QApplication::clipboard()->text(), "keep me");
    // Inside the margin of 60 is still inside.
    source.calls.clear();
    drag(2, {centre(2)}, QPointF(-50, 50));
    EXPECT_TRUE(source.calls.empty());

    // A data source that takes no drops makes dragging impossible.
    source.drops = false;
    drag(1, {QPointF(-100, 50)}, QPointF(-100, 50));
    EXPECT_FALSE(list->dragRan);
    // And with dragging switched off, too.
    source.drops = true;
    list->setEnableDrag(false);
    drag(1, {QPointF(-100, 50)}, QPointF(-100, 50));
    EXPECT_FALSE(list->dragRan);
}

TEST_F(TemplateFixture, DropsFromThisProcessOnly)
{
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/menus/frame.png")});
    // From another program: refused, and the data source hears nothing.
    EXPECT_EQ(list->draggingUpdated(&files, centre(1), false), 0);
    EXPECT_FALSE(list->performDragOperation(&files, false));
    EXPECT_TRUE(source.calls.empty());

    // From this process: after item 1 means index 2.
    EXPECT_EQ(list->draggingUpdated(&files, centre(1), true), 1);
    EXPECT_EQ(list->insertIndex(), 1);
    EXPECT_TRUE(list->performDragOperation(&files, true));
    EXPECT_EQ(source.calls, (std::vector<std::string>{"drop 2 op 1"}));
    EXPECT_EQ(source.dropped, &files);
    EXPECT_EQ(list->insertIndex(), -1);

    // Over empty space: index 0.
    source.calls.clear();
    EXPECT_EQ(list->draggingUpdated(&files, QPointF(10, 390), true), 1);
    EXPECT_TRUE(list->performDragOperation(&files, true));
    EXPECT_EQ(source.calls, (std::vector<std::string>{"drop 0 op 1"}));

    // Drops switched off: NO, but the position mark is cleared.
    source.calls.clear();
    list->setEnableDrop(false);
    list->draggingUpdated(&files, centre(2), true);
    EXPECT_EQ(list->insertIndex(), 2);
    EXPECT_FALSE(list->performDragOperation(&files, true));
    EXPECT_EQ(list->insertIndex(), -1);
    EXPECT_TRUE(source.calls.empty());

    // Data that is neither a picture nor files is not for this list.
    QMimeData text;
    text.setText("hello");
    EXPECT_EQ(list->draggingUpdated(&text, centre(1), true), 0);
}

TEST_F(TemplateFixture, InsertMarksShowWhereADragWouldLand)
{
    source.count = 6;
    list->resetViewFrame();
    list->setSelectedItem(5);
    // The dragged picture's centre lies half a cell up and right of its
    // origin; with no drag begun the origin is the mouse itself.
    const COVRectEx cell2 = list->currentLayout().cellRect(2);
    list->draggedImageMovedTo(list->toQtPoint(COVPointEx(cell2.x + 5, cell2.y + 5)));
    EXPECT_EQ(list->insertIndex(), 2);
    const QImage image = ovtest::renderWidget(scroll);
    ovtest::saveRendering(image, "ZKImageListView-insert-mark");
    // A grey line 12 below item 2's cell, 9 wider on each side.
    const QRectF c2 = OVFlipRect(list->currentLayout().cellRect(2), list->height());
    EXPECT_EQ(image.pixel(int(c2.center().x()), int(c2.bottom()) + 12), QColor(160, 160, 160).rgba());
    EXPECT_EQ(image.pixel(int(c2.left()) - 5, int(c2.bottom()) + 12), QColor(160, 160, 160).rgba());
    // Over item 4, next to the dragged item 5, nothing would move: no mark.
    const COVRectEx cell4 = list->currentLayout().cellRect(4);
    list->draggedImageMovedTo(list->toQtPoint(COVPointEx(cell4.x + 5, cell4.y + 5)));
    EXPECT_EQ(list->insertIndex(), 4);
    const QImage none = ovtest::renderWidget(scroll);
    const QRectF c4 = OVFlipRect(cell4, list->height());
    EXPECT_NE(none.pixel(int(c4.center().x()), int(c4.bottom()) + 12), QColor(160, 160, 160).rgba());
}

TEST_F(TemplateFixture, ToolTipsListTheDescription)
{
    QHelpEvent help(QEvent::ToolTip, centre(2).toPoint(), list->mapToGlobal(centre(2).toPoint()));
    QCoreApplication::sendEvent(list, &help);
    EXPECT_EQ(QToolTip::text(), "Template 2\n4:3");
}

TEST_F(TemplateFixture, ScrolledListShowsItsKnobInBothLooks)
{
    source.count = 24;
    list->refresh();
    list->resetViewFrame();
    ovtest::processEvents();
    auto* bar = qobject_cast<LVScroller*>(scroll->verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    bar->setValue(bar->maximum() / 2);
    for (const QColor& slot : {QColor(), QColor(60, 60, 60)}) {
        bar->setScrollerColor(slot);
        const QImage image = ovtest::renderWidget(scroll);
        ovtest::saveRendering(image, slot.isValid() ? "ZKImageListView-scrolled-coloured" : "ZKImageListView-scrolled");
        const QRect placed(bar->mapTo(scroll, QPoint(0, 0)), bar->size());
        const QRect knob = bar->knobRect().translated(placed.topLeft());
        ASSERT_GT(knob.top(), placed.top() + 5);
        const QRgb end = image.pixel(knob.center().x(), placed.bottom() - 20);
        EXPECT_EQ(qAlpha(end), 255);
        EXPECT_NE(image.pixel(knob.center()), end) << slot.isValid();
    }
}
