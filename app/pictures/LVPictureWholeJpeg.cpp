// The picture check of JPEG: its segments walked as libjpeg reads them, its
// scans counted against its components, and its coded data walked code by
// code (LVJpegEntropyWalk, given the segments found here) or, where that walk cannot show it whole, read
// through by libjpeg at an eighth of the picture's size (only the coded data
// shows data that ends early at an end marker).
#include "LVDecodeBudget.h"
#include "LVJpegEntropyWalk.h"
#include "LVJpegErrors.h"
#include "LVJpegMemory.h"
#include "LVJpegScanCoverage.h"
#include "LVPictureFFmpeg.h"
#include "LVPictureWholeFormats.h"

#include "OVCoreLib/OVPictureLimits.h"

#include <algorithm>
#include <iterator>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
// The marker reader's count of bytes dropped (jpegReadRestartMarker).
#include <jpegint.h>

namespace {

using W = LVPictureWholeness;

// The most one scan can code for one 8 x 8 block: every coefficient with its
// longest code and magnitude, every byte stuffed, a restart marker per block.
constexpr long long kMaxScanBytesPerBlock = 520;

// Cameras and encoders write one scan (baseline), one per component, or
// about 6 to 20 progressive ones (jpegtran's script 10, optimisers some 20).
// Each scan costs the decoder a pass over every block, so a file with ten
// thousand empty scans keeps it busy for a minute: more than this is refused.
constexpr int kMaxScans = 100;

// What the trial decode may hold besides a progressive or multi-scan file's
// coefficients (its tables, a row at an eighth of the size).
constexpr long kDecodeMemoryBesides = 32L * 1024 * 1024;

struct JpegComponent {
    int id = -1;
    long long blocks = 0;     // with the blocks that fill its last MCUs
    long long coded = 0;      // of the picture itself: what a scan of it alone codes
    bool scanned = false;     // sequential: it had its scan
    LVJpegCoefficientBits bits; // progressive: the last scan's Al per coefficient, -1 none
};

struct JpegWalk {
    std::vector<JpegComponent> components;
    bool frame = false;
    bool progressive = false;
    bool arithmetic = false;
    bool lossless = false; // a lossless frame that is not a hierarchical one's
    int precision = 8;
    int scans = 0;
    int firstScanComponents = 0;
    LVJpegSegments segments; // for the walk of its codes
    // Each scan's coded data: from past its header to the marker that ends
    // it (the stream's end where none does). At most kMaxScans.
    std::vector<std::pair<long long, long long>> scanData;
};

// A segment the walk of the codes reads, in its list; past the list's bound
// the walk is told it cannot take the file.
void noteSegment(JpegWalk& w, int marker, long long at, long long length, long long dataEnd = 0)
{
    std::vector<LVJpegSegmentAt>& list = w.segments.list;
    if (!list.empty() && list.back().marker == kLVJpegNotWalked)
        return; // nothing after it is read
    if (list.size() + 1 >= kLVJpegMaxWalkedSegments)
        marker = kLVJpegNotWalked;
    LVJpegSegmentAt segment;
    segment.marker = marker;
    segment.at = at;
    segment.length = length;
    segment.dataEnd = dataEnd;
    list.push_back(segment);
}

// What the decoder holds for the picture (every coefficient, when progressive
// or a scan per component), as LVJpegFileHold reads it from the header.
LVJpegHold holdOf(const JpegWalk& w)
{
    LVJpegHold hold;
    hold.coefficientBytes = 0;
    if (!w.progressive && w.firstScanComponents >= int(w.components.size()))
        return hold;
    long long coded = 0;
    for (const JpegComponent& c : w.components) {
        hold.coefficientBytes += c.blocks * 128;
        coded += c.coded;
    }
    // Huffman codes spend at least a bit a block; arithmetic coding may
    // code a plain picture in a few bytes.
    hold.leastCodedBytes = w.arithmetic ? 0 : (coded + 7) / 8;
    return hold;
}

// Every component had its scan (sequential) or its first DC scan
// (progressive): what a file its encoder ended must hold. Which further
// coefficients and bits a progressive file sends is its encoder's choice.
bool everyComponentCoded(const JpegWalk& w)
{
    for (const JpegComponent& c : w.components)
        if (w.progressive ? c.bits[0] < 0 : !c.scanned)
            return false;
    return !w.components.empty();
}

// A scan is missing between others: a component lacks its first scan
// (sequential: its scan; progressive: its DC coefficients' first) though it
// had a later one, or though a component after it in the frame had its
// first. A file cut between two scans lacks only scans after all it has.
bool scanMissingBetweenOthers(const JpegWalk& w)
{
    bool lacking = false;
    for (const JpegComponent& c : w.components) {
        const bool first = w.progressive ? c.bits[0] >= 0 : c.scanned;
        if ((!first && c.scanned) || (first && lacking))
            return true;
        lacking = lacking || !first;
    }
    return false;
}

// What the progressive scans seen sent of each component's coefficients.
std::vector<LVJpegCoefficientBits> bitsSent(const JpegWalk& w)
{
    std::vector<LVJpegCoefficientBits> bits;
    for (const JpegComponent& c : w.components)
        bits.push_back(c.bits);
    return bits;
}

// Every coefficient of every component got all its bits from the scans seen.
bool allScansThere(const JpegWalk& w)
{
    if (w.progressive)
        return LVJpegEveryBitSent(bitsSent(w));
    return !w.components.empty()
           && std::all_of(w.components.begin(), w.components.end(), [](const JpegComponent& c) { return c.scanned; });
}

// Table segments, and nothing else, after the last scan's data: written for
// a scan that never came. No encoder ends a file so; a file cut between two
// scans and given an end marker does.
bool tableAfterLastScan(const JpegWalk& w)
{
    const std::vector<LVJpegSegmentAt>& list = w.segments.list;
    if (list.empty() || list.back().marker == kLVJpegNotWalked)
        return false; // its tail not listed
    // Only tables there: anything else (stray bytes, a header broken into
    // them) is not the clean cut this tells.
    bool tables = false;
    for (auto s = list.rbegin(); s != list.rend() && s->marker != 0xDA; ++s) {
        if (s->marker != 0xC4 && s->marker != 0xDB && s->marker != 0xCC && s->marker != 0xDD)
            return false;
        tables = true;
    }
    return tables;
}

// Codings libjpeg does not decode but FFmpeg's decoder does: the walk of
// their codes, then its trial decode, judges them.
bool decodedByFFmpeg(const JpegWalk& w)
{
    return !w.arithmetic && (w.lossless || w.precision == 12);
}

// ---- The trial decode ------------------------------------------------------

// libjpeg-turbo decodes a Huffman MCU on its fast path only while its buffer
// holds 512 bytes for each of the MCU's blocks, and that path takes a code no
// table holds for a zero without a word. Fills smaller than that keep it on
// its careful path, which warns of every bad code; a fill costs a call.
constexpr size_t kCarefulFillBytes = 256;

struct JpegSource {
    jpeg_source_mgr pub;
    LVPictureReader* reader;
    long long pos;
    long long end;
    bool warnAtEnd; // say "premature end" as libjpeg's own file source does
    bool pastBlocks = false; // every row decoded: only the end marker is looked for
    bool gaveEnd = false;    // the end marker given where the stream ends
    const JpegWalk* walk = nullptr;
    // Arithmetic: the row of blocks (before the last) where a scan sending
    // the DC coefficients' first bits ended its data, the least such; and the
    // last scan of any kind whose data ended so (from 1), with its row.
    long long earlyRow = -1;
    int earlyScan = 0;
    long long earlyScanRow = -1;
    JOCTET buffer[kCarefulFillBytes];
    JOCTET eoi[2];

