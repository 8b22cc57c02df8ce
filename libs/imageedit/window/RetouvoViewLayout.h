#pragma once
// The photo editor canvas's numbers as pure functions, in the canvas's own
// coordinates with the origin at the bottom left (y grows upwards); the
// canvas flips them once where they meet Qt. Sizes in canvas points unless
// a name says pixels.
#include "RetouvoExport.h"

#include <OVCoreLib/OVGeometry.h>

namespace RetouvoViewLayout {

// The scale a picture of w x h pixels is shown at in a view W x H: 1 when it
// fits (never enlarged), else the limiting side's ratio, a tie to the height.
RETOUVO_WINDOW_EXPORT double scaleFor(const COVSizeEx& picture, const COVSizeEx& view);

// Which scrollers a picture drawn W x H needs in a visible area V.
struct Scrollers {
    bool horizontal = false, vertical = false;
};
RETOUVO_WINDOW_EXPORT Scrollers scrollersFor(const COVSizeEx& drawn, const COVSizeEx& visible);

// The canvas frame in its scroll area and where the picture is drawn in the
// canvas, for the scrollers chosen and the visible size after switching them.
struct Layout {
    Scrollers scrollers;
    COVRectEx frame;
    COVRectEx drawImageRect;
};
RETOUVO_WINDOW_EXPORT Layout layoutFor(const COVSizeEx& drawn, const Scrollers& scrollers, const COVSizeEx& visibleAfter);

// A new crop rectangle from the press to the drag point.
RETOUVO_WINDOW_EXPORT COVRectEx newCropRect(const COVPointEx& down, const COVPointEx& drag);
// A moved one: moveRect shifted by the drag distance, each coordinate taken
// only where it keeps the rectangle strictly inside the picture (it slides
// along the border); the size of current stays.
RETOUVO_WINDOW_EXPORT COVRectEx movedCropRect(const COVRectEx& current, const COVRectEx& moveRect,
                                              const COVPointEx& down, const COVPointEx& drag,
                                              const COVRectEx& picture);
// The intersection with the picture; (0, 0, 0, 0) when they do not meet.
RETOUVO_WINDOW_EXPORT COVRectEx clampToPicture(const COVRectEx& r, const COVRectEx& picture);
// The rectangle in picture pixels with y counted from the picture's top edge;
// drawn is where the picture lies, scale canvas points per pixel, pixelHeight
// the picture's height in pixels. Not rounded.
RETOUVO_WINDOW_EXPORT COVRectEx cropReport(const COVRectEx& crop, const COVRectEx& drawn, double scale,
                                           double pixelHeight);

// Canvas point <-> picture pixel (counted from the picture's bottom-left).
RETOUVO_WINDOW_EXPORT COVPointEx pictureToCanvas(const COVPointEx& pixel, const COVRectEx& drawn, double scale);
RETOUVO_WINDOW_EXPORT COVPointEx canvasToPicture(const COVPointEx& point, const COVRectEx& drawn, double scale);

// Strictly inside (the edges excluded).
RETOUVO_WINDOW_EXPORT bool strictlyInside(const COVPointEx& p, const COVRectEx& r);

} // namespace RetouvoViewLayout
