// The two own transitions and the row helpers. Built with -O3 so the loops
// are vectorised.
#include "SegueloKernels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(SEGUELO_NO_CLONES)
#include <immintrin.h>
#define SEGUELO_FADE_INTRINSICS 1
#endif

namespace seguelo {

void copyRows(const CSegueloFrame& from, CSegueloFrame& out, int y0, int y1)
{
    const size_t bytes = static_cast<size_t>(out.getWidth()) * 4;
    for (int y = y0; y < y1; ++y)
        std::memcpy(rowOf(out, y), rowOf(from, y), bytes);
}

SEGUELO_VECTOR_CLONES
void mixRow(const unsigned char* a, const unsigned char* b, unsigned char* out, int pixels, int w256)
{
    const int n = pixels * 4;
    const int wa = 256 - w256;
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(static_cast<uint16_t>(a[i] * wa + b[i] * w256 + 128) >> 8);
    auto* o = reinterpret_cast<Pixel32*>(out);
    for (int x = 0; x < pixels; ++x)
        o[x] |= 0xff000000u;
}

uint16_t* scratchWeights(int bytes)
{
    thread_local std::vector<uint16_t> weights;
    if (weights.size() < static_cast<size_t>(bytes))
        weights.resize(static_cast<size_t>(bytes));
    return weights.data();
}

float* scratchFloats(int count)
{
    thread_local std::vector<float> floats;
    if (floats.size() < static_cast<size_t>(count))
        floats.resize(static_cast<size_t>(count));
    return floats.data();
}

SEGUELO_VECTOR_CLONES
void mixRowWeighted(const unsigned char* a, const unsigned char* b, unsigned char* out, const uint16_t* weights,
                    int pixels)
{
    const int n = pixels * 4;
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(
            static_cast<uint16_t>(a[i] * (256 - weights[i]) + b[i] * weights[i] + 128) >> 8);
    auto* o = reinterpret_cast<Pixel32*>(out);
    for (int x = 0; x < pixels; ++x)
        o[x] |= 0xff000000u;
}

SEGUELO_VECTOR_CLONES
void spreadWeights(const float* amount, uint16_t* weights, int pixels)
{
    // Two 32-bit stores a pixel, each holding the weight twice.
    typedef uint32_t __attribute__((may_alias)) Weights2;
    auto* w2 = reinterpret_cast<Weights2*>(weights);
    for (int x = 0; x < pixels; ++x) {
        float v = amount[x] * 256.0f + 0.5f; // written so that it vectorises
        v = v < 0.0f ? 0.0f : v;
        v = v > 256.0f ? 256.0f : v;
        const uint32_t pair = static_cast<uint32_t>(static_cast<int>(v)) * 0x00010001u;
        w2[2 * x] = pair;
        w2[2 * x + 1] = pair;
    }
}

namespace {

SEGUELO_VECTOR_CLONES
void opaqueRow(Pixel32* o, int pixels)
{
    for (int x = 0; x < pixels; ++x)
        o[x] |= 0xff000000u;
}

// One row of the cross-fade with 16-bit weights: exact for D = L - 1 <= 256.
// For each byte, with lo/hi the smaller/larger of A and B,
// out = lo + floor((hi - lo) x w / 65536), w the weight of the larger side
// rounded up, which equals floor((A (D - q) + B q) / D) exactly there.
SEGUELO_VECTOR_CLONES
void fadeRow16(const unsigned char* a, const unsigned char* b, unsigned char* out, int n, uint16_t wa, uint16_t wb)
{
    for (int i = 0; i < n; ++i) {
        // Byte-wide min and max, then one 16-bit high multiply: few vector ops.
        const unsigned char av = a[i], bv = b[i];
        const unsigned char lo = av < bv ? av : bv;
        const unsigned char hi = av < bv ? bv : av;
        const uint16_t d = static_cast<uint16_t>(hi - lo);
        const uint16_t w = av < bv ? wb : wa;
        out[i] = static_cast<unsigned char>(lo + static_cast<unsigned char>((static_cast<uint32_t>(d) * w) >> 16));
    }
    opaqueRow(reinterpret_cast<Pixel32*>(out), n / 4);
}

#ifdef SEGUELO_FADE_INTRINSICS
// The same row with vector registers. The bytes are widened in place (even
// bytes masked, odd bytes shifted down) instead of shuffled, both weights'
// products are made and the larger side's is picked: all of it runs on the
// arithmetic ports, where the compiler's own loop queued on the shuffle port.
__attribute__((target("avx2"))) void fadeRow16Avx2(const unsigned char* a, const unsigned char* b,
                                                   unsigned char* out, int n, uint16_t wa, uint16_t wb)
{
    const __m256i weightA = _mm256_set1_epi16(static_cast<short>(wa));
    const __m256i weightB = _mm256_set1_epi16(static_cast<short>(wb));
    const __m256i lowBytes = _mm256_set1_epi16(0x00ff);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i lo = _mm256_min_epu8(va, vb);
        const __m256i hi = _mm256_max_epu8(va, vb);
        const __m256i bLarger = _mm256_cmpeq_epi8(hi, vb); // equal bytes have no difference to weigh
        const __m256i d = _mm256_sub_epi8(hi, lo);
        const __m256i even = _mm256_and_si256(d, lowBytes);
        const __m256i odd = _mm256_srli_epi16(d, 8);
        const __m256i byA = _mm256_or_si256(_mm256_mulhi_epu16(even, weightA),
                                            _mm256_slli_epi16(_mm256_mulhi_epu16(odd, weightA), 8));
        const __m256i byB = _mm256_or_si256(_mm256_mulhi_epu16(even, weightB),
                                            _mm256_slli_epi16(_mm256_mulhi_epu16(odd, weightB), 8));
        const __m256i mixed =
            _mm256_or_si256(_mm256_add_epi8(lo, _mm256_blendv_epi8(byA, byB, bLarger)), opaque);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), mixed);
    }
    if (i < n)
        fadeRow16(a + i, b + i, out + i, n - i, wa, wb);
}

