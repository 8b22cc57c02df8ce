/*
 * Brightens one colour byte per pixel, chosen by a small tile of byte indices repeated across the
 * picture. The level selects the tile once per application, the row number selects a line of the
 * tile, and a running column walks along that line. Apart from the parameter, nothing is kept
 * between applications.
 */
#include "COVVideoEffect.h"

#include "EffectPixels.h"

namespace {

// entries must hold width * height values, row after row, and each value must be 0, 1 or 2 because
// it indexes a pixel's bytes.
struct Pattern {
    unsigned width;
    unsigned height;
    const unsigned char* entries; // height rows of width colour-byte indices
};

const unsigned char kPattern0[] = {0, 1, 0, 2, 1, 2, 1, 0, 2, 0, 2, 1};
const unsigned char kPattern1[] = {0, 1, 2};
const unsigned char kPattern2[] = {0, 1, 2, 2, 0, 1, 1, 2, 0};
const unsigned char kPattern3[] = {
    0, 1, 2, 0, 0, 1, 1, 1, 2, 0, 0, 1, 2, 2, 2, 0, 0, 1, 2, 0, 0, 1, 1, 1, 2,
    2, 0, 1, 2, 2, 0, 0, 0, 1, 2, 2, 0, 1, 1, 1, 2, 2, 0, 1, 2, 2, 0, 0, 0, 1,
    1, 2, 0, 1, 1, 2, 2, 2, 0, 1, 1, 2, 0, 0, 0, 1, 1, 2, 0, 1, 1, 2, 2, 2, 0,
};

const Pattern kPatterns[4] = {
    {2, 6, kPattern0},
    {1, 3, kPattern1},
    {3, 3, kPattern2},
    {5, 15, kPattern3},
};

} // namespace

COVVideoEffect::COVVideoEffect()
{
    setEffectID(OVBmpEffectVideo);
    defineEffectParam(0, "Level", 50, 50);
}

COVVideoEffect::~COVVideoEffect() = default;

bool COVVideoEffect::doBmpEffect(OVBmpEffectInfo* info) const
{
    if (!COVBmpEffect::doBmpEffect(info))
        return false;
    const int level = m_nParamValue[0];
    // The outer cases keep k within 0..3 for odd levels too: -5 gives 0, 60 gives 2, and 100,
    // whose quotient would be 4, gives 3.
    const int k = level < 25 ? 0 : (level >= 100 ? 3 : level / 25);
    const Pattern& pattern = kPatterns[k];
    const unsigned width = info->m_nWidth;
    const bool inPlace = filtrano::worksInPlace(*info);
    filtrano::forEachRow(*info, [&](const unsigned char* src, unsigned char* dst, unsigned row) {
        const unsigned char* entries = pattern.entries + (row % pattern.height) * pattern.width;
        unsigned column = 0;
        for (unsigned c = 0; c < width; ++c, src += 4, dst += 4) {
            const unsigned e = entries[column];
            if (++column == pattern.width)
                column = 0;
            // A separate output needs the two unchanged colour bytes as well; in place they are
            // already there.
            if (!inPlace) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
            // Calculated as int so that the sum cannot wrap: 100 becomes 200, while 150 gives 300
            // and is stored as 255.
            const int doubled = src[e] * 2;
            dst[e] = static_cast<unsigned char>(doubled > 255 ? 255 : doubled);
        }
    });
    return true;
}
