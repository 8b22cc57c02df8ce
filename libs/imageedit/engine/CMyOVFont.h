#pragma once
// Caption font: the core font record plus a point size as a double. The
// engine uses family, colour word, style word and the double size.
#include "OVCoreLib/COVFont.h"

struct CMyOVFont {
    COVFont font;
    double pointSize = 12.0;

    CMyOVFont() = default;
    CMyOVFont(const CMyOVFont&) = default;
    CMyOVFont& operator=(const CMyOVFont&) = default;
};
