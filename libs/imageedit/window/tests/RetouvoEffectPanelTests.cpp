/*
 * Drives the effect panel through its controller, from opening it over the canvas to leaving it by
 * OK, Cancel or closing the window. Selecting a slot makes its effect the current one and sets up
 * the sliders; a slider changes that effect and its preview. Only OK with a real effect selected
 * appends an order to the context, and the order holds a copy. PanelFixture starts a session on a
 * 320 x 240 picture with an empty context, so the order counts in the tests start from 0.
 */
#include "CRetouvoContext.h"
#include "CRetouvoEffectOrder.h"
#include "CRetouvoRotationOrder.h"
#include "Retouvo.h"
#include "RetouvoCtrl.h"
#include "RetouvoTestSupport.h"

#include "OVUITestSupport.h"

#include <COVBmpEffect.h>
#include <OVBmpEffectCatalogue.h>

#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

using retouvotest::marked;
using QuietCtrl = retouvotest::ScriptedCtrl;

// Colours that every effect changes in a way one can see.
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(200, 60, 40));
    g.setColorAt(1, QColor(30, 120, 220));
    p.fillRect(0, 0, w, h, g);
    // The block, 40 x 30 in a 320 x 240 picture, puts hard edges into an otherwise smooth
    // gradient.
    p.fillRect(0, 0, w / 8, h / 8, QColor(250, 250, 30));
    return image;
}

struct PanelFixture : ::testing::Test {
    QuietCtrl ctrl;
    CRetouvoContext ctx;
    // A failed begin() is fatal here, and GoogleTest then skips the test body.
    void SetUp() override { ASSERT_TRUE(ctrl.begin(picture(320, 240), &ctx)); }
    // begin() was given the address of ctx, which is destroyed before ctrl because it is declared
    // after it. The session is therefore closed while both still live.
    void TearDown() override { ctrl.windowShouldClose(); }
    bool shown(int which) const
    {
        // True only when the slider and its name are both visible.
        return ctrl.effectSlider(which)->isVisible() && ctrl.effectParamName(which)->isVisible();
    }
    const COVBmpEffect* lastEffect() const
    {
        // Null when the last order is not an effect order, so callers check the result before
        // using it.
        auto* order = dynamic_cast<CRetouvoEffectOrder*>(ctx.getOrderByIndex(ctx.getOrderCount() - 1));
        return order ? order->getBmpEffect() : nullptr;
    }
};

} // namespace

