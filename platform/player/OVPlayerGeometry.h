#pragma once
// Pure geometry of the picture: the caller's rectangle has its origin at the
// lower left of the window; Qt's at the upper left.
#include "OVCoreLib/OVGeometry.h"

#include <QRect>
#include <QSize>

// The widget rectangle for rect inside a window windowHeight pixels tall;
// negative sizes count as empty.
QRect OVPlayerRectToWidget(const COVRect& rect, int windowHeight);

// The largest rectangle of the picture's shape centred in area (the rest is
// drawn black). pixelAspect is the width of one pixel over its height.
QRect OVPlayerFitRect(const QSize& picture, double pixelAspect, const QSize& area);
