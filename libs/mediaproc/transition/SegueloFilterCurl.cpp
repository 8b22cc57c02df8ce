// Filter transitions that bend the picture: the page curls and the ripple.
// Positions follow the filters' lower-left origin: a row y of the frame lies
// at height H - y - 0.5.
#include "SegueloKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace seguelo {

namespace {

constexpr float kPi = 3.14159265f;

// Brightness factor of the shading picture at u (0..1 across the bend): the
// darker parts of the picture darken, its shine brightens.
inline float shadeAt(const ShadingRamp* shading, float u)
{
    if (!shading || !shading->present)
        return 1.0f;
    const int i = std::clamp(static_cast<int>(u * 255.0f + 0.5f), 0, 255);
    return 0.55f + 0.6f * shading->level[static_cast<size_t>(i)];
}

// factor: brightness x 256.
inline void shadePixel(const unsigned char* p, unsigned char* o, int factor)
{
    o[0] = static_cast<unsigned char>(std::min(255, (p[0] * factor) >> 8));
    o[1] = static_cast<unsigned char>(std::min(255, (p[1] * factor) >> 8));
    o[2] = static_cast<unsigned char>(std::min(255, (p[2] * factor) >> 8));
    o[3] = 255;
}

inline int factorOf(float shade)
{
    return static_cast<int>(shade * 256.0f + 0.5f);
}

// What one output column shows; the default angle 0 makes every row alike.
struct CurlColumn {
    enum Kind : unsigned char { A, B, Front, Back } kind = A;
    int source = 0;   // column of the page point shown
    int shade = 256; // brightness x 256
};

// Columns of one kind side by side.
struct CurlRun {
    CurlColumn::Kind kind;
    int x0, x1;
};

} // namespace

// Page Curl, filter defaults angle 0 and radius 100 over the extent (the output
// frame): the page rolls up from the right edge around a cylinder that
// travels to the left, showing B beneath and the back side picture, shaded by
// the shading picture, on the rolled part. At time 0 the cylinder stands at
// the right edge (A); at time 1 it and the rolled page have left the picture (B).
SEGUELO_VECTOR_CLONES
void pageCurlRows(const FilterInputs& in, const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out,
                  float time, int y0, int y1)
{
    constexpr float r = 100.0f;
    const int width = static_cast<int>(out.getWidth());
    const float maxS = in.extentW;
    const float axis = maxS - time * (maxS + kPi * r / 2.0f + r);

    thread_local std::vector<CurlColumn> columns;
    columns.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const float s = static_cast<float>(x) + 0.5f;
        CurlColumn& c = columns[static_cast<size_t>(x)];
        c = CurlColumn();
        if (s > axis + r) {
            c.kind = CurlColumn::B;
        } else if (s >= axis) {
            const float phi = std::asin(std::min(1.0f, (s - axis) / r));
            const float back = axis + r * (kPi - phi);
            const float front = axis + r * phi;
            if (back <= maxS) {
                c.kind = CurlColumn::Back;
                c.source = static_cast<int>(back);
                c.shade = factorOf(shadeAt(in.shading, (kPi - phi) / kPi));
            } else if (front <= maxS) {
                c.kind = CurlColumn::Front;
                c.source = static_cast<int>(front);
                c.shade = factorOf(shadeAt(in.shading, phi / kPi));
            } else {
                c.kind = CurlColumn::B;
            }
        } else {
            const float back = 2.0f * axis + kPi * r - s; // the page lying flat, face down
            if (back <= maxS) {
                c.kind = CurlColumn::Back;
                c.source = static_cast<int>(back);
                c.shade = factorOf(shadeAt(in.shading, 1.0f));
            }
        }
        c.source = std::clamp(c.source, 0, width - 1);
    }

    thread_local std::vector<CurlRun> runs;
    runs.clear();
    for (int x = 0; x < width; ++x) {
        const CurlColumn::Kind kind = columns[static_cast<size_t>(x)].kind;
        if (runs.empty() || runs.back().kind != kind)
            runs.push_back({kind, x, x + 1});
        else
            runs.back().x1 = x + 1;
    }

    const CSegueloFrame* backside = in.backside && in.backside->getData() ? in.backside : nullptr;
    for (int y = y0; y < y1; ++y) {
        const unsigned char* pa = rowOf(a, y);
        const unsigned char* pb = rowOf(b, y);
        const unsigned char* back = nullptr;
        int backWidth = 0;
        if (backside) {
            const int by = std::min(y, static_cast<int>(backside->getHeight()) - 1);
            back = rowOf(*backside, by);
            backWidth = static_cast<int>(backside->getWidth());
        }
        unsigned char* o = rowOf(out, y);
        for (const CurlRun& run : runs) {
            const size_t bytes = static_cast<size_t>(run.x1 - run.x0) * 4;
            switch (run.kind) {
            case CurlColumn::A: std::memcpy(o + run.x0 * 4, pa + run.x0 * 4, bytes); break;
            case CurlColumn::B: std::memcpy(o + run.x0 * 4, pb + run.x0 * 4, bytes); break;
            case CurlColumn::Front:
                for (int x = run.x0; x < run.x1; ++x) {
                    const CurlColumn& c = columns[static_cast<size_t>(x)];
                    shadePixel(pa + c.source * 4, o + x * 4, c.shade);
                }
                break;
            case CurlColumn::Back:
                if (!back) { // no back side picture: see-through
                    std::memcpy(o + run.x0 * 4, pb + run.x0 * 4, bytes);
                    break;
                }
                for (int x = run.x0; x < run.x1; ++x) {
                    const CurlColumn& c = columns[static_cast<size_t>(x)];
                    shadePixel(back + std::min(c.source, backWidth - 1) * 4, o + x * 4, c.shade);
                }
                break;
            }
        }
    }
}

