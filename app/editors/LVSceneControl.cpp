/*
 * Feeds the storyboard view from the selected slideshow and turns the view's gestures into edits.
 * The data source methods read counts, pictures, names and times from the slideshow at each call,
 * so nothing about the slides is cached here. The delegate methods make their change through
 * LVSlideEdits or the host, then describe the follow-up in an LVAfterEdit record, which
 * m_host.afterEdit carries out. Two selectors hold the selected pictures and music clips, and the
 * edits that insert, move or remove pictures are given the picture selector. In the delegate calls
 * type 0 is the picture track and type 1 the music track.
 */
#include "LVSceneControl.h"

#include "ILVMainControl.h"
#include "LVSlideEdits.h"
#include "LVSlidePicture.h"
#include "OVSceneView.h"

#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "CSegueloFactory.h"

#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVMainThread.h>

#include <QPointer>


namespace {

using LVSlideEdits::beginMs;
using LVSlideEdits::musicAt;
using LVSlideEdits::pictureAt;

constexpr int kCellPictureSize = 128;

bool hasType(const QMimeData* mime, const char* type)
{
    return mime && mime->hasFormat(QString::fromLatin1(type));
}

// The storyboard pauses the preview wherever it seeks; nowhere without a place.
LVAfterEdit seekingTo(int64_t ms)
{
    // A negative time leaves the record at its defaults, so the preview neither pauses nor moves;
    // 3000 pauses it and then goes to 3 seconds.
    LVAfterEdit steps;
    if (ms >= 0) {
        steps.play = LVAfterEdit::Play::Pause;
        steps.seekMs = ms;
    }
    return steps;
}

} // namespace

LVSceneControl::LVSceneControl(ILVMainControl* mainControl, ILVPhotoEditor* imageEditor,
                               ILVAudioClipEditor* audioEditor, QObject* parent)
    : QObject(parent), m_mainControl(mainControl), m_imageEditCtrl(imageEditor), m_audioEditControl(audioEditor),
      m_host(mainControl, this)
{
    m_view = new OVSceneView;
    // The picture for index -1 is the answer wherever a slide has no transition or no thumbnail.
    // It is fetched before the view gets its data source, which hands it out.
    m_noneImage = CSegueloFactory::GetTransitionFactory()->getTransitionThumbnailByIndex(-1);
    m_view->setDataSource(this);
    m_view->setDelegate(this);
    m_view->setScrollerColor(QColor(70, 70, 70));
}

LVSceneControl::~LVSceneControl()
{
    if (!m_view)
        return;
    // A view that has a parent outlives this control, so it must forget the control first. Without
    // a parent nobody else deletes it, and that is done here.
    m_view->setDataSource(nullptr);
    m_view->setDelegate(nullptr);
    if (!m_view->parent())
        delete m_view.data();
}

CLVSlideshow* LVSceneControl::slideshow() const
{
    return m_host.slideshow();
}

// ---- own operations ------------------------------------------------------

bool LVSceneControl::isSelect() const
{
    return m_videoSelector.getSelectCount() > 0 || m_audioSelector.getSelectCount() > 0;
}

void LVSceneControl::clearSelect()
{
    // The view keeps a music selection of its own, which has to go together with the two
    // selectors.
    m_videoSelector.clearSelect();
    m_audioSelector.clearSelect();
    if (m_view) {
        m_view->clearMusicSelect();
        m_view->setNeedsDisplay();
    }
}

int LVSceneControl::getCurInsertIndex()
{
    // Without a selection a new slide goes to the front. Otherwise sort(0) reorders the selector
    // itself before its first entry is taken, so the call is not a plain read.
    if (m_videoSelector.getSelectCount() == 0)
        return 0;
    m_videoSelector.sort(0);
    return m_videoSelector.getSelectByIndex(0);
}

void LVSceneControl::refresh()
{
    if (m_view)
        m_view->setNeedsDisplay();
}

void LVSceneControl::editSelectItem()
{
    // Pictures go before music when both are selected, and only the selector's first entry is
    // edited.
    if (m_videoSelector.getSelectCount() > 0)
        editVideoItem(m_videoSelector.getSelectByIndex(0));
    else if (m_audioSelector.getSelectCount() > 0)
        editAudioItem(m_audioSelector.getSelectByIndex(0));
}

