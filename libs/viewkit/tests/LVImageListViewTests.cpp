/*
 * Checks a scrolling thumbnail grid at two levels: its pure geometry and name cutting, called
 * directly with numbers, and a live widget driven by synthetic mouse, drag and drop events. One
 * Items object is both data source and delegate; its callbacks append to a log that the tests
 * compare, so the order of calls counts. Grid replaces the blocking drag loop with a recorder,
 * which lets a drag finish inside a single mouse move. Layout rectangles are measured from the
 * bottom up, so the widget tests flip them with the grid's current height before aiming a click or
 * reading a pixel.
 */
#include "LVImageListView.h"

#include "OVUITestSupport.h"

#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVUIGeometry.h>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Plays both roles for the grid. The switches below choose its answers, and the names vector sets
// the item count, so shrinking it removes items.
struct Items : LVImageListDataSource, ZKImageListDelegate {
    std::vector<QString> names{"Beach", "Mountains at dawn over the lake", QString(), "Snow", "Forest"};
    std::vector<std::string> log;
    bool removeAnswer = true;
    bool insertAnswer = true;
    // False makes the insert callback give no answer at all, which differs from answering false
    // through insertAnswer.
    bool answersInsert = true;
    bool givesData = true;

    int64_t numberOfItemsInImageListView(LVImageListView*) override { return int64_t(names.size()); }
    QImage imageListViewThumbnailForItem(LVImageListView*, int64_t index) override
    {
        // Odd items are 60 × 60 and even ones 120 × 60; the rendering test relies on item 2 being
        // wide and item 3 square. The saturated fill is never white, so a picture can be told from
        // the background.
        QImage image(index % 2 ? 60 : 120, 60, QImage::Format_ARGB32); // wide and square pictures
        image.fill(QColor::fromHsv(int(index) * 60 % 360, 160, 220));
        return image;
    }
    // The index is not checked here, so the grid must ask only for items below the count.
    QString imageListViewNameForItem(LVImageListView*, int64_t index) override { return names[size_t(index)]; }

    void recveImageListViewMessage(int code, int64_t index, QMouseEvent* event, LVImageListView*) override
    {
        EXPECT_NE(event, nullptr);
        log.push_back("message " + std::to_string(code) + " " + std::to_string(index));
    }
    std::optional<QString> dragDataTypeInImageListView(LVImageListView*, int64_t) override
    {
        return QStringLiteral("application/x-zidorazi-item");
    }
    std::optional<QByteArray> dragDataDataInImageListView(LVImageListView*, int64_t index) override
    {
        if (!givesData)
            return std::nullopt;
        return QByteArray("item ") + QByteArray::number(qint64(index));
    }
    std::optional<bool> DragRemoveItemImageListView(LVImageListView*, int64_t index) override
    {
        log.push_back("remove " + std::to_string(index));
        return removeAnswer;
    }
    std::optional<bool> InsertItemInImageListView(LVImageListView*, int64_t index, const QMimeData* mime) override
    {
        // Returns before logging, so an unanswered drop leaves no entry.
        if (!answersInsert)
            return std::nullopt;
        log.push_back("insert " + std::to_string(index) + " " + mime->formats().join(',').toStdString());
        return insertAnswer;
    }
};

// Records the drags instead of running the platform's drag loop.
struct Grid : LVImageListView {
    using LVImageListView::LVImageListView;
    struct Drag {
        QStringList formats;
        QByteArray bytes;
        QSize imageSize;
    };
    std::vector<Drag> drags;
    // Where the next drag is said to end, in screen coordinates; set it before the mouse move that
    // starts the drag.
    QPoint endAt;
    DragOutcome execDrag(QMimeData* data, const QImage& image, const QPoint&) override
    {
        // Takes ownership of the data, so it is freed on return; whatever the tests compare later
        // is copied into the record first.
        std::unique_ptr<QMimeData> owned(data);
        drags.push_back({data->formats(), data->formats().isEmpty() ? QByteArray() : data->data(data->formats()[0]),
                         image.size()});
        return {endAt, false};
    }
};

// The window owns the scroll area, and setWidget hands the grid to the scroll area, so neither is
// deleted by hand.
struct GridFixture : ::testing::Test {
    QWidget window;
    QScrollArea* scroll = new QScrollArea(&window);
    Grid* grid = new Grid;
    Items items;
    void SetUp() override
    {
        window.resize(420, 320);
        scroll->setFrameStyle(QFrame::NoFrame);
        scroll->setGeometry(0, 0, 400, 300);
        scroll->setWidget(grid);
        grid->resize(400, 300);
        grid->setDataSource(&items);
        grid->setDelete(&items);
        window.show();
        // Lets the pending show and resize events run, so that tests start from a settled layout.
        ovtest::processEvents();
    }
    // Centre of item i's picture box in the grid's Qt coordinates.
    QPointF centre(int64_t i)
    {
        // The flip uses the height at the time of the call, so a centre taken before the grid
        // changes height no longer points at its item.
        return OVFlipRect(grid->pointToItemIndex(i), grid->height()).center();
    }
};

