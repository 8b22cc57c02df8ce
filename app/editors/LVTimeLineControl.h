#pragma once
// The timeline editor's controller: the time-axis widget's only delegate. It
// keeps no copy of the document: every answer and edit goes to the slideshow
// selected at that moment. Each edit goes through the edit layer
// (LVSlideEdits), then through the host's one after-edit step (preview
// reload, seek or stop, tab thumbnail, explorer selection, unsaved-changes
// flag). Pictures come from the thumbnail service. Main thread only.
#include "COVSelector.h"
#include "ILVPreview.h"
#include "LVEditorHost.h"
#include "OVTimeAxisDelegate.h"

#include <QImage>
#include <QObject>

class CLVMusicSlide;
class OVTimeAxisControl;
class QWidget;

class LVTimeLineControl : public QObject, public OVTimeAxisDelegate {
public:
    // None of the three is owned; the editors may be null.
    LVTimeLineControl(ILVMainControl* mainControl, ILVPhotoEditor* imageEditor, ILVAudioClipEditor* audioEditor,
                      QObject* parent = nullptr);
    ~LVTimeLineControl() override;

    QWidget* m_viewTimeLine() const;
    OVTimeAxisControl* timeAxisControl() const { return m_timeAxisControl; }
    void setPhotoEditor(ILVPhotoEditor* editor) { m_imageEditCtrl = editor; }

    void refresh();
    void setUnitTime(LVTime t);
    void setPixcelTime(LVTime t);
    LVTime getUnitTime() const;
    LVTime getPixelTime() const;
    bool isSelect() const;
    void clearSelect();
    int getCurInsertIndex() const;
    void editSelectItem();
    // The preview reports positions to this controller from now on.
    void setPreviewTargetAndAction();
    // The action the preview calls with each displayed position.
    LVPlayAction getRecvProcessSEL();
    void RecvProcess(qint64 ticks);

    // The insertion helpers.
    int64_t getVideoSlideInsertIndexByTime(LVTime t);
    CLVMusicSlide* insertMusicSlide(CLVResource* resource, LVTime begin);
    // A colour slide at the insert index; false without a slideshow.
    bool insertColour(const QColor& colour);

    const COVSelector& videoSelector() const { return m_videoSelector; }
    const COVSelector& audioSelector() const { return m_audioSelector; }

    // OVTimeAxisDelegate
    int64_t OVTA_Delegate_getVideoIndexByTime(LVTime t, OVTimeAxisControl*) override;
    bool OVTA_Delegate_curIsDragTransition(OVTimeAxisControl*) override { return m_isDragTranstion; }
    bool OVTA_Delegate_itemMoveEnd(int64_t index, int tracktype, OVTimeAxisControl*) override;
    bool OVTA_Delegate_itemCutEnd(int64_t index, int tracktype, OVTimeAxisControl*) override;
    bool OVTA_Delegate_VideoAdjust(LVTime amount, bool isPlus, int64_t index, OVTimeAxisControl*) override;
    bool OVTA_Delegate_WillSeekTime(LVTime t, OVTimeAxisControl*) override;
    LVTime OVTA_Delegate_GetSeekTime(OVTimeAxisControl*) override;
    bool OVTA_Delegate_EndDragIn(LVTime t, int64_t trackIndex, const QMimeData* data, OVTimeAxisControl*) override;
    bool OVTA_Delegate_WillDragIn(LVTime t, int64_t trackIndex, const QMimeData* data, OVTimeAxisControl*) override;
    bool OVTA_Delegate_RemoveSelectItem(OVTimeAxisControl*) override;
    bool OVTA_Delegate_RemoveItem(int64_t index, int tracktype, OVTimeAxisControl*) override;
    bool OVTA_Delegate_AudioItemMove(int64_t index, LVTime amount, bool isPlus, OVTimeAxisControl*) override;
    bool OVTA_Delegate_ItemChangeInsert(int64_t insertIndex, int tracktype, OVTimeAxisControl*) override;
    bool OVTA_Delegate_ItemDoubleClick(int64_t index, int tracktype, OVTimeAxisControl*) override;
    bool OVTA_Delegate_ItemSingeSelect(int64_t index, int tracktype, OVTimeAxisControl*) override;
    bool OVTA_Delegate_ItemIsSelect(int64_t index, int tracktype, OVTimeAxisControl*) override;
    bool OVTA_Delegate_ItemCutTime(LVTime amount, bool isPlus, int cutType, int64_t index, int tracktype,
                                   OVTimeAxisControl*) override;
    QString OVTA_Delegate_getSourceStringByIndex(int64_t index, int tracktype, OVTimeAxisControl*) override;
    QImage OVTA_Delegate_getTransitionImageByIndex(int64_t index, OVTimeAxisControl*) override;
    QImage OVTA_Delegate_getSourceImageByIndex(int64_t index, int tracktype, OVTimeAxisControl*) override;
    LVTime OVTA_Delegate_getVideoKeepTimeByIndex(int64_t index, OVTimeAxisControl*) override;
    LVTime OVTA_Delegate_getSourceKeepTimeByIndex(int64_t index, int tracktype, OVTimeAxisControl*) override;
    LVTime OVTA_Delegate_getSourceStartTimeByIndex(int64_t index, int tracktype, OVTimeAxisControl*) override;
    int64_t OVTA_Delegate_getTrackIndexForSourceIndex(int64_t index, int tracktype, OVTimeAxisControl*) override;
    int64_t OVTA_Delegate_getSourceCountForType(int tracktype, OVTimeAxisControl*) override;
    int OVTA_Delegate_getTimeTrackTypeForIndex(int64_t trackIndex, OVTimeAxisControl*) override;
    int64_t OVTA_Delegate_getTimeTrackCount(OVTimeAxisControl*) override;
    LVTime OVTA_Delegate_getSourceKeepTime(OVTimeAxisControl*) override;

private:
    CLVSlideshow* slideshow() const;
    ILVPreview* preview() const;
    // Marks the project changed after an edit that took place; says whether it did.
    bool marked(CLVSlideshow* show, bool edited);
    // The end of a trim or move drag: the preview loads the show and goes to the slide.
    void dragEnded(CLVSlideshow* show, int64_t index, int tracktype);
    int64_t videoIndexHolding(CLVSlideshow* show, int64_t ms) const;

    ILVMainControl* m_mainControl;
    ILVPhotoEditor* m_imageEditCtrl;
    ILVAudioClipEditor* m_audioEditControl;
    OVTimeAxisControl* m_timeAxisControl = nullptr;
    COVSelector m_videoSelector;
    COVSelector m_audioSelector;
    bool m_isDragTranstion = false;
    LVEditorHost m_host;
};
