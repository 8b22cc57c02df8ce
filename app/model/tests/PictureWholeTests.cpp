// The whole-file check of picture files: every type the import takes, cut,
// damaged, or lacking only its end marker; what it costs on a huge file; and
// the loader, which shows no broken picture.
#include "DamagedPictures.h"
#include "LVPictureWhole.h"
#include "LVPictureWholeFormats.h"
#include "LVResourceSupport.h"
#include "ModelTestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace {

using W = LVPictureWholeness;

TEST(PictureWhole, EveryTypeCutDamagedOrLackingOnlyItsEndMarker)
{
    const std::string folder = zido::test::makeTempFolder("whole");
    const QImage picture = modeltest::detailedPicture(320, 240);
    for (const modeltest::DamagedPicture& d : modeltest::damagedPictures(picture)) {
        SCOPED_TRACE(d.name);
        ASSERT_FALSE(d.bytes.isEmpty());
        const std::string path = modeltest::writeBytes(folder, d.name, d.bytes);
        const LVPictureFileCheck check = LVCheckPictureFile(path.c_str());
        const W expected = d.whole ? W::Whole : d.damaged ? W::Damaged : W::CutOff;
        EXPECT_EQ(int(check.state), int(expected)) << LVPictureWholenessText(check.state);
        if (d.whole && std::string(check.format) != "webp") {
            EXPECT_EQ(check.declared, d.size.isValid() ? d.size : picture.size());
        }
        // JPEG and PNG are known good from their structure alone.
        const std::string format = check.format;
        EXPECT_EQ(check.structureChecked, d.whole && (format == "jpeg" || format == "png"));
        EXPECT_EQ(LVPictureFileIsCutOff(path.c_str()), expected == W::CutOff);
    }
    struct Odd {
        const char* name;
        QByteArray bytes;
        W state;
    };
    const Odd odd[] = {
        {"text.png", QByteArray("not a picture at all, but long enough"), W::Unchecked},
        {"empty.jpg", QByteArray(), W::Unchecked},
        {"only-start.jpg", QByteArray("\xFF\xD8", 2), W::CutOff},
        {"no-picture.png", modeltest::encodePicture(picture, "png").left(33), W::CutOff},
    };
    for (const Odd& o : odd) {
        SCOPED_TRACE(o.name);
        const std::string path = modeltest::writeBytes(folder, o.name, o.bytes);
        EXPECT_EQ(int(LVCheckPictureFile(path.c_str()).state), int(o.state));
    }
    EXPECT_EQ(int(LVCheckPictureFile((folder + "/missing.jpg").c_str()).state), int(W::Unreadable));
    EXPECT_EQ(int(LVCheckPictureFile(folder.c_str()).state), int(W::Unreadable)); // a folder
}

