/*
 * Fills the table of COVLutEffect with a rising line that turns into a falling one at the
 * threshold.
 */
#include "COVSolarizeEffect.h"

#include "EffectPixels.h"

COVSolarizeEffect::COVSolarizeEffect()
    : COVLutEffect(OVPixelChannelAll)
{
    setEffectID(OVBmpEffectSolarization);
    defineEffectParam(0, "Threshold", 50, 50);
    InitializeLut();
}

COVSolarizeEffect::~COVSolarizeEffect() = default;

bool COVSolarizeEffect::InitializeLut()
{
    // Values from the threshold up are inverted.
    const long long t = filtrano::scaled(m_nParamValue[0], 255) / 100;
    // Parameter 50 gives t = 127, so 126 stays and 127 becomes 128.
    for (int i = 0; i < 256; ++i)
        m_lut[i] = static_cast<unsigned char>(i < t ? i : 255 - i);
    return true;
}
