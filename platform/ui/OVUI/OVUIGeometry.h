#pragma once
// Lower-left-origin geometry (COVRectEx, COVPointEx: y grows upwards) and the
// one flip where it meets Qt (QRectF, QPointF: y grows downwards).
// height is the height of the view whose coordinates are converted.
#include "OVUIExport.h"

#include <OVCoreLib/OVGeometry.h>
#include <QPointF>
#include <QRectF>

OVUI_EXPORT QRectF OVFlipRect(const COVRectEx& r, double height);
OVUI_EXPORT COVRectEx OVUnflipRect(const QRectF& r, double height);
OVUI_EXPORT QPointF OVFlipPoint(const COVPointEx& p, double height);
OVUI_EXPORT COVPointEx OVUnflipPoint(const QPointF& p, double height);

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
