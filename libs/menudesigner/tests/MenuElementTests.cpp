/*
 * Checks menu buttons, frames and backgrounds on their own, without a page or a library. The tests
 * set fields and read them back to pin down how long texts are cut, what a copy shares with its
 * source, which values a new element has and how rectangles change when the aspect does. Each test
 * builds its own objects, so none depends on another.
 */
#include "COVMenuBackground.h"
#include "COVMenuButton.h"
#include "COVMenuFrame.h"

#include "OVCoreLib/OVUtf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each call makes an image with a cache key of its own. Equal keys later on therefore mean shared
// pixel data, not just the same colour.
QImage picture(QColor colour)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(MenuElements, TextFieldsKeepTheirBoundOnACharacterBoundary)
{
    COVMenuFrame frame;
    frame.setImageID(std::string(200, 'i').c_str());
    EXPECT_EQ(std::strlen(frame.getImageID()), 127u);

    frame.setDescribe("kept");
    // Null leaves the text as it was instead of clearing it.
    frame.setDescribe(nullptr);
    EXPECT_STREQ(frame.getDescribe(), "kept");
    frame.setDescribe(std::string(300, 'c').c_str());
    EXPECT_EQ(std::string(frame.getDescribe()), std::string(127, 'c'));

    // 64 two-byte characters are 128 bytes: the last one would be split at 127.
    std::string twoByte;
    for (int i = 0; i < 64; ++i)
        twoByte += "\xC3\xA9";
    frame.setDescribe(twoByte.c_str());
    // 63 whole characters fit, 63 * 2 = 126 bytes; the 127th byte is given up to keep the text
    // valid UTF-8.
    EXPECT_EQ(std::strlen(frame.getDescribe()), 126u);
    EXPECT_TRUE(OVUtf8IsValid(frame.getDescribe()));

    COVMenuButton button;
    button.setImageID(twoByte.c_str());
    EXPECT_EQ(std::strlen(button.getImageID()), 126u);
}

TEST(MenuElements, CopiesShareTheThumbnailAndLeaveTheRealImage)
{
    COVMenuButton button;
    button.setThumbnail(picture(Qt::red));
    button.setImage(picture(Qt::blue));
    button.setButtonType(OV_MENU_BUTTON_NEXT);
    // The copy constructor takes over the thumbnail and the type but not the full image, so a copy
    // that needs it must be given it again.
    const COVMenuButton buttonCopy(button);
    EXPECT_EQ(buttonCopy.getThumbnail().cacheKey(), button.getThumbnail().cacheKey());
    EXPECT_TRUE(const_cast<COVMenuButton&>(buttonCopy).getImage().isNull());
    EXPECT_EQ(buttonCopy.getButtonType(), OV_MENU_BUTTON_NEXT);

    COVMenuFrame frame;
    frame.setThumbnail(picture(Qt::red));
    frame.setImage(picture(Qt::blue));
    frame.setSerialNumber(4);
    COVMenuFrame frameCopy(frame);
    EXPECT_EQ(frameCopy.getThumbnail().cacheKey(), frame.getThumbnail().cacheKey());
    EXPECT_TRUE(frameCopy.getImage().isNull());
    EXPECT_EQ(frameCopy.getSerialNumber(), 4);
    // Assignment copies both.
    COVMenuFrame assigned;
    assigned = frame;
    EXPECT_EQ(assigned.getImage().cacheKey(), frame.getImage().cacheKey());

    COVMenuBackground background(COVRectEx(0, 0, 784, 441));
    background.setThumbnail(picture(Qt::red));
    background.setImage(picture(Qt::blue));
    // Unlike buttons and frames, a background copied from a pointer keeps the full image as well.
    const COVMenuBackground backgroundCopy(&background);
    EXPECT_EQ(backgroundCopy.getThumbnail().cacheKey(), background.getThumbnail().cacheKey());
    EXPECT_EQ(const_cast<COVMenuBackground&>(backgroundCopy).getImage().cacheKey(), background.getImage().cacheKey());

    background.ReleaseRealImage();
    EXPECT_TRUE(background.getImage().isNull());
    EXPECT_FALSE(background.getThumbnail().isNull());
    // The image is set again so that Clear has both pictures to remove, where ReleaseRealImage
    // left the thumbnail.
    background.setImage(picture(Qt::blue));
    background.Clear();
    EXPECT_TRUE(background.getImage().isNull());
    EXPECT_TRUE(background.getThumbnail().isNull());
}

