#pragma once
// What the storyboard and the timeline do around their edits, written once:
// the slideshow selected in the project, the resources of a drop, the photo
// editor's and the clip editor's sessions, and the one step after an edit
// that brings the window in line (preview reload, play state and seek, tab
// thumbnail, explorer selection, unsaved-changes flag). The editors keep
// only the translation of their views' gestures. Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

class CLVRcLibrary;
class CLVResource;
class CLVSlideshow;
class ILVAudioClipEditor;
class ILVMainControl;
class ILVPhotoEditor;
class ILVPreview;
class QColor;
class QMimeData;
class QObject;

// The follow-up of one edit, run in this order.
struct LVAfterEdit {
    enum class Play { Keep, Stop, Pause };
    bool reload = false;    // the preview loads the slideshow afresh
    Play play = Play::Keep; // then stops or pauses it
    int64_t seekMs = -1;    // then goes there; -1 stays
    bool thumbnail = false; // the tab's thumbnail follows the show unless it is fixed
    bool select = false;    // the explorer gives up its selection to the editor
    bool changed = false;   // the project is marked unsaved
};

class LVEditorHost {
public:
    // `editor` is the sender of selection changes; `afterReload` runs after
    // each reload (the timeline makes the preview report to it again).
    LVEditorHost(ILVMainControl* mainControl, QObject* editor, std::function<void()> afterReload = {});

    CLVSlideshow* slideshow() const;
    ILVPreview* preview() const;
    CLVRcLibrary* library() const;

    // Our drag data's resources of `dragType` that the library still holds.
    std::vector<CLVResource*> droppedResources(const QMimeData* data, const char* dragType) const;

    // The photo editor on picture `index`, paused and guarded; without an
    // editor or a picture to show, nothing runs. True when the picture's edit
    // settings changed (not when the editor was closed without a change).
    bool editPhoto(ILVPhotoEditor* editor, CLVSlideshow* show, int64_t index);
    // The clip editor on music clip `index`, paused and guarded; the clip's
    // duration then follows its cut. False when the clip or its resource is
    // missing. Without an editor only the duration is brought in line.
    // *changed: whether the clip changed.
    bool editMusic(ILVAudioClipEditor* editor, CLVSlideshow* show, int64_t index, bool* changed = nullptr);

    // A colour slide of `colour` inserted at `index` of the picture track,
    // then the preview stopped on the reloaded show and the project marked
    // unsaved. False, with nothing changed, for an invalid colour or index.
    bool insertColour(CLVSlideshow* show, const QColor& colour, int64_t index);

    // Loads `show` into the preview afresh.
    void reload(CLVSlideshow* show);
    // Loads `show` into the preview unless it is there already; no after-reload step.
    void load(CLVSlideshow* show);
    // The one step after an edit; none of it may run under an edit guard.
    void afterEdit(CLVSlideshow* show, const LVAfterEdit& steps);

private:
    ILVMainControl* m_mainControl;
    QObject* m_editor;
    std::function<void()> m_afterReload;
};
