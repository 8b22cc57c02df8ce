/*
 * Replays edit orders on small pictures and looks at the resulting pixels. fixture draws a red
 * block off centre, so a wrong turn, flip or crop moves it away from the probed spot; at converts
 * the engine's y-up coordinates into image rows. The error output is -1 when the replay completes
 * and otherwise 0 in the failures tested here, where the replay stops and later orders are not
 * applied. Captions are checked by where their ink lies.
 */
#include "CRetouvoClipingOrder.h"
#include "CRetouvoContext.h"
#include "CRetouvoEffectOrder.h"
#include "CRetouvoFlipOrder.h"
#include "CRetouvoRotationOrder.h"
#include "CRetouvoTextOrder.h"
#include "Filtrano.h"
#include "Retouvo.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// 64 x 48 grey picture with a red 4 x 4 block whose lower-left corner sits at
// y-up (8, 4), i.e. rows 40..43 from the top.
QImage fixture()
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(QColor(100, 100, 100));
    QPainter p(&img);
    p.fillRect(QRect(8, 48 - 4 - 4, 4, 4), Qt::red);
    return img;
}

// Colour of a y-up pixel.
QColor at(const QImage& img, int x, int yUp)
{
    // Row 0 is the top in QImage, so y-up 5 in a picture 48 high is row 48 - 1 - 5 = 42.
    return img.pixelColor(x, img.height() - 1 - yUp);
}

// The limits leave room for blended edge pixels, while the grey background of 100, 100, 100 still
// fails on red.
bool isRed(QColor c) { return c.red() > 200 && c.green() < 50 && c.blue() < 50; }

TEST(RetouvoPipeline, RotationMovesTheMarkedCornerWhereTheMapsSay)
{
    for (double angle : {90.0, -90.0}) {
        CRetouvoContext ctx;
        auto* r = new CRetouvoRotationOrder;
        r->setAngle(angle);
        r->saveImageSize({64, 48});
        ctx.push_backOrder(r);
        // Starting from 99 shows that the replay itself writes the -1.
        int err = 99;
        const QImage out = Retouvo_CreateImageByContext(fixture(), &ctx, &err);
        EXPECT_EQ(err, -1);
        ASSERT_EQ(out.size(), QSize(48, 64));
        // The centre of the marked block, mapped forward.
        const COVPointEx c = r->getThisPointFromPreviousPoint({10, 6});
        // In the 48 x 64 result, (10, 6) lands at (42, 10) for +90 and at (6, 54) for -90, so a
        // turn in the wrong direction misses the block.
        EXPECT_TRUE(isRed(at(out, int(c.x), int(c.y)))) << angle;
        EXPECT_FALSE(isRed(at(out, 24, 32))) << angle;
    }
}

TEST(RetouvoPipeline, CropFlipAndEffectSteps)
{
    const QImage src = fixture();
    {
        CRetouvoContext ctx;
        auto* c = new CRetouvoClipingOrder;
        c->setClipRect({6, 2, 10, 10});
        ctx.push_backOrder(c);
        const QImage out = Retouvo_CreateImageByContext(src, &ctx, nullptr);
        ASSERT_EQ(out.size(), QSize(10, 10));
        EXPECT_TRUE(isRed(at(out, 3, 3)));  // (9, 5) before the crop
        EXPECT_FALSE(isRed(at(out, 8, 8)));
    }
    {
        CRetouvoContext ctx;
        auto* f = new CRetouvoFlipOrder;
        f->setFlipType(7);
        f->saveImageSize({64, 48});
        ctx.push_backOrder(f);
        const QImage out = Retouvo_CreateImageByContext(src, &ctx, nullptr);
        ASSERT_EQ(out.size(), src.size());
        // The block covers x 8 to 11, which the mirror turns into 52 to 55, so 54 lies inside it.
        EXPECT_TRUE(isRed(at(out, 64 - 10, 6)));
        EXPECT_FALSE(isRed(at(out, 10, 6)));
    }
    {
        CRetouvoContext ctx;
        auto* e = new CRetouvoEffectOrder;
        COVBmpEffect* invert = OVCreateBmpEffectByID(OVBmpEffectInvert);
        e->setBmpEffect(invert);
        OVReleaseBmpEffect(invert);
        ctx.push_backOrder(e);
        ctx.push_backOrder(new CRetouvoEffectOrder); // no effect: a plain copy
        int err = 5;
        const QImage out = Retouvo_CreateImageByContext(src, &ctx, &err);
        EXPECT_EQ(err, -1);
        // Inverting subtracts each channel from 255: grey 100 becomes 155, and red 255, 0, 0
        // becomes 0, 255, 255. The empty effect order behind it must change nothing.
        EXPECT_EQ(at(out, 30, 30), QColor(155, 155, 155));
        EXPECT_EQ(at(out, 9, 5), QColor(0, 255, 255));
    }
}

