// Filter transitions that reveal B through a pattern: disintegrate with a
// mask, flash and mod. Positions follow the filters' lower-left origin and
// default centres: a row y of the frame lies at height H - y - 0.5.
#include "SegueloKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace seguelo {

namespace {

inline int luma(const unsigned char* p)
{
    return (p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8;
}

// A row of one colour, kept for the calling thread.
const unsigned char* colourRowOf(const unsigned char colour[4], int width)
{
    thread_local std::vector<unsigned char> row;
    const size_t bytes = static_cast<size_t>(width) * 4;
    if (row.size() != bytes || std::memcmp(row.data(), colour, 4) != 0) {
        row.resize(bytes);
        for (size_t i = 0; i < bytes; ++i)
            row[i] = colour[i % 4];
    }
    return row.data();
}

} // namespace

// Disintegrate with Mask: a pixel turns to B once the time passes the mask's
// luminance there (dark parts first). The pieces of A still standing cast a
// shadow on B, offset (0, -10) (downwards), density 0.65, its edge softened
// over the filter's shadow radius 8. Without a mask the transition dissolves.
SEGUELO_VECTOR_CLONES
void disintegrateRows(const FilterInputs& in, const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out,
                      float time, int y0, int y1)
{
    if (!in.mask || in.mask->getWidth() != out.getWidth() || in.mask->getHeight() != out.getHeight()) {
        dissolveRows(in, a, b, out, time, y0, y1);
        return;
    }
    constexpr int shadowDown = 10;
    constexpr int density256 = 166, softLevels = 32; // 0.65 x 256; radius 8 spread over 32 levels
    const int threshold = static_cast<int>(time * 256.0f); // B where luma < threshold
    const int width = static_cast<int>(out.getWidth());
    auto luma32 = [](uint32_t p) {
        return static_cast<int>(((p & 0xffu) * 77u + ((p >> 8) & 0xffu) * 150u + ((p >> 16) & 0xffu) * 29u) >> 8);
    };
    uint16_t* factors = scratchWeights(width * 4);
    typedef uint32_t __attribute__((may_alias)) Factor2;
    auto* f2 = reinterpret_cast<Factor2*>(factors);
    for (int y = y0; y < y1; ++y) {
        const auto* pa = reinterpret_cast<const Pixel32*>(rowOf(a, y));
        const auto* pb = reinterpret_cast<const Pixel32*>(rowOf(b, y));
        const auto* m = reinterpret_cast<const Pixel32*>(rowOf(*in.mask, y));
        // The piece that shadows this row lies 10 rows higher in the picture
        // (none for the top rows: the row itself, which never shadows).
        const auto* caster = reinterpret_cast<const Pixel32*>(rowOf(*in.mask, y >= shadowDown ? y - shadowDown : y));
        auto* o = reinterpret_cast<Pixel32*>(rowOf(out, y));
        for (int x = 0; x < width; ++x) {
            const int here = luma32(m[x]), above = luma32(caster[x]);
            const bool showB = here < threshold;
            const bool shadowed = showB && above >= threshold;
            const int depth = std::min(softLevels, above - threshold + 1);
            const int factor = shadowed ? 256 - density256 * depth / softLevels : 256;
            const uint32_t fromA = pa[x], fromB = pb[x];
            o[x] = showB ? fromB : fromA;
            const uint32_t pair = static_cast<uint32_t>(factor) * 0x00010001u;
            f2[2 * x] = pair;
            f2[2 * x + 1] = pair;
        }
        unsigned char* bytes = rowOf(out, y);
        for (int i = 0; i < width * 4; ++i)
            bytes[i] = static_cast<unsigned char>((bytes[i] * factors[i]) >> 8);
    }
}

// Flash, filter defaults: centre (150, 150) and extent 300 x 300, colour
// (1, 0.8, 0.6), striation radius 2.58, strength 0.5, contrast 1.375, fade
// threshold 0.85. Until the threshold a flash with rays grows from the centre
// and washes A into the flash colour; after it the colour fades into B.
SEGUELO_VECTOR_CLONES
void flashRows(const FilterInputs& in, const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out, float time,
               int y0, int y1)
{
    constexpr float cx = 150.0f, cy = 150.0f, striationRadius = 2.58f, strength = 0.5f, contrast = 1.375f;
    constexpr float fadeThreshold = 0.85f;
    const unsigned char colour[4] = {255, 204, 153, 255};
    const int width = static_cast<int>(out.getWidth());
    const int height = static_cast<int>(out.getHeight());
    if (time >= fadeThreshold) {
        const int w = clamp256((time - fadeThreshold) / (1.0f - fadeThreshold));
        const unsigned char* colourRow = colourRowOf(colour, width);
        for (int y = y0; y < y1; ++y)
            mixRow(colourRow, rowOf(b, y), rowOf(out, y), width, w);
        return;
    }
    const float phase = time / fadeThreshold; // 0 .. 1
    if (phase <= 0.0f) {
        for (int y = y0; y < y1; ++y)
            std::memcpy(rowOf(out, y), rowOf(a, y), static_cast<size_t>(width) * 4);
        return;
    }
    const float reach = phase * striationRadius * in.extentW; // the flash's radius
    const float wash = phase * phase * phase;                 // overall brightening
    const float invReach = 1.0f / reach;
    const unsigned char* colourRow = colourRowOf(colour, width);
    float* amount = scratchFloats(width);
    uint16_t* weights = scratchWeights(width * 4);
    for (int y = y0; y < y1; ++y) {
        const float dy = static_cast<float>(height - y) - 0.5f - cy;
        const float dy2 = dy * dy;
        for (int x = 0; x < width; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float d = std::sqrt(dx * dx + dy2);
            const float core = std::max(0.0f, 1.0f - d * invReach);
            // Rays: cos(12 theta) = T2(T2(T3(cos theta))), Chebyshev polynomials.
            const float c1 = dx / (d + 1e-6f);
            const float t3 = c1 * (4.0f * c1 * c1 - 3.0f);
            const float t6 = 2.0f * t3 * t3 - 1.0f;
            const float t12 = 2.0f * t6 * t6 - 1.0f;
            const float rays = 1.0f + strength * contrast * t12 * core;
            amount[x] = wash + (1.0f - wash) * core * core * rays;
        }
        spreadWeights(amount, weights, width);
        mixRowWeighted(rowOf(a, y), colourRow, rowOf(out, y), weights, width);
    }
}

// Mod, filter defaults: centre (150, 150), angle 2, radius 150, compression
// 300. Rounded holes, stretched along the angle and laid out like bricks
// around the centre, open at slightly different times and reveal B.
SEGUELO_VECTOR_CLONES
void modRows(const FilterInputs&, const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out, float time,
             int y0, int y1)
{
    constexpr float cx = 150.0f, cy = 150.0f, angle = 2.0f, radius = 150.0f, compression = 300.0f;
    const float cellU = 2.0f * radius * std::sqrt(compression / radius); // along the angle
    const float cellV = 2.0f * radius * 0.6f;                             // across it
    const float ca = std::cos(angle), sa = std::sin(angle);
    const int width = static_cast<int>(out.getWidth());
    const int height = static_cast<int>(out.getHeight());
    float* amount = scratchFloats(width);
    uint16_t* weights = scratchWeights(width * 4);
    for (int y = y0; y < y1; ++y) {
        const float py = static_cast<float>(height - y) - 0.5f - cy;
        const float uRow = py * sa / cellU, vRow = py * ca / cellV;
        for (int x = 0; x < width; ++x) {
            const float px = static_cast<float>(x) + 0.5f - cx;
            const float u = uRow + px * (ca / cellU);
            const float v = vRow - px * (sa / cellV);
            // Cell row and column; shifted to stay positive so truncation floors.
            const int row = static_cast<int>(v + 0.5f + 1024.0f) - 1024;
            const float shifted = u + 0.5f * static_cast<float>(row & 1);
            const int col = static_cast<int>(shifted + 0.5f + 1024.0f) - 1024;
            const float fu = shifted - static_cast<float>(col), fv = v - static_cast<float>(row); // -0.5 .. 0.5
            // Each cell opens with its own delay (0 .. 0.3) so the holes differ:
            // the fraction of a sum of irrational multiples of its place.
            const float mixed = static_cast<float>(col) * 0.7548777f + static_cast<float>(row) * 0.5698403f + 512.0f;
            const float delay = (mixed - static_cast<float>(static_cast<int>(mixed))) * 0.3f;
            const float open = std::max(0.0f, time * 1.3f - delay); // past the cell corners by time 1
            const float wobble = 1.0f + 0.6f * fu * fv; // rounded, not round
            const float dist = std::sqrt(fu * fu + fv * fv) * wobble;
            amount[x] = (open - dist) * cellV; // about one pixel of soft edge
        }
        spreadWeights(amount, weights, width);
        mixRowWeighted(rowOf(a, y), rowOf(b, y), rowOf(out, y), weights, width);
    }
}

} // namespace seguelo
