/*
 * Replaces the three colour bytes of a pixel with their complements and leaves byte 3 of the
 * output unwritten.
 */
#include "COVInvertEffect.h"

#include "EffectPixels.h"

COVInvertEffect::COVInvertEffect()
{
    setEffectID(OVBmpEffectInvert);
}

COVInvertEffect::~COVInvertEffect() = default;

bool COVInvertEffect::doBmpEffect(OVBmpEffectInfo* info) const
{
    if (!COVBmpEffect::doBmpEffect(info))
        return false;
    const unsigned width = info->m_nWidth;
    filtrano::forEachRow(*info, [&](const unsigned char* src, unsigned char* dst, unsigned) {
        for (unsigned c = 0; c < width; ++c, src += 4, dst += 4) {
            // 200 becomes 55. The result stays within 0..255, so no clamp is needed, and a second
            // application restores the colours.
            dst[0] = static_cast<unsigned char>(255 - src[0]);
            dst[1] = static_cast<unsigned char>(255 - src[1]);
            dst[2] = static_cast<unsigned char>(255 - src[2]);
        }
    });
    return true;
}
