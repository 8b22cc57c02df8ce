// Filter transitions that move an edge across the picture: dissolve, swipe,
// bars swipe and copy machine. Geometry follows the filters' lower-left
// origin; a row y of the frame lies at height H - y - 0.5.
#include "SegueloKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace seguelo {

namespace {

// Copies pixels [x0, x1) of one row.
inline void copySpan(const unsigned char* from, unsigned char* out, int x0, int x1)
{
    if (x1 > x0)
        std::memcpy(out + x0 * 4, from + x0 * 4, static_cast<size_t>(x1 - x0) * 4);
}

} // namespace

// Dissolve: a plain cross-fade, B's share growing with the time.
SEGUELO_VECTOR_CLONES
void dissolveRows(const FilterInputs&, const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out, float time,
                  int y0, int y1)
{
    const int w = clamp256(time);
    const int width = static_cast<int>(out.getWidth());
    for (int y = y0; y < y1; ++y) {
        if (w == 0)
            copySpan(rowOf(a, y), rowOf(out, y), 0, width);
        else if (w == 256)
            copySpan(rowOf(b, y), rowOf(out, y), 0, width);
        else
            mixRow(rowOf(a, y), rowOf(b, y), rowOf(out, y), width, w);
    }
}

// Swipe, filter defaults: angle 0 (the edge travels left to right), a soft
// edge 300 wide, white band of opacity 0. The default extent (300 x 300) would
// stop the edge short of a wider picture and leave its right side on A at the
// end; the edge travels across the whole output instead, so the transition
// ends on B as every slide transition must.
SEGUELO_VECTOR_CLONES
void swipeRows(const FilterInputs&, const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out, float time,
               int y0, int y1)
{
    constexpr float edge = 300.0f;
    constexpr float opacity = 0.0f;
    const int width = static_cast<int>(out.getWidth());
    const float front = time * (static_cast<float>(width) + edge); // B fully left of front - edge
    // Columns left of x0 are all B, from x1 on all A.
    const int x0 = std::clamp(static_cast<int>(std::floor(front - edge - 0.5f)), 0, width);
    const int x1 = std::clamp(static_cast<int>(std::ceil(front - 0.5f)), 0, width);
    for (int y = y0; y < y1; ++y) {
        const unsigned char* pa = rowOf(a, y);
        const unsigned char* pb = rowOf(b, y);
        unsigned char* o = rowOf(out, y);
        copySpan(pb, o, 0, x0);
        for (int x = x0; x < x1; ++x) {
            const float u = (front - (static_cast<float>(x) + 0.5f)) / edge; // 0 at the front, 1 behind
            mixPixel(pa + x * 4, pb + x * 4, o + x * 4, clamp256(u));
            if (opacity > 0.0f) {
                const int band = clamp256(opacity * 4.0f * u * (1.0f - u));
                static const unsigned char white[4] = {255, 255, 255, 255};
                mixPixel(o + x * 4, white, o + x * 4, band);
            }
        }
        copySpan(pa, o, std::max(x0, x1), width);
    }
}

// Bars Swipe, filter defaults: angle 3.14159 (the bars travel right to left),
// bars 30 high, every other bar 10 behind its neighbours. Hard edges.
SEGUELO_VECTOR_CLONES
void barsSwipeRows(const FilterInputs&, const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out, float time,
                   int y0, int y1)
{
    constexpr float angle = 3.14159f, barWidth = 30.0f, barOffset = 10.0f;
    const float dx = std::cos(angle), dy = std::sin(angle);
    const int width = static_cast<int>(out.getWidth());
    const int height = static_cast<int>(out.getHeight());
    // Distance travelled along the direction, 0 at the picture's leading side.
    const float s0 = -std::min(0.0f, dx * width) - std::min(0.0f, dy * height);
    const float span = std::abs(dx) * width + std::abs(dy) * height;
    const float front = time * (span + barOffset);
    for (int y = y0; y < y1; ++y) {
        const float py = static_cast<float>(height - y) - 0.5f;
        const float sRow = s0 + py * dy, vRow = py * dx / barWidth;
        const auto* pa = reinterpret_cast<const Pixel32*>(rowOf(a, y));
        const auto* pb = reinterpret_cast<const Pixel32*>(rowOf(b, y));
        auto* o = reinterpret_cast<Pixel32*>(rowOf(out, y));
        for (int x = 0; x < width; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float s = sRow + px * dx;
            // Bar number shifted to stay positive, so truncation is the floor
            // and its parity the bar's.
            const int bar = static_cast<int>(vRow - px * dy / barWidth + 4096.0f);
            const float lag = static_cast<float>(bar & 1) * barOffset;
            const uint32_t fromA = pa[x], fromB = pb[x]; // both read, so the choice needs no branch
            o[x] = s < front - lag ? fromB : fromA;
        }
    }
}

// Copy Machine: a bar of light 50 wide (set by the catalogue) with the
// filter's default colour (0.6, 1, 1), opacity 1.3 and angle 0 sweeps left to
// right across the extent (the output frame); B lies behind it.
SEGUELO_VECTOR_CLONES
void copyMachineRows(const FilterInputs& in, const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out,
                     float time, int y0, int y1)
{
    constexpr float opacity = 1.3f;
    const float light[3] = {0.6f * 255.0f, 255.0f, 255.0f};
    const float barW = in.width > 0.0f ? in.width : 200.0f;
    const int width = static_cast<int>(out.getWidth());
    const float front = time * (in.extentW + barW); // the bar covers [front - barW, front)
    const int x0 = std::clamp(static_cast<int>(std::floor(front - barW - 0.5f)), 0, width);
    const int x1 = std::clamp(static_cast<int>(std::ceil(front - 0.5f)), 0, width);
    // The light's strength across the bar, from its trailing to its leading side.
    float glow[1024];
    const int n = std::min(x1 - x0, 1024);
    for (int i = 0; i < n; ++i) {
        const float u = (front - (static_cast<float>(x0 + i) + 0.5f)) / barW; // 0 leading .. 1 trailing
        const float bump = u <= 0.0f || u >= 1.0f ? 0.0f : std::sqrt(std::sin(3.14159265f * u));
        glow[i] = std::min(1.0f, opacity * bump * (1.0f - 0.4f * u));
    }
    for (int y = y0; y < y1; ++y) {
        const unsigned char* pa = rowOf(a, y);
        const unsigned char* pb = rowOf(b, y);
        unsigned char* o = rowOf(out, y);
        copySpan(pb, o, 0, x0);
        for (int x = x0; x < x1; ++x) {
            const float g = x - x0 < n ? glow[x - x0] : 0.0f;
            const unsigned char* p = pb + x * 4;
            unsigned char* q = o + x * 4;
            for (int c = 0; c < 3; ++c)
                q[c] = clampByte(p[c] + (light[c] - p[c]) * g);
            q[3] = 255;
        }
        copySpan(pa, o, std::max(x0, x1), width);
    }
}

} // namespace seguelo
