#pragma once
// The photo editor window behind the editors' seam: one window controller,
// made once by the editor pane and lent to the storyboard and the timeline.
// Main thread only.
#include "ILVPhotoEditor.h"

#include <memory>

class RetouvoCtrl;

class LVPhotoEditorAdapter : public ILVPhotoEditor {
public:
    LVPhotoEditorAdapter();
    ~LVPhotoEditorAdapter() override;

    void startWithImage(const QImage& image, CRetouvoContext* context) override;
    void startWithImageAtScale(const QImage& image, CRetouvoContext* context, double scale) override;

    RetouvoCtrl* controller() const { return m_ctrl.get(); }

private:
    std::unique_ptr<RetouvoCtrl> m_ctrl;
};
