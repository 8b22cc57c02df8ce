// Fuzz target of the JPEG decode: any bytes as a JPEG file, decoded at each
// scale the loaders ask for (1/1, 1/2, 1/4, 1/8) and in parts of it (a middle
// part, the last pixel, one reaching past its edge, which must be refused).
// Pictures larger than the fuzz bound are left out as the loaders refuse
// large pictures before they decode: their cost is time, not a fault.
#include "FuzzInputFile.h"
#include "LVJpegDecode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>

#include <jpeglib.h>

namespace {

constexpr long long kMostPixels = 1024 * 1024;

struct HeaderErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void headerError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<HeaderErrors*>(cinfo->err)->jump, 1);
}

void quiet(j_common_ptr, int) {}

bool readHeader(jpeg_decompress_struct* cinfo, HeaderErrors* errors, const uint8_t* data, size_t size)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    return jpeg_read_header(cinfo, TRUE) == JPEG_HEADER_OK;
}

// The stored size as libjpeg reads it from the header; invalid when it cannot.
QSize storedSize(const uint8_t* data, size_t size)
{
    jpeg_decompress_struct cinfo{};
    HeaderErrors errors{};
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = headerError;
    errors.pub.emit_message = quiet;
    jpeg_create_decompress(&cinfo);
    const QSize stored = readHeader(&cinfo, &errors, data, size)
                             ? QSize(int(cinfo.image_width), int(cinfo.image_height))
                             : QSize();
    jpeg_destroy_decompress(&cinfo);
    return stored;
}

void decodeParts(const char* path, QSize stored)
{
    const int w = stored.width(), h = stored.height();
    const QRect parts[] = {QRect(w / 4, h / 4, w / 2, h / 2), QRect(w - 1, h - 1, 1, 1), QRect(w / 2, h / 2, w, h)};
    for (const QRect& part : parts) {
        if (part.isEmpty())
            continue;
        const LVJpegDecoded decoded = LVDecodeJpegFile(path, 1, part, nullptr);
        const QRect inside(0, 0, w, h);
        // A part outside the picture is never made; one inside is made whole.
        if (!decoded.image.isNull() && (!inside.contains(part) || decoded.image.size() != part.size()))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInputFile file = fuzzInputFile(data, size);
    if (file.path.empty())
        return 0;
    const QSize stored = storedSize(data, size);
    if (!stored.isValid() || static_cast<long long>(stored.width()) * stored.height() > kMostPixels)
        return 0;
    for (const int reduction : {1, 2, 4, 8}) {
        const LVJpegDecoded decoded = LVDecodeJpegFile(file.path.c_str(), reduction, QRect(), nullptr);
        // Each side divided and rounded down, at least a pixel.
        const QSize wanted(std::max(1, stored.width() / reduction), std::max(1, stored.height() / reduction));
        if (!decoded.image.isNull() && decoded.image.size() != wanted)
            std::abort();
    }
    decodeParts(file.path.c_str(), stored);
    return 0;
}
