/*
 * Drives the photo editor's controller through cropping, turning and flipping, and checks which
 * orders end up in the context. Mouse drags on the canvas or direct controller calls make the
 * edits. The checks then read the order count, the last clip rectangle, the input fields, the Save
 * state and the picture shown. Controller and context belong together: begin ties them, the tools
 * append to the context, and windowShouldClose ends the run.
 */
#include "CRetouvoClipingOrder.h"
#include "CRetouvoContext.h"
#include "Retouvo.h"
#include "RetouvoCtrl.h"
#include "RetouvoTestSupport.h"

#include "OVUITestSupport.h"

#include <OVUI/OVUIGeometry.h>

#include <QPainter>
#include <gtest/gtest.h>

namespace {

using retouvotest::marked;
using QuietCtrl = retouvotest::ScriptedCtrl;

struct ToolFixture : ::testing::Test {
    QuietCtrl ctrl;
    CRetouvoContext ctx;
    RetouvoView* canvas() const { return ctrl.canvas(); }
    // A drag on the canvas between points given relative to the picture's lower-left corner.
    void drag(COVPointEx from, COVPointEx to)
    {
        // The drawn rectangle counts y upwards, while the mouse helpers need canvas points counted
        // downwards, so the picture's offset is added first and the sum is then flipped within the
        // canvas height.
        const COVRectEx d = canvas()->getDrawImageRect();
        const auto at = [&](COVPointEx p) { return OVFlipPoint(COVPointEx(d.x + p.x, d.y + p.y), canvas()->height()); };
        ovtest::mousePress(canvas(), at(from));
        ovtest::mouseMove(canvas(), at(to), true);
        ovtest::mouseRelease(canvas(), at(to));
    }
    COVRectEx lastClip() const
    {
        // A last order of another kind gives a rectangle of -1s, which no crop expected here
        // equals, so the comparison fails instead of reading a wrong type.
        auto* order = dynamic_cast<CRetouvoClipingOrder*>(ctx.getOrderByIndex(ctx.getOrderCount() - 1));
        return order ? order->getClipRect() : COVRectEx(-1, -1, -1, -1);
    }
};

} // namespace

TEST_F(ToolFixture, CropByMouseAppendsTheRectangleInWholePicturePixels)
{
    ASSERT_TRUE(ctrl.begin(marked(800, 600), &ctx));
    ASSERT_EQ(ctrl.imageScaling(), 1);
    ctrl.setImageCrop();
    EXPECT_TRUE(ctrl.cropView()->isVisible());
    drag({100, 50}, {300, 200});
    // The y field counts from the top: the upper edge lies 200 above the bottom, so 600 - 200 =
    // 400. The order itself keeps y from the bottom, 50.
    EXPECT_EQ(ctrl.cropFields(), (QStringList{"100", "400", "200", "150"}));
    ovtest::saveRendering(ovtest::renderWidget(ctrl.window()), "RetouvoCtrl-crop");
    ctrl.cropClickOk();
    ASSERT_EQ(ctx.getOrderCount(), 1);
    EXPECT_EQ(lastClip(), COVRectEx(100, 50, 200, 150));
    EXPECT_TRUE(ctrl.saveEnabled());
    EXPECT_EQ(ctrl.image().size(), QSize(200, 150));
    EXPECT_TRUE(ctrl.mainMenuView()->isVisible());

    // OK without a rectangle appends nothing and leaves Save as it was.
    ctrl.setImageCrop();
    ctrl.cropClickOk();
    EXPECT_EQ(ctx.getOrderCount(), 1);
    EXPECT_TRUE(ctrl.saveEnabled());

    // A stroke less than a pixel high appends nothing.
    ctrl.setImageCrop();
    // The height is 20.5 - 20 = 0.5, shown as 0 in the field.
    drag({10, 20}, {150, 20.5});
    EXPECT_EQ(ctrl.cropFields()[3], "0");
    ctrl.cropClickOk();
    EXPECT_EQ(ctx.getOrderCount(), 1);
    ctrl.windowShouldClose();
}

TEST_F(ToolFixture, APictureHandedOverAtHalfSizeCropsInWholePictureCoordinates)
{
    ASSERT_TRUE(ctrl.begin(marked(800, 600), &ctx, 0.5));
    ctrl.setImageCrop();
    drag({100, 50}, {300, 200});
    // The fields speak the photo's pixels, as the order stores them (y from the top).
    EXPECT_EQ(ctrl.cropFields(), (QStringList{"200", "800", "400", "300"}));
    ctrl.cropClickOk();
    // At scale 0.5 a drag of 100, 50 to 300, 200 doubles to x 200, y 100, size 400 x 300. The
    // whole picture is 1200 high, hence 1200 - 400 = 800 in the y field.
    EXPECT_EQ(lastClip(), COVRectEx(200, 100, 400, 300));
    EXPECT_EQ(ctrl.image(), Retouvo_CreateImageByContext(marked(800, 600), &ctx, nullptr, 0.5));
    ctrl.windowShouldClose();
}

