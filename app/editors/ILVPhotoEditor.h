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
};
