// The photo editor in a real window with its real modal loop: a 4000 x 3000
// picture is cropped by mouse, turned (the turned picture needs a scroll
// bar), given Sepia from the effect list, and the window closed with the
// keep-changes alert answered OK. Each step leaves a screenshot.
#include "CRetouvoContext.h"
#include "CRetouvoEffectOrder.h"
#include "CRetouvoTextOrder.h"
#include "RetouvoCtrl.h"

#include "OVUITestSupport.h"

#include <COVBmpEffect.h>
#include <OVImageListView.h>
#include <OVUI/OVUIGeometry.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void shoot(QWidget* window, const char* name)
{
    pump(150);
    ovtest::saveRendering(window->screen()->grabWindow(window->winId()).toImage(), name);
}

QPushButton* button(QWidget* strip, const QString& title)
{
    for (QPushButton* b : strip->findChildren<QPushButton*>())
        if (b->text() == title && b->isVisible())
            return b;
    return nullptr;
}

QImage photo()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, QColor(40, 160, 90));
    g.setColorAt(1, QColor(40, 80, 200));
    p.fillRect(image.rect(), g);
    p.fillRect(0, 0, 500, 375, QColor(250, 40, 40)); // top left
    p.setBrush(QColor(250, 230, 60));
    p.drawEllipse(QPoint(2000, 1500), 500, 500);
    return image;
}

// Opens the editor on picture, runs drive inside its modal run, then closes
// the window; closing asks whether to keep the changes and OK (the default
// button) keeps them. True when the question was asked.
bool runThenCloseKeepingChanges(RetouvoCtrl& ctrl, const QImage& picture, CRetouvoContext& ctx,
                                const std::function<void()>& drive)
{
    bool asked = false;
    QTimer::singleShot(0, [&] {
        drive();
        QTimer::singleShot(300, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                box->defaultButton()->click();
            }
        });
        ctrl.window()->close();
    });
    ctrl.startWithCGImage(picture, &ctx);
    return asked;
}

} // namespace

TEST(PhotoEditorWindow, CropTurnSepiaAndKeepTheChanges)
{
    RetouvoCtrl ctrl;
    CRetouvoContext ctx;
    const QImage picture = photo();
    bool ran = false;
    // The steps run inside the window's own loop; whatever happens, the window closes after them.
    const auto drive = [&] {
        QWidget* window = ctrl.window();
        ASSERT_NE(window, nullptr);
        pump(400);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), window);
        shoot(window, "PhotoEditorWindow-1-open");

        // Crop: a wide band of the picture, drawn and then double-clicked.
        ASSERT_NE(button(ctrl.mainMenuView(), "Crop"), nullptr);
        button(ctrl.mainMenuView(), "Crop")->click();
        RetouvoView* canvas = ctrl.canvas();
        const COVRectEx d = canvas->getDrawImageRect();
        const auto at = [&](double fx, double fy) {
            return OVFlipPoint(COVPointEx(d.x + d.w * fx, d.y + d.h * fy), canvas->height());
        };
        ovtest::mousePress(canvas, at(0.05, 0.2));
        for (double f = 0.1; f <= 1.0; f += 0.1)
            ovtest::mouseMove(canvas, at(0.05 + 0.9 * f, 0.2 + 0.6 * f), true);
        ovtest::mouseRelease(canvas, at(0.95, 0.8));
        shoot(window, "PhotoEditorWindow-2-crop");
        ovtest::doubleClick(canvas, at(0.5, 0.5));
        ASSERT_EQ(ctx.getOrderCount(), 1);
        EXPECT_TRUE(ctrl.mainMenuView()->isVisible());
        EXPECT_NEAR(ctrl.image().width(), 0.9 * picture.width(), 40);
        EXPECT_NEAR(ctrl.image().height(), 0.6 * picture.height(), 40);
        shoot(window, "PhotoEditorWindow-3-cropped");

        // A quarter turn: the tall picture no longer fits at the start's scale.
        button(ctrl.mainMenuView(), "Rotate")->click();
        button(ctrl.rotateView(), "Turn left")->click();
        pump(200);
        auto* scroll = window->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
        shoot(window, "PhotoEditorWindow-4-turned");
        button(ctrl.rotateView(), "OK")->click();
        ASSERT_EQ(ctx.getOrderCount(), 2);

        // Sepia, chosen in the list with the mouse.
        button(ctrl.mainMenuView(), "Effects")->click();
        pump(200);
        auto* list = ctrl.effectList()->findChild<OVImageListView*>();
        ASSERT_NE(list, nullptr);
        const COVRectEx item = list->getItemRect(6);
        ovtest::click(list, OVFlipPoint(COVPointEx(item.x + item.w / 2, item.y + item.h / 2), list->height()));
        pump(600); // the list waits out a double click
        EXPECT_EQ(ctrl.selectedEffect(), 6);
        shoot(window, "PhotoEditorWindow-5-sepia");
        button(ctrl.effectView(), "OK")->click();
        ASSERT_EQ(ctx.getOrderCount(), 3);
        shoot(window, "PhotoEditorWindow-6-done");
        ran = true;
    };
    const bool asked = runThenCloseKeepingChanges(ctrl, picture, ctx, drive);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(ctrl.window()->isVisible());
    ASSERT_EQ(ctx.getOrderCount(), 3);
    EXPECT_EQ(ctx.getOrderByIndex(0)->getType(), ImageEditOrderClip);
    EXPECT_EQ(ctx.getOrderByIndex(1)->getType(), ImageEditOrderRotation);
    ASSERT_EQ(ctx.getOrderByIndex(2)->getType(), ImageEditOrderEffect);
    auto* effect = static_cast<CRetouvoEffectOrder*>(ctx.getOrderByIndex(2))->getBmpEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getEffectID(), OVBmpEffectSepia);
}

