// Filter transitions that reveal B through a pattern: disintegrate with a
// mask, flash and mod. Positions follow the filters' lower-left origin and
// default centres: a row y of the frame lies at height H - y - 0.5.
#include "SegueloKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace seguelo {

namespace {

inline int luma(const unsigned char* p)
{
    return (p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8;
}

} // namespace

// Disintegrate with Mask: a pixel turns to B once the time passes the mask's
// luminance there (dark parts first). The pieces of A still standing cast a
// shadow on B, offset (0, -10) (downwards), density 0.65, its edge softened
// over the filter's shadow radius 8. Without a mask the transition dissolves.
void disintegrateRows(const FilterInputs& in, const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out,
                      float time, int y0, int y1)
{
    if (!in.mask || in.mask->getWidth() != out.getWidth() || in.mask->getHeight() != out.getHeight()) {
        dissolveRows(in, a, b, out, time, y0, y1);
        return;
    }
    constexpr int shadowDown = 10;
    constexpr float density = 0.65f, softLevels = 8.0f * 4.0f;
    const int threshold = static_cast<int>(time * 256.0f); // B where luma < threshold
    const int width = static_cast<int>(out.getWidth());
    for (int y = y0; y < y1; ++y) {
        const unsigned char* pa = rowOf(a, y);
        const unsigned char* pb = rowOf(b, y);
        const unsigned char* m = rowOf(*in.mask, y);
        // The piece that shadows this row lies 10 rows higher in the picture.
        const unsigned char* caster = y >= shadowDown ? rowOf(*in.mask, y - shadowDown) : nullptr;
        unsigned char* o = rowOf(out, y);
        for (int x = 0; x < width; ++x) {
            if (luma(m + x * 4) >= threshold) {
                std::memcpy(o + x * 4, pa + x * 4, 4);
                continue;
            }
            const int above = caster ? luma(caster + x * 4) : -1;
            if (above < threshold) {
                std::memcpy(o + x * 4, pb + x * 4, 4);
                continue;
            }
            const float shade = 1.0f - density * std::min(1.0f, static_cast<float>(above - threshold + 1) / softLevels);
            for (int c = 0; c < 3; ++c)
                o[x * 4 + c] = static_cast<unsigned char>(pb[x * 4 + c] * shade);
            o[x * 4 + 3] = 255;
        }
    }
}

// Flash, filter defaults: centre (150, 150) and extent 300 x 300, colour
// (1, 0.8, 0.6), striation radius 2.58, strength 0.5, contrast 1.375, fade
// threshold 0.85. Until the threshold a flash with rays grows from the centre
// and washes A into the flash colour; after it the colour fades into B.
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
        for (int y = y0; y < y1; ++y) {
            const unsigned char* pb = rowOf(b, y);
            unsigned char* o = rowOf(out, y);
            for (int x = 0; x < width; ++x)
                mixPixel(colour, pb + x * 4, o + x * 4, w);
        }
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
    const float invReach = reach > 0.0f ? 1.0f / reach : 0.0f;
    for (int y = y0; y < y1; ++y) {
        const float dy = static_cast<float>(height - y) - 0.5f - cy;
        const unsigned char* pa = rowOf(a, y);
        unsigned char* o = rowOf(out, y);
        for (int x = 0; x < width; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float d2 = dx * dx + dy * dy;
            const float d = std::sqrt(d2);
            const float core = std::max(0.0f, 1.0f - d * invReach);
            // Rays: cos(12 theta) through the Chebyshev recurrence of cos(theta).
            const float c1 = d > 0.0f ? dx / d : 1.0f;
            float tPrev = 1.0f, tCur = c1;
            for (int k = 1; k < 12; ++k) {
                const float next = 2.0f * c1 * tCur - tPrev;
                tPrev = tCur;
                tCur = next;
            }
            const float rays = 1.0f + strength * contrast * tCur * core;
            const float amount = std::min(1.0f, wash + (1.0f - wash) * core * core * rays);
            mixPixel(pa + x * 4, colour, o + x * 4, clamp256(amount));
        }
    }
}

// Mod, filter defaults: centre (150, 150), angle 2, radius 150, compression
// 300. Rounded holes, stretched along the angle and laid out like bricks
// around the centre, open at slightly different times and reveal B.
void modRows(const FilterInputs&, const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out, float time,
             int y0, int y1)
{
    constexpr float cx = 150.0f, cy = 150.0f, angle = 2.0f, radius = 150.0f, compression = 300.0f;
    const float ca = std::cos(angle), sa = std::sin(angle);
    const float cellU = 2.0f * radius * std::sqrt(compression / radius); // along the angle
    const float cellV = 2.0f * radius * 0.6f;                             // across it
    const int width = static_cast<int>(out.getWidth());
    const int height = static_cast<int>(out.getHeight());
    for (int y = y0; y < y1; ++y) {
        const float py = static_cast<float>(height - y) - 0.5f - cy;
        const unsigned char* pa = rowOf(a, y);
        const unsigned char* pb = rowOf(b, y);
        unsigned char* o = rowOf(out, y);
        for (int x = 0; x < width; ++x) {
            const float px = static_cast<float>(x) + 0.5f - cx;
            const float u = (px * ca + py * sa) / cellU;
            const float v = (-px * sa + py * ca) / cellV;
            const float row = std::floor(v + 0.5f);
            const float shifted = u + 0.5f * (static_cast<int>(row) & 1);
            const float col = std::floor(shifted + 0.5f);
            const float fu = shifted - col, fv = v - row; // -0.5 .. 0.5 in the cell
            // Each cell opens with its own delay (0 .. 0.3) so the holes differ.
            const unsigned hash = static_cast<unsigned>(static_cast<int>(col) * 73856093 ^ static_cast<int>(row) * 19349663);
            const float delay = static_cast<float>(hash % 1000u) * 0.0003f;
            const float open = std::max(0.0f, time * 1.3f - delay); // past the cell corners by time 1
            const float wobble = 1.0f + 0.35f * fu * fv * 4.0f;
            const float dist = std::sqrt(fu * fu + fv * fv) * wobble;
            // About one pixel of soft edge.
            const float edge = (open - dist) * cellV;
            mixPixel(pa + x * 4, pb + x * 4, o + x * 4, clamp256(edge));
        }
    }
}

} // namespace seguelo