void LVSceneControl::editVideoItem(int index)
{
    CLVSlideshow* show = slideshow();
    // Checked up front, so an index without a picture neither opens the editor nor moves the
    // preview.
    if (!pictureAt(show, index))
        return;
    const bool changed = m_host.editPhoto(m_imageEditCtrl, show, index);
    // Runs after the session is over and its guard released. The preview pauses and seeks to the
    // slide even if nothing was changed; the unsaved mark depends on the result.
    LVAfterEdit steps = seekingTo(beginMs(show, index, LV_TRACK_VIDEO));
    steps.changed = changed;
    m_host.afterEdit(show, steps);
}

void LVSceneControl::editAudioItem(int index)
{
    CLVSlideshow* show = slideshow();
    bool changed = false;
    // The editor is tested first because editMusic without one would still adjust the clip's
    // duration.
    if (!m_audioEditControl || !m_host.editMusic(m_audioEditControl, show, index, &changed))
        return;
    LVAfterEdit steps = seekingTo(beginMs(show, index, LV_TRACK_AUDIO));
    // Reloaded even without a change in the editor, since editMusic brings the clip's duration in
    // line with its cut in any case.
    steps.reload = true;
    steps.changed = changed;
    m_host.afterEdit(show, steps);
}

bool LVSceneControl::insertColour(const QColor& colour)
{
    return m_host.insertColour(slideshow(), colour, getCurInsertIndex());
}

bool LVSceneControl::addSlideToCurSelectSlideshow(CLVResource* resource, int64_t index)
{
    CLVSlideshow* show = slideshow();
    if (!resource || !show)
        return false;
    // An effect becomes the transition of the slide at the index; music ignores the index and is
    // placed at the audio track's present keep time; other types go in as pictures. No follow-up
    // runs here, so reload and unsaved mark are left to the caller.
    switch (resource->getType()) {
    case LV_RESOURCE_EFFECT:
        return LVSlideEdits::setTransition(show, index, resource->getID());
    case LV_RESOURCE_MUSIC:
        return LVSlideEdits::insertMusic(show, resource, show->getTrackKeepTime(LV_TRACK_AUDIO)) != nullptr;
    default:
        LVSlideEdits::insertPicture(show, resource, index, m_videoSelector);
        return true;
    }
}

// ---- data source ---------------------------------------------------------

int64_t LVSceneControl::OVScene_numberVideoSource(OVSceneView*)
{
    CLVSlideshow* show = slideshow();
    // Without a selected slideshow the storyboard counts as empty.
    return show ? show->getSlideCountByTrackType(LV_TRACK_VIDEO) : 0;
}

int64_t LVSceneControl::OVScene_numberMusicSource(OVSceneView*)
{
    CLVSlideshow* show = slideshow();
    return show ? show->getSlideCountByTrackType(LV_TRACK_AUDIO) : 0;
}

int64_t LVSceneControl::OVScene_videoKeepTime(int64_t index, OVSceneView*)
{
    // slideshow() may be null and goes in unchecked, so pictureAt, like musicAt below, is relied
    // on to accept that and return null. A missing slide answers 0.
    CLVPictrueSlide* slide = pictureAt(slideshow(), index);
    return slide ? slide->getKeepTime().getTime() : 0;
}

int64_t LVSceneControl::OVScene_TransitionKeepTime(int64_t index, OVSceneView*)
{
    CLVPictrueSlide* slide = pictureAt(slideshow(), index);
    return slide && slide->hasTransition() ? slide->getTsKeepTime().getTime() : 0;
}

QImage LVSceneControl::slidePicture(CLVSlideshow* show, int64_t index)
{
    LVSlidePictureRequest request;
    request.size = kCellPictureSize;
    request.none = m_noneImage;
    request.requester = m_view;
    // The picture can become ready after the view has gone, so the callback holds a guarded
    // pointer and does not capture this control.
    QPointer<OVSceneView> view(m_view);
    request.onReady = [view] {
        if (view)
            view->setNeedsDisplay();
    };
    // Returns what can be shown now. When the real picture is ready, onReady only asks for a
    // repaint, in which the view can request it again.
    return LVSlidePicture(show, static_cast<int>(index), request);
}

