// Differential fuzz target: the picture check's last word on a JPEG held to
// the pixels libjpeg's careful read (a byte at a time, so never on its fast
// path) decodes, not to where libjpeg reports a warning.
// - A file the check calls whole reads without an error or a warning of
//   broken coded data, or warns only of fill bytes after a scan's or an
//   interval's end: without that fill it reads clean, the same picture. The
//   fill libjpeg skips is at most what padding writes, and a marker of the
//   file's own follows it (a copy cut short into a file of its full size
//   leaves kilobytes of zeros, read as blocks and then skipped, with no end
//   marker or one written after them).
// - A file the walk of its codes finds whole has no code FFmpeg's decoder
//   counts as its error for a coefficient past the end of its block or band
//   (libjpeg sets another one there without a word); but in a progressive
//   file with refinement scans, where FFmpeg counts a run of zeros past the
//   band that sets no coefficient too, or with an AC table holding a run
//   with no value but 0 and 15 (libjpeg ends the block there, FFmpeg goes
//   on), or with fill 0xFF bytes before a stuffed zero (libjpeg reads the
//   run as one 0xFF, FFmpeg keeps the zero too, so the two read other codes
//   from there). What the walk leaves to libjpeg's
//   read (tables never defined, for which libjpeg takes the standard ones)
//   is libjpeg's to judge.
// - A sound file the walk of its codes finds whole, with fill bytes inserted
//   after its last scan's padded end, is whole and reads the same picture.
// - A file it calls damaged does not read clean, unless a component of it has
//   no scan at all, or the walk of its codes found its blocks ending off their
//   padding (a changed byte leaves them so; libjpeg drops the bits silently).
// - 12-bit and lossless files are FFmpeg's to judge, and arithmetic-coded
//   data that ends rows before its blocks is the check's own word.
// Any disagreement traps with libjpeg's words.
#include "FuzzInputFile.h"
#include "LVJpegEntropyWalk.h"
#include "LVPictureReader.h"
#include "LVPictureWhole.h"
#include "LibjpegReadThrough.h"

#include <QByteArray>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The careful read holds every coefficient of a progressive file: larger
// pictures are no fuzz input's (the check leaves them to the loader anyway).
constexpr long long kMostPixels = 16LL * 1024 * 1024;

// Whether what libjpeg skipped of bytes was fill after a scan's or an
// interval's end: without it the file reads clean, the same picture. Also
// true when taking the zeros away took a block's last byte of zero bits
// (the file then runs out): nothing is said of it.
bool allSkippedWasFill(const QByteArray& bytes, const LibjpegRead& careful)
{
    if (careful.failed || careful.warnedOfData)
        return false;
    const LibjpegRead without = libjpegCarefulReadWithoutFill(bytes);
    if (!without.failed && without.warnedOfData)
        return true;
    return without.readsClean() && without.picture == careful.picture;
}

