#pragma once
// The modal photo editor as the editors reach it. The editor appends its edit
// orders to context in place; the call returns when the window is closed.
// Callers run it through LVRunModalEdit (preview paused, slideshow guarded).
class QImage;
class CRetouvoContext;

class ILVPhotoEditor {
public:
    virtual ~ILVPhotoEditor() = default;
    // image is the slide's unedited picture as decoded for display; the
    // editor keeps copies. Nothing happens for a null image or context.
    virtual void startWithImage(const QImage& image, CRetouvoContext* context) = 0;
    // As above for a picture decoded at scale of the whole upright picture
    // (0.5: half its size); the orders stay in whole-picture coordinates.
    // An editor that cannot honour a scale other than 1 opens nothing.
    virtual void startWithImageAtScale(const QImage& image, CRetouvoContext* context, double scale)
    {
        if (scale == 1.0)
            startWithImage(image, context);
    }
};
