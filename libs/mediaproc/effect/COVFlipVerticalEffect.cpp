#include "COVFlipVerticalEffect.h"

#include "EffectPixels.h"

#include <algorithm>
#include <cstring>

COVFlipVerticalEffect::COVFlipVerticalEffect()
{
    setEffectID(OVBmpEffectFlipVertically);
}

COVFlipVerticalEffect::~COVFlipVerticalEffect() = default;

bool COVFlipVerticalEffect::doBmpEffect(OVBmpEffectInfo* info) const
{
    if (!COVBmpEffect::doBmpEffect(info))
        return false;
    // Only the first m_nWidth pixels of a row move: the stride may span
    // pixels that are not the caller's, or end with the buffer.
    const size_t rowBytes = static_cast<size_t>(info->m_nWidth) * 4;
    const unsigned height = info->m_nHeight;
    if (filtrano::worksInPlace(*info)) {
        for (unsigned r = 0; r < height / 2; ++r) {
            unsigned char* top = filtrano::targetRow(*info, r);
            unsigned char* bottom = filtrano::targetRow(*info, height - 1 - r);
            std::swap_ranges(top, top + rowBytes, bottom);
        }
    } else {
        for (unsigned r = 0; r < height; ++r)
            std::memcpy(filtrano::targetRow(*info, r), filtrano::sourceRow(*info, height - 1 - r), rowBytes);
    }
    return true;
}
