/*
 * Reduces pixels to black or white by comparing their weighted grey with one limit computed per
 * application.
 */
#include "COVThresholdEffect.h"

#include "EffectPixels.h"

COVThresholdEffect::COVThresholdEffect()
{
    setEffectID(OVBmpEffectThreshold);
    defineEffectParam(0, "Level", 50, 50);
}

COVThresholdEffect::~COVThresholdEffect() = default;

bool COVThresholdEffect::doBmpEffect(OVBmpEffectInfo* info) const
{
    if (!COVBmpEffect::doBmpEffect(info))
        return false;
    // 50 gives 127. Grey reaches at most 232, which is also the limit for 91, so from 91 up the
    // picture is black.
    const long long t = filtrano::scaled(m_nParamValue[0], 255) / 100;
    const unsigned width = info->m_nWidth;
    filtrano::forEachRow(*info, [&](const unsigned char* src, unsigned char* dst, unsigned) {
        for (unsigned c = 0; c < width; ++c, src += 4, dst += 4) {
            const int g = (11 * src[0] + 30 * src[1] + 50 * src[2]) / 100;
            // The comparison is strict: a grey equal to the limit turns black.
            const unsigned char v = g > t ? 255 : 0;
            dst[0] = v;
            dst[1] = v;
            dst[2] = v;
        }
    });
    return true;
}
