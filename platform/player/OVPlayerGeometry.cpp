/*
 * Turns a rectangle measured from the lower left into Qt's, and scales a picture to fit an area.
 */
#include "OVPlayerGeometry.h"

#include <algorithm>
#include <cmath>

QRect OVPlayerRectToWidget(const COVRect& rect, int windowHeight)
{
    const int w = std::max(rect.w, 0);
    const int h = std::max(rect.h, 0);
    // For y 20 and h 50 in a window 240 high the top is 240 - 20 - 50 = 170.
    return QRect(rect.x, windowHeight - rect.y - h, w, h);
}

QRect OVPlayerFitRect(const QSize& picture, double pixelAspect, const QSize& area)
{
    if (picture.isEmpty() || area.isEmpty())
        return QRect();
    // The negated test also catches NaN, which then counts as square pixels.
    if (!(pixelAspect > 0.0) || !std::isfinite(pixelAspect))
        pixelAspect = 1.0;
    const double shownWidth = picture.width() * pixelAspect;
    const double scale = std::min(area.width() / shownWidth, double(area.height()) / picture.height());
    const int w = std::clamp(int(std::lround(shownWidth * scale)), 1, area.width());
    const int h = std::clamp(int(std::lround(picture.height() * scale)), 1, area.height());
    return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
}
