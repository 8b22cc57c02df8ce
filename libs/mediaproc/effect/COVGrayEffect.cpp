/*
 * Replaces the three colour bytes of a pixel with one weighted grey value, leaving byte 3 of the
 * output unwritten.
 */
#include "COVGrayEffect.h"

#include "EffectPixels.h"

COVGrayEffect::COVGrayEffect()
{
    setEffectID(OVBmpEffectGray);
}

COVGrayEffect::~COVGrayEffect() = default;

bool COVGrayEffect::doBmpEffect(OVBmpEffectInfo* info) const
{
    if (!COVBmpEffect::doBmpEffect(info))
        return false;
    const unsigned width = info->m_nWidth;
    filtrano::forEachRow(*info, [&](const unsigned char* src, unsigned char* dst, unsigned) {
        for (unsigned c = 0; c < width; ++c, src += 4, dst += 4) {
            // Computed before the writes, since src and dst may be the same pixel. Bytes 100, 200,
            // 50 give 13550 / 100 = 135.
            const unsigned char g = static_cast<unsigned char>((30 * src[0] + 50 * src[1] + 11 * src[2]) / 100);
            dst[0] = g;
            dst[1] = g;
            dst[2] = g;
        }
    });
    return true;
}