// A 2 GB sparse file that starts as a 12-megapixel JPEG: read only as far as
// its picture could reach, in little memory, and stopped at once on request.
TEST(PictureWhole, AHugeSparseFileIsReadBoundedAndStops)
{
    const std::string folder = zido::test::makeTempFolder("sparse");
    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(qRgb(90, 120, 150));
    const QByteArray jpeg = modeltest::encodePicture(big, "jpeg");
    const int scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(scan, 0);
    const std::string path = modeltest::writeBytes(folder, "huge.jpg", jpeg.left(scan + 20));
    ASSERT_EQ(::truncate(path.c_str(), 2LL * 1024 * 1024 * 1024), 0);

    const long peakBefore = modeltest::peakMegabytes();
    QElapsedTimer clock;
    clock.start();
    const LVPictureFileCheck check = LVCheckPictureFile(path.c_str());
    const qint64 ms = clock.elapsed();
    std::printf("2 GB sparse JPEG: %s in %lld ms, peak memory grew by %ld MB\n", LVPictureWholenessText(check.state),
                static_cast<long long>(ms), modeltest::peakMegabytes() - peakBefore);
    EXPECT_EQ(int(check.state), int(W::Damaged)); // coded data longer than 12 MP can take
    EXPECT_LT(ms, 5000);
    EXPECT_LT(modeltest::peakMegabytes() - peakBefore, 20);

    std::atomic<bool> stop{true};
    clock.restart();
    EXPECT_EQ(int(LVCheckPictureFile(path.c_str(), &stop).state), int(W::Stopped));
    EXPECT_LT(clock.elapsed(), 500);
    ::unlink(path.c_str());
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A crafted progressive JPEG of ten thousand empty scans over a 64-megapixel
// frame, without an end marker: each scan would cost its decoder a pass over
// every block. Refused by its count of scans, at once and in little memory.
TEST(PictureWhole, ManyScansAreRefusedAtOnce)
{
    const std::string folder = zido::test::makeTempFolder("scans");
    const QByteArray bytes = modeltest::manyScanJpeg(8192, 10000);
    const std::string path = modeltest::writeBytes(folder, "many-scans.jpg", bytes);
    const long peakBefore = modeltest::peakMegabytes();
    const double cpuBefore = threadCpuSeconds();
    const LVPictureFileCheck check = LVCheckPictureFile(path.c_str());
    const double cpu = threadCpuSeconds() - cpuBefore;
    std::printf("%d KB JPEG of 10000 scans: %s in %.3f s of CPU, peak memory grew by %ld MB\n", int(bytes.size() / 1024),
                LVPictureWholenessText(check.state), cpu, modeltest::peakMegabytes() - peakBefore);
    EXPECT_EQ(int(check.state), int(W::Damaged));
    EXPECT_LT(cpu, 2.0); // a pass over its scans took a minute
    EXPECT_LT(modeltest::peakMegabytes() - peakBefore, 20);
    EXPECT_TRUE(LVLoadCGImageReduced(path.c_str(), 8).isNull());

    std::atomic<bool> stop{true};
    EXPECT_EQ(int(LVCheckPictureFile(path.c_str(), &stop).state), int(W::Stopped));

    // Raised once the file is read: all of it is in the reader's one window
    // by then, so only a look between scans sees it.
    struct StopOnRead : QBuffer {
        std::atomic<bool>* flag = nullptr;
        qint64 readData(char* data, qint64 n) override
        {
            flag->store(true);
            return QBuffer::readData(data, n);
        }
    };
    QByteArray held = bytes;
    StopOnRead device;
    device.setBuffer(&held);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    std::atomic<bool> raised{false};
    device.flag = &raised;
    LVPictureReader reader(&device, &raised);
    EXPECT_EQ(int(LVWalkJpeg(reader).state), int(W::Stopped));
    EXPECT_TRUE(raised.load());
}

// A progressive JPEG without its end marker whose scans are all there is
// decoded to see whether their data is: through coefficients of the whole
// picture. A frame far larger than its scans could code (the ten scans of a
// 16 x 16 picture, in a frame of side x side) is damaged before any of that
// is allocated, with or without its end marker.
TEST(PictureWhole, AProgressiveFileClaimingMoreThanItHoldsIsDamagedBeforeDecoding)
{
    const std::string folder = zido::test::makeTempFolder("progressive");
    for (int side : {4096, 8192, 14000}) {
        for (bool endMarker : {false, true}) {
            SCOPED_TRACE(testing::Message() << side << (endMarker ? " with" : " without") << " its end marker");
            QByteArray bytes = modeltest::manyScanJpeg(side, 0);
            if (endMarker)
                bytes += QByteArray("\xFF\xD9", 2);
            const std::string path = modeltest::writeBytes(folder, "corner.jpg", bytes);
            const long peakBefore = modeltest::peakMegabytes();
            const LVPictureFileCheck check = LVCheckPictureFile(path.c_str());
            std::printf("progressive %d x %d in %d bytes: %s, peak memory grew by %ld MB\n", side, side,
                        int(bytes.size()), LVPictureWholenessText(check.state),
                        modeltest::peakMegabytes() - peakBefore);
            EXPECT_EQ(int(check.state), int(W::Damaged));
            EXPECT_LT(modeltest::peakMegabytes() - peakBefore, 20);
        }
    }
}

// A TIFF whose one strip is a JPEG stream: the stream must be all there, even
// where the directory's byte count fits the file.
TEST(PictureWhole, JpegStripsOfATiffAreWalked)
{
    const std::string folder = zido::test::makeTempFolder("jpegtiff");
    const QImage picture = modeltest::detailedPicture(64, 48);
    const QByteArray jpeg = modeltest::encodePicture(picture, "jpeg");
    const QByteArray tiff = modeltest::jpegInTiff(jpeg, picture.size());
    struct Row {
        const char* name;
        QByteArray bytes;
        W state;
        bool directoryRead;
    };
    const Row rows[] = {
        {"whole.tif", tiff, W::Whole, true},
        {"file-cut.tif", tiff.left(tiff.size() / 2), W::CutOff, false},
        {"strip-cut.tif", modeltest::jpegInTiff(jpeg.left(jpeg.size() / 2), picture.size()), W::CutOff, true},
        {"strip-without-end-marker.tif", modeltest::jpegInTiff(jpeg.left(jpeg.size() - 2), picture.size()), W::CutOff, true},
        {"strip-not-jpeg.tif", modeltest::jpegInTiff(QByteArray(jpeg.size(), '\x42'), picture.size()), W::Damaged, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = modeltest::writeBytes(folder, row.name, row.bytes);
        const LVPictureFileCheck check = LVCheckPictureFile(path.c_str());
        EXPECT_EQ(int(check.state), int(row.state)) << LVPictureWholenessText(check.state);
        EXPECT_EQ(check.declared, row.directoryRead ? picture.size() : QSize());
    }
}

// The loader shows no part of a broken file: cut, damaged or gone, the
// picture is null (a slide shows black) and the log names it once.
TEST(PictureWhole, TheLoaderRefusesBrokenFilesAndLogsThemOnce)
{
    const std::string folder = zido::test::makeTempFolder("loader");
    const QImage picture = modeltest::detailedPicture(320, 240);
    modeltest::LogCapture log;
    for (const modeltest::DamagedPicture& d : modeltest::damagedPictures(picture)) {
        SCOPED_TRACE(d.name);
        const std::string path = modeltest::writeBytes(folder, d.name, d.bytes);
        const QSize size = d.size.isValid() ? d.size : picture.size();
        for (int reduction : {1, 2, 1}) {
            const QImage loaded = LVLoadCGImageReduced(path.c_str(), reduction);
            EXPECT_EQ(loaded.isNull(), !d.whole);
            if (d.whole) {
                EXPECT_EQ(loaded.size(), size / reduction);
            }
        }
        if (!d.whole) {
            EXPECT_EQ(log.count(d.name + " is " + (d.damaged ? "damaged" : "cut off")), 1);
        }
    }
}

// Files only FFmpeg's decoders may read: loaded at the size that decoder
// gives (the conversion into the picture's packed rows runs through a padded
// frame), or not at all and named in the log; never a fault.
TEST(PictureWhole, FilesOnlyTheFallbackDecoderReadsLoadOrAreNamed)
{
    const std::string folder = zido::test::makeTempFolder("fallback");
    modeltest::LogCapture log;
    const std::vector<modeltest::DamagedPicture> pictures = modeltest::fallbackPictures();
    ASSERT_EQ(pictures.size(), 3u);
    for (const modeltest::DamagedPicture& d : pictures) {
        SCOPED_TRACE(d.name);
        const std::string path = modeltest::writeBytes(folder, d.name, d.bytes);
        for (int reduction : {1, 2}) {
            QSize full;
            const QImage loaded = LVLoadCGImageReduced(path.c_str(), reduction, &full);
            std::printf("%s at 1/%d: %s %dx%d\n", d.name.c_str(), reduction, loaded.isNull() ? "not loaded" : "loaded",
                        loaded.width(), loaded.height());
            if (loaded.isNull()) {
                EXPECT_TRUE(log.contains(d.name)) << "named in the log";
                continue;
            }
            EXPECT_FALSE(d.damaged);
            EXPECT_EQ(full.height(), 126);
            EXPECT_EQ(loaded.size(), QSize(std::max(1, full.width() / reduction), 126 / reduction));
        }
    }
}

} // namespace