QImage LVSceneControl::OVScene_imageVideoByIndex(int64_t index, OVSceneView*)
{
    CLVSlideshow* show = slideshow();
    if (!show)
        return {};
    return slidePicture(show, index);
}

QImage LVSceneControl::OVScene_imageTransitionByIndex(int64_t index, OVSceneView*)
{
    CLVSlideshow* show = slideshow();
    CLVPictrueSlide* slide = pictureAt(show, index);
    // Each missing link ends in the same picture: no slide, no transition, an ID the library no
    // longer holds, or an empty thumbnail.
    if (!slide || !slide->hasTransition())
        return m_noneImage;
    CLVRcLibrary* library = show->getRcLibrary();
    CLVResource* resource = library ? library->getResourceByID(slide->getTransitionID()) : nullptr;
    if (!resource || !resource->getContext())
        return m_noneImage;
    // The catalogue's thumbnails are kept by the library's context, never decoded.
    const QImage picture = resource->getContext()->getThumbnail();
    return picture.isNull() ? m_noneImage : picture;
}

QString LVSceneControl::OVScene_musicNameByIndex(int64_t index, OVSceneView*)
{
    CLVSlideshow* show = slideshow();
    CLVMusicSlide* slide = musicAt(show, index);
    CLVRcLibrary* library = show ? show->getRcLibrary() : nullptr;
    // An ID of zero is not looked up. A clip without a resource or a name answers an empty string.
    CLVResource* resource = slide && slide->getID() && library ? library->getResourceByID(slide->getID()) : nullptr;
    if (!resource || !resource->getContext() || !resource->getContext()->getName())
        return {};
    return QString::fromUtf8(resource->getContext()->getName());
}

int64_t LVSceneControl::OVScene_TrackNumberByIndex(int64_t index, OVSceneView*)
{
    CLVMusicSlide* slide = musicAt(slideshow(), index);
    // Track indexes count from 0 and the answer from 1, so index 0 gives 1 and 0 is left to mean
    // that there is no such clip.
    return slide ? slide->getTrackIndex() + 1 : 0;
}

int64_t LVSceneControl::OVScene_MusicBeginTime(int64_t index, OVSceneView*)
{
    CLVMusicSlide* slide = musicAt(slideshow(), index);
    return slide ? slide->getBeginTime().getTime() : 0;
}

int64_t LVSceneControl::OVScene_MusicKeepTime(int64_t index, OVSceneView*)
{
    CLVMusicSlide* slide = musicAt(slideshow(), index);
    return slide ? slide->getKeepTime().getTime() : 0;
}

