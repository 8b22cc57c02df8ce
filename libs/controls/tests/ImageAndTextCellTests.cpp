/*
 * Pins down how an image-and-text cell shares its frame between a picture and the text beside it.
 * The tests cover the arithmetic first (shown image size, image and text rectangles, cell width,
 * hit areas), then paint the cell into an off-screen canvas and probe its pixels. Each test builds
 * its own cells and feeds them plain one-colour pictures, so the tests do not depend on each
 * other's order.
 */
#include "OVImageAndTextCell.h"

#include <OVUI/OVUIFont.h>

#include <QFontMetricsF>
#include <QPainter>
#include <gtest/gtest.h>

#include "OVUITestSupport.h"

namespace {

QImage solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // A QImage created from a size starts with uninitialised pixels, so the fill is what makes the
    // picture defined.
    image.fill(colour);
    return image;
}

} // namespace

TEST(OVImageAndTextCell, ImageSizeComparesAreas)
{
    OVImageAndTextCell cell;
    struct Case {
        int iw, ih;
        COVSizeEx shown;
    } cases[] = {
        {32, 32, {32, 32}},   // area 1024 < 2000: own size
        {64, 64, {20, 20}},   // scaled into the height
        {400, 20, {100, 5}},  // wide: scaled into the width
        {10, 150, {10, 150}}, // taller than the cell but of smaller area: not scaled
    };
    for (const Case& c : cases) {
        cell.setImage(solid(c.iw, c.ih, Qt::red));
        // The limit is 100 x 20 = 2000. 64 x 64 is 4096 and shrinks to the height of 20; 400 x 20
        // is 8000 and shrinks by 4 to 100 x 5.
        EXPECT_EQ(cell.imageSize(COVSizeEx(100, 20)), c.shown) << c.iw << "x" << c.ih;
    }
}

TEST(OVImageAndTextCell, ImageAndTitleRects)
{
    OVImageAndTextCell cell;
    const COVRectEx frame(10, 40, 100, 20);
    EXPECT_EQ(cell.imageRectForBounds(frame), COVRectEx());
    EXPECT_EQ(cell.titleRectForBounds(frame), frame);

    cell.setImage(solid(32, 32, Qt::red));
    // The image starts 3 in from the left and is centred in height: (20 - 32) / 2 = -6, so it
    // overhangs the frame.
    EXPECT_EQ(cell.imageRectForBounds(frame), COVRectEx(13, 40 - 6, 32, 32));
    EXPECT_EQ(cell.titleRectForBounds(frame), COVRectEx(10 + 35, 40, 65, 20));
    // 3 before the image, 32 of image and 3 after it give 38.
    EXPECT_EQ(cell.textFrame(frame).x, 10 + 38);
    EXPECT_EQ(cell.editorRectForFrame(frame), cell.titleRectForBounds(frame));

    cell.setImage(solid(64, 64, Qt::red));
    EXPECT_EQ(cell.imageRectForBounds(frame), COVRectEx(13, 40, 20, 20));
    EXPECT_EQ(cell.textFrame(frame), COVRectEx(10 + 26, 40, 74, 20));
    // An odd spare height rounds the offset up.
    cell.setImage(solid(10, 7, Qt::red));
    // (20 - 7) / 2 = 6.5, expected as 7.
    EXPECT_EQ(cell.imageRectForBounds(frame).y, 40 + 7);
}

TEST(OVImageAndTextCell, SizeAndHitTest)
{
    OVImageAndTextCell cell;
    cell.setStringValue("Menu");
    const QFontMetricsF fm(cell.font());
    const double plain = fm.horizontalAdvance("Menu") + 2 * OVImageAndTextCell::kTextInset;
    EXPECT_DOUBLE_EQ(cell.cellSize().w, plain + 3);
    cell.setImage(solid(8, 8, Qt::red));
    // The extra 3 is counted once, with or without an image.
    EXPECT_DOUBLE_EQ(cell.cellSize().w, plain + 8 + 3);

    const COVRectEx frame(0, 0, 100, 20);
    cell.setImage(solid(64, 64, Qt::red)); // shown 20 x 20 from x = 3
    EXPECT_EQ(cell.hitTest(COVPointEx(10, 10), frame), OVImageAndTextCell::HitContentArea);
    EXPECT_EQ(cell.hitTest(COVPointEx(50, 10), frame),
              OVImageAndTextCell::HitContentArea | OVImageAndTextCell::HitEditableTextArea);
    EXPECT_EQ(cell.hitTest(COVPointEx(150, 10), frame), OVImageAndTextCell::HitNone);
}

TEST(OVImageAndTextCell, DrawsImageThenTextBesideIt)
{
    OVImageAndTextCell cell;
    cell.setImage(solid(32, 32, QColor(0, 160, 0)));
    cell.setStringValue("Chapter one of many");
    cell.setFont(OVFont("Helvetica", 13));
    cell.setTextColor(Qt::black);
    QImage canvas(120, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the canvas is read.
        QPainter painter(&canvas);
        cell.drawWithFrame(&painter, COVRectEx(0, 10, 100, 20));
    }
    ovtest::saveRendering(canvas, "OVImageAndTextCell");
    // The image: 32 x 32 from (3, 10 - 6).
    EXPECT_EQ(canvas.pixel(3, 4), QColor(0, 160, 0).rgba());
    // Last image pixel: 3 + 31 across, 4 + 31 down.
    EXPECT_EQ(canvas.pixel(34, 35), QColor(0, 160, 0).rgba());
    EXPECT_EQ(canvas.pixel(2, 20), QColor(Qt::white).rgba());
    EXPECT_EQ(canvas.pixel(35, 20), QColor(Qt::white).rgba());
    // The text: dark pixels only right of x = 38, inside the frame's rows, and never past its right edge.
    int firstDark = 1000, lastDark = -1;
    // Columns start at 35, past the image, because its green has a qGray of 80 and would count as
    // dark.
    for (int y = 10; y < 30; ++y)
        for (int x = 35; x < 120; ++x)
            if (qGray(canvas.pixel(x, y)) < 100) {
                firstDark = std::min(firstDark, x);
                lastDark = std::max(lastDark, x);
            }
    EXPECT_GE(firstDark, 38);
    // Also fails if no text was drawn, since firstDark then stays 1000.
    EXPECT_LT(firstDark, 50);
    EXPECT_LT(lastDark, 100);

    // Without an image it draws as a plain text cell from the frame's left.
    OVImageAndTextCell plain;
    plain.setStringValue("Plain");
    plain.setTextColor(Qt::black);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        plain.drawWithFrame(&painter, COVRectEx(0, 10, 100, 20));
    }
    int first = 1000;
    for (int y = 10; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            if (qGray(canvas.pixel(x, y)) < 100)
                first = std::min(first, x);
    EXPECT_LT(first, 8);
}
