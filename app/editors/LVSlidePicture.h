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
// missing slide or resource, and a null image for a picture whose own size
// is outside 1 to 10 000 pixels a side.
QImage LVSlidePicture(CLVSlideshow* show, int index, const LVSlidePictureRequest& request);
