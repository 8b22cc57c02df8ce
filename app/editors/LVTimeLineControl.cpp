/*
 * Answers the time axis widget's questions and carries out its gestures, fetching the current
 * slideshow on every call and falling back to zero, empty, false or -1 when there is none.
 * Selection lives in two selectors of slide indices, one for pictures and one for music. An edit
 * changes the slideshow first, then hands m_host an LVAfterEdit naming the follow-up steps. During
 * a trim or move each step only marks the project changed; the callback at the end of the drag
 * reloads the preview. Slide times are in milliseconds, preview positions in ticks.
 */
#include "LVTimeLineControl.h"

#include "ILVMainControl.h"
#include "LVSlideEdits.h"
#include "LVSlidePicture.h"
#include "OVTimeAxisControl.h"
#include "OVTimeAxisLayout.h"

#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"

#include <OVUI/OVDragResourceData.h>

#include <QPointer>

#include <algorithm>

namespace {

using LVSlideEdits::musicAt;
using LVSlideEdits::pictureAt;
using OVTimeAxisLayout::kFirstMusicLane;
using OVTimeAxisLayout::kPictureLane;

// A type other than video or audio gives null, so callers can test the result alone instead of
// checking the type first. Several of them also pass the slideshow unchecked and rely on null
// coming back for a null show.
CLVSlide* slideAt(CLVSlideshow* show, int64_t index, int type)
{
    if (type == LV_TRACK_VIDEO)
        return pictureAt(show, index);
    if (type == LV_TRACK_AUDIO)
        return musicAt(show, index);
    return nullptr;
}

// Where slide `index` of `type` begins, -1 without one: the timeline seeks without pausing.
LVAfterEdit seekingTo(CLVSlideshow* show, int64_t index, int type)
{
    CLVSlide* slide = slideAt(show, index, type);
    // 0 is a real position, the start of a slide at the very beginning, so a missing slide needs a
    // negative value. OVTA_Delegate_ItemSingeSelect tests for it before asking for a pause.
    return {.seekMs = slide ? slide->getBeginTime().getTime() : -1};
}

} // namespace

// m_host is declared last in the class, so the editor pointers and selectors already exist when it
// receives the callback. The callback itself uses m_host through preview(), so it must not run
// before construction is complete.
LVTimeLineControl::LVTimeLineControl(ILVMainControl* mainControl, ILVPhotoEditor* imageEditor,
                                     ILVAudioClipEditor* audioEditor, QObject* parent)
    : QObject(parent), m_mainControl(mainControl), m_imageEditCtrl(imageEditor), m_audioEditControl(audioEditor),
      m_host(mainControl, this, [this] { setPreviewTargetAndAction(); })
{
    m_timeAxisControl = new OVTimeAxisControl;
    m_timeAxisControl->setDelegate(this);
    // OVTA_Delegate_WillDragIn tells these same three types apart and OVTA_Delegate_EndDragIn
    // fetches their resources, so a new type needs handling in both.
    m_timeAxisControl->setSupportDragInTypes(
        {QString::fromLatin1(OVDragTypeVideo), QString::fromLatin1(OVDragTypeAudio),
         QString::fromLatin1(OVDragTypeEffects)});
}

LVTimeLineControl::~LVTimeLineControl()
{
    // The widget is detached before it is deleted, so nothing it does while being destroyed can
    // call back into this half-destroyed controller.
    m_timeAxisControl->setDelegate(nullptr);
    delete m_timeAxisControl;
}

QWidget* LVTimeLineControl::m_viewTimeLine() const
{
    return m_timeAxisControl->m_viewBack();
}

// May be null, and may differ between calls. Methods that take several steps therefore fetch it
// once and keep the pointer, so that all their steps work on the same show.
CLVSlideshow* LVTimeLineControl::slideshow() const
{
    return m_host.slideshow();
}

ILVPreview* LVTimeLineControl::preview() const
{
    return m_host.preview();
}

