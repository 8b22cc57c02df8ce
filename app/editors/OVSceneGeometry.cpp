/*
 * Turns strip positions into slots and rectangles, fits pictures into cells and formats times, all
 * without shared state. Strip positions build on kPitch, the 20 gap plus the 214 cell width.
 */
#include "OVSceneGeometry.h"

namespace ovscene {

// At x = 300 the remainder is 66, so the slot is 1; at 360 it is 126, over half of 234, so the
// slot is 2.
int64_t insertSlotAt(double x)
{
    int64_t k = static_cast<int64_t>(x / kPitch);
    if (x - static_cast<double>(k) * kPitch > kPitch / 2)
        ++k;
    return k;
}

COVRectEx insertBarRect(int64_t slot, double stripHeight)
{
    return COVRectEx(static_cast<double>(slot) * kPitch + (kWidthSpace - 3) / 2, (stripHeight - 105) / 2, 3, 105);
}

StripFit fitStrip(int64_t n, double visibleWidth)
{
    const double length = stripLength(n);
    if (visibleWidth >= length)
        return {visibleWidth, false};
    return {length, true};
}

CellLayout cellLayout(double W, double H)
{
    const double vw = 110, vh = 100, tw = 87, th = 81.81999969;
    // The leftover width makes three equal margins; the default cell gives (214 - 110 - 87 - 7) /
    // 3, about 3.33.
    const double a = (W - vw - tw - 7) / 3;
    const double b = (H - vh - 7) / 2 + 7;
    CellLayout l;
    l.pictureBox = COVRectEx(a, b, vw, vh);
    l.transitionBox = COVRectEx(2 * a + vw, b + vh - th, tw, th);
    l.pictureField = COVRectEx(a + (vw - 78) / 2, b + 5, 78, 15);
    l.transitionField = COVRectEx(2 * a + vw + (tw - 78) / 2, b + vh - th + 4, 78, 15);
    l.editButton = COVRectEx(W - 46, 14, 15, 15);
    l.deleteButton = COVRectEx(W - 29, 14, 15, 15);
    l.background = COVRectEx(0, 7, W - 7, H - 7);
    return l;
}

COVRectEx pictureArea(const COVRectEx& box)
{
    const COVRectEx frame(box.x + 5.5, box.y + 19, box.w - 11, box.h - 21);
    const double f = 0.8999999762;
    const double w = frame.w * f, h = frame.h * f;
    return COVRectEx(frame.x + (frame.w - w) / 2, frame.y + (frame.h - h) / 2, w, h);
}

COVRectEx fitPicture(const QSizeF& picture, const COVRectEx& area)
{
    if (picture.width() <= 0 || picture.height() <= 0 || area.w <= 0 || area.h <= 0)
        return COVRectEx(area.x, area.y, 0, 0);
    // Cross-multiplied aspect test: a 400 x 200 picture in a 100 x 100 area takes the full width,
    // 50 high and offset by 25.
    if (picture.width() > picture.height() * area.w / area.h) {
        const double h = area.w * picture.height() / picture.width();
        return COVRectEx(area.x, area.y + (area.h - h) / 2, area.w, h);
    }
    const double w = area.h * picture.width() / picture.height();
    return COVRectEx(area.x + (area.w - w) / 2, area.y, w, area.h);
}

QString timeString(int64_t ms)
{
    if (ms < 0)
        ms = 0;
    // Hours are not wrapped at 24; 3661001 gives 01:01:01.001.
    return QString::asprintf("%02d:%02d:%02d.%03d", static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                             static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
}

} // namespace ovscene
