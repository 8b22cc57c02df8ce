#pragma once
// The abstract transition: one output picture from pictures A and B at one
// position of the transition. Called from the thread that pulls the source
// that owns it; an object is never shared between threads.
#include "SegueloExport.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVGeometry.h"

#include <QImage>
#include <QRectF>

class CSegueloFrame;
class CSegueloParam;

class SEGUELO_EXPORT CSeguelo : public COVObject {
public:
    ~CSeguelo() override;

    // The display name; a constant the caller does not own.
    virtual const char* getTransitionName() const = 0;
    // Draws the output frame. False for a null record or frames that cannot be
    // drawn (missing pixels, sizes that differ); the output is then unchanged.
    virtual bool excuteTransition(CSegueloParam* param) = 0;
    // A new object of the same class and settings, owned by the caller.
    virtual CSeguelo* clone() const = 0;

    // A, B and the output have the same width and height.
    static bool isAEqualB(const CSegueloParam* param);
    // The catalogue thumbnail for this transition's name (null image if none).
    QImage getThumbnail() const;

    // Fits an image into a box keeping its proportions, centred; lower-left
    // origin, as the slide geometry is kept.
    static COVRectEx adjustRect(const COVSizeEx& image, const COVSizeEx& box);
    // The same rectangle in Qt's top-left coordinates of a box boxHeight high.
    static QRectF toQtRect(const COVRectEx& rect, double boxHeight);

    // inputTime of the filter transitions: p x (1 / (L - 1)) in single
    // precision. A transition shorter than two frames has no in-between, so it
    // is at its end (time 1); p is clamped to 0 .. L - 1.
    static float transitionTime(int64_t length, int64_t pos);
    // Whether the record can be drawn: frames with pixels, all of one size.
    static bool canDraw(const CSegueloParam* param);
};
