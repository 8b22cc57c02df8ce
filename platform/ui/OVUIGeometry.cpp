/*
 * Converts rectangles, points and scroll positions between a lower-left origin and Qt's top-left
 * one. Each flip needs the height of the space it happens in, and flipping back with the same
 * height restores the value.
 */
#include "OVUI/OVUIGeometry.h"

#include <algorithm>
#include <cmath>

QRectF OVFlipRect(const COVRectEx& r, double height)
{
    return QRectF(r.x, height - r.y - r.h, r.w, r.h);
}

COVRectEx OVUnflipRect(const QRectF& r, double height)
{
    return COVRectEx(r.x(), height - r.y() - r.height(), r.width(), r.height());
}

QRect OVWidgetRect(const QRectF& r)
{
    // A widget's place and size stay within 2^24 pixels (QWIDGETSIZE_MAX).
    static constexpr double kLimit = (1 << 24) - 1;
    // std::clamp can't bring NaN into range, so NaN and the infinities become 0 first.
    const auto held = [](double v) { return std::isfinite(v) ? std::clamp(v, -kLimit, kLimit) : 0.0; };
    return QRectF(held(r.x()), held(r.y()), held(r.width()), held(r.height())).toRect();
}

QPointF OVFlipPoint(const COVPointEx& p, double height)
{
    return QPointF(p.x, height - p.y);
}

COVPointEx OVUnflipPoint(const QPointF& p, double height)
{
    return COVPointEx(p.x(), height - p.y());
}

COVPointEx OVScrollOriginFromValues(int horizontal, int vertical, double documentHeight, double viewportHeight)
{
    // The viewport is the box being flipped in the document: value 300 with 1000 and 200 gives
    // 1000 - 300 - 200 = 500.
    return COVPointEx(horizontal, OVFlipTop(vertical, viewportHeight, documentHeight));
}

QPoint OVScrollValuesForOrigin(const COVPointEx& origin, double documentHeight, double viewportHeight)
{
    return QPoint(int(std::lround(origin.x)), int(std::lround(OVFlipTop(origin.y, viewportHeight, documentHeight))));
}
