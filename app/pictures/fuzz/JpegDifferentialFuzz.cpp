// Differential fuzz target: the JPEG code walk against libjpeg. Whenever the
// walk calls a stream whole, libjpeg reads it through (header, every scan's
// coefficients, to its end marker) without an error or a warning (but those
// on the header's metadata: an odd JFIF version, Adobe transform or ICC
// segment); a stream
// that ends without its end marker gets one silently, as the check's own
// source gives it. A walk that says whole where libjpeg does not traps, with
// libjpeg's words. libjpeg's warning of bytes it skipped is no complaint
// when they were fill after a scan's or an interval's end: without them it
// reads the stream silently. The other way round (the walk unsure of a file
// libjpeg reads well) is allowed: libjpeg then judges the file in the check.
// 12-bit and lossless files, which libjpeg declines, are FFmpeg's to judge.
#include "FuzzInputFile.h"
#include "LVJpegEntropyWalk.h"
#include "LVPictureReader.h"
#include "LibjpegReadThrough.h"

#include <QByteArray>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// More than this in coefficients is no fuzz input's; libjpeg refuses it.
constexpr long kMostMemory = 256L * 1024 * 1024;

struct Verdict {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    std::string words; // libjpeg's first complaint; empty when none
    bool onlySkipped = true; // every warning was of bytes skipped
};

[[noreturn]] void failed(j_common_ptr cinfo)
{
    auto* verdict = reinterpret_cast<Verdict*>(cinfo->err);
    // Memory refused is this harness's bound, not a verdict on the data.
    verdict->onlySkipped = false;
    if (cinfo->err->msg_code != JERR_OUT_OF_MEMORY) {
        char text[JMSG_LENGTH_MAX] = {};
        (*cinfo->err->format_message)(cinfo, text);
        verdict->words = std::string("error: ") + text;
    }
    std::longjmp(verdict->jump, 1);
}

// Warnings about the header's metadata that change no pixel.
bool aboutMetadata(int code)
{
    return code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC;
}

void warned(j_common_ptr cinfo, int level)
{
    auto* verdict = reinterpret_cast<Verdict*>(cinfo->err);
    if (level >= 0 || aboutMetadata(cinfo->err->msg_code))
        return;
    verdict->onlySkipped = verdict->onlySkipped && cinfo->err->msg_code == JWRN_EXTRANEOUS_DATA;
    if (!verdict->words.empty())
        return;
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    verdict->words = std::string("warning: ") + text;
}

// The input as libjpeg's source: all of it at once, then end markers.
struct Source {
    jpeg_source_mgr pub;
    const uint8_t* data;
    size_t size;
    JOCTET eoi[2] = {0xFF, JPEG_EOI};
};

void sourceInit(j_decompress_ptr) {}
void sourceTerm(j_decompress_ptr) {}

boolean sourceFill(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    src->pub.next_input_byte = src->eoi;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
}

void sourceSkip(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    if (count <= 0)
        return;
    if (static_cast<size_t>(count) < src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= static_cast<size_t>(count);
        return;
    }
    sourceFill(cinfo);
}

// Header, every scan's coefficients, the end: the error or first warning.
bool readThrough(jpeg_decompress_struct* cinfo, Verdict* verdict)
{
    if (setjmp(verdict->jump))
        return false;
    jpeg_read_header(cinfo, TRUE);
    jpeg_read_coefficients(cinfo);
    jpeg_finish_decompress(cinfo);
    return verdict->words.empty();
}

// libjpeg's first complaint of the stream; empty when none. onlySkipped:
// every warning was of bytes it skipped.
std::string libjpegComplaint(const uint8_t* data, size_t size, bool* onlySkipped = nullptr)
{
    jpeg_decompress_struct cinfo{};
    Verdict verdict{};
    Source source{};
    cinfo.err = jpeg_std_error(&verdict.pub);
    verdict.pub.error_exit = failed;
    verdict.pub.emit_message = warned;
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMostMemory;
    source.data = data;
    source.size = size;
    source.pub.init_source = sourceInit;
    source.pub.fill_input_buffer = sourceFill;
    source.pub.skip_input_data = sourceSkip;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = sourceTerm;
    source.pub.next_input_byte = data;
    source.pub.bytes_in_buffer = size;
    cinfo.src = &source.pub;
    readThrough(&cinfo, &verdict);
    jpeg_destroy_decompress(&cinfo);
    if (onlySkipped)
        *onlySkipped = verdict.onlySkipped;
    return verdict.words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInputFile file = fuzzInputFile(data, size);
    if (file.path.empty())
        return 0;
    LVPictureReader reader(file.fd, static_cast<long long>(size));
    if (LVWalkJpegEntropy(reader, 0, static_cast<long long>(size)) != LVEntropyWalkResult::Whole)
        return 0;
    bool onlySkipped = false;
    std::string complaint = libjpegComplaint(data, size, &onlySkipped);
    // Codings libjpeg does not decode (12-bit samples, lossless) are judged
    // by FFmpeg's decoder: libjpeg has no word on them.
    if (complaint.rfind("error: Unsupported JPEG", 0) == 0)
        return 0;
    if (!complaint.empty() && onlySkipped) {
        // Skipped bytes between segments, or fill after a scan's or an
        // interval's end: libjpeg's careful read of the stream without that
        // fill tells them from bytes left over in the coded data.
        const QByteArray bytes =
            QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        const LibjpegRead without = libjpegCarefulReadWithoutFill(bytes);
        if (without.failed)
            complaint = "without the fill after its scans' ends, error: " + without.error;
        else if (!without.readsClean())
            complaint = "without the fill after its scans' ends, warning: " + without.codedDataWords;
        else
            complaint.clear();
    }
    if (!complaint.empty()) {
        std::fprintf(stderr, "the walk calls whole a stream libjpeg does not read well: %s\n", complaint.c_str());
        __builtin_trap();
    }
    return 0;
}