// ---- own operations ------------------------------------------------------

void LVTimeLineControl::refresh()
{
    m_timeAxisControl->refresh();
}

void LVTimeLineControl::setUnitTime(LVTime t)
{
    m_timeAxisControl->setUnitTime(t);
}

void LVTimeLineControl::setPixcelTime(LVTime t)
{
    m_timeAxisControl->setPixcelTime(t);
}

LVTime LVTimeLineControl::getUnitTime() const
{
    return m_timeAxisControl->getUnitTime();
}

LVTime LVTimeLineControl::getPixelTime() const
{
    return m_timeAxisControl->getPixelTime();
}

bool LVTimeLineControl::isSelect() const
{
    return m_videoSelector.getSelectCount() > 0 || m_audioSelector.getSelectCount() > 0;
}

void LVTimeLineControl::clearSelect()
{
    m_videoSelector.clearSelect();
    m_audioSelector.clearSelect();
    // The axis learns the selection through OVTA_Delegate_ItemIsSelect, hence the repaint once
    // both selectors are empty.
    refresh();
}

bool LVTimeLineControl::insertColour(const QColor& colour)
{
    return m_host.insertColour(slideshow(), colour, getCurInsertIndex());
}

// The selector's first entry is the insert index. Without a selected picture it is 0, the front of
// the show; a selected music clip does not count.
int LVTimeLineControl::getCurInsertIndex() const
{
    return m_videoSelector.getSelectCount() > 0 ? m_videoSelector.getSelectByIndex(0) : 0;
}

// Takes the same path as a double click on the first selected item. Pictures go before music, and
// with nothing selected nothing happens.
void LVTimeLineControl::editSelectItem()
{
    if (m_videoSelector.getSelectCount() > 0)
        OVTA_Delegate_ItemDoubleClick(m_videoSelector.getSelectByIndex(0), LV_TRACK_VIDEO, m_timeAxisControl);
    else if (m_audioSelector.getSelectCount() > 0)
        OVTA_Delegate_ItemDoubleClick(m_audioSelector.getSelectByIndex(0), LV_TRACK_AUDIO, m_timeAxisControl);
}

LVPlayAction LVTimeLineControl::getRecvProcessSEL()
{
    // The preview keeps this action and may call it after the controller is gone. The QPointer
    // turns null when the object is destroyed, where a captured this would dangle.
    QPointer<LVTimeLineControl> self(this);
    return [self](qint64 ticks) {
        if (self)
            self->RecvProcess(ticks);
    };
}

void LVTimeLineControl::setPreviewTargetAndAction()
{
    // Target and action are set together: OVTA_Delegate_GetSeekTime reports a position only while
    // this controller is the preview's target.
    if (ILVPreview* p = preview()) {
        p->setTarget(this);
        p->setAction(getRecvProcessSEL());
    }
}

// The reported position is not needed, because OVTA_Delegate_GetSeekTime reads it from the preview
// itself; a repaint is enough.
void LVTimeLineControl::RecvProcess(qint64)
{
    refresh();
}

// ---- track data ----------------------------------------------------------

int64_t LVTimeLineControl::OVTA_Delegate_getTimeTrackCount(OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    // One picture lane plus at least one music lane, so music has a lane to be dropped on even in
    // a show without any: 0 audio tracks give 2 lanes, 3 give 4.
    return show ? std::max(1, show->getAudioTrackCount()) + 1 : 0;
}

int LVTimeLineControl::OVTA_Delegate_getTimeTrackTypeForIndex(int64_t trackIndex, OVTimeAxisControl*)
{
    return trackIndex == kPictureLane ? LV_TRACK_VIDEO : LV_TRACK_AUDIO;
}

int64_t LVTimeLineControl::OVTA_Delegate_getSourceCountForType(int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (!show || (tracktype != LV_TRACK_VIDEO && tracktype != LV_TRACK_AUDIO))
        return 0;
    return show->getSlideCountByTrackType(tracktype);
}

