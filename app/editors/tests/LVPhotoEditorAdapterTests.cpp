/*
 * Runs the photo editor's modal window without a user: a zero timer, queued before the blocking
 * call, fires inside the window's own event loop, notes what it sees in locals and closes the
 * window so that the call returns.
 */
#include "LVPhotoEditorAdapter.h"

#include <CRetouvoContext.h>
#include <CRetouvoRotationOrder.h>
#include <RetouvoCtrl.h>

#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

TEST(LVPhotoEditorAdapter, OpensTheModalWindowAndReturnsWhenItCloses)
{
    LVPhotoEditorAdapter editor;
    CRetouvoContext ctx;
    // A null picture or a null context makes the call return at once, with no window created.
    editor.startWithImage(QImage(), &ctx);
    editor.startWithImage(QImage(40, 30, QImage::Format_ARGB32), nullptr);
    EXPECT_EQ(editor.controller()->window(), nullptr); // nothing opened

    QImage picture(400, 300, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    double seenScale = 0;
    bool wasModal = false;
    QTimer::singleShot(0, [&] {
        RetouvoCtrl* ctrl = editor.controller();
        wasModal = ctrl->window() && ctrl->window()->isVisible();
        seenScale = ctrl->pictureScale();
        auto* turn = new CRetouvoRotationOrder;
        turn->setAngle(90);
        // The order outlives the window because it sits in the caller's context.
        ctx.push_backOrder(turn); // as a tool would, Save left disabled
        ctrl->windowShouldClose();
    });
    editor.startWithImageAtScale(picture, &ctx, 0.5);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(seenScale, 0.5);
    EXPECT_EQ(ctx.getOrderCount(), 1);
    EXPECT_FALSE(editor.controller()->window()->isVisible());
}
