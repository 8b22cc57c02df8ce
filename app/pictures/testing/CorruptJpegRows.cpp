#include "CorruptJpegRows.h"

#include "DamagedPictures.h"
#include "LibjpegReadThrough.h"

#include "ProgramRun.h"

#include <QFile>

#include <initializer_list>


namespace modeltest {

namespace {

QByteArray photo(JpegCoding coding)
{
    return encodeJpegWith(detailedPicture(320, 240), coding);
}

// The first one-byte change of jpeg's coded data, at 400 places in turn and
// each of flips there, that keeps: empty when none does.
template <typename Keeps>
QByteArray firstChange(const QByteArray& jpeg, std::initializer_list<int> flips, Keeps keeps)
{
    const int from = firstScanData(jpeg), to = int(jpeg.size()) - 2;
    for (int i = 0; i < 400; ++i)
        for (int flip : flips) {
            QByteArray bytes = jpeg;
            const int at = from + int((long long)(to - from) * i / 400);
            bytes[at] = char(uchar(bytes[at]) ^ flip);
            if (keeps(bytes, at))
                return bytes;
        }
    return {};
}

// The first one-byte change in jpeg's coded data after which libjpeg's
// careful read skips bytes left over before a marker whose words hold
// marker ("0xd9", "0xd" for any restart); empty when none does.
QByteArray leavingBytesOver(const QByteArray& jpeg, const char* marker)
{
    const std::string words = "extraneous bytes before marker " + std::string(marker);
    return firstChange(jpeg, {0x5A, 0x01, 0x80, 0x10}, [&](const QByteArray& bytes, int) {
        return libjpegCarefulRead(bytes).codedDataWords.find(words) != std::string::npos;
    });
}

// The first one-byte change in jpeg's coded data after which libjpeg's
// careful read drops bytes at a restart and warns of them only past the
// scan, its blocks decoding to another picture; empty when none does.
QByteArray droppingAtRestart(const QByteArray& jpeg)
{
    const QImage intact = libjpegRead(jpeg, 1).picture;
    return firstChange(jpeg, {0x01, 0x5A, 0x80, 0x10}, [&](const QByteArray& bytes, int) {
        const LibjpegRead careful = libjpegCarefulRead(bytes);
        if (careful.failed || !careful.droppedAtRestart || careful.warnedWhereReported)
            return false;
        return libjpegRead(bytes, 1).picture != intact;
    });
}

// The first one-byte change in jpeg's coded data that knocks a scan's data
// out of step, its blocks finishing a byte or more before the data ends,
// where libjpeg's careful read says nothing: the picture differs, and
// without the scan's last byte it reads the same, still without a word (a
// scan whose blocks took its last byte would run out). Empty when none does.
QByteArray knockedOutOfStep(const QByteArray& jpeg)
{
    const QImage intact = libjpegRead(jpeg, 1).picture;
    return firstChange(jpeg, {0x01, 0x5A, 0x80, 0x10}, [&](const QByteArray& bytes, int at) {
        if (!libjpegCarefulRead(bytes).readsClean())
            return false;
        const QImage changed = libjpegRead(bytes, 1).picture;
        if (changed == intact)
            return false;
        const int end = scanDataEnd(bytes, at);
        if (end - 1 <= at || uchar(bytes[end - 1]) == 0xFF || uchar(bytes[end - 1]) == 0x00)
            return false;
        QByteArray shorter = bytes;
        shorter.remove(end - 1, 1);
        return libjpegCarefulRead(shorter).readsClean() && libjpegRead(shorter, 1).picture == changed;
    });
}

// jpeg with bytes inserted where the first marker after its first scan's
// data (a restart, the next scan's tables or header, the end) stands.
QByteArray afterFirstScan(QByteArray jpeg, const QByteArray& bytes)
{
    int at = firstScanData(jpeg);
    while (at + 1 < jpeg.size() && !(uchar(jpeg[at]) == 0xFF && uchar(jpeg[at + 1]) != 0))
        ++at;
    return jpeg.insert(at, bytes);
}

// jpeg with more table segments than any encoder writes before its own (a
// table no scan uses): the walk of its codes leaves it to libjpeg's
// read-through.
QByteArray withManySegments(const QByteArray& jpeg)
{
    QByteArray tables;
    for (int i = 0; i < 1100; ++i) {
        tables.append(QByteArray("\xFF\xC4\x00\x14\x13\x01", 6));
        tables.append(QByteArray(15, '\0'));
        tables.append(char(0x01));
    }
    return jpeg.left(2) + tables + jpeg.mid(2);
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

// The first segment's marker made marker.
QByteArray withMarker(QByteArray jpeg, int marker)
{
    jpeg[3] = char(marker);
    return jpeg;
}

// A fuzz target's finding kept with its seeds; empty when it cannot be read.
QByteArray seed(const char* name)
{
    QFile file(QStringLiteral(ZIDO_JPEG_SEEDS "/") + QString::fromUtf8(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray beforeEnd(QByteArray jpeg, const QByteArray& bytes)
{
    return jpeg.insert(int(jpeg.size()) - 2, bytes);
}

// The first one-byte change inside the first restart interval of jpeg
// after which its blocks decode to another picture and libjpeg's careful
// read, without the fill at restarts and ends, warns of its data; empty
// when none does.
QByteArray changedInFirstInterval(const QByteArray& jpeg)
{
    const int restart = int(jpeg.indexOf("\xFF\xD0"));
    const QImage intact = libjpegRead(jpeg, 1).picture;
    for (int at = firstScanData(jpeg); at < restart; ++at)
        for (int flip : {0x01, 0x5A, 0x80, 0x10}) {
            QByteArray bytes = jpeg;
            bytes[at] = char(uchar(bytes[at]) ^ flip);
            if (!libjpegCarefulReadWithoutFill(bytes).readsClean() && libjpegRead(bytes, 1).picture != intact)
                return bytes;
        }
    return {};
}

} // namespace

QByteArray silentBeforeEnd(const QByteArray& jpeg)
{
    const QByteArray some("\x12\x34\x56\x78", 4);
    for (int n = int(some.size()); n > 0; --n)
        if (libjpegCarefulRead(beforeEnd(jpeg, some.left(n))).readsClean())
            return some.left(n);
    return {};
}

QByteArray fillAtRestartAndBytesAtEnd(const QByteArray& jpeg, const QByteArray& fill, const QByteArray& atEnd)
{
    return atEnd.isEmpty() ? QByteArray() : beforeEnd(afterFirstScan(jpeg, fill), atEnd);
}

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

QByteArray ffmpegJpeg(const char* pixelFormat)
{
    const std::string path = zido::test::madeOnce(
        "ffmpeg",
        {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=1",
         "-frames:v", "1", "-pix_fmt", pixelFormat, "-q:v", "3"},
        ".jpg");
    QFile file(QString::fromStdString(path));
    return !path.empty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    JpegCoding progressiveRestartCoding = progressiveCoding;
    progressiveRestartCoding.restartRows = 1;
    const QByteArray progressiveRestarts = photo(progressiveRestartCoding);
    // Larger photos for data knocked out of step: such a change is rarer
    // than one that keeps its codes in step or runs out.
    JpegCoding greyCoding;
    greyCoding.chroma = JpegCoding::Chroma::Grey;
    const QByteArray grey = encodeJpegWith(detailedPicture(640, 480), greyCoding);
    JpegCoding greyProgressiveCoding = greyCoding;
    greyProgressiveCoding.progressive = true;
    const QByteArray greyProgressive = encodeJpegWith(detailedPicture(640, 480), greyProgressiveCoding);
    const QByteArray qt = encodePicture(detailedPicture(320, 240), "jpeg");
    const QByteArray ffmpeg420 = ffmpegJpeg("yuvj420p"), ffmpeg444 = ffmpegJpeg("yuvj444p");
    const QByteArray zeros1(1, '\0'), zeros8(8, '\0'), zeros64(64, '\0');
    // Zeros, a stuffed zero and 0xFF fill, as padding tools write them.
    const QByteArray zerosAndFF("\x00\x00\x00\xFF\x00\x00\xFF\xFF", 8);
    const QByteArray text("text no encoder pads with, before the end");
    const QByteArray restartsSilentEnd = silentBeforeEnd(restarts),
                     progressiveRestartsSilentEnd = silentBeforeEnd(progressiveRestarts);
    const QByteArray restartFillSilentEnd = fillAtRestartAndBytesAtEnd(restarts, zeros8, restartsSilentEnd);
    const QByteArray progressiveRestartFillSilentEnd =
        fillAtRestartAndBytesAtEnd(progressiveRestarts, zeros8, progressiveRestartsSilentEnd);
    auto ifMade = [](const QByteArray& jpeg, const QByteArray& made) { return jpeg.isEmpty() ? jpeg : made; };
    return {
        // Fill bytes after a scan's or an interval's last block, which ends
        // on its 1-bit padding: stray, whatever libjpeg's careful read warns.
        {"8 zeros before the end marker", "zeros-8.jpg", beforeEnd(baseline, zeros8), false, true, baseline},
        {"64 zeros before the end marker", "zeros-64.jpg", beforeEnd(baseline, zeros64), false, true, baseline},
        {"a restart every row, 8 zeros before a restart marker", "zeros-restart.jpg", afterFirstScan(restarts, zeros8),
         false, true, restarts},
        {"progressive, 8 zeros between two scans", "zeros-between-scans.jpg", afterFirstScan(progressive, zeros8),
         false, true, progressive},
        {"FFmpeg 4:2:0, 8 zeros before the end marker", "ffmpeg-420-zeros.jpg",
         ifMade(ffmpeg420, beforeEnd(ffmpeg420, zeros8)), false, true, ffmpeg420},
        // Found by the differential fuzz targets: libjpeg warns of a stuffed
        // zero's two bytes.
        {"FFmpeg 4:2:0, four stuffed zeros before the end marker", "ffmpeg-420-stuffed.jpg",
         ifMade(ffmpeg420, beforeEnd(ffmpeg420, QByteArray("\xFF\x00", 2).repeated(4))), false, true, ffmpeg420},
        {"fuzz finding: progressive, restarts, zeros before a restart a block's last bits are in part of",
         "progressive-restart-fill.jpg", seed("progressive-restart-fill.jpg"), false, true},
        {"fuzz finding: the same with fill 0xFF and a stuffed zero among the zeros", "progressive-restart-fill-ff.jpg",
         seed("progressive-restart-fill-ff.jpg"), false, true},
        {"fuzz finding: FFmpeg 4:4:4 with 61 more zeros before the end marker", "ffmpeg-444-long-fill.jpg",
         seed("ffmpeg-444-long-fill.jpg"), false, true},
        {"FFmpeg 4:2:2, 64 zeros before the end marker", "ffmpeg-422-zeros.jpg",
         ifMade(ffmpeg, beforeEnd(ffmpeg, zeros64)), false, true, ffmpeg},
        {"FFmpeg 4:4:4, 1 zero before the end marker", "ffmpeg-444-zero.jpg",
         ifMade(ffmpeg444, beforeEnd(ffmpeg444, zeros1)), false, {}, ffmpeg444},
        {"FFmpeg 4:4:4, 64 zeros before the end marker", "ffmpeg-444-zeros.jpg",
         ifMade(ffmpeg444, beforeEnd(ffmpeg444, zeros64)), false, true, ffmpeg444},
        {"Qt, 1 zero before the end marker", "qt-zero.jpg", beforeEnd(qt, zeros1), false, {}, qt},
        {"Qt, 64 zeros before the end marker", "qt-zeros.jpg", beforeEnd(qt, zeros64), false, true, qt},
        // Bytes dropped at a restart inside a progressive scan, which libjpeg
        // warns of only past the scan: walked, and read through by libjpeg
        // (more segments than the walk lists).
        {"progressive, a restart every row, a byte changed", "progressive-restart-changed.jpg",
         droppingAtRestart(progressiveRestarts), true},
        {"progressive, a restart every row, 1 100 table segments, a byte changed", "segments-restart-changed.jpg",
         droppingAtRestart(withManySegments(progressiveRestarts)), true},
        {"stray header bytes, 8 zeros before the end marker", "stray-zeros.jpg", beforeEnd(stray, zeros8), false, true,
         stray},
        // Fill before a restart marker, and before the end marker a few bytes
        // that are no fill: the fill is stray, and the bytes at the end count
        // as libjpeg's careful read counts them (whole where it takes them
        // silently, damaged where it warns of them). The walk left only the
        // scan's end to libjpeg; its drops at restarts are that fill.
        {"a restart every row, zeros before a restart, bytes libjpeg takes before the end marker",
         "restart-fill-end-bytes.jpg", restartFillSilentEnd, false, true, restarts},
        {"a restart every row, zeros and 0xFF before a restart, bytes libjpeg takes before the end marker",
         "restart-fill-ff-end-bytes.jpg", fillAtRestartAndBytesAtEnd(restarts, zerosAndFF, restartsSilentEnd), false,
         true, restarts},
        {"progressive, a restart every row, zeros before a restart, bytes libjpeg takes before the end marker",
         "progressive-restart-fill-end-bytes.jpg", progressiveRestartFillSilentEnd, false, true,
         progressiveRestarts},
        {"progressive, a restart every row, zeros and 0xFF before a restart, bytes libjpeg takes before the end marker",
         "progressive-restart-fill-ff-end-bytes.jpg",
         fillAtRestartAndBytesAtEnd(progressiveRestarts, zerosAndFF, progressiveRestartsSilentEnd), false, true,
         progressiveRestarts},
        {"a restart every row, zeros before a restart, text before the end marker", "restart-fill-end-text.jpg",
         fillAtRestartAndBytesAtEnd(restarts, zeros8, text), true},
        {"progressive, a restart every row, zeros before a restart, text before the end marker",
         "progressive-restart-fill-end-text.jpg", fillAtRestartAndBytesAtEnd(progressiveRestarts, zeros8, text), true},
        {"a restart every row, zeros before a restart, bytes at the end, a byte changed in the first interval",
         "restart-fill-end-bytes-changed.jpg", changedInFirstInterval(restartFillSilentEnd), true},
        {"progressive, a restart every row, zeros before a restart, bytes at the end, a byte changed in the first "
         "interval",
         "progressive-restart-fill-end-bytes-changed.jpg", changedInFirstInterval(progressiveRestartFillSilentEnd),
         true},
        // Blocks that end before the data does, off the padding: garbled,
        // though libjpeg drops the bits over without a word.
        {"grey, data knocked out of step", "grey-out-of-step.jpg", knockedOutOfStep(grey), true, false},
        {"grey progressive, data knocked out of step", "progressive-out-of-step.jpg", knockedOutOfStep(greyProgressive),
         true, false},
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
        // libjpeg skips a line count segment by its length as it does metadata.
        {"a line count segment of length 0 in the header", "dnl-length-0.jpg", withMarker(withLength(baseline, 0), 0xDC),
         false},
    };
}

} // namespace modeltest
