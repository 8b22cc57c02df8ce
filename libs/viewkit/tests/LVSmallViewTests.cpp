/*
 * Renders the small widgets to images and probes single pixels, with fills and pictures in strong
 * plain colours so that a pixel tells which layer was painted there. Geometry and key mapping are
 * also checked directly through static functions, without a window. The text field test does need
 * a shown window, because its commands follow the window's focus. The address cell tests build up
 * one skin step by step, so the order of the setters matters there.
 */
#include "LVAddressButtonCell.h"
#include "LVImageView.h"
#include "LVImageViewForControl.h"
#include "LVTextField.h"

#include "OVUITestSupport.h"

#include <OVUI/OVUIEvents.h>

#include <QKeyEvent>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Left half red, right half blue.
QImage halves(int w, int h)
{
    // The split uses integer division: 40 wide gives red in columns 0 to 19 and blue from 20 on.
    // With an odd width the extra column is blue.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? 0xFFFF0000u : 0xFF0000FFu);
    return image;
}

} // namespace

TEST(LVImageView, StretchesOverItsBoundsOrDrawsNothing)
{
    LVImageView view;
    view.resize(100, 100);
    // Without an image the view leaves the render surface transparent, which shows as alpha 0.
    EXPECT_EQ(qAlpha(ovtest::renderWidget(&view).pixel(50, 50)), 0);
    view.setImage(halves(40, 30)); // 4:3 into a square
    const QImage image = ovtest::renderWidget(&view);
    EXPECT_EQ(image.pixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(97, 97), 0xFF0000FFu);
    // A fit that kept 4:3 would be 100 x 75 and leave row 99 empty; red there proves the stretch.
    EXPECT_EQ(image.pixel(25, 99), 0xFFFF0000u); // no margins: distorted to the square
    view.setImage(QImage());
    EXPECT_EQ(qAlpha(ovtest::renderWidget(&view).pixel(50, 50)), 0);
}

TEST(LVImageViewForControl, PaintsBlackUnderTheImage)
{
    LVImageViewForControl view;
    view.resize(100, 100);
    // Unlike LVImageView, this view is opaque black even before it has an image.
    EXPECT_EQ(ovtest::renderWidget(&view).pixel(50, 50), 0xFF000000u);
    QImage wide = halves(200, 100);
    view.setImage(wide);
    const QImage image = ovtest::renderWidget(&view);
    ovtest::saveRendering(image, "LVImageViewForControl");
    // 200 x 100 is halved to 100 x 50 and centred, so it covers rows 25 to 74 and row 10 stays
    // black.
    EXPECT_EQ(image.pixel(50, 10), 0xFF000000u); // margin above the wide picture
    EXPECT_EQ(image.pixel(10, 50), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(90, 50), 0xFF0000FFu);

    // Down only shrinks: 50 x 20 keeps its size and is centred at (100 - 50) / 2 = 25 and (100 -
    // 20) / 2 = 40. UpOrDown takes the smaller factor of 100 / 50 and 100 / 20, which is 2, giving
    // 100 x 40 at y 30. Independent axes ignore the proportions and fill the bounds.
    const QRectF bounds(0, 0, 100, 100);
    EXPECT_EQ(LVImageViewForControl::imageRect({200, 100}, bounds, LVImageViewForControl::ScaleProportionallyDown),
              QRectF(0, 25, 100, 50));
    EXPECT_EQ(LVImageViewForControl::imageRect({50, 20}, bounds, LVImageViewForControl::ScaleProportionallyDown),
              QRectF(25, 40, 50, 20));
    EXPECT_EQ(LVImageViewForControl::imageRect({50, 20}, bounds, LVImageViewForControl::ScaleProportionallyUpOrDown),
              QRectF(0, 30, 100, 40));
    EXPECT_EQ(LVImageViewForControl::imageRect({50, 20}, bounds, LVImageViewForControl::ScaleAxesIndependently),
              bounds);
}

