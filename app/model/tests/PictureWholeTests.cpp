// The whole-file check of picture files: every type the import takes, cut,
// damaged, or lacking only its end marker; what it costs on a huge file; and
// the loader, which shows no broken picture.
#include "DamagedPictures.h"
#include "LVPictureWhole.h"
#include "LVResourceSupport.h"
#include "ModelTestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>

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
            EXPECT_EQ(check.declared, picture.size());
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
        for (int reduction : {1, 2, 1}) {
            const QImage loaded = LVLoadCGImageReduced(path.c_str(), reduction);
            EXPECT_EQ(loaded.isNull(), !d.whole);
            if (d.whole) {
                EXPECT_EQ(loaded.size(), picture.size() / reduction);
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
