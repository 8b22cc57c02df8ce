/*
 * Checks the canvas on two levels: plain numbers go through the layout functions, then a real
 * RetouvoView is driven with simulated mouse events and resizes. Canvas plays the owner: it
 * supplies picture, scale and visible size, and records the clicks and crop reports that the tests
 * read back. CanvasFixture connects the two afresh for each test and lays the view out once before
 * the test body runs. Mouse points are written in lower-left canvas coordinates and flipped by
 * at(), while pixels read from a rendering count from the top left.
 */
#include "RetouvoView.h"
#include "RetouvoViewLayout.h"

#include "OVUITestSupport.h"

#include <OVUI/OVUIGeometry.h>

#include <QLineEdit>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace L = RetouvoViewLayout;

TEST(RetouvoViewLayout, ScaleFitsThePictureAndNeverEnlarges)
{
    struct Case {
        COVSizeEx picture, view;
        double scale;
    } cases[] = {
        {{400, 300}, {800, 600}, 1},
        {{800, 600}, {800, 600}, 1},
        {{4000, 1000}, {800, 600}, 0.2},
        {{1000, 4000}, {800, 600}, 0.15},
        {{1600, 1200}, {800, 600}, 0.5}, // a tie goes to the height
        {{1000, 500}, {800, 600}, 0.8},
    };
    // For 4000 x 1000 the width limits, 800 / 4000 = 0.2 against 600 / 1000 = 0.6; for 1000 x 4000
    // the height does, 600 / 4000 = 0.15.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(L::scaleFor(c.picture, c.view), c.scale) << c.picture.w << "x" << c.picture.h;
}