// Ripple, filter defaults centre (150, 150), wave width 100 and scale 50 over
// the extent (the output frame): a ring wave spreads from the centre; B lies
// inside it, A outside, and inside the wave B is refracted and shaded by the
// shading picture. The ring starts with radius 0 (A) and ends past the
// farthest corner (B).
SEGUELO_VECTOR_CLONES
void rippleRows(const FilterInputs& in, const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out,
                float time, int y0, int y1)
{
    constexpr float cx = 150.0f, cy = 150.0f, waveWidth = 100.0f, scale = 50.0f;
    const int width = static_cast<int>(out.getWidth());
    const int height = static_cast<int>(out.getHeight());
    const float farX = std::max(cx, in.extentW - cx), farY = std::max(cy, in.extentH - cy);
    const float outer = time * (std::sqrt(farX * farX + farY * farY) + waveWidth);
    const float inner = outer - waveWidth;
    const float outer2 = outer * outer;
    const float inner2 = inner > 0.0f ? inner * inner : -1.0f;

    // Shading across the wave, 256 steps from its front.
    int shade[256];
    for (int i = 0; i < 256; ++i)
        shade[i] = factorOf(shadeAt(in.shading, static_cast<float>(i) / 255.0f));
    // Per pixel near the wave: which picture, and for the wave itself where in
    // B it samples (refracted towards the centre by up to half the scale) and
    // how it is shaded. Worked out for a whole span first, so it vectorises.
    int* kind = reinterpret_cast<int*>(scratchFloats(width * 4));
    int* sampleX = kind + width;
    int* sampleY = kind + 2 * width;
    int* step = kind + 3 * width;
    auto wave = [&](int y, float dy, int x0, int x1) {
        // Locals, so the stores below cannot be taken to change them.
        const float front = outer, o2 = outer2, i2 = inner2, maxX = static_cast<float>(width - 1);
        const float maxY = static_cast<float>(height - 1), h = static_cast<float>(height);
        int* __restrict kinds = kind;
        int* __restrict xs = sampleX;
        int* __restrict ys = sampleY;
        int* __restrict steps = step;
        const float dy2 = dy * dy;
        const int n = x1 - x0;
        for (int j = 0; j < n; ++j) {
            const float dx = static_cast<float>(x0 + j) + 0.5f - cx;
            const float d2 = dx * dx + dy2;
            const float d = std::sqrt(d2);
            float u = (front - d) / waveWidth; // 0 at the front .. 1 at the back
            u = u < 0.0f ? 0.0f : u;
            u = u > 1.0f ? 1.0f : u;
            // sin(pi u), Bhaskara's approximation (within 0.002).
            const float bump = 16.0f * u * (1.0f - u) / (5.0f - 4.0f * u * (1.0f - u));
            const float k = 1.0f - scale * 0.5f * bump / (d + 1e-6f);
            float sx = cx + dx * k, sy = h - (cy + dy * k);
            sx = sx < 0.0f ? 0.0f : sx;
            sx = sx > maxX ? maxX : sx;
            sy = sy < 0.0f ? 0.0f : sy;
            sy = sy > maxY ? maxY : sy;
            xs[j] = static_cast<int>(sx);
            ys[j] = static_cast<int>(sy);
            steps[j] = static_cast<int>(u * 255.0f);
            // 0 outside the wave (A), 1 inside it (B), 2 on it.
            kinds[j] = 2 - static_cast<int>(d2 < i2) - 2 * static_cast<int>(d2 >= o2);
        }
        const unsigned char* pa = rowOf(a, y);
        const unsigned char* pb = rowOf(b, y);
        unsigned char* o = rowOf(out, y);
        for (int j = 0; j < n; ++j) {
            const int x = x0 + j;
            if (kind[j] == 0)
                std::memcpy(o + x * 4, pa + x * 4, 4);
            else if (kind[j] == 1)
                std::memcpy(o + x * 4, pb + x * 4, 4);
            else
                shadePixel(rowOf(b, sampleY[j]) + sampleX[j] * 4, o + x * 4, shade[step[j]]);
        }
    };
    auto copySpan = [](const unsigned char* from, unsigned char* to, int x0, int x1) {
        if (x1 > x0)
            std::memcpy(to + x0 * 4, from + x0 * 4, static_cast<size_t>(x1 - x0) * 4);
    };
    for (int y = y0; y < y1; ++y) {
        const float dy = static_cast<float>(height - y) - 0.5f - cy;
        const float restOuter = outer2 - dy * dy;
        if (restOuter <= 0.0f) {
            copySpan(rowOf(a, y), rowOf(out, y), 0, width);
            continue;
        }
        // Columns surely outside the wave are A, surely inside it B; those
        // near its edges are decided pixel by pixel.
        const float half = std::sqrt(restOuter);
        const int left = std::clamp(static_cast<int>(std::floor(cx - half - 0.5f)) - 1, 0, width);
        const int right = std::clamp(static_cast<int>(std::ceil(cx + half - 0.5f)) + 2, 0, width);
        copySpan(rowOf(a, y), rowOf(out, y), 0, left);
        copySpan(rowOf(a, y), rowOf(out, y), right, width);
        const float restInner = inner2 - dy * dy;
        int innerLeft = right, innerRight = right;
        if (inner > 0.0f && restInner > 0.0f) {
            const float in = std::sqrt(restInner);
            innerLeft = std::clamp(static_cast<int>(std::ceil(cx - in - 0.5f)) + 1, left, right);
            innerRight = std::clamp(static_cast<int>(std::floor(cx + in - 0.5f)) - 1, innerLeft, right);
        }
        wave(y, dy, left, innerLeft);
        copySpan(rowOf(b, y), rowOf(out, y), innerLeft, innerRight);
        wave(y, dy, innerRight, right);
    }
}

} // namespace seguelo