    // Where the byte libjpeg reads next sits in the stream (past end inside
    // the end marker given for a stream without one).
    long long nextAt() const
    {
        if (pub.next_input_byte >= eoi && pub.next_input_byte <= eoi + 2)
            return end + (pub.next_input_byte - eoi);
        return pos - static_cast<long long>(pub.bytes_in_buffer);
    }
};

// The rows shown from two rows of blocks past row on (the row where data
// ended and the next may still hold its last decisions): whether any differs
// from the first pixel shown there, the plain colour an encoder's left-out
// zeros decode to.
struct NotPlainFrom {
    bool seen = false;
    bool shows = false;
    JSAMPLE plain[4] = {};

    void see(long long row, long long iMcuRow, const JSAMPLE* pixels, size_t bytes, int components)
    {
        if (row < 0 || iMcuRow < row + 2 || shows || components < 1)
            return;
        if (!seen)
            std::copy(pixels, pixels + components, plain);
        seen = true;
        for (size_t i = 0; i < bytes && !shows; ++i)
            shows = pixels[i] != plain[i % size_t(components)];
    }
};

struct JpegErrors : LVJpegErrors {
    LVPictureReader* reader;
    const JpegWalk* walk;
    boolean (*readRestartMarker)(j_decompress_ptr) = nullptr; // libjpeg's own
    // The walk of the codes showed every restart interval ending on its
    // padding with only fill before its marker: what libjpeg drops at a
    // restart is that fill.
    bool restartsWalked = false;
    bool atRestart = false; // inside libjpeg's read of a restart marker
    bool ranOut = false;  // the coded data ended before its blocks did
    bool damaged = false; // the decoder went on over broken data
    bool stopped = false;
};

void jpegInit(j_decompress_ptr) {}
void jpegTerm(j_decompress_ptr) {}

// Arithmetic-coded data may end before its blocks do (its encoder leaves
// out the zeros it would end with) and its decoder then reads zeros without
// a word. Each scan's data is handed over up to its end marker, so the
// decoder asks for more exactly when it reaches that marker: reached before
// the scan's last row of blocks, its decoder goes on with zeros. An encoder
// leaves out only zeros, which decode to the same plain colour to the end (a
// plain band ending the photo): anything else after the row past the one
// where the data ended was cut there.
long long fillLimit(JpegSource* src, j_decompress_ptr cinfo)
{
    if (!src->walk || !src->walk->arithmetic)
        return src->end;
    const auto& scans = src->walk->scanData;
    const auto next = std::upper_bound(scans.begin(), scans.end(), src->pos,
                                       [](long long pos, const auto& scan) { return pos < scan.second; });
    const bool atScanEnd = std::any_of(scans.begin(), scans.end(),
                                       [&](const auto& scan) { return scan.second == src->pos; });
    // Only a scan that sends the DC coefficients' first bits shows at an
    // eighth of the size; AC data that ends early may be a smooth part's,
    // and tells a cut only with the scans after it missing (the last scan
    // is noted). Where the stream itself ends, its missing end marker says so.
    const long long row = cinfo->input_iMCU_row;
    const bool early = atScanEnd && src->pos < src->end && row + 1 < cinfo->total_iMCU_rows;
    if (early) {
        src->earlyScan = cinfo->input_scan_number;
        src->earlyScanRow = row;
    }
    if (early && cinfo->Ss == 0 && cinfo->Ah == 0)
        src->earlyRow = src->earlyRow < 0 ? row : std::min(src->earlyRow, row);
    return next == scans.end() ? src->end : std::min(src->end, next->second);
}

boolean jpegFill(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    const long long left = fillLimit(src, cinfo) - src->pos;
    const size_t n = left > 0 ? size_t(std::min<long long>(left, static_cast<long long>(sizeof src->buffer))) : 0;
    if (n > 0 && src->reader->read(src->pos, src->buffer, n)) {
        src->pos += static_cast<long long>(n);
        src->pub.next_input_byte = src->buffer;
        src->pub.bytes_in_buffer = n;
        return TRUE;
    }
    if (src->reader->stopped() || src->reader->failed())
        ERREXIT(cinfo, JERR_INPUT_EOF);
    if (src->warnAtEnd && !src->pastBlocks)
        WARNMS(cinfo, JWRN_JPEG_EOF);
    // The end: the marker the file lacks; data still wanted after it shows
    // as the decoder's "premature end" warning.
    src->gaveEnd = true;
    src->eoi[0] = 0xFF;
    src->eoi[1] = JPEG_EOI;
    src->pub.next_input_byte = src->eoi;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
}

void jpegSkip(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    if (count <= 0)
        return;
    if (static_cast<size_t>(count) <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    src->pos += count - static_cast<long>(src->pub.bytes_in_buffer);
    src->pub.bytes_in_buffer = 0;
    jpegFill(cinfo);
}

// libjpeg skipped bytes before the marker it just read: inside a scan's coded
// data (before a restart, or before the marker that ends the data) they are
// data its blocks did not take; between segments they are stray bytes that
// change no pixel. It warns before it hands back its place, so the source
// stands where the skip began or at its last fill: within the skipped bytes
// or at their marker, all inside a scan's data or all outside.
bool skippedCodedData(j_common_ptr cinfo, const JpegWalk& w)
{
    const auto* src = reinterpret_cast<const JpegSource*>(reinterpret_cast<j_decompress_ptr>(cinfo)->src);
    const long long at = src->nextAt();
    // The scans lie in stream order: the last one starting at or before at.
    const auto after = std::upper_bound(w.scanData.begin(), w.scanData.end(), at,
                                        [](long long pos, const auto& scan) { return pos < scan.first; });
    return after != w.scanData.begin() && at <= std::prev(after)->second + 1;
}

// The warnings after which the decoder shows pixels it did not have: data cut
// short, a broken code, a lost restart, data left over after a scan's or an
// interval's blocks, a progression out of order. Others (stray bytes between
// segments, an odd JFIF version) change no pixel.
void jpegMessage(j_common_ptr cinfo, int level)
{
    auto* errors = &LVJpegErrorsOf<JpegErrors>(cinfo);
    if (level >= 0)
        return;
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    const auto* source = reinterpret_cast<const JpegSource*>(dinfo->src);
    switch (cinfo->err->msg_code) {
    case JWRN_HIT_MARKER:
        errors->ranOut = true;
        break;
    // Arithmetic-coded data that ran into the file's end marker: what its
    // decoder makes of the zeros it is then fed is no code an encoder wrote,
    // and the marker stands where a restart marker was due. Cut there
    // (damaged where more follows the marker).
    case JWRN_ARITH_BAD_CODE:
        (dinfo->unread_marker == JPEG_EOI && !source->gaveEnd ? errors->ranOut : errors->damaged) = true;
        break;
    case JWRN_MUST_RESYNC:
        (dinfo->arith_code && cinfo->err->msg_parm.i[0] == JPEG_EOI && !source->gaveEnd ? errors->ranOut
                                                                                       : errors->damaged) = true;
        break;
    case JWRN_JPEG_EOF:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
        errors->damaged = true;
        break;
    case JWRN_EXTRANEOUS_DATA:
        if (errors->atRestart && errors->restartsWalked)
            break; // the fill the walk found before this restart marker
        errors->damaged = errors->damaged || skippedCodedData(cinfo, *errors->walk);
        break;
    default:
        break;
    }
}

// At a restart inside a scan libjpeg counts the bytes it drops after the
// interval's blocks, but may warn of them only at its next marker read,
// after the scan: wherever it reports them, they are the scan's data.
// Where the walk showed those bytes to be fill, they are cleared, so they
// are not reported with the bytes after the scan's end either.
boolean jpegReadRestartMarker(j_decompress_ptr cinfo)
{
    auto* errors = &LVJpegErrorsOf<JpegErrors>(reinterpret_cast<j_common_ptr>(cinfo));
    if (errors->restartsWalked)
        cinfo->marker->discarded_bytes = 0;
    else if (cinfo->marker->discarded_bytes != 0)
        errors->damaged = true;
    errors->atRestart = true;
    const boolean read = errors->readRestartMarker(cinfo);
    errors->atRestart = false;
    return read;
}

// libjpeg's refusals that say nothing against the file: codings it does not
// take (lossless, hierarchical), a picture larger than the memory given here,
// the reader's own failure. 12-bit samples are such a coding too; any other
// precision is none. Every other refusal is of a broken structure (a bad or
// undefined table, a bad length, bad progressive parameters, a bad component
// id ...).
constexpr int kNotTakenHere[] = {
    JERR_SOF_UNSUPPORTED,    JERR_NOT_COMPILED,  JERR_NOTIMPL,       JERR_ARITH_NOTIMPL,  JERR_CCIR601_NOTIMPL,
    JERR_FRACT_SAMPLE_NOTIMPL, JERR_CONVERSION_NOTIMPL, JERR_OUT_OF_MEMORY, JERR_IMAGE_TOO_BIG, JERR_WIDTH_OVERFLOW,
    JERR_INPUT_EOF,
};

bool refusedForItsStructure(const jpeg_error_mgr& err)
{
    if (err.msg_code == JERR_BAD_PRECISION)
        return err.msg_parm.i[0] != 12;
    return std::find(std::begin(kNotTakenHere), std::end(kNotTakenHere), err.msg_code) == std::end(kNotTakenHere);
}

// Seen between the decoder's passes over the picture, so a raised stop flag
// ends even a long decode of a small file.
void jpegProgress(j_common_ptr cinfo)
{
    auto* errors = &LVJpegErrorsOf<JpegErrors>(cinfo);
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (errors->reader->stopNow()) {
        errors->stopped = true;
        std::longjmp(errors->jump, 1);
    }
    if (dinfo->input_scan_number > kMaxScans) {
        errors->damaged = true;
        std::longjmp(errors->jump, 1);
    }
}

// The stream [at, end) decoded at an eighth of its size (the entropy decoding
// still reads every bit): what the decoder that shows it would meet.
// restartsWalked: the walk of the codes showed every restart interval
// ending on its padding with only fill before its marker.
W jpegDecodes(LVPictureReader& reader, const JpegWalk& w, long long at, long long end, bool warnAtEnd,
              long long coefficientBytes, bool restartsWalked = false)
{
    // Kept off the stack of the setjmp frame: nothing here changes after it.
    auto errors = std::make_unique<JpegErrors>();
    auto source = std::make_unique<JpegSource>();
    auto progress = std::make_unique<jpeg_progress_mgr>();
    auto cinfo = std::make_unique<jpeg_decompress_struct>();
    LVUseJpegErrors(cinfo.get(), *errors);
    errors->pub.emit_message = jpegMessage;
    errors->reader = &reader;
    errors->walk = &w;
    errors->restartsWalked = restartsWalked;
    jpeg_create_decompress(cinfo.get());
    errors->readRestartMarker = cinfo->marker->read_restart_marker;
    cinfo->marker->read_restart_marker = jpegReadRestartMarker;
    cinfo->mem->max_memory_to_use = static_cast<long>(std::min(coefficientBytes, kLVMaxJpegCoefficientBytes))
                                    + kDecodeMemoryBesides;
    progress->progress_monitor = jpegProgress;
    cinfo->progress = progress.get();
    if (setjmp(errors->jump)) {
        const bool broken = refusedForItsStructure(*cinfo->err);
        jpeg_destroy_decompress(cinfo.get());
        if (errors->stopped || reader.stopped())
            return W::Stopped;
        if (errors->damaged)
            return W::Damaged;
        // Coding this decoder does not take, or a picture larger than the
        // memory here: the picture's own decoder decides.
        return LVPictureEndOf(reader, broken ? W::Damaged : W::Unchecked);
    }
    source->reader = &reader;
    source->pos = at;
    source->end = end;
    source->warnAtEnd = warnAtEnd;
    source->walk = &w;
    source->pub.init_source = jpegInit;
    source->pub.fill_input_buffer = jpegFill;
    source->pub.skip_input_data = jpegSkip;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = jpegTerm;
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    cinfo->src = &source->pub;
    jpeg_read_header(cinfo.get(), TRUE);
    cinfo->scale_num = 1;
    cinfo->scale_denom = 8;
    cinfo->dct_method = JDCT_IFAST;
    cinfo->do_fancy_upsampling = FALSE;
    cinfo->do_block_smoothing = FALSE;
    jpeg_start_decompress(cinfo.get());
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo.get()), JPOOL_IMAGE,
                                                 cinfo->output_width * JDIMENSION(cinfo->output_components), 1);
    const int components = std::min(cinfo->output_components, 4);
    const size_t rowBytes = size_t(cinfo->output_width) * size_t(components);
    // A progressive file's scans are all read before its first row shows.
    NotPlainFrom afterDc, afterLastScan;
    while (cinfo->output_scanline < cinfo->output_height) {
        jpeg_read_scanlines(cinfo.get(), row, 1);
        const long long iMcuRow = (cinfo->output_scanline - 1) / std::max(1, cinfo->max_v_samp_factor);
        afterDc.see(source->earlyRow, iMcuRow, row[0], rowBytes, components);
        if (w.progressive)
            afterLastScan.see(source->earlyScanRow, iMcuRow, row[0], rowBytes, components);
    }
    // To the end marker: bytes the last scan's blocks left over show there.
    source->pastBlocks = true;
    jpeg_finish_decompress(cinfo.get());
    // A progressive file cut inside a scan lost the scans after it, which
    // every encoder's script sends. A script may stop early, and its last
    // scan's data end early where the rest needs no bits: cut only where that
    // data ended rows before the scan's last and the rest is no plain colour.
    const bool scansLost = w.arithmetic && w.progressive && afterLastScan.shows
                           && LVArithmeticScansCut(bitsSent(w), source->earlyScan == cinfo->input_scan_number);
    const bool ranOut = errors->ranOut || afterDc.shows || scansLost;
    const bool damaged = errors->damaged;
    jpeg_destroy_decompress(cinfo.get());
    if (ranOut)
        return W::CutOff;
    return damaged ? W::Damaged : W::Whole;
}

