/*
 * Turns the picture black and white by comparing a reduced grey value with a threshold that
 * depends on the pixel's position in an 8 x 8 tile.
 */
#include "COVHalftonemEffect.h"

#include "EffectPixels.h"

// The values 0 to 63 occur once each, so a uniform area of value g turns g cells of a tile white.
const unsigned char COVHalftonemEffect::m_BayerPattern[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
};

COVHalftonemEffect::COVHalftonemEffect()
{
    setEffectID(OVBmpEffectHalftone);
}

COVHalftonemEffect::~COVHalftonemEffect() = default;

bool COVHalftonemEffect::doBmpEffect(OVBmpEffectInfo* info) const
{
    if (!COVBmpEffect::doBmpEffect(info))
        return false;
    const unsigned width = info->m_nWidth;
    filtrano::forEachRow(*info, [&](const unsigned char* src, unsigned char* dst, unsigned row) {
        const unsigned char* pattern = m_BayerPattern[row % 8];
        for (unsigned c = 0; c < width; ++c, src += 4, dst += 4) {
            // Grey 128 gives 11648 / 400 = 29, hence 29 white cells of 64; full white gives 58.
            const int g = (30 * src[0] + 50 * src[1] + 11 * src[2]) / 400;
            const unsigned char v = g > pattern[c % 8] ? 255 : 0;
            dst[0] = v;
            dst[1] = v;
            dst[2] = v;
        }
    });
    return true;
}
