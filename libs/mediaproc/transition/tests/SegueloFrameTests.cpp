/*
 * Exercises a frame of four-byte pixels through its public calls: pixel access and bounds,
 * resizing, borrowing or copying a buffer, import from QImage and video frames, and export to
 * video frames and JPEG. Two rectangle helpers, fitting and flipping, are checked as well, since
 * the export centres its picture in the same way. Each test builds its own frames and shares no
 * state with the others. Results are read back through the frame's own accessors or, where the
 * byte order matters, byte by byte.
 */
#include "CSeguelo.h"
#include "CSegueloFrame.h"
#include "OVCodecs/COVVideoFrame.h"
#include "SegueloTestPictures.h"
#include "TestSupport.h"

#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(CSegueloFrame, PixelAccessOutsideTheFrameGivesNothing)
{
    CSegueloFrame frame;
    frame.setHeight(3);
    frame.setWidth(4);
    CSegueloFrame empty;
    // The 4 x 3 frame is probed at its first and last pixel and one step outside on each side; the
    // frame without a size has no pixel even at (0, 0).
    struct Case {
        CSegueloFrame* f;
        int x, y;
        bool present;
    } cases[] = {{&frame, 0, 0, true}, {&frame, 3, 2, true},  {&frame, -1, 0, false}, {&frame, 4, 0, false},
                 {&frame, 0, 3, false}, {&frame, 0, -1, false}, {&empty, 0, 0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.f->getPixelPoint(c.x, c.y) != nullptr, c.present) << c.x << "," << c.y;
        c.f->setPixelValue(0x11223344u, c.x, c.y); // ignored outside
        // Reads back what the line above wrote, so a present pixel must return the new value and
        // an absent one 0.
        EXPECT_EQ(c.f->getPixelValue(c.x, c.y), c.present ? 0x11223344u : 0u);
    }
    // Pixel (x, y) starts at byte (y x width + x) x 4.
    EXPECT_EQ(frame.getPixelPoint(1, 2), frame.getData() + (2 * 4 + 1) * 4);
}

TEST(CSegueloFrame, SetWidthKeepsPixelsOnlyWhenTheWidthStays)
{
    CSegueloFrame frame(seguelo_test::pictureA(8, 4), false);
    const ARGBPixel before = frame.getPixelValue(1, 1);
    // Setting the width the frame already has must not touch the pixels.
    frame.setWidth(8);
    EXPECT_EQ(frame.getPixelValue(1, 1), before);
    frame.setWidth(5);
    // A new width of 5 gives rows of 5 x 4 = 20 bytes and a buffer of 4 x 20 = 80 bytes.
    EXPECT_EQ(frame.getStrideWidth(), 20u);
    EXPECT_EQ(frame.getLength(), 5u * 4u * 4u);
    // After a real width change the whole picture is zero; no old pixels remain at shifted places.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(frame.getPixelValue(x, y), 0u);
}

TEST(CSegueloFrame, BorrowedBufferIsNeverResizedOrWritten)
{
    std::vector<unsigned char> buffer(4 * 4 * 2, 7);
    const std::vector<unsigned char> original = buffer;
    // The arguments are data, stride, width and height: two rows of four pixels, 16 bytes each,
    // fill the 32 bytes exactly.
    CSegueloFrame frame(buffer.data(), 16, 4, 2);
    EXPECT_TRUE(frame.isBorrowed());
    EXPECT_EQ(frame.getData(), buffer.data());
    frame.setWidth(9); // would reallocate: the frame takes a buffer of its own
    EXPECT_FALSE(frame.isBorrowed());
    EXPECT_NE(frame.getData(), buffer.data());
    // From here on, writes must land in the frame's own buffer, which the comparison with the
    // saved copy proves.
    frame.setPixelValue(0xffffffffu, 0, 0);
    frame.setData(reinterpret_cast<const unsigned char*>("abcd"), 4);
    EXPECT_EQ(buffer, original);
    // A stride too small for its rows is refused rather than read past.
    CSegueloFrame narrow(buffer.data(), 8, 4, 2);
    // Four pixels need 16 bytes a row, so with a stride of 8 the frame holds no data at all.
    EXPECT_EQ(narrow.getData(), nullptr);
}