int64_t LVTimeLineControl::OVTA_Delegate_getTrackIndexForSourceIndex(int64_t index, int tracktype,
                                                                     OVTimeAxisControl*)
{
    if (tracktype != LV_TRACK_AUDIO)
        return kPictureLane;
    CLVMusicSlide* slide = musicAt(slideshow(), index);
    // A clip's own track number is shifted past the picture lane, so track 2 lands on
    // kFirstMusicLane + 2. An index without a clip falls back to the first music lane.
    return kFirstMusicLane + (slide ? slide->getTrackIndex() : 0);
}

QString LVTimeLineControl::OVTA_Delegate_getSourceStringByIndex(int64_t index, int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    // This also guards the call below: past it, show is not null and the index names an existing
    // slide.
    if (!slideAt(show, index, tracktype))
        return {};
    const char* name = show->getSlideSourceNameByIndex(static_cast<int>(index), tracktype);
    return name ? QString::fromUtf8(name) : QString();
}

QImage LVTimeLineControl::OVTA_Delegate_getSourceImageByIndex(int64_t index, int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (tracktype != LV_TRACK_VIDEO || !pictureAt(show, index))
        return {};
    LVSlidePictureRequest request;
    request.size = 128;
    request.requester = this;
    // Only a repaint is asked for; a picture that becomes ready later is picked up when the axis
    // next calls this method.
    request.onReady = [this] { refresh(); };
    return LVSlidePicture(show, static_cast<int>(index), request);
}

QImage LVTimeLineControl::OVTA_Delegate_getTransitionImageByIndex(int64_t index, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    CLVPictrueSlide* slide = pictureAt(show, index);
    CLVRcLibrary* lib = m_host.library();
    if (!slide || !slide->hasTransition() || !lib)
        return {};
    CLVResource* resource = lib->getResourceByID(slide->getTransitionID());
    // A slide can hold a transition ID that the library does not resolve, or whose resource has no
    // context. Both are drawn without an image.
    if (!resource || !resource->getContext())
        return {};
    // The catalogue's thumbnails are held by the library, never decoded.
    return resource->getContext()->getThumbnail();
}

LVTime LVTimeLineControl::OVTA_Delegate_getSourceStartTimeByIndex(int64_t index, int tracktype, OVTimeAxisControl*)
{
    CLVSlide* slide = slideAt(slideshow(), index, tracktype);
    return slide ? slide->getBeginTime() : LVTime();
}

LVTime LVTimeLineControl::OVTA_Delegate_getSourceKeepTimeByIndex(int64_t index, int tracktype, OVTimeAxisControl*)
{
    CLVSlide* slide = slideAt(slideshow(), index, tracktype);
    return slide ? slide->getSlideKeepTime() : LVTime();
}

// Reports the picture's getKeepTime, whereas OVTA_Delegate_getSourceKeepTimeByIndex reports
// getSlideKeepTime. The hit tests for drops in this class use the latter, so the two must not be
// swapped.
LVTime LVTimeLineControl::OVTA_Delegate_getVideoKeepTimeByIndex(int64_t index, OVTimeAxisControl*)
{
    CLVPictrueSlide* slide = pictureAt(slideshow(), index);
    return slide ? slide->getKeepTime() : LVTime();
}

LVTime LVTimeLineControl::OVTA_Delegate_getSourceKeepTime(OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    return show ? show->getKeepTime() : LVTime();
}

int64_t LVTimeLineControl::OVTA_Delegate_getVideoIndexByTime(LVTime t, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    return show ? show->getTransitionInsetIndexByTime(t) : -1;
}

// ---- selection and seeking -----------------------------------------------

