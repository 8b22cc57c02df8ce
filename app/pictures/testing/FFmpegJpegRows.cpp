#include "FFmpegJpegRows.h"

#include "CorruptJpegRows.h"
#include "DamagedPictures.h"
#include "LibjpegReadThrough.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace modeltest {

namespace {

using W = LVPictureWholeness;

int be16(const QByteArray& b, int at)
{
    return (uchar(b[at]) << 8) | uchar(b[at + 1]);
}

void putBe16(QByteArray& out, int v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

// Where the coded data of the first scan starts.
int firstScanAt(const QByteArray& jpeg)
{
    const int sos = int(jpeg.indexOf("\xFF\xDA"));
    return sos < 0 ? -1 : sos + 2 + be16(jpeg, sos + 2);
}

// Sixteen one bits a third into the first scan's data: no code of a table.
QByteArray withBadCode(QByteArray jpeg)
{
    const int from = firstScanAt(jpeg);
    if (from < 0)
        return {};
    int at = from + (int(jpeg.size()) - from) / 3;
    while (uchar(jpeg[at - 1]) == 0xFF)
        ++at;
    return jpeg.insert(at, QByteArray("\xFF\x00\xFF\x00", 4));
}

// Cut a little past the middle of its data, not after a 0xFF.
QByteArray cut(const QByteArray& jpeg, bool endMarker)
{
    int at = int(jpeg.size()) / 2 + 7;
    while (uchar(jpeg[at - 1]) == 0xFF)
        ++at;
    return jpeg.left(at) + (endMarker ? QByteArray("\xFF\xD9", 2) : QByteArray());
}

// The scan whose header is the n-th (from 0) taken out, header and data.
QByteArray withoutScan(QByteArray jpeg, int n)
{
    int sos = -1;
    for (int i = 0; i <= n; ++i)
        if ((sos = int(jpeg.indexOf("\xFF\xDA", sos + 1))) < 0)
            return {};
    int end = sos + 2 + be16(jpeg, sos + 2);
    while (end + 1 < jpeg.size()
           && !(uchar(jpeg[end]) == 0xFF && uchar(jpeg[end + 1]) != 0 && (uchar(jpeg[end + 1]) & 0xF8) != 0xD0))
        ++end;
    return jpeg.remove(sos, end - sos);
}

// Cut just before the n-th (from 0) scan's header, the tables written for
// it kept, and given an end marker.
QByteArray cutBeforeScan(const QByteArray& jpeg, int n)
{
    int sos = -1;
    for (int i = 0; i <= n; ++i)
        if ((sos = int(jpeg.indexOf("\xFF\xDA", sos + 1))) < 0)
            return {};
    return jpeg.left(sos) + QByteArray("\xFF\xD9", 2);
}

// Cut in the middle of the coded data of the scan whose header is the n-th
// (from 0), not after a 0xFF, and given an end marker: the scans after it lost.
QByteArray cutInScan(const QByteArray& jpeg, int n)
{
    int sos = -1;
    for (int i = 0; i <= n; ++i)
        if ((sos = int(jpeg.indexOf("\xFF\xDA", sos + 1))) < 0)
            return {};
    const int from = sos + 2 + be16(jpeg, sos + 2);
    int end = from;
    while (end + 1 < jpeg.size()
           && !(uchar(jpeg[end]) == 0xFF && uchar(jpeg[end + 1]) != 0 && (uchar(jpeg[end + 1]) & 0xF8) != 0xD0))
        ++end;
    int at = from + (end - from) / 2;
    while (uchar(jpeg[at - 1]) == 0xFF)
        ++at;
    return jpeg.left(at) + QByteArray("\xFF\xD9", 2);
}

// The first cut of the last scan's coded data, from its middle on, given an
// end marker, where libjpeg warns in these words; empty when none is.
QByteArray cutWhereLibjpegSays(const QByteArray& jpeg, const std::string& words)
{
    const int sos = int(jpeg.lastIndexOf("\xFF\xDA"));
    if (sos < 0)
        return {};
    const int from = sos + 2 + be16(jpeg, sos + 2);
    for (int at = from + (int(jpeg.size()) - from) / 2; at + 2 < jpeg.size(); ++at) {
        if (uchar(jpeg[at - 1]) == 0xFF)
            continue;
        const QByteArray cut = jpeg.left(at) + QByteArray("\xFF\xD9", 2);
        if (libjpegRead(cut).codedDataWords.find(words) != std::string::npos)
            return cut;
    }
    return {};
}

// The first quantization table segment declaring a length shorter than its
// 16-bit entries (libjpeg refuses its length; FFmpeg reads on).
QByteArray withShortTable(QByteArray jpeg)
{
    const int dqt = int(jpeg.indexOf("\xFF\xDB"));
    if (dqt < 0 || be16(jpeg, dqt + 2) < 131)
        return {};
    jpeg[dqt + 2] = char(0);
    jpeg[dqt + 3] = char(35);
    return jpeg;
}

// A file kept with the tests; empty when it cannot be read.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(ZIDO_PICTURE_FIXTURES "/") + QString::fromUtf8(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// jpeg's samples as FFmpeg's decoder, told to stop at its first error,
// gives them, plane by plane; empty when it meets an error.
QByteArray ffmpegSamples(const QByteArray& jpeg)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return {};
    QByteArray out;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    do {
        if (!ctx || !pkt || !frame || av_new_packet(pkt, int(jpeg.size())) < 0)
            break;
        std::memcpy(pkt->data, jpeg.constData(), size_t(jpeg.size()));
        ctx->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER;
        ctx->thread_count = 1;
        if (avcodec_open2(ctx, codec, nullptr) < 0 || avcodec_send_packet(ctx, pkt) < 0)
            break;
        int got = avcodec_receive_frame(ctx, frame);
        if (got == AVERROR(EAGAIN) && avcodec_send_packet(ctx, nullptr) >= 0)
            got = avcodec_receive_frame(ctx, frame);
        if (got < 0 || frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
            break;
        const auto format = static_cast<AVPixelFormat>(frame->format);
        const int size = av_image_get_buffer_size(format, frame->width, frame->height, 1);
        if (size <= 0)
            break;
        out.resize(size);
        if (av_image_copy_to_buffer(reinterpret_cast<uint8_t*>(out.data()), size, frame->data, frame->linesize, format,
                                    frame->width, frame->height, 1)
            < 0)
            out.clear();
    } while (false);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return out;
}

// The first one-byte change of jpeg's coded data, at 400 places in turn and
// each of the flips there, that knocks a scan's data out of step where
// FFmpeg's decoder, told to stop at its first error, says nothing: its
// samples differ, and without the scan's last byte they are the same, still
// without an error (its blocks or samples finished before the data did).
// Empty when none does.
QByteArray knockedOutOfStep(const QByteArray& jpeg)
{
    const QByteArray intact = ffmpegSamples(jpeg);
    const int from = firstScanAt(jpeg), to = int(jpeg.size()) - 2;
    if (intact.isEmpty() || from < 0)
        return {};
    for (int i = 0; i < 400; ++i)
        for (int flip : {0x01, 0x5A, 0x80, 0x10}) {
            QByteArray bytes = jpeg;
            const int at = from + int((long long)(to - from) * i / 400);
            bytes[at] = char(uchar(bytes[at]) ^ flip);
            const QByteArray changed = ffmpegSamples(bytes);
            if (changed.isEmpty() || changed == intact)
                continue;
            const int end = scanDataEnd(bytes, at);
            if (end - 1 <= at || uchar(bytes[end - 1]) == 0xFF || uchar(bytes[end - 1]) == 0x00)
                continue;
            QByteArray shorter = bytes;
            shorter.remove(end - 1, 1);
            if (ffmpegSamples(shorter) == changed)
                return bytes;
        }
    return {};
}

// What FFmpeg's decoder logged while decoding jpeg (told to stop at its
// first error): its words, one line each.
std::string ffmpegWords(const QByteArray& jpeg)
{
    static std::mutex one;
    static std::string words;
    const std::lock_guard<std::mutex> lock(one);
    words.clear();
    av_log_set_callback([](void*, int level, const char* format, va_list args) {
        if (level > AV_LOG_ERROR)
            return;
        char line[512];
        std::vsnprintf(line, sizeof line, format, args);
        words += line;
    });
    ffmpegSamples(jpeg);
    av_log_set_callback(av_log_default_callback);
    return words;
}

// The scan whose coded data holds byte at: its spectral band's start and
// its successive approximation's high bit.
void scanOf(const QByteArray& jpeg, int at, int* ss, int* ah)
{
    const int sos = int(jpeg.lastIndexOf("\xFF\xDA", at));
    const int n = uchar(jpeg[sos + 4]);
    *ss = uchar(jpeg[sos + 5 + 2 * n]);
    *ah = uchar(jpeg[sos + 7 + 2 * n]) >> 4;
}

// The first one-byte change of jpeg's coded data, at 400 places in turn and
// each of the flips there, that makes a code put a coefficient past the end
// of its block (a sequential scan's coefficient 63) or its band (in a
// progressive AC scan, a first one when refinement is false, else a
// refinement): FFmpeg's decoder counts the coefficient past it as its error
// ("error count") in the changed scan itself (the file cut after that scan
// and given an end marker says so too), libjpeg's careful read says
// nothing. Empty when none does.
QByteArray pastItsBlock(const QByteArray& jpeg, bool progressive = false, bool refinement = false)
{
    const int from = firstScanAt(jpeg), to = int(jpeg.size()) - 2;
    if (from < 0)
        return {};
    for (int i = 0; i < 400; ++i)
        for (int flip : {0x01, 0x5A, 0x80, 0x10, 0x04, 0x20}) {
            const int at = from + int((long long)(to - from) * i / 400);
            if (uchar(jpeg[at]) == 0xFF || uchar(jpeg[at - 1]) == 0xFF)
                continue;
            int ss = 0, ah = 0;
            scanOf(jpeg, at, &ss, &ah);
            if (progressive && (ss == 0 || (ah != 0) != refinement))
                continue;
            QByteArray bytes = jpeg;
            bytes[at] = char(uchar(bytes[at]) ^ flip);
            if (uchar(bytes[at]) == 0xFF)
                continue;
            const QByteArray scanAlone = bytes.left(scanDataEnd(bytes, at)) + QByteArray("\xFF\xD9", 2);
            if (ffmpegWords(scanAlone).find("error count") != std::string::npos
                && libjpegCarefulRead(bytes).readsClean())
                return bytes;
        }
    return {};
}

// A copy of jpeg cut short at the first cut from fraction of its size on
// whose rest, filled with zeros to its full size, a decoder reads as blocks
// to the picture's end, the last ending on a byte, with more zeros left over
// than padding writes (a file the check once took whole): the zeros, or
// with fill 0xFF the same cut so filled; endMarker: the end marker after
// them. Empty when no cut of the next 64 is so.
QByteArray cutAndFilled(const QByteArray& jpeg, double fraction, char fill, bool endMarker)
{
    const QByteArray eoi("\xFF\xD9", 2);
    const int size = int(jpeg.size());
    auto ranOut = [&](int cut, int zeros) {
        return libjpegRead(jpeg.left(cut) + QByteArray(zeros, '\0') + eoi).warnedOfData;
    };
    for (int cut = int(size * fraction); cut < int(size * fraction) + 64; ++cut) {
        if (uchar(jpeg[cut - 1]) == 0xFF)
            continue;
        const int room = size - cut;
        if (ranOut(cut, room))
            continue;
        // The fewest zeros the blocks take.
        int lo = 0, hi = room;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (ranOut(cut, mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == 0 || room - lo < 8192)
            continue;
        // On a byte when the last zero's last bit is a code's: set, it
        // changes the picture.
        const QByteArray exact = jpeg.left(cut) + QByteArray(lo, '\0') + eoi;
        QByteArray lastBitSet = exact;
        lastBitSet[cut + lo - 1] = char(1);
        const LibjpegRead set = libjpegRead(lastBitSet, 1);
        if (!set.warnedOfData && set.picture == libjpegRead(exact, 1).picture)
            continue;
        return jpeg.left(cut) + QByteArray(room, fill) + (endMarker ? eoi : QByteArray());
    }
    return {};
}

// Two bytes other than fill between the last scan's padded end and the end
// marker.
QByteArray bytesBeforeEnd(QByteArray jpeg)
{
    return jpeg.insert(int(jpeg.size()) - 2, QByteArray("\x12\x34", 2));
}

} // namespace

QByteArray twelveBitJpeg(const QByteArray& jpeg)
{
    QByteArray out = jpeg.left(2);
    int at = 2;
    while (at + 4 <= jpeg.size()) {
        if (uchar(jpeg[at]) != 0xFF)
            return {};
        const int marker = uchar(jpeg[at + 1]);
        if (marker == 0xDA)
            return out + jpeg.mid(at);
        const int length = be16(jpeg, at + 2);
        QByteArray body = jpeg.mid(at + 4, length - 2);
        if (marker == 0xDB) {
            QByteArray wide;
            for (int i = 0; i + 65 <= body.size(); i += 65) {
                if (uchar(body[i]) >> 4 != 0)
                    return {};
                wide.append(char(0x10 | (body[i] & 15)));
                for (int k = 1; k <= 64; ++k)
                    putBe16(wide, uchar(body[i + k]) * 16);
            }
            body = wide;
        }
        int written = marker;
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            body[0] = char(12);
            written = marker == 0xC0 ? 0xC1 : marker; // baseline is 8-bit only
        }
        out.append(char(0xFF));
        out.append(char(written));
        putBe16(out, int(body.size()) + 2);
        out.append(body);
        at += 2 + length;
    }
    return {};
}

QByteArray losslessJpeg(const QImage& picture)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_LJPEG);
    if (!codec)
        return {};
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray out;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    do {
        if (!ctx || !frame || !pkt)
            break;
        ctx->width = rgb.width();
        ctx->height = rgb.height();
        ctx->pix_fmt = AV_PIX_FMT_YUVJ420P;
        ctx->time_base = {1, 25};
        if (avcodec_open2(ctx, codec, nullptr) < 0)
            break;
        frame->width = rgb.width();
        frame->height = rgb.height();
        frame->format = AV_PIX_FMT_YUVJ420P;
        if (av_frame_get_buffer(frame, 0) < 0)
            break;
        // Full-range BT.601, as a JPEG's YCbCr.
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x) {
                const uchar* p = rgb.constScanLine(y) + 3 * x;
                const double r = p[0], g = p[1], b = p[2];
                auto clamp = [](double v) { return uint8_t(std::min(255.0, std::max(0.0, v + 0.5))); };
                frame->data[0][y * frame->linesize[0] + x] = clamp(0.299 * r + 0.587 * g + 0.114 * b);
                if (x % 2 == 0 && y % 2 == 0) {
                    frame->data[1][y / 2 * frame->linesize[1] + x / 2] = clamp(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
                    frame->data[2][y / 2 * frame->linesize[2] + x / 2] = clamp(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
                }
            }
        if (avcodec_send_frame(ctx, frame) < 0 || avcodec_receive_packet(ctx, pkt) < 0)
            break;
        out = QByteArray(reinterpret_cast<const char*>(pkt->data), pkt->size);
    } while (false);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

std::vector<FFmpegJpegRow> ffmpegJpegRows()
{
    const QImage picture = detailedPicture(160, 120);
    JpegCoding progressive;
    progressive.progressive = true;
    const QByteArray twelve = twelveBitJpeg(encodeJpegWith(picture, {}));
    const QByteArray twelveProgressive = twelveBitJpeg(encodeJpegWith(picture, progressive));
    const QByteArray lossless = losslessJpeg(picture);
    // One bit of the frame marker: progressive (SOF2) turned lossless (SOF3).
    QByteArray turnedLossless = encodeJpegWith(picture, progressive);
    const int sof = int(turnedLossless.indexOf("\xFF\xC2"));
    if (sof > 0)
        turnedLossless[sof + 1] = char(0xC3);
    else
        turnedLossless.clear();
    JpegCoding arithmetic;
    arithmetic.arithmetic = true;
    JpegCoding bands = progressive;
    bands.scanPerComponentBand = true;
    // Made by another encoder: 12-bit samples coded with their largest
    // categories (DC differences of 15, AC values of 14), a progressive one,
    // and a lossless one with a point transform and another predictor.
    const QByteArray otherTwelve = fixture("twelve-bit-extended.jpg");
    const QByteArray otherTwelveProgressive = fixture("twelve-bit-progressive.jpg");
    const QByteArray otherLossless = fixture("lossless-predictor-4.jpg");
    auto ifMade = [](const QByteArray& jpeg, auto make) { return jpeg.isEmpty() ? jpeg : make(jpeg); };
    // Arithmetic-coded progressive photos: the standard script (cjpeg's and
    // jpegtran's), grey, 4:4:4 with a restart every row, an optimiser's
    // script, bands without refinement, and a script that stops early (the
    // colour's coefficients after the 20th and the last refinement left out),
    // also over a photo ending in a plain band.
    JpegCoding arithmeticProgressive = progressive;
    arithmeticProgressive.arithmetic = true;
    JpegCoding arithmeticGrey = arithmeticProgressive;
    arithmeticGrey.chroma = JpegCoding::Chroma::Grey;
    JpegCoding arithmeticRestarts = arithmeticProgressive;
    arithmeticRestarts.chroma = JpegCoding::Chroma::Full;
    arithmeticRestarts.restartRows = 1;
    JpegCoding arithmeticOptimiser = arithmeticProgressive;
    arithmeticOptimiser.script = {{7, 0, 0, 0, 0}, {1, 1, 8, 0, 2}, {2, 1, 8, 0, 0}, {4, 1, 8, 0, 0}, {1, 9, 63, 0, 2},
                                  {1, 1, 63, 2, 1}, {1, 1, 63, 1, 0}, {2, 9, 63, 0, 0}, {4, 9, 63, 0, 0}};
    JpegCoding arithmeticBands = bands;
    arithmeticBands.arithmetic = true;
    JpegCoding arithmeticStopsEarly = arithmeticProgressive;
    arithmeticStopsEarly.lastRefinement = false;
    arithmeticStopsEarly.chromaLastCoefficient = 20;
    QImage plainEnd = picture;
    for (int y = 64; y < plainEnd.height(); ++y)
        for (int x = 0; x < plainEnd.width(); ++x)
            plainEnd.setPixel(x, y, qRgb(30, 90, 200));
    JpegCoding restartCoding;
    restartCoding.restartRows = 1;
    const QByteArray twelveRestarts = twelveBitJpeg(encodeJpegWith(picture, restartCoding));
    // Zeros before the fourth restart marker.
    auto zerosAtRestart = [&twelveRestarts](int n) {
        int seen = 0;
        for (int at = 0; at + 1 < twelveRestarts.size(); ++at)
            if (uchar(twelveRestarts[at]) == 0xFF && (uchar(twelveRestarts[at + 1]) & 0xF8) == 0xD0 && ++seen == 4)
                return QByteArray(twelveRestarts).insert(at, QByteArray(n, '\0'));
        return QByteArray();
    };
    // Larger photos, whose zeros past a cut run on well past their blocks:
    // their data takes more bytes a block than the zeros read as blocks.
    const QImage large = detailedPicture(640, 480);
    JpegCoding full;
    full.chroma = JpegCoding::Chroma::Full;
    const QByteArray libjpegLarge = encodeJpegWith(large, {});
    const QByteArray libjpegFull = encodeJpegWith(large, full);
    QByteArray qtLarge, qtFine;
    {
        QBuffer buffer(&qtLarge);
        QImageWriter writer(&buffer, "jpeg");
        buffer.open(QIODevice::WriteOnly);
        writer.write(large);
        QBuffer fine(&qtFine);
        QImageWriter fineWriter(&fine, "jpeg");
        fine.open(QIODevice::WriteOnly);
        fineWriter.setQuality(95);
        fineWriter.write(large);
    }
    const QByteArray progressiveLarge = encodeJpegWith(large, progressive);
    const QByteArray ffmpeg420 = ffmpegJpeg("yuvj420p");
    const QByteArray standardArithmetic = encodeJpegWith(picture, arithmeticProgressive);
    const QByteArray greyArithmetic = encodeJpegWith(picture, arithmeticGrey);
    const QByteArray restartsArithmetic = encodeJpegWith(picture, arithmeticRestarts);
    const QByteArray optimiserArithmetic = encodeJpegWith(picture, arithmeticOptimiser);
    const QByteArray bandsArithmetic = encodeJpegWith(picture, arithmeticBands);
    std::vector<FFmpegJpegRow> rows = {
        {"12-bit, whole", "twelve.jpg", twelve, W::Whole},
        {"12-bit progressive, whole", "twelve-progressive.jpg", twelveProgressive, W::Whole},
        {"12-bit, a bad code in its data", "twelve-bad-code.jpg", withBadCode(twelve), W::Damaged},
        {"12-bit progressive, a bad code in its data", "twelve-progressive-bad-code.jpg",
         withBadCode(twelveProgressive), W::Damaged},
        {"12-bit, cut", "twelve-cut.jpg", cut(twelve, false), W::CutOff},
        // Found by the differential fuzz target: libjpeg reads the header to
        // the frame it declines, and refuses what it refuses before.
        {"12-bit, a quantization table shorter than it says", "twelve-short-table.jpg", withShortTable(twelve),
         W::Damaged, false},
        // As an 8-bit photo cut and given an end marker (repair tools write
        // it so): its data ends before its blocks at the stream's end.
        {"12-bit, cut and given an end marker", "twelve-cut-end.jpg", cut(twelve, true), W::CutOff},
        // A byte changed so that the blocks end inside the coded data, off
        // the encoder's padding: garbled, though FFmpeg decodes it without
        // an error.
        {"12-bit, a byte changed, its blocks ending off the padding", "twelve-out-of-step.jpg",
         knockedOutOfStep(twelve), W::Damaged, false},
        {"12-bit progressive, a byte changed, its blocks ending off the padding", "twelve-progressive-out-of-step.jpg",
         knockedOutOfStep(twelveProgressive), W::Damaged, false},
        // Bits over the padding, though no block takes them: FFmpeg skips
        // them without a word.
        {"12-bit, bytes other than fill before the end marker", "twelve-bytes-before-end.jpg", bytesBeforeEnd(twelve),
         W::Damaged, false},
        {"12-bit of another encoder, whole", "other-twelve.jpg", otherTwelve, W::Whole},
        {"12-bit of another encoder, progressive, whole", "other-twelve-progressive.jpg", otherTwelveProgressive,
         W::Whole},
        {"12-bit of another encoder, a byte changed, its blocks ending off the padding", "other-twelve-out-of-step.jpg",
         ifMade(otherTwelve, knockedOutOfStep), W::Damaged, false},
        {"12-bit of another encoder, progressive, a byte changed, its blocks ending off the padding",
         "other-twelve-progressive-out-of-step.jpg", ifMade(otherTwelveProgressive, knockedOutOfStep), W::Damaged,
         false},
        {"12-bit of another encoder, cut", "other-twelve-cut.jpg", ifMade(otherTwelve, [](const QByteArray& j) {
             return cut(j, false);
         }),
         W::CutOff},
        {"lossless, whole", "lossless.jpg", lossless, W::Whole},
        {"lossless, cut", "lossless-cut.jpg", lossless.isEmpty() ? lossless : cut(lossless, false), W::CutOff},
        {"lossless, cut and given an end marker", "lossless-cut-end.jpg",
         lossless.isEmpty() ? lossless : cut(lossless, true), W::CutOff},
        {"lossless, a byte changed, its samples ending off the padding", "lossless-out-of-step.jpg",
         ifMade(lossless, knockedOutOfStep), W::Damaged, false},
        {"lossless, a bad code in its data", "lossless-bad-code.jpg", ifMade(lossless, withBadCode), W::Damaged},
        {"lossless, bytes other than fill before the end marker", "lossless-bytes-before-end.jpg",
         ifMade(lossless, bytesBeforeEnd), W::Damaged, false},
        {"lossless of another encoder, whole", "other-lossless.jpg", otherLossless, W::Whole},
        {"lossless of another encoder, a byte changed, its samples ending off the padding",
         "other-lossless-out-of-step.jpg", ifMade(otherLossless, knockedOutOfStep), W::Damaged, false},
        {"lossless of another encoder, cut", "other-lossless-cut.jpg", ifMade(otherLossless, [](const QByteArray& j) {
             return cut(j, false);
         }),
         W::CutOff},
        {"a progressive frame marker turned lossless", "turned-lossless.jpg", turnedLossless, W::Damaged},
        // Its scan header alone says so, wherever the file ends.
        {"a progressive frame marker turned lossless, cut", "turned-lossless-cut.jpg",
         turnedLossless.isEmpty() ? turnedLossless : cut(turnedLossless, false), W::Damaged},
        {"arithmetic-coded, cut and given an end marker", "arithmetic-cut-end.jpg",
         cut(encodeJpegWith(picture, arithmetic), true), W::CutOff, false},
        // The zeros its decoder is fed past the marker make no code an
        // encoder writes, or the marker stands where a restart was due.
        {"arithmetic-coded, cut where the zeros after make a bad code", "arithmetic-cut-bad-code.jpg",
         cutWhereLibjpegSays(encodeJpegWith(picture, arithmetic), "bad arithmetic code"), W::CutOff, false},
        {"arithmetic progressive with restarts, cut inside its last scan", "arithmetic-restarts-cut-last.jpg",
         cutWhereLibjpegSays(restartsArithmetic, "found marker 0xd9 instead of RST"), W::CutOff, false},
        // The tables for its next scan written, that scan never: a photo's
        // first scan alone, a third of its pixels far off.
        {"progressive, cut before its second scan, the tables for it kept", "progressive-cut-before-scan.jpg",
         cutBeforeScan(encodeJpegWith(picture, progressive), 1), W::CutOff, false},
        {"progressive, the second component's DC scan missing", "missing-middle-scan.jpg",
         withoutScan(encodeJpegWith(picture, bands), 1), W::Damaged, false},
        {"arithmetic progressive, the standard script", "arithmetic-progressive.jpg", standardArithmetic, W::Whole,
         false},
        {"arithmetic progressive, grey", "arithmetic-grey.jpg", greyArithmetic, W::Whole, false},
        {"arithmetic progressive, 4:4:4 with a restart every row", "arithmetic-restarts.jpg", restartsArithmetic,
         W::Whole, false},
        {"arithmetic progressive, an optimiser's script", "arithmetic-optimiser.jpg", optimiserArithmetic, W::Whole,
         false},
        {"arithmetic progressive, bands without refinement", "arithmetic-bands.jpg", bandsArithmetic, W::Whole, false},
        {"arithmetic progressive, a script that stops early", "arithmetic-stops-early.jpg",
         encodeJpegWith(picture, arithmeticStopsEarly), W::Whole, false},
        {"arithmetic progressive, a script that stops early, a plain band at the end", "arithmetic-stops-early-plain.jpg",
         encodeJpegWith(plainEnd, arithmeticStopsEarly), W::Whole, false},
        // Cut inside a later scan and given an end marker: the scans after it
        // lost, which every encoder's script sends.
        {"arithmetic progressive, cut inside its first AC scan", "arithmetic-cut-ac.jpg",
         cutInScan(standardArithmetic, 1), W::CutOff, false},
        {"arithmetic progressive, cut inside a refinement scan", "arithmetic-cut-refinement.jpg",
         cutInScan(standardArithmetic, 5), W::CutOff, false},
        {"arithmetic progressive grey, cut inside a refinement scan", "arithmetic-grey-cut.jpg",
         cutInScan(greyArithmetic, 3), W::CutOff, false},
        {"arithmetic progressive with restarts, cut inside a later scan", "arithmetic-restarts-cut.jpg",
         cutInScan(restartsArithmetic, 7), W::CutOff, false},
        {"arithmetic progressive, an optimiser's script, cut inside a later scan", "arithmetic-optimiser-cut.jpg",
         cutInScan(optimiserArithmetic, 4), W::CutOff, false},
        {"arithmetic progressive, bands without refinement, cut inside an AC scan", "arithmetic-bands-cut.jpg",
         cutInScan(bandsArithmetic, 3), W::CutOff, false},
        // FFmpeg's decoder, handed the data without the fill the walk found,
        // reads no zeros as the next interval's data.
        {"12-bit, a restart every row, 1 zero before a restart marker", "twelve-restart-zero.jpg", zerosAtRestart(1),
         W::Whole, false, twelveRestarts},
        {"12-bit, a restart every row, 64 zeros before a restart marker", "twelve-restart-zeros.jpg",
         zerosAtRestart(64), W::Whole, false, twelveRestarts},
        // Codes no encoder writes, which libjpeg reads without a word.
        {"libjpeg, a coefficient past the end of its block", "past-block-libjpeg.jpg", pastItsBlock(libjpegLarge),
         W::Damaged},
        {"FFmpeg 4:2:0, a coefficient past the end of its block", "past-block-ffmpeg.jpg",
         ifMade(ffmpeg420, [](const QByteArray& j) { return pastItsBlock(j); }), W::Damaged},
        {"Qt, a coefficient past the end of its block", "past-block-qt.jpg", pastItsBlock(qtLarge), W::Damaged},
        {"progressive, a first scan's coefficient past its band", "past-band-first.jpg",
         pastItsBlock(progressiveLarge, true, false), W::Damaged},
        {"progressive, a refinement's coefficient past its band", "past-band-refinement.jpg",
         pastItsBlock(encodeJpegWith(detailedPicture(480, 360), progressive), true, true), W::Damaged},
    };
    // A copy cut short into a file of its full size, and the same given an
    // end marker: cut off, as the same filled with 0xFF.
    const struct {
        const char* name;
        QByteArray jpeg;
    } cutPhotos[] = {{"libjpeg 4:4:4", libjpegFull}, {"Qt at quality 95", qtFine}};
    for (const auto& [name, jpeg] : cutPhotos)
        for (const double at : {0.05, 0.45})
            for (const bool endMarker : {false, true})
                for (const char fill : {'\0', '\xFF'}) {
                    const std::string what = std::string(name) + ", cut at " + std::to_string(int(at * 100))
                                             + " %, filled with " + (fill ? "0xFF" : "zeros")
                                             + (endMarker ? ", an end marker after" : "");
                    const std::string file = std::string(name).substr(0, 2) + "-cut-" + std::to_string(int(at * 100))
                                             + (fill ? "-ff" : "-zeros") + (endMarker ? "-end" : "") + ".jpg";
                    rows.push_back({what, file, cutAndFilled(jpeg, at, fill, endMarker), W::CutOff, false});
                }
    rows.push_back({"progressive, cut at 5 %, filled with zeros, an end marker after", "progressive-cut-zeros-end.jpg",
                    cutAndFilled(progressiveLarge, 0.05, '\0', true), W::CutOff, false});
    // Fill with no marker after it, however little; no fill, the end
    // marker alone missing, is whole.
    const QByteArray baseline = encodeJpegWith(picture, {});
    rows.push_back({"libjpeg, its end marker replaced by 64 zeros", "end-zeros.jpg",
                    baseline.left(baseline.size() - 2) + QByteArray(64, '\0'), W::CutOff, false});
    rows.push_back({"libjpeg, without its end marker", "no-end.jpg", baseline.left(baseline.size() - 2), W::Whole,
                    false});
    return rows;
}

} // namespace modeltest
