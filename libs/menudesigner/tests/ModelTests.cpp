/*
 * Checks how PallenorModel spreads titles over menu pages, keeps captions and frame indexes in
 * step as titles come, go and move, and draws a page to a picture. Most tests build a
 * ModelFixture, change it through the model, then read the pages back or probe pixels. The info
 * object is the source of titles, so its count is changed before the model is told of an added or
 * deleted title. Model points count y from the bottom and pictures from the top, so points are
 * flipped before a pixel is read.
 */
#include "PallenorModel.h"

#include "MenuTestSupport.h"
#include "OVUITestSupport.h"
#include "TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Members are destroyed in reverse order, so the hold on the model is released before the info it
// was given by raw pointer. Tests with several fixtures finish with one before they build the
// next.
struct ModelFixture {
    ScopedResources resources;
    FakeVideoInfo info;
    std::shared_ptr<PallenorModel> model;
    ModelFixture(int titles, int frames = 4, int perPage = 4)
        : info(titles)
    {
        writeTemplateLibrary(resources, frames, perPage);
        model = PallenorModel::init();
        model->setVideoInfo(&info);
        // Comes last, since tests find pages and captions ready once the constructor returns; the
        // library and the title source must be in place by now.
        model->InitCustomTemplateList(nullptr);
    }
    COVMenuTemplate* page(int i) { return model->pageAt(i); }
    COVMenuFrame* frame(int p, int i) { return model->pageAt(p)->frameAt(i); }
};

TEST(PallenorModel, AreasFromTheTemplateSize)
{
    // For a height of 441, 784 is 441 * 16 / 9 and 588 is 441 * 4 / 3. Spare width is split
    // evenly: (1024 - 784) / 2 = 120 and (1024 - 588) / 2 = 218. At 800 the wide area takes the
    // full width, while the narrow one is still centred at 106.
    struct Case {
        COVSizeEx size;
        COVRectEx wide, narrow;
    };
    const Case cases[] = {
        {COVSizeEx(784, 441), COVRectEx(0, 0, 784, 441), COVRectEx(98, 0, 588, 441)},
        {COVSizeEx(1024, 441), COVRectEx(120, 0, 784, 441), COVRectEx(218, 0, 588, 441)},
        {COVSizeEx(800, 441), COVRectEx(0, 0, 800, 441), COVRectEx(106, 0, 588, 441)},
    };
    ScopedResources resources;
    for (const Case& c : cases) {
        auto model = PallenorModel::initWithTemplateSize(c.size);
        EXPECT_TRUE(OVRectNearlyEqual(model->getBgRect(true), c.wide)) << c.size.w;
        EXPECT_TRUE(OVRectNearlyEqual(model->getBgRect(false), c.narrow)) << c.size.w;
    }
}

TEST(PallenorModel, OneModelAtATime)
{
    ScopedResources resources;
    auto first = PallenorModel::initWithTemplateSize(COVSizeEx(784, 441));
    auto second = PallenorModel::initWithTemplateSize(COVSizeEx(1000, 600));
    EXPECT_EQ(first, second);
    EXPECT_DOUBLE_EQ(second->getBgRect(true).w, 784);
    // The weak pointer shows that nothing else keeps the model alive: once both shared pointers
    // are reset it is gone, and the next call takes its own size.
    std::weak_ptr<PallenorModel> old = first;
    first.reset();
    second.reset();
    EXPECT_TRUE(old.expired());
    auto third = PallenorModel::initWithTemplateSize(COVSizeEx(800, 441));
    EXPECT_DOUBLE_EQ(third->getBgRect(true).w, 800);
}

