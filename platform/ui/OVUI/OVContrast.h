#pragma once
// The contrast ratio of two colours as WCAG defines it. It lives at this
// depth so that the platform's own windows (alerts) and the view kit measure
// with one rule.
#include "OVUI/OVUIExport.h"

#include <QColor>

// Relative luminance of an sRGB colour, 0 (black) .. 1 (white).
OVUI_EXPORT double relativeLuminance(const QColor& colour);

// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
OVUI_EXPORT double contrastRatio(const QColor& a, const QColor& b);