TEST(CSegueloFrame, ImagesOfAnyFormatAndStrideArriveAsRgbx)
{
    // RGB888 with an odd width has padded rows; ARGB32 keeps its bytes in
    // another order. Both must land as R, G, B, X.
    QImage rgb888(3, 2, QImage::Format_RGB888);
    rgb888.fill(QColor(10, 20, 30));
    rgb888.setPixelColor(2, 1, QColor(200, 100, 50));
    // Three pixels take 9 bytes, but QImage aligns rows to 4 bytes. This guard makes sure that the
    // padding the test depends on is really there.
    ASSERT_GT(rgb888.bytesPerLine(), 9);
    QImage argb(3, 2, QImage::Format_ARGB32);
    argb.fill(QColor(10, 20, 30));
    argb.setPixelColor(2, 1, QColor(200, 100, 50));
    for (const QImage& source : {rgb888, argb}) {
        for (bool borrow : {false, true}) {
            CSegueloFrame frame(source, borrow);
            ASSERT_EQ(frame.getWidth(), 3u);
            const unsigned char* p = frame.getPixelPoint(0, 0);
            EXPECT_EQ(p[0], 10);
            EXPECT_EQ(p[1], 20);
            EXPECT_EQ(p[2], 30);
            // The last pixel of the second row shows whether the source stride was used: with rows
            // 12 bytes apart it starts at byte 18, while tightly packed rows would put it at byte
            // 15.
            p = frame.getPixelPoint(2, 1);
            EXPECT_EQ(p[0], 200);
            EXPECT_EQ(p[1], 100);
            EXPECT_EQ(p[2], 50);
        }
    }
    // Writing into a frame that keeps an image never changes the caller's image.
    QImage rgbx = seguelo_test::pictureA(4, 4).convertToFormat(QImage::Format_RGBX8888);
    // QImage copies share their pixels until one is changed through Qt, so a deep copy is needed;
    // a plain assignment could change together with the original and hide a stray write.
    const QImage before = rgbx.copy();
    {
        CSegueloFrame frame(rgbx, true);
        frame.setPixelValue(0, 0, 0);
    }
    EXPECT_EQ(rgbx, before);
    EXPECT_EQ(CSegueloFrame(QImage(), true).getData(), nullptr);
}

TEST(CSegueloFrame, CopiesOwnTheirPixels)
{
    COVVideoFrame video(6, 4);
    video.DrawImage(seguelo_test::pictureB(6, 4));
    CSegueloFrame borrowed(&video, true);
    EXPECT_EQ(borrowed.getData(), video.GetPanelData(0));
    // The caller owns the clone. Cloning a borrowing frame must yield one with pixels of its own.
    std::unique_ptr<CSegueloFrame> copy(borrowed.clone());
    EXPECT_FALSE(copy->isBorrowed());
    EXPECT_NE(copy->getData(), video.GetPanelData(0));
    EXPECT_TRUE(seguelo_test::sameRgb(*copy, borrowed));
    CSegueloFrame owned(&video, false);
    EXPECT_NE(owned.getData(), video.GetPanelData(0));
    EXPECT_TRUE(seguelo_test::sameRgb(owned, borrowed));
}

TEST(CSegueloFrame, AdjustRectFitsAndCentres)
{
    // The smaller scale wins: 1000 x 500 into 720 x 480 gives min(0.72, 0.96) = 0.72, so 720 x 360
    // with (480 - 360) / 2 = 60 above. A source without width gives an empty rectangle.
    struct Case {
        double iw, ih;
        COVRectEx expected;
    } cases[] = {{1000, 500, {0, 60, 720, 360}}, {480, 960, {240, 0, 240, 480}}, {720, 480, {0, 0, 720, 480}},
                 {0, 10, {0, 0, 0, 0}}};
    for (const Case& c : cases)
        EXPECT_EQ(CSeguelo::adjustRect(COVSizeEx(c.iw, c.ih), COVSizeEx(720, 480)), c.expected) << c.iw << "x" << c.ih;
    // A rectangle resting on the bottom lands at the bottom in Qt's terms.
    EXPECT_EQ(CSeguelo::toQtRect(COVRectEx(0, 0, 10, 20), 100), QRectF(0, 80, 10, 20));
}

TEST(CSegueloFrame, ConvertsToFittedVideoFrames)
{
    QImage wide(1000, 500, QImage::Format_RGB32);
    wide.fill(QColor(255, 0, 0));
    CSegueloFrame frame(wide, false);
    std::unique_ptr<COVVideoFrame> video(frame.convertToVideoFrame(720, 480));
    ASSERT_EQ(video->GetFrameWidth(), 720);
    // Borrows the pixels of the video frame, so it must not outlive it. The picture covers rows 60
    // to 419, which puts rows 30 and 450 in the bars.
    CSegueloFrame view(video.get(), true);
    EXPECT_EQ(view.getPixelPoint(360, 30)[0], 0);    // bar above the picture
    EXPECT_EQ(view.getPixelPoint(360, 240)[0], 255); // the picture
    EXPECT_EQ(view.getPixelPoint(360, 450)[0], 0);   // bar below it
    // Without a size the video frame takes the frame's own width, with no fitting.
    std::unique_ptr<COVVideoFrame> whole(frame.convertToVideoFrame());
    EXPECT_EQ(whole->GetFrameWidth(), 1000);
}

TEST(CSegueloFrame, SavesJpegAndReportsFailures)
{
    CSegueloFrame frame(seguelo_test::pictureA(32, 16), false);
    const std::string dir = zido::test::makeTempFolder("jpeg");
    // A null path and a folder that does not exist must both come back as false.
    EXPECT_FALSE(frame.saveToImageFile(nullptr));
    EXPECT_FALSE(frame.saveToImageFile((dir + "/missing/x.jpg").c_str()));
    const std::string path = dir + "/x.jpg";
    ASSERT_TRUE(frame.saveToImageFile(path.c_str()));
    // JPEG is lossy, so the pixels would not come back equal; the format and the size are what can
    // be compared.
    QImageReader reader(QString::fromStdString(path));
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), QSize(32, 16));
}
