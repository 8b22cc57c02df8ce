/*
 * Tints a picture in two stages: parameter values become three tables of 256 entries, then the
 * pixels are looked up in them by grey value. The constructor and effectParamsChanged run
 * buildToneTables, while doBmpEffect just reads the tables. Code that changes m_nParamValue
 * therefore has to end in a rebuild before the next application.
 */
#include "COVColortoneEffect.h"

#include "EffectPixels.h"
#include "OVCoreLib/OVColor.h"

namespace {

// One component of the tone word: the percentage of 255, truncated.
unsigned int toneComponent(int percent)
{
    // 50 gives 12750 / 100 = 127, and 100 gives 255.
    return static_cast<unsigned int>(filtrano::scaled(percent, 255) / 100);
}

} // namespace

COVColortoneEffect::COVColortoneEffect()
{
    setEffectID(OVBmpEffectSepia);
    defineEffectParam(0, "Red", 50, 50);
    defineEffectParam(1, "Green", 50, 50);
    defineEffectParam(2, "Blue", 50, 50);
    buildToneTables();
}

COVColortoneEffect::~COVColortoneEffect() = default;

void COVColortoneEffect::effectParamsChanged()
{
    buildToneTables();
}

void COVColortoneEffect::buildToneTables()
{
    const unsigned int tone = 0xFF000000u | (toneComponent(m_nParamValue[0]) << 16)
                              | (toneComponent(m_nParamValue[1]) << 8) | toneComponent(m_nParamValue[2]);
    double hue = 0, lightness = 0, saturation = 0;
    OVRGBToHLS(tone, &hue, &lightness, &saturation);
    for (int i = 0; i < 256; ++i) {
        unsigned int w = 0;
        // Hue and saturation stay those of the tone while i supplies the lightness, so the tone's
        // own lightness has no influence.
        OVHLSToRGB(hue, static_cast<double>(static_cast<float>(i) / 255.0f), saturation, &w);
        const float level = static_cast<float>(i);
        // Multiplying by level darkens the tint again: a component of 128 at i = 128 becomes 128 /
        // 255 * 128, truncated to 64.
        m_nToneRed[i] = filtrano::truncToInt(static_cast<float>((w >> 16) & 255) / 255.0f * level);
        m_nToneGreen[i] = filtrano::truncToInt(static_cast<float>((w >> 8) & 255) / 255.0f * level);
        m_nToneBlue[i] = filtrano::truncToInt(static_cast<float>(w & 255) / 255.0f * level);
    }
}

bool COVColortoneEffect::doBmpEffect(OVBmpEffectInfo* info) const
{
    if (!COVBmpEffect::doBmpEffect(info))
        return false;
    const unsigned width = info->m_nWidth;
    const bool copyByte3 = !filtrano::worksInPlace(*info);
    filtrano::forEachRow(*info, [&](const unsigned char* src, unsigned char* dst, unsigned) {
        for (unsigned c = 0; c < width; ++c, src += 4, dst += 4) {
            // The weights add up to 91, so g lies in 0..232 and stays inside the tables.
            const int g = (11 * src[0] + 30 * src[1] + 50 * src[2]) / 100;
            if (copyByte3)
                dst[3] = src[3];
            dst[0] = static_cast<unsigned char>(m_nToneBlue[g]);
            dst[1] = static_cast<unsigned char>(m_nToneGreen[g]);
            dst[2] = static_cast<unsigned char>(m_nToneRed[g]);
        }
    });
    return true;
}