TEST(PhotoEditorWindow, TypeTakeUpDragAndStyleACaption)
{
    RetouvoCtrl ctrl;
    CRetouvoContext ctx;
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(235, 235, 225));
    bool ran = false;
    const auto drive = [&] {
        QWidget* window = ctrl.window();
        ASSERT_NE(window, nullptr);
        pump(400);
        RetouvoView* canvas = ctrl.canvas();
        const COVRectEx d = canvas->getDrawImageRect();
        const auto at = [&](double x, double y) { return OVFlipPoint(COVPointEx(d.x + x, d.y + y), canvas->height()); };

        // Type a caption where the user clicks; the keys go wherever focus really is.
        button(ctrl.mainMenuView(), "Text")->click();
        button(ctrl.textView(), "Add")->click();
        ovtest::click(canvas, at(100, 300));
        pump(200);
        QLineEdit* field = ctrl.textFieldWidget();
        ASSERT_TRUE(field->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), field);
        for (Qt::Key key : {Qt::Key_H, Qt::Key_E, Qt::Key_L, Qt::Key_L, Qt::Key_O})
            ovtest::keyPress(QApplication::focusWidget(), key);
        EXPECT_EQ(field->text(), "hello");
        shoot(window, "PhotoEditorText-1-typing");
        ovtest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(ctx.getOrderCount(), 1);
        auto* order = dynamic_cast<CRetouvoTextOrder*>(ctx.getOrderByIndex(0));
        ASSERT_NE(order, nullptr);
        shoot(window, "PhotoEditorText-2-committed");

        // Take it up and drag its preview 30 right and 20 down.
        const COVRectEx placed = order->getTextDrawLocation();
        ovtest::click(canvas, at(placed.x + 5, placed.y + placed.h / 2));
        pump(100);
        OVImageView* preview = ctrl.moveTextView();
        ASSERT_TRUE(preview->isVisible());
        ovtest::mousePress(preview, QPointF(5, 5));
        ovtest::mouseMove(preview, QPointF(5, 5), true);
        ovtest::mouseMove(preview, QPointF(35, 25), true);
        ovtest::mouseRelease(preview, QPointF(35, 25));
        shoot(window, "PhotoEditorText-3-dragged");

        // Bold, then a colour from the dialog (scripted), half transparent.
        ASSERT_TRUE(ctrl.boldButton()->isEnabled());
        ctrl.boldButton()->click();
        QTimer::singleShot(300, [] {
            if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
                dialog->setCurrentColor(QColor(200, 30, 40, 128));
                dialog->accept();
            }
        });
        button(ctrl.textView(), "Colour")->click();
        button(ctrl.textView(), "OK")->click();
        shoot(window, "PhotoEditorText-4-styled");
        EXPECT_EQ(order->getTextDrawLocation().x, placed.x + 30);
        EXPECT_EQ(order->getTextDrawLocation().y, placed.y - 20);
        ran = true;
    };
    const bool asked = runThenCloseKeepingChanges(ctrl, picture, ctx, drive);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(asked);
    ASSERT_EQ(ctx.getOrderCount(), 1);
    auto* order = dynamic_cast<CRetouvoTextOrder*>(ctx.getOrderByIndex(0));
    ASSERT_NE(order, nullptr);
    EXPECT_TRUE(order->getAble());
    EXPECT_STREQ(order->getTextStr(), "hello");
    EXPECT_EQ(order->getTextFont().font.style, 2u | 0x01000000u);
    EXPECT_EQ(order->getTextFont().font.color, 0x80C81E28u);
    EXPECT_DOUBLE_EQ(order->getTextFont().pointSize, 18);
}

