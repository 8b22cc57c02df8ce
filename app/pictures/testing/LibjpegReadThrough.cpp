#include "LibjpegReadThrough.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

struct Source {
    jpeg_source_mgr pub;
    const QByteArray* bytes;
    bool given;
    bool trickle;
    int at;
    JOCTET eoi[2];
};

struct Errors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    LibjpegRead* out;
};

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
    if (reduction == 1 && (channels == 1 || channels == 3))
        out.picture = QImage(int(cinfo->output_width), int(cinfo->output_height),
                             channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    JSAMPROW rows[1] = {row->data()};
    while (cinfo->output_scanline < cinfo->output_height) {
        const int y = int(cinfo->output_scanline);
        jpeg_read_scanlines(cinfo.get(), rows, 1);
        if (!out.picture.isNull())
            std::copy(row->begin(), row->end(), out.picture.scanLine(y));
    }
    jpeg_destroy_decompress(cinfo.get());
}

} // namespace

LibjpegRead libjpegRead(const QByteArray& bytes, int reduction, bool trickle)
{
    LibjpegRead out;
    read(bytes, reduction, trickle, out);
    return out;
}