// ---- The walk --------------------------------------------------------------

// What the walk of the codes settles by itself: data that does not decode
// to its blocks (where libjpeg may not say so), data cut short, a stop.
// Nothing where it found the file whole or left it to a decoder.
std::optional<W> walkFinds(LVEntropyWalkResult walked)
{
    switch (walked) {
    case LVEntropyWalkResult::Stopped:
        return W::Stopped;
    case LVEntropyWalkResult::Damaged:
        return W::Damaged;
    case LVEntropyWalkResult::CutOff:
        return W::CutOff;
    case LVEntropyWalkResult::Whole:
    case LVEntropyWalkResult::Unsure:
        break;
    }
    return std::nullopt;
}

// The coded data of [at, end) read through by the trial decode: Whole when
// every block got all its data. A file too small for the picture it declares
// is damaged before anything is allocated for it; one whose decoder would
// hold more than any photo needs is left to its loader, which refuses it.
W jpegCodedDataWhole(LVPictureReader& r, const JpegWalk& w, long long at, long long end, bool warnAtEnd,
                     bool endMarker, const LVPictureFileCheck& out)
{
    if (static_cast<long long>(out.declared.width()) * out.declared.height() > kOVMaxPicturePixels)
        return W::Unchecked;
    const LVJpegHold hold = holdOf(w);
    if (hold.leastCodedBytes > end - at)
        return W::Damaged;
    // libjpeg reads its header up to the frame, which it then declines: a
    // segment it refuses before is damage. Past it, the walk of the codes
    // finds the data broken or cut as it does an 8-bit file's; FFmpeg's
    // decoder, which left to itself conceals what it cannot read, is told to
    // stop at its first error and checks the rest.
    if (decodedByFFmpeg(w)) {
        const W header = jpegDecodes(r, w, at, end, warnAtEnd, 0);
        if (header != W::Unchecked)
            return header;
        std::vector<LVJpegFillAt> fill;
        if (const std::optional<W> walked = walkFinds(LVWalkJpegEntropy(r, w.segments, nullptr, &fill)))
            return *walked;
        return LVJpegWholeInFFmpeg(r, at, end, endMarker, out.declared, fill);
    }
    if (hold.coefficientBytes > kLVMaxJpegCoefficientBytes)
        return W::Unchecked;
    // Most files are shown whole, or broken, by a walk of their codes that
    // keeps no coefficients; libjpeg reads through the rest and judges them.
    bool onlyScanEndsLeft = false;
    if (!w.arithmetic) {
        const LVEntropyWalkResult quick = LVWalkJpegEntropy(r, w.segments, &onlyScanEndsLeft);
        if (quick == LVEntropyWalkResult::Whole)
            return W::Whole;
        if (const std::optional<W> walked = walkFinds(quick))
            return *walked;
    }
    // The coefficients come from the process's decode budget.
    const LVDecodeBudget::Hold memory(hold.coefficientBytes, [&r] { return r.stopNow(); });
    if (!memory)
        return W::Stopped;
    // Only bytes after scans' ends left: what libjpeg drops at a restart is
    // the fill the walk found there, never damage.
    return jpegDecodes(r, w, at, end, warnAtEnd, hold.coefficientBytes, onlyScanEndsLeft);
}