TEST(LVTextField, CommandLettersGoToTheFocusWidgetAndOthersDoNot)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        // Passed as the event's native modifiers, since Qt::KeyboardModifiers has no flag for Caps
        // Lock. The lock alone is enough to turn Ctrl+X into no command.
        quint32 native;
        const char* action;
    } cases[] = {
        {Qt::Key_X, Qt::ControlModifier, 0, "cut"},
        {Qt::Key_C, Qt::ControlModifier, 0, "copy"},
        {Qt::Key_V, Qt::ControlModifier, 0, "paste"},
        {Qt::Key_A, Qt::ControlModifier, 0, "selectAll"},
        {Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier, 0, nullptr},
        {Qt::Key_X, Qt::ControlModifier, 0x2 /* Caps Lock */, nullptr},
        {Qt::Key_X, Qt::MetaModifier, 0, nullptr},
        {Qt::Key_X, Qt::ControlModifier | Qt::AltModifier, 0, nullptr},
        {Qt::Key_Z, Qt::ControlModifier, 0, nullptr},
        {Qt::Key_X, {}, 0, nullptr},
    };
    for (const Case& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods, 0, 0, c.native, "x");
        const char* action = LVTextField::editActionForKey(&e);
        // EXPECT_STREQ accepts null on both sides, so the rows that expect no action need no
        // branch of their own.
        EXPECT_STREQ(action, c.action) << c.key << " " << int(c.mods);
    }

    // The action goes to the window's focus widget, not necessarily the field.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new LVTextField;
    auto* other = new QLineEdit("other text");
    field->setText("field text");
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    other->setFocus();
    ovtest::processEvents();
    // Must hold before the key is sent: if the field had the focus, the checks below could not
    // tell the two targets apart.
    ASSERT_EQ(window.focusWidget(), other);
    // The event is delivered to the field although the other edit has the focus, which is the case
    // that shows where the action goes.
    EXPECT_TRUE(ovtest::keyPress(field, Qt::Key_A, Qt::ControlModifier));
    EXPECT_EQ(other->selectedText(), "other text");
    EXPECT_FALSE(field->hasSelectedText());

    // Not ours: the field's own handling (Ctrl+Shift+A is no select-all there).
    field->setFocus();
    ovtest::processEvents();
    ovtest::keyPress(field, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(field->hasSelectedText());
    // The same key without Shift now selects the field's own text, because the field is the focus
    // widget this time.
    ovtest::keyPress(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), "field text");
}

TEST(LVAddressButtonCell, SkinLayersOverThePlainButton)
{
    LVAddressButtonCell plain("/home/user/Movies");
    plain.resize(220, 30);
    LVAddressButtonCell skinned("/home/user/Movies");
    skinned.resize(220, 30);
    // Both cells have the same text and size, so whole images can be compared without knowing how
    // the style draws a button.
    EXPECT_EQ(ovtest::renderWidget(&skinned), ovtest::renderWidget(&plain)); // nothing set: a plain button

    skinned.setBackColor(QColor(40, 40, 40));
    skinned.setTitleColor(QColor(230, 230, 230));
    QImage image = ovtest::renderWidget(&skinned);
    // Column 3 at mid height is inside the border yet left of the title, so it shows the
    // background layer alone.
    EXPECT_EQ(image.pixel(3, 15), QColor(40, 40, 40).rgba());

    // A border width without a colour draws black; 2 wide shows one pixel.
    skinned.setBorderWidth(2);
    image = ovtest::renderWidget(&skinned);
    ovtest::saveRendering(image, "LVAddressButtonCell");
    EXPECT_EQ(image.pixel(0, 15), 0xFF000000u);
    EXPECT_EQ(image.pixel(1, 15), QColor(40, 40, 40).rgba());
    // Counts light pixels in an area that leaves out the border. The title's grey of 230 passes
    // the limit of 180 and the fill's 40 does not; only a small number is required because the
    // glyph shapes depend on the font.
    int light = 0;
    for (int y = 5; y < 25; ++y)
        for (int x = 10; x < 210; ++x)
            light += qGray(image.pixel(x, y)) > 180;
    EXPECT_GT(light, 10); // the light title over the dark fill

    // A picture wins over the colour; clearing it lets the colour show again.
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    // The picture is only 4 x 4; drawn at its own size from the top left corner it would not reach
    // row 15.
    skinned.setBackImage(picture);
    EXPECT_EQ(ovtest::renderWidget(&skinned).pixel(3, 15), QColor(Qt::darkGreen).rgba());
    skinned.setBackImage(QImage());
    EXPECT_EQ(ovtest::renderWidget(&skinned).pixel(3, 15), QColor(40, 40, 40).rgba());

    // A border colour without a width draws no border.
    LVAddressButtonCell colourOnly("x");
    colourOnly.resize(220, 30);
    colourOnly.setBackColor(QColor(40, 40, 40));
    colourOnly.setBorderColor(Qt::red);
    EXPECT_EQ(ovtest::renderWidget(&colourOnly).pixel(0, 15), QColor(40, 40, 40).rgba());
}

TEST(LVAddressButtonCell, LongPathLosesItsMiddleAndKeepsTheFileName)
{
    const QString path = "/home/user/Movies/Family/Summer trips/Seaside weekend/Holiday by the sea.mpg";
    LVAddressButtonCell cell(path);
    // The shortening is measured against the cell's width, so the size has to be set before
    // shownTitle() is asked.
    cell.resize(220, 30);
    cell.setBackColor(QColor(40, 40, 40));
    cell.setTitleColor(QColor(230, 230, 230));
    const QString shown = cell.shownTitle();
    ovtest::saveRendering(ovtest::renderWidget(&cell), "LVAddressButtonCell-long-path");
    EXPECT_NE(shown, path);
    // U+2026 is the single ellipsis character, not three dots.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith("/home"));
    EXPECT_TRUE(shown.endsWith("sea.mpg")) << shown.toStdString();
    // Being shortened is not enough: the result must also fit the 220 points in the cell's own
    // font.
    EXPECT_LE(cell.fontMetrics().horizontalAdvance(shown), 220);

    cell.setText("/home/user/Movies");
    EXPECT_EQ(cell.shownTitle(), "/home/user/Movies"); // a path that fits is left whole
}
