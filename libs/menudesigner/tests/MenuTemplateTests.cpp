/*
 * Checks the menu page as an object: its defaults, the 4:3 background derived from the 16:9 one,
 * scaling to another size, copying, and drawing background, buttons and frames into one picture.
 * Elements are created with new and handed to a page's lists, while the test keeps the plain
 * pointer to see how the page changes them. Element coordinates start at the lower left corner,
 * those of the finished picture at the top.
 */
#include "COVMenuTemplate.h"

#include "MenuTestSupport.h"
#include "OVUITestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QImage picture(QColor colour, int w = 16, int h = 16)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(MenuTemplate, NewPageDefaults)
{
    COVMenuTemplate page(COVRectEx(0, 0, 784, 441));
    EXPECT_EQ(page.getPixAspect(), OV_PIX_ASPECT_16X9);
    EXPECT_EQ(page.getNorm(), OV_NORM_NTSC);
    EXPECT_EQ(page.getCategory(), 1);
    EXPECT_STREQ(page.getDescribe(), "add title");
    EXPECT_TRUE(page.IsDefaultDescribe());
    // The size follows from aspect and norm together: 852 by 480 for 16:9 NTSC, 768 by 576 for 4:3
    // PAL. An aspect that is neither gives 0xFFFFFFFF, which is -1 as an unsigned number, so the
    // result cannot be used as a width unchecked.
    EXPECT_EQ(page.getSYWidth(), 852u);
    EXPECT_EQ(page.getSYHeight(), 480u);
    EXPECT_EQ(page.menuLength(), 10);
    EXPECT_EQ(page.getBackground4x3(), nullptr);
    EXPECT_EQ(page.getBackground16x9()->getBackgroundRect(), COVRectEx(0, 0, 784, 441));

    page.setPixAspect(OV_PIX_ASPECT_4X3);
    page.setNorm(OV_NORM_PAL);
    EXPECT_EQ(page.getSYWidth(), 768u);
    EXPECT_EQ(page.getSYHeight(), 576u);
    page.setPixAspect(5);
    EXPECT_EQ(page.getSYWidth(), 0xFFFFFFFFu);
    page.setIsNoneMenu(true);
    EXPECT_EQ(page.menuLength(), 1);
}

TEST(MenuTemplate, BackgroundsFor4x3AreMadeFromThe16x9One)
{
    COVMenuTemplate page(COVRectEx(0, 0, 784, 441));
    page.getBackground16x9()->setImageID("Sky");
    // With 16:9 the rectangle plays no part. With 4:3 the first request makes the background, with
    // the image name of the 16:9 one and the rectangle passed in, and the page keeps it.
    EXPECT_EQ(page.getBackground(COVRectEx()), page.getBackground16x9());
    page.setPixAspect(OV_PIX_ASPECT_4X3);
    COVMenuBackground* bg = page.getBackground(COVRectEx(98, 0, 588, 441));
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg, page.getBackground4x3());
    EXPECT_STREQ(bg->getImageID(), "Sky");
    EXPECT_EQ(bg->getPixAspect(), OV_PIX_ASPECT_4X3);
    EXPECT_EQ(bg->getBackgroundRect(), COVRectEx(98, 0, 588, 441));
    page.setupBackground4x3(COVRectEx(1, 1, 1, 1)); // exists: unchanged
    EXPECT_EQ(bg->getBackgroundRect(), COVRectEx(98, 0, 588, 441));
    page.setBackgroundID4x3("Sky_4x3", COVRectEx(0, 0, 588, 441));
    EXPECT_STREQ(page.getBackground4x3()->getImageID(), "Sky_4x3");
}

