// Huffman tables whose counts overfill their code lengths, as libjpeg refuses
// them ("Bogus Huffman table definition"), through the code walk, the picture
// check and the JPEG decode the loader uses: none of them reads or writes
// outside its memory, and each verdict is libjpeg's own. libjpeg refuses such
// a table only when a scan uses it, so a file that merely defines one, or
// defines one and then replaces it before its scan, is whole; one a scan
// uses is damaged (other decoders make a garbled picture of it).
#include "HuffmanTableRows.h"
#include "LVJpegDecode.h"
#include "LVJpegEntropyWalk.h"
#include "LVPictureReader.h"
#include "LVPictureWhole.h"
#include "LVPictureWholeFormats.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using W = LVPictureWholeness;

LVEntropyWalkResult walk(const QByteArray& bytes)
{
    QByteArray held = bytes;
    QBuffer device(&held);
    device.open(QIODevice::ReadOnly);
    LVPictureReader reader(&device, nullptr);
    return LVWalkJpegEntropy(reader, 0, held.size());
}

TEST(JpegHuffmanTables, OverfullTablesAreRefusedAsLibjpegRefusesThemAndNothingReadsOrWritesOutside)
{
    const std::vector<modeltest::HuffmanTableRow> rows = modeltest::huffmanTableRows();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const modeltest::HuffmanTableRow& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray& bytes = row.bytes;
        const LibjpegRead& libjpeg = row.libjpeg;
        // libjpeg's own verdict is what the row says.
        EXPECT_EQ(libjpeg.whole(), !row.used) << libjpeg.error;
        if (row.used) {
            EXPECT_NE(libjpeg.error.find("Bogus Huffman table"), std::string::npos) << libjpeg.error;
        }

        // The walk alone: whole only where libjpeg is.
        const LVEntropyWalkResult quick = walk(bytes);
        EXPECT_EQ(int(quick), int(row.used ? LVEntropyWalkResult::Damaged : LVEntropyWalkResult::Whole));

        // The check of the file (as the import makes it, and as the loader does,
        // once per file state), and the decode the loader makes of it.
        const QString path = dir.filePath(QString("table%1.jpg").arg(n++));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const std::string local = path.toStdString();
        const LVPictureFileCheck check = LVCheckPictureFile(local.c_str());
        EXPECT_EQ(int(check.state), int(row.used ? W::Damaged : W::Whole)) << LVPictureWholenessText(check.state);
        EXPECT_EQ(int(LVCheckPictureFileOnce(local.c_str()).state), int(check.state));
        const LVJpegDecoded decoded = LVDecodeJpegFile(local.c_str(), 1, QRect(), nullptr);
        EXPECT_EQ(decoded.image.isNull(), libjpeg.failed) << decoded.error;
        if (!decoded.image.isNull()) {
            EXPECT_EQ(decoded.image.size(), modeltest::kHuffmanRowSize);
        }
        const LVJpegDecoded region = LVDecodeJpegFile(local.c_str(), 1, QRect(8, 8, 16, 16), nullptr);
        EXPECT_EQ(region.image.isNull(), libjpeg.failed) << region.error;
    }
}

} // namespace