TEST(PallenorModel, PagesFromTitles)
{
    // Seven titles at four a page need two pages. Page 1 starts at title 4, so its frame 2 holds
    // title 4 + 2 = 6 and its frame 3 is left over, hidden and with drawing order -1.
    ModelFixture f(7);
    EXPECT_EQ(f.model->getMenuCount(), 2);
    EXPECT_EQ(f.model->totalPage, 2);
    EXPECT_EQ(f.frame(0, 3)->getChapterThnumbnailIndex(), 3);
    EXPECT_EQ(f.frame(1, 2)->getChapterThnumbnailIndex(), 6);
    EXPECT_STREQ(f.frame(1, 2)->getDescribe(), "Title 6");
    EXPECT_FALSE(f.frame(1, 3)->IsVisiable());
    EXPECT_EQ(f.frame(1, 3)->getSerialNumber(), -1);
    EXPECT_EQ(f.model->getBtnCount(0), 6);
    EXPECT_EQ(f.model->getBtnCount(1), 5);
    EXPECT_EQ(f.model->getBtnCount(2), -1);
    // With second argument 1 the result is a mask, not a count: 1 when a page follows, 2 when one
    // comes before, 3 for both. With 0 it counts the page's titles, and the totals above are those
    // titles plus 2.
    EXPECT_EQ(f.model->getBtnCount(0, 1), 1);
    EXPECT_EQ(f.model->getBtnCount(1, 1), 2);
    EXPECT_EQ(f.model->getBtnCount(1, 0), 3);
    EXPECT_FALSE(f.page(0)->buttonAt(0)->IsVisible());
    EXPECT_TRUE(f.page(0)->buttonAt(2)->IsVisible());
    EXPECT_FALSE(f.page(1)->buttonAt(2)->IsVisible());

    ModelFixture none(0);
    EXPECT_EQ(none.model->getMenuCount(), 1);
    EXPECT_EQ(none.model->getBtnCount(0), 0);
    EXPECT_EQ(none.model->getBtnCount(0, 1), 0);
    EXPECT_EQ(none.model->getBtnCount(0, 2), 0);
    EXPECT_EQ(none.model->getMenuSize(), 0);
}

TEST(PallenorModel, NavigationMasksOverThreePages)
{
    ModelFixture f(10);
    ASSERT_EQ(f.model->totalPage, 3);
    EXPECT_EQ(f.model->getBtnCount(0, 1), 1);
    EXPECT_EQ(f.model->getBtnCount(1, 1), 3);
    EXPECT_EQ(f.model->getBtnCount(2, 1), 2);
    ModelFixture one(3);
    EXPECT_EQ(one.model->getBtnCount(0, 1), 0);
}

TEST(PallenorModel, AddingTitles)
{
    ModelFixture f(4);
    f.info.setCount(5);
    EXPECT_TRUE(f.model->addObject(4));
    EXPECT_EQ(f.model->totalPage, 2);
    EXPECT_EQ(f.frame(1, 0)->getChapterThnumbnailIndex(), 4);
    EXPECT_STREQ(f.frame(1, 0)->getDescribe(), "Title 4");
    EXPECT_FALSE(f.frame(1, 1)->IsVisiable());

    // Inserting title 1 into 0, 1, 2: the captions move on, a hidden frame shows.
    ModelFixture g(3);
    g.info.setCount(4);
    // Frame indexes go by position and stay 0, 1, 2, 3, while captions move with their titles: the
    // old Title 1 goes from frame 1 to frame 2.
    EXPECT_TRUE(g.model->addObject(1));
    EXPECT_EQ(g.frame(0, 1)->getChapterThnumbnailIndex(), 1);
    EXPECT_EQ(g.frame(0, 2)->getChapterThnumbnailIndex(), 2);
    EXPECT_STREQ(g.frame(0, 2)->getDescribe(), "Title 1");
    EXPECT_EQ(g.frame(0, 3)->getChapterThnumbnailIndex(), 3);
    EXPECT_STREQ(g.frame(0, 3)->getDescribe(), "Title 2");
    EXPECT_TRUE(g.frame(0, 3)->IsVisiable());

    // The first title on an empty menu.
    ModelFixture e(0);
    e.info.setCount(1);
    EXPECT_TRUE(e.model->addObject(0));
    EXPECT_TRUE(e.frame(0, 0)->IsVisiable());
    EXPECT_EQ(e.frame(0, 0)->getChapterThnumbnailIndex(), 0);
    EXPECT_FALSE(e.frame(0, 1)->IsVisiable());

    // The 129th title is refused and nothing changes.
    ModelFixture full(4);
    full.info.setCount(129);
    EXPECT_FALSE(full.model->addObject(128));
    EXPECT_EQ(full.model->totalPage, 1);
}

