#pragma once
// The drawing of every transition as a function over a band of rows
// [y0, y1) of the output, so that a frame can be split across threads.
// A, B and out have one size (checked by the caller); each may have its own
// row stride. Internal to the library.
#include "CSegueloFrame.h"

#include <array>
#include <cstdint>
#include <vector>

// The per-pixel loops also get a build for processors with AVX2, chosen when
// the library loads; results are the same (no contraction into FMA).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(SEGUELO_NO_CLONES)
#define SEGUELO_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define SEGUELO_VECTOR_CLONES
#endif

namespace seguelo {

// Own pixel transitions; length and pos as in CSegueloParam.
void fadeRows(const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out, int64_t length, int64_t pos, int y0,
              int y1);
void downRows(const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out, int64_t length, int64_t pos, int y0,
              int y1);

// One row of the cross-fade with 16-bit weights of A and B, byte 3 of every
// pixel made 255 (bytes is a multiple of 4). Every kernel this processor can
// run, the one used first; all give the same bytes.
using FadeRowFunction = void (*)(const unsigned char* a, const unsigned char* b, unsigned char* out, int bytes,
                                 uint16_t weightA, uint16_t weightB);
struct FadeRowKernel {
    const char* name;
    FadeRowFunction row;
};
std::vector<FadeRowKernel> fadeRowKernels();

// Copies rows of one frame into out (the endpoints of every transition).
void copyRows(const CSegueloFrame& from, CSegueloFrame& out, int y0, int y1);

// A shading picture reduced to what the curls and the ripple read of it: the
// luminance (0..1) across its middle row, 256 steps.
struct ShadingRamp {
    bool present = false;
    std::array<float, 256> level{};
};

// The inputs of the filter transitions besides A, B and the time. Those the
// catalogue's table does not set keep the filters' defaults, so centres and
// sizes are in the filters' 300 x 300 default space, lower-left origin.
struct FilterInputs {
    float extentW = 300.0f, extentH = 300.0f; // "inputExtent" (x and y are 0)
    float width = 0.0f;                        // "inputWidth" where set
    const CSegueloFrame* mask = nullptr;       // "inputMaskImage"
    const ShadingRamp* shading = nullptr;      // "inputShadingImage"
    const CSegueloFrame* backside = nullptr;   // "inputBacksideImage"; sampled clamped to its size
};

using FilterRows = void (*)(const FilterInputs& in, const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out,
                            float time, int y0, int y1);

void barsSwipeRows(const FilterInputs&, const CSegueloFrame&, const CSegueloFrame&, CSegueloFrame&, float, int, int);
void copyMachineRows(const FilterInputs&, const CSegueloFrame&, const CSegueloFrame&, CSegueloFrame&, float, int, int);
void disintegrateRows(const FilterInputs&, const CSegueloFrame&, const CSegueloFrame&, CSegueloFrame&, float, int, int);
void dissolveRows(const FilterInputs&, const CSegueloFrame&, const CSegueloFrame&, CSegueloFrame&, float, int, int);
void flashRows(const FilterInputs&, const CSegueloFrame&, const CSegueloFrame&, CSegueloFrame&, float, int, int);
void modRows(const FilterInputs&, const CSegueloFrame&, const CSegueloFrame&, CSegueloFrame&, float, int, int);
void pageCurlRows(const FilterInputs&, const CSegueloFrame&, const CSegueloFrame&, CSegueloFrame&, float, int, int);
void rippleRows(const FilterInputs&, const CSegueloFrame&, const CSegueloFrame&, CSegueloFrame&, float, int, int);
void swipeRows(const FilterInputs&, const CSegueloFrame&, const CSegueloFrame&, CSegueloFrame&, float, int, int);

// Helpers shared by the filter files.
inline const unsigned char* rowOf(const CSegueloFrame& f, int y)
{
    return f.getData() + static_cast<size_t>(y) * f.getStrideWidth();
}
inline unsigned char* rowOf(CSegueloFrame& f, int y)
{
    return f.getData() + static_cast<size_t>(y) * f.getStrideWidth();
}
// Per-pixel mix of two pixels, w in 0..256.
inline void mixPixel(const unsigned char* a, const unsigned char* b, unsigned char* o, int w)
{
    o[0] = static_cast<unsigned char>((a[0] * (256 - w) + b[0] * w + 128) >> 8);
    o[1] = static_cast<unsigned char>((a[1] * (256 - w) + b[1] * w + 128) >> 8);
    o[2] = static_cast<unsigned char>((a[2] * (256 - w) + b[2] * w + 128) >> 8);
    o[3] = 255;
}
inline int clamp256(float v)
{
    return v <= 0.0f ? 0 : v >= 1.0f ? 256 : static_cast<int>(v * 256.0f + 0.5f);
}
inline unsigned char clampByte(float v)
{
    return static_cast<unsigned char>(v <= 0.0f ? 0.0f : v >= 255.0f ? 255.0f : v + 0.5f);
}
// A pixel read or written whole (the buffers are bytes).
typedef uint32_t __attribute__((may_alias)) Pixel32;

// Scratch rows of the calling thread, reused from frame to frame.
uint16_t* scratchWeights(int bytes);
float* scratchFloats(int count);
// Mixes two rows by per-byte weights (0..256, one per byte, 4 per pixel),
// then makes byte 3 255.
void mixRowWeighted(const unsigned char* a, const unsigned char* b, unsigned char* out, const uint16_t* weights,
                    int pixels);
// Spreads one weight per pixel (floats, clamped to 0..1) to per-byte weights.
void spreadWeights(const float* amount, uint16_t* weights, int pixels);
// Mixes two rows: out = a + (b - a) x w, w in 0..256 (fixed point), byte 3 = 255.
void mixRow(const unsigned char* a, const unsigned char* b, unsigned char* out, int pixels, int w256);

} // namespace seguelo