// FFmpeg's JPEG decoder, told to stop at its first error, counted a
// coefficient past the end of its block or band ("error count"), handed the
// file without the fill the walk of its codes found (which it would read as
// data of the next interval).
std::string g_ffmpegWords;
bool ffmpegFindsCoefficientPastItsEnd(const FuzzInputFile& file, const uint8_t* whole, size_t wholeSize)
{
    LVPictureReader reader(file.fd, static_cast<long long>(wholeSize));
    std::vector<LVJpegFillAt> fill;
    LVWalkJpegEntropy(reader, LVJpegSegmentsOf(reader, 0, static_cast<long long>(wholeSize)), nullptr, &fill);
    std::vector<uint8_t> bytes;
    size_t at = 0;
    for (const LVJpegFillAt& f : fill) {
        bytes.insert(bytes.end(), whole + at, whole + f.at);
        at = static_cast<size_t>(f.at + f.length);
    }
    bytes.insert(bytes.end(), whole + at, whole + wholeSize);
    const uint8_t* data = bytes.data();
    const size_t size = bytes.size();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return false;
    g_ffmpegWords.clear();
    av_log_set_callback([](void*, int level, const char* format, va_list args) {
        if (level > AV_LOG_ERROR)
            return;
        char line[512];
        std::vsnprintf(line, sizeof line, format, args);
        g_ffmpegWords += line;
    });
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (ctx && pkt && frame && av_new_packet(pkt, static_cast<int>(size)) >= 0) {
        std::memcpy(pkt->data, data, size);
        ctx->err_recognition = AV_EF_EXPLODE | AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER;
        ctx->thread_count = 1;
        ctx->max_pixels = kMostPixels;
        if (avcodec_open2(ctx, codec, nullptr) >= 0 && avcodec_send_packet(ctx, pkt) >= 0)
            avcodec_receive_frame(ctx, frame);
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    av_log_set_callback(av_log_default_callback);
    return g_ffmpegWords.find("error count") != std::string::npos;
}

// The walk of the codes alone, on the file at path.
LVEntropyWalkResult walked(const FuzzInputFile& file, size_t size)
{
    LVPictureReader reader(file.fd, static_cast<long long>(size));
    return LVWalkJpegEntropy(reader, 0, static_cast<long long>(size));
}

// The frame marker before the first scan is an arithmetic coding's (stray
// bytes between segments skipped, as libjpeg skips them).
bool arithmeticCoded(const uint8_t* data, size_t size)
{
    for (size_t at = 2; at + 4 <= size;) {
        if (data[at] != 0xFF || data[at + 1] == 0xFF) {
            ++at;
            continue;
        }
        const int marker = data[at + 1];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2; // no segment: skipped as stray bytes
            continue;
        }
        if (marker == 0xDA)
            return false;
        if (marker >= 0xC9 && marker <= 0xCF && marker != 0xCC)
            return true;
        at += 2 + ((size_t(data[at + 2]) << 8) | data[at + 3]);
    }
    return false;
}

// The bytes libjpeg's careful read skipped before a marker ("N extraneous
// bytes before marker 0xMM"), and that marker; 0 when it skipped none.
long long skippedBefore(const LibjpegRead& careful, int* marker)
{
    unsigned n = 0, m = 0;
    const size_t at = careful.codedDataWords.find("Corrupt JPEG data: ");
    if (at == std::string::npos
        || std::sscanf(careful.codedDataWords.c_str() + at, "Corrupt JPEG data: %u extraneous bytes before marker 0x%x",
                       &n, &m)
            != 2)
        return 0;
    *marker = int(m);
    return n;
}

// An AC table of a DHT segment holds a symbol of a run with no value other
// than an end of block (0x00) or sixteen zeros (0xF0).
bool oddAcSymbols(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at + 4 < size; ++at) {
        if (data[at] != 0xFF || data[at + 1] != 0xC4)
            continue;
        const size_t end = std::min(size, at + 2 + ((size_t(data[at + 2]) << 8) | data[at + 3]));
        for (size_t t = at + 4; t + 17 <= end;) {
            size_t n = 0;
            for (int i = 1; i <= 16; ++i)
                n += data[t + size_t(i)];
            const bool ac = (data[t] >> 4) == 1;
            for (size_t i = t + 17; i < std::min(end, t + 17 + n); ++i)
                if (ac && (data[i] & 15) == 0 && data[i] != 0x00 && data[i] != 0xF0)
                    return true;
            t += 17 + n;
        }
    }
    return false;
}

// A run of 0xFF bytes ends in a zero: libjpeg reads one stuffed 0xFF,
// FFmpeg's unescaping keeps the zero as a byte of data as well.
bool fillBeforeStuffedZero(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at + 2 < size; ++at) {
        if (data[at] != 0xFF || data[at + 1] != 0xFF)
            continue;
        size_t end = at + 1;
        while (end < size && data[end] == 0xFF)
            ++end;
        if (end < size && data[end] == 0x00)
            return true;
        at = end - 1;
    }
    return false;
}