TEST(PallenorModel, DeletingAndMovingTitles)
{
    ModelFixture f(5);
    f.info.setCount(4);
    EXPECT_TRUE(f.model->deleteObject(4));
    EXPECT_EQ(f.model->totalPage, 1);
    EXPECT_EQ(f.model->getMenuCount(), 1);

    ModelFixture g(3);
    g.info.setCount(2);
    // Captions move down one frame while the indexes still count from 0. The frame freed at the
    // end goes back to the text "add text", is hidden and loses its drawing order.
    EXPECT_TRUE(g.model->deleteObject(0));
    EXPECT_STREQ(g.frame(0, 0)->getDescribe(), "Title 1");
    EXPECT_EQ(g.frame(0, 0)->getChapterThnumbnailIndex(), 0);
    EXPECT_EQ(g.frame(0, 1)->getChapterThnumbnailIndex(), 1);
    EXPECT_STREQ(g.frame(0, 2)->getDescribe(), "add text");
    EXPECT_FALSE(g.frame(0, 2)->IsVisiable());
    EXPECT_EQ(g.frame(0, 2)->getSerialNumber(), -1);
    EXPECT_FALSE(g.model->deleteObject(7));

    ModelFixture one(1);
    one.info.setCount(0);
    EXPECT_TRUE(one.model->deleteObject(0));
    // Deleting the last title leaves one empty page, and pageFrame must point to that page's
    // frame.
    EXPECT_EQ(one.model->getMenuCount(), 1);
    EXPECT_FALSE(one.frame(0, 0)->IsVisiable());
    EXPECT_NE(one.model->pageFrame, nullptr);
    EXPECT_EQ(one.model->pageFrame, one.page(0)->getFrame());

    ModelFixture r(6);
    r.info.setCount(3);
    // Both ends are included: 2, 3 and 4 go while 0, 1 and 5 stay, so Title 5 lands in frame 2. A
    // range that runs backwards is refused.
    EXPECT_TRUE(r.model->deleteObjects(2, 4));
    EXPECT_STREQ(r.frame(0, 2)->getDescribe(), "Title 5");
    EXPECT_FALSE(r.model->deleteObjects(4, 2));

    ModelFixture m(4);
    // A move shifts the titles in between: 0, 1, 2, 3 becomes 3, 0, 1, 2. The exchange of frames 0
    // and 1 further down then gives 0, 3, 1, 2.
    EXPECT_TRUE(m.model->moveObject(3, 0));
    EXPECT_STREQ(m.frame(0, 0)->getDescribe(), "Title 3");
    EXPECT_STREQ(m.frame(0, 1)->getDescribe(), "Title 0");
    EXPECT_STREQ(m.frame(0, 3)->getDescribe(), "Title 2");
    EXPECT_EQ(m.frame(0, 0)->getChapterThnumbnailIndex(), 0);
    EXPECT_FALSE(m.model->switchObject(1, 1));
    EXPECT_TRUE(m.model->switchObject(0, 1));
    EXPECT_STREQ(m.frame(0, 0)->getDescribe(), "Title 0");
    m.model->updateVideoTitle("Renamed", 2);
    EXPECT_STREQ(m.frame(0, 2)->getDescribe(), "Renamed");
}

