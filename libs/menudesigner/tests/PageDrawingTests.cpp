// The controller's page drawing for the canvas: the composition cache, what
// the composed picture leaves out for each selection, and the live parts.
#include "CanvasTestSupport.h"

#include "OVUITestSupport.h"

#include <gtest/gtest.h>

namespace {

const QRgb kBackground = qRgb(20, 40, 90);
const QRgb kFramePicture = qRgb(230, 200, 80);
const QRgb kButtonPicture = qRgb(200, 30, 30);

// A pixel of a picture whose origin is the page background's, y up.
QRgb composedAt(const QImage& image, double x, double y)
{
    return image.pixel(int(x), int(image.height() - 1 - y));
}

// Counts which of the two picture calls the drawing makes.
class CountingVideoInfo : public FakeVideoInfo {
public:
    using FakeVideoInfo::FakeVideoInfo;
    QImage GetVideoThumbnail(int i) override
    {
        ++decoded;
        return FakeVideoInfo::GetVideoThumbnail(i);
    }
    QImage CreateVideoThumbnail(int i) override
    {
        ++quick;
        return FakeVideoInfo::GetVideoThumbnail(i);
    }
    int decoded = 0;
    int quick = 0;
};

TEST(MenuPageDrawing, CacheFollowsTheSelection)
{
    CanvasFixture fx;
    struct Step {
        int selection;
        int compositions; // added by two paints
    };
    // Nothing selected composes at every paint; a kept selection reuses the picture.
    const Step steps[] = {{1000, 2}, {-1000, 1}, {-1000, 0}, {2, 1}, {-1001, 1}, {1000, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.selection);
        fx.canvas()->setSelectedIndex(s.selection);
        const int before = fx.control->compositionCount();
        ovtest::renderWidget(fx.canvas());
        ovtest::renderWidget(fx.canvas());
        EXPECT_EQ(fx.control->compositionCount() - before, s.compositions);
    }
}

TEST(MenuPageDrawing, TheComposedPictureLeavesOutTheSelectedElement)
{
    CanvasFixture fx;
    const COVRectEx button = fx.page()->buttonAt(1)->getButtonRect();
    const COVRectEx frame = fx.frame(2)->getFrameRect();
    struct Case {
        int selection;
        bool hasButton;
        bool hasFrame2;
    };
    const Case cases[] = {{1000, true, true}, {-1000, true, true}, {-1002, false, true}, {2, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        const QImage composed = fx.control->currentBackgound(c.selection);
        EXPECT_EQ(composedAt(composed, button.x + 5, button.y + 5) == kButtonPicture, c.hasButton);
        EXPECT_EQ(composedAt(composed, frame.x + 3, frame.y + 3) == kFramePicture, c.hasFrame2);
    }
    // A selected button or frame is still on the canvas: drawn live.
    for (int selection : {-1002, 2}) {
        fx.canvas()->setSelectedIndex(selection);
        const QImage shown = fx.render(QStringLiteral("menu-drawing-selected-%1").arg(-selection));
        const COVRectEx b = fx.canvas()->buttonViewRect(1);
        const COVRectEx f = fx.canvas()->frameViewRect(2);
        const int h = fx.canvas()->height();
        EXPECT_EQ(shown.pixel(int(b.x + b.w / 2), int(h - b.y - b.h / 2)), kButtonPicture);
        EXPECT_EQ(shown.pixel(int(f.x + 3), int(h - f.y - 3)), kFramePicture);
    }
}

TEST(MenuPageDrawing, ZOrderSlots)
{
    CanvasFixture fx;
    // Frames 0 and 1 share z-order 1: only the later one is composed. A z-order
    // of 12 takes no slot.
    fx.frame(0)->setSerialNumber(1);
    fx.frame(1)->setSerialNumber(1);
    fx.frame(2)->setSerialNumber(12);
    const QImage composed = fx.control->currentBackgound(1000);
    ovtest::saveRendering(composed, "menu-drawing-z-slots");
    const auto at = [&](int i) {
        const COVRectEx r = fx.frame(i)->getFrameRect();
        return composedAt(composed, r.x + 3, r.y + 3);
    };
    EXPECT_EQ(at(0), kBackground);
    EXPECT_EQ(at(1), kFramePicture);
    EXPECT_EQ(at(2), kBackground);
    EXPECT_EQ(at(3), kFramePicture);
}

TEST(MenuPageDrawing, SelectedFrameIsDrawnLastOverCaptions)
{
    CanvasFixture fx;
    // Frame 1 moved down over frame 0's caption; that caption in pure green.
    COVFont font = fx.frame(0)->getFont();
    font.color = 0xFF00FF00u;
    fx.frame(0)->setFont(font);
    const COVRectEx caption = fx.canvas()->captionViewRect(0);
    const COVRectEx r1 = fx.frame(1)->getFrameRect();
    fx.frame(1)->setFrameRect(COVRectEx(caption.x - 20, caption.y - 20, r1.w, r1.h));
    const auto greenInCaption = [&](const QImage& image) {
        const int h = fx.canvas()->height();
        for (int y = int(h - caption.y - caption.h); y < int(h - caption.y); ++y)
            for (int x = int(caption.x); x < int(caption.x + caption.w); ++x)
                if (qGreen(image.pixel(x, y)) > 200 && qRed(image.pixel(x, y)) < 60)
                    return true;
        return false;
    };
    fx.canvas()->setSelectedIndex(1000);
    EXPECT_TRUE(greenInCaption(fx.render("menu-drawing-caption-over-frame")));
    fx.canvas()->setSelectedIndex(1);
    EXPECT_FALSE(greenInCaption(fx.render("menu-drawing-selected-frame-over-caption")));
}

TEST(MenuPageDrawing, CaptionColoursAndFonts)
{
    CanvasFixture fx;
    // Half-transparent red over the dark blue page: about half of each.
    COVFont font = fx.frame(0)->getFont();
    font.color = 0x80FF0000u;
    fx.frame(0)->setFont(font);
    QImage image = fx.render("menu-drawing-half-red-caption");
    const COVRectEx caption = fx.canvas()->captionViewRect(0);
    const int h = fx.canvas()->height();
    int reddest = 0;
    for (int y = int(h - caption.y - caption.h); y < int(h - caption.y); ++y)
        for (int x = int(caption.x); x < int(caption.x + caption.w); ++x)
            reddest = std::max(reddest, qRed(image.pixel(x, y)));
    EXPECT_GT(reddest, 115);
    EXPECT_LT(reddest, 160);

    // A family the system does not have draws exactly as the fallback font.
    COVFont title = fx.page()->getFont();
    title.setName("No Such Family Anywhere");
    fx.page()->setFont(title);
    const QImage missing = fx.render("menu-drawing-missing-family");
    title.setName("Lucida Grande");
    fx.page()->setFont(title);
    const QImage fallback = ovtest::renderWidget(fx.canvas());
    EXPECT_EQ(missing, fallback);
}

TEST(MenuPageDrawing, WholePixelCompositionAndTitlePictures)
{
    CanvasFixture fx;
    CountingVideoInfo info(4);
    fx.model->setVideoInfo(&info);
    COVMenuBackground* bg = fx.page()->getBackground(fx.model->getBgRect(false));
    bg->setBackgroundRect(COVRectEx(0, 0, 784.9, 441.6));
    EXPECT_EQ(fx.control->currentBackgound(1000).size(), QSize(784, 441));
    info.quick = 0;
    // Title pictures come from the quick call only, on every paint.
    fx.canvas()->setSelectedIndex(1);
    fx.render("menu-drawing-title-pictures");
    EXPECT_EQ(info.decoded, 0);
    EXPECT_EQ(info.quick, 4); // three composed, the selected one live
    ovtest::renderWidget(fx.canvas());
    EXPECT_EQ(info.quick, 5);
    fx.model->setVideoInfo(&fx.info);
}

TEST(MenuPageDrawing, FocusMaskDarkensAroundTheSelectedFrame)
{
    CanvasFixture fx;
    fx.canvas()->setSelectedIndex(1);
    const QImage plain = ovtest::renderWidget(fx.canvas());
    fx.canvas()->setBottoming(true);
    const QImage masked = fx.render("menu-drawing-focus-mask");
    const COVRectEx f = fx.canvas()->frameViewRect(1);
    const int h = fx.canvas()->height();
    // Outside the outline darker, inside unchanged.
    EXPECT_LT(qBlue(masked.pixel(5, 5)), qBlue(plain.pixel(5, 5)));
    const QPoint inside(int(f.x + f.w / 2), int(h - f.y - f.h / 2));
    EXPECT_EQ(masked.pixel(inside), plain.pixel(inside));
}

} // namespace
