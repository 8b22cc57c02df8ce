#pragma once
// Helpers the effects share for walking an OVBmpEffectInfo. Internal.
#include "OVBmpEffectTypes.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace filtrano {

inline const unsigned char* sourceRow(const OVBmpEffectInfo& info, unsigned row)
{
    return info.m_data + static_cast<size_t>(row) * info.m_nstrideWidth;
}

// An output equal to the input is the in-place case, not a second buffer.
inline unsigned char* targetRow(const OVBmpEffectInfo& info, unsigned row)
{
    unsigned char* base = info.m_outData ? info.m_outData : info.m_data;
    return base + static_cast<size_t>(row) * info.m_nstrideWidth;
}

inline bool worksInPlace(const OVBmpEffectInfo& info)
{
    return !info.m_outData || info.m_outData == info.m_data;
}

// 0 for v <= 0, 255 for v > 255, else v.
inline int clampByte(long long v)
{
    return v <= 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v));
}

// The (int) conversion of the formulas, truncating toward zero; values a
// 32-bit int cannot hold saturate and NaN gives 0, so odd parameters give
// odd pixels rather than undefined behaviour.
inline int truncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT_MAX;
    if (v <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(v);
}

// A parameter times a constant, without int overflow for unusual values.
inline long long scaled(int value, int factor)
{
    return static_cast<long long>(value) * factor;
}

// Runs op(src, dst, row) over the rows: src points at the input row, dst at
// the output row (the same memory when working in place).
template <typename Op>
void forEachRow(const OVBmpEffectInfo& info, Op&& op)
{
    for (unsigned r = 0; r < info.m_nHeight; ++r)
        op(sourceRow(info, r), targetRow(info, r), r);
}

} // namespace filtrano