// The stream ended at end without its end marker, its scans walked.
void jpegWithoutEnd(LVPictureReader& r, const JpegWalk& w, long long at, long long end, bool embedded,
                    LVPictureFileCheck& out)
{
    if (r.stopped() || r.failed()) {
        out.state = LVPictureEndOf(r, W::Unreadable);
        return;
    }
    // A scan of a component, or a coefficient's last bits, never came.
    if (w.scans == 0 || !allScansThere(w) || embedded) {
        out.state = W::CutOff;
        return;
    }
    // Huffman data shows where it ran out; arithmetic coded data does not,
    // so there its decoder's word on the missing end counts.
    out.state = jpegCodedDataWhole(r, w, at, end, w.arithmetic, false, out);
    out.structureChecked = out.state == W::Whole;
}

// The stream's end marker at eoi: the picture is whole only when its coded
// data before it is. A cut file with the marker appended (as repair tools
// write it) is cut off; a marker inside the coded data, with more after it,
// is damage. Either way its decoder shows grey where data is missing. Scans
// that send only some coefficients' bits, or none of some, are whole: a
// decoder shows what they send.
void jpegAtEnd(LVPictureReader& r, const JpegWalk& w, long long at, long long eoi, long long end, bool embedded,
               LVPictureFileCheck& out)
{
    if (!w.frame || w.scans == 0) {
        out.state = W::Damaged;
        return;
    }
    const bool last = eoi + 2 >= end;
    if (!everyComponentCoded(w)) {
        out.state = last && !scanMissingBetweenOthers(w) ? W::CutOff : W::Damaged;
        return;
    }
    // Bits unsent, and the tables of a further scan before the end marker
    // that ends the file: the scans after them were cut away. Data after
    // the marker (as cameras append) is not that clean cut.
    if (last && w.progressive && !allScansThere(w) && tableAfterLastScan(w)) {
        out.state = W::CutOff;
        return;
    }
    // A strip of another file may take its tables from elsewhere: its
    // structure is all that is known here.
    out.state = embedded ? W::Whole : jpegCodedDataWhole(r, w, at, eoi + 2, false, true, out);
    if (out.state == W::CutOff && !last)
        out.state = W::Damaged;
    out.structureChecked = out.state == W::Whole;
}