TEST(MenuTemplate, ScaleDimensionStretchesOrKeepsProportions)
{
    struct Case {
        bool stretch;
        COVRectEx expected;
    };
    // The centre is scaled and the rectangle laid around it. Across: centre 120 * 0.5 = 60, width
    // 20, so x is 50. Down: centre 110 * 2 / 3 = 73.33. Keeping proportions uses 0.5 for the
    // height as well, so 20 becomes 10 and y 68.33; stretching uses 2 / 3, so it becomes 13.33 and
    // y 66.67.
    const Case cases[] = {
        {false, COVRectEx(50, 68.0 + 1.0 / 3.0, 20, 10)},
        {true, COVRectEx(50, 66.0 + 2.0 / 3.0, 20, 13.0 + 1.0 / 3.0)},
    };
    for (const Case& c : cases) {
        COVMenuTemplate page(COVRectEx(0, 0, 800, 450));
        auto* button = new COVMenuButton;
        button->setButtonRect(COVRectEx(100, 100, 40, 20));
        page.getButton()->AddObject(button);
        page.setFontRect(COVRectEx(400, 225, 100, 20));
        page.scaleDimension(800, 450, 400, 300, c.stretch);
        EXPECT_TRUE(OVRectNearlyEqual(button->getButtonRect(), c.expected)) << c.stretch;
        // The page's caption moves with its corner, 400 to 200 and 225 to 150, but keeps its size,
        // whatever stretch says.
        EXPECT_TRUE(OVRectNearlyEqual(page.getFontRect(), COVRectEx(200, 150, 100, 20)));
    }

    // The caption keeps its width and is centred in the scaled frame.
    COVMenuTemplate page(COVRectEx(0, 0, 800, 450));
    auto* frame = new COVMenuFrame;
    frame->setFrameRect(COVRectEx(0, 0, 200, 100));
    frame->setThumbnailRect(COVRectEx(20, 20, 160, 60));
    frame->setFontRect(COVRectEx(40, 0, 120, 20));
    page.getFrame()->AddObject(frame);
    // Half the width, full height: the frame becomes 100 wide. The caption stays 120 wide, so
    // centring gives (100 - 120) / 2 = -10; a negative x is normal here.
    page.scaleDimension(800, 450, 400, 450, true);
    EXPECT_EQ(frame->getFrameRect(), COVRectEx(0, 0, 100, 100));
    EXPECT_EQ(frame->getThumbnialRect(), COVRectEx(10, 20, 80, 60));
    EXPECT_EQ(frame->getFontRect(), COVRectEx(-10, 0, 120, 20));
}

TEST(MenuTemplate, SwitchTemplateScaleOnlyWhenTheAspectChanges)
{
    COVMenuTemplate page(COVRectEx(0, 0, 784, 441));
    auto* button = new COVMenuButton;
    button->setButtonRect(COVRectEx(100, 100, 40, 20));
    page.getButton()->AddObject(button);
    const COVSizeEx s4x3(588, 441), s16x9(784, 441);
    // The page is 16:9 already, so nothing may move. A second scaling by 588 / 784 = 0.75 for an
    // unchanged aspect would shrink the elements with each call.
    page.switchTemplateScale(OV_PIX_ASPECT_16X9, s4x3, s16x9);
    EXPECT_EQ(button->getButtonRect(), COVRectEx(100, 100, 40, 20));
    page.switchTemplateScale(OV_PIX_ASPECT_4X3, s4x3, s16x9);
    EXPECT_EQ(page.getPixAspect(), OV_PIX_ASPECT_4X3);
    EXPECT_DOUBLE_EQ(button->getButtonRect().w, 30.0);
    page.switchTemplateScale(OV_PIX_ASPECT_16X9, s4x3, s16x9);
    // Going back multiplies by 4 / 3, which is not exact in binary, so the rectangle is compared
    // with a tolerance.
    EXPECT_TRUE(OVRectNearlyEqual(button->getButtonRect(), COVRectEx(100, 100, 40, 20)));
}

