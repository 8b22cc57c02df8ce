#include "LibjpegReadThrough.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

// jpeglib.h first: jerror.h's codes depend on the configuration it reads.
#include <jpeglib.h>
#include <jerror.h>
#include <jpegint.h>

namespace {

struct Source {
    jpeg_source_mgr pub;
    const QByteArray* bytes;
    bool given;
    bool trickle;
    bool pastBlocks = false; // every row read: only the end marker is looked for
    int at;
    JOCTET eoi[2];
    std::vector<std::pair<int, int>> scans; // each scan's coded data [from, to)
    std::set<int> frame, scanned;           // the frame's component ids, those the scans name

    // The stream position of the byte libjpeg reads next.
    long long nextAt() const
    {
        if (pub.next_input_byte >= eoi && pub.next_input_byte <= eoi + 2)
            return bytes->size() + (pub.next_input_byte - eoi);
        return pub.next_input_byte - reinterpret_cast<const JOCTET*>(bytes->constData());
    }
};

struct Errors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    LibjpegRead* out;
    boolean (*readRestartMarker)(j_decompress_ptr) = nullptr; // libjpeg's own
};

// Bytes libjpeg drops after an interval's blocks, at a restart inside a
// scan: counted there, warned of perhaps only at its next marker read.
boolean readRestartMarker(j_decompress_ptr c)
{
    auto* errors = reinterpret_cast<Errors*>(c->err);
    LibjpegRead& out = *errors->out;
    if (c->marker->discarded_bytes != 0) {
        out.droppedAtRestart = true;
        if (!out.warnedOfCodedData)
            out.codedDataWords =
                "Corrupt JPEG data: " + std::to_string(c->marker->discarded_bytes) + " bytes dropped at a restart";
        out.warnedOfCodedData = true;
    }
    return errors->readRestartMarker(c);
}

// Each scan's coded data, as a plain reading of the segments finds it: from
// past its header to the next marker that is no stuffed byte, restart or fill
// (the stream's end where none is); the frame's component ids, and those
// the scan headers name, into frame and scanned.
std::vector<std::pair<int, int>> scansOf(const QByteArray& bytes, std::set<int>* frame = nullptr,
                                         std::set<int>* scanned = nullptr)
{
    std::vector<std::pair<int, int>> scans;
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const int n = int(bytes.size());
    int i = 2;
    while (i + 1 < n) {
        const int m = b[i + 1];
        if (b[i] != 0xFF || m == 0xFF) {
            ++i;
            continue;
        }
        if (m == 0xD9)
            break;
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
            i += 2;
            continue;
        }
        if (i + 3 >= n)
            break;
        const int next = i + 2 + (b[i + 2] << 8 | b[i + 3]);
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC && frame && i + 9 < n)
            for (int k = 0; k < b[i + 9] && i + 10 + 3 * k < n; ++k)
                frame->insert(b[i + 10 + 3 * k]);
        if (m != 0xDA) {
            i = next;
            continue;
        }
        if (scanned && i + 4 < n)
            for (int k = 0; k < b[i + 4] && i + 5 + 2 * k < n; ++k)
                scanned->insert(b[i + 5 + 2 * k]);
        int j = next;
        while (j + 1 < n && !(b[j] == 0xFF && b[j + 1] != 0x00 && b[j + 1] != 0xFF && (b[j + 1] < 0xD0 || b[j + 1] > 0xD7)))
            ++j;
        if (j + 1 >= n)
            j = n;
        scans.emplace_back(next, j);
        i = j;
    }
    return scans;
}

// The bytes libjpeg just skipped sat inside a scan's coded data. It warns
// before it hands back its place: the source stands where the skip began,
// or at its last fill, within the skipped bytes or at their marker.
bool skippedInScan(j_common_ptr c)
{
    const auto* s = reinterpret_cast<const Source*>(reinterpret_cast<j_decompress_ptr>(c)->src);
    const long long at = s->nextAt();
    for (const auto& [from, to] : s->scans)
        if (at >= from && at <= to + 1)
            return true;
    return false;
}

