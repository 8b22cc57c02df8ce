#include "LVJpegMemory.h"

#include "LVJpegErrors.h"

#include <memory>

namespace {

// Reads the header from whatever source setSource gives libjpeg.
template <typename SetSource>
LVJpegHold holdOf(SetSource setSource)
{
    // Kept off the stack of the setjmp frame.
    auto errors = std::make_unique<LVJpegErrors>();
    auto cinfo = std::make_unique<jpeg_decompress_struct>();
    LVUseJpegErrors(cinfo.get(), *errors);
    jpeg_create_decompress(cinfo.get());
    if (setjmp(errors->jump)) {
        jpeg_destroy_decompress(cinfo.get());
        return {};
    }
    setSource(cinfo.get());
    LVJpegHold hold;
    if (jpeg_read_header(cinfo.get(), TRUE) == JPEG_HEADER_OK) {
        hold.coefficientBytes = 0;
        // As libjpeg decides: every coefficient is kept when a scan does not
        // hold all components or the coding is progressive.
        if (cinfo->progressive_mode || cinfo->comps_in_scan < cinfo->num_components) {
            long long blocks = 0;
            for (int c = 0; c < cinfo->num_components; ++c) {
                const jpeg_component_info& comp = cinfo->comp_info[c];
                const long long wide = (comp.width_in_blocks + comp.h_samp_factor - 1) / comp.h_samp_factor
                                       * comp.h_samp_factor;
                const long long high = (comp.height_in_blocks + comp.v_samp_factor - 1) / comp.v_samp_factor
                                       * comp.v_samp_factor;
                hold.coefficientBytes += wide * high * static_cast<long long>(sizeof(JBLOCK));
                blocks += static_cast<long long>(comp.width_in_blocks) * comp.height_in_blocks;
            }
            // Huffman codes spend a bit a block at least; arithmetic coding
            // has no such least.
            hold.leastCodedBytes = cinfo->arith_code ? 0 : (blocks + 7) / 8;
        }
    }
    jpeg_destroy_decompress(cinfo.get());
    return hold;
}

} // namespace

LVJpegHold LVJpegHoldOf(const QByteArray& head)
{
    if (head.size() < 4)
        return {};
    return holdOf([&](j_decompress_ptr cinfo) {
        jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(head.constData()),
                     static_cast<unsigned long>(head.size()));
    });
}

LVJpegHold LVJpegFileHold(const char* path)
{
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return {};
    // Read a buffer at a time, only as far as the first scan.
    const LVJpegHold hold = holdOf([&](j_decompress_ptr cinfo) { jpeg_stdio_src(cinfo, file); });
    std::fclose(file);
    return hold;
}
