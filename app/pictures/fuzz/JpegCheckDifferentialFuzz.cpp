// Differential fuzz target: the picture check's last word on a JPEG held to
// the pixels libjpeg's careful read (a byte at a time, so never on its fast
// path) decodes, not to where libjpeg reports a warning.
// - A file the check calls whole reads without an error or a warning of
//   broken coded data, or warns only of fill bytes after a scan's or an
//   interval's end: without that fill it reads clean, the same picture.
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

#include <cstdint>
#include <cstdio>
#include <string>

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
    const LVEntropyWalkResult walk = walked(file, size);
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