bool LVTimeLineControl::OVTA_Delegate_ItemIsSelect(int64_t index, int tracktype, OVTimeAxisControl*)
{
    if (tracktype == LV_TRACK_VIDEO)
        return m_videoSelector.isSelect(static_cast<int>(index));
    if (tracktype == LV_TRACK_AUDIO)
        return m_audioSelector.isSelect(static_cast<int>(index));
    return false;
}

bool LVTimeLineControl::OVTA_Delegate_ItemSingeSelect(int64_t index, int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (!show)
        return false;
    // The preview has to hold this show and report to this controller before the seek in
    // afterEdit.
    m_host.load(show);
    setPreviewTargetAndAction();
    if (tracktype == LV_TRACK_VIDEO || tracktype == LV_TRACK_AUDIO) {
        // Both selectors are emptied whichever type was clicked, so a single click never leaves a
        // picture and a music clip selected together.
        m_videoSelector.clearSelect();
        m_audioSelector.clearSelect();
        (tracktype == LV_TRACK_VIDEO ? m_videoSelector : m_audioSelector).addSelect(static_cast<int>(index));
        LVAfterEdit steps = seekingTo(show, index, tracktype);
        if (steps.seekMs >= 0)
            steps.play = LVAfterEdit::Play::Pause;
        m_host.afterEdit(show, steps);
    }
    // Reached for other track types too, in which case the selection and the preview position stay
    // as they were.
    m_mainControl->upDateSelect(this);
    return true;
}

LVTime LVTimeLineControl::OVTA_Delegate_GetSeekTime(OVTimeAxisControl*)
{
    ILVPreview* p = preview();
    if (!p || p->getTarget() != this)
        return LVTime();
    // The preview counts 10,000,000 ticks per second, so 25,000,000 ticks become 2500 ms. The cast
    // drops any fraction of a millisecond.
    return LVTime(static_cast<int64_t>(static_cast<double>(p->getProcess()) * 1000.0 / 10000000.0));
}

bool LVTimeLineControl::OVTA_Delegate_WillSeekTime(LVTime t, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (!show)
        return false;
    m_host.load(show);
    m_mainControl->upDateSelect(this);
    setPreviewTargetAndAction();
    const int64_t ticks = LVTime::msToTicks(t.getTime());
    // The exact end of the show is still accepted: with a length of 50,000,000 ticks, 5000 ms
    // passes and 5001 ms is refused. By this point the show is loaded and the preview targets this
    // controller, even when the seek is refused.
    if (show->GetFileLength() < ticks)
        return false;
    // A seek changes nothing the project holds: the project stays as saved.
    if (ILVPreview* p = preview())
        p->seekTime(ticks);
    return true;
}

// ---- drops ---------------------------------------------------------------

int64_t LVTimeLineControl::videoIndexHolding(CLVSlideshow* show, int64_t ms) const
{
    // Callers must have checked show for null, as it is used here without a test.
    const int n = show->getSlideCountByTrackType(LV_TRACK_VIDEO);
    for (int i = 0; i < n; ++i) {
        CLVSlide* slide = show->getSlideByIndex(i, LV_TRACK_VIDEO);
        const int64_t start = slide->getBeginTime().getTime();
        // Both ends count as inside and the first match wins. With slides at 0 to 3000 and 3000 to
        // 6000, time 3000 gives index 0 and 3001 gives index 1. A time that no slide covers gives
        // -1.
        if (ms >= start && ms <= start + slide->getSlideKeepTime().getTime())
            return i;
    }
    return -1;
}

