#pragma once
// Lower-left-origin geometry (COVRectEx, COVPointEx: y grows upwards) and the
// one flip where it meets Qt (QRectF, QPointF: y grows downwards).
// height is the height of the view whose coordinates are converted.
#include "OVUIExport.h"

#include <OVCoreLib/OVGeometry.h>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

OVUI_EXPORT QRectF OVFlipRect(const COVRectEx& r, double height);
OVUI_EXPORT COVRectEx OVUnflipRect(const QRectF& r, double height);
OVUI_EXPORT QPointF OVFlipPoint(const COVPointEx& p, double height);
// r in whole pixels as QRectF::toRect gives them, for a widget's geometry:
// each number is first held within the range a widget can be placed in, so
// one that came from a stored document (a caption far outside its picture,
// or not finite) never overflows the integers.
OVUI_EXPORT QRect OVWidgetRect(const QRectF& r);
OVUI_EXPORT COVPointEx OVUnflipPoint(const QPointF& p, double height);

// The Qt y of the top edge of a box boxHeight tall whose lower edge lies at y.
inline double OVFlipTop(double y, double boxHeight, double height)
{
    return height - y - boxHeight;
}

// A scroll area's bar values and the visible part's origin in the lower-left
// convention of its document (documentHeight tall, seen through a viewport
// viewportHeight tall): a vertical value of 0 shows the document's top.
OVUI_EXPORT COVPointEx OVScrollOriginFromValues(int horizontal, int vertical, double documentHeight,
                                                double viewportHeight);
// The bar values that show origin, rounded to whole pixels: {horizontal, vertical}.
OVUI_EXPORT QPoint OVScrollValuesForOrigin(const COVPointEx& origin, double documentHeight, double viewportHeight);

// Same size, origin moved by (dx, dy) in the rectangle's own convention.
inline COVRectEx OVOffsetRect(const COVRectEx& r, double dx, double dy)
{
    return COVRectEx(r.x + dx, r.y + dy, r.w, r.h);
}

// Inclusive of the lower and left edges, exclusive of the upper and right ones.
inline bool OVPointInRect(const COVPointEx& p, const COVRectEx& r)
{
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.w && p.y < r.y + r.h;
}
