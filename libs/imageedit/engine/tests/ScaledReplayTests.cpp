/*
 * Replays orders on reduced pictures, passing the reduction as a scale, and expects the result of
 * the full-size replay made smaller. Orders keep their rectangles and font sizes in full-picture
 * pixels, so one context serves every reduction. Further tests cover crops at and beyond the
 * limits, both when read from XML and when set in code, where the result must not depend on the
 * scale. The rest checks caption placement, the caption preview replay, effects run on raw buffers
 * and the independence of cloned contexts.
 */
#include "CRetouvoClipingOrder.h"
#include "CRetouvoContext.h"
#include "CRetouvoEffectOrder.h"
#include "CRetouvoFlipOrder.h"
#include "CRetouvoRotationOrder.h"
#include "CRetouvoTextOrder.h"
#include "Filtrano.h"
#include "Retouvo.h"

#include "ImageCompare.h"
#include "LogCapture.h"

#include <libxml/parser.h>

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// A picture with structure everywhere: quadrants of colour and a grid.
QImage fullPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, QColor(200, 40, 40));
    // Taking w - w / 2 for the second half covers the last column when w is odd; the heights do
    // the same.
    p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(40, 200, 40));
    p.fillRect(0, h / 2, w / 2, h - h / 2, QColor(40, 40, 200));
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(220, 220, 60));
    // The light block spans 1/8 to 3/8 of each axis and so stays inside the first quadrant, which
    // adds edges away from the centre lines.
    p.fillRect(w / 8, h / 8, w / 4, h / 4, QColor(250, 250, 250));
    return img;
}

// Mean absolute difference per channel of two pictures of the same size.

CMyOVFont captionFont(double points)
{
    CMyOVFont font;
    font.font.setName("Helvetica");
    font.font.color = 0xFF000000;
    font.pointSize = points;
    return font;
}

// A case fills a context by function, because the context owns its orders and each run needs new
// ones.
struct Case {
    const char* name;
    std::function<void(CRetouvoContext&)> build;
};