TEST(RetouvoPipeline, FailuresStopTheReplayAndReportTheOrder)
{
    const QImage src = fixture();
    CRetouvoContext ctx;
    auto* bad = new CRetouvoRotationOrder;
    bad->setAngle(45.0);
    ctx.push_backOrder(bad);
    auto* f = new CRetouvoFlipOrder;
    f->setFlipType(7);
    ctx.push_backOrder(f);
    int err = 0;
    QImage out = Retouvo_CreateImageByContext(src, &ctx, &err);
    // 0 is the index of the rotation that failed. The picture reached so far is still returned.
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(isRed(at(out, 9, 5))); // flip not applied

    // A disabled order is stepped over and no longer counts as a failure. The flip then runs
    // although no picture size was saved in it, so the replay works from the picture it is given.
    bad->setAble(false);
    out = Retouvo_CreateImageByContext(src, &ctx, &err);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(isRed(at(out, 64 - 10, 6)));

    // Missing input also reports 0: a null picture gives a null result, while a null context gives
    // back a picture of the source's size.
    EXPECT_TRUE(Retouvo_CreateImageByContext(QImage(), &ctx, &err).isNull());
    EXPECT_EQ(err, 0);
    out = Retouvo_CreateImageByContext(src, nullptr, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(out.size(), src.size());

    // A crop larger than its picture is refused instead of allocated.
    CRetouvoContext huge;
    auto* c = new CRetouvoClipingOrder;
    c->setClipRect({0, 0, 1e9, 1e9});
    huge.push_backOrder(c);
    out = Retouvo_CreateImageByContext(src, &huge, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(out.size(), src.size());
    // A crop narrower than one pixel is ignored.
    c->setClipRect({0, 0, 0.5, 10});
    // The context holds the same object that c points to, so changing c is enough to change the
    // next replay. An ignored crop counts as success.
    out = Retouvo_CreateImageByContext(src, &huge, &err);
    EXPECT_EQ(err, -1);
    EXPECT_EQ(out.size(), src.size());
}

TEST(RetouvoPipeline, FlipOfTransparentCornersGivesBlackAndCaptionsDraw)
{
    QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter(&img).fillRect(5, 5, 10, 10, Qt::white);
    // The white square covers 5 to 14 on both axes of a picture 20 wide and high, so a flip maps
    // it onto itself and just the transparent border changes.
    const QImage flipped = Retouvo_flipImage(img, 8);
    EXPECT_EQ(flipped.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(flipped.pixelColor(10, 10), QColor(255, 255, 255));
    EXPECT_TRUE(Retouvo_flipImage(img, 3).isNull());

    CMyOVFont font;
    font.font.setName("Helvetica");
    // Opaque red, so that isRed can count the caption's pixels at the end of this test.
    font.font.color = 0xFFFF0000;
    font.pointSize = 24;
    const QImage caption = Retouvo_CreateTextViewImage(font, {0, 0, 200, 40}, "Hello");
    ASSERT_EQ(caption.size(), QSize(200, 40));
    // Baseline at y-up 1.5 x (40 - 24) = 24: ink above it, nothing well below.
    bool inkAbove = false, inkBelow = false;
    // Rows 18 to 24 are left out so that soft edges at the baseline decide nothing. "Hello" has no
    // letter that reaches below the baseline, so the lower rows must stay empty.
    for (int x = 0; x < 200; ++x) {
        for (int yUp = 25; yUp < 40; ++yUp)
            inkAbove |= qAlpha(caption.pixel(x, 39 - yUp)) > 128;
        for (int yUp = 0; yUp < 18; ++yUp)
            inkBelow |= qAlpha(caption.pixel(x, 39 - yUp)) > 128;
    }
    EXPECT_TRUE(inkAbove);
    EXPECT_FALSE(inkBelow);

    CRetouvoContext ctx;
    auto* t = new CRetouvoTextOrder;
    t->setTextFont(font);
    t->setTextLocation({10, 10, 100, 30}, 3);
    t->setTextStr("Hi");
    ctx.push_backOrder(t);
    const QImage withText = Retouvo_CreateImageByContext(fixture(), &ctx, nullptr);
    // The source already holds 4 x 4 = 16 red pixels, so the count has to exceed that clearly to
    // prove that the caption was drawn.
    int red = 0;
    for (int y = 0; y < withText.height(); ++y)
        for (int x = 0; x < withText.width(); ++x)
            red += isRed(withText.pixelColor(x, y)) ? 1 : 0;
    EXPECT_GT(red, 16 + 10); // the block plus the caption's ink
}

} // namespace