// The frame header (SOF) at pos: the components and their blocks; Whole
// when it is sound.
W readFrame(LVPictureReader& r, long long pos, long long length, int marker, JpegWalk& w, LVPictureFileCheck& out)
{
    bool ok = true;
    const int count = r.byteAt(pos + 9);
    const unsigned height = r.be16(pos + 5, &ok), width = r.be16(pos + 7, &ok);
    if (!ok || w.frame || count < 1 || count > 4 || length < 8 + 3 * count || width == 0 || height == 0)
        return LVPictureEndOf(r, W::Damaged);
    int hMax = 1, vMax = 1;
    int sampling[4] = {};
    for (int i = 0; i < count; ++i) {
        const int s = r.byteAt(pos + 11 + 3 * i);
        const int h = s >> 4, v = s & 15;
        if (s < 0 || h < 1 || h > 4 || v < 1 || v > 4)
            return LVPictureEndOf(r, W::Damaged);
        hMax = std::max(hMax, h);
        vMax = std::max(vMax, v);
        sampling[i] = s;
    }
    const long long mcuX = (width + 8LL * hMax - 1) / (8LL * hMax);
    const long long mcuY = (height + 8LL * vMax - 1) / (8LL * vMax);
    for (int i = 0; i < count; ++i) {
        JpegComponent c;
        c.id = r.byteAt(pos + 10 + 3 * i);
        c.blocks = mcuX * (sampling[i] >> 4) * mcuY * (sampling[i] & 15);
        const long long wide = (width * static_cast<long long>(sampling[i] >> 4) + hMax - 1) / hMax;
        const long long high = (height * static_cast<long long>(sampling[i] & 15) + vMax - 1) / vMax;
        c.coded = (wide + 7) / 8 * ((high + 7) / 8);
        std::fill(std::begin(c.bits), std::end(c.bits), static_cast<signed char>(-1));
        w.components.push_back(c);
    }
    w.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    w.arithmetic = marker >= 0xC9;
    w.lossless = marker == 0xC3 || marker == 0xCB;
    w.precision = r.byteAt(pos + 4);
    out.declared = QSize(int(width), int(height));
    w.frame = true;
    return W::Whole;
}

