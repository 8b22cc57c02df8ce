// The JPEG decode a stop can end: the pixels Qt's reader gives, at every
// scale, part and turn, and a stop seen midway through either pass.
#include "DamagedPictures.h"
#include "ExifFixture.h"
#include "ImageCompare.h"
#include "LargePhotos.h"
#include "LVJpegDecode.h"
#include "LVResourceSupport.h"
#include "ModelTestSupport.h"
#include "TestSupport.h"

#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using modeltest::JpegCoding;

struct Coding {
    const char* name;
    JpegCoding coding;
};

std::vector<Coding> codings()
{
    JpegCoding progressive;
    progressive.progressive = true;
    JpegCoding unrefined = progressive;
    unrefined.lastRefinement = false;
    unrefined.chromaLastCoefficient = 20;
    JpegCoding grey;
    grey.chroma = JpegCoding::Chroma::Grey;
    JpegCoding cmyk;
    cmyk.cmyk = true;
    JpegCoding cmykProgressive = cmyk;
    cmykProgressive.progressive = true;
    JpegCoding perComponent;
    perComponent.scanPerComponent = true;
    JpegCoding arithmetic;
    arithmetic.arithmetic = true;
    arithmetic.restartRows = 3;
    return {{"baseline", {}},       {"progressive", progressive},          {"unrefined", unrefined},
            {"grey", grey},         {"cmyk", cmyk},                        {"cmykProgressive", cmykProgressive},
            {"perComponent", perComponent}, {"arithmetic", arithmetic}};
}

QImage qtReads(const std::string& path, QSize scaled = {}, QRect clip = {})
{
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(false);
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    if (!clip.isEmpty())
        reader.setClipRect(clip);
    return reader.read();
}

} // namespace

TEST(JpegDecode, GivesQtsPixelsForEveryCodingScaleAndPart)
{
    const std::string folder = zido::test::makeTempFolder("jpeg-decode");
    // Sides a multiple of 8 but not of 16: libjpeg's scales are exact, the
    // last colour blocks of 4:2:0 are partial.
    const QImage picture = modeltest::detailedPicture(328, 216);
    const QRect parts[] = {QRect(37, 21, 101, 77), QRect(300, 190, 28, 26), QRect(0, 0, 1, 1), QRect(0, 215, 328, 1)};
    for (const Coding& c : codings()) {
        SCOPED_TRACE(c.name);
        const std::string path = modeltest::writeBytes(folder, std::string(c.name) + ".jpg",
                                                       modeltest::encodeJpegWith(picture, c.coding));
        for (int reduction : {1, 2, 4, 8}) {
            SCOPED_TRACE(reduction);
            const LVJpegDecoded ours = LVDecodeJpegFile(path.c_str(), reduction, QRect(), nullptr);
            const QImage qt = qtReads(path, QSize(328 / reduction, 216 / reduction));
            ASSERT_FALSE(qt.isNull());
            ASSERT_EQ(ours.image.size(), qt.size()) << ours.error;
            EXPECT_EQ(ours.image.format(), qt.format());
            EXPECT_TRUE(ours.image == qt);
            EXPECT_FALSE(ours.stopped);
        }
        const QImage whole = qtReads(path);
        for (const QRect& part : parts) {
            const LVJpegDecoded ours = LVDecodeJpegFile(path.c_str(), 1, part, nullptr);
            EXPECT_TRUE(ours.image == whole.copy(part)) << part.x() << "," << part.y() << " " << ours.error;
        }
        // A part not inside the picture is refused, not read past its rows.
        EXPECT_TRUE(LVDecodeJpegFile(path.c_str(), 1, QRect(300, 200, 29, 10), nullptr).image.isNull());
    }
}

TEST(JpegDecode, ARoundedDownScaleAndEveryTurnAsQtShowsThem)
{
    const std::string folder = zido::test::makeTempFolder("jpeg-turns");
    // 301 x 203: a reduced side is rounded down, as the loader's callers
    // expect; Qt's reader resampled to that size, ours leaves off the last
    // partial pixel. Smooth shades, so a resampling shows only as rounding.
    QImage shades(301, 203, QImage::Format_RGB32);
    for (int y = 0; y < shades.height(); ++y)
        for (int x = 0; x < shades.width(); ++x)
            shades.setPixel(x, y, qRgb(x * 255 / 300, y * 255 / 202, (x + y) * 255 / 502));
    const std::string oddPath = modeltest::writeBytes(folder, "odd.jpg", modeltest::encodeJpegWith(shades, {}));
    for (int reduction : {2, 4, 8}) {
        QSize full;
        const QImage ours = LVLoadCGImageReduced(oddPath.c_str(), reduction, &full);
        const QImage qt = qtReads(oddPath, QSize(301 / reduction, 203 / reduction));
        ASSERT_EQ(ours.size(), qt.size()) << reduction;
        EXPECT_EQ(full, QSize(301, 203));
        // Within the shift of half a pixel of the smallest; a wrong row or
        // channel differs by tens.
        EXPECT_LE(zido::test::meanPixelDifference(ours, qt), 6.0) << reduction;
    }
    // Every EXIF orientation, at full size and reduced.
    const QImage wide = modeltest::detailedPicture(96, 64);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string path = folder + "/turn" + std::to_string(orientation) + ".jpg";
        ASSERT_TRUE(exiffix::writeJpegWithThumbnail(QString::fromStdString(path), wide, wide.scaled(24, 16),
                                                    orientation, 95));
        for (int reduction : {1, 2}) {
            QImageReader reader(QString::fromStdString(path));
            reader.setAutoTransform(true);
            reader.setScaledSize(QSize(96 / reduction, 64 / reduction));
            const QImage qt = reader.read();
            QSize full;
            const QImage ours = LVLoadCGImageReduced(path.c_str(), reduction, &full);
            EXPECT_TRUE(ours.convertToFormat(QImage::Format_RGB32) == qt.convertToFormat(QImage::Format_RGB32))
                << "orientation " << orientation << " at 1/" << reduction;
            EXPECT_EQ(full, orientation >= 5 ? QSize(64, 96) : QSize(96, 64));
        }
    }
}

