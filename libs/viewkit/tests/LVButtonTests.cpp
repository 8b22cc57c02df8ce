/*
 * Tests the image and title buttons, and the rule that lets Return and Enter press a focused
 * button. Geometry is checked through static functions with plain numbers; looks are checked by
 * rendering a widget and reading single pixels. Clicks counts the actions sent and remembers their
 * sender. The keyboard test shows real windows and waits for focus, so it depends on the event
 * loop.
 */
#include "LVButton.h"
#include "LVButtonKeys.h"
#include "LVHideBotton.h"

#include "OVUITestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

QImage solid(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(c);
    return image;
}

struct Clicks {
    int count = 0;
    QObject* sender = nullptr;
    OVAction action()
    {
        // The action holds a pointer to this object, so a Clicks must stay where it is for as long
        // as the button may send.
        return [this](QObject* s) {
            ++count;
            sender = s;
        };
    }
};

} // namespace

TEST(LVButton, TitleIsCentredAndClampedToTheView)
{
    // The first case centres both ways: (100 - 60) / 2 = 20 and (40 - 20) / 2 = 10. A title too
    // wide is cut to the view's width, but one too tall keeps its height of 50 and just starts at
    // 0.
    struct Case {
        double W, H, tw, th;
        COVRectEx expected;
    } cases[] = {
        {100, 40, 60, 20, {20, 10, 60, 20}},
        {100, 40, 150, 20, {0, 10, 100, 20}}, // wider than the view
        {100, 40, 60, 50, {20, 0, 60, 50}},   // taller than the view
    };
    for (const Case& c : cases)
        EXPECT_EQ(LVButton::titleRect(c.W, c.H, c.tw, c.th), c.expected);
}

TEST(LVButton, PressShowsTheDownImageAndReleaseInsideSendsOnce)
{
    LVButton button;
    button.resize(40, 30);
    button.setImage(solid(4, 4, Qt::green));
    button.setDownImage(solid(4, 4, Qt::blue));
    Clicks clicks;
    button.setAction(clicks.action());

    // Pixel (20, 15) is the middle of the 40 by 30 view, where the image is expected.
    EXPECT_EQ(ovtest::renderWidget(&button).pixel(20, 15), QColor(Qt::green).rgba());
    ovtest::mousePress(&button, {20, 15});
    EXPECT_TRUE(button.isDown());
    EXPECT_EQ(ovtest::renderWidget(&button).pixel(20, 15), QColor(Qt::blue).rgba());
    ovtest::mouseRelease(&button, {20, 15});
    EXPECT_FALSE(button.isDown());
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(clicks.sender, &button);

    // Released outside: no action, but the button is up again.
    ovtest::mousePress(&button, {20, 15});
    // x = 200 lies far beyond the button's width of 40.
    ovtest::mouseRelease(&button, {200, 15});
    EXPECT_EQ(clicks.count, 1);
    EXPECT_FALSE(button.isDown());
}

TEST(LVButton, PressedWithoutDownImageShowsNoImage)
{
    LVButton button;
    button.resize(40, 30);
    button.setImage(solid(4, 4, Qt::green));
    ovtest::mousePress(&button, {5, 5});
    // Zero alpha shows that the normal image is not used in place of the absent down image.
    EXPECT_EQ(qAlpha(ovtest::renderWidget(&button).pixel(20, 15)), 0);
    ovtest::mouseRelease(&button, {5, 5}); // no action set: nothing is sent, no crash
    EXPECT_EQ(ovtest::renderWidget(&button).pixel(20, 15), QColor(Qt::green).rgba());
}

TEST(LVButton, NilTitleColourKeepsThePreviousOne)
{
    LVButton button;
    EXPECT_EQ(button.titleAttributes().color, QColor(Qt::black));
    EXPECT_EQ(button.titleAttributes().font.pixelSize(), 18);
    button.setTitleColor(Qt::white);
    // A default QColor is invalid, and setting it must leave the white in place.
    button.setTitleColor(QColor());
    EXPECT_EQ(button.titleAttributes().color, QColor(Qt::white));

    button.resize(160, 40);
    button.setImage(solid(8, 8, QColor(40, 40, 40)));
    button.setTitle("Start");
    // Saved for looking at; nothing is asserted on this picture.
    ovtest::saveRendering(ovtest::renderWidget(&button), "LVButton-title");
}

