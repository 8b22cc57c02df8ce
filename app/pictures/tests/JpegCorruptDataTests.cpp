// One-byte changes of a photo's coded data, classified by the picture check
// against libjpeg's own warnings and against how much of the picture libjpeg
// then shows garbled. libjpeg, given the whole file at once, decodes on a fast
// path that takes a bad code as a zero and a marker in the data as zeros
// without a word; given a byte at a time it never takes that path and warns
// of both. The check tells what the careful read tells: data that does not
// decode to its blocks (a bad code, a scan whose data ends before its blocks,
// restart markers out of turn, bytes left over after a scan's or an
// interval's blocks) is damaged; stray bytes between segments are not.
#include "CorruptJpegRows.h"
#include "DamagedPictures.h"
#include "LVPictureLoader.h"
#include "LVPictureReader.h"
#include "LVPictureWholeFormats.h"
#include "LibjpegReadThrough.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

using W = LVPictureWholeness;
using modeltest::JpegCoding;
using modeltest::firstScanData;

W check(const QByteArray& bytes)
{
    QByteArray held = bytes;
    QBuffer device(&held);
    device.open(QIODevice::ReadOnly);
    LVPictureReader reader(&device, nullptr);
    return LVWalkJpeg(reader).state;
}

// The share of 8 x 8 blocks whose pixels differ from the intact picture's by
// more than the coding's own error: what a viewer shows garbled.
double garbled(const QImage& intact, const QImage& changed)
{
    if (changed.isNull() || changed.size() != intact.size())
        return 1.0;
    int blocks = 0, bad = 0;
    const int bytes = intact.depth() / 8;
    for (int by = 0; by < intact.height(); by += 8)
        for (int bx = 0; bx < intact.width(); bx += 8) {
            long long diff = 0, n = 0;
            for (int y = by; y < std::min(by + 8, intact.height()); ++y) {
                const uchar* a = intact.constScanLine(y);
                const uchar* b = changed.constScanLine(y);
                for (int x = bx * bytes; x < std::min(bx + 8, intact.width()) * bytes; ++x, ++n)
                    diff += std::abs(int(a[x]) - int(b[x]));
            }
            ++blocks;
            bad += diff > 6 * n;
        }
    return double(bad) / blocks;
}

QByteArray photo(JpegCoding coding)
{
    return modeltest::encodeJpegWith(modeltest::detailedPicture(640, 480), coding);
}

struct Row {
    const char* name;
    QByteArray bytes;
    W expected;
    bool fastReadWarns;    // libjpeg given the file at once warns of its data
    bool carefulReadWarns; // libjpeg given a byte at a time does
    double leastGarbled, mostGarbled;
};