// The scan header (SOS) at pos: which components, which coefficients and
// bits it codes, and how many blocks; Whole when it is sound.
W readScanHeader(LVPictureReader& r, long long pos, long long length, JpegWalk& w, long long* blocks)
{
    const int count = r.byteAt(pos + 4);
    if (!w.frame || count < 1 || count > 4 || length < 6 + 2 * count)
        return LVPictureEndOf(r, W::Damaged);
    if (++w.scans > kMaxScans)
        return W::Damaged;
    if (w.scans == 1)
        w.firstScanComponents = count;
    const long long spectral = pos + 5 + 2 * count;
    const int ss = r.byteAt(spectral), se = r.byteAt(spectral + 1), approx = r.byteAt(spectral + 2);
    if (ss < 0 || se < 0 || approx < 0)
        return LVPictureEndOf(r, W::Damaged);
    // A lossless scan names its predictor (1 to 7) and codes no band of
    // coefficients nor their bits: one with a DCT scan's parameters (a
    // progressive frame's marker changed) decodes to nothing of its picture.
    if (w.lossless && (ss < 1 || ss > 7 || se != 0 || (approx >> 4) != 0))
        return W::Damaged;
    *blocks = 0;
    for (int i = 0; i < count; ++i) {
        const int id = r.byteAt(pos + 5 + 2 * i);
        bool known = false;
        for (JpegComponent& c : w.components)
            if (c.id == id) {
                *blocks += c.blocks;
                known = true;
                c.scanned = true;
                for (int k = ss; k <= std::min(se, 63); ++k)
                    c.bits[k] = static_cast<signed char>(approx & 15);
            }
        if (!known)
            return LVPictureEndOf(r, W::Damaged);
    }
    return W::Whole;
}