TEST(LVHideBotton, ImageAndTitleGeometry)
{
    // No image size: the square of the inner height.
    EXPECT_EQ(LVHideBotton::imageRect(true, 40, 1, {0, 0}), COVRectEx(1, 1, 38, 38));
    // Without an image the box is empty, even when an image size is given.
    EXPECT_EQ(LVHideBotton::imageRect(false, 40, 1, {26, 23}), COVRectEx(0, 0, 0, 0));
    // The start-up window's New button: 26 × 23, gap 10, margin 3.
    const COVRectEx box = LVHideBotton::imageRect(true, 40, 3, {26, 23});
    // The box starts at the margin and is centred vertically: (40 - 23) / 2 = 8.5.
    EXPECT_EQ(box, COVRectEx(3, 8.5, 26, 23));
    // With a gap of 10 the title starts at 3 + 26 + 10 = 39 and is 158 wide. A gap of -1 falls
    // back to the margin: 3 + 26 + 3 = 32. Without an image the gap plays no part.
    struct Case {
        bool hasImage;
        double space;
        COVRectEx expected;
    } cases[] = {
        {true, 10, {39, 3, 200 - (26 + 6 + 10), 34}},
        {true, -1, {32, 3, 200 - (26 + 9), 34}},
        {false, 10, {3, 3, 194, 34}},
    };
    for (const Case& c : cases) {
        const COVRectEx r = LVHideBotton::titleRect(c.hasImage, c.hasImage ? box : COVRectEx(), 200, 40, 3, c.space);
        EXPECT_EQ(r, c.expected);
        EXPECT_DOUBLE_EQ(r.x + r.w, 200 - 3); // the title ends one margin before the right edge
    }
}

TEST(LVHideBotton, ImageSizeMustFitInsideTheMargins)
{
    LVHideBotton button;
    button.resize(200, 40);
    button.setImageSize({26, 23});
    EXPECT_EQ(button.imageSize(), COVSizeEx(26, 23));
    // Each of these heights is refused as a whole, so the width of 10 is not taken either. At a
    // button height of 40, 38 is already too much while 37.5 below still passes.
    for (double h : {0.0, -4.0, 38.0, 50.0}) {
        button.setImageSize({10, h});
        EXPECT_EQ(button.imageSize(), COVSizeEx(26, 23)) << h;
    }
    button.setImageSize({30, 37.5});
    EXPECT_EQ(button.imageSize(), COVSizeEx(30, 37.5));
}

TEST(LVHideBotton, OutlineFollowsThePointerAndTheCurrentSize)
{
    LVHideBotton button;
    button.resize(200, 40);
    button.setTitle("New Project");
    button.setFontSize(17);
    button.setborderSpace(3);
    button.setTitleAndImageSpace(10);
    button.setImage(solid(26, 23, QColor(30, 120, 220)));
    button.setImageSize({26, 23});
    // Probes the middle of the top edge. The rendering is transparent where nothing is painted, so
    // alpha there means an outline.
    auto outlined = [&] { return qAlpha(ovtest::renderWidget(&button).pixel(100, 0)) > 0; };

    EXPECT_FALSE(outlined());
    ovtest::enter(&button, {150, 20});
    EXPECT_TRUE(button.isPointerInside());
    EXPECT_TRUE(outlined());
    const QImage hovered = ovtest::renderWidget(&button, Qt::white);
    ovtest::saveRendering(hovered, "LVHideBotton-hover");
    // The image box at x = 3, the title from x = 39.
    EXPECT_EQ(hovered.pixel(10, 20), QColor(30, 120, 220).rgba());
    ovtest::leave(&button);
    EXPECT_FALSE(outlined());

    // The button shrinks under a still pointer: no stale hover area.
    ovtest::enter(&button, {150, 20});
    // The pointer was at x = 150, which the new width of 100 leaves outside, though no leave event
    // is sent. The probe moves to x = 50, the new middle.
    button.resize(100, 40);
    EXPECT_FALSE(qAlpha(ovtest::renderWidget(&button).pixel(50, 0)) > 0);
    EXPECT_FALSE(button.isPointerInside());
}

