#pragma once
// Fonts and single-line text drawing as the old platform's string drawing did it.
// Sizes given in points are used as pixel sizes of the same number, so layout
// numbers stay what they were whatever the screen's resolution.
// Helvetica and Helvetica Neue map to Liberation Sans, Lucida Grande to DejaVu Sans.
#include "OVUIExport.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// Registers the substitutions; safe to call any number of times. OVFont calls it.
OVUI_EXPORT void OVInstallFontSubstitutions();

// The family at points (as pixels); a fractional size is rounded, minimum 1.
OVUI_EXPORT QFont OVFont(const QString& family, double points);
// The old platform's system font ("Lucida Grande").
OVUI_EXPORT QFont OVSystemFont(double points);

// What an attribute dictionary of font and foreground colour held.
// An invalid colour draws black.
struct OVTextAttributes {
    QFont font;
    QColor color;
};

// Width is the advance of the text, height the font's line height.
OVUI_EXPORT QSizeF OVSizeWithAttributes(const QString& text, const OVTextAttributes& attrs);

// Draws one line whose line box has its top-left corner at topLeft (Qt coordinates).
OVUI_EXPORT void OVDrawString(QPainter* painter, const QString& text, const QPointF& topLeft,
                              const OVTextAttributes& attrs);
// Draws one line from the top-left corner of rect, clipped to rect.
OVUI_EXPORT void OVDrawStringInRect(QPainter* painter, const QString& text, const QRectF& rect,
                                    const OVTextAttributes& attrs);
