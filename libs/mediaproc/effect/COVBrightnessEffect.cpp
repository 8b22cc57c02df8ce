#include "COVBrightnessEffect.h"

#include "EffectPixels.h"

COVBrightnessEffect::COVBrightnessEffect()
    : COVLutEffect(OVPixelChannelAll)
{
    setEffectID(OVBmpEffectBrightness);
    defineEffectParam(0, "Brightness", 50, 50);
    InitializeLut();
}

COVBrightnessEffect::~COVBrightnessEffect() = default;

bool COVBrightnessEffect::InitializeLut()
{
    // d runs from -128 (parameter 0) through 0 (50) to 127 (100): positive d
    // pulls values toward white, negative toward black.
    const int d = filtrano::truncToInt(static_cast<float>(filtrano::scaled(m_nParamValue[0], 255)) / 100.0f - 128.0f);
    for (long long i = 0; i < 256; ++i) {
        const long long v = d > 0 ? i + d * (255 - i) / 255 : i + d * i / 255;
        m_lut[i] = static_cast<unsigned char>(filtrano::clampByte(v));
    }
    return true;
}