TEST(PallenorModel, FullSizePagesAndDvdGeometry)
{
    ModelFixture f(3);
    struct Case {
        OVPixAspect aspect;
        OVNorm norm;
        QSize size;
    };
    // Aspect 1 is 16:9 and 0 is 4:3; norm 1 gives 576 lines and 0 gives 480. The widths are for
    // square pixels: 576 * 16 / 9 = 1024, 480 * 4 / 3 = 640, and 480 * 16 / 9 = 853.3, taken down
    // to the even 852.
    const Case cases[] = {{1, 1, QSize(1024, 576)}, {0, 0, QSize(640, 480)}, {1, 0, QSize(852, 480)}};
    for (const Case& c : cases) {
        f.model->setPixAspect(c.aspect);
        f.model->setNorm(c.norm);
        IOVDecoderInterface* page = f.model->menuPage(0);
        ASSERT_NE(page, nullptr);
        const QImage image = f.page(0)->getImage();
        EXPECT_EQ(image.size(), c.size);
        ovtest::saveRendering(image, QString("menu-page-%1x%2").arg(c.size.width()).arg(c.size.height()));
    }
    f.model->setPixAspect(1);
    f.model->setNorm(0);
    f.model->menuPage(0);
    const QImage image = f.page(0)->getImage();
    // Background, a red button near the bottom and the first title's picture in its frame.
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(20, 40, 90));
    const COVRectEx button = f.page(0)->buttonAt(1)->getButtonRect();
    const double sx = 852.0 / 784, sy = 480.0 / 441;
    EXPECT_EQ(QColor(image.pixel(int((button.x + button.w / 2) * sx), int(480 - (button.y + button.h / 2) * sy))),
              QColor(200, 30, 30));
    EXPECT_EQ(f.model->menuPage(5), nullptr);

    // Geometry in DVD pixels.
    COVMenuFrame* frame = f.frame(0, 0);
    // The 784 x 441 edit area maps to 720 x 480 with y from the top: x = 392 * 720 / 784 = 360, w
    // = 196 * 720 / 784 = 180, h = 110.25 * 480 / 441 = 120, and y = 480 - 0 - 120 = 360.
    frame->setFrameRect(COVRectEx(392, 0, 196, 110.25));
    const COVRectEx r = f.model->getTitleRect(0, 0);
    EXPECT_NEAR(r.x, 360, 1e-9);
    EXPECT_NEAR(r.w, 180, 1e-9);
    EXPECT_NEAR(r.h, 120, 1e-9);
    EXPECT_NEAR(r.y, 360, 1e-9);
    EXPECT_EQ(f.model->getTitleRect(0, 3), COVRectEx()); // the page shows 3 titles
    // The result for index 7 is an empty rectangle after the flip, 480 - 0 - 0 = 480, so it does
    // not equal COVRectEx(); test its width and height instead.
    EXPECT_EQ(f.model->getPPNRect(0, 7), COVRectEx(0, 480, 0, 0));
}

TEST(PallenorModel, MenuSizeFromPageLengths)
{
    ModelFixture f(5);
    const std::string folder = zido::test::makeTempFolder("music");
    f.page(1)->setAudioName(writeWav(folder + "/long.wav", 25.0).c_str());
    // Page 0 has no music and counts as 10 seconds, page 1 as 25, which makes 42991616 * 35 / 60 =
    // 25078442, rounded down.
    EXPECT_EQ(f.model->getMenuSize(), 25078442);
    // The 10 seconds are multiplied before dividing, but the 3600 seconds use a rate already cut
    // to a whole number, 716526 * 3600 = 2579493600. Multiplying first would give 3360 more, so
    // the order of the integer arithmetic matters.
    EXPECT_EQ(f.model->estimateMenuSize(1, 3600), 42991616LL * 10 / 60 + 2579493600LL);
    f.page(1)->setAudioName(writeWav(folder + "/short.wav", 59.9).c_str());
    EXPECT_EQ(f.model->_menuSizeExcept(0), 59 * 42991616LL / 60);
}

} // namespace

