#include "OVUI/OVUIGeometry.h"

QRectF OVFlipRect(const COVRectEx& r, double height)
{
    return QRectF(r.x, height - r.y - r.h, r.w, r.h);
}

COVRectEx OVUnflipRect(const QRectF& r, double height)
{
    return COVRectEx(r.x(), height - r.y() - r.height(), r.width(), r.height());
}

QPointF OVFlipPoint(const COVPointEx& p, double height)
{
    return QPointF(p.x, height - p.y);
}

COVPointEx OVUnflipPoint(const QPointF& p, double height)
{
    return COVPointEx(p.x(), height - p.y());
}
