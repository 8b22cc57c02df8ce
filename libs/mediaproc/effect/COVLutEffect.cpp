/*
 * Applies a prepared byte table to the selected colour bytes; derived classes supply the contents
 * through InitializeLut, which runs from their constructors and after parameter changes.
 */
#include "COVLutEffect.h"

#include "EffectPixels.h"

COVLutEffect::COVLutEffect(OVPixelChannel channels)
    : m_bChannel0((channels & OVPixelChannelByte0) != 0)
    , m_bChannel2((channels & OVPixelChannelByte2) != 0)
    , m_bChannel1((channels & OVPixelChannelByte1) != 0)
{
    // Starts as the identity, because a virtual call from this constructor could not reach the
    // derived InitializeLut. Derived constructors call it themselves, after defining the
    // parameters it reads.
    for (int i = 0; i < 256; ++i)
        m_lut[i] = static_cast<unsigned char>(i);
}

COVLutEffect::~COVLutEffect() = default;

void COVLutEffect::effectParamsChanged()
{
    InitializeLut();
}

bool COVLutEffect::doBmpEffect(OVBmpEffectInfo* info) const
{
    if (!COVBmpEffect::doBmpEffect(info))
        return false;
    const unsigned width = info->m_nWidth;
    const unsigned char* lut = m_lut;
    const bool c0 = m_bChannel0, c1 = m_bChannel1, c2 = m_bChannel2;
    filtrano::forEachRow(*info, [&](const unsigned char* src, unsigned char* dst, unsigned) {
        for (unsigned c = 0; c < width; ++c, src += 4, dst += 4) {
            if (c0)
                dst[0] = lut[src[0]];
            if (c1)
                dst[1] = lut[src[1]];
            if (c2)
                dst[2] = lut[src[2]];
        }
    });
    return true;
}
