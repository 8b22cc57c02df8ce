/*
 * Writes a synthetic colour-band JPEG through libjpeg from one reused row buffer, and separately
 * resets the process's peak memory figure through /proc. Coding choices are applied after
 * jpeg_set_defaults, which would overwrite them, and before jpeg_start_compress, which acts on
 * them. The grain starts from a fixed seed, so the same arguments give the same pixels.
 */
#include "LargePhotos.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include <jpeglib.h>

namespace modeltest {

bool writeLargeJpeg(const std::string& path, int width, int height, const LargeJpegCoding& coding)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || width <= 0 || height <= 0) {
        if (out)
            std::fclose(out);
        return false;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    if (coding.fullChroma)
        for (int c = 0; c < cinfo.num_components; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    if (coding.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Eight bands across, one colour each; the lower half lighter (shaded
    // across each band and chequered in 16-pixel squares when asked).
    std::vector<unsigned char> row(size_t(width) * 3);
    unsigned grain = 12345;
    for (int y = 0; y < height; ++y) {
        const bool lower = y >= height / 2;
        // Otherwise the buffer still holds the right pixels: a plain picture 4000 high is drawn
        // only at rows 0 and 2000.
        if (y == 0 || y == height / 2 || (lower && (coding.shaded || coding.grain))) {
            for (int x = 0; x < width; ++x) {
                const int band = x * 8 / width;
                // The ramp runs from 0 to 39 across each band (width 1600, x = 100: 800 * 40 /
                // 1600 = 20), and the squares add 12. At most 51 in all, it leaves green at 200 -
                // 140 - 51 = 9 or more.
                const int shade = lower && coding.shaded
                                      ? int(static_cast<long long>(x) * 8 % width * 40 / width)
                                            + (((x >> 4) ^ (y >> 4)) & 1) * 12
                                      : 0;
                unsigned char* p = row.data() + size_t(x) * 3;
                p[0] = static_cast<unsigned char>(40 + band * 25 + (lower ? 20 : 0));
                p[1] = static_cast<unsigned char>(200 - band * 20 - shade);
                p[2] = static_cast<unsigned char>(lower ? 180 : 90);
                if (lower && coding.grain)
                    for (int c = 0; c < 3; ++c) {
                        grain = grain * 1103515245u + 12345u;
                        // Adds -16 to 15. The clamp is needed because green at 9 could reach -7
                        // and wrap to a bright value.
                        p[c] = static_cast<unsigned char>(std::clamp(int(p[c]) + int((grain >> 16) & 31) - 16, 0, 255));
                    }
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Closing flushes the last buffered bytes, so a full disk can show up only here.
    return std::fclose(out) == 0;
}

bool resetPeakMemory()
{
    // 5: the peak resident set becomes the current one.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // Forces the write now, so that a refusal shows in the stream state returned below.
    clear.flush();
    return bool(clear);
}

} // namespace modeltest
