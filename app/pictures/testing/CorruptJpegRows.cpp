#include "CorruptJpegRows.h"

#include "DamagedPictures.h"
#include "LibjpegReadThrough.h"

#include <QFile>

namespace modeltest {

namespace {

QByteArray photo(JpegCoding coding)
{
    return encodeJpegWith(detailedPicture(320, 240), coding);
}

// The first one-byte change in jpeg's coded data after which libjpeg's
// careful read skips bytes left over before a marker whose words hold
// marker ("0xd9", "0xd" for any restart); empty when none does.
QByteArray leavingBytesOver(const QByteArray& jpeg, const char* marker)
{
    const int from = firstScanData(jpeg), to = int(jpeg.size()) - 2;
    for (int i = 0; i < 400; ++i)
        for (int flip : {0x5A, 0x01, 0x80, 0x10}) {
            QByteArray bytes = jpeg;
            const int at = from + int((long long)(to - from) * i / 400);
            bytes[at] = char(uchar(bytes[at]) ^ flip);
            const LibjpegRead careful = libjpegCarefulRead(bytes);
            if (careful.codedDataWords.find("extraneous bytes before marker " + std::string(marker)) != std::string::npos)
                return bytes;
        }
    return {};
}

// Sixteen one bits a third into the first scan's data: no code of a table.
QByteArray withBadCode(QByteArray jpeg)
{
    const int from = firstScanData(jpeg);
    return jpeg.insert(from + (int(jpeg.size()) - from) / 3, QByteArray("\xFF\x00\xFF\x00", 4));
}

// The first DC table's last value set to 16.
QByteArray dcSymbolAbove15(QByteArray jpeg)
{
    for (int at = jpeg.indexOf("\xFF\xC4"); at >= 0; at = jpeg.indexOf("\xFF\xC4", at + 2)) {
        if (uchar(jpeg[at + 4]) >> 4 != 0)
            continue;
        int n = 0;
        for (int i = 0; i < 16; ++i)
            n += uchar(jpeg[at + 5 + i]);
        jpeg[at + 21 + n - 1] = char(16);
        return jpeg;
    }
    return {};
}

// The first scan's first component takes its Huffman tables from slot 2,
// which the file never defines.
QByteArray undefinedHuffmanTable(QByteArray jpeg)
{
    const int sos = int(jpeg.indexOf("\xFF\xDA"));
    jpeg[sos + 6] = char(0x22);
    return jpeg;
}

// The frame's first component takes its quantization table from slot 2,
// which the file never defines.
QByteArray undefinedQuantTable(QByteArray jpeg)
{
    const int sof = int(jpeg.indexOf("\xFF\xC0"));
    jpeg[sof + 12] = char(2);
    return jpeg;
}

// A progressive file with its first scan (the DC coefficients' first bits)
// taken out, header and data.
QByteArray withoutDcScan(QByteArray jpeg)
{
    const int sos = int(jpeg.indexOf("\xFF\xDA"));
    int end = firstScanData(jpeg);
    while (end + 1 < jpeg.size()
           && !(uchar(jpeg[end]) == 0xFF && uchar(jpeg[end + 1]) != 0 && (uchar(jpeg[end + 1]) & 0xF8) != 0xD0))
        ++end;
    return jpeg.remove(sos, end - sos);
}

// The first segment past the start marker (APP0) declaring length.
QByteArray withLength(QByteArray jpeg, int length)
{
    jpeg[4] = char(length >> 8);
    jpeg[5] = char(length & 0xFF);
    return jpeg;
}

QByteArray beforeEnd(QByteArray jpeg, const QByteArray& bytes)
{
    return jpeg.insert(int(jpeg.size()) - 2, bytes);
}

} // namespace

int firstScanData(const QByteArray& jpeg)
{
    const int sos = int(jpeg.indexOf("\xFF\xDA"));
    return sos + 2 + ((uchar(jpeg[sos + 2]) << 8) | uchar(jpeg[sos + 3]));
}

QByteArray ffmpegPhoto()
{
    QFile file(QStringLiteral(ZIDO_PICTURE_FIXTURES "/ffmpeg-422.jpg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray afterFirstSegment(QByteArray jpeg, const QByteArray& bytes)
{
    const int length = uchar(jpeg[4]) << 8 | uchar(jpeg[5]);
    return jpeg.insert(4 + length, bytes);
}

std::vector<CorruptJpegRow> corruptJpegRows()
{
    const QByteArray baseline = photo({});
    JpegCoding restartCoding;
    restartCoding.restartRows = 1;
    const QByteArray restarts = photo(restartCoding);
    JpegCoding progressiveCoding;
    progressiveCoding.progressive = true;
    const QByteArray progressive = photo(progressiveCoding);
    const QByteArray ffmpeg = ffmpegPhoto();
    const QByteArray stray = afterFirstSegment(baseline, QByteArray("\x01\x02\x03", 3));
    JpegCoding arithmeticCoding;
    arithmeticCoding.arithmetic = true;
    const QByteArray arithmetic = photo(arithmeticCoding);
    return {
        {"baseline, bytes left over before the end marker", "over-baseline.jpg", leavingBytesOver(baseline, "0xd9"), true},
        {"a restart every row, bytes left over before a restart", "over-restarts.jpg",
         leavingBytesOver(restarts, "0xd"), true},
        {"progressive, bytes left over after a scan", "over-progressive.jpg", leavingBytesOver(progressive, "0x"),
         true},
        {"FFmpeg's 4:2:2 photo with a bad code", "ffmpeg-bad-code.jpg", ffmpeg.isEmpty() ? ffmpeg : withBadCode(ffmpeg),
         true},
        {"stray header bytes and a bad code", "stray-bad-code.jpg", withBadCode(stray), true},
        {"a DC table with a symbol above 15", "dc-symbol-16.jpg", dcSymbolAbove15(baseline), true},
        {"an undefined Huffman table", "undefined-huffman.jpg", undefinedHuffmanTable(baseline), true},
        {"an undefined quantization table", "undefined-quant.jpg", undefinedQuantTable(baseline), true},
        {"progressive without its DC scan", "no-dc-scan.jpg", withoutDcScan(progressive), true},
        // Found by the differential fuzz target: arithmetic-coded data shows
        // no end of its own, so a cut file's decoder meets the stream's end.
        {"arithmetic, cut without its end marker", "cut-arithmetic.jpg", arithmetic.left(arithmetic.size() / 2), true},
        {"baseline", "baseline.jpg", baseline, false},
        {"arithmetic without its end marker", "arithmetic-no-end.jpg", arithmetic.left(arithmetic.size() - 2), true},
        {"a restart every row", "restarts.jpg", restarts, false},
        {"progressive", "progressive.jpg", progressive, false},
        {"FFmpeg's 4:2:2 photo", "ffmpeg.jpg", ffmpeg, false},
        {"stray header bytes", "stray.jpg", stray, false},
        {"zeros between segments", "zeros-between.jpg", afterFirstSegment(baseline, QByteArray(4, '\0')), false},
        {"a byte before the end marker", "byte-before-end.jpg", beforeEnd(baseline, QByteArray(1, '\0')), false},
        {"a stuffed zero after the last scan", "stuffed-after-scan.jpg", beforeEnd(baseline, QByteArray("\xFF\x00", 2)),
         false},
        // Found by the differential fuzz target: libjpeg reads the payload of
        // a metadata segment declaring a length of 0 as stray bytes.
        {"a metadata segment of length 0", "app0-length-0.jpg", withLength(baseline, 0), false},
        {"a metadata segment of length 1", "app0-length-1.jpg", withLength(baseline, 1), false},
    };
}

} // namespace modeltest
