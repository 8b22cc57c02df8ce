#pragma once
// A font as a value: family name, size in points, colour 0xAARRGGBB and style.
#include "OVCoreExport.h"
#include "OVUtf8.h"

#include <cstring>

enum : unsigned int { OV_FONT_ITALIC = 1, OV_FONT_BOLD = 2 };

struct OVCORE_EXPORT COVFont {
    char name[128] = {0};
    unsigned int size = 12;
    unsigned int color = 0xFF000000u;
    unsigned int style = 0;

    COVFont() = default;
    COVFont(const char* family, unsigned int points, unsigned int argb, unsigned int styleBits)
        : size(points), color(argb), style(styleBits)
    {
        setName(family);
    }
    // Copies at most 127 bytes, cut on a character boundary so a long family
    // name never ends in half a character; always terminates.
    void setName(const char* family)
    {
        OVUtf8CopyToField(name, sizeof name, family ? family : "");
    }
    bool operator==(const COVFont& o) const
    {
        return std::strcmp(name, o.name) == 0 && size == o.size && color == o.color && style == o.style;
    }
};