TEST(JpegCorruptData, TheCheckTellsDataThatDoesNotDecodeToItsBlocksFromStrayBytes)
{
    JpegCoding baselineCoding;
    const QByteArray baseline = photo(baselineCoding);
    JpegCoding restartCoding;
    restartCoding.restartRows = 1;
    const QByteArray restarts = photo(restartCoding);
    const QImage intact = libjpegRead(baseline, 1).picture;
    const QImage intactRestarts = libjpegRead(restarts, 1).picture;
    ASSERT_FALSE(intact.isNull());
    const int data = firstScanData(baseline);
    auto changed = [](QByteArray bytes, int at, int value) {
        bytes[at] = char(value);
        return bytes;
    };
    auto inserted = [](QByteArray bytes, int at, const QByteArray& what) { return bytes.insert(at, what); };
    const int eoi = int(baseline.size()) - 2;
    const int restart = int(restarts.indexOf("\xFF\xD3"));
    const std::vector<Row> rows = {
        // A code no table holds (sixteen one bits) a third into the data:
        // libjpeg's fast path takes it as a zero and goes on out of step.
        {"a bad code", inserted(baseline, data + (eoi - data) / 3, QByteArray("\xFF\x00\xFF\x00", 4)), W::Damaged,
         false, true, 0.1, 1.0},
        // A marker a third into the data: the scan ends there, before its
        // blocks, and its rest follows as stray bytes.
        {"a scan ending before its blocks", inserted(baseline, data + (eoi - data) / 3, QByteArray("\xFF\xD9", 2)),
         W::Damaged, true, true, 0.1, 1.0},
        {"restart markers out of turn", changed(restarts, restart + 1, 0xD5), W::Damaged, true, true, 0.0, 0.2},
        // Bytes other than fill between an interval's last block and its
        // restart marker: libjpeg skips them, warning of them, and so of its
        // data (zeros there are fill, stray).
        {"bytes left over after an interval's last block", inserted(restarts, restart, QByteArray("\x12\x34", 2)),
         W::Damaged, false, false, 0.0, 0.0},
        // A changed value that keeps every code in step: the data decodes to
        // its blocks, so nothing tells it, though every later block of its
        // colour shows brighter or darker.
        {"a DC value changed in step", changed(baseline, data, uchar(baseline[data]) ^ 0x01), W::Whole, false, false,
         0.1, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LibjpegRead fast = libjpegRead(row.bytes);
        const LibjpegRead careful = libjpegRead(row.bytes, 8, true);
        ASSERT_FALSE(fast.failed) << fast.error;
        EXPECT_EQ(fast.warnedOfData, row.fastReadWarns);
        EXPECT_EQ(careful.warnedOfData, row.carefulReadWarns);
        const bool withRestarts = row.bytes.contains("\xFF\xD0");
        const double shown = garbled(withRestarts ? intactRestarts : intact, libjpegRead(row.bytes, 1).picture);
        EXPECT_GE(shown, row.leastGarbled);
        EXPECT_LE(shown, row.mostGarbled);
        EXPECT_EQ(!careful.readsClean(), row.expected == W::Damaged) << careful.codedDataWords;
        EXPECT_EQ(int(check(row.bytes)), int(row.expected)) << LVPictureWholenessText(check(row.bytes));
    }

}

// Byte changes across the coded data of photos of each kind the check reads,
// held both ways: every file the check takes libjpeg's careful read takes
// too, and every file libjpeg reads without a word that the check refuses
// decodes to another picture than the intact one's (its blocks ended inside
// the coded data). It finds broken files libjpeg's fast read passes. Those
// left to libjpeg's read-through (stray bytes between header segments) are
// judged as carefully as those the code walk takes. What it takes garbled is
// only what no reader can tell: values changed with every code still in step.
TEST(JpegCorruptData, TheCheckFindsWholeWhatLibjpegsCarefulReadDoes)
{
    JpegCoding progressiveCoding;
    progressiveCoding.progressive = true;
    JpegCoding restartCoding;
    restartCoding.restartRows = 1;
    JpegCoding greyCoding;
    greyCoding.chroma = JpegCoding::Chroma::Grey;
    JpegCoding progressiveRestartCoding = progressiveCoding;
    progressiveRestartCoding.restartRows = 1;
    // Zeros at a restart and bytes libjpeg takes silently at the end (it
    // takes none at the end of some photos, which is why the size): only
    // the scan's end is left to libjpeg's read-through.
    auto restartFillAndEndBytes = [](const JpegCoding& coding) {
        const QByteArray jpeg = modeltest::encodeJpegWith(modeltest::detailedPicture(320, 240), coding);
        return modeltest::fillAtRestartAndBytesAtEnd(jpeg, QByteArray(8, '\0'), modeltest::silentBeforeEnd(jpeg));
    };
    const struct {
        const char* name;
        QByteArray jpeg;
    } photos[] = {
        {"baseline", photo({})},
        {"progressive", photo(progressiveCoding)},
        {"a restart every row", photo(restartCoding)},
        {"grey", photo(greyCoding)},
        {"FFmpeg 4:2:2", modeltest::ffmpegPhoto()},
        {"FFmpeg 4:4:4", modeltest::ffmpegJpeg("yuvj444p")},
        {"stray header bytes", modeltest::afterFirstSegment(photo({}), QByteArray("\x01\x02\x03", 3))},
        {"restarts, fill, end bytes", restartFillAndEndBytes(restartCoding)},
        {"progressive restarts, fill, end bytes", restartFillAndEndBytes(progressiveRestartCoding)},
    };
    int variants = 0, fastWhole = 0, checkWhole = 0;
    for (const auto& [name, jpeg] : photos) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(jpeg.isEmpty());
        const QImage before = libjpegRead(jpeg, 1).picture;
        // Stray header bytes.
        const int intactWarnings = libjpegCarefulReadWithoutFill(jpeg).corruptWarnings;
        const int from = firstScanData(jpeg), to = int(jpeg.size()) - 2;
        int warned = 0, bytesOver = 0, taken = 0, brokenTaken = 0, garbledTaken = 0, silentRefused = 0;
        for (int i = 0; i < 40; ++i) {
            const int at = from + int((long long)(to - from) * i / 40);
            for (int flip : {0x01, 0x5A}) {
                SCOPED_TRACE(std::to_string(at) + " ^ " + std::to_string(flip));
                QByteArray bytes = jpeg;
                bytes[at] = char(uchar(jpeg[at]) ^ flip);
                const LibjpegRead careful = libjpegCarefulRead(bytes);
                // Fill after a scan's padded end (FFmpeg's 4:4:4 ends so) is
                // no warning of its data: read without it.
                const LibjpegRead judged = libjpegCarefulReadWithoutFill(bytes);
                const W state = check(bytes);
                const bool whole = state == W::Whole;
                const QImage shown = libjpegRead(bytes, 1).picture;
                if (whole) {
                    EXPECT_TRUE(judged.readsClean()) << judged.error << judged.codedDataWords;
                } else if (careful.readsClean() && !jpeg.contains("\xFF\xC2")) {
                    // (A progressive refinement's coefficient past its band is
                    // set on the block's last one, which may hold that value.)
                    EXPECT_FALSE(shown == before) << "refused, though it decodes as the intact file";
                }
                warned += !careful.readsClean();
                bytesOver += careful.codedDataWords.find("extraneous") != std::string::npos;
                taken += whole;
                brokenTaken += whole && !judged.readsClean();
                silentRefused += !whole && careful.readsClean();
                ++variants;
                fastWhole += libjpegRead(bytes).whole();
                checkWhole += whole;
                const bool garbledWhole = whole && garbled(before, shown) > 0.1;
                garbledTaken += garbledWhole;
                // Taken garbled only with every code in step: no reader tells it.
                if (garbledWhole) {
                    EXPECT_TRUE(judged.readsClean() && judged.corruptWarnings == intactWarnings);
                }
            }
        }
        std::printf("%-20s 80 changed: libjpeg's careful read warns of %d (%d bytes left over); the check takes %d, "
                    "%d of them warned of; %d taken garbled in more than a tenth of their blocks, codes in step; "
                    "%d refused that libjpeg reads without a word, blocks ending inside the data\n",
                    name, warned, bytesOver, taken, brokenTaken, garbledTaken, silentRefused);
    }
    std::printf("%d changed photos: libjpeg's fast read finds %d whole, the check %d\n", variants, fastWhole,
                checkWhole);
    EXPECT_LT(checkWhole, fastWhole);
}

