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

    // Displacement and shading across the wave, 256 steps from its front.
    float push[256];
    int shade[256];
    for (int i = 0; i < 256; ++i) {
        const float u = static_cast<float>(i) / 255.0f;
        push[i] = scale * 0.5f * std::sin(kPi * u);
        shade[i] = factorOf(shadeAt(in.shading, u));
    }
    auto wave = [&](int y, float dy, int x0, int x1) {
        const unsigned char* pa = rowOf(a, y);
        const unsigned char* pb = rowOf(b, y);
        unsigned char* o = rowOf(out, y);
        const float dy2 = dy * dy;
        for (int x = x0; x < x1; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float d2 = dx * dx + dy2;
            if (d2 >= outer2) {
                std::memcpy(o + x * 4, pa + x * 4, 4);
                continue;
            }
            if (d2 < inner2) {
                std::memcpy(o + x * 4, pb + x * 4, 4);
                continue;
            }
            const float d = std::sqrt(d2);
            const int i = std::clamp(static_cast<int>((outer - d) / waveWidth * 255.0f), 0, 255);
            const float k = d > 0.0f ? (d - push[i]) / d : 0.0f;
            const int sx = std::clamp(static_cast<int>(cx + dx * k), 0, width - 1);
            const int sy = std::clamp(static_cast<int>(static_cast<float>(height) - (cy + dy * k)), 0, height - 1);
            shadePixel(rowOf(b, sy) + sx * 4, o + x * 4, shade[i]);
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
