/*
 * Fills the table of COVLutEffect with a power curve scaled to keep 0 and 255 fixed.
 */
#include "COVGammaEffect.h"

#include "EffectPixels.h"

#include <cmath>

COVGammaEffect::COVGammaEffect()
    : COVLutEffect(OVPixelChannelAll)
{
    setEffectID(OVBmpEffectGamma);
    defineEffectParam(0, "Gamma", 50, 50);
    InitializeLut();
}

COVGammaEffect::~COVGammaEffect() = default;

bool COVGammaEffect::InitializeLut()
{
    // Exponent parameter / 100, kept above zero; 100 is the identity.
    double p = static_cast<double>(static_cast<float>(m_nParamValue[0]) / 100.0f);
    if (p < 0.01)
        p = 0.01;
    // Dividing by a brings 255 back to 255. With parameter 50, 64 becomes 8 / 0.0626 = 127.75,
    // rounded to 128.
    const double a = std::pow(255.0, p) / 255.0;
    for (int i = 0; i < 256; ++i)
        m_lut[i] = static_cast<unsigned char>(filtrano::clampByte(filtrano::truncToInt(std::pow(i, p) / a + 0.5)));
    return true;
}
