#include "LVContrast.h"
#include "LVInforListView.h"

#include "OVUITestSupport.h"

#include <OVUI/OVUIGeometry.h>

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Rows : LVInforListView_DataSource {
    int64_t count = 3;
    bool titles = true, infos = true, images = true;
    std::optional<QString> LVInforListView_DataSource_getItemInforByIndex(int64_t i, LVInforListView*) override
    {
        return infos ? std::optional<QString>("/home/user/Slideshow " + QString::number(i) + ".lvk") : std::nullopt;
    }
    std::optional<QString> LVInforListView_DataSource_getItemTitleByIndex(int64_t i, LVInforListView*) override
    {
        return titles ? std::optional<QString>("Slideshow " + QString::number(i)) : std::nullopt;
    }
    QImage LVInforListView_DataSource_getItemImageByIndex(int64_t, LVInforListView*) override
    {
        if (!images)
            return {};
        QImage image(34, 17, QImage::Format_ARGB32); // 2:1
        image.fill(QColor(20, 110, 200));
        return image;
    }
    int64_t LVInforListView_DataSource_getCount(LVInforListView*) override { return count; }
};

struct Recorder : LVInforListView_Delegate {
    std::vector<std::string> calls;
    bool answer = true;
    std::optional<bool> LVInforListView_Delegate_clickItem(int64_t i, LVInforListView*) override
    {
        calls.push_back("click " + std::to_string(i));
        return answer;
    }
    std::optional<bool> LVInforListView_Delegate_enterKeyDownItem(int64_t i, LVInforListView*) override
    {
        calls.push_back("enter " + std::to_string(i));
        return true;
    }
    std::optional<bool> LVInforListView_Delegate_doubleClickItem(int64_t i, LVInforListView*) override
    {
        calls.push_back("double " + std::to_string(i));
        return true;
    }
};

// A list in a borderless 300 × 200 scroll view.
struct ListFixture : ::testing::Test {
    QWidget window;
    LVInforListView* list = new LVInforListView(&window);
    Rows rows;
    Recorder delegate;
    void SetUp() override
    {
        window.resize(300, 200);
        list->setBorderType(0);
        list->scrollView()->setGeometry(0, 0, 300, 200);
        list->setDataSource(&rows);
        list->setDelegate(&delegate);
        window.show();
        ovtest::processEvents();
    }
    // Centre of row i in the list's Qt coordinates: rows start 5 below the top, 43 apart.
    QPointF rowCentre(int i) const { return QPointF(150, 5 + 43 * i + 17); }
};

} // namespace

TEST(LVInforListLayout, RowsMarginsAndContentHeight)
{
    const LVInforListLayout L;
    EXPECT_EQ(L.rowRect(0, 200, 131), COVRectEx(0, 91, 200, 35));
    EXPECT_EQ(L.rowRect(1, 200, 131), COVRectEx(0, 48, 200, 35));
    EXPECT_EQ(L.rowRect(2, 200, 131), COVRectEx(0, 5, 200, 35));
    EXPECT_EQ(L.contentHeight(3), 131);
    EXPECT_EQ(L.contentHeight(10), 2 * 5 + 10 * 35 + 9 * 8);
}

TEST(LVInforListLayout, HitTestGivesRowsAndNothingElse)
{
    const LVInforListLayout L;
    const double Hb = 131;
    struct Case {
        double px, qtY; // qtY measured from the top
        int64_t row;
    } cases[] = {
        {10, 2, -1},       // top margin: no row
        {10, 5, 0},        // top edge of row 0
        {10, 40, 0},       // bottom edge of row 0
        {10, 41, -1},      // the gap
        {10, 48, 1},       // top of row 1
        {10, 126, 2},      // last pixel of row 2
        {10, 129, -1},     // bottom margin
        {-1, 20, -1},      // left of the rows
    };
    for (const Case& c : cases)
        EXPECT_EQ(L.indexForPoint(c.px, Hb - c.qtY, Hb, 3), c.row) << c.qtY;
    EXPECT_EQ(L.indexForPoint(10, 500 - 5 - 3 * 43, 500, 3), -1); // below the last row
    LVInforListLayout indented;
    indented.borderHorizonSpace = 6;
    EXPECT_EQ(indented.indexForPoint(5, 131 - 20, 131, 3), -1);
}

