#include "LVButtonTitle.h"
#include "LVContrast.h"
#include "LVFocusRing.h"
#include "LVInforListView.h"
#include "OVTreeListControl.h"
#include "OVTreeListItemView.h"

#include "OVUITestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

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

// Item text gets the margin thin strokes need, on every colour it stands on:
// the music table's header grey on both ends of its gradient, the recent
// list's path grey on the list and on the chosen row's light fill.
TEST(LVContrast, ItemTextReadsWithItsMarginOnEveryBack)
{
    struct Case {
        const char* what;
        QColor colour;
        std::vector<QColor> backs;
    };
    const Case cases[] = {
        {"table header", QColor(144, 144, 144), {QColor(36, 36, 36), QColor(44, 44, 44)}},
        {"recent path on the list", QColor(128, 128, 128), {QColor(47, 47, 47)}},
        {"recent path on the chosen row", QColor(128, 128, 128), {QColor(204, 204, 204)}},
        {"clip name's blue under white", QColor(0, 185, 255), {Qt::white}},
    };
    for (const Case& c : cases) {
        const QColor moved = readableOnAll(c.colour, c.backs, kItemTextContrast);
        for (const QColor& back : c.backs)
            EXPECT_GE(contrastRatio(moved, back), kItemTextContrast - 0.01) << c.what;
        EXPECT_NEAR(moved.hslHue(), c.colour.hslHue(), 2) << c.what;
        EXPECT_NEAR(moved.hslSaturation(), c.colour.hslSaturation(), 3) << c.what;
    }
    // A colour that reads already is kept.
    EXPECT_EQ(readableOnAll(Qt::white, {QColor(20, 20, 20), QColor(40, 40, 40)}, kItemTextContrast), QColor(Qt::white));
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

// A flat button has no face: its title is measured against what it stands
// on (the palette's Window), never against the light system button face.
// Where the given colour reads there it stays; disabled it is dimmed into
// the background; pressed or checked it still reads on the face then shown.
TEST(LVContrast, FlatButtonTitlesReadOnWhatIsBehindThem)
{
    struct Case {
        const char* what;
        QColor title, behind;
        bool keptAsGiven;
    };
    const Case cases[] = {
        {"photo editor strip", QColor(155, 155, 155), QColor(51, 51, 51), true},
        {"editor bar, light end", QColor(155, 155, 155), QColor(60, 60, 60), false},
        {"dark panel, grey too dark", QColor(90, 90, 90), QColor(34, 34, 34), false},
        {"light window", QColor(155, 155, 155), QColor(239, 239, 239), false},
    };
    for (const Case& c : cases) {
        QPushButton button("Turn right");
        button.setFlat(true);
        button.setCheckable(true);
        QPalette p = button.palette();
        p.setColor(QPalette::Window, c.behind);
        button.setPalette(p);
        setButtonColor(&button, c.title, true);
        const QPalette& q = button.palette();
        const QColor enabled = q.color(QPalette::Active, QPalette::ButtonText);
        const QColor disabled = q.color(QPalette::Disabled, QPalette::ButtonText);
        EXPECT_GE(contrastRatio(enabled, c.behind), 4.5) << c.what;
        EXPECT_GE(contrastRatio(enabled, q.color(QPalette::Active, QPalette::Button)), 4.5) << c.what << ", pressed";
        if (c.keptAsGiven)
            EXPECT_EQ(enabled, c.title) << c.what;
        else
            EXPECT_EQ(enabled.hslHue(), c.title.hslHue()) << c.what;
        EXPECT_LT(contrastRatio(disabled, c.behind), 3.0) << c.what;
        EXPECT_GT(contrastRatio(disabled, c.behind), 1.3) << c.what;
        // The pressed face differs from what is behind, so a checked button shows.
        EXPECT_NE(q.color(QPalette::Active, QPalette::Button), c.behind) << c.what;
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

// The skin's text and background pairs, each control state: every text
// reads at 4.5:1 at least. Where the skin gives a colour, the text keeps its
// hue and only its lightness moves (through the controls' own rules).
TEST(LVContrast, SkinTextReadsOnItsBackgroundInEveryState)
{
    // The explorer's category tree, as the explorer skins it.
    OVTreeListControl tree;
    tree.setbackGroundColor(QColor(34, 34, 34));
    tree.setSelectColor(QColor(180, 135, 45));
    tree.setDragInColor(QColor(65, 65, 65));
    tree.setChildTitleColor(QColor(200, 200, 200));
    tree.setPrentTitleColor(QColor(183, 183, 183));

    // Flat buttons on the editors' bar (a gradient from grey 60 to 40) stand on the bar.
    QPushButton flat("Add Colour Slide");
    flat.setFlat(true);
    QPalette bar = flat.palette();
    bar.setColor(QPalette::Window, QColor(60, 60, 60));
    flat.setPalette(bar);
    setButtonColor(&flat, QColor(155, 155, 155), true);
    const QColor barTitle = flat.palette().color(QPalette::Active, QPalette::ButtonText);

    struct Pair {
        const char* what;
        QColor text, back;
    };
    const auto row = [&](const OVTextAttributes& title, const QColor& fill) {
        return OVTreeListItemView::titleColourOn(title.color, fill);
    };
    const QColor back = tree.OVTreeListItemControl_Delegate_getBkColor(nullptr);
    const QColor selected = tree.OVTreeListItemControl_Delegate_getItemSelectColor(nullptr);
    const QColor insert = tree.OVTreeListItemControl_Delegate_getInsetColor(nullptr);
    const Pair pairs[] = {
        {"tree group row", row(tree.parentTitleAttributes(), back), back},
        {"tree group row, selected", row(tree.parentTitleAttributes(), selected), selected},
        {"tree group row, drop target", row(tree.parentTitleAttributes(), insert), insert},
        {"tree category row", row(tree.childTitleAttributes(), back), back},
        {"tree category row, selected", row(tree.childTitleAttributes(), selected), selected},
        {"tree category row, drop target", row(tree.childTitleAttributes(), insert), insert},
        {"editor bar button, top of the bar", barTitle, QColor(60, 60, 60)},
        {"editor bar button, bottom of the bar", barTitle, QColor(40, 40, 40)},
        {"timeline ruler label", QColor(200, 200, 200), QColor(42, 42, 42)},
        {"timeline play head time", Qt::black, QColor(255, 255, 0)},
        {"menu designer button", QColor(200, 200, 200), QColor(0x3a, 0x3a, 0x3a)},
        {"menu designer list switch, other side", QColor(0xc8, 0xc8, 0xc8), QColor(0x3a, 0x3a, 0x3a)},
        {"menu designer list switch, side shown", Qt::white, QColor(0x5a, 0x5a, 0x5a)},
    };
    for (const Pair& p : pairs)
        EXPECT_GE(contrastRatio(p.text, p.back), 4.5)
            << p.what << ": " << p.text.name().toStdString() << " on " << p.back.name().toStdString();
    // The selected tree row keeps the grey's hue (none): a darker grey, not another colour.
    const QColor darker = row(tree.childTitleAttributes(), selected);
    EXPECT_EQ(darker.red(), darker.green());
    EXPECT_LT(darker.lightness(), 200);
}

// The views that draw themselves show a ring while they have the keyboard:
// over the part of them in sight, in a colour that stands out (3:1, the
// measure for focus indicators) on every panel grey of the skin.
TEST(LVFocusRing, FollowsTheKeyboardOverTheVisiblePartOfAView)
{
    for (const QColor panel : {QColor(34, 34, 34), QColor(42, 42, 42), QColor(51, 51, 51), QColor(64, 64, 64),
                               QColor(96, 96, 96)})
        EXPECT_GE(contrastRatio(LVFocusRingColour(), panel), 3.0) << panel.name().toStdString();

    QWidget window;
    window.resize(400, 300);
    auto* list = new LVInforListView;
    list->scrollView()->setParent(&window);
    list->scrollView()->setGeometry(10, 20, 300, 200);
    list->resize(600, 800); // larger than its view: only a part shows
    auto* field = new QLineEdit(&window);
    field->setGeometry(10, 240, 200, 24);
    window.show();
    QApplication::setActiveWindow(&window);
    ovtest::processEvents();

    list->setFocus(Qt::MouseFocusReason);
    ovtest::processEvents();
    QWidget* ring = LVFocusRingWidget();
    ASSERT_TRUE(ring) << "no ring while the list has the keyboard";
    const QRect viewport(list->scrollView()->viewport()->mapTo(&window, QPoint(0, 0)),
                         list->scrollView()->viewport()->size());
    EXPECT_EQ(ring->geometry(), viewport);
    const QImage shot = ovtest::renderWidget(&window, QColor(34, 34, 34));
    EXPECT_EQ(QColor(shot.pixel(viewport.left(), viewport.center().y())), LVFocusRingColour());

    // Scrolled, the ring stays on what shows.
    list->scrollView()->verticalScrollBar()->setValue(100);
    ovtest::processEvents();
    EXPECT_EQ(ring->geometry(), viewport);

    field->setFocus(Qt::TabFocusReason); // a control that shows its own focus
    ovtest::processEvents();
    EXPECT_EQ(LVFocusRingWidget(), nullptr);
}