// The effect list from the keyboard: the Effects button, pressed by a key,
// opens the strip with the keys on the list (not on Cancel or OK); the
// arrows move the choice as clicks do and stop at the list's edges; Return
// and Space apply it as the strip's OK.
TEST(PhotoEditorWindow, TheArrowsChooseAnEffectAndReturnOrSpaceAppliesIt)
{
    RetouvoCtrl ctrl;
    CRetouvoContext ctx;
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(60, 120, 200));
    bool ran = false;
    const auto drive = [&] {
        QWidget* window = ctrl.window();
        ASSERT_NE(window, nullptr);
        pump(400);
        for (const Qt::Key apply : {Qt::Key_Return, Qt::Key_Space}) {
            SCOPED_TRACE(apply == Qt::Key_Return ? "Return" : "Space");
            QPushButton* effects = button(ctrl.mainMenuView(), "Effects");
            ASSERT_NE(effects, nullptr);
            effects->setFocus(Qt::TabFocusReason);
            // A button is pressed by Space going down and up.
            ovtest::keyPress(effects, Qt::Key_Space, {}, QStringLiteral(" "));
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QApplication::sendEvent(effects, &up);
            pump(200);
            auto* list = ctrl.effectList()->findChild<OVImageListView*>();
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(window->focusWidget(), list) << "the strip opened with the keys on "
                                                   << (window->focusWidget() ? window->focusWidget()->objectName().toStdString()
                                                                             : std::string("nothing"));
            const int64_t n = list->getOneUnitItemCount();
            ASSERT_GE(n, 2);
            ASSERT_EQ(ctrl.selectedEffect(), -1);
            const struct {
                Qt::Key key;
                int chosen;
            } steps[] = {
                {Qt::Key_Right, 0}, {Qt::Key_Left, 0}, {Qt::Key_Up, 0},    {Qt::Key_Right, 1},
                {Qt::Key_Down, int(1 + n)}, {Qt::Key_Up, 1},              {Qt::Key_Right, 2},
            };
            for (const auto& step : steps) {
                EXPECT_TRUE(ovtest::keyPress(list, step.key)) << "the key went on to the scroll view";
                EXPECT_EQ(ctrl.selectedEffect(), step.chosen) << "key " << int(step.key);
            }
            while (ctrl.selectedEffect() < 6)
                ovtest::keyPress(list, Qt::Key_Right);
            EXPECT_EQ(ctrl.selectedEffect(), 6);
            const int before = ctx.getOrderCount();
            ovtest::keyPress(list, apply);
            EXPECT_FALSE(ctrl.effectList()->isVisible());
            EXPECT_TRUE(ctrl.mainMenuView()->isVisible());
            ASSERT_EQ(ctx.getOrderCount(), before + 1);
            ASSERT_EQ(ctx.getOrderByIndex(before)->getType(), ImageEditOrderEffect);
            auto* effect = static_cast<CRetouvoEffectOrder*>(ctx.getOrderByIndex(before))->getBmpEffect();
            ASSERT_NE(effect, nullptr);
            EXPECT_EQ(effect->getEffectID(), OVBmpEffectSepia);
        }
        ran = true;
    };
    const bool asked = runThenCloseKeepingChanges(ctrl, picture, ctx, drive);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(asked);
    EXPECT_EQ(ctx.getOrderCount(), 2);
}