TEST(LVInforListLayout, ImageTitleAndInfoPlaces)
{
    const LVInforListLayout L;
    const COVRectEx row(0, 5, 200, 35);
    EXPECT_EQ(L.imageBox(row), COVRectEx(9, 14, 17, 17));
    EXPECT_EQ(L.titleRect(row, true, true), COVRectEx(28, 5 + 35.0 / 3, 172, 70.0 / 3));
    EXPECT_EQ(L.titleRect(row, false, false), row);
    EXPECT_EQ(L.infoRect(row, true, true), COVRectEx(28, 5, 172, 17.5));
    EXPECT_EQ(L.infoRect(row, false, false), row);
}

TEST(LVInforListView, FittingKeepsTheAspectRatio)
{
    const COVRectEx box(9, 14, 17, 17);
    EXPECT_EQ(LVInforListView::fitImageRect(34, 17, box), COVRectEx(9, 14 + 4.25, 17, 8.5));
    EXPECT_EQ(LVInforListView::fitImageRect(17, 34, box), COVRectEx(9 + 4.25, 14, 8.5, 17));
    EXPECT_EQ(LVInforListView::fitImageRect(0, 10, box), std::nullopt);
    EXPECT_EQ(LVInforListView::fitImageRect(10, 0, box), std::nullopt);
}

TEST(LVInforListView, CutKeepsTheLongestStartThatFitsWithDots)
{
    auto oneEach = [](const QString& s) { return double(s.size()); };
    struct Case {
        const char* text;
        double width;
        const char* shown;
    } cases[] = {
        {"abcdefgh", 8, "abcdefgh"}, {"abcdefgh", 6, "abc..."}, {"abcdefgh", 3, "..."},
        {"abcdefgh", 2, ".."},       {"abcdefgh", 0, ""},       {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LVInforListView::cutStringToWidth(c.text, c.width, oneEach), QString(c.shown)) << c.width;
    // A character outside the basic plane is never split.
    const QString emoji = QString("ab") + QString::fromUcs4(U"\U0001F600") + "cd";
    EXPECT_EQ(LVInforListView::cutStringToWidth(emoji, 5, oneEach), "ab...");
}

TEST_F(ListFixture, FewRowsFillTheVisibleHeightWithoutScroller)
{
    EXPECT_EQ(list->scrollView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(list->height(), 200);
    EXPECT_EQ(list->width(), 300);
    const QImage image = ovtest::renderWidget(list->scrollView());
    ovtest::saveRendering(image, "LVInforListView-three");
    // The image box of row 0: 17 × 8.5 centred in the 17-point box at (9, 14) from the row's bottom.
    EXPECT_EQ(image.pixel(17, 5 + 17), QColor(20, 110, 200).rgba());
    EXPECT_EQ(image.pixel(17, 5 + 9), QColor(Qt::white).rgba()); // above the wide image
}

TEST_F(ListFixture, ManyRowsTurnTheScrollerOnAndRelayoutOutsidePaint)
{
    rows.count = 10;
    list->update();
    // Painting notices the new count but leaves the size alone...
    list->grab();
    EXPECT_EQ(list->height(), 200);
    // ...and the relayout follows on the next pass of the event loop.
    ovtest::processEvents();
    EXPECT_EQ(list->scrollView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(list->height(), 2 * 5 + 10 * 35 + 9 * 8);
    EXPECT_EQ(list->width(), 300 - list->scrollView()->verticalScrollBar()->sizeHint().width());
    list->scrollView()->verticalScrollBar()->setValue(100);
    list->moveScrollToHead();
    EXPECT_EQ(list->scrollView()->verticalScrollBar()->value(), 0);
}

TEST_F(ListFixture, ClickSelectsAndReportsOnMouseUp)
{
    ovtest::click(list, rowCentre(1));
    EXPECT_EQ(list->selectedIndex(), 1);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"click 1"}));

    // Below the last row: hover cleared, selection kept, and no row is activated again.
    ovtest::mouseMove(list, rowCentre(0));
    EXPECT_EQ(list->hoverIndex(), 0);
    ovtest::click(list, QPointF(150, 190));
    EXPECT_EQ(list->hoverIndex(), -1);
    EXPECT_EQ(list->selectedIndex(), 1);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"click 1"}));

    // The top margin is no row either.
    ovtest::click(list, QPointF(150, 2));
    EXPECT_EQ(list->selectedIndex(), 1);
    EXPECT_EQ(delegate.calls.size(), 1u);

    // Pressed on a row and released elsewhere: still a click on that row.
    ovtest::mousePress(list, rowCentre(2));
    ovtest::mouseRelease(list, QPointF(150, 190));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"click 1", "click 2"}));

    // The delegate's false answer is accepted quietly.
    delegate.answer = false;
    ovtest::click(list, rowCentre(0));
    EXPECT_EQ(delegate.calls.back(), "click 0");
}

