/*
 * Checks the picture skin of pop-up buttons by reading single pixels. A skin needs a back, an up
 * and a down picture, set directly by TestSkin or found in the resources by awakeFromNib, so the
 * resources are filled first. It is drawn either straight onto an image through paintSkin or over
 * a real widget after attachTo. When a picture is missing the skin draws nothing and the widget
 * keeps its plain look.
 */
#include "LVPopUpButtonCell.h"
#include "PallenorPopUpButtonCell.h"

#include "MenuTestSupport.h"
#include "OVUITestSupport.h"

#include <QComboBox>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QImage filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The skin with pictures chosen by the test.
class TestSkin : public OVPopUpSkin {
public:
    TestSkin(QImage back, QImage up, QImage down)
    {
        m_backImage = back;
        m_upImage = up;
        m_downImage = down;
    }
    // Left empty so that the pictures set in the constructor stay as the test chose them.
    void awakeFromNib() override {}
};

QImage paintSkin(OVPopUpSkin& skin, bool* drawn)
{
    QImage canvas(120, 22, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    *drawn = skin.drawInteriorWithFrame(&p, COVRectEx(0, 0, 120, 22), 22);
    // The return value is made before p's destructor would run, so painting is ended here first.
    p.end();
    return canvas;
}

// The left edge is 120 - 10 - 9 = 101. Two arrows of 5 with a gap of 3 make 13 rows, and (22 - 13)
// / 2 = 4.5 centres the pair.
TEST(PopUpCell, ArrowsStandTenFromTheRightOneAboveTheOther)
{
    TestSkin skin(filled(120, 22, Qt::gray), filled(9, 5, Qt::red), filled(9, 5, Qt::blue));
    bool drawn = false;
    const QImage canvas = paintSkin(skin, &drawn);
    ASSERT_TRUE(drawn);
    ovtest::saveRendering(canvas.scaled(480, 88), "popup-cell-arrows");
    // Down arrow at (101, 4.5, 9, 5) and up arrow at (101, 12.5, 9, 5), origin lower left:
    // in the picture the up arrow covers rows 4.5 to 9.5, the down arrow 12.5 to 17.5.
    EXPECT_EQ(ovtest::pixelAt(canvas, 105, 7), 0xFFFF0000u);
    EXPECT_EQ(ovtest::pixelAt(canvas, 105, 15), 0xFF0000FFu);
    EXPECT_EQ(ovtest::pixelAt(canvas, 99, 7), QColor(Qt::gray).rgba());
    EXPECT_EQ(ovtest::pixelAt(canvas, 111, 15), QColor(Qt::gray).rgba());
    EXPECT_EQ(ovtest::pixelAt(canvas, 105, 11), QColor(Qt::gray).rgba()); // the gap between them
}

TEST(PopUpCell, AMissingPictureKeepsThePlainLook)
{
    TestSkin skin(filled(120, 22, Qt::gray), filled(9, 5, Qt::red), QImage());
    // Starts as true, so the false expected below can only come from the drawing call.
    bool drawn = true;
    const QImage canvas = paintSkin(skin, &drawn);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(ovtest::pixelAt(canvas, 60, 11), 0xFFFFFFFFu);

    // On a widget, Qt's own drawing stays.
    QComboBox combo;
    combo.addItem("All");
    combo.resize(120, 22);
    skin.attachTo(&combo);
    const QImage plain = ovtest::renderWidget(&combo, Qt::white);
    EXPECT_NE(ovtest::pixelAt(plain, 60, 11), QColor(Qt::gray).rgba());
}

TEST(PopUpCell, SkinnedWidgetsShowBackArrowsAndGreyTitle)
{
    ScopedResources resources;
    resources.addPicture("Pallenor/menu_pop_back.png", filled(40, 22, QColor(30, 60, 90)));
    resources.addPicture("Pallenor/menu_pop_up.png", filled(9, 5, Qt::white));
    resources.addPicture("Pallenor/menu_pop_down.png", filled(9, 5, Qt::white));
    PallenorPopUpButtonCell cell;
    cell.awakeFromNib();
    ASSERT_TRUE(cell.hasSkin());
    EXPECT_EQ(cell.titleColor(), QColor(200, 200, 200));

    QComboBox combo;
    combo.addItems({"Classic", "Cartoon"});
    combo.resize(140, 22);
    cell.attachTo(&combo);
    const QImage image = ovtest::renderWidget(&combo);
    ovtest::saveRendering(image, "popup-cell-combo");
    EXPECT_EQ(ovtest::pixelAt(image, 2, 2), 0xFF1E3C5Au);
    // The arrow is 9 wide and ends 10 from the right, so it covers 121 to 130 and x = 126 lies
    // inside it. Row 7 is in the upper arrow.
    EXPECT_EQ(ovtest::pixelAt(image, 140 - 10 - 4, 7), 0xFFFFFFFFu);

    // The application's cell on a tool button that carries its own menu.
    resources.addPicture("Zidorazi/pic_burn_pop_back.png", filled(40, 22, QColor(90, 60, 30)));
    resources.addPicture("Zidorazi/pic_burn_pop_up.png", filled(9, 5, Qt::yellow));
    resources.addPicture("Zidorazi/pic_burn_pop_down.png", filled(9, 5, Qt::green));
    LVPopUpButtonCell appCell;
    appCell.awakeFromNib();
    ASSERT_TRUE(appCell.hasSkin());
    QToolButton button;
    QMenu menu;
    menu.addAction("MPEG-4");
    button.setMenu(&menu);
    button.setText("MPEG-4");
    button.resize(140, 22);
    appCell.attachTo(&button);
    QImage buttonImage = ovtest::renderWidget(&button);
    ovtest::saveRendering(buttonImage, "popup-cell-toolbutton");
    EXPECT_EQ(ovtest::pixelAt(buttonImage, 2, 2), 0xFF5A3C1Eu);
    EXPECT_EQ(ovtest::pixelAt(buttonImage, 140 - 10 - 4, 7), 0xFFFFFF00u);

    // Down: one arrow, the up picture at the down picture's size grown by 2.
    appCell.setIsDown(true);
    appCell.setDownImage(QImage()); // ignored
    ASSERT_TRUE(appCell.hasSkin());
    buttonImage = ovtest::renderWidget(&button);
    // The single arrow is 9 + 2 by 5 + 2, so it covers x from 119 to 130 and, centred in 22 rows,
    // y from 7.5 to 14.5. Row 11 was the gap between the two arrows before, and row 4 now lies
    // above the arrow and shows the back picture.
    EXPECT_EQ(ovtest::pixelAt(buttonImage, 140 - 10 - 5, 11), 0xFFFFFF00u);
    EXPECT_EQ(ovtest::pixelAt(buttonImage, 140 - 10 - 5, 4), 0xFF5A3C1Eu);
}

} // namespace
