/*
 * Counts, logs or holds the calls made through the preview, main control and recording sheet
 * interfaces, so a test can read them back from public members. The main control owns its window,
 * preview and slideshow manager, and borrows the model, whose resource library it shares with the
 * manager. The recording sheet runs a test-supplied callback when opened, but reports completion
 * only when the test calls finish().
 */
#pragma once
// Stand-ins for the main window controller, the preview pane and the voice
// recording sheet, recording what the explorer asks of them.
#include "CLVSlideshowManager.h"
#include "ILVMainControl.h"
#include "ILVPreview.h"
#include "ILVRecordingSheet.h"
#include "LVExplorerModel.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class FakePreview : public ILVPreview {
public:
    void clearDecode() override
    {
        // Only the pointer is dropped; the decoder is not deleted, so whoever supplied it keeps
        // ownership.
        loaded = nullptr;
        ++clears;
    }
    void setDecode(IOVDecoderInterface* source) override { loaded = source; }
    IOVDecoderInterface* getDecode() const override { return loaded; }
    void seekTime(qint64) override {}
    void pause() override {}
    void stop() override {}
    void setTarget(QObject*) override {}
    void setAction(LVPlayAction) override {}
    QObject* getTarget() const override { return nullptr; }
    qint64 getProcess() const override { return 0; }
    IOVDecoderInterface* loaded = nullptr;
    int clears = 0;
};

class FakeMainControl : public ILVMainControl {
public:
    // The model must be non-null, since it is dereferenced here, and must outlive this object. A
    // QApplication must already exist because a QWidget member is built.
    explicit FakeMainControl(LVExplorerModel* model)
        : model(model)
    {
        window.resize(900, 600);
        manager.setResourceLibrary(model->getRcLibrary());
    }
    // The getter is const but callers need a mutable widget, hence the cast; the pointer is valid
    // only as long as this object.
    QWidget* m_wndMainWindow() const override { return const_cast<QWidget*>(&window); }
    ILVPreview* m_lvPreviewControl() const override { return const_cast<FakePreview*>(&preview); }
    LVExplorerModel* m_explorerModel() const override { return model; }
    LVExplorerControl* m_lvExplorerControl() const override { return nullptr; }
    LVTimeAxisEditorControl* m_lvTimeAxisEditorControl() const override { return nullptr; }
    CLVSlideshowManager* getSlideshowManager() override { return &manager; }
    CLVRcLibrary* getRcLibrary() override { return model->getRcLibrary(); }
    void upDateSelect(QObject*) override { ++selectUpdates; }
    void UpDateView(QObject*) override { ++viewUpdates; }
    void setSlideShowThumbnail() override { ++thumbnailUpdates; }
    void setEnableMenuItem(bool enable) override { menuStates.push_back(enable); }
    void setShowExplorerView(bool show) override { shown.push_back(show); }
    void endExportvideoFile() override {}
    void endBurnDVD() override {}

    LVExplorerModel* model;
    QWidget window;
    FakePreview preview;
    CLVSlideshowManager manager;
    int selectUpdates = 0, viewUpdates = 0, thumbnailUpdates = 0;
    // One entry per call, in order: enabling then disabling leaves {true, false}.
    std::vector<bool> menuStates;
    std::vector<bool> shown;
};

// Leaves what `record` makes at the record path and closes at once.
class FakeRecordingSheet : public ILVRecordingSheet {
public:
    void loadSoundCaptureWnd(const QString& path, QWidget*) override
    {
        // Stored before the callback runs, so the callback can already read it.
        opened = path;
        if (record)
            record(path.toStdString());
    }
    bool needSaveRecord() const override { return keep; }
    void setAction(OVAction a) override { action = std::move(a); }
    void finish()
    {
        // Does nothing if no action was set; otherwise each call runs it again, as it is not
        // cleared.
        if (action)
            action(nullptr);
    }
    std::function<void(const std::string&)> record;
    bool keep = true;
    QString opened;
    OVAction action;
};