TEST_F(ListFixture, DoubleClickReportsClickDoubleClick)
{
    ovtest::doubleClick(list, rowCentre(2));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"click 2", "double 2", "click 2"}));
}

TEST_F(ListFixture, HoverFollowsThePointer)
{
    ovtest::mouseMove(list, rowCentre(2));
    EXPECT_EQ(list->hoverIndex(), 2);
    ovtest::mouseMove(list, QPointF(150, 5 + 35 + 4)); // the gap
    EXPECT_EQ(list->hoverIndex(), -1);
    ovtest::mouseMove(list, rowCentre(1));
    ovtest::leave(list);
    EXPECT_EQ(list->hoverIndex(), -1);
}

namespace {
// Counts the key presses that the list passed on to its parents.
struct PassedOn : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::KeyPress;
        return false;
    }
};
} // namespace

TEST_F(ListFixture, KeysMoveAndActivateTheSelection)
{
    PassedOn passed;
    list->parentWidget()->installEventFilter(&passed); // the scroll view's viewport
    auto handled = [&](Qt::Key key) {
        const int before = passed.count;
        ovtest::keyPress(list, key);
        return passed.count == before;
    };
    // No selection: Return and Space pass on; Down starts at the first row.
    EXPECT_FALSE(handled(Qt::Key_Return));
    EXPECT_FALSE(handled(Qt::Key_Space));
    EXPECT_TRUE(handled(Qt::Key_Down));
    EXPECT_EQ(list->selectedIndex(), 0);
    ovtest::click(list, rowCentre(0));
    delegate.calls.clear();
    EXPECT_FALSE(handled(Qt::Key_Up)); // already at row 0
    EXPECT_TRUE(handled(Qt::Key_Down));
    EXPECT_TRUE(handled(Qt::Key_Down));
    EXPECT_EQ(list->selectedIndex(), 2);
    EXPECT_FALSE(handled(Qt::Key_Down)); // last row
    EXPECT_EQ(list->selectedIndex(), 2);
    EXPECT_TRUE(handled(Qt::Key_Up));
    EXPECT_TRUE(handled(Qt::Key_Return));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"enter 1"}));
    // Home and End go to the ends; Space opens as Return does.
    EXPECT_TRUE(handled(Qt::Key_End));
    EXPECT_EQ(list->selectedIndex(), 2);
    EXPECT_TRUE(handled(Qt::Key_Home));
    EXPECT_EQ(list->selectedIndex(), 0);
    EXPECT_TRUE(handled(Qt::Key_Space));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"enter 1", "enter 0"}));
    EXPECT_FALSE(handled(Qt::Key_A)); // anything else passes on
    list->setDelegate(nullptr);
    EXPECT_FALSE(handled(Qt::Key_Return));
    list->parentWidget()->removeEventFilter(&passed);
}

TEST_F(ListFixture, ASelectionBeyondTheRowsIsNeverReported)
{
    ovtest::click(list, rowCentre(2));
    delegate.calls.clear();
    rows.count = 2;
    // The second press of a double click keeps the selection (row 2, now gone);
    // its mouse-up reports nothing.
    ovtest::mouseDoubleClickEvent(list, rowCentre(1));
    ovtest::mouseRelease(list, rowCentre(1));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"double 1"}));
    delegate.calls.clear();
    PassedOn passed;
    list->parentWidget()->installEventFilter(&passed);
    ovtest::keyPress(list, Qt::Key_Return);
    EXPECT_EQ(passed.count, 1);
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(list->selectedIndex(), 2);
    list->parentWidget()->removeEventFilter(&passed);
}