TEST_F(PanelFixture, OpensWithNoneAndTheCatalogueOverTheCanvas)
{
    // A quarter turn makes the 320 x 240 picture taller than wide, so the shape of a preview tells
    // whether it came from the rendered picture or from the unturned one.
    ctx.push_backOrder([] {
        auto* turn = new CRetouvoRotationOrder;
        turn->setAngle(90);
        return turn;
    }());
    ctrl.setReturnImage();
    ctrl.setImageEffect();
    EXPECT_TRUE(ctrl.effectView()->isVisible());
    EXPECT_TRUE(ctrl.effectList()->isVisible());
    EXPECT_FALSE(ctrl.canvas()->isVisible());
    EXPECT_FALSE(ctrl.mainMenuView()->isVisible());
    // -1 means that nothing is selected, which is not the same as slot 0, "None".
    EXPECT_EQ(ctrl.selectedEffect(), -1);
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(shown(1));

    EXPECT_EQ(ctrl.effectTitleAtIndex(0), "None");
    // Slot 0 is taken by "None", so slot k shows catalogue entry k - 1; "Sepia" in slot 6 is entry
    // 5.
    for (int k = 1; k < RetouvoCtrl::kEffectSlots; ++k)
        EXPECT_EQ(ctrl.effectTitleAtIndex(k), QString::fromUtf8(OVGetBmpEffectName(k - 1))) << k;
    EXPECT_EQ(ctrl.effectTitleAtIndex(6), "Sepia");

    // None shows the rendered (turned) picture, the others differ from it.
    const QImage none = ctrl.effectImageAtIndex(0);
    ASSERT_FALSE(none.isNull());
    EXPECT_LE(none.width(), RetouvoCtrl::effectPreviewSize().width());
    EXPECT_GT(none.height(), none.width());
    const QImage rendered = ctrl.image().scaled(none.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_EQ(ovtest::pixelAt(none.convertToFormat(QImage::Format_ARGB32), 5, 5),
              ovtest::pixelAt(rendered.convertToFormat(QImage::Format_ARGB32), 5, 5));
    // Both sides are converted to one format, because QImages of different formats compare unequal
    // even when they show the same picture.
    for (int k : {1, 2, 6, 8})
        EXPECT_NE(ctrl.effectImageAtIndex(k).convertToFormat(QImage::Format_ARGB32),
                  none.convertToFormat(QImage::Format_ARGB32))
            << k;
    ovtest::saveRendering(ovtest::renderWidget(ctrl.window()), "RetouvoCtrl-effects");
}

TEST_F(PanelFixture, EachSlotShowsItsParameterControls)
{
    struct Case {
        int slot;
        const char* first;  // null: hidden
        const char* second; // null: hidden
        int firstValue;
    } cases[] = {
        {0, nullptr, nullptr, 0},         {1, nullptr, nullptr, 0},          {3, "Brightness", nullptr, 50},
        {6, nullptr, nullptr, 0},         {7, "Emboss", nullptr, 5},         {10, "Size", "Depth", 50},
        {13, "Level", nullptr, 50},       {14, nullptr, nullptr, 0},         {15, nullptr, nullptr, 0},
    };
    ctrl.setImageEffect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // The panel stays open through all cases, so each slot must also undo what the one before
        // it showed: slot 13 has to hide the second slider that slot 10 needed.
        ctrl.selectEffect(c.slot);
        EXPECT_TRUE(ctrl.isSelectedEffect(c.slot));
        // The current effect is the slot's own object, not a copy, which is why slider changes
        // stay in the slot.
        EXPECT_EQ(ctrl.bmpEffectInfo(), ctrl.effectSlot(c.slot));
        EXPECT_EQ(shown(0), c.first != nullptr);
        EXPECT_EQ(shown(1), c.second != nullptr);
        if (c.first) {
            EXPECT_EQ(ctrl.effectParamName(0)->text(), c.first);
            EXPECT_EQ(ctrl.effectSlider(0)->value(), c.firstValue);
        }
        if (c.second) {
            EXPECT_EQ(ctrl.effectParamName(1)->text(), c.second);
        }
    }
    ctrl.selectEffect(10);
    ovtest::saveRendering(ovtest::renderWidget(ctrl.window()), "RetouvoCtrl-effects-3dgrid");
}

TEST_F(PanelFixture, SliderValueGoesIntoTheOrderAndStaysInItsSlot)
{
    ctrl.setImageEffect();
    ctrl.selectEffect(3);
    const QImage before = ctrl.effectImageAtIndex(3);
    // The value must differ from the slot's 50, since a QSlider sends no change signal when its
    // value stays the same.
    ctrl.effectSlider(0)->setValue(80);
    EXPECT_NE(ctrl.effectImageAtIndex(3), before);
    ctrl.effectViewClickOK();
    ASSERT_EQ(ctx.getOrderCount(), 1);
    ASSERT_NE(lastEffect(), nullptr);
    EXPECT_EQ(lastEffect()->getEffectID(), OVBmpEffectBrightness);
    EXPECT_EQ(lastEffect()->getEffectParamValue(0), 80);
    EXPECT_NE(lastEffect(), ctrl.effectSlot(3)); // the order keeps its own copy
    EXPECT_TRUE(ctrl.saveEnabled());
    // OK leaves the panel fully reset: no selection, no current effect and no preview buffers,
    // with canvas and menu back in view.
    EXPECT_EQ(ctrl.selectedEffect(), -1);
    EXPECT_EQ(ctrl.bmpEffectInfo(), nullptr);
    EXPECT_FALSE(ctrl.effectBuffersHeld());
    EXPECT_TRUE(ctrl.canvas()->isVisible());
    EXPECT_TRUE(ctrl.mainMenuView()->isVisible());
    // The canvas shows what the engine makes of the history.
    EXPECT_EQ(ctrl.image(), Retouvo_CreateImageByContext(picture(320, 240), &ctx, nullptr));

    // Reopened later, the slider stands at 80 again; changing the slot leaves the order alone.
    ctrl.setImageEffect();
    ctrl.selectEffect(3);
    EXPECT_EQ(ctrl.effectSlider(0)->value(), 80);
    ctrl.effectSlider(0)->setValue(20);
    // The slot now holds 20 while the order keeps 80, so the history does not follow later changes
    // in the panel.
    EXPECT_EQ(lastEffect()->getEffectParamValue(0), 80);
    ctrl.effectViewClickCancel();
    EXPECT_EQ(ctx.getOrderCount(), 1);
}