TEST(MenuElements, NewElementsHaveTheirDefaults)
{
    COVMenuFrame frame;
    EXPECT_EQ(frame.getChapterThnumbnailIndex(), -1);
    EXPECT_EQ(frame.getSerialNumber(), -1);
    EXPECT_EQ(frame.getCategory(), 255);
    EXPECT_STREQ(frame.getDescribe(), "add text");
    EXPECT_TRUE(frame.IsDefaultFrame());
    EXPECT_TRUE(frame.IsVisiable());

    COVMenuButton button;
    EXPECT_EQ(button.getButtonType(), OV_MENU_BUTTON_NONE);
    EXPECT_TRUE(button.IsVisible());
    COVMenuBackground background(COVRectEx(1, 2, 3, 4));
    EXPECT_EQ(background.getBackgroundRect(), COVRectEx(1, 2, 3, 4));
    EXPECT_EQ(background.getPixAspect(), OV_PIX_ASPECT_16X9);
    EXPECT_EQ(background.getNorm(), OV_NORM_NTSC);
    EXPECT_FALSE(background.BgHasDoubleTypes());
}

TEST(MenuElements, CentresAndAspectSwitches)
{
    COVMenuButton button;
    button.setButtonRect(COVRectEx(100, 50, 80, 40));
    // These are centres: 100 + 80 / 2 = 140 and 50 + 40 / 2 = 70.
    EXPECT_DOUBLE_EQ(static_cast<double>(button.positionX(button.getButtonRect())), 140.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(button.positionY(button.getButtonRect())), 70.0);
    // The factor scales width and height and leaves the corner: 80 * 0.75 = 60 and 40 * 0.75 = 30.
    // setPositionX then moves the centre, so x becomes 200 - 60 / 2 = 170.
    button.SwitchDimentionTo4x3(0.75f);
    EXPECT_EQ(button.getButtonRect(), COVRectEx(100, 50, 60, 30));
    button.setPositionX(200);
    EXPECT_DOUBLE_EQ(button.getButtonRect().x, 170.0);

    COVMenuFrame frame;
    frame.setFrameRect(COVRectEx(10, 20, 200, 100));
    frame.setThumbnailRect(COVRectEx(8, 4, 100, 50));
    frame.setFontRect(COVRectEx(1, 2, 3, 4));
    // The first factor is for the horizontal, the second for the vertical. The frame keeps its
    // corner and only shrinks, but the thumbnail rectangle is scaled in all four numbers: 8 * 0.5
    // = 4, 4 * 0.25 = 1, 100 * 0.5 = 50 and 50 * 0.25 = 12.5. The caption rectangle is not
    // touched.
    frame.SwitchDimentionTo4x3(0.5f, 0.25f);
    EXPECT_EQ(frame.getFrameRect(), COVRectEx(10, 20, 100, 25));
    EXPECT_EQ(frame.getThumbnialRect(), COVRectEx(4, 1, 50, 12.5));
    EXPECT_EQ(frame.getFontRect(), COVRectEx(1, 2, 3, 4));

    COVMenuBackground background;
    // The rectangle is taken as given: a 4:3 area 441 high is 588 wide, and (784 - 588) / 2 = 98
    // centres it.
    background.SwitchDimention(true, COVRectEx(98, 0, 588, 441));
    EXPECT_EQ(background.getPixAspect(), OV_PIX_ASPECT_4X3);
    EXPECT_EQ(background.getBackgroundRect(), COVRectEx(98, 0, 588, 441));
}

TEST(MenuElements, FontDescriptionIsTheDocumentForm)
{
    COVMenuFrame frame;
    // The constructor takes the size before the colour, while the text has the colour first. The
    // comma at the end belongs to the form, as in the font attributes of the library.
    frame.setFont(COVFont("Arial", 24, 0xffff0000u, 2));
    EXPECT_EQ(frame.getFontDescribe(), "Arial, 0xffff0000, 24, 2,");
}

} // namespace