bool LVTimeLineControl::OVTA_Delegate_WillDragIn(LVTime t, int64_t trackIndex, const QMimeData* data,
                                                 OVTimeAxisControl*)
{
    // Reset on every call, so a flag left from an earlier effect drag cannot affect a drag of
    // another type.
    m_isDragTranstion = false;
    const OVDragResourceData* drag = OVDragResourceData::fromMimeData(data);
    if (!drag)
        return false;
    const QString type = drag->dragType();
    if (type == QLatin1String(OVDragTypeVideo) && trackIndex == kPictureLane)
        return true;
    if (type == QLatin1String(OVDragTypeAudio) && trackIndex != kPictureLane)
        return true;
    if (type == QLatin1String(OVDragTypeEffects)) {
        // Set before the lane is checked: the drag counts as a transition drag even over a place
        // where it cannot be dropped.
        m_isDragTranstion = true;
        CLVSlideshow* show = slideshow();
        // A transition belongs to an existing slide, so the time must fall on a picture. Pictures
        // and music need only the right kind of lane.
        return trackIndex == kPictureLane && show && videoIndexHolding(show, t.getTime()) >= 0;
    }
    return false;
}

// Finds the slot nearest to the time by comparing it with each slide's middle. With slides at 0 to
// 4000 and 4000 to 8000, 1000 gives 0, 2000 gives 1, 6500 gives 2 and 9000 gives 2. An empty show
// gives 0, while a negative time or no show gives -1. The walk relies on the slides being in time
// order.
int64_t LVTimeLineControl::getVideoSlideInsertIndexByTime(LVTime t)
{
    CLVSlideshow* show = slideshow();
    const int64_t ms = t.getTime();
    if (!show || ms < 0)
        return -1;
    int64_t result = 0;
    const int n = show->getSlideCountByTrackType(LV_TRACK_VIDEO);
    for (int i = 0; i < n; ++i) {
        CLVSlide* slide = show->getSlideByIndex(i, LV_TRACK_VIDEO);
        const int64_t start = slide->getBeginTime().getTime();
        // A time exactly on a slide's start keeps the result of the slide before it, which is the
        // slot in front of this one.
        if (start >= ms)
            break;
        const int64_t offset = ms - start;
        const int64_t span = slide->getSlideKeepTime().getTime();
        if (offset < span / 2) {
            result = i;
            break;
        }
        // Past the middle, the slot is the one after this slide. The value stands if the time lies
        // in this slide's second half or no later slide claims it.
        result = i + 1;
        if (offset < span)
            break;
    }
    return result;
}

// Inserts only: no after-edit step runs here, so reloading and marking the project changed are
// left to the caller. A start of 0 or less is refused, the same limit OVTA_Delegate_EndDragIn puts
// on music.
CLVMusicSlide* LVTimeLineControl::insertMusicSlide(CLVResource* resource, LVTime begin)
{
    CLVSlideshow* show = slideshow();
    if (!resource || !show || resource->getType() != LV_RESOURCE_MUSIC || begin.getTime() <= 0)
        return nullptr;
    return LVSlideEdits::insertMusic(show, resource, begin);
}