TEST_F(PanelFixture, NothingOrNoneAppendsNothing)
{
    // Saving must be off at the start, or the check at the end would say nothing about the steps
    // between.
    ASSERT_FALSE(ctrl.saveEnabled());
    ctrl.setImageEffect();
    // Leaving the panel closes it, so each of the three attempts opens it again: OK with no
    // selection, OK on "None", and Cancel on a real effect.
    ctrl.effectViewClickOK(); // nothing selected
    ctrl.setImageEffect();
    ctrl.selectEffect(0);
    ctrl.effectViewClickOK(); // "None"
    ctrl.setImageEffect();
    ctrl.selectEffect(6);
    ctrl.effectViewClickCancel();
    EXPECT_EQ(ctx.getOrderCount(), 0);
    EXPECT_FALSE(ctrl.saveEnabled());
    EXPECT_TRUE(ctrl.mainMenuView()->isVisible());
}

TEST_F(PanelFixture, TheSecondSliderRedrawsOnlyTheGridPreview)
{
    ctrl.setImageEffect();
    ctrl.selectEffect(10);
    // The previews are collected after the selection, so that only the slider move lies between
    // the two sets.
    QList<QImage> before;
    for (int k = 0; k < RetouvoCtrl::kEffectSlots; ++k)
        before << ctrl.effectImageAtIndex(k);
    ctrl.effectSlider(1)->setValue(90);
    EXPECT_EQ(ctrl.effectSlot(10)->getEffectParamValue(1), 90);
    // Equality is expected exactly where k is not 10: the grid's preview must change and the
    // others must stay the same, pixel for pixel.
    for (int k = 0; k < RetouvoCtrl::kEffectSlots; ++k)
        EXPECT_EQ(ctrl.effectImageAtIndex(k) == before[k], k != 10) << k;
}

TEST_F(PanelFixture, ClosingWithThePanelOpenResetsIt)
{
    ctrl.setImageEffect();
    ctrl.selectEffect(6);
    // Closing counts as Cancel: the selected effect is dropped without an order, and the preview
    // buffers are released.
    ctrl.windowShouldClose();
    EXPECT_EQ(ctx.getOrderCount(), 0);
    EXPECT_EQ(ctrl.selectedEffect(), -1);
    EXPECT_FALSE(ctrl.effectBuffersHeld());
    // The same controller starts a second session, which must open on the menu and canvas with
    // nothing left of the panel. TearDown() closes this session.
    ASSERT_TRUE(ctrl.begin(picture(320, 240), &ctx));
    EXPECT_TRUE(ctrl.mainMenuView()->isVisible());
    EXPECT_FALSE(ctrl.effectView()->isVisible());
    EXPECT_FALSE(ctrl.effectList()->isVisible());
    EXPECT_TRUE(ctrl.canvas()->isVisible());
}
