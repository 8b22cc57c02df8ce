/*
 * Stateless arithmetic in the order the canvas needs it: a picture and a view size give a scale,
 * the drawn size gives the scrollers, and both with the visible size give the frame and the
 * picture's place in it. The crop and conversion functions then take that place as an argument.
 * Nothing is kept between calls, so the caller must pass the same place and scale to related
 * calls.
 */
#include "RetouvoViewLayout.h"

#include <algorithm>
#include <cmath>

namespace RetouvoViewLayout {

double scaleFor(const COVSizeEx& p, const COVSizeEx& v)
{
    if (p.w <= 0 || p.h <= 0 || (v.w >= p.w && v.h >= p.h))
        return 1;
    // The ratios v.h / p.h and v.w / p.w compared by cross-multiplying. 1000 x 500 in 800 x 600:
    // 400000 < 600000, so the width limits and the scale is 0.8.
    if (p.h * v.w >= p.w * v.h)
        return v.h / p.h;
    return v.w / p.w;
}

Scrollers scrollersFor(const COVSizeEx& d, const COVSizeEx& v)
{
    return Scrollers{d.w > v.w, d.h > v.h};
}

Layout layoutFor(const COVSizeEx& d, const Scrollers& s, const COVSizeEx& v)
{
    Layout l;
    l.scrollers = s;
    if (s.horizontal && s.vertical) {
        // With y growing upwards, v.h - d.h lines up the top edges: 700 high in 485 gives y =
        // -215.
        l.frame = COVRectEx(0, v.h - d.h, d.w, d.h);
        l.drawImageRect = COVRectEx(0, 0, d.w, d.h);
    } else if (s.horizontal) {
        l.frame = COVRectEx(0, 0, d.w, v.h);
        l.drawImageRect = COVRectEx(0, (v.h - d.h) / 2, d.w, d.h);
    } else if (s.vertical) {
        l.frame = COVRectEx(0, v.h - d.h, v.w, d.h);
        l.drawImageRect = COVRectEx((v.w - d.w) / 2, 0, d.w, d.h);
    } else {
        l.frame = COVRectEx(0, 0, v.w, v.h);
        l.drawImageRect = COVRectEx((v.w - d.w) / 2, (v.h - d.h) / 2, d.w, d.h);
    }
    return l;
}

COVRectEx newCropRect(const COVPointEx& down, const COVPointEx& drag)
{
    return COVRectEx(std::min(down.x, drag.x), std::min(down.y, drag.y), std::abs(drag.x - down.x),
                     std::abs(drag.y - down.y));
}

COVRectEx movedCropRect(const COVRectEx& current, const COVRectEx& moveRect, const COVPointEx& down,
                        const COVPointEx& drag, const COVRectEx& o)
{
    const double nx = moveRect.x + (drag.x - down.x);
    const double ny = moveRect.y + (drag.y - down.y);
    COVRectEx r = current;
    // The axes are tested apart, so one can move while the other is stuck. A rectangle as wide as
    // the picture cannot move sideways.
    if (o.x < nx && nx + r.w < o.x + o.w)
        r.x = nx;
    if (o.y < ny && ny + r.h < o.y + o.h)
        r.y = ny;
    return r;
}

COVRectEx clampToPicture(const COVRectEx& r, const COVRectEx& o)
{
    const double x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
    const double x1 = std::min(r.x + r.w, o.x + o.w), y1 = std::min(r.y + r.h, o.y + o.h);
    // Touching edges pass this test and give a rectangle of zero width or height.
    if (x1 < x0 || y1 < y0)
        return COVRectEx();
    return COVRectEx(x0, y0, x1 - x0, y1 - y0);
}

COVRectEx cropReport(const COVRectEx& c, const COVRectEx& d, double s, double P)
{
    // Pixel height minus the crop's top edge: 600 - (60 - 10) / 0.5 - 150 / 0.5 = 200. s must not
    // be 0.
    return COVRectEx((c.x - d.x) / s, P - (c.y - d.y) / s - c.h / s, c.w / s, c.h / s);
}

COVPointEx pictureToCanvas(const COVPointEx& p, const COVRectEx& d, double s)
{
    return COVPointEx(d.x + p.x * s, d.y + p.y * s);
}

COVPointEx canvasToPicture(const COVPointEx& p, const COVRectEx& d, double s)
{
    return COVPointEx((p.x - d.x) / s, (p.y - d.y) / s);
}

bool strictlyInside(const COVPointEx& p, const COVRectEx& r)
{
    return r.x < p.x && p.x < r.x + r.w && r.y < p.y && p.y < r.y + r.h;
}

} // namespace RetouvoViewLayout
