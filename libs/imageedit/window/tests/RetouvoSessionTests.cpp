/*
 * Runs photo editor sessions through a ScriptedCtrl, whose keep-changes question is answered by a
 * preset number instead of a dialog. A session begins with a picture and a context of edit orders,
 * and the tests and the controller then share that context: orders pushed into it after begin
 * belong to the running session. Closing the window settles whether those orders stay. Contexts
 * are declared after the controller and so destroyed before it, which is why each begun session is
 * closed while its context still exists. The last test checks instead that the window's controls
 * can be found by name.
 */
#include "CRetouvoContext.h"
#include "CRetouvoFlipOrder.h"
#include "CRetouvoRotationOrder.h"
#include "CRetouvoTextOrder.h"
#include "Retouvo.h"
#include "RetouvoCtrl.h"
#include "RetouvoTestSupport.h"

#include "OVUITestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSlider>
#include <QPainter>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using retouvotest::marked;
using retouvotest::ScriptedCtrl;

// Returns a new order that the tests push straight into a context and do not delete themselves.
CRetouvoOrder* rotation(double angle)
{
    auto* order = new CRetouvoRotationOrder;
    order->setAngle(angle);
    return order;
}

// Stands for a text deleted during a session: deleteText only switches the order off, and closing
// either removes it or switches it on again.
CRetouvoOrder* disabledText()
{
    auto* order = new CRetouvoTextOrder;
    order->setAble(false);
    return order;
}

} // namespace

TEST(RetouvoCtrl, NullContextShowsNothing)
{
    ScriptedCtrl ctrl;
    EXPECT_FALSE(ctrl.begin(marked(40, 30), nullptr));
    EXPECT_EQ(ctrl.window(), nullptr);
}

TEST(RetouvoCtrl, StartShowsTheRenderedPictureAndScalesOnce)
{
    ScriptedCtrl ctrl;
    CRetouvoContext empty;
    // The red block in the top-left corner, here 50 by 37 pixels, makes a wrongly turned picture
    // differ from the right one; an evenly filled picture could hide that.
    const QImage picture = marked(400, 300);
    ASSERT_TRUE(ctrl.begin(picture, &empty));
    EXPECT_EQ(ctrl.imageScaling(), 1);
    EXPECT_EQ(ctrl.image(), picture); // unchanged when there are no orders
    EXPECT_FALSE(ctrl.saveEnabled());
    EXPECT_TRUE(ctrl.mainMenuView()->isVisible());
    const QImage shown = ovtest::renderWidget(ctrl.window());
    ovtest::saveRendering(shown, "RetouvoCtrl-start");
    ctrl.windowShouldClose();

    // A context with a turn shows the turned picture at once, as the engine renders it.
    CRetouvoContext turned;
    turned.push_backOrder(rotation(90));
    ASSERT_TRUE(ctrl.begin(picture, &turned));
    EXPECT_EQ(ctrl.image(), Retouvo_CreateImageByContext(picture, &turned, nullptr));
    // A quarter turn swaps the sides, 400x300 to 300x400.
    EXPECT_EQ(ctrl.image().size(), QSize(300, 400));
    ctrl.windowShouldClose();

    // A large picture gets the scale that fits the canvas.
    CRetouvoContext big;
    ASSERT_TRUE(ctrl.begin(marked(4000, 1000), &big));
    EXPECT_LT(ctrl.imageScaling(), 1);
    // The shown width may pass the scroll view's by at most 15.
    EXPECT_LE(4000 * ctrl.imageScaling(), ctrl.getScrollViewRect().w + 15);
    ctrl.windowShouldClose();
}