bool LVTimeLineControl::OVTA_Delegate_EndDragIn(LVTime t, int64_t trackIndex, const QMimeData* data,
                                                OVTimeAxisControl*)
{
    setPreviewTargetAndAction();
    CLVSlideshow* show = slideshow();
    if (!show)
        return false;
    // Takes the list by value and filters that copy, so resources of another type carried by the
    // same drag are dropped before anything is inserted.
    auto ofType = [](std::vector<CLVResource*> list, int type) {
        std::erase_if(list, [type](const CLVResource* r) { return r->getType() != type; });
        return list;
    };
    bool inserted = false;
    if (trackIndex == kPictureLane) {
        const int64_t index = getVideoSlideInsertIndexByTime(t);
        const std::vector<CLVResource*> pictures =
            ofType(m_host.droppedResources(data, OVDragTypeVideo), LV_RESOURCE_PICTURE);
        if (index != -1 && LVSlideEdits::insertPictures(show, pictures, index, m_videoSelector) > 0) {
            // Selecting and marking as changed are left to the single call at the end, which
            // serves all kinds of drop. Only pictures ask for a new tab thumbnail.
            m_host.afterEdit(show, {.reload = true, .play = LVAfterEdit::Play::Stop, .thumbnail = true});
            inserted = true;
        }
    } else if (t.getTime() > 0) {
        const std::vector<CLVResource*> music =
            ofType(m_host.droppedResources(data, OVDragTypeAudio), LV_RESOURCE_MUSIC);
        if (LVSlideEdits::insertMusicClips(show, music, t) > 0) {
            m_host.afterEdit(show, {.reload = true, .play = LVAfterEdit::Play::Stop});
            inserted = true;
        }
    }
    // Looked up after the insertions above, so the index fits the show as it is now.
    const int64_t index = videoIndexHolding(show, t.getTime());
    bool transition = false;
    // The call stands to the left of ||, so every dropped effect is applied; with the operands
    // swapped, the first success would skip the rest.
    if (trackIndex == kPictureLane)
        for (CLVResource* r : m_host.droppedResources(data, OVDragTypeEffects))
            transition = LVSlideEdits::setTransition(show, index, r->getID()) || transition;
    if (transition) {
        // Used without a null test, relying on setTransition to succeed only for an index that
        // holds a picture.
        CLVPictrueSlide* slide = pictureAt(show, index);
        // Goes to where the transition begins, or to the slide's start if the transition has no
        // length. With a slide at 4000 and a transition at 3000, the seek is to 3000 for a nonzero
        // length and to 4000 otherwise.
        m_host.afterEdit(show, {.reload = true,
                                .play = LVAfterEdit::Play::Pause,
                                .seekMs = slide->getTsKeepTime().getTime() != 0 ? slide->getTsBeginTime().getTime()
                                                                                : slide->getBeginTime().getTime()});
        inserted = true;
    }
    if (inserted)
        m_host.afterEdit(show, {.select = true, .changed = true});
    return inserted;
}

// ---- trims, moves, boundary ----------------------------------------------

bool LVTimeLineControl::OVTA_Delegate_ItemCutTime(LVTime amount, bool isPlus, int cutType, int64_t index,
                                                  int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    const int64_t d = amount.getTime();
    if (tracktype == LV_TRACK_VIDEO) {
        // Answered for any picture, also when the trim changed nothing (its
        // start, or an end held at its limit); only a change is marked.
        if (!pictureAt(show, index))
            return false;
        marked(show, LVSlideEdits::trimPicture(show, index, d, isPlus, cutType));
        return true;
    }
    // The type test comes first, so an unknown track type causes no edit and returns false.
    return marked(show, tracktype == LV_TRACK_AUDIO && LVSlideEdits::cutMusic(show, index, d, isPlus, cutType));
}

bool LVTimeLineControl::OVTA_Delegate_itemCutEnd(int64_t index, int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (!show)
        return false;
    if (tracktype == LV_TRACK_VIDEO || tracktype == LV_TRACK_AUDIO)
        dragEnded(show, index, tracktype);
    // True whenever a show exists, even for a type that needs no reload.
    return true;
}

bool LVTimeLineControl::OVTA_Delegate_AudioItemMove(int64_t index, LVTime amount, bool isPlus, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    return marked(show, LVSlideEdits::moveMusic(show, index, amount.getTime(), isPlus));
}

bool LVTimeLineControl::OVTA_Delegate_itemMoveEnd(int64_t index, int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (!show)
        return false;
    // Only music is handled here. Pictures are reordered through OVTA_Delegate_ItemChangeInsert,
    // which asks for its own reload.
    if (tracktype == LV_TRACK_AUDIO)
        dragEnded(show, index, tracktype);
    return true;
}

// Shifts where a slide's transition starts. Like the trim steps, it marks the project but asks for
// no reload.
bool LVTimeLineControl::OVTA_Delegate_VideoAdjust(LVTime amount, bool isPlus, int64_t index, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    return marked(show, LVSlideEdits::moveTransitionStart(show, index, amount.getTime(), isPlus));
}