// Every character 10 wide: cuts are exact.
double tenEach(const QString& s) { return 10.0 * double(s.size()); }

} // namespace

TEST(LVImageListLayout, ColumnsRowsAndBoxes)
{
    const LVImageListLayout L;
    EXPECT_EQ(L.cellWidth(), 167);
    EXPECT_EQ(L.cellHeight(), 140);
    struct Case {
        double W;
        int64_t columns;
    } cases[] = {{0, 1}, {100, 1}, {191, 1}, {400, 2}, {520, 2}, {526, 3}, {1000, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(L.columns(c.W), c.columns) << c.W;
    // Height is rows × 140 + 48. Five items at width 400 take two columns and so three rows, 468;
    // at width 1000 they share one row, 188; no items leave just the 48.
    EXPECT_EQ(L.neededHeight(0, 400), 48);
    EXPECT_EQ(L.neededHeight(5, 400), 3 * 140 + 48);
    EXPECT_EQ(L.neededHeight(5, 1000), 140 + 48);
    // A box starts at x = 21 + column × 167 and y = height − row × 140 − 148. Item 3 in two
    // columns is column 1, row 1: x = 188, y = 500 − 140 − 148 = 212.
    EXPECT_EQ(L.pictureBox(0, 400, 500), COVRectEx(21, 352, 150, 120));
    EXPECT_EQ(L.pictureBox(3, 400, 500), COVRectEx(188, 212, 150, 120));
    EXPECT_EQ(L.pictureBox(3, 100, 500), COVRectEx(21, 500 - 3 * 140 - 148, 150, 120)); // one column

    struct Hit {
        double x, y;
        int64_t item;
    } hits[] = {
        {21, 352, 0}, {171, 472, 0},   // corners, edges included
        {20, 400, -1}, {180, 400, -1}, // left margin, the gap between columns
        {200, 300, 3}, {200, 340, -1}, // inside item 3, the gap between rows
        {100, 100, 4},                 // item 4 on the third row
        {250, 100, -1},                // beyond the last item
    };
    for (const Hit& h : hits)
        EXPECT_EQ(L.itemAt({h.x, h.y}, 5, 400, 500), h.item) << h.x << "," << h.y;
    // The same point hit item 4 above; with four items that cell is empty, so the count limits the
    // hit test and not just the geometry.
    EXPECT_EQ(L.itemAt({100, 100}, 4, 400, 500), -1);
}

TEST(LVImageListLayout, ThumbnailBoxes)
{
    const COVRectEx box(21, 352, 150, 120);
    EXPECT_EQ(LVImageListLayout::thumbnailRect(box, false, false, 60, 60), box);
    // The first flag keeps 15 points free at the bottom for the name: y goes from 352 to 367 and
    // the height from 120 to 105.
    EXPECT_EQ(LVImageListLayout::thumbnailRect(box, true, false, 60, 60), COVRectEx(21, 367, 150, 105));
    // Wide: the bottom edge stays. Tall: centred across.
    EXPECT_EQ(LVImageListLayout::thumbnailRect(box, false, true, 300, 100), COVRectEx(21, 352, 150, 50));
    // The second flag keeps the proportions. A 60 × 120 picture already fills the height, so it
    // moves in by (150 − 60) / 2 = 45, to x = 66.
    EXPECT_EQ(LVImageListLayout::thumbnailRect(box, false, true, 60, 120), COVRectEx(66, 352, 60, 120));
    // A picture without a size has no proportions to keep and gets the whole area above the name.
    EXPECT_EQ(LVImageListLayout::thumbnailRect(box, true, true, 0, 0), COVRectEx(21, 367, 150, 105));
}

TEST(LVImageListView, NameCutStaysInsideTheName)
{
    struct Case {
        QString name;
        double width;
        QString shown;
    } cases[] = {
        {"abcdefghij", 100, "abcdefghij"}, // fits exactly
        {"abcdefghij", 60, "abc..."},
        {"abcdefghij", 99, "abcdefg..."}, // the cut's one point of slack; drawing clips to the box
        {"abcdefghij", 30, "..."},
        {"abcdefghij", 5, "..."}, // narrower than "...": nothing before the start is read
        {"abcdefghij", 0, "..."},
        {"abcdefghij", -20, "..."},
        {"a", 1, "..."},
        {QString::fromUtf8("ab\xF0\x9F\x93\xB7\xF0\x9F\x93\xB7"), 50, QString::fromUtf8("ab...")},
    };
    // The dots take 30 of the width: at 60 there is room for three letters, giving "abc...". In
    // the last case each emoji counts as two UTF-16 units, so the name measures 60, and "ab..."
    // fills the 50 exactly.
    for (const Case& c : cases)
        EXPECT_EQ(LVImageListView::cutName(c.name, c.width, tenEach), c.shown) << c.name.toStdString() << " " << c.width;
}

TEST_F(GridFixture, ClicksSelectAndTellTheDelegate)
{
    ovtest::click(grid, centre(2));
    EXPECT_EQ(grid->getSelect(), 2);
    ovtest::click(grid, QPointF(2, 2)); // empty space clears
    EXPECT_EQ(grid->getSelect(), -1);
    ovtest::mousePress(grid, QPointF(2, 2), {}, Qt::RightButton); // changes nothing
    EXPECT_EQ(grid->getSelect(), -1);
    ovtest::mousePress(grid, centre(3), {}, Qt::RightButton);
    EXPECT_EQ(grid->getSelect(), 3);
    ovtest::mouseDoubleClickEvent(grid, centre(1)); // other click counts do nothing
    EXPECT_EQ(grid->getSelect(), 3);
    // Code 0 comes from the left click and code 1 from the right press. The presses on empty space
    // and the double click must add no entry.
    EXPECT_EQ(items.log, (std::vector<std::string>{"message 0 2", "message 1 3"}));
    grid->setImageListKind(3);
    EXPECT_EQ(grid->getImageListKind(), 1);
    EXPECT_FALSE(grid->setMaxRowNum(4));
    EXPECT_TRUE(grid->setMaxColumNum(4));
}

TEST_F(GridFixture, ViewFitsItsClipViewOrItsRows)
{
    ovtest::processEvents();
    // Five items in two columns need 468 points: the view grows and scrolls.
    EXPECT_EQ(grid->height(), 468);
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    ovtest::processEvents();
    EXPECT_EQ(grid->width(), scroll->viewport()->width());
    // Two items need one row, 140 + 48 = 188 points, which fits the 300 of the scroll area, so the
    // bar can go.
    items.names.resize(2);
    grid->update();
    grid->resetViewFrame();
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    ovtest::processEvents();
    // Hiding the bar widens the viewport only once the layout has run; this second reset fits the
    // grid to that final size.
    grid->resetViewFrame();
    EXPECT_EQ(grid->size(), scroll->viewport()->size());
}

TEST_F(GridFixture, DragOutCarriesItsOwnDataPastTheDragDistance)
{
    // Put there first so that the check after the drag can show that dragging does not go through
    // the clipboard.
    QApplication::clipboard()->setText("the user's clipboard");
    grid->setCanDrag(true);
    const QPointF start = centre(1);
    ovtest::mousePress(grid, start);
    ovtest::mouseMove(grid, start + QPointF(1, 1), true);
    EXPECT_TRUE(grid->drags.empty()); // a wobble is not a drag
    ovtest::mouseMove(grid, start + QPointF(QApplication::startDragDistance() + 2, 0), true);
    ASSERT_EQ(grid->drags.size(), 1u);
    EXPECT_EQ(grid->drags[0].formats, QStringList{"application/x-zidorazi-item"});
    EXPECT_EQ(grid->drags[0].bytes, "item 1");
    // The drag image has the size of the picture box, not that of the 60 × 60 thumbnail.
    EXPECT_EQ(grid->drags[0].imageSize, QSize(150, 120));
    ovtest::mouseMove(grid, start + QPointF(40, 0), true); // one drag per press
    EXPECT_EQ(grid->drags.size(), 1u);
    ovtest::mouseRelease(grid, start + QPointF(40, 0));
    EXPECT_EQ(QApplication::clipboard()->text(), "the user's clipboard");

    // A type without data still travels; dragging is off by default.
    items.givesData = false;
    // The caller owns the returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(grid->makeDragData(0));
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasFormat("application/x-zidorazi-item"));
    EXPECT_TRUE(data->data("application/x-zidorazi-item").isEmpty());
    grid->setCanDrag(false);
    ovtest::mousePress(grid, start);
    ovtest::mouseMove(grid, start + QPointF(50, 0), true);
    EXPECT_EQ(grid->drags.size(), 1u);
}

TEST_F(GridFixture, DragEndedOutsideTheWindowRemovesTheItem)
{
    grid->setCanDrag(true);
    grid->setCanDragRemove(true);
    const QPointF start = centre(3);
    // A drag that ends over the window itself must leave the item alone.
    grid->endAt = window.frameGeometry().center();
    ovtest::mousePress(grid, start);
    ovtest::mouseMove(grid, start + QPointF(30, 0), true);
    // The press may log a message of its own, so the log need not be empty. Searching back from
    // position 0 matches only an entry that starts with "remove".
    EXPECT_TRUE(items.log.empty() || items.log.back().rfind("remove", 0) != 0);
    grid->endAt = window.frameGeometry().bottomRight() + QPoint(200, 200);
    // A new press is needed because each press starts at most one drag.
    ovtest::mousePress(grid, start);
    ovtest::mouseMove(grid, start + QPointF(30, 0), true);
    EXPECT_EQ(items.log.back(), "remove 3");
}

TEST_F(GridFixture, DropsGoToTheDelegateWithTheItemUnderThem)
{
    OVDragResourceData ours(QString(OVDragTypeVideo), {{&items, "r1"}});
    EXPECT_TRUE(grid->performDragOperation(&ours, centre(4)));
    // This point lies outside the picture boxes; the delegate is still asked, with index -1.
    EXPECT_TRUE(grid->performDragOperation(&ours, QPointF(395, 5)));
    EXPECT_EQ(items.log, (std::vector<std::string>{"insert 4 DragAppSourceForVideo", "insert -1 DragAppSourceForVideo"}));
    items.answersInsert = false;
    // No answer from the delegate counts as a refused drop.
    EXPECT_FALSE(grid->performDragOperation(&ours, centre(4)));
    grid->setDelete(nullptr);
    EXPECT_FALSE(grid->performDragOperation(&ours, centre(4)));
    EXPECT_FALSE(grid->performDragOperation(nullptr, centre(4)));

    // Through the platform's events: only pictures, files and our own drag data are taken.
    grid->setDelete(&items);
    // Both the delegate and its answer are restored, so only the kind of data can decide whether
    // the events below are accepted.
    items.answersInsert = true;
    QMimeData text;
    text.setText("plain words");
    QDragEnterEvent enterText(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, {});
    // sendEvent delivers before it returns, so the accepted flag can be read at once.
    QApplication::sendEvent(grid, &enterText);
    EXPECT_FALSE(enterText.isAccepted());
    QDragEnterEvent enterOurs(QPoint(50, 50), Qt::CopyAction, &ours, Qt::LeftButton, {});
    QApplication::sendEvent(grid, &enterOurs);
    EXPECT_TRUE(enterOurs.isAccepted());
}

TEST_F(GridFixture, RendersThumbnailsNamesAndSelection)
{
    grid->setSelect(1);
    // Turns on the fitting that keeps proportions, which the positions sampled below depend on.
    grid->setCanStrecth(true);
    const QImage image = ovtest::renderWidget(grid);
    ovtest::saveRendering(image, "LVImageListView");
    const QRectF box1 = OVFlipRect(grid->pointToItemIndex(1), grid->height());
    // The selection frame shows in the border around item 1's box.
    EXPECT_EQ(ovtest::pixelAt(image, int(box1.left()) - 3, int(box1.center().y())), 0xFFA3D0F6u);
    // Item 2 has no name: its wide picture (2:1) keeps its proportions on the box's bottom edge.
    const QRectF box2 = OVFlipRect(grid->pointToItemIndex(2), grid->height());
    // At 2:1 the picture is 150 × 75 on the bottom edge of the 120-high box: the lower corner is
    // coloured, and the top 45 points stay white, as the next check reads.
    EXPECT_NE(ovtest::pixelAt(image, int(box2.left()) + 3, int(box2.bottom()) - 3), 0xFFFFFFFFu);
    EXPECT_EQ(ovtest::pixelAt(image, int(box2.center().x()), int(box2.top()) + 5), 0xFFFFFFFFu);
    // Item 3 (square) is centred across above its name line.
    const QRectF box3 = OVFlipRect(grid->pointToItemIndex(3), grid->height());
    // The name leaves 105 points of height, so the square is 105 wide with 22.5 white on either
    // side; 3 pixels in is still background, while the centre is picture.
    EXPECT_EQ(ovtest::pixelAt(image, int(box3.left()) + 3, int(box3.center().y())), 0xFFFFFFFFu);
    EXPECT_NE(ovtest::pixelAt(image, int(box3.center().x()), int(box3.center().y())), 0xFFFFFFFFu);
}