TEST(RetouvoScaledReplay, SameOutputAtEveryDecodeReduction)
{
    const Case cases[] = {
        {"crop", [](CRetouvoContext& c) {
             auto* o = new CRetouvoClipingOrder;
             // These numbers divide by 4 without remainder, giving 64, 32, 128 x 96 at the
             // strongest reduction, so rounding cannot blur the comparison.
             o->setClipRect({256, 128, 512, 384});
             c.push_backOrder(o);
         }},
        {"caption", [](CRetouvoContext& c) {
             auto* t = new CRetouvoTextOrder;
             // The font size has to shrink with the picture: 96 points act as 24 at a reduction of
             // 4.
             t->setTextFont(captionFont(96));
             t->setTextLocation({100, 200, 600, 120}, 3);
             t->setTextStr("Zoo");
             c.push_backOrder(t);
         }},
        {"rotation then crop", [](CRetouvoContext& c) {
             auto* r = new CRetouvoRotationOrder;
             r->setAngle(90);
             c.push_backOrder(r);
             auto* o = new CRetouvoClipingOrder;
             // The turn makes the 1024 x 768 picture 768 x 1024. This crop fits that shape, with
             // its top edge at y 768, and starts at a y that would be outside the unturned
             // picture's rows by 256.
             o->setClipRect({64, 512, 512, 256});
             c.push_backOrder(o);
         }},
        {"flip", [](CRetouvoContext& c) {
             auto* f = new CRetouvoFlipOrder;
             f->setFlipType(OVBmpEffectFlipHorizontally);
             c.push_backOrder(f);
         }},
        {"effect", [](CRetouvoContext& c) {
             auto* e = new CRetouvoEffectOrder;
             // The smart pointer drops the test's hold when this function returns, before the
             // replay runs, so the order must keep the effect usable by itself.
             std::unique_ptr<COVBmpEffect, void (*)(COVBmpEffect*)> sepia(OVCreateBmpEffectByID(OVBmpEffectSepia),
                                                                          OVReleaseBmpEffect);
             e->setBmpEffect(sepia.get());
             c.push_backOrder(e);
         }},
    };
    const QImage full = fullPicture(1024, 768);
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        CRetouvoContext ctx;
        tc.build(ctx);
        int err = 0;
        // Without a scale argument the orders apply in full-picture pixels, which gives the result
        // that the reduced runs are measured against.
        const QImage reference = Retouvo_CreateImageByContext(full, &ctx, &err);
        ASSERT_EQ(err, -1);
        for (int reduction : {2, 4}) {
            SCOPED_TRACE(reduction);
            // Smooth scaling makes the small input, and the expected picture below is reduced the
            // same way, so both sides are blurred alike at colour edges.
            const QImage small = full.scaled(full.width() / reduction, full.height() / reduction, Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
            // The scale tells the replay how the given picture relates to the one the orders were
            // made for: 0.5 or 0.25 here.
            const QImage out = Retouvo_CreateImageByContext(small, &ctx, &err, 1.0 / reduction);
            ASSERT_EQ(err, -1);
            ASSERT_EQ(out.size(), reference.size() / reduction);
            const QImage expected = reference.scaled(out.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // Scaling before or after the edit rounds differently along edges, so a small mean
            // difference is allowed. Content in the wrong place would differ over whole areas of
            // colour.
            EXPECT_LT(zido::test::meanPixelDifference(out, expected), 6.0);
        }
        // The output size is worked out from the orders alone, without a picture, and has to agree
        // with what the replay really produced.
        const COVSizeEx size = Retouvo_ContextOutputSize(&ctx, {1024, 768});
        EXPECT_EQ(QSize(int(size.w), int(size.h)), reference.size());
    }
}

TEST(RetouvoScaledReplay, CropOfTheRightHalfIsBlueAtEveryReduction)
{
    // At a reduction of 8 the picture is 256 x 192, and the crop becomes 128 x 192 starting at x
    // 128.
    QImage halves(2048, 1536, QImage::Format_RGB32);
    halves.fill(Qt::red);
    QPainter(&halves).fillRect(1024, 0, 1024, 1536, Qt::blue);
    CRetouvoContext ctx;
    auto* crop = new CRetouvoClipingOrder;
    crop->setClipRect({1024, 0, 1024, 1536});
    ctx.push_backOrder(crop);
    for (int reduction : {1, 2, 4, 8}) {
        // The default scaling of QImage does not blend neighbours, so the border between red and
        // blue stays sharp at every size.
        const QImage src = halves.scaled(2048 / reduction, 1536 / reduction);
        int err = 0;
        const QImage out = Retouvo_CreateImageByContext(src, &ctx, &err, 1.0 / reduction);
        ASSERT_EQ(err, -1) << reduction;
        ASSERT_EQ(out.size(), QSize(1024 / reduction, 1536 / reduction));
        // Column 0 of the result touches the red half, so a crop starting one pixel too early
        // shows red here. The last column below catches one that starts too late. The mask drops
        // the alpha byte.
        EXPECT_EQ(out.pixel(0, 0) & 0xFFFFFF, 0x0000FFu) << reduction;
        EXPECT_EQ(out.pixel(out.width() - 1, out.height() - 1) & 0xFFFFFF, 0x0000FFu) << reduction;
    }
}

TEST(RetouvoScaledReplay, CropSlightlyLargerThanItsPictureKeepsItsSizeAndLaterOrders)
{
    QImage src(64, 48, QImage::Format_RGB32);
    src.fill(Qt::red);
    CRetouvoContext ctx;
    auto* crop = new CRetouvoClipingOrder;
    // The crop is half a pixel wider than the picture. It must neither fail nor add a column: the
    // turned result of 48 x 64 shows that 64 x 48 came out of the crop.
    crop->setClipRect({0, 0, 64.5, 48});
    ctx.push_backOrder(crop);
    auto* turn = new CRetouvoRotationOrder;
    turn->setAngle(90);
    ctx.push_backOrder(turn);
    int err = 0;
    const QImage out = Retouvo_CreateImageByContext(src, &ctx, &err);
    EXPECT_EQ(err, -1);
    EXPECT_EQ(out.size(), QSize(48, 64));

    // Outside the picture stays transparent.
    const QImage wider = Retouvo_clipImage(src, {32, 0, 64, 48});
    ASSERT_EQ(wider.size(), QSize(64, 48));
    // The crop starts at x 32 of a picture 64 wide, so result columns 0 to 31 hold picture and
    // columns 32 to 63 lie outside it.
    EXPECT_EQ(qAlpha(wider.pixel(10, 10)), 255);
    EXPECT_EQ(qAlpha(wider.pixel(50, 10)), 0);
    // Bitmaps that cannot be made still fail.
    EXPECT_TRUE(Retouvo_clipImage(src, {0, 0, 1e9, 1e9}).isNull());
    // A negative width gives a null picture and is not turned into a rectangle on the other side
    // of its origin.
    EXPECT_TRUE(Retouvo_clipImage(src, {0, 0, -4, 10}).isNull());
}

TEST(RetouvoScaledReplay, CaptionSitsWhereItsOrderPutsItAtEveryScale)
{
    for (double scale : {1.0, 0.5}) {
        SCOPED_TRACE(scale);
        // Just the picture shrinks here. The font of 40 points and the rectangle stay in
        // full-picture units, and Retouvo_addText has to apply the scale to both.
        QImage src(int(400 * scale), int(200 * scale), QImage::Format_RGB32);
        src.fill(Qt::white);
        CMyOVFont font = captionFont(40);
        // First glyph at x 50, baseline 5 above the rectangle's y-up origin 60.
        const QImage out = Retouvo_addText(src, font, {50, 60, 300, 50}, "H", scale);
        // Each bound starts beyond the side it will be moved from. If no dark pixel turns up,
        // highest stays -1 and the check after the loops stops the test.
        int left = out.width(), lowest = out.height(), highest = -1;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                if (qGray(out.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    const int yUp = out.height() - 1 - y;
                    lowest = std::min(lowest, yUp);
                    highest = std::max(highest, yUp);
                }
        ASSERT_GE(highest, 0);
        // At scale 0.5 the left edge is expected at 25 within 3 pixels, the baseline at 32.5
        // within 1.5 and the height at 14.5 within 2. The baseline's tolerance is not scaled, as
        // snapping to a pixel row costs about the same at any size. An "H" stands flat on the
        // baseline, so its lowest ink marks it.
        EXPECT_NEAR(left, 50 * scale, 6 * scale);
        EXPECT_NEAR(lowest, 65 * scale, 1.5);
        // A capital of 40 points is about 29 pixels high at full scale.
        EXPECT_NEAR(highest - lowest, 29 * scale, 4 * scale);
    }
}

TEST(RetouvoScaledReplay, CaptionPreviewReplay)
{
    QImage src(64, 48, QImage::Format_ARGB32_Premultiplied);
    src.fill(Qt::transparent);
    // Red on the left and nothing on the right lets the alpha values alone tell whether a flip
    // took place.
    QPainter(&src).fillRect(0, 0, 32, 48, Qt::red);
    CRetouvoContext ctx;
    auto* text = new CRetouvoTextOrder;
    text->setTextFont(captionFont(20));
    text->setTextLocation({0, 0, 60, 30}, 3);
    text->setTextStr("A");
    ctx.push_backOrder(text);
    auto* crop = new CRetouvoClipingOrder;
    crop->setClipRect({0, 0, 16, 16});
    ctx.push_backOrder(crop);
    auto* flip = new CRetouvoFlipOrder;
    flip->setFlipType(OVBmpEffectFlipHorizontally);
    ctx.push_backOrder(flip);
    auto* effect = new CRetouvoEffectOrder;
    std::unique_ptr<COVBmpEffect, void (*)(COVBmpEffect*)> invert(OVCreateBmpEffectByID(OVBmpEffectInvert), OVReleaseBmpEffect);
    effect->setBmpEffect(invert.get());
    ctx.push_backOrder(effect);

    int err = 0;
    // Text and effect orders give a copy, crops use the source size, the flip keeps alpha.
    const QImage out = Retouvo_CreateImageByIndex(src, &ctx, 0, &err);
    EXPECT_EQ(err, -1);
    ASSERT_EQ(out.size(), src.size());
    // The flip sends column x to 63 - x: column 5 comes from the transparent 58, and column 60
    // from the red 3. Red that is still pure shows that the invert order was not applied, and the
    // unchanged size shows that the crop cut nothing.
    EXPECT_EQ(qAlpha(out.pixel(5, 5)), 0);
    EXPECT_EQ(out.pixel(60, 5), qRgba(255, 0, 0, 255));
    // A start at or past the count gives a copy and -1.
    for (int start : {4, 9}) {
        const QImage copy = Retouvo_CreateImageByIndex(src, &ctx, start, &err);
        EXPECT_EQ(err, -1);
        EXPECT_EQ(copy, src);
    }

    const QImage flipped = Retouvo_FlipTextImage(src, OVBmpEffectFlipHorizontally);
    EXPECT_EQ(qAlpha(flipped.pixel(5, 5)), 0);
    // Column 40 comes from column 23 of the source, which is red.
    EXPECT_EQ(flipped.pixel(40, 5), qRgba(255, 0, 0, 255));
    // Effect numbers that are not flips give a null picture.
    EXPECT_TRUE(Retouvo_FlipTextImage(src, OVBmpEffectGray).isNull());
}

TEST(RetouvoScaledReplay, EffectByInfoGivesTheOutputBufferAsAnOpaquePicture)
{
    // Four bytes per pixel for 3 x 2 pixels make 24 bytes in each buffer.
    std::vector<unsigned char> in(4 * 3 * 2), out(4 * 3 * 2, 0);
    for (size_t i = 0; i < in.size(); i += 4) {
        in[i] = 10;
        in[i + 1] = 20;
        in[i + 2] = 30;
        in[i + 3] = 0;
    }
    OVBmpEffectInfo info{};
    info.m_data = in.data();
    info.m_outData = out.data();
    // The stride counts bytes: 3 pixels of 4 bytes each, with no padding at the end of a row.
    info.m_nstrideWidth = 12;
    info.m_nWidth = 3;
    info.m_nHeight = 2;
    std::unique_ptr<COVBmpEffect, void (*)(COVBmpEffect*)> invert(OVCreateBmpEffectByID(OVBmpEffectInvert), OVReleaseBmpEffect);
    const QImage img = Retouvo_effectsImageByEffectInfo(&info, invert.get());
    ASSERT_EQ(img.size(), QSize(3, 2));
    // The first byte of a pixel comes out as red: 255 - 10 = 245, then 235 and 225. The fourth
    // byte was 0 in the input, yet the picture is opaque.
    EXPECT_EQ(img.pixel(2, 1), qRgba(245, 235, 225, 255));
    // Without an effect the output buffer is taken as it is.
    std::fill(out.begin(), out.end(), 7);
    // All four bytes are 7, including the fourth, and the alpha still reads 255, so the picture
    // does not take its alpha from the buffer.
    EXPECT_EQ(Retouvo_effectsImageByEffectInfo(&info, nullptr).pixel(0, 0), qRgba(7, 7, 7, 255));
    // The picture is built from the output buffer, so without one there is no result, even with a
    // valid effect.
    info.m_outData = nullptr;
    EXPECT_TRUE(Retouvo_effectsImageByEffectInfo(&info, invert.get()).isNull());
}

} // namespace

namespace {

// A stored history of one crop followed by a flip, as a document holds it.
bool readCropHistory(CRetouvoContext& ctx, const std::string& x, const std::string& y, const std::string& w,
                     const std::string& h)
{
    // The numbers are inserted as text, so spellings such as "nan", "-inf" and "1e999" reach the
    // reader exactly as a document would hold them. The flip behind the crop shows whether later
    // orders survive when the crop is dropped.
    const std::string xml = "<image_eidt_context><imageEditOrder imageEditOrderType=\"4\" clipRect_OriginX=\"" + x
        + "\" clipRect_OriginY=\"" + y + "\" clipRect_Size_Width=\"" + w + "\" clipRect_Size_Height=\"" + h
        + "\"/><imageEditOrder imageEditOrderType=\"2\" flipType=\"7\"/></image_eidt_context>";
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "ctx.xml", "UTF-8", XML_PARSE_NONET);
    if (!doc)
        return false;
    const bool ok = ctx.loadFromXmlNode(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    return ok;
}

} // namespace

TEST(RetouvoScaledReplay, StoredCropsAreRefusedOnReadingOrAppliedAlikeAtEveryDecodeScale)
{
    struct Case {
        const char* x;
        const char* y;
        const char* w;
        const char* h;
        // Whether the crop gets past the reader at all; a refused one is missing from the context.
        bool kept;
        // An empty pair of braces gives QSize its default of -1 x -1, which isEmpty reports, and
        // the picture's own size is then expected.
        QSize size; // of the result at full size; empty: the crop is no crop
    };
    // Each refused row breaks one rule: a value that is not finite, a size beyond the limits, a
    // negative side or an origin too far away. With -100 x -50 the area is positive, so testing
    // the product alone would let it through.
    const Case cases[] = {
        {"nan", "0", "100", "100", false, {}},
        {"0", "0", "nan", "100", false, {}},
        {"0", "0", "100", "inf", false, {}},
        {"-inf", "0", "100", "100", false, {}},
        {"0", "0", "1e999", "1e999", false, {}},
        {"0", "0", "20000", "20000", false, {}},  // a bitmap no picture may have
        {"0", "0", "65536", "10", false, {}},
        {"0", "0", "-100", "50", false, {}},
        {"0", "0", "-100", "-50", false, {}},
        {"4e9", "0", "100", "100", false, {}},
        {"0", "0", "0.5", "100", true, {}},       // under a pixel: no crop, at every size
        {"256", "128", "512", "384", true, {512, 384}},
        {"-64", "-64", "128", "128", true, {128, 128}}, // partly outside: transparent there
        {"0", "0", "2000", "1500", true, {2000, 1500}},     // larger than the picture
    };
    const QImage full = fullPicture(1024, 768);
    for (const Case& c : cases) {
        const std::string what = std::string(c.x) + ", " + c.y + ", " + c.w + " x " + c.h;
        SCOPED_TRACE(what);
        // The capture has to exist before the history is read, because the message about a refused
        // crop comes from the reader.
        zido::test::LogCapture log;
        CRetouvoContext ctx;
        ASSERT_TRUE(readCropHistory(ctx, c.x, c.y, c.w, c.h));
        // Just the crop is dropped, so the flip remains as the single order.
        ASSERT_EQ(ctx.getOrderCount(), c.kept ? 2 : 1);
        // The message must appear for a refused crop and stay away for a kept one.
        EXPECT_EQ(log.contains("crop order"), !c.kept) << log.all();
        // What the crop leaves at full size: its size, or the picture's.
        const QSize expected = c.size.isEmpty() ? full.size() : c.size;
        for (int reduction : {1, 2, 4}) {
            SCOPED_TRACE(reduction);
            const QImage decoded = full.scaled(full.size() / reduction);
            int err = 0;
            const QImage out = Retouvo_CreateImageByContext(decoded, &ctx, &err, 1.0 / reduction);
            EXPECT_EQ(err, -1);
            // A refused crop cannot make the replay fail, since it is no longer in the list. The
            // kept 2000 x 1500 crop gives 500 x 375 at a reduction of 4, although the decoded
            // picture is just 256 x 192.
            EXPECT_EQ(out.size(), expected / reduction);
        }
        const COVSizeEx size = Retouvo_ContextOutputSize(&ctx, {1024, 768});
        EXPECT_EQ(QSize(int(size.w), int(size.h)), expected);
    }
}

TEST(RetouvoScaledReplay, CropsNoPictureCanHaveFailAtEveryDecodeScale)
{
    // Orders made in code are not read from a document; the replay refuses
    // them alike at every scale, and the output size is left alone.
    const QImage full = fullPicture(1024, 768);
    // The rectangles cover a size over the limit, a width that is not a number, overflowing sides,
    // an origin far outside the range of int and a negative width.
    for (const COVRectEx r : {COVRectEx(0, 0, 20000, 20000), COVRectEx(0, 0, NAN, 10), COVRectEx(0, 0, 1e300, 1e300),
                              COVRectEx(-1e300, 0, 10, 10), COVRectEx(0, 0, -5, 10)}) {
        CRetouvoContext ctx;
        auto* crop = new CRetouvoClipingOrder;
        crop->setClipRect(r);
        ctx.push_backOrder(crop);
        for (int reduction : {1, 2, 4}) {
            int err = 0;
            const QImage out = Retouvo_CreateImageByContext(full.scaled(full.size() / reduction), &ctx, &err,
                                                            1.0 / reduction);
            // 0 is the index of the crop, the single order in this context. The same rectangle
            // must be refused at each reduction, even where scaling makes it smaller.
            EXPECT_EQ(err, 0) << r.x << ", " << r.y << ", " << r.w << " x " << r.h << " at 1/" << reduction;
        }
        const COVSizeEx size = Retouvo_ContextOutputSize(&ctx, {1024, 768});
        // A crop that the replay refuses leaves the size passed in as it was.
        EXPECT_EQ(size.w, 1024);
        EXPECT_EQ(size.h, 768);
    }
}

TEST(RetouvoContext, ACloneHasTheSameOrdersAsObjectsOfItsOwn)
{
    CRetouvoContext ctx;
    auto* crop = new CRetouvoClipingOrder;
    crop->setClipRect({10, 20, 300, 200});
    ctx.push_backOrder(crop);
    auto* turn = new CRetouvoRotationOrder;
    turn->setAngle(-90);
    // A switched-off turn tests that the flag is copied: a clone with it switched on would rotate
    // its picture and fail the comparison below.
    turn->setAble(false);
    ctx.push_backOrder(turn);
    auto* caption = new CRetouvoTextOrder;
    caption->setTextFont(captionFont(30));
    caption->setTextLocation({5, 6, 70, 40}, 3);
    caption->setTextStr("Hi");
    ctx.push_backOrder(caption);
    auto* effect = new CRetouvoEffectOrder;
    std::unique_ptr<COVBmpEffect, void (*)(COVBmpEffect*)> sepia(OVCreateBmpEffectByID(OVBmpEffectSepia),
                                                                 OVReleaseBmpEffect);
    effect->setBmpEffect(sepia.get());
    ctx.push_backOrder(effect);

    const std::unique_ptr<CRetouvoContext> copy = ctx.clone();
    ASSERT_EQ(copy->getOrderCount(), 4);
    for (int i = 0; i < 4; ++i) {
        // Different addresses show that the orders themselves were copied and not shared, which
        // matters because each context owns its list.
        EXPECT_NE(copy->getOrderByIndex(i), ctx.getOrderByIndex(i));
        EXPECT_EQ(copy->getOrderByIndex(i)->getType(), ctx.getOrderByIndex(i)->getType());
        EXPECT_EQ(copy->getOrderByIndex(i)->getAble(), ctx.getOrderByIndex(i)->getAble());
    }
    // The effect inside the copied order must be a separate object too, not a second pointer to
    // the one in the original.
    EXPECT_NE(static_cast<CRetouvoEffectOrder*>(copy->getOrderByIndex(3))->getBmpEffect(), effect->getBmpEffect());
    const QImage full = fullPicture(640, 480);
    int errA = 0, errB = 0;
    const QImage a = Retouvo_CreateImageByContext(full, &ctx, &errA);
    const QImage b = Retouvo_CreateImageByContext(full, copy.get(), &errB);
    EXPECT_EQ(errA, -1);
    EXPECT_EQ(errB, -1);
    // Equal pictures cover the settings that the loop does not compare, such as the crop
    // rectangle, the caption's font and text, and the effect.
    EXPECT_EQ(a, b);
    // Changing the original leaves the copy alone.
    crop->setClipRect({0, 0, 50, 50});
    // The original's crop was changed through the pointer kept from its creation; the clone must
    // still hold the rectangle from before.
    EXPECT_EQ(static_cast<CRetouvoClipingOrder*>(copy->getOrderByIndex(0))->getClipRect(), COVRectEx(10, 20, 300, 200));
}