// Where a scan's coded data from pos ends: the next marker that is neither a
// stuffed byte nor a restart. -1 when there is none before limit, or the
// stream ends at end after its 0xFF.
long long codedDataEnd(LVPictureReader& r, long long pos, long long limit, long long end)
{
    for (;;) {
        const long long ff = r.findFF(pos, limit);
        if (ff < 0)
            return -1;
        const int next = ff + 1 < end ? r.byteAt(ff + 1) : -1;
        if (next < 0)
            return -1;
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
            pos = ff + 2;
        else if (next == 0xFF)
            pos = ff + 1;
        else
            return ff;
    }
}

// Walks the JPEG stream [at, end) of r. embedded: a stream inside another
// file (a TIFF strip), which must end with its end marker and may take its
// tables from elsewhere. With segmentsOnly it stops at the stream's end with
// the segments found, and judges nothing of its coded data.
class StreamWalk {
public:
    StreamWalk(LVPictureReader& r, long long at, long long end, bool embedded, bool segmentsOnly)
        : r(r), at(at), end(end), embedded(embedded), segmentsOnly(segmentsOnly), pos(at + 2)
    {
        out.format = "jpeg";
    }

    LVPictureFileCheck run();
    JpegWalk w;

private:
    LVPictureFileCheck& failed(W state)
    {
        out.state = state;
        return out;
    }
    LVPictureFileCheck& ended();
    LVPictureFileCheck& atEnd();
    bool between(int marker);
    bool strayBytes();
    bool segment(int marker);
    bool scan(long long length, long long segmentEnd);

    LVPictureReader& r;
    const long long at, end;
    const bool embedded, segmentsOnly;
    LVPictureFileCheck out;
    long long side = 0; // bytes outside the coded data
    long long pos;
    bool done = false;  // out holds the verdict
};

// Ended without its end marker: whole only when the coded data is complete.
LVPictureFileCheck& StreamWalk::ended()
{
    done = true;
    w.segments.end = end;
    w.segments.found = true;
    if (segmentsOnly)
        return out;
    if (w.scans == 0)
        out.state = LVPictureEndOf(r, W::CutOff);
    else
        jpegWithoutEnd(r, w, at, end, embedded, out);
    return out;
}

// The end marker at pos.
LVPictureFileCheck& StreamWalk::atEnd()
{
    w.segments.end = pos + 2;
    w.segments.found = true;
    if (!segmentsOnly)
        jpegAtEnd(r, w, at, pos, end, embedded, out);
    return out;
}

// Stray bytes between segments: the decoder skips to the next marker, and so
// does this walk, within the side budget. False when it cannot go on.
bool StreamWalk::strayBytes()
{
    noteSegment(w, kLVJpegStrayBytes, pos, 0);
    const long long next = r.findFF(pos, std::min(end, pos + kLVPictureMaxSideBytes - side));
    if (next < 0) {
        if (end - pos > kLVPictureMaxSideBytes - side)
            failed(LVPictureEndOf(r, W::Damaged));
        else
            ended();
        return false;
    }
    side += next - pos;
    pos = next;
    return true;
}

