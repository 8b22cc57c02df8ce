// Built with -O3 so the row loops are vectorised.
#include "OVYuvRows.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The loops also get a build for processors with AVX2, chosen when the
// library loads; results are the same.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define YUV_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define YUV_VECTOR_CLONES
#endif

namespace {

struct Matrix {
    int y[3];          // luma weights of R, G, B in 1/65536
    float u[3], v[3];  // chroma weights of a pair's summed R, G, B
};

Matrix makeMatrix(double kr, double kb)
{
    const double kg = 1.0 - kr - kb;
    const double ys = 219.0 / 255.0, cs = 224.0 / 255.0 / 2.0; // limited range; a pair is two pixels
    Matrix m{};
    m.y[0] = static_cast<int>(std::lround(kr * ys * 65536));
    m.y[1] = static_cast<int>(std::lround(kg * ys * 65536));
    m.y[2] = static_cast<int>(std::lround(kb * ys * 65536));
    m.u[0] = static_cast<float>(-kr / (2 * (1 - kb)) * cs);
    m.u[1] = static_cast<float>(-kg / (2 * (1 - kb)) * cs);
    m.u[2] = static_cast<float>(0.5 * cs);
    m.v[0] = static_cast<float>(0.5 * cs);
    m.v[1] = static_cast<float>(-kg / (2 * (1 - kr)) * cs);
    m.v[2] = static_cast<float>(-kb / (2 * (1 - kr)) * cs);
    return m;
}

const Matrix& matrixOf(OVYuvMatrix which)
{
    static const Matrix bt601 = makeMatrix(0.299, 0.114);
    static const Matrix bt709 = makeMatrix(0.2126, 0.0722);
    return which == OVYuvMatrix::BT709 ? bt709 : bt601;
}

// libswscale's bicubic (B 0, C 0.6) halving a column: eight rows around the
// point between rows 2j and 2j + 1, at 3.5 .. 0.5 rows from it.
constexpr int kTaps = 8;
constexpr float kWeights[kTaps] = {-0.0140625f, -0.0421875f, 0.1203125f, 0.4359375f,
                                   0.4359375f,  0.1203125f,  -0.0421875f, -0.0140625f};

YUV_VECTOR_CLONES
void lumaRow(const uint8_t* src, uint8_t* out, int width, const int* w)
{
    const int wr = w[0], wg = w[1], wb = w[2];
    for (int x = 0; x < width; ++x) {
        const uint8_t* p = src + 4 * x;
        out[x] = static_cast<uint8_t>((wr * p[0] + wg * p[1] + wb * p[2] + (16 << 16) + (1 << 15)) >> 16);
    }
}

YUV_VECTOR_CLONES
void chromaPairs(const uint8_t* src, float* u, float* v, int pairs, const float* wu, const float* wv)
{
    for (int i = 0; i < pairs; ++i) {
        const uint8_t* p = src + 8 * i;
        const float r = static_cast<float>(p[0] + p[4]);
        const float g = static_cast<float>(p[1] + p[5]);
        const float b = static_cast<float>(p[2] + p[6]);
        u[i] = wu[0] * r + wu[1] * g + wu[2] * b;
        v[i] = wv[0] * r + wv[1] * g + wv[2] * b;
    }
}

YUV_VECTOR_CLONES
void chromaColumn(const float* const* rows, uint8_t* out, int count)
{
    const float* r0 = rows[0];
    const float* r1 = rows[1];
    const float* r2 = rows[2];
    const float* r3 = rows[3];
    const float* r4 = rows[4];
    const float* r5 = rows[5];
    const float* r6 = rows[6];
    const float* r7 = rows[7];
    for (int i = 0; i < count; ++i) {
        float s = 128.5f + kWeights[0] * r0[i] + kWeights[1] * r1[i] + kWeights[2] * r2[i] + kWeights[3] * r3[i]
            + kWeights[4] * r4[i] + kWeights[5] * r5[i] + kWeights[6] * r6[i] + kWeights[7] * r7[i];
        s = std::min(std::max(s, 0.0f), 255.0f);
        out[i] = static_cast<uint8_t>(s);
    }
}

} // namespace

bool OVYuv420Fits(int width, int height)
{
    // Smaller pictures are narrower than the filter, which libswscale then cuts differently.
    return width >= 16 && height >= 16 && width % 2 == 0 && height % 2 == 0;
}

namespace {

// Chroma rows [c0, c1) and their luma rows, the picture's rows read while
// they are in the cache.
void convertChunk(const uint8_t* rgbx, int lineSize, int width, int height, const Matrix& m, const OVYuvPlanes& out,
                  int c0, int c1)
{
    const auto row = [&](int y) { return rgbx + static_cast<size_t>(y) * lineSize; };
    // Chroma of every picture row the chunk's filters reach; rows past the
    // picture's edges repeat the edge row.
    const int pairs = width / 2;
    const int first = std::max(0, 2 * c0 - 3);
    const int last = std::min(height - 1, 2 * c1 + 2);
    // Grown only, so no chunk pays for clearing it.
    thread_local std::vector<float> scratch;
    const size_t rows = static_cast<size_t>(last - first + 1);
    if (scratch.size() < rows * 2 * static_cast<size_t>(pairs))
        scratch.resize(rows * 2 * static_cast<size_t>(pairs));
    float* u = scratch.data();
    float* v = u + rows * static_cast<size_t>(pairs);
    for (int y = first; y <= last; ++y) {
        const size_t at = static_cast<size_t>(y - first) * static_cast<size_t>(pairs);
        chromaPairs(row(y), u + at, v + at, pairs, m.u, m.v);
        if (y >= 2 * c0 && y < 2 * c1)
            lumaRow(row(y), out.data[0] + static_cast<size_t>(y) * out.lineSize[0], width, m.y);
    }
    const float* uRows[kTaps];
    const float* vRows[kTaps];
    for (int j = c0; j < c1; ++j) {
        for (int k = 0; k < kTaps; ++k) {
            const int y = std::clamp(2 * j - 3 + k, first, last);
            const size_t at = static_cast<size_t>(y - first) * static_cast<size_t>(pairs);
            uRows[k] = u + at;
            vRows[k] = v + at;
        }
        chromaColumn(uRows, out.data[1] + static_cast<size_t>(j) * out.lineSize[1], pairs);
        chromaColumn(vRows, out.data[2] + static_cast<size_t>(j) * out.lineSize[2], pairs);
    }
}

constexpr int kChunkRows = 24; // chroma rows at a time

} // namespace

void OVRgbxToYuv420Rows(const uint8_t* rgbx, int lineSize, int width, int height, OVYuvMatrix matrix,
                        const OVYuvPlanes& out, int c0, int c1)
{
    const Matrix& m = matrixOf(matrix);
    for (int c = c0; c < c1; c += kChunkRows)
        convertChunk(rgbx, lineSize, width, height, m, out, c, std::min(c1, c + kChunkRows));
}
