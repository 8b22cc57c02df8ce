#pragma once
// The picture an editor shows for a picture-track slide, always from the
// thumbnail service: the placeholder at once, and onReady (on the main
// thread, while requester lives) when the thumbnail has been made, after
// which the same call answers it. Nothing is decoded on the caller's thread.
// Main thread only.
#include <QImage>

#include <functional>

class CLVSlideshow;
class QObject;

struct LVSlidePictureRequest {
    int size = 128;           // fits within size x size
    QImage none;              // the answer for a slide without a picture
    QObject* requester = nullptr;
    std::function<void()> onReady;
};

// A colour slide's colour, a picture slide's unedited picture, none for a
// missing slide or resource, and a null image for a delivered picture whose
// size is outside 1 to 10 000 pixels a side (the file's own size, however
// large, does not count: the cell draws the thumbnail).
QImage LVSlidePicture(CLVSlideshow* show, int index, const LVSlidePictureRequest& request);

// The picture the photo editor opens on for a picture-track slide: a colour
// slide's colour at scale 1, or the resource's picture as the model holds it
// for display (possibly decoded smaller) with *scale its size relative to
// the whole upright picture, the space the edit orders are in. A null image
// when there is none.
QImage LVSlideEditPicture(CLVSlideshow* show, int index, double* scale);