// Fill bytes, a stuffed zero, restarts and TEM between segments: the decoder
// skips them (a stuffed zero as stray data), within the budget. False when
// marker is none of them.
bool StreamWalk::between(int marker)
{
    const bool fill = marker == 0xFF;
    const bool restart = marker >= 0xD0 && marker <= 0xD7;
    if (!fill && !restart && marker != 0x00 && marker != 0x01 && marker != 0xD8)
        return false;
    // A second start marker libjpeg refuses; the others it skips.
    if (marker == 0xD8)
        noteSegment(w, kLVJpegNotWalked, pos, 0);
    else if (!fill && !restart)
        noteSegment(w, kLVJpegStrayBytes, pos, 0);
    side += fill ? 1 : 2;
    if (side > kLVPictureMaxSideBytes)
        failed(W::Damaged);
    pos += fill ? 1 : 2;
    return true;
}

// The segment at pos; false when the walk ends (out then says why).
bool StreamWalk::segment(int marker)
{
    bool ok = pos + 4 <= end;
    const long long length = ok ? r.be16(pos + 2, &ok) : 0;
    // libjpeg skips metadata and a line count segment by their length and
    // reads what follows a length below 2 as stray bytes; any other segment
    // so short it refuses.
    const bool metadata = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC;
    if (ok && length < 2 && metadata) {
        side += 4;
        pos += 4;
        if (side <= kLVPictureMaxSideBytes)
            return true;
        failed(W::Damaged);
        return false;
    }
    if (!ok || length < 2) {
        failed(!ok ? LVPictureEndOf(r, W::CutOff) : W::Damaged);
        return false;
    }
    const long long segmentEnd = pos + 2 + length;
    if (segmentEnd > end || segmentEnd > r.size()) {
        failed(LVPictureEndOf(r, W::CutOff));
        return false;
    }
    side += length + 2;
    if (side > kLVPictureMaxSideBytes) {
        failed(W::Damaged);
        return false;
    }
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        const W frame = readFrame(r, pos, length, marker, w, out);
        if (frame != W::Whole) {
            failed(frame);
            return false;
        }
    }
    if (marker == 0xDA)
        return scan(length, segmentEnd);
    if (marker < 0xE0 || (marker > 0xEF && marker != 0xFE))
        noteSegment(w, marker, pos + 4, length - 2); // metadata is not read again
    pos = segmentEnd;
    return true;
}

// A scan: its coded data can be no longer than its blocks allow.
bool StreamWalk::scan(long long length, long long segmentEnd)
{
    long long blocks = 0;
    const W header = readScanHeader(r, pos, length, w, &blocks);
    if (header != W::Whole) {
        failed(header);
        return false;
    }
    side -= length + 2;
    const long long limit = std::min(end, segmentEnd + blocks * kMaxScanBytesPerBlock + 4096);
    const long long data = codedDataEnd(r, segmentEnd, limit, end);
    noteSegment(w, 0xDA, pos + 4, length - 2, data < 0 ? end : data);
    w.scanData.emplace_back(segmentEnd, data < 0 ? end : data);
    pos = data;
    if (data >= 0)
        return true;
    if (!r.stopped() && !r.failed() && limit < std::min(end, r.size()))
        failed(W::Damaged); // longer than any coding of its blocks
    else
        ended();
    return false;
}

LVPictureFileCheck StreamWalk::run()
{
    for (;;) {
        if (r.stopNow())
            return failed(W::Stopped);
        const int b = pos < end ? r.byteAt(pos) : -1;
        if (b < 0)
            return ended();
        if (b != 0xFF) {
            if (!strayBytes())
                return out;
            continue;
        }
        const int marker = pos + 1 < end ? r.byteAt(pos + 1) : -1;
        if (marker < 0)
            return failed(LVPictureEndOf(r, W::CutOff));
        if (marker == 0xD9)
            return atEnd();
        if (between(marker)) {
            if (out.state == W::Damaged)
                return out;
            continue;
        }
        if (!segment(marker))
            return out;
    }
}

LVPictureFileCheck walkJpegStream(LVPictureReader& r, long long at, long long end, bool embedded)
{
    return StreamWalk(r, at, end, embedded, false).run();
}

} // namespace

LVPictureFileCheck LVWalkJpeg(LVPictureReader& r)
{
    return walkJpegStream(r, 0, r.size(), false);
}

LVJpegSegments LVJpegSegmentsOf(LVPictureReader& reader, long long at, long long end)
{
    if (reader.byteAt(at) != 0xFF || reader.byteAt(at + 1) != 0xD8)
        return {};
    StreamWalk walk(reader, at, end, false, true);
    const LVPictureFileCheck check = walk.run();
    if (check.state != LVPictureWholeness::Unchecked)
        return {}; // refused, or stopped, before its end
    return std::move(walk.w.segments);
}

LVPictureWholeness LVJpegStreamWholeness(LVPictureReader& r, long long at, long long n)
{
    if (r.byteAt(at) != 0xFF || r.byteAt(at + 1) != 0xD8)
        return LVPictureEndOf(r, n < 2 ? LVPictureWholeness::CutOff : LVPictureWholeness::Damaged);
    return walkJpegStream(r, at, at + n, true).state;
}