TEST_F(ToolFixture, WholePictureCropAtASmallScaleStaysInsideThePicture)
{
    ASSERT_TRUE(ctrl.begin(marked(1000, 4000), &ctx));
    // Below 0.2 one canvas pixel covers more than five picture pixels, so a small rounding error
    // at the edge could push the rectangle outside.
    ASSERT_LT(ctrl.imageScaling(), 0.2);
    ctrl.setImageCrop();
    const COVRectEx d = canvas()->getDrawImageRect();
    drag({-5, -5}, {d.w + 5, d.h + 5});
    ctrl.cropClickOk();
    ASSERT_EQ(ctx.getOrderCount(), 1);
    const COVRectEx r = lastClip();
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.x + r.w, 1000);
    EXPECT_LE(r.y + r.h, 4000);
    int error = 0;
    const QImage rendered = Retouvo_CreateImageByContext(marked(1000, 4000), &ctx, &error);
    // -1 is the value for no error here; starting from 0 shows that the call really set it.
    EXPECT_EQ(error, -1);
    EXPECT_FALSE(rendered.isNull());
    ctrl.windowShouldClose();
}

TEST_F(ToolFixture, CropFieldsShowWholeNumbersAndCancelMakesNothing)
{
    ASSERT_TRUE(ctrl.begin(marked(400, 300), &ctx));
    ctrl.setImageCrop();
    // Fractions are cut off, not rounded: 3.9 gives 3 and 12.7 gives 12.
    ctrl.setCropRectInfo(COVRectEx(3.9, 7.2, 12.7, 40.01));
    EXPECT_EQ(ctrl.cropFields(), (QStringList{"3", "7", "12", "40"}));
    drag({10, 10}, {100, 100});
    ctrl.cropClickCancel();
    EXPECT_EQ(ctx.getOrderCount(), 0);
    EXPECT_TRUE(canvas()->cropIsCancel());
    EXPECT_EQ(canvas()->cropRect(), COVRectEx());
    ctrl.windowShouldClose();
}

TEST_F(ToolFixture, RotateFlipResetAndOk)
{
    ASSERT_TRUE(ctrl.begin(marked(400, 300), &ctx));
    ctrl.loadRotateView();
    EXPECT_FALSE(ctrl.rotateResetEnabled());
    ctrl.setImagerotate(1);
    ctrl.setImagerotate(0);
    ctrl.setImageFlip(2);
    // Turns and flips are not merged; three calls leave three orders.
    EXPECT_EQ(ctx.getOrderCount(), 3);
    ctrl.rotateReset();
    EXPECT_EQ(ctx.getOrderCount(), 0);
    EXPECT_FALSE(ctrl.saveEnabled());

    // +90, OK; reopen, a flip, Reset: only the flip goes.
    ctrl.setImagerotate(1);
    ctrl.rotateOk();
    EXPECT_TRUE(ctrl.saveEnabled());
    ctrl.loadRotateView();
    ctrl.setImageFlip(2);
    ctrl.rotateReset();
    ASSERT_EQ(ctx.getOrderCount(), 1);
    EXPECT_EQ(ctx.getOrderByIndex(0)->getType(), ImageEditOrderRotation);

    // +90 then a left-right flip: the marked corner stands where the engine puts it.
    ctrl.setImageFlip(2);
    ctrl.rotateOk();
    // Replaying the orders on the untouched picture must give what the editor shows.
    const QImage expected = Retouvo_CreateImageByContext(marked(400, 300), &ctx, nullptr);
    EXPECT_EQ(ctrl.image(), expected);
    ovtest::saveRendering(ovtest::renderWidget(ctrl.window()), "RetouvoCtrl-turned");
    ctrl.windowShouldClose();
}

TEST_F(ToolFixture, ResetAfterACropDisablesSaveAndClosingKeepsTheCrop)
{
    ASSERT_TRUE(ctrl.begin(marked(400, 300), &ctx));
    ctrl.setImageCrop();
    drag({10, 10}, {100, 100});
    ctrl.cropClickOk();
    ASSERT_TRUE(ctrl.saveEnabled());
    ctrl.loadRotateView();
    // Reset takes back what was done since the strip opened, here nothing, so the earlier crop
    // order stays.
    ctrl.rotateReset();
    EXPECT_FALSE(ctrl.saveEnabled());
    ctrl.windowShouldClose();
    EXPECT_EQ(ctrl.asked, 0);
    EXPECT_EQ(ctx.getOrderCount(), 1);

    // A flip alone, closed with the strip open: kept without asking.
    CRetouvoContext other;
    QuietCtrl second;
    ASSERT_TRUE(second.begin(marked(400, 300), &other));
    second.loadRotateView();
    second.setImageFlip(3);
    // The flip entered the context when it was made, so it stays although rotateOk was not called.
    second.windowShouldClose();
    EXPECT_EQ(second.asked, 0);
    EXPECT_EQ(other.getOrderCount(), 1);
}