// Fill before any one restart marker of a photo with a restart every row,
// baseline and progressive, and before its end marker bytes that are no
// fill: whole, libjpeg's picture the original's, where libjpeg takes those
// bytes silently; damaged where it warns of them. Fill libjpeg takes into
// its bit buffer at a restart is counted only at its next marker read, maybe
// past the scan: it is never counted with the bytes after the scan's end.
TEST(JpegCorruptData, FillAtAnyRestartIsStrayWhenOnlyTheScansEndIsLeftToLibjpeg)
{
    JpegCoding restartCoding;
    restartCoding.restartRows = 1;
    JpegCoding progressiveRestartCoding = restartCoding;
    progressiveRestartCoding.progressive = true;
    const QImage picture = modeltest::detailedPicture(320, 240);
    const QByteArray fills[] = {QByteArray(1, '\0'), QByteArray(2, '\0'), QByteArray(8, '\0'),
                                QByteArray("\x00\xFF\x00\xFF\xFF", 5)};
    const QByteArray text("text no encoder pads with, before the end");
    for (const JpegCoding& coding : {restartCoding, progressiveRestartCoding}) {
        SCOPED_TRACE(coding.progressive ? "progressive" : "baseline");
        const QByteArray jpeg = modeltest::encodeJpegWith(picture, coding);
        const QByteArray atEnd = modeltest::silentBeforeEnd(jpeg);
        ASSERT_FALSE(atEnd.isEmpty());
        const QImage original = libjpegRead(jpeg, 1).picture;
        int restarts = 0, refused = 0, otherPicture = 0, textTaken = 0;
        std::string first;
        for (int at = firstScanData(jpeg); at + 1 < jpeg.size(); ++at) {
            if (uchar(jpeg[at]) != 0xFF || (uchar(jpeg[at + 1]) & 0xF8) != 0xD0)
                continue;
            ++restarts;
            for (const QByteArray& fill : fills) {
                QByteArray bytes = jpeg;
                bytes.insert(at, fill);
                QByteArray withText = bytes;
                bytes.insert(bytes.size() - 2, atEnd);
                withText.insert(withText.size() - 2, text);
                const bool whole = check(bytes) == W::Whole;
                refused += !whole;
                otherPicture += libjpegRead(bytes, 1).picture != original;
                textTaken += check(withText) != W::Damaged;
                if (first.empty() && !whole)
                    first = std::to_string(fill.size()) + " bytes of fill at " + std::to_string(at) + ": "
                            + LVPictureWholenessText(check(bytes));
            }
        }
        EXPECT_GT(restarts, 10);
        EXPECT_EQ(refused, 0) << first;
        EXPECT_EQ(otherPicture, 0);
        EXPECT_EQ(textTaken, 0);
    }
}