TEST(JpegDecode, AStopIsSeenMidwayThroughEitherPass)
{
    // The file comes through a pipe: half of it, then the stop, then the
    // rest. The decode cannot have ended before the stop, and must see it
    // in the rows still to come rather than make the picture.
    const std::string folder = zido::test::makeTempFolder("jpeg-stop");
    // The rest written after the decoder left meets a closed pipe.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    const QImage picture = modeltest::detailedPicture(640, 480);
    JpegCoding progressive;
    progressive.progressive = true;
    const struct {
        const char* name;
        JpegCoding coding;
    } rows[] = {{"baseline, in the pass that makes the rows", {}},
                {"progressive, in the pass that reads the scans", progressive}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray bytes = modeltest::encodeJpegWith(picture, row.coding);
        ASSERT_GT(bytes.size(), 64 * 1024);
        const std::string pipe = folder + "/pipe.jpg";
        ::unlink(pipe.c_str());
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::atomic<bool> stop{false};
        LVJpegDecoded result;
        std::thread decoder([&] { result = LVDecodeJpegFile(pipe.c_str(), 1, QRect(), &stop); });
        const int fd = ::open(pipe.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const auto put = [fd](const char* data, qsizetype n) {
            while (n > 0) {
                const ssize_t w = ::write(fd, data, size_t(n));
                if (w <= 0)
                    return false;
                data += w;
                n -= w;
            }
            return true;
        };
        const qsizetype half = bytes.size() / 2;
        EXPECT_TRUE(put(bytes.constData(), half));
        stop = true;
        put(bytes.constData() + half, bytes.size() - half); // may end early once the decoder has left
        ::close(fd);
        decoder.join();
        EXPECT_TRUE(result.stopped);
        EXPECT_TRUE(result.image.isNull());
        EXPECT_TRUE(result.error.empty()) << result.error;
    }
    std::signal(SIGPIPE, oldPipe);
    // A file that is not a JPEG is named a failure, not a stop.
    const std::string text = modeltest::writeBytes(folder, "text.jpg", QByteArray("not a picture at all"));
    const LVJpegDecoded failed = LVDecodeJpegFile(text.c_str(), 1, QRect(), nullptr);
    EXPECT_FALSE(failed.stopped);
    EXPECT_TRUE(failed.image.isNull());
    EXPECT_FALSE(failed.error.empty());
}

// A decode that takes seconds says in the log when it began and how it
// ended, so a slow show or quit is traced to it; a small one says nothing.
TEST(JpegDecode, ALargeDecodeLogsItsStartAndItsEnd)
{
    const std::string folder = zido::test::makeTempFolder("jpeg-log");
    const std::string large = folder + "/large-45mp.jpg";
    ASSERT_TRUE(modeltest::writeLargeJpeg(large, 8256, 5504));
    const std::string small =
        modeltest::writeBytes(folder, "small.jpg", modeltest::encodeJpegWith(modeltest::detailedPicture(64, 48), {}));
    const struct {
        const char* what;
        std::string path;
        bool raised; // the stop raised before the decode
        int began, ended;
    } rows[] = {
        {"a large photo decoded", large, false, 1, 1},
        {"a large photo stopped before its start", large, true, 0, 0},
        {"a small photo", small, false, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        modeltest::LogCapture log;
        std::atomic<bool> stop{row.raised};
        const LVJpegDecoded decoded = LVDecodeJpegFile(row.path.c_str(), 8, QRect(), &stop);
        EXPECT_EQ(decoded.image.isNull(), row.raised);
        EXPECT_EQ(log.count("decoding picture " + row.path + " (8256 x 5504 at 1/8) began"), row.began);
        EXPECT_EQ(log.count("decoding picture " + row.path + " ended"), row.ended);
        EXPECT_EQ(log.count("decoding picture"), row.began + row.ended);
    }
}