namespace {

// Renders page 0 at 852 x 480 (16:9, NTSC) and returns its picture.
QImage renderPage(ModelFixture& f)
{
    f.model->calculateFontRect(f.model->customTemplateList());
    f.model->combinRealImageForTemplate(f.page(0));
    return f.page(0)->getImage();
}

// A model point (lower-left, 784 x 441 edit area) as a pixel of the 852 x 480 picture.
QPoint pixelOf(double x, double y)
{
    // Point (185, 155) gives x = 185 * 852 / 784 = 201.04 and y = 480 - 155 * 480 / 441 = 311.29,
    // cut to pixel (201, 311).
    return QPoint(int(x * 852.0 / 784), int(480 - y * 480.0 / 441));
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

TEST(PallenorModel, FramesStackByTheirDrawingOrder)
{
    ModelFixture f(4);
    // All four frames on one spot; list order and drawing order reversed.
    for (int i = 0; i < 4; ++i) {
        f.frame(0, i)->setFrameRect(COVRectEx(100, 100, 170, 110));
        // Frame 0 gets 3, the highest order, so it is drawn last and covers the others although it
        // is first in the list.
        f.frame(0, i)->setSerialNumber(3 - i);
    }
    QImage image = renderPage(f);
    ovtest::saveRendering(image, "menu-page-stacked-frames");
    // The title picture's middle: (10, 9, 150, 92) inside the frame.
    const QPoint middle = pixelOf(100 + 10 + 75, 100 + 9 + 46);
    EXPECT_TRUE(near(image.pixelColor(middle), f.info.GetVideoThumbnail(0).pixelColor(0, 0)));

    // Put frame 0 lowest: the frame drawn last (drawing order 3, frame 1) shows.
    f.frame(0, 0)->setSerialNumber(0);
    f.frame(0, 1)->setSerialNumber(3);
    f.frame(0, 3)->setSerialNumber(2);
    image = renderPage(f);
    EXPECT_TRUE(near(image.pixelColor(middle), f.info.GetVideoThumbnail(1).pixelColor(0, 0)));

    // A frame without a title is not drawn at all.
    f.frame(0, 2)->setFrameRect(COVRectEx(500, 200, 170, 110));
    // Index -1 marks a frame without a title. The point probed below is this frame's middle, (500
    // + 85, 200 + 55).
    f.frame(0, 2)->setChapterThumbnailIndex(-1);
    image = renderPage(f);
    EXPECT_EQ(image.pixelColor(pixelOf(585, 255)), QColor(20, 40, 90));
}

TEST(PallenorModel, CaptionFontsAndColourWord)
{
    ModelFixture f(1);
    COVMenuFrame* frame = f.frame(0, 0);
    frame->setDescribe("Holiday Wg");
    struct Case {
        const char* family;
        const char* name;
    };
    const Case cases[] = {{"No Such Family 77", "missing"}, {"DejaVu Sans", "fallback"}, {"Liberation Sans", "other"}};
    QImage images[3];
    for (int i = 0; i < 3; ++i) {
        COVFont font = frame->getFont();
        font.setName(cases[i].family);
        font.size = 24;
        frame->setFont(font);
        images[i] = renderPage(f);
        ovtest::saveRendering(images[i], QString("menu-caption-%1").arg(cases[i].name));
    }
    // A family that is not installed draws exactly as the fallback font at that size.
    EXPECT_EQ(images[0], images[1]);
    // Needs Liberation Sans on the machine: if it were missing, it would be drawn in the fallback
    // font too and the pictures would be equal.
    EXPECT_NE(images[1], images[2]); // the probe tells fonts apart

    // 0xAARRGGBB: 0xFF0000FF is opaque blue (read as RGBA it would be red).
    COVMenuTemplate* page = f.page(0);
    page->setFont(COVFont("DejaVu Sans", 40, 0xFF0000FFu, 0));
    page->setDescribe("MENU");
    const QImage image = renderPage(f);
    ovtest::saveRendering(image, "menu-caption-blue-title");
    int blue = 0, red = 0;
    for (int y = 0; y < 90; ++y) // the title's band, above the frames

        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            blue += c == QColor(0, 0, 255);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_GT(blue, 50);
    EXPECT_EQ(red, 0);
}

namespace {

// Title pictures of one shape: a red circle on white, in the middle.
class CircleVideoInfo : public FakeVideoInfo {
public:
    CircleVideoInfo(int count, QSize size) : FakeVideoInfo(count), m_size(size) {}
    QImage GetVideoThumbnail(int) override
    {
        QImage image(m_size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 0, 0));
        // The circle must survive cropping. To fill a window of about 326 x 200 pixels, the 240 x
        // 320 picture is scaled by 326 / 240, which takes its circle from 108 to about 147, still
        // under 200.
        const double d = 0.45 * std::min(m_size.width(), m_size.height());
        p.drawEllipse(QPointF(m_size.width() / 2.0, m_size.height() / 2.0), d / 2, d / 2);
        return image;
    }
    QImage CreateVideoThumbnail(int i) override { return GetVideoThumbnail(i); }

private:
    QSize m_size;
};

} // namespace

TEST(PallenorModel, TitlePicturesKeepTheirShapeFilledAndCentred)
{
    struct Case {
        const char* name;
        QSize picture;
    } cases[] = {
        {"portrait", QSize(240, 320)},
        {"wide", QSize(800, 400)},
        {"square", QSize(300, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f(1);
        CircleVideoInfo info(1, c.picture);
        f.model->setVideoInfo(&info);
        COVMenuFrame* frame = f.frame(0, 0);
        frame->setFrameRect(COVRectEx(100, 100, 320, 202));
        frame->setThumbnailRect(COVRectEx(10, 9, 300, 184));
        // The other frames would show the same circle and add red pixels to the search, so they
        // lose their titles.
        for (int i = 1; i < f.page(0)->getFrame()->GetCount(); ++i)
            f.frame(0, i)->setChapterThumbnailIndex(-1);
        const QImage image = renderPage(f);
        ovtest::saveRendering(image, QString("menu-title-circle-%1").arg(c.name));
        // The window in page pixels.
        const QPoint topLeft = pixelOf(110, 100 + 9 + 184);
        const QPoint bottomRight = pixelOf(110 + 300, 109);
        // The bounds start inside out, so the first red pixel sets all four. If none is found, x1
        // stays -1 and the check after the loops stops the test.
        int x0 = image.width(), x1 = -1, y0 = image.height(), y1 = -1;
        for (int y = topLeft.y() - 2; y <= bottomRight.y() + 2; ++y)
            for (int x = topLeft.x() - 2; x <= bottomRight.x() + 2; ++x) {
                const QColor px = image.pixelColor(x, y);
                if (px.red() > 150 && px.green() < 100 && px.blue() < 100) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
        ASSERT_GE(x1, x0);
        const double width = x1 - x0 + 1, height = y1 - y0 + 1;
        EXPECT_NEAR(width / height, 1.0, 0.03) << width << " x " << height;
        // Centred in the window, which the picture fills (white to its corners).
        EXPECT_NEAR((x0 + x1) / 2.0, (topLeft.x() + bottomRight.x()) / 2.0, 2.0);
        EXPECT_NEAR((y0 + y1) / 2.0, (topLeft.y() + bottomRight.y()) / 2.0, 2.0);
        // A picture fitted inside the window instead of filling it would leave bars, and these
        // corners would not be white.
        for (const QPoint corner : {topLeft + QPoint(2, 2), bottomRight - QPoint(2, 2)})
            EXPECT_EQ(image.pixelColor(corner), QColor(Qt::white)) << corner.x() << "," << corner.y();
        // The local info is destroyed before the fixture, so the model gets the fixture's own info
        // back and is not left with a dangling pointer.
        f.model->setVideoInfo(&f.info);
    }
}
