/*
 * Shades the borders of square cells so that they look raised, leaving the rest of the picture
 * unchanged. The column tests and the two brightness tables are worked out once; each row then
 * adds its own tests and picks a table, or none, per pixel. The base class checks the image first
 * and holds the parameters.
 */
#include "COV3DGridEffect.h"

#include "EffectPixels.h"

#include <vector>

COV3DGridEffect::COV3DGridEffect()
{
    // clone and getEffectName both go by this ID.
    setEffectID(OVBmpEffect3DGrid);
    defineEffectParam(0, "Size", 50, 50);
    defineEffectParam(1, "Depth", 20, 50);
}

COV3DGridEffect::~COV3DGridEffect() = default;

bool COV3DGridEffect::doBmpEffect(OVBmpEffectInfo* info) const
{
    if (!COVBmpEffect::doBmpEffect(info))
        return false;
    // At least 1, because the size is a divisor in the tests below.
    const long long s = m_nParamValue[0] > 0 ? m_nParamValue[0] : 1;
    const long long depth = m_nParamValue[1];
    const unsigned width = info->m_nWidth;

    // The column tests of the edge rules, once per column.
    enum : unsigned char { kInside = 1, kNotLast = 2, kLeftEdge = 4, kRightEdge = 8 };
    std::vector<unsigned char> columns(width);
    for (unsigned c = 0; c < width; ++c) {
        // Signed, so that x - 1 in column 0 is -1 and does not wrap round. With size 10, column 1
        // is a left edge and column 8 a right edge.
        const long long x = c;
        columns[c] = static_cast<unsigned char>((x % s != 0 ? kInside : 0) | ((x + 1) % s != 0 ? kNotLast : 0)
                                                | ((x - 1) % s == 0 ? kLeftEdge : 0)
                                                | ((x + 2) % s == 0 ? kRightEdge : 0));
    }
    // Only three offsets occur: none, -depth and +depth; the last two as tables.
    unsigned char darker[256], lighter[256];
    for (int i = 0; i < 256; ++i) {
        darker[i] = static_cast<unsigned char>(filtrano::clampByte(i - depth));
        lighter[i] = static_cast<unsigned char>(filtrano::clampByte(i + depth));
    }
    const bool inPlace = filtrano::worksInPlace(*info);
    filtrano::forEachRow(*info, [&](const unsigned char* src, unsigned char* dst, unsigned row) {
        const long long y = row;
        const bool topEdge = (y - 1) % s == 0 && (y + 1) % s != 0;
        const bool bottomEdge = (y + 2) % s == 0;
        const bool sides = y % s != 0 && (y + 1) % s != 0;
        for (unsigned c = 0; c < width; ++c, src += 4, dst += 4) {
            const unsigned char m = columns[c];
            // The order settles the corners: the row edges come before the column edges, so at
            // size 10 the pixel at row 1, column 1 is darkened, not lightened.
            const unsigned char* table = nullptr;
            if (topEdge && (m & kInside))
                table = darker;
            else if (bottomEdge && (m & kInside) && (m & kNotLast))
                table = lighter;
            else if (sides && (m & kLeftEdge))
                table = lighter;
            else if (sides && (m & kRightEdge))
                table = darker;
            if (table) {
                dst[0] = table[src[0]];
                dst[1] = table[src[1]];
                dst[2] = table[src[2]];
            } else if (!inPlace) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
        }
    });
    return true;
}