// In the second case two orders exist at begin and two more are accepted, so Save fixes four; the
// later turn is accepted too, but Cancel drops it and four remain. Save therefore moves the point
// that Cancel goes back to.
TEST(RetouvoCtrl, SessionsKeepOrDropTheirOrders)
{
    // The push steps only change the context. Accept is what turns Save on, and closing asks its
    // question only while Save is on.
    enum Step { PushRotation, PushFlip, Accept, Save, PushDisabledText };
    struct Case {
        const char* name;
        int startOrders;
        std::vector<Step> steps;
        // Counts only if the question is asked: the first case holds 1 for Cancel, yet keeps both
        // orders because Save was off.
        int answer;
        int orders;
        int asked;
    } cases[] = {
        {"Save disabled: no question, everything kept", 1, {PushRotation}, 1, 2, 0},
        {"two orders, crop-like and flip, Save, a turn, Cancel", 2,
         {PushRotation, Accept, PushFlip, Accept, Save, PushRotation, Accept}, 1, 4, 1},
        {"changes kept with OK", 0, {PushRotation, Accept, PushFlip, Accept}, 0, 2, 1},
        {"OK removes disabled texts, also adjacent ones", 0,
         {PushRotation, PushDisabledText, PushDisabledText, Accept}, 0, 1, 1},
        {"a disabled text comes back when Save was disabled", 0, {PushDisabledText}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCtrl ctrl;
        ctrl.answer = c.answer;
        CRetouvoContext ctx;
        for (int i = 0; i < c.startOrders; ++i)
            ctx.push_backOrder(rotation(90));
        // Orders pushed before this call are the session's starting state, which Cancel does not
        // touch.
        ASSERT_TRUE(ctrl.begin(marked(80, 60), &ctx));
        for (Step s : c.steps) {
            switch (s) {
            case PushRotation: ctx.push_backOrder(rotation(-90)); break;
            case PushFlip: ctx.push_backOrder(new CRetouvoFlipOrder); break;
            case PushDisabledText: ctx.push_backOrder(disabledText()); break;
            case Accept: ctrl.noteAcceptedAction(); break;
            case Save: ctrl.saveImageContext(); break;
            }
        }
        ctrl.windowShouldClose();
        EXPECT_EQ(ctx.getOrderCount(), c.orders);
        EXPECT_EQ(ctrl.asked, c.asked);
        // Holds for both ways a disabled text can end: OK has removed it, or closing without a
        // question has enabled it again.
        for (int i = 0; i < ctx.getOrderCount(); ++i)
            EXPECT_TRUE(ctx.getOrderByIndex(i)->getAble()) << i;
        EXPECT_FALSE(ctrl.window()->isVisible());

        // The next start shows the main strip with Save disabled.
        CRetouvoContext next;
        // The same controller is used again, so state left over from the closed session would show
        // here.
        ASSERT_TRUE(ctrl.begin(marked(80, 60), &next));
        EXPECT_FALSE(ctrl.saveEnabled());
        EXPECT_TRUE(ctrl.mainMenuView()->isVisible());
        ctrl.windowShouldClose();
    }
}

TEST(RetouvoCtrl, EscapeClosesAsTheCloseButtonDoes)
{
    ScriptedCtrl ctrl;
    ctrl.answer = 1;
    CRetouvoContext ctx;
    ASSERT_TRUE(ctrl.begin(marked(80, 60), &ctx));
    ctx.push_backOrder(rotation(90));
    ctrl.noteAcceptedAction();
    // Without the accepted action Escape would close with no question and the turn would stay, so
    // this is checked first.
    ASSERT_TRUE(ctrl.saveEnabled());
    ovtest::keyPress(ctrl.window(), Qt::Key_Escape);
    EXPECT_EQ(ctrl.asked, 1);
    EXPECT_EQ(ctx.getOrderCount(), 0); // Cancel dropped the turn
    EXPECT_FALSE(ctrl.window()->isVisible());
}

TEST(RetouvoCtrl, RendersAtThePictureScaleItWasGiven)
{
    ScriptedCtrl ctrl;
    CRetouvoContext ctx;
    ctx.push_backOrder(rotation(90));
    const QImage half = marked(200, 150);
    ASSERT_TRUE(ctrl.begin(half, &ctx, 0.5));
    EXPECT_EQ(ctrl.pictureScale(), 0.5);
    // The expected picture needs the same 0.5, since the input is already the reduced one.
    EXPECT_EQ(ctrl.image(), Retouvo_CreateImageByContext(half, &ctx, nullptr, 0.5));
    ctrl.windowShouldClose();
}

// Tests and screen readers find the window's controls by their names.
TEST(RetouvoCtrl, EveryControlIsNamedForTestsAndScreenReaders)
{
    ScriptedCtrl ctrl;
    CRetouvoContext ctx;
    ASSERT_TRUE(ctrl.begin(marked(400, 300), &ctx));
    QWidget* window = ctrl.window();
    EXPECT_EQ(window->objectName(), QStringLiteral("RetouvoWindow"));
    EXPECT_EQ(window->accessibleName(), QStringLiteral("Photo editor"));
    // Four buttons share the accessible name OK, so the lookup goes by object name.
    const std::pair<const char*, const char*> expected[] = {
        {"RetouvoCropButton", "Crop"},
        {"RetouvoRotateButton", "Rotate"},
        {"RetouvoTextButton", "Text"},
        {"RetouvoEffectsButton", "Effects"},
        {"RetouvoSaveButton", "Save"},
        {"RetouvoCropOkButton", "OK"},
        {"RetouvoCropCancelButton", "Cancel"},
        {"RetouvoCropWidth", "Width"},
        {"RetouvoTurnLeftButton", "Turn left"},
        {"RetouvoTurnRightButton", "Turn right"},
        {"RetouvoRotateResetButton", "Reset"},
        {"RetouvoRotateOkButton", "OK"},
        {"RetouvoAddTextButton", "Add"},
        {"RetouvoFontBox", "Font"},
        {"RetouvoSizeBox", "Size"},
        {"RetouvoDeleteTextButton", "Delete text"},
        {"RetouvoTextOkButton", "OK"},
        {"RetouvoEffectOkButton", "OK"},
        {"RetouvoEffectSlider", "Amount"},
        {"RetouvoCanvas", "Picture"},
        {"RetouvoTextField", "Caption"},
        {"RetouvoEffectList", "Effect list"},
    };
    for (const auto& [name, accessible] : expected) {
        const QList<QWidget*> found = window->findChildren<QWidget*>(QString::fromLatin1(name));
        // Stops the test on a missing name, because front() on an empty list is invalid. It also
        // proves that the effect list used below exists.
        ASSERT_EQ(found.size(), 1) << name;
        EXPECT_EQ(found.front()->accessibleName(), QString::fromLatin1(accessible)) << name;
    }
    // No control is left without names, and no name is used twice (the
    // effect list's own parts belong to the list).
    QWidget* list = window->findChild<QWidget*>(QStringLiteral("RetouvoEffectList"));
    QStringList names;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A widget is not its own ancestor, so this skips the list's descendants but not the list
        // itself.
        if (list->isAncestorOf(w))
            continue;
        // Labels and plain containers need no names; only buttons, combo boxes, sliders and line
        // edits are held to the rule.
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w) && !qobject_cast<QSlider*>(w) &&
            !qobject_cast<QLineEdit*>(w))
            continue;
        EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        EXPECT_FALSE(names.contains(w->objectName())) << w->objectName().toStdString();
        names << w->objectName();
    }
    ctrl.windowShouldClose();
}
