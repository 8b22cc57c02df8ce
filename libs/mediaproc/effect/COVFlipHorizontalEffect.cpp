/*
 * Reverses the pixel order within the rows, by swapping pairs when input and output share memory
 * and by a backward copy otherwise.
 */
#include "COVFlipHorizontalEffect.h"

#include "EffectPixels.h"

#include <cstring>

COVFlipHorizontalEffect::COVFlipHorizontalEffect()
{
    setEffectID(OVBmpEffectFlipHorizontally);
}

COVFlipHorizontalEffect::~COVFlipHorizontalEffect() = default;

bool COVFlipHorizontalEffect::doBmpEffect(OVBmpEffectInfo* info) const
{
    if (!COVBmpEffect::doBmpEffect(info))
        return false;
    const unsigned width = info->m_nWidth;
    if (filtrano::worksInPlace(*info)) {
        filtrano::forEachRow(*info, [&](const unsigned char*, unsigned char* row, unsigned) {
            // Stopping at half the width keeps pairs from being swapped back. Width 5 swaps 0 with
            // 4 and 1 with 3, and pixel 2 stays.
            for (unsigned c = 0; c < width / 2; ++c) {
                unsigned char* a = row + static_cast<size_t>(c) * 4;
                unsigned char* b = row + static_cast<size_t>(width - 1 - c) * 4;
                unsigned char t[4];
                std::memcpy(t, a, 4);
                std::memcpy(a, b, 4);
                std::memcpy(b, t, 4);
            }
        });
    } else {
        filtrano::forEachRow(*info, [&](const unsigned char* src, unsigned char* dst, unsigned) {
            // Starts one pixel past the row's end, so the step back must come before the read.
            const unsigned char* from = src + static_cast<size_t>(width) * 4;
            for (unsigned c = 0; c < width; ++c, dst += 4) {
                from -= 4;
                std::memcpy(dst, from, 4);
            }
        });
    }
    return true;
}