boolean fill(j_decompress_ptr c)
{
    auto* s = reinterpret_cast<Source*>(c->src);
    if (s->trickle && s->at < s->bytes->size()) {
        s->pub.next_input_byte = reinterpret_cast<const JOCTET*>(s->bytes->constData()) + s->at++;
        s->pub.bytes_in_buffer = 1;
        return TRUE;
    }
    if (!s->trickle && !s->given) {
        s->given = true;
        s->pub.next_input_byte = reinterpret_cast<const JOCTET*>(s->bytes->constData());
        s->pub.bytes_in_buffer = size_t(s->bytes->size());
        return TRUE;
    }
    // The stream's end before the blocks' end, as libjpeg's own source says
    // it: counted for arithmetic coding alone, whose decoder reads only what
    // it needs (a Huffman decoder reads ahead, and shows missing data itself).
    if (c->arith_code && !s->pastBlocks)
        WARNMS(c, JWRN_JPEG_EOF);
    s->eoi[0] = 0xFF;
    s->eoi[1] = JPEG_EOI;
    s->pub.next_input_byte = s->eoi;
    s->pub.bytes_in_buffer = 2;
    return TRUE;
}

void skip(j_decompress_ptr c, long n)
{
    while (n > long(c->src->bytes_in_buffer)) {
        n -= long(c->src->bytes_in_buffer);
        c->src->fill_input_buffer(c);
    }
    c->src->next_input_byte += n;
    c->src->bytes_in_buffer -= size_t(n);
}

void message(j_common_ptr c, int level)
{
    if (level >= 0)
        return;
    LibjpegRead& out = *reinterpret_cast<Errors*>(c->err)->out;
    const int code = c->err->msg_code;
    if (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF || code == JWRN_HUFF_BAD_CODE || code == JWRN_MUST_RESYNC)
        out.warnedOfData = true;
    if (code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE || code == JWRN_MUST_RESYNC || code == JWRN_EXTRANEOUS_DATA
        || code == JWRN_NOT_SEQUENTIAL || code == JWRN_BOGUS_PROGRESSION)
        ++out.corruptWarnings;
    const bool ofCodedData = code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF || code == JWRN_HUFF_BAD_CODE
                             || code == JWRN_ARITH_BAD_CODE || code == JWRN_MUST_RESYNC
                             || code == JWRN_BOGUS_PROGRESSION || (code == JWRN_EXTRANEOUS_DATA && skippedInScan(c));
    out.warnedWhereReported = out.warnedWhereReported || ofCodedData;
    if (ofCodedData && !out.warnedOfCodedData) {
        char text[JMSG_LENGTH_MAX] = {};
        (*c->err->format_message)(c, text);
        out.warnedOfCodedData = true;
        out.codedDataWords = text;
    }
}

// Nothing of this frame changes after its setjmp but through pointers.
void read(const QByteArray& bytes, int reduction, bool trickle, LibjpegRead& out)
{
    auto source = std::make_unique<Source>();
    auto errors = std::make_unique<Errors>();
    auto cinfo = std::make_unique<jpeg_decompress_struct>();
    auto row = std::make_unique<std::vector<JSAMPLE>>();
    cinfo->err = jpeg_std_error(&errors->pub);
    errors->out = &out;
    errors->pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<Errors*>(c->err)->jump, 1); };
    errors->pub.output_message = [](j_common_ptr) {};
    errors->pub.emit_message = message;
    jpeg_create_decompress(cinfo.get());
    errors->readRestartMarker = cinfo->marker->read_restart_marker;
    cinfo->marker->read_restart_marker = readRestartMarker;
    if (setjmp(errors->jump)) {
        char text[JMSG_LENGTH_MAX] = {};
        (*cinfo->err->format_message)(reinterpret_cast<j_common_ptr>(cinfo.get()), text);
        jpeg_destroy_decompress(cinfo.get());
        out.failed = true;
        out.error = text;
        out.picture = QImage();
        return;
    }
    source->bytes = &bytes;
    source->given = false;
    source->trickle = trickle;
    source->at = 0;
    source->scans = scansOf(bytes, &source->frame, &source->scanned);
    out.everyComponentScanned =
        std::includes(source->scanned.begin(), source->scanned.end(), source->frame.begin(), source->frame.end());
    source->pub.init_source = [](j_decompress_ptr) {};
    source->pub.term_source = [](j_decompress_ptr) {};
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.fill_input_buffer = fill;
    source->pub.skip_input_data = skip;
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    cinfo->src = &source->pub;
    jpeg_read_header(cinfo.get(), TRUE);
    cinfo->scale_num = 1;
    cinfo->scale_denom = unsigned(reduction);
    if (reduction == 8) {
        cinfo->dct_method = JDCT_IFAST;
        cinfo->do_fancy_upsampling = FALSE;
        cinfo->do_block_smoothing = FALSE;
    }
    jpeg_start_decompress(cinfo.get());
    const int channels = cinfo->output_components;
    row->resize(size_t(cinfo->output_width) * size_t(channels));
    if (channels == 1 || channels == 3)
        out.picture = QImage(int(cinfo->output_width), int(cinfo->output_height),
                             channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    JSAMPROW rows[1] = {row->data()};
    while (cinfo->output_scanline < cinfo->output_height) {
        const int y = int(cinfo->output_scanline);
        jpeg_read_scanlines(cinfo.get(), rows, 1);
        if (!out.picture.isNull())
            std::copy(row->begin(), row->end(), out.picture.scanLine(y));
    }
    // To the end marker: what follows the last scan's blocks is read too.
    source->pastBlocks = true;
    jpeg_finish_decompress(cinfo.get());
    jpeg_destroy_decompress(cinfo.get());
}

} // namespace

