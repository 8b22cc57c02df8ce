#pragma once
// The text tool's geometry as pure functions, in the canvas's lower-left
// coordinates. S is canvas points per pixel of the whole picture (the
// window's scale times the picture's own scale), d where the picture is drawn
// on the canvas. Rectangles "in the picture" are in whole-picture pixels of
// the rendered picture (after the last order).
#include "RetouvoExport.h"

#include <OVCoreLib/OVGeometry.h>

namespace RetouvoTextLayout {

// The string's origin inside a field frame F, the string t big (centred), with F's size.
RETOUVO_WINDOW_EXPORT COVRectEx stringRectInField(const COVRectEx& field, const COVSizeEx& t);
// The field frame whose string stands at the origin of R, with R's size.
RETOUVO_WINDOW_EXPORT COVRectEx fieldRectForString(const COVRectEx& stringRect, const COVRectEx& field,
                                                   const COVSizeEx& t);
RETOUVO_WINDOW_EXPORT COVRectEx canvasToPicture(const COVRectEx& r, const COVRectEx& d, double S);
RETOUVO_WINDOW_EXPORT COVRectEx pictureToCanvas(const COVRectEx& r, const COVRectEx& d, double S);
RETOUVO_WINDOW_EXPORT COVPointEx canvasToPicture(const COVPointEx& p, const COVRectEx& d, double S);
// Where the field goes over a text whose rectangle in the picture is r: at
// its origin when it lies wide, else at the origin of the unturned rectangle
// with the same centre (the text stands upright after a quarter turn); y
// raised by tempSpace.
RETOUVO_WINDOW_EXPORT COVPointEx fieldOrigin(const COVRectEx& r, const COVRectEx& d, double S, double tempSpace);
// A committed caption's baseline stands 5 whole-picture pixels above its
// rectangle's origin. The preview and the field draw the string with its
// descent below their bottom edge, so both are lifted by this much over the
// rectangle to put the baseline where the rendered caption has it.
RETOUVO_WINDOW_EXPORT double tempSpace(double S, double shownDescent);

} // namespace RetouvoTextLayout
