#pragma once
// The storyboard editor's controller: data source and delegate of its
// OVSceneView. It keeps no copy of the document: every answer and edit goes
// to the slideshow selected in the project at that moment, by slide index.
// Each edit goes through the edit layer (LVSlideEdits), then through the
// host's one after-edit step (preview reload or seek, tab thumbnail,
// explorer selection, unsaved-changes flag). Main thread only.
#include "COVSelector.h"
#include "LVEditorHost.h"
#include "OVSceneProtocols.h"
#include "OVSceneView.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>


class LVSceneControl : public QObject, public OVSceneSourceProtocol, public OVSceneDelegateProtocol {
public:
    // None of the three is owned; the editors may be null.
    LVSceneControl(ILVMainControl* mainControl, ILVPhotoEditor* imageEditor, ILVAudioClipEditor* audioEditor,
                   QObject* parent = nullptr);
    ~LVSceneControl() override;

    OVSceneView* m_viewScene() const { return m_view; }
    void setPhotoEditor(ILVPhotoEditor* editor) { m_imageEditCtrl = editor; }

    bool isSelect() const;
    void clearSelect();
    // Where a new colour slide goes: the smallest selected strip index, else 0.
    int getCurInsertIndex();
    void refresh();
    void editSelectItem();
    // The deferred edits of the edit buttons (and double clicks, at once).
    void editVideoItem(int index);
    void editAudioItem(int index);
    // The insert rule: an effect sets slide index's transition, music is
    // appended, anything else becomes a picture slide at index.
    bool addSlideToCurSelectSlideshow(CLVResource* resource, int64_t index);
    // A colour slide at the insert index; false without a slideshow.
    bool insertColour(const QColor& colour);

    const COVSelector& videoSelector() const { return m_videoSelector; }
    const COVSelector& audioSelector() const { return m_audioSelector; }

    // OVSceneSourceProtocol
    int64_t OVScene_numberVideoSource(OVSceneView* view) override;
    int64_t OVScene_videoKeepTime(int64_t index, OVSceneView* view) override;
    int64_t OVScene_TransitionKeepTime(int64_t index, OVSceneView* view) override;
    QImage OVScene_imageVideoByIndex(int64_t index, OVSceneView* view) override;
    QImage OVScene_imageTransitionByIndex(int64_t index, OVSceneView* view) override;
    int64_t OVScene_numberMusicSource(OVSceneView* view) override;
    QString OVScene_musicNameByIndex(int64_t index, OVSceneView* view) override;
    int64_t OVScene_TrackNumberByIndex(int64_t index, OVSceneView* view) override;
    int64_t OVScene_MusicBeginTime(int64_t index, OVSceneView* view) override;
    int64_t OVScene_MusicKeepTime(int64_t index, OVSceneView* view) override;

    // OVSceneDelegateProtocol
    Answer OVSceneDelegate_IsSupport(const QMimeData* mime, int type, OVSceneView* view) override;
    Answer OVSceneDelegate_IsTransitionSource(const QMimeData* mime, OVSceneView* view) override;
    Answer OVSceneDelegate_InsetItem(const QMimeData* mime, int64_t index, int type, OVSceneView* view) override;
    Answer OVSceneDelegate_ItemChangeInsert(int64_t slot, OVSceneView* view, int type) override;
    Answer OVSceneDelegate_ISSelect(int64_t index, OVSceneView* view, int type) override;
    std::optional<int64_t> OVSceneDelegate_GetLastSelect(OVSceneView* view, int type) override;
    Answer OVSceneDelegate_SingleSelect(int64_t index, OVSceneView* view, int type) override;
    Answer OVSceneDelegate_AddSelect(int64_t index, OVSceneView* view, int type) override;
    Answer OVSceneDelegate_SelectRange(int64_t start, int64_t end, OVSceneView* view, int type) override;
    Answer OVSceneDelegate_SelectAll(OVSceneView* view, int type) override;
    Answer OVSceneDelegate_RemoveSelectItem(OVSceneView* view, int type) override;
    Answer OVSceneDelegate_DoubleClickItem(int64_t index, OVSceneView* view, int type) override;
    Answer OVSceneDelegate_EditVideoItem(int64_t index, OVSceneView* view) override;
    Answer OVSceneDelegate_RemoveVideoItem(int64_t index, OVSceneView* view) override;
    Answer OVSceneDelegate_EditMusicItem(int64_t row, OVSceneView* view) override;
    Answer OVSceneDelegate_RemoveMusicItem(int64_t row, OVSceneView* view) override;
    Answer OVSceneDelegate_ChangVideoKeepTime(int64_t ms, int64_t index, OVSceneView* view) override;
    Answer OVSceneDelegate_ChangTransitionKeepTime(int64_t ms, int64_t index, OVSceneView* view) override;

private:
    CLVSlideshow* slideshow() const;
    // After a duration edit that took place: reload, seek to the slide, mark changed.
    bool afterDurationEdit(CLVSlideshow* show, int64_t index, bool edited);
    QImage slidePicture(CLVSlideshow* show, int64_t index);

    ILVMainControl* m_mainControl;
    ILVPhotoEditor* m_imageEditCtrl;
    ILVAudioClipEditor* m_audioEditControl;
    QPointer<OVSceneView> m_view; // may go first with its window
    QImage m_noneImage;
    COVSelector m_videoSelector;
    COVSelector m_audioSelector;
    LVEditorHost m_host;
};