LibjpegRead libjpegRead(const QByteArray& bytes, int reduction, bool trickle)
{
    LibjpegRead out;
    read(bytes, reduction, trickle, out);
    return out;
}

namespace {

// A run of fill (zeros, stuffed zeros) right before a restart marker in a
// scan's coded data or before the marker that ends it: where each of its
// bytes of fill starts, in stream order, and where the run ends.
struct FillRun {
    std::vector<int> starts;
    int end = 0;
};

std::vector<FillRun> fillRuns(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    std::vector<FillRun> runs;
    auto runBefore = [&](int m, int from) {
        FillRun run;
        run.end = m;
        int i = m;
        // Fill 0xFF before the marker, which libjpeg skips too.
        while (i > from && b[i - 1] == 0xFF)
            --i;
        while (i > from && b[i - 1] == 0x00) {
            --i;
            // A stuffed zero, with any fill 0xFF before it.
            while (i > from && b[i - 1] == 0xFF)
                --i;
            run.starts.insert(run.starts.begin(), i);
        }
        if (!run.starts.empty())
            runs.push_back(run);
    };
    for (const auto& [from, to] : scansOf(bytes)) {
        for (int i = from; i + 1 < to; ++i)
            if (b[i] == 0xFF && b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7)
                runBefore(i, from);
        runBefore(to, from);
    }
    return runs;
}

// bytes with only the first kept[i] bytes of fill of run i.
QByteArray withoutFill(const QByteArray& bytes, const std::vector<FillRun>& runs, const std::vector<size_t>& kept)
{
    std::vector<bool> keep(size_t(bytes.size()), true);
    for (size_t r = 0; r < runs.size(); ++r)
        for (size_t u = kept[r]; u < runs[r].starts.size(); ++u)
            for (int k = runs[r].starts[u]; k < (u + 1 < runs[r].starts.size() ? runs[r].starts[u + 1] : runs[r].end); ++k)
                keep[size_t(k)] = false;
    QByteArray out;
    out.reserve(bytes.size());
    for (int i = 0; i < int(bytes.size()); ++i)
        if (keep[size_t(i)])
            out.append(bytes[i]);
    return out;
}

} // namespace

LibjpegRead libjpegCarefulReadWithoutFill(const QByteArray& bytes)
{
    const std::vector<FillRun> runs = fillRuns(bytes);
    std::vector<size_t> kept(runs.size());
    for (size_t r = 0; r < runs.size(); ++r)
        kept[r] = runs[r].starts.size();
    // Each run in turn to the fewest bytes its blocks read: libjpeg starts
    // afresh at each restart and each scan, so a run needs what it needs
    // whatever the others keep.
    for (size_t r = 0; r < runs.size(); ++r)
        for (size_t k = 0; k < runs[r].starts.size(); ++k) {
            const size_t all = kept[r];
            kept[r] = k;
            const LibjpegRead read = libjpegCarefulRead(withoutFill(bytes, runs, kept));
            if (!read.failed && !read.warnedOfData)
                break;
            kept[r] = all;
        }
    return libjpegCarefulRead(withoutFill(bytes, runs, kept));
}
