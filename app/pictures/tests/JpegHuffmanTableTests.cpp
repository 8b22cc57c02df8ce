// Huffman tables whose counts overfill their code lengths, as libjpeg refuses
// them ("Bogus Huffman table definition"), through the code walk, the picture
// check and the JPEG decode the loader uses: none of them reads or writes
// outside its memory, and each verdict is libjpeg's own. libjpeg refuses such
// a table only when a scan uses it, so a file that merely defines one, or
// defines one and then replaces it before its scan, is whole.
#include "DamagedPictures.h"
#include "LVJpegDecode.h"
#include "LVJpegEntropyWalk.h"
#include "LVPictureReader.h"
#include "LVPictureWhole.h"
#include "LVPictureWholeFormats.h"
#include "LibjpegReadThrough.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using W = LVPictureWholeness;

// Code counts for lengths 1 to 16.
using Counts = std::array<int, 16>;

// Overfull at length 1: both one-bit codes, the second all ones.
Counts overfullAt1() { Counts c{}; c[0] = 2; return c; }
// One one-bit code, then 200 of 8 bits where 128 are left.
Counts overfullAt8() { Counts c{}; c[0] = 1; c[7] = 200; return c; }
// A code of each length to 15, then two of 16 bits where one is left.
Counts overfullAt16()
{
    Counts c{};
    for (int l = 0; l < 15; ++l)
        c[size_t(l)] = 1;
    c[15] = 2;
    return c;
}
// 255 codes of one bit.
Counts oneBit255() { Counts c{}; c[0] = 255; return c; }

// A DHT segment defining one table: class 0 (DC) or 1 (AC), slot 0..3.
QByteArray dht(int cls, int slot, const Counts& counts)
{
    QByteArray body;
    body.append(char(cls << 4 | slot));
    int n = 0;
    for (int c : counts) {
        body.append(char(c));
        n += c;
    }
    for (int i = 0; i < n; ++i)
        body.append(char(cls ? (i % 16) << 4 | (1 + i % 10) : i % 12)); // DC sizes stay at most 11
    QByteArray segment("\xFF\xC4", 2);
    segment.append(char((body.size() + 2) >> 8));
    segment.append(char((body.size() + 2) & 0xFF));
    return segment + body;
}

enum class Where { BeforeTheScan, AfterSoiRedefinedLater };

QByteArray withTable(const QByteArray& jpeg, const QByteArray& segment, Where where)
{
    QByteArray out = jpeg;
    out.insert(where == Where::BeforeTheScan ? int(jpeg.indexOf("\xFF\xDA")) : 2, segment);
    return out;
}

LVEntropyWalkResult walk(const QByteArray& bytes)
{
    QByteArray held = bytes;
    QBuffer device(&held);
    device.open(QIODevice::ReadOnly);
    LVPictureReader reader(&device, nullptr);
    return LVWalkJpegEntropy(reader, 0, held.size());
}

struct Row {
    const char* name;
    int cls;
    int slot;
    Counts counts;
    Where where;
    bool used; // a scan of the file uses the slot after this definition
};

TEST(JpegHuffmanTables, OverfullTablesAreRefusedAsLibjpegRefusesThemAndNothingReadsOrWritesOutside)
{
    modeltest::JpegCoding coding; // baseline 4:2:0: slots 0 and 1 of each class
    const QByteArray jpeg = modeltest::encodeJpegWith(modeltest::detailedPicture(64, 48), coding);
    ASSERT_TRUE(libjpegRead(jpeg).whole());
    const std::vector<Row> rows = {
        {"DC overfull at 1, used", 0, 0, overfullAt1(), Where::BeforeTheScan, true},
        {"DC overfull at 8, used", 0, 0, overfullAt8(), Where::BeforeTheScan, true},
        {"DC overfull at 16, used", 0, 1, overfullAt16(), Where::BeforeTheScan, true},
        {"DC 255 one-bit codes, used", 0, 0, oneBit255(), Where::BeforeTheScan, true},
        {"AC overfull at 1, used", 1, 0, overfullAt1(), Where::BeforeTheScan, true},
        {"AC overfull at 8, used", 1, 1, overfullAt8(), Where::BeforeTheScan, true},
        {"AC overfull at 16, used", 1, 0, overfullAt16(), Where::BeforeTheScan, true},
        {"AC 255 one-bit codes, used", 1, 0, oneBit255(), Where::BeforeTheScan, true},
        {"DC overfull at 1, unused slot", 0, 3, overfullAt1(), Where::BeforeTheScan, false},
        {"DC overfull at 8, unused slot", 0, 2, overfullAt8(), Where::BeforeTheScan, false},
        {"DC overfull at 16, unused slot", 0, 3, overfullAt16(), Where::BeforeTheScan, false},
        {"DC 255 one-bit codes, unused slot", 0, 3, oneBit255(), Where::BeforeTheScan, false},
        {"AC overfull at 1, unused slot", 1, 2, overfullAt1(), Where::BeforeTheScan, false},
        {"AC overfull at 8, unused slot", 1, 3, overfullAt8(), Where::BeforeTheScan, false},
        {"AC overfull at 16, unused slot", 1, 3, overfullAt16(), Where::BeforeTheScan, false},
        {"AC 255 one-bit codes, unused slot", 1, 2, oneBit255(), Where::BeforeTheScan, false},
        {"DC 255 one-bit codes, replaced before its scan", 0, 0, oneBit255(), Where::AfterSoiRedefinedLater, false},
        {"AC overfull at 8, replaced before its scan", 1, 1, overfullAt8(), Where::AfterSoiRedefinedLater, false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray bytes = withTable(jpeg, dht(row.cls, row.slot, row.counts), row.where);
        const LibjpegRead libjpeg = libjpegRead(bytes);
        // libjpeg's own verdict is what the row says.
        EXPECT_EQ(libjpeg.whole(), !row.used) << libjpeg.error;
        if (row.used) {
            EXPECT_NE(libjpeg.error.find("Bogus Huffman table"), std::string::npos) << libjpeg.error;
        }

        // The walk alone: whole only where libjpeg is.
        const LVEntropyWalkResult quick = walk(bytes);
        EXPECT_EQ(quick == LVEntropyWalkResult::Whole, libjpeg.whole());

        // The check of the file (as the import makes it, and as the loader does,
        // once per file state), and the decode the loader makes of it.
        const QString path = dir.filePath(QString("table%1.jpg").arg(n++));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const std::string local = path.toStdString();
        const LVPictureFileCheck check = LVCheckPictureFile(local.c_str());
        EXPECT_EQ(check.state == W::Whole, libjpeg.whole()) << LVPictureWholenessText(check.state);
        EXPECT_EQ(int(LVCheckPictureFileOnce(local.c_str()).state), int(check.state));
        const LVJpegDecoded decoded = LVDecodeJpegFile(local.c_str(), 1, QRect(), nullptr);
        EXPECT_EQ(decoded.image.isNull(), libjpeg.failed) << decoded.error;
        if (!decoded.image.isNull()) {
            EXPECT_EQ(decoded.image.size(), QSize(64, 48));
        }
        const LVJpegDecoded region = LVDecodeJpegFile(local.c_str(), 1, QRect(8, 8, 16, 16), nullptr);
        EXPECT_EQ(region.image.isNull(), libjpeg.failed) << region.error;
    }
}

} // namespace
