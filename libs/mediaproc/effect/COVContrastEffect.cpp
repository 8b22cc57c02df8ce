/*
 * Fills the 256-entry table of COVLutEffect with a power curve for the lower half and its mirror
 * image for the upper half.
 */
#include "COVContrastEffect.h"

#include "EffectPixels.h"

#include <cmath>

COVContrastEffect::COVContrastEffect()
    : COVLutEffect(OVPixelChannelAll)
{
    setEffectID(OVBmpEffectContrast);
    defineEffectParam(0, "Contrast", 50, 50);
    InitializeLut();
}

COVContrastEffect::~COVContrastEffect() = default;

bool COVContrastEffect::InitializeLut()
{
    // An S-curve around the middle grey; 50 is nearly the identity, 0 maps
    // everything to 127, 100 is almost a step at the middle.
    const float e = (static_cast<float>(filtrano::scaled(m_nParamValue[0], 255)) / 100.0f - 128.0f) * 0.0078125f;
    // Parameter 50 gives e = -0.0039 and p = 0.996; 100 gives e = 0.992 and p = 128.
    const double p = e < 0 ? static_cast<double>(e) + 1.0 : 1.0 / (1.0 - static_cast<double>(e));
    for (int i = 0; i < 256; ++i) {
        const float x = static_cast<float>(i) / 255.0f;
        // h is the distance to the nearer end of the range, at most one half, so 2 * h stays
        // within 0..1 for pow.
        double h = x > 0.5f ? 1.0 - static_cast<double>(x) : static_cast<double>(x);
        if (h < 0.0)
            h = 0.0;
        const double q = std::pow(2.0 * h, p) * 0.5;
        const double f = x > 0.5f ? 1.0 - q : q;
        m_lut[i] = static_cast<unsigned char>(filtrano::clampByte(filtrano::truncToInt(f * 255.0)));
    }
    return true;
}