__attribute__((target("avx512f,avx512bw"))) void fadeRow16Avx512(const unsigned char* a, const unsigned char* b,
                                                                unsigned char* out, int n, uint16_t wa,
                                                                uint16_t wb)
{
    const __m512i weightA = _mm512_set1_epi16(static_cast<short>(wa));
    const __m512i weightB = _mm512_set1_epi16(static_cast<short>(wb));
    const __m512i lowBytes = _mm512_set1_epi16(0x00ff);
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i va = _mm512_loadu_si512(a + i);
        const __m512i vb = _mm512_loadu_si512(b + i);
        const __m512i lo = _mm512_min_epu8(va, vb);
        const __m512i hi = _mm512_max_epu8(va, vb);
        const __mmask64 bLarger = _mm512_cmpeq_epi8_mask(hi, vb);
        const __m512i d = _mm512_sub_epi8(hi, lo);
        const __m512i even = _mm512_and_si512(d, lowBytes);
        const __m512i odd = _mm512_srli_epi16(d, 8);
        const __m512i byA = _mm512_or_si512(_mm512_mulhi_epu16(even, weightA),
                                            _mm512_slli_epi16(_mm512_mulhi_epu16(odd, weightA), 8));
        const __m512i byB = _mm512_or_si512(_mm512_mulhi_epu16(even, weightB),
                                            _mm512_slli_epi16(_mm512_mulhi_epu16(odd, weightB), 8));
        const __m512i mixed =
            _mm512_or_si512(_mm512_add_epi8(lo, _mm512_mask_blend_epi8(bLarger, byA, byB)), opaque);
        _mm512_storeu_si512(out + i, mixed);
    }
    if (i < n)
        fadeRow16(a + i, b + i, out + i, n - i, wa, wb);
}
#endif

