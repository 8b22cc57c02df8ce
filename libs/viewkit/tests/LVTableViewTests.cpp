#include "LVTableHeaderView.h"
#include "LVTableView.h"
#include "LVView.h"

#include "OVUITestSupport.h"

#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {

struct TableFixture : ::testing::Test {
    QStandardItemModel model{20, 3};
    LVTableView table;
    void SetUp() override
    {
        model.setHorizontalHeaderLabels({"Music", "", "Length"});
        table.setModel(&model);
        table.resize(320, 160);
        table.horizontalHeader()->resizeSection(0, 120);
        table.horizontalHeader()->resizeSection(1, 60);
        table.horizontalHeader()->resizeSection(2, 100);
    }
};

} // namespace

TEST(LVTableHeaderView, SeparatorsAndTitlePlace)
{
    const auto lines = LVTableHeaderView::separatorLines(QRectF(10, 0, 100, 24));
    EXPECT_EQ(lines[0], QLineF(10, 4, 10, 20));
    EXPECT_EQ(lines[1], QLineF(110, 4, 110, 20));
    EXPECT_EQ(LVTableHeaderView::titleRect(QRectF(10, 0, 100, 24), 14), QRectF(14, 5, 100, 24));
}

TEST_F(TableFixture, UnskinnedTableKeepsTheStandardHeader)
{
    EXPECT_EQ(table.styledHeader(), nullptr);
    EXPECT_EQ(table.cornerView(), nullptr);
}

TEST_F(TableFixture, TitleColourAloneInstallsThePlainLookingHeader)
{
    table.setHeadTitleColor(Qt::white);
    ASSERT_NE(table.styledHeader(), nullptr);
    EXPECT_FALSE(table.styledHeader()->hasGradient());
    EXPECT_EQ(table.styledHeader()->titleColor(), QColor(Qt::white));
    EXPECT_EQ(table.styledHeader()->sectionSize(0), 120); // column widths survive the swap
    EXPECT_EQ(table.cornerView(), nullptr);
}

TEST_F(TableFixture, GradientTwiceKeepsTheSameHeaderAndCorner)
{
    table.setheadGradent(Qt::red, Qt::blue);
    LVTableHeaderView* header = table.styledHeader();
    QWidget* corner = table.cornerView();
    ASSERT_NE(header, nullptr);
    ASSERT_NE(corner, nullptr);
    table.setheadGradent(Qt::green, Qt::black);
    EXPECT_EQ(table.styledHeader(), header);
    EXPECT_EQ(table.cornerView(), corner);
    auto* view = static_cast<LVView*>(corner);
    EXPECT_EQ(view->lvViewType(), LVView::kTypeGradient);
    EXPECT_EQ(view->borderWidth(), 1);
    // The corner runs the same way as the header: first colour at the top.
    EXPECT_EQ(view->gradientTopColor(), QColor(Qt::green));
    EXPECT_EQ(view->gradientBottomColor(), QColor(Qt::black));
}

TEST_F(TableFixture, SkinnedHeaderDrawsGradientSeparatorsAndTitles)
{
    table.setHeadHeight(24);
    table.setheadGradent(QColor(250, 0, 0), QColor(0, 0, 250));
    table.setHeadTitleColor(Qt::white);
    table.show();
    ovtest::processEvents();
    LVTableHeaderView* header = table.styledHeader();
    ASSERT_EQ(header->height(), 24);
    const QImage image = ovtest::renderWidget(header);
    ovtest::saveRendering(ovtest::renderWidget(&table), "LVTableView-skinned");
    ovtest::saveRendering(image, "LVTableHeaderView");

    EXPECT_EQ(image.pixel(60, 0), 0xFF000000u);              // outline
    EXPECT_GT(qRed(image.pixel(60, 2)), qBlue(image.pixel(60, 2)));   // top: first colour
    EXPECT_GT(qBlue(image.pixel(60, 21)), qRed(image.pixel(60, 21))); // bottom: second colour
    // Column 0 ends at x = 120 and column 2 starts at 180: separators from y 4 to 20.
    EXPECT_EQ(image.pixel(120, 12), 0xFF000000u);
    EXPECT_NE(image.pixel(120, 2), 0xFF000000u);
    EXPECT_EQ(image.pixel(180, 12), 0xFF000000u);
    // The untitled middle column has no separators of its own and no text.
    EXPECT_NE(image.pixel(150, 12), 0xFF000000u);
    // The title starts 4 right of the column's edge: white text pixels in column 0.
    int white = 0;
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 60; ++x)
            white += qGray(image.pixel(x, y)) > 200;
    EXPECT_GT(white, 5);

    // Column clicks still reach the standard header.
    int clicked = -1;
    QObject::connect(header, &QHeaderView::sectionClicked, [&](int section) { clicked = section; });
    ovtest::click(header->viewport(), {60, 12});
    EXPECT_EQ(clicked, 0);
}

TEST_F(TableFixture, HasNoRowNumberColumn)
{
    table.setheadGradent(QColor(250, 0, 0), QColor(0, 0, 250));
    table.show();
    ovtest::processEvents();
    EXPECT_FALSE(table.verticalHeader()->isVisible());
    // The cells start at the view's left edge, inside its frame only.
    EXPECT_EQ(table.viewport()->geometry().left(), table.frameWidth());
    EXPECT_EQ(table.horizontalHeader()->geometry().left(), table.frameWidth());
}