// ---- delegate ------------------------------------------------------------

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_IsSupport(const QMimeData* mime, int type,
                                                                          OVSceneView*)
{
    if (!slideshow())
        return false;
    // The picture track takes pictures and effects, the music track audio only, and any other type
    // is refused.
    if (type == 0)
        return hasType(mime, OVDragTypeVideo) || hasType(mime, OVDragTypeEffects);
    if (type == 1)
        return hasType(mime, OVDragTypeAudio);
    return false;
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_IsTransitionSource(const QMimeData* mime,
                                                                                   OVSceneView*)
{
    return hasType(mime, OVDragTypeEffects);
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_InsetItem(const QMimeData* mime, int64_t index,
                                                                          int type, OVSceneView*)
{
    CLVSlideshow* show = slideshow();
    if (!show || !m_host.library())
        return false;
    bool inserted = false;
    if (type == 0) {
        // One drop can carry pictures and effects. The pictures go in first, so an effect is then
        // set on the slide that stands at the index after the insertion.
        const std::vector<CLVResource*> pictures = m_host.droppedResources(mime, OVDragTypeVideo);
        if (!pictures.empty()) {
            inserted = LVSlideEdits::insertPictures(show, pictures, index, m_videoSelector) > 0;
            m_host.afterEdit(show, {.reload = true, .play = LVAfterEdit::Play::Stop});
        }
        bool transition = false;
        // setTransition stands left of the ||, so it runs for each dropped effect, and one success
        // is enough to keep the flag true.
        for (CLVResource* r : m_host.droppedResources(mime, OVDragTypeEffects))
            transition = LVSlideEdits::setTransition(show, index, r->getID()) || transition;
        if (transition) {
            inserted = true;
            CLVPictrueSlide* slide = pictureAt(show, index);
            // Seeks to the transition's start if it has a duration, else to the slide's start.
            // This relies on a successful setTransition meaning that there is a slide at the
            // index.
            LVAfterEdit steps = seekingTo(slide->getTsKeepTime().getTime() != 0 ? slide->getTsBeginTime().getTime()
                                                                                : slide->getBeginTime().getTime());
            steps.reload = true;
            m_host.afterEdit(show, steps);
        }
    } else {
        const std::vector<CLVResource*> music = m_host.droppedResources(mime, OVDragTypeAudio);
        if (!music.empty()) {
            // The drop index plays no part for music: the clips are placed from the audio track's
            // present keep time on.
            inserted = LVSlideEdits::insertMusicClips(show, music, show->getTrackKeepTime(LV_TRACK_AUDIO)) > 0;
            m_host.afterEdit(show, {.reload = true, .play = LVAfterEdit::Play::Stop});
        }
    }
    // Kept to the end so that a drop with both pictures and effects updates thumbnail, selection
    // and unsaved mark once. A drop that inserted nothing leaves them alone.
    if (inserted)
        m_host.afterEdit(show, {.thumbnail = true, .select = true, .changed = true});
    return inserted;
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_ItemChangeInsert(int64_t slot, OVSceneView*,
                                                                                 int type)
{
    CLVSlideshow* show = slideshow();
    // Slot -1 stands for no place to drop, and music cannot be reordered this way.
    if (!show || slot == -1 || type != 0)
        return false;
    const bool moved = LVMoveSelectedSlides(show, m_videoSelector, static_cast<int>(slot));
    // The selector is read after the move, which was given it to work with. Reload and seek run
    // even if no slide moved; only the unsaved mark depends on that.
    LVAfterEdit steps = seekingTo(beginMs(show, m_videoSelector.getSelectByIndex(0), LV_TRACK_VIDEO));
    steps.reload = steps.thumbnail = true;
    steps.changed = moved;
    m_host.afterEdit(show, steps);
    return true;
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_ISSelect(int64_t index, OVSceneView*, int type)
{
    // Music rows answer false here even when m_audioSelector holds them.
    if (!slideshow() || type != 0)
        return false;
    return m_videoSelector.isSelect(static_cast<int>(index));
}

std::optional<int64_t> LVSceneControl::OVSceneDelegate_GetLastSelect(OVSceneView*, int)
{
    return m_videoSelector.getLast();
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_SingleSelect(int64_t index, OVSceneView*, int type)
{
    CLVSlideshow* show = slideshow();
    if (!show || (type != 0 && type != 1))
        return false;
    // Comes before the selectors are filled, so a clearSelect that it may lead to cannot wipe the
    // new entry.
    m_mainControl->upDateSelect(this);
    // Selecting on one track clears the other, so a click leaves one entry in all.
    if (type == 0) {
        m_audioSelector.clearSelect();
        if (m_view)
            m_view->clearMusicSelect();
        m_videoSelector.clearSelect();
        m_videoSelector.addSelect(static_cast<int>(index));
    } else {
        m_videoSelector.clearSelect();
        m_audioSelector.clearSelect();
        m_audioSelector.addSelect(static_cast<int>(index));
    }
    // Has to come before the seek, which would otherwise move whatever source the preview held. A
    // slideshow that is already loaded is not loaded again by a click.
    m_host.load(show);
    m_host.afterEdit(show, seekingTo(beginMs(show, index, type == 0 ? LV_TRACK_VIDEO : LV_TRACK_AUDIO)));
    if (type == 1)
        if (m_view)
            m_view->setNeedsDisplay();
    return true;
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_AddSelect(int64_t, OVSceneView*, int)
{
    // Adding to the selection, selecting a range and selecting all are refused alike and change
    // nothing, so a click selects a single item.
    return false;
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_SelectRange(int64_t, int64_t, OVSceneView*, int)
{
    return false;
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_SelectAll(OVSceneView*, int)
{
    return false;
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_DoubleClickItem(int64_t index, OVSceneView*, int type)
{
    CLVSlideshow* show = slideshow();
    if (!show)
        return false;
    if (type == 0) {
        if (!pictureAt(show, index))
            return false;
        // The modal session runs inside this call, so the answer goes back to the view once the
        // editor has closed. The edit buttons post theirs instead.
        editVideoItem(static_cast<int>(index));
        return true;
    }
    // Any type other than 0 is taken as music. A clip whose resource the library no longer holds
    // answers false before an editor is tried.
    CLVMusicSlide* slide = musicAt(show, index);
    CLVRcLibrary* library = m_mainControl->getRcLibrary();
    if (!slide || !slide->getID() || !library || !library->getResourceByID(slide->getID()))
        return false;
    editAudioItem(static_cast<int>(index));
    return true;
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_EditVideoItem(int64_t index, OVSceneView*)
{
    // The modal editor runs after the button's action has returned.
    OVPerformOnMainThread(this, [this, index] { editVideoItem(static_cast<int>(index)); });
    // Says only that the edit was posted. The slide may be gone by the time it runs, so
    // editVideoItem checks the index again.
    return true;
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_EditMusicItem(int64_t row, OVSceneView*)
{
    // Posted like the picture edit. If the row no longer has a clip by then, editMusic returns
    // false and no follow-up runs.
    OVPerformOnMainThread(this, [this, row] { editAudioItem(static_cast<int>(row)); });
    return true;
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_RemoveVideoItem(int64_t index, OVSceneView*)
{
    CLVSlideshow* show = slideshow();
    if (!show)
        return false;
    const bool removed = LVSlideEdits::removeSlide(show, index, LV_TRACK_VIDEO, m_videoSelector);
    // The selector is read after the removal, so the seek goes by the selection that is left. If
    // that gives no start time, the preview is reloaded without a pause or seek.
    LVAfterEdit steps = seekingTo(beginMs(show, m_videoSelector.getSelectByIndex(0), LV_TRACK_VIDEO));
    steps.reload = true;
    steps.thumbnail = steps.changed = removed;
    m_host.afterEdit(show, steps);
    return removed;
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_RemoveSelectItem(OVSceneView*, int type)
{
    CLVSlideshow* show = slideshow();
    if (!show)
        return false;
    // Only pictures are deleted as a selection. For another type the count is 0, so the preview is
    // not reloaded and the project is not marked unsaved.
    const int removed = type == 0 ? LVSlideEdits::deleteSelection(show, LV_TRACK_VIDEO, m_videoSelector) : 0;
    m_host.afterEdit(show, {.reload = type == 0, .thumbnail = true, .changed = removed > 0});
    return true;
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_RemoveMusicItem(int64_t row, OVSceneView*)
{
    CLVSlideshow* show = slideshow();
    if (!show)
        return false;
    const bool removed = LVSlideEdits::removeSlide(show, row, LV_TRACK_AUDIO, m_audioSelector);
    // The rows behind a removed clip move up by one, so a kept index could point at a different
    // clip. The selection is dropped even if nothing was removed.
    m_audioSelector.clearSelect();
    m_host.afterEdit(show,
                     {.reload = true, .play = LVAfterEdit::Play::Stop, .thumbnail = removed, .changed = removed});
    return removed;
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_ChangVideoKeepTime(int64_t ms, int64_t index,
                                                                                   OVSceneView*)
{
    CLVSlideshow* show = slideshow();
    // The edit runs while the arguments are evaluated, so afterDurationEdit already sees the
    // slide's new times.
    return afterDurationEdit(show, index, LVSlideEdits::setSlideDuration(show, index, ms));
}

OVSceneDelegateProtocol::Answer LVSceneControl::OVSceneDelegate_ChangTransitionKeepTime(int64_t ms, int64_t index,
                                                                                        OVSceneView*)
{
    CLVSlideshow* show = slideshow();
    // Shares the follow-up of a slide's duration: the preview goes to the start of the slide, not
    // of its transition.
    return afterDurationEdit(show, index, LVSlideEdits::setTransitionDuration(show, index, ms));
}

bool LVSceneControl::afterDurationEdit(CLVSlideshow* show, int64_t index, bool edited)
{
    // A refused edit must not reload the preview or mark the project, and false tells the view
    // that the time was not taken.
    if (!edited)
        return false;
    // Start time is read after the edit, so the preview pauses on the slide whose time was
    // changed, at the place it has now.
    LVAfterEdit steps = seekingTo(beginMs(show, index, LV_TRACK_VIDEO));
    steps.reload = steps.changed = true;
    m_host.afterEdit(show, steps);
    return true;
}