TEST(MenuTemplate, CopyHasItsOwnFrameAndSurvivesItsSource)
{
    auto source = std::make_unique<COVMenuTemplate>(COVRectEx(0, 0, 784, 441));
    source->setImage(picture(QColor(10, 200, 30), 852, 480));
    source->setDescribe("Holiday");
    source->getFrame()->AddObject(new COVMenuFrame);
    // The thumbnail frame is made from the page's image, so the image is set first, and the frame
    // must exist before the copy if the copy is to have one.
    ASSERT_TRUE(source->InitDVDFrame(true));
    const QImage expected = source->getThumbnailFrame()->ConvertToCGImage();

    auto copy = std::make_unique<COVMenuTemplate>(*source);
    ASSERT_NE(copy->getThumbnailFrame(), nullptr);
    // The video frame and the menu elements are duplicated, while the image shares its pixel data.
    // Destroying the source below would otherwise leave the copy with pointers to deleted objects.
    EXPECT_NE(copy->getThumbnailFrame(), source->getThumbnailFrame());
    EXPECT_NE(copy->frameAt(0), source->frameAt(0));
    EXPECT_EQ(copy->getImage().cacheKey(), source->getImage().cacheKey());
    source.reset();
    EXPECT_EQ(copy->getThumbnailFrame()->ConvertToCGImage(), expected);
    EXPECT_STREQ(copy->getDescribe(), "Holiday");
    EXPECT_EQ(copy->getFrame()->GetCount(), 1);
}

TEST(MenuTemplate, CombiningImageSharesOneFrameThumbnailAndDrawsInOrder)
{
    ScopedResources resources;
    // The frames below name this picture by its image ID, so the file must be there before the
    // page is drawn.
    resources.addPicture("Pallenor/frames/TestFrame.png", picture(Qt::yellow, 10, 10));

    COVMenuTemplate page(COVRectEx(0, 0, 200, 100));
    COVMenuBackground background(COVRectEx(0, 0, 200, 100));
    background.setThumbnail(picture(Qt::blue));
    COVList buttons;
    auto* button = new COVMenuButton;
    button->setThumbnail(picture(Qt::red));
    button->setButtonRect(COVRectEx(0, 0, 20, 20)); // lower left corner
    buttons.AddObject(button);
    COVList frames;
    // The first and third frames have no thumbnail and the second has a green one. All three must
    // end with the same cache key, so the picture is loaded once and shared.
    for (int i = 0; i < 3; ++i) {
        auto* f = new COVMenuFrame;
        f->setImageID("TestFrame");
        f->setFrameRect(COVRectEx(100 + 30 * i, 60, 20, 20));
        if (i == 1)
            f->setThumbnail(picture(Qt::green)); // replaced by the first frame's picture
        frames.AddObject(f);
    }
    const QImage result = page.combiningImage(&background, &buttons, &frames);
    const qint64 key = static_cast<COVMenuFrame*>(frames.GetObject(0))->getThumbnail().cacheKey();
    EXPECT_FALSE(static_cast<COVMenuFrame*>(frames.GetObject(0))->getThumbnail().isNull());
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(static_cast<COVMenuFrame*>(frames.GetObject(i))->getThumbnail().cacheKey(), key);

    ASSERT_EQ(result.size(), QSize(200, 100));
    EXPECT_EQ(ovtest::pixelAt(result, 50, 50), 0xFF0000FFu);  // background
    EXPECT_EQ(ovtest::pixelAt(result, 5, 95), 0xFFFF0000u);   // button at the bottom after the flip
    // Yellow and not green: the second frame, x from 130 to 150, is drawn with the shared picture.
    EXPECT_EQ(ovtest::pixelAt(result, 135, 30), 0xFFFFFF00u); // second frame, from the top: 100 - 60 - 20 .. 40
    ovtest::saveRendering(result, "menu-template-combined");

    // Without frames: background and buttons only.
    COVList none;
    // The point that was yellow shows the background again, so frames drawn by the earlier call
    // leave no trace.
    const QImage bare = page.combiningImage(&background, &buttons, &none);
    EXPECT_EQ(ovtest::pixelAt(bare, 135, 30), 0xFF0000FFu);
}

} // namespace