// Hands edited back so that callers can return the result directly. When nothing was edited the
// host is not called, so show may then be null.
bool LVTimeLineControl::marked(CLVSlideshow* show, bool edited)
{
    if (edited)
        m_host.afterEdit(show, {.changed = true});
    return edited;
}

void LVTimeLineControl::dragEnded(CLVSlideshow* show, int64_t index, int tracktype)
{
    // The start is read after the drag, so the preview goes to where the slide now begins. The
    // changed flag is left out because marked() has set it for each step that took effect.
    LVAfterEdit steps = seekingTo(show, index, tracktype);
    steps.reload = true;
    m_host.afterEdit(show, steps);
}

// ---- reorder, removal, editors -------------------------------------------

bool LVTimeLineControl::OVTA_Delegate_ItemChangeInsert(int64_t insertIndex, int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (!show || tracktype != LV_TRACK_VIDEO)
        return false;
    const bool moved = LVMoveSelectedSlides(show, m_videoSelector, static_cast<int>(insertIndex));
    // Selection and slide times are read after the move, so the seek follows the new order.
    LVAfterEdit steps = seekingTo(show, m_videoSelector.getSelectByIndex(0), LV_TRACK_VIDEO);
    if (m_videoSelector.getSelectCount() > 0)
        steps.play = LVAfterEdit::Play::Pause;
    steps.reload = steps.thumbnail = true;
    // Reload and thumbnail are requested even if nothing moved; only a real move marks the project
    // changed.
    steps.changed = moved;
    m_host.afterEdit(show, steps);
    return true;
}

bool LVTimeLineControl::OVTA_Delegate_RemoveSelectItem(OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (!show)
        return false;
    // Decided before the deletion, because the value is needed again afterwards for the thumbnail.
    // If both selectors hold items, only the pictures are removed.
    const bool pictures = m_videoSelector.getSelectCount() > 0;
    if (!pictures && m_audioSelector.getSelectCount() == 0)
        return false;
    const int removed = pictures ? LVSlideEdits::deleteSelection(show, LV_TRACK_VIDEO, m_videoSelector)
                                 : LVSlideEdits::deleteSelection(show, LV_TRACK_AUDIO, m_audioSelector);
    m_host.afterEdit(show, {.reload = true,
                            .play = LVAfterEdit::Play::Stop,
                            .thumbnail = pictures,
                            .changed = removed > 0});
    return true;
}

bool LVTimeLineControl::OVTA_Delegate_RemoveItem(int64_t index, int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (!slideAt(show, index, tracktype))
        return false;
    // The check above leaves only video or audio, so the choice of selector is exact. The selector
    // must be the one for this track, since its indices refer to the list being shortened.
    const bool removed = LVSlideEdits::removeSlide(show, index, tracktype,
                                                   tracktype == LV_TRACK_VIDEO ? m_videoSelector : m_audioSelector);
    m_host.afterEdit(show, {.changed = removed});
    return removed;
}

bool LVTimeLineControl::OVTA_Delegate_ItemDoubleClick(int64_t index, int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    // The seek position is taken before the editor opens, so it is the start the slide had before
    // editing.
    LVAfterEdit steps = seekingTo(show, index, tracktype);
    if (tracktype == LV_TRACK_VIDEO) {
        if (!pictureAt(show, index))
            return false;
        // Closing the photo editor without a change still counts as handled: the preview pauses at
        // the slide, and only the changed flag stays off.
        steps.changed = m_host.editPhoto(m_imageEditCtrl, show, index);
        steps.play = LVAfterEdit::Play::Pause;
    } else if (tracktype != LV_TRACK_AUDIO || !m_host.editMusic(m_audioEditControl, show, index, &steps.changed)) {
        return false;
    } else {
        // Only a music edit asks for a reload here. Whether it also marks the project is decided
        // by editMusic through steps.changed.
        steps.reload = true;
    }
    m_host.afterEdit(show, steps);
    return true;
}