// A scan header before the data's end refines coefficients sent before
// (its successive approximation's high bit set).
bool refinesCoefficients(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at + 10 < size; ++at) {
        if (data[at] != 0xFF || data[at + 1] != 0xDA)
            continue;
        const size_t n = data[at + 4];
        if (at + 7 + 2 * n < size && (data[at + 7 + 2 * n] >> 4) != 0)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return 0;
    const FuzzInputFile file = fuzzInputFile(data, size);
    if (file.path.empty())
        return 0;
    const LVPictureFileCheck check = LVCheckPictureFile(file.path.c_str());
    const bool whole = check.state == LVPictureWholeness::Whole;
    if (!whole && check.state != LVPictureWholeness::Damaged)
        return 0;
    if (static_cast<long long>(check.declared.width()) * check.declared.height() > kMostPixels)
        return 0;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const LibjpegRead careful = libjpegCarefulRead(bytes);
    // Codings libjpeg does not decode (12-bit samples, lossless) are judged
    // by FFmpeg's decoder: libjpeg has no word on them.
    if (careful.failed && careful.error.find("Unsupported JPEG") != std::string::npos)
        return 0;
    if (whole && !careful.readsClean() && !allSkippedWasFill(bytes, careful)) {
        std::fprintf(stderr, "the check calls whole a file libjpeg's careful read does not: %s\n",
                     careful.failed ? careful.error.c_str() : careful.codedDataWords.c_str());
        __builtin_trap();
    }
    int skippedAt = 0;
    const long long skipped = whole ? skippedBefore(careful, &skippedAt) : 0;
    // The file's own end marker, maybe with data after it (as cameras append);
    // libjpeg gives one where the stream ends without it.
    const bool endMarker = bytes.indexOf("\xFF\xD9", std::max<qsizetype>(0, bytes.indexOf("\xFF\xDA"))) >= 0;
    if (skipped > kLVJpegMaxFillBytes || (skipped > 0 && skippedAt == 0xD9 && !endMarker)) {
        std::fprintf(stderr, "the check calls whole a file whose fill is more than padding writes or has no marker "
                             "after it: %s\n",
                     careful.codedDataWords.c_str());
        __builtin_trap();
    }
    const LVEntropyWalkResult walk = walked(file, size);
    if (whole && walk == LVEntropyWalkResult::Whole && !refinesCoefficients(data, size)
        && !oddAcSymbols(data, size) && !fillBeforeStuffedZero(data, size)
        && ffmpegFindsCoefficientPastItsEnd(file, data, size)) {
        std::fprintf(stderr, "the check calls whole a file with a coefficient past its block or band: %s\n",
                     g_ffmpegWords.c_str());
        __builtin_trap();
    }
    // A component without a scan is the check's own word (cut off, or
    // damaged with more after the end marker): libjpeg shows it grey silently.
    // So is arithmetic-coded data that ends rows before its blocks: libjpeg
    // reads zeros for them without a word.
    if (!whole && careful.readsClean() && careful.everyComponentScanned && walk != LVEntropyWalkResult::Damaged
        && !arithmeticCoded(data, size)) {
        std::fprintf(stderr, "the check calls damaged a file libjpeg's careful read reads clean\n");
        __builtin_trap();
    }
    // Fill after the last scan's padded end: stray, the picture unchanged.
    const bool endsAfterRestart = size > 4 && data[size - 4] == 0xFF && data[size - 3] >= 0xD0 && data[size - 3] <= 0xD7;
    if (walk == LVEntropyWalkResult::Whole && careful.readsClean() && size > 4 && data[size - 2] == 0xFF
        && data[size - 1] == 0xD9 && !endsAfterRestart) {
        QByteArray padded(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        padded.insert(padded.size() - 2, QByteArray(1 + int(size % 64), '\0'));
        const FuzzInputFile paddedFile = fuzzInputFile(reinterpret_cast<const uint8_t*>(padded.constData()),
                                                       static_cast<size_t>(padded.size()));
        if (paddedFile.path.empty())
            return 0;
        const LVPictureFileCheck paddedCheck = LVCheckPictureFile(paddedFile.path.c_str());
        const LibjpegRead paddedRead = libjpegCarefulRead(padded);
        if (paddedCheck.state != LVPictureWholeness::Whole || paddedRead.failed
            || paddedRead.picture != careful.picture) {
            std::fprintf(stderr, "fill after the last scan's padded end changes the verdict or the picture: %s\n",
                         LVPictureWholenessText(paddedCheck.state));
            __builtin_trap();
        }
    }
    return 0;
}
