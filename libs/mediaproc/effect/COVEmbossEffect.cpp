#include "COVEmbossEffect.h"

#include "EffectPixels.h"

COVEmbossEffect::COVEmbossEffect()
{
    setEffectID(OVBmpEffectEmboss);
    defineEffectParam(0, "Emboss", 5, 5);
}

COVEmbossEffect::~COVEmbossEffect() = default;

bool COVEmbossEffect::doBmpEffect(OVBmpEffectInfo* info) const
{
    if (!COVBmpEffect::doBmpEffect(info))
        return false;
    const unsigned width = info->m_nWidth;
    if (width == 0)
        return true;
    // s / 3 lies in -255..255, so the clamped results fit one small table.
    const long long depth = m_nParamValue[0];
    unsigned char relief[511];
    for (int q = -255; q <= 255; ++q)
        relief[q + 255] = static_cast<unsigned char>(filtrano::clampByte(q * depth + 128));
    // Left to right, so in place the right neighbour is still unchanged when read.
    filtrano::forEachRow(*info, [&](const unsigned char* src, unsigned char* dst, unsigned) {
        int sum = src[0] + src[1] + src[2];
        for (unsigned c = 0; c + 1 < width; ++c, src += 4, dst += 4) {
            const int next = src[4] + src[5] + src[6];
            const unsigned char v = relief[(sum - next) / 3 + 255];
            sum = next;
            dst[0] = v;
            dst[1] = v;
            dst[2] = v;
        }
        dst[0] = 128;
        dst[1] = 128;
        dst[2] = 128;
    });
    return true;
}