TEST_F(ListFixture, WithoutDataSourceOnlyTheBackgroundAndKeysAreSwallowed)
{
    list->setDataSource(nullptr);
    ovtest::click(list, rowCentre(0));
    EXPECT_EQ(list->selectedIndex(), -1);
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_TRUE(ovtest::keyPress(list, Qt::Key_Down));
    const QImage image = ovtest::renderWidget(list);
    EXPECT_EQ(image.pixel(17, 22), QColor(Qt::white).rgba());
}

TEST_F(ListFixture, SelectionFillAndHoverOutlineAreDrawn)
{
    ovtest::click(list, rowCentre(1));
    ovtest::mouseMove(list, rowCentre(0));
    list->setTitleColor(QColor(30, 30, 30));
    const QImage image = ovtest::renderWidget(list);
    ovtest::saveRendering(image, "LVInforListView-selection");
    const QRgb grid = list->selectionColor().rgba();
    EXPECT_EQ(image.pixel(295, 5 + 43 + 17), grid);                // inside row 1, right of the texts
    EXPECT_EQ(image.pixel(295, 5 + 17), QColor(Qt::white).rgba()); // inside row 0: outline only
    EXPECT_NE(image.pixel(150, 5), QColor(Qt::white).rgba());      // row 0's outline on its top edge
    EXPECT_EQ(image.pixel(150, 2), QColor(Qt::white).rgba());      // the margin above it
}

TEST_F(ListFixture, RowsWithoutImageOrInfoUseTheWholeRow)
{
    rows.images = false;
    rows.infos = false;
    const QImage image = ovtest::renderWidget(list, Qt::white);
    ovtest::saveRendering(image, "LVInforListView-titles-only");
    // The title starts at the row's left edge: dark pixels within the first few columns.
    int dark = 0;
    for (int y = 5; y < 40; ++y)
        for (int x = 0; x < 6; ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 0);
}

// The start-up window's skin: grey titles and paths on a dark list, a light
// fill on the chosen row. Every text reads at 4.5:1 in the painted pixels,
// on the list and on the fill, with the greys kept grey.
TEST_F(ListFixture, TitlesAndPathsReadOnTheListAndOnTheChosenRow)
{
    const QColor back(47, 47, 47);
    list->setTitleColor(QColor(155, 155, 155));
    list->setBackGroundColor(back);
    ovtest::keyPress(list, Qt::Key_Down);
    ovtest::keyPress(list, Qt::Key_Down);
    ASSERT_EQ(list->selectedIndex(), 1);
    const QImage image = ovtest::renderWidget(list);
    // The strongest pixel of the text against the row's own back.
    const auto strongest = [&](const QRectF& area, const QColor& behind, QColor* ink) {
        double best = 1;
        const QRect r = area.toAlignedRect() & image.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c(image.pixel(x, y));
                if (contrastRatio(c, behind) > best) {
                    best = contrastRatio(c, behind);
                    *ink = c;
                }
            }
        return best;
    };
    for (int64_t i = 0; i < 3; ++i) {
        const bool chosen = i == 1;
        const QColor behind = chosen ? list->selectionColor() : back;
        const QRectF row = OVFlipRect(list->layoutMetrics().rowRect(i, list->width(), list->height()), list->height());
        for (const QRectF& text : {list->titleTextRect(i), list->infoTextRect(i)}) {
            ASSERT_FALSE(text.isEmpty()) << i;
            EXPECT_TRUE(row.contains(text)) << i;
            QColor ink;
            EXPECT_GE(strongest(text, behind, &ink), 4.5) << "row " << i << (chosen ? ", chosen" : "");
            EXPECT_EQ(ink.red(), ink.blue()) << "a grey stays grey";
            // Lighter than the list, darker than the light fill.
            EXPECT_EQ(ink.lightness() < behind.lightness(), chosen) << i;
        }
    }
}