TEST(LVHideBotton, ActionOnlyForAReleaseInside)
{
    LVHideBotton button;
    button.resize(200, 40);
    Clicks clicks;
    ovtest::click(&button, {10, 10}); // no action: nothing happens
    button.setAction(clicks.action());
    ovtest::click(&button, {10, 10});
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(clicks.sender, &button);
    ovtest::mousePress(&button, {10, 10});
    // y = 90 is below the button, which is 40 high.
    ovtest::mouseRelease(&button, {10, 90});
    EXPECT_EQ(clicks.count, 1);
}

// Return and Enter press the focused push or tool button wherever it stands;
// a dialog's default button is pressed only when it has the focus itself.
TEST(LVReturnPressesFocusedButton, ReturnAndEnterPressTheFocusedButton)
{
    LVReturnPressesFocusedButton();
    LVReturnPressesFocusedButton(); // once only: a second rule would press twice
    // The default button's count is 0 in each row. In the dialog row this matters most, as a
    // QDialog would normally hand Return to its default button.
    struct Case {
        const char* what;
        bool inDialog;
        bool toolButton;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int focusedClicks, defaultClicks;
    } cases[] = {
        {"push button in a plain window, Return", false, false, Qt::Key_Return, {}, 1, 0},
        {"push button in a plain window, keypad Enter", false, false, Qt::Key_Enter, Qt::KeypadModifier, 1, 0},
        {"tool button, Return", false, true, Qt::Key_Return, {}, 1, 0},
        {"not the dialog's default, Return", true, false, Qt::Key_Return, {}, 1, 0},
        {"Ctrl+Return is not a press", false, false, Qt::Key_Return, Qt::ControlModifier, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each row keeps focus and clicks from carrying over; it owns the layout
        // and both buttons.
        std::unique_ptr<QWidget> window(c.inDialog ? new QDialog : new QWidget);
        auto* layout = new QHBoxLayout(window.get());
        QAbstractButton* focused = nullptr;
        if (c.toolButton) {
            focused = new QToolButton(window.get());
        } else {
            auto* push = new QPushButton(QStringLiteral("Play"), window.get());
            // In a dialog a push button is auto-default unless told otherwise and would answer
            // Return by itself, so the test would pass without the rule.
            push->setAutoDefault(false); // as the photo editor's strips and the music dialog have them
            focused = push;
        }
        auto* ok = new QPushButton(QStringLiteral("OK"), window.get());
        ok->setDefault(c.inDialog);
        layout->addWidget(focused);
        layout->addWidget(ok);
        int focusedClicks = 0, defaultClicks = 0;
        QObject::connect(focused, &QAbstractButton::clicked, [&] { ++focusedClicks; });
        QObject::connect(ok, &QAbstractButton::clicked, [&] { ++defaultClicks; });
        window->show();
        // A widget gets the keyboard focus only in the active window, and that may take a few
        // turns of the event loop, hence the wait below.
        QApplication::setActiveWindow(window.get());
        focused->setFocus();
        ASSERT_TRUE(ovtest::waitUntil([&] { return focused->hasFocus(); }, 2000));
        ovtest::keyPress(focused, c.key, c.mods);
        // The result is left unused because the Ctrl+Return row expects no click and runs the full
        // 600 ms.
        ovtest::waitUntil([&] { return focusedClicks + defaultClicks > 0; }, 600);
        // Gives a second, unwanted click time to arrive before the counts are compared.
        ovtest::settle(50);
        EXPECT_EQ(focusedClicks, c.focusedClicks);
        EXPECT_EQ(defaultClicks, c.defaultClicks);
    }
}
