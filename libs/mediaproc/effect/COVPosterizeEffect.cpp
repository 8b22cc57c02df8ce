/*
 * Fills the table of COVLutEffect with a staircase by rounding a value to the nearest of n evenly
 * spaced levels.
 */
#include "COVPosterizeEffect.h"

#include "EffectPixels.h"

COVPosterizeEffect::COVPosterizeEffect()
    : COVLutEffect(OVPixelChannelAll)
{
    setEffectID(OVBmpEffectPosterization);
    defineEffectParam(0, "Level", 50, 50);
    InitializeLut();
}

COVPosterizeEffect::~COVPosterizeEffect() = default;

bool COVPosterizeEffect::InitializeLut()
{
    // n levels spread evenly over 0..255; the default 50 gives 11.
    const int n = filtrano::truncToInt(static_cast<float>(filtrano::scaled(m_nParamValue[0], 18)) / 100.0f + 2.0f);
    // Distance between levels: 25.5 for n = 11. There 100 falls on level 4, which is stored as
    // 102.
    const double x = 255.0 / (n - 1.0);
    for (int i = 0; i < 256; ++i) {
        const int level = filtrano::truncToInt(i / x + 0.5);
        m_lut[i] = static_cast<unsigned char>(filtrano::clampByte(filtrano::truncToInt(static_cast<double>(level) * x + 0.5)));
    }
    return true;
}
