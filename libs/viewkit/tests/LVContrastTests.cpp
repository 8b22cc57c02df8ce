#include "LVButtonTitle.h"
#include "LVContrast.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPalette>
#include <QPushButton>

TEST(LVContrast, RatioFollowsTheLuminanceFormula)
{
    struct Case { QColor a, b; double ratio; };
    const Case cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::black, 21.0},
        {QColor(155, 155, 155), QColor(155, 155, 155), 1.0},
        {QColor(118, 118, 118), Qt::white, 4.54}, // the lightest grey that passes on white
        {QColor(255, 0, 0), Qt::white, 4.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString() << " on " << c.b.name().toStdString();
}

TEST(LVContrast, ReadableKeepsHueAndMovesLightnessAwayFromTheFace)
{
    const QColor grey155(155, 155, 155);
    EXPECT_EQ(readableOn(Qt::white, Qt::black), QColor(Qt::white)); // already fine: unchanged
    const QColor onLight = readableOn(grey155, QColor(239, 239, 239));
    EXPECT_LT(onLight.lightness(), grey155.lightness());
    const QColor onDark = readableOn(grey155, QColor(72, 72, 72));
    EXPECT_GT(onDark.lightness(), grey155.lightness());
    const QColor orange = readableOn(QColor(255, 140, 0), Qt::white);
    EXPECT_NEAR(orange.hslHue(), QColor(255, 140, 0).hslHue(), 2);
    EXPECT_GE(contrastRatio(orange, Qt::white), 4.5);
}

// Every title colour the windows give their buttons, on the faces they sit on,
// in each state: enabled titles read (4.5:1), disabled ones are visibly dimmer.
TEST(LVContrast, ButtonTitlesReadInEveryState)
{
    const QColor titles[] = {QColor(155, 155, 155), QColor(), QColor(0, 200, 0), QColor(120, 120, 120)};
    const QColor faces[] = {QPalette().color(QPalette::Button), QColor(72, 72, 72), QColor(34, 34, 34)};
    for (const QColor& face : faces)
        for (const QColor& title : titles) {
            QPushButton button("OK");
            QPalette p = button.palette();
            p.setColor(QPalette::Button, face);
            button.setPalette(p);
            setButtonColor(&button, title, true);
            const QPalette& q = button.palette();
            const std::string what = title.name().toStdString() + " on " + face.name().toStdString();
            for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
                EXPECT_GE(contrastRatio(q.color(g, QPalette::ButtonText), q.color(g, QPalette::Button)), 4.5) << what;
            const double enabled = contrastRatio(q.color(QPalette::Active, QPalette::ButtonText), face);
            const double disabled = contrastRatio(q.color(QPalette::Disabled, QPalette::ButtonText), face);
            EXPECT_LT(disabled, 3.0) << what;
            EXPECT_GT(enabled - disabled, 2.0) << what;
        }
}

// Titles drawn straight on the dark panels: check boxes take the caller's colour.
TEST(LVContrast, PanelTitlesReadOnTheirPanels)
{
    QCheckBox fade("Fade in and out");
    setButtonColor(&fade, QColor(155, 155, 155), false);
    const QColor text = fade.palette().color(QPalette::Active, QPalette::WindowText);
    EXPECT_EQ(text, QColor(155, 155, 155));
    EXPECT_GE(contrastRatio(text, QColor(51, 51, 51)), 4.5); // the music dialog's back

    // A selected thumbnail's light grey title on the explorer's orange selection.
    const QColor orange(233, 172, 43);
    EXPECT_GE(contrastRatio(readableOn(QColor(200, 200, 200), orange), orange), 4.5);
}
