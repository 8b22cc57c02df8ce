/*
 * Paints a view, a table header section and a scroller into images and compares single pixels with
 * exact colours. Each test builds its own objects, so none depends on another or on their order.
 * The saved renderings are extra output; the checks read the images directly.
 */
#include "LVTableHeaderCell.h"
#include "RetouvoCustomView.h"
#include "RetouvoScroller.h"

#include "OVUITestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

TEST(RetouvoCustomView, TypesBordersAndTheKeptGradient)
{
    RetouvoCustomView view;
    view.resize(60, 40);
    EXPECT_EQ(view.viewType(), 1);
    EXPECT_EQ(ovtest::pixelAt(ovtest::renderWidget(&view), 30, 20), 0xFF000000u); // opaque black to start

    view.setBackColor(QColor(51, 51, 51));
    QImage image = ovtest::renderWidget(&view);
    ovtest::saveRendering(image, "RetouvoCustomView-solid");
    EXPECT_EQ(image.pixel(0, 0), QColor(51, 51, 51).rgba()); // no border at width 0

    view.setViewType(0);
    view.setBorderWidth(4);
    // The border of 4 would cover this corner pixel. The value 0 is fully transparent, so type 0
    // must paint neither fill nor border.
    EXPECT_EQ(ovtest::pixelAt(ovtest::renderWidget(&view), 0, 0), 0u); // nothing at all

    view.setViewType(3);
    view.setStartGradentColor(QColor(250, 0, 0));
    view.setEndGradentColor(QColor(0, 0, 250));
    view.setBorderWidth(0);
    const QImage gradient = ovtest::renderWidget(&view);
    // An invalid colour must leave the previous end colour in force, so the whole image stays the
    // same.
    view.setEndGradentColor(QColor());
    EXPECT_EQ(ovtest::renderWidget(&view), gradient);
    EXPECT_GT(qRed(gradient.pixel(30, 1)), qBlue(gradient.pixel(30, 1))); // start colour at the top
}

TEST(LVTableHeaderCell, SectionsDrawTheLightGradientLineAndRedInterior)
{
    QImage image(100, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is saved and read.
        QPainter painter(&image);
        LVTableHeaderCell::drawSection(&painter, QRectF(0, 0, 100, 24), false);
    }
    ovtest::saveRendering(image, "LVTableHeaderCell");
    EXPECT_EQ(image.pixel(50, 23), QColor::fromRgbF(0.8, 0.8, 0.8).rgba()); // the line
    EXPECT_EQ(image.pixel(50, 12), QColor(Qt::red).rgba());                 // the interior
    EXPECT_EQ(image.pixel(0, 12), QColor(Qt::black).rgba());                // its outline
}

TEST(RetouvoScroller, KeepsTheSystemArrows)
{
    RetouvoScroller bar(Qt::Vertical);
    bar.resize(15, 200);
    bar.setRange(0, 100);
    bar.setScrollerColor(QColor(51, 51, 51));
    const QImage image = ovtest::renderWidget(&bar);
    EXPECT_EQ(image.pixel(7, 120), QColor(51, 51, 51).rgba());
    // Row 198 of 200 lies in the arrow at the bottom end, which the scroller colour must not
    // cover.
    EXPECT_NE(image.pixel(7, 198), QColor(51, 51, 51).rgba());
}
