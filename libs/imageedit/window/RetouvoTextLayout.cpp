/*
 * Converts text rectangles and points between field frame, canvas and picture by plain shifts and
 * scales, keeping no state; S is a divisor, so it must not be zero.
 */
#include "RetouvoTextLayout.h"

namespace RetouvoTextLayout {

COVRectEx stringRectInField(const COVRectEx& f, const COVSizeEx& t)
{
    // A field of 100 by 20 at 0,0 with a string of 40 by 10 gives the origin 30,5.
    return COVRectEx(f.x + (f.w - t.w) / 2, f.y + (f.h - t.h) / 2, f.w, f.h);
}

COVRectEx fieldRectForString(const COVRectEx& r, const COVRectEx& f, const COVSizeEx& t)
{
    return COVRectEx(r.x - (f.w - t.w) / 2, r.y - (f.h - t.h) / 2, r.w, r.h);
}

COVRectEx canvasToPicture(const COVRectEx& r, const COVRectEx& d, double S)
{
    return COVRectEx((r.x - d.x) / S, (r.y - d.y) / S, r.w / S, r.h / S);
}

COVRectEx pictureToCanvas(const COVRectEx& r, const COVRectEx& d, double S)
{
    return COVRectEx(r.x * S + d.x, r.y * S + d.y, r.w * S, r.h * S);
}

COVPointEx canvasToPicture(const COVPointEx& p, const COVRectEx& d, double S)
{
    return COVPointEx((p.x - d.x) / S, (p.y - d.y) / S);
}

COVPointEx fieldOrigin(const COVRectEx& r, const COVRectEx& d, double S, double space)
{
    if (r.w >= r.h)
        return COVPointEx(r.x * S + d.x, r.y * S + d.y + space);
    const double cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    // A rectangle of 20 by 100 at 0,0 has its centre at 10,50, so unturned it starts at -40,40.
    return COVPointEx((cx - r.h / 2) * S + d.x, (cy - r.w / 2) * S + d.y + space);
}

double tempSpace(double S, double shownDescent)
{
    constexpr double kBaselineAboveOrigin = 5; // as the render draws captions
    // Scale 0.5 and descent 4 give 2.5 - 4 = -1.5, a shift downwards.
    return kBaselineAboveOrigin * S - shownDescent;
}

} // namespace RetouvoTextLayout