TEST(RetouvoViewLayout, FourLayoutCases)
{
    struct Case {
        const char* name;
        COVSizeEx drawn, visible, after;
        bool horizontal, vertical;
        COVRectEx frame, image;
    } cases[] = {
        {"fits", {400, 300}, {600, 500}, {600, 500}, false, false, {0, 0, 600, 500}, {100, 100, 400, 300}},
        {"as wide as the view", {600, 300}, {600, 500}, {600, 500}, false, false, {0, 0, 600, 500}, {0, 100, 600, 300}},
        {"wider", {800, 300}, {600, 500}, {600, 485}, true, false, {0, 0, 800, 485}, {0, 92.5, 800, 300}},
        {"taller", {300, 800}, {600, 500}, {585, 500}, false, true, {0, -300, 585, 800}, {142.5, 0, 300, 800}},
        {"both", {800, 700}, {600, 500}, {585, 485}, true, true, {0, -215, 800, 700}, {0, 0, 800, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scrollers are chosen from the size before they appear. A picture exactly as wide as the
        // view needs none, because the comparison is strict.
        const L::Scrollers s = L::scrollersFor(c.drawn, c.visible);
        EXPECT_EQ(s.horizontal, c.horizontal);
        EXPECT_EQ(s.vertical, c.vertical);
        // The layout uses the size left after the scrollers took their 15 points: the "wider"
        // picture is centred at (485 - 300) / 2 = 92.5, the "taller" one at (585 - 300) / 2 =
        // 142.5.
        const L::Layout l = L::layoutFor(c.drawn, s, c.after);
        EXPECT_EQ(l.frame, c.frame);
        EXPECT_EQ(l.drawImageRect, c.image);
    }
}

TEST(RetouvoViewLayout, CropRectanglesNewMovedClampedAndReported)
{
    EXPECT_EQ(L::newCropRect({100, 100}, {50, 150}), COVRectEx(50, 100, 50, 50));
    // Past the picture's border: clipped to it.
    const COVRectEx picture(10, 10, 400, 300);
    // The drag gives (100, 50, 400, 50); the picture ends at x = 410, so 310 of the width remain.
    EXPECT_EQ(L::clampToPicture(L::newCropRect({100, 100}, {500, 50}), picture), COVRectEx(100, 50, 310, 50));
    EXPECT_EQ(L::clampToPicture({500, 500, 20, 20}, picture), COVRectEx());
    // Moving against the right border: x stays, y follows.
    const COVRectEx start(300, 100, 50, 50), whole(0, 0, 400, 300);
    // The drag distance is (80, 30). x would become 380 and end at 430, past 400, so it keeps 300;
    // y becomes 130 and ends at 180, within 300.
    EXPECT_EQ(L::movedCropRect(start, start, {320, 120}, {400, 150}, whole), COVRectEx(300, 130, 50, 50));
    EXPECT_EQ(L::movedCropRect(start, start, {320, 120}, {330, 90}, whole), COVRectEx(310, 70, 50, 50));
    EXPECT_EQ(L::movedCropRect(start, start, {320, 120}, {420, 500}, whole), start); // neither fits
    // The report counts y from the picture's top edge, in pixels.
    EXPECT_EQ(L::cropReport({110, 60, 200, 150}, {10, 10, 300, 300}, 0.5, 600), COVRectEx(200, 200, 400, 300));
    EXPECT_EQ(L::canvasToPicture(L::pictureToCanvas({30, 40}, picture, 0.5), picture, 0.5), COVPointEx(30, 40));
}

namespace {

// A scripted owner. The text tool's clicks and accepted crops share one log, so a test can check
// their order and also that nothing else was sent.
struct Canvas : RetouvoViewDelegate {
    QImage picture;
    double scale = 1;
    COVSizeEx visible{420, 320};
    bool draw = false;
    bool horizontal = false, vertical = false;
    std::vector<std::string> log;
    std::vector<COVRectEx> reports;

    QImage getDrawImage() override { return picture; }
    double getImageScaling() override { return scale; }
    COVRectEx getScrollViewRect() override
    {
        // Each scroller takes 15 from the other dimension, so the answer changes as soon as the
        // canvas switches one on. A canvas that kept the size it read before switching would get a
        // different layout.
        return COVRectEx(0, 0, visible.w - (vertical ? 15 : 0), visible.h - (horizontal ? 15 : 0));
    }
    void setHasHorizontalScroll(bool on) override { horizontal = on; }
    void setHasVerticalScroll(bool on) override { vertical = on; }
    bool getisDraw() override { return draw; }
    void viewClick_withClickCount(const COVPointEx&, int count) override { log.push_back("click " + std::to_string(count)); }
    void doubleClickCropImage() override { log.push_back("crop"); }
    void setCropRectInfo(const COVRectEx& r) override { reports.push_back(r); }
    void setDrawText(bool) override {}
    QLineEdit* textField() override { return nullptr; }
    void setDrawImage(const QImage& image) override { picture = image; }
};

// The view is a child of the viewport, which deletes it, so the raw pointer needs no delete.
struct CanvasFixture : ::testing::Test {
    QWidget viewport;
    RetouvoView* view = new RetouvoView(&viewport);
    Canvas canvas;
    void SetUp() override
    {
        canvas.picture = QImage(800, 600, QImage::Format_ARGB32);
        canvas.picture.fill(QColor(90, 140, 200));
        canvas.scale = 0.5; // drawn 400 x 300 at (10, 10) in 420 x 320
        viewport.resize(420, 320);
        view->setDelegate(&canvas);
        viewport.show();
        // The layout reads the picture, scale and visible size from the delegate, so it comes
        // after all of these are set.
        view->resetFrame();
    }
    // Canvas points (lower-left) as the widget's Qt positions.
    QPointF at(double x, double y) const { return OVFlipPoint(COVPointEx(x, y), view->height()); }
    void startCrop()
    {
        // 1 stands for outside the rectangle, so the next press draws a new one instead of moving
        // the old one.
        view->setIsExitCropRect(1);
        view->setIsCrop(true);
        view->setIsDrawRect(true);
        view->setCropTrackingArea();
        view->setCropRect(COVRectEx());
    }
    // One press, a move to the midpoint, a move to the end and a release. The result must depend
    // on the end point alone, not on the stop between.
    void drag(COVPointEx from, COVPointEx to)
    {
        ovtest::mousePress(view, at(from.x, from.y));
        ovtest::mouseMove(view, at((from.x + to.x) / 2, (from.y + to.y) / 2), true);
        ovtest::mouseMove(view, at(to.x, to.y), true);
        ovtest::mouseRelease(view, at(to.x, to.y));
    }
};

} // namespace

TEST_F(CanvasFixture, DragDrawsAndReportsTheCropRectangleInPicturePixels)
{
    EXPECT_EQ(view->getDrawImageRect(), COVRectEx(10, 10, 400, 300));
    startCrop();
    drag({110, 60}, {310, 210});
    // The corners (110, 60) and (310, 210) span 200 x 150 canvas points.
    EXPECT_EQ(view->cropRect(), COVRectEx(110, 60, 200, 150));
    ASSERT_FALSE(canvas.reports.empty());
    // The last report counts, since one is made at each drag. x is (110 - 10) / 0.5 = 200 and the
    // width 200 / 0.5 = 400 picture pixels.
    EXPECT_EQ(canvas.reports.back(), COVRectEx(200, 200, 400, 300));
    const QImage image = ovtest::renderWidget(view);
    ovtest::saveRendering(image, "RetouvoView-crop");
    // Pixel (5, 5) lies in the margin of 10 around the picture.
    EXPECT_EQ(image.pixel(5, 5), QColor(Qt::black).rgba());
    EXPECT_EQ(image.pixel(200, 200), QColor(90, 140, 200).rgba());
    const QPointF corner = at(110, 60 + 150);
    // Canvas y = 210 is row 110 of the 320 high widget; 20 pixels right of the corner the point
    // lies on the rectangle's top edge.
    EXPECT_EQ(image.pixel(int(corner.x()) + 20, int(corner.y())), QColor(Qt::green).rgba());

    // A press inside moves it; it slides along the border instead of leaving the picture.
    canvas.reports.clear();
    drag({150, 100}, {500, 120});
    // The distance is (350, 20). x would be 460, beyond the picture's right edge at 410, so it
    // stays at 110; y goes from 60 to 80.
    EXPECT_EQ(view->cropRect(), COVRectEx(110, 80, 200, 150));

    // A double click anywhere accepts it in crop mode.
    ovtest::doubleClick(view, at(5, 5));
    EXPECT_EQ(canvas.log, (std::vector<std::string>{"crop"}));
    // Accepting also ends the crop mode and the drawing of the rectangle.
    EXPECT_FALSE(view->isCrop());
    EXPECT_FALSE(view->isDrawRect());
}

TEST_F(CanvasFixture, DoubleClicksAcceptOnlyAWholeRectangleThatWasNotCancelled)
{
    startCrop();
    // Only 0.6 wide and with the cancel flag set: nothing is accepted, yet the double click still
    // uses up the flag.
    view->setCropRect(COVRectEx(100, 100, 0.6, 40));
    view->setCropIsCancel(true);
    ovtest::doubleClick(view, at(200, 200));
    EXPECT_TRUE(canvas.log.empty());
    EXPECT_FALSE(view->cropIsCancel());

    // After Cancel of the tool the first double click only clears the flag.
    view->setCropRect(COVRectEx(100, 100, 50, 50));
    view->setCropIsCancel(true);
    ovtest::doubleClick(view, at(300, 250));
    EXPECT_TRUE(canvas.log.empty());
    EXPECT_FALSE(view->cropIsCancel());
    ovtest::doubleClick(view, at(300, 250)); // outside the 50 x 50 rectangle
    EXPECT_EQ(canvas.log, (std::vector<std::string>{"crop"}));
}

TEST_F(CanvasFixture, TextClicksCarryTheirCountsAndATripleClickIsOne)
{
    canvas.draw = true;
    ovtest::doubleClick(view, at(200, 200));
    // Qt delivers the third press of a triple click as an ordinary press, so its count starts
    // again at 1.
    ovtest::mousePress(view, at(200, 200)); // the third press
    ovtest::mouseRelease(view, at(200, 200));
    EXPECT_EQ(canvas.log, (std::vector<std::string>{"click 1", "click 2", "click 1"}));
}

TEST_F(CanvasFixture, LaysOutAgainWhenTheViewportResizes)
{
    // The size the delegate reports changes before the viewport does, because the canvas asks for
    // it during the resize.
    canvas.visible = {300, 200}; // the 400 x 300 picture no longer fits
    viewport.resize(300, 200);
    // No resetFrame() here: the viewport's resize alone must trigger the layout.
    ovtest::processEvents();
    EXPECT_TRUE(canvas.horizontal);
    EXPECT_TRUE(canvas.vertical);
    // With both scrollers on, the canvas takes the drawn size, 800 x 600 at 0.5, and the picture
    // fills it from the origin.
    EXPECT_EQ(view->size(), QSize(400, 300));
    EXPECT_EQ(view->getDrawImageRect(), COVRectEx(0, 0, 400, 300));
}