// Byte changes across the headers (tables, frame, scan headers) of a baseline
// and a progressive photo: what libjpeg refuses is never taken, and is
// damaged unless it is a coding libjpeg does not decode (the loader's other
// decoders then decide).
TEST(JpegCorruptData, HeaderChangesLibjpegRefusesAreDamaged)
{
    JpegCoding progressiveCoding;
    progressiveCoding.progressive = true;
    const QImage small = modeltest::detailedPicture(64, 48);
    for (const QByteArray& jpeg :
         {modeltest::encodeJpegWith(small, {}), modeltest::encodeJpegWith(small, progressiveCoding)}) {
        int changes = 0, refused = 0, unchecked = 0;
        std::set<std::string> uncheckedWords;
        // Every byte before the first scan's data, and every later segment's.
        for (int at = 2; at < int(jpeg.size()) - 2; ++at) {
            if (at >= firstScanData(jpeg) && jpeg.lastIndexOf("\xFF\xDA", at) < jpeg.lastIndexOf("\xFF\xC4", at))
                ; // a table segment between scans
            else if (at >= firstScanData(jpeg))
                continue;
            for (int flip : {0x01, 0x5A}) {
                QByteArray bytes = jpeg;
                bytes[at] = char(uchar(jpeg[at]) ^ flip);
                const LibjpegRead careful = libjpegCarefulRead(bytes);
                if (!careful.failed)
                    continue;
                SCOPED_TRACE(std::to_string(at) + " ^ " + std::to_string(flip) + ": " + careful.error);
                const W state = check(bytes);
                ++refused;
                EXPECT_NE(int(state), int(W::Whole));
                if (state == W::Unchecked) {
                    ++unchecked;
                    uncheckedWords.insert(careful.error);
                }
            }
            ++changes;
        }
        std::printf("%s: %d header bytes changed twice; libjpeg refuses %d, the check leaves %d to other decoders:",
                    jpeg.contains("\xFF\xC2") ? "progressive" : "baseline", changes, refused, unchecked);
        for (const std::string& words : uncheckedWords)
            std::printf(" \"%s\"", words.c_str());
        std::printf("\n");
        for (const std::string& words : uncheckedWords)
            EXPECT_TRUE(words.find("Unsupported JPEG process") != std::string::npos
                        || words.find("Unsupported JPEG data precision 12") != std::string::npos)
                << words;
    }
}

// Damaged and sound JPEGs of every kind the check once took or left to
// another decoder, through the check and the loader: each verdict is
// libjpeg's careful read of the same bytes, but where the scan's own end
// says otherwise (fill after a padded end is whole, blocks ending off the
// padding are damaged). A whole one loads, the same picture as its file
// without stray bytes; a damaged one does not.
TEST(JpegCorruptData, EachRowIsWhatTheScansOwnEndSays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto written = [&dir](const std::string& name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromStdString(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path.toStdString();
    };
    for (const modeltest::CorruptJpegRow& row : modeltest::corruptJpegRows()) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.bytes.isEmpty()) << "the change the row needs was not found";
        const LibjpegRead careful = libjpegCarefulRead(row.bytes);
        EXPECT_EQ(!careful.readsClean(), row.libjpegWarns()) << careful.error << careful.codedDataWords;
        const std::string path = written(row.file, row.bytes);
        const LVPictureFileCheck checked = LVCheckPictureFile(path.c_str());
        EXPECT_STREQ(LVPictureWholenessText(checked.state), LVPictureWholenessText(row.damaged ? W::Damaged : W::Whole));
        const QImage loaded = LVLoadCGImage(path.c_str());
        EXPECT_EQ(loaded.isNull(), row.damaged);
        if (!row.original.isEmpty()) {
            const QImage original = LVLoadCGImage(written("original-" + row.file, row.original).c_str());
            ASSERT_FALSE(original.isNull());
            EXPECT_TRUE(loaded == original) << "the picture differs from its file's without stray bytes";
        }
    }
}

} // namespace
