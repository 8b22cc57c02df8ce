/*
 * Paints views over a magenta ground and reads back single pixels, so an unpainted spot can be
 * told from a background, a border or a gradient. The helper fixes the size at 20 x 20, which
 * makes (10, 10) the centre and (0, 10) the middle of the left edge. Setters only store values, so
 * each view is configured first and rendered afterwards. The last test colours a push button's
 * title through its palette and then checks that the colour reaches the glyphs.
 */
#include "LVButtonTitle.h"
#include "LVView.h"

#include "OVUITestSupport.h"

#include <QFontInfo>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

constexpr QRgb kUnder = 0xFFFF00FF; // magenta below the view

QImage renderView(LVView& view)
{
    view.resize(20, 20);
    return ovtest::renderWidget(&view, QColor::fromRgba(kUnder));
}

} // namespace

TEST(LVView, EachTypeDrawsItsBackgroundAndBorder)
{
    struct Case {
        const char* name;
        // Type 0 paints nothing, not even a border; 1 fills and strokes; 2 only strokes. The
        // values 4 and -1 behave like 2, so an out-of-range type still gets its border.
        int type;
        double border;
        QRgb centre;
        QRgb edge; // middle of the left edge
    } cases[] = {
        {"nothing-even-with-border", 0, 2, kUnder, kUnder},
        {"solid", 1, 0, 0xFFFF0000, 0xFFFF0000},
        {"solid-with-border", 1, 2, 0xFFFF0000, 0xFF000000},
        {"clear-no-border", 2, 0, kUnder, kUnder},
        {"clear-border", 2, 2, kUnder, 0xFF000000},
        {"unknown-type-as-clear", 4, 2, kUnder, 0xFF000000},
        {"negative-type-as-clear", -1, 2, kUnder, 0xFF000000},
    };
    for (const Case& c : cases) {
        LVView view;
        view.setBackColor(Qt::red);
        view.setLVViewType(c.type);
        view.setBorderWidth(c.border);
        const QImage image = renderView(view);
        EXPECT_EQ(image.pixel(10, 10), c.centre) << c.name;
        EXPECT_EQ(image.pixel(0, 10), c.edge) << c.name;
        // Only half the width shows: the second column is the background again.
        EXPECT_EQ(image.pixel(1, 10), c.centre) << c.name;
    }
}

TEST(LVView, SolidFillReplacesWhatLiesBelowAlphaIncluded)
{
    LVView view;
    view.setBackColor(QColor(255, 0, 0, 128));
    const QImage image = renderView(view);
    // Ordinary blending over opaque magenta would give alpha 255 and a blue of about 127. Alpha
    // 128 and blue 0 show that the fill replaces the pixels.
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 128);
    EXPECT_EQ(qBlue(image.pixel(10, 10)), 0); // nothing of the magenta below
}

TEST(LVView, GradientRunsFromStartAtTopToEndAtBottom)
{
    LVView view;
    view.setLVViewType(LVView::kTypeGradient);
    view.setStartGradentColor(Qt::red);
    view.setEndGradentColor(Qt::blue);
    QImage image = renderView(view);
    ovtest::saveRendering(image, "LVView-gradient");
    EXPECT_GT(qRed(image.pixel(10, 0)), 240);
    EXPECT_GT(qBlue(image.pixel(10, 19)), 240);

    // A nil end keeps the gradient drawn so far.
    view.setStartGradentColor(QColor());
    // The getter reports the invalid colour while the painting still uses the earlier red, so the
    // stored colour and the drawn gradient can differ.
    image = renderView(view);
    EXPECT_GT(qRed(image.pixel(10, 0)), 240);
    EXPECT_FALSE(view.startGradentColor().isValid());

    // A new colour against the default black end.
    LVView fresh;
    fresh.setLVViewType(LVView::kTypeGradient);
    fresh.setStartGradentColor(Qt::green);
    image = renderView(fresh);
    EXPECT_GT(qGreen(image.pixel(10, 0)), 240);
    EXPECT_LT(qGreen(image.pixel(10, 19)), 15);
}

TEST(LVView, DefaultsAndSettersDoNotRepaint)
{
    LVView view;
    EXPECT_EQ(view.lvViewType(), 1);
    EXPECT_EQ(view.backColor(), QColor(Qt::black));
    EXPECT_EQ(view.borderWidth(), 0);
    view.resize(20, 20);
    view.show();
    ovtest::processEvents();
    // Shown and painted, the view must have no update pending here, or the check after the setters
    // would say nothing about them. Code that changes a visible view has to ask for the repaint
    // itself.
    ASSERT_FALSE(view.testAttribute(Qt::WA_PendingUpdate));
    view.setBackColor(Qt::red);
    view.setBorderWidth(3);
    view.setLVViewType(3);
    EXPECT_FALSE(view.testAttribute(Qt::WA_PendingUpdate));
}

TEST(LVView, NegativeBorderWidthStillStrokes)
{
    LVView view;
    view.setLVViewType(2);
    view.setBorderWidth(-1);
    const QImage image = renderView(view);
    // Type 2 has no fill, so only the stroke can have changed this pixel. Its exact colour is left
    // open.
    EXPECT_NE(image.pixel(0, 10), kUnder);
}

TEST(LVButtonTitle, ColoursTheTitleInTheSystemFont)
{
    QPushButton button("Export");
    // An invalid colour together with true gives red; the call further down passes a colour of its
    // own with false.
    setButtonColor(&button, QColor(), true);
    // Red, darkened only as far as the face needs.
    const QColor title = button.palette().color(QPalette::Active, QPalette::ButtonText);
    EXPECT_EQ(title.hslHue(), 0);
    EXPECT_GT(title.red(), 150);
    EXPECT_EQ(title.green(), 0);
    EXPECT_EQ(button.font().pixelSize(), 12);
    // QFontInfo names the font really in use, not the one asked for, so this needs DejaVu Sans on
    // the machine.
    EXPECT_EQ(QFontInfo(button.font()).family(), "DejaVu Sans");
    setButtonColor(&button, QColor(0, 200, 0), false);
    // A tolerance of one degree, because darkening rounds the 8-bit channels and can shift the hue
    // slightly.
    EXPECT_NEAR(button.palette().color(QPalette::Inactive, QPalette::ButtonText).hslHue(), 120, 1);
    EXPECT_EQ(button.text(), "Export");
    setButtonColor(nullptr, Qt::red, true); // ignored

    QPushButton red("WWWW");
    red.resize(120, 30);
    setButtonColor(&red, QColor(), true);
    // The palette alone does not prove what is drawn. The wide letters give many solid strokes,
    // and the limits on green and blue leave out the paler pixels at their edges.
    const QImage image = ovtest::renderWidget(&red);
    ovtest::saveRendering(image, "setButtonColor-red");
    int reddish = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            reddish += qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
        }
    EXPECT_GT(reddish, 10);
}
