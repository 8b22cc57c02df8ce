#pragma once
// Photos of today's cameras (100 to 200 megapixels) made cheaply for tests,
// and a fresh start of the peak memory printed beside them.
#include <string>

namespace modeltest {

struct LargeJpegCoding {
    // Progressive, as cjpeg -progressive writes it; making it then holds the
    // coefficients of the whole picture (freed when written).
    bool progressive = false;
    // Colour at full size (4:4:4, cjpeg -sample 1x1) instead of 4:2:0.
    bool fullChroma = false;
    // The lower half shaded and chequered, so the file is about as large as
    // a smooth photo's rather than the least its blocks can take.
    bool shaded = false;
    // Grain on every pixel of the lower half, as a sensor leaves it: the
    // coded data is then as long, and as slow to decode, as a real photo's.
    bool grain = false;
};

// A width x height JPEG (baseline 4:2:0 unless coding says otherwise) of
// plain colour bands, written a row at a time: making it holds one row (a
// progressive one, its coefficients), and plain areas keep the file small.
// False when it cannot be written.
bool writeLargeJpeg(const std::string& path, int width, int height, const LargeJpegCoding& coding = {});

// Starts the peak resident size (peakMegabytes) afresh from the current
// one; false where the system cannot.
bool resetPeakMemory();

} // namespace modeltest