std::vector<FadeRowKernel> availableFadeRows()
{
    std::vector<FadeRowKernel> kernels;
#ifdef SEGUELO_FADE_INTRINSICS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f"))
        kernels.push_back({"avx512", fadeRow16Avx512});
    if (__builtin_cpu_supports("avx2"))
        kernels.push_back({"avx2", fadeRow16Avx2});
#endif
    kernels.push_back({"plain", fadeRow16});
    return kernels;
}

const FadeRowFunction fadeRowBest = availableFadeRows().front().row;


uint32_t weightUp(int64_t num, int64_t den, int bits)
{
    return static_cast<uint32_t>(((num << bits) + den - 1) / den);
}

// The 16-bit weight that gives floor(x num / den) for every x of 0..255, for
// any den (num < den). Those floors change only where num / den passes a
// fraction whose denominator is at most 255, so they equal the floors of the
// largest such fraction not above num / den, whose weight is exact.
uint16_t byteExactWeight(int64_t num, int64_t den)
{
    int64_t bestNum = 0, bestDen = 1;
    for (int64_t k = 2; k <= 255; ++k) {
        const auto j = static_cast<int64_t>(static_cast<__int128>(num) * k / den);
        if (j * bestDen > bestNum * k) {
            bestNum = j;
            bestDen = k;
        }
    }
    return static_cast<uint16_t>(weightUp(bestNum, bestDen, 16));
}

} // namespace

std::vector<FadeRowKernel> fadeRowKernels() { return availableFadeRows(); }

// "Fade-in & Fade-out": bytes 0 to 2 are A x (1 - p/D) + B x p/D truncated,
// computed exactly (D = L - 1), byte 3 is 255.
SEGUELO_VECTOR_CLONES
void fadeRows(const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out, int64_t length, int64_t pos, int y0,
              int y1)
{
    const int n = static_cast<int>(out.getWidth()) * 4;
    const int64_t d = length - 1;
    const int64_t q = std::clamp<int64_t>(pos, 0, std::max<int64_t>(d, 0));
    // Weights once a frame: a long fade costs what a short one does.
    uint16_t wa = 0, wb = 0;
    if (d >= 1 && q > 0 && q < d) {
        wa = static_cast<uint16_t>(d <= 256 ? weightUp(d - q, d, 16) : byteExactWeight(d - q, d));
        wb = static_cast<uint16_t>(d <= 256 ? weightUp(q, d, 16) : byteExactWeight(q, d));
    }
    for (int y = y0; y < y1; ++y) {
        unsigned char* o = rowOf(out, y);
        if (d < 1 || q == d)
            std::memcpy(o, rowOf(b, y), static_cast<size_t>(n)); // shorter than two frames: B
        else if (q == 0)
            std::memcpy(o, rowOf(a, y), static_cast<size_t>(n));
        else {
            // The kernels make the pixels opaque in the same pass.
            fadeRowBest(rowOf(a, y), rowOf(b, y), o, n, wa, wb);
            continue;
        }
        // Whole pixels at once: a byte-strided loop here cost more than the fade.
        opaqueRow(reinterpret_cast<Pixel32*>(o), n / 4);
    }
}

// "Down": rows above h = H x p / D come from B, the rest from A; nothing moves.
void downRows(const CSegueloFrame& a, const CSegueloFrame& b, CSegueloFrame& out, int64_t length, int64_t pos, int y0,
              int y1)
{
    const int height = static_cast<int>(out.getHeight());
    int h = height;
    if (length >= 2) {
        const int64_t q = std::clamp<int64_t>(pos, 0, length - 1);
        h = static_cast<int>(height * (static_cast<double>(q) / static_cast<double>(length - 1)));
    }
    copyRows(b, out, y0, std::min(y1, h));
    copyRows(a, out, std::max(y0, h), y1);
}

} // namespace seguelo
