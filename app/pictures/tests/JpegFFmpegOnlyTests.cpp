// JPEGs only FFmpeg's decoder reads (12-bit samples, lossless), and JPEGs
// whose damage shows only in their structure or where their data ends,
// through the picture check and the loader: a frame FFmpeg decoded with an
// error is never shown, and a sound 12-bit photo shows its full range.
#include "DamagedPictures.h"
#include "FFmpegJpegRows.h"
#include "LVJpegEntropyWalk.h"
#include "LVPictureFFmpeg.h"
#include "LVPictureLoader.h"
#include "LVPictureWhole.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using W = LVPictureWholeness;

std::string written(const QTemporaryDir& dir, const std::string& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(QString::fromStdString(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    return file.fileName().toStdString();
}

// The frame's coding, from the marker segments before the first scan:
// arithmetic-coded data is left to libjpeg's read, no walk's.
bool arithmeticCoded(const QByteArray& jpeg)
{
    for (qsizetype at = 2; at + 4 <= jpeg.size();) {
        const int marker = uchar(jpeg[at + 1]);
        if (uchar(jpeg[at]) != 0xFF || marker == 0xDA)
            return false;
        if (marker >= 0xC9 && marker <= 0xCF && marker != 0xCC)
            return true;
        at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
    }
    return false;
}

TEST(JpegFFmpegOnly, EachRowIsCheckedAndLoadedAsItsRowSays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const modeltest::FFmpegJpegRow& row : modeltest::ffmpegJpegRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(row.bytes.isEmpty()) << "the row's file was not made";
        if (row.bytes.isEmpty())
            continue;
        const std::string path = written(dir, row.file, row.bytes);
        const LVPictureFileCheck check = LVCheckPictureFile(path.c_str());
        EXPECT_STREQ(LVPictureWholenessText(check.state), LVPictureWholenessText(row.state));
        // The walk of the codes decides for these codings too: a sound file
        // is whole by it, not left to FFmpeg.
        if (row.state == W::Whole && !arithmeticCoded(row.bytes)) {
            QByteArray held = row.bytes;
            QBuffer device(&held);
            ASSERT_TRUE(device.open(QIODevice::ReadOnly));
            LVPictureReader reader(&device, nullptr);
            EXPECT_EQ(int(LVWalkJpegEntropy(reader, 0, held.size())), int(LVEntropyWalkResult::Whole));
        }
        const QImage loaded = LVLoadCGImage(path.c_str());
        EXPECT_EQ(loaded.isNull(), row.state != W::Whole);
        if (!loaded.isNull()) {
            EXPECT_EQ(loaded.size(), QSize(160, 120));
        }
        if (!row.original.isEmpty()) {
            const QImage original = LVLoadCGImage(written(dir, "original-" + row.file, row.original).c_str());
            ASSERT_FALSE(original.isNull());
            EXPECT_TRUE(loaded == original) << "the picture differs from its file's without stray bytes";
        }
        // The loader's fallback by itself: a frame its decoder gave with an
        // error is not kept.
        if (row.ffmpeg) {
            EXPECT_EQ(LVDecodeWithFFmpeg(path.c_str(), 1, nullptr).isNull(), row.state != W::Whole);
        }
    }
}

// Smooth ramps of every colour from near black to near white, so the
// decoders' rounding stays within a level.
QImage ramps(int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int level = 8 + x * 239 / (w - 1);
            const int band = y * 4 / h;
            picture.setPixel(x, y, band == 0 ? qRgb(level, level, level)
                                   : band == 1 ? qRgb(level, 255 - level, 128)
                                   : band == 2 ? qRgb(128, level, 255 - level)
                                               : qRgb(255 - level, 128, level));
        }
    return picture;
}

// The 12-bit file decodes to sixteen times the 8-bit one's samples; shown
// in its full range it is the 8-bit picture within a level or two (read in a
// limited range it was up to 14 levels off, its darks and lights clipped).
TEST(JpegFFmpegOnly, ATwelveBitPhotoShowsItsFullRange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    modeltest::JpegCoding full;
    full.chroma = modeltest::JpegCoding::Chroma::Full;
    const QByteArray eight = modeltest::encodeJpegWith(ramps(256, 64), full);
    const QByteArray twelve = modeltest::twelveBitJpeg(eight);
    ASSERT_FALSE(twelve.isEmpty());
    const QImage expected = QImage::fromData(eight, "JPEG").convertToFormat(QImage::Format_RGB32);
    const std::string path = written(dir, "twelve.jpg", twelve);
    const QImage shown = LVLoadCGImage(path.c_str()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), expected.size());
    // The fallback by itself, before the loader's conversion into sRGB.
    EXPECT_EQ(LVDecodeWithFFmpeg(path.c_str(), 1, nullptr).convertToFormat(QImage::Format_RGB32), shown);
    int worst = 0;
    long long sum = 0, n = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                worst = std::max(worst, std::abs(d));
                sum += std::abs(d);
                ++n;
            }
        }
    std::printf("12-bit shown against the 8-bit picture: %.2f levels on average, %d at most\n", double(sum) / double(n),
                worst);
    EXPECT_LE(double(sum) / double(n), 1.0);
    EXPECT_LE(worst, 2);
}

} // namespace

namespace {

// Arithmetic coding leaves out the zeros its data would end with, so a
// sound photo's decoder may reach the end marker rows before its last blocks
// where the photo ends in a plain or smooth band whose every decision codes
// to zeros: such photos, sequential and progressive, are whole.
TEST(JpegFFmpegOnly, SoundArithmeticPhotosEndingInAPlainOrSmoothBandAreWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    // Plain colours, and ramps across and down (each block a level or more
    // from the last, or the same).
    for (int band = 0; band < 7; ++band)
        for (int plainRows : {8, 64, 200})
            for (bool progressive : {false, true}) {
                QImage picture = modeltest::detailedPicture(320, 240);
                const QRgb plain[] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(30, 90, 200)};
                for (int y = 240 - plainRows; y < 240; ++y)
                    for (int x = 0; x < 320; ++x) {
                        const int across = 20 + x * 200 / 320, down = 20 + y * 200 / 240, steps = 20 + x / 8 * 5;
                        picture.setPixel(x, y, band < 4 ? plain[band]
                                               : band == 4 ? qRgb(across, across, across)
                                               : band == 5 ? qRgb(down, 255 - down, 128)
                                                           : qRgb(steps, steps / 2, 200));
                    }
                modeltest::JpegCoding coding;
                coding.arithmetic = true;
                coding.progressive = progressive;
                const std::string path = written(dir, "plain" + std::to_string(n++) + ".jpg",
                                                 modeltest::encodeJpegWith(picture, coding));
                SCOPED_TRACE(path);
                EXPECT_STREQ(LVPictureWholenessText(LVCheckPictureFile(path.c_str()).state),
                             LVPictureWholenessText(W::Whole));
            }
}

} // namespace
