#include "LVTimeLineControl.h"

#include "ILVAudioClipEditor.h"
#include "ILVMainControl.h"
#include "ILVPhotoEditor.h"
#include "LVEditGuard.h"
#include "LVSlideMoves.h"
#include "LVModalEdit.h"
#include "LVSlidePicture.h"
#include "OVTimeAxisControl.h"

#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "CLVSlideshowManager.h"

#include <OVCoreLib/COVObject.h>
#include <OVUI/OVDragResourceData.h>

#include <QPointer>

#include <algorithm>

namespace {

using LVSlideEdits::musicAt;
using LVSlideEdits::pictureAt;

constexpr int64_t kTicksPerMs = 10000;
constexpr int64_t kMinimumMs = 100;

CLVSlide* slideAt(CLVSlideshow* show, int64_t index, int type)
{
    if (type == LV_TRACK_VIDEO)
        return pictureAt(show, index);
    if (type == LV_TRACK_AUDIO)
        return musicAt(show, index);
    return nullptr;
}

} // namespace

LVTimeLineControl::LVTimeLineControl(ILVMainControl* mainControl, ILVPhotoEditor* imageEditor,
                                     ILVAudioClipEditor* audioEditor, QObject* parent)
    : QObject(parent), m_mainControl(mainControl), m_imageEditCtrl(imageEditor), m_audioEditControl(audioEditor)
{
    m_timeAxisControl = new OVTimeAxisControl;
    m_timeAxisControl->setDelegate(this);
    m_timeAxisControl->setSupportDragInTypes(
        {QString::fromLatin1(OVDragTypeVideo), QString::fromLatin1(OVDragTypeAudio),
         QString::fromLatin1(OVDragTypeEffects)});
}

LVTimeLineControl::~LVTimeLineControl()
{
    m_timeAxisControl->setDelegate(nullptr);
    delete m_timeAxisControl;
}

QWidget* LVTimeLineControl::m_viewTimeLine() const
{
    return m_timeAxisControl->m_viewBack();
}

CLVSlideshow* LVTimeLineControl::slideshow() const
{
    CLVSlideshowManager* manager = m_mainControl ? m_mainControl->getSlideshowManager() : nullptr;
    if (!manager || manager->getSelect() < 0)
        return nullptr;
    return manager->getSlideshowByIndex(manager->getSelect());
}

ILVPreview* LVTimeLineControl::preview() const
{
    return m_mainControl ? m_mainControl->m_lvPreviewControl() : nullptr;
}

CLVRcLibrary* LVTimeLineControl::library() const
{
    return m_mainControl ? m_mainControl->getRcLibrary() : nullptr;
}

void LVTimeLineControl::reload(CLVSlideshow* show)
{
    if (ILVPreview* p = preview()) {
        p->clearDecode();
        p->setDecode(show);
    }
    setPreviewTargetAndAction();
}

void LVTimeLineControl::seekTo(int64_t ms)
{
    if (ILVPreview* p = preview())
        p->seekTime(ms * kTicksPerMs);
}

void LVTimeLineControl::thumbnail(CLVSlideshow* show)
{
    if (show && !show->getThumbnailIsFixity() && m_mainControl)
        m_mainControl->setSlideShowThumbnail();
}

void LVTimeLineControl::dirty()
{
    if (CLVSlideshowManager* manager = m_mainControl ? m_mainControl->getSlideshowManager() : nullptr)
        manager->setNeedSave(true);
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
    refresh();
}

int LVTimeLineControl::getCurInsertIndex() const
{
    return m_videoSelector.getSelectCount() > 0 ? m_videoSelector.getSelectByIndex(0) : 0;
}

void LVTimeLineControl::editSelectItem()
{
    if (m_videoSelector.getSelectCount() > 0)
        OVTA_Delegate_ItemDoubleClick(m_videoSelector.getSelectByIndex(0), LV_TRACK_VIDEO, m_timeAxisControl);
    else if (m_audioSelector.getSelectCount() > 0)
        OVTA_Delegate_ItemDoubleClick(m_audioSelector.getSelectByIndex(0), LV_TRACK_AUDIO, m_timeAxisControl);
}

LVPlayAction LVTimeLineControl::getRecvProcessSEL()
{
    QPointer<LVTimeLineControl> self(this);
    return [self](qint64 ticks) {
        if (self)
            self->RecvProcess(ticks);
    };
}

void LVTimeLineControl::setPreviewTargetAndAction()
{
    if (ILVPreview* p = preview()) {
        p->setTarget(this);
        p->setAction(getRecvProcessSEL());
    }
}

void LVTimeLineControl::RecvProcess(qint64)
{
    refresh();
}

// ---- track data ----------------------------------------------------------

int64_t LVTimeLineControl::OVTA_Delegate_getTimeTrackCount(OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    return show ? std::max(1, show->getAudioTrackCount()) + 1 : 0;
}

int LVTimeLineControl::OVTA_Delegate_getTimeTrackTypeForIndex(int64_t trackIndex, OVTimeAxisControl*)
{
    return trackIndex == 0 ? LV_TRACK_VIDEO : LV_TRACK_AUDIO;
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
        return 0;
    CLVMusicSlide* slide = musicAt(slideshow(), index);
    return slide ? slide->getTrackIndex() + 1 : 1;
}

QString LVTimeLineControl::OVTA_Delegate_getSourceStringByIndex(int64_t index, int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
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
    request.onReady = [this] { refresh(); };
    return LVSlidePicture(show, static_cast<int>(index), request);
}

QImage LVTimeLineControl::OVTA_Delegate_getTransitionImageByIndex(int64_t index, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    CLVPictrueSlide* slide = pictureAt(show, index);
    CLVRcLibrary* lib = library();
    if (!slide || !slide->hasTransition() || !lib)
        return {};
    CLVResource* resource = lib->getResourceByID(slide->getTransitionID());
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
    ILVPreview* p = preview();
    if (p && p->getDecode() != show) {
        p->clearDecode();
        p->setDecode(show);
    }
    setPreviewTargetAndAction();
    if (tracktype == LV_TRACK_VIDEO || tracktype == LV_TRACK_AUDIO) {
        m_videoSelector.clearSelect();
        m_audioSelector.clearSelect();
        (tracktype == LV_TRACK_VIDEO ? m_videoSelector : m_audioSelector).addSelect(static_cast<int>(index));
        if (CLVSlide* slide = slideAt(show, index, tracktype)) {
            if (p)
                p->pause();
            seekTo(slide->getBeginTime().getTime());
        }
    }
    m_mainControl->upDateSelect(this);
    return true;
}

LVTime LVTimeLineControl::OVTA_Delegate_GetSeekTime(OVTimeAxisControl*)
{
    ILVPreview* p = preview();
    if (!p || p->getTarget() != this)
        return LVTime();
    return LVTime(static_cast<int64_t>(static_cast<double>(p->getProcess()) * 1000.0 / 10000000.0));
}

bool LVTimeLineControl::OVTA_Delegate_WillSeekTime(LVTime t, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (!show)
        return false;
    ILVPreview* p = preview();
    if (p && p->getDecode() != show) {
        p->clearDecode();
        p->setDecode(show);
    }
    m_mainControl->upDateSelect(this);
    setPreviewTargetAndAction();
    const int64_t ticks = t.getTime() * kTicksPerMs;
    if (show->GetFileLength() < ticks)
        return false;
    if (p)
        p->seekTime(ticks);
    dirty();
    return true;
}

// ---- drops ---------------------------------------------------------------

std::vector<CLVResource*> LVTimeLineControl::droppedResources(const QMimeData* data, const char* dragType) const
{
    std::vector<CLVResource*> list;
    CLVRcLibrary* lib = library();
    if (!lib)
        return list;
    // Only our drag data, and only resources the library still holds.
    auto known = [lib](const OVDraggedResource& r) {
        return lib->getResourceByID(r.resourceId.toUtf8().constData()) == r.object;
    };
    if (const OVDragResourceData* drag = OVDragResourceData::acceptable(data, dragType, known))
        for (const OVDraggedResource& r : drag->resources())
            list.push_back(lib->getResourceByID(r.resourceId.toUtf8().constData()));
    return list;
}

int64_t LVTimeLineControl::videoIndexHolding(CLVSlideshow* show, int64_t ms) const
{
    const int n = show->getSlideCountByTrackType(LV_TRACK_VIDEO);
    for (int i = 0; i < n; ++i) {
        CLVSlide* slide = show->getSlideByIndex(i, LV_TRACK_VIDEO);
        const int64_t start = slide->getBeginTime().getTime();
        if (ms >= start && ms <= start + slide->getSlideKeepTime().getTime())
            return i;
    }
    return -1;
}

bool LVTimeLineControl::OVTA_Delegate_WillDragIn(LVTime t, int64_t trackIndex, const QMimeData* data,
                                                 OVTimeAxisControl*)
{
    m_isDragTranstion = false;
    const OVDragResourceData* drag = OVDragResourceData::fromMimeData(data);
    if (!drag)
        return false;
    const QString type = drag->dragType();
    if (type == QLatin1String(OVDragTypeVideo) && trackIndex == 0)
        return true;
    if (type == QLatin1String(OVDragTypeAudio) && trackIndex != 0)
        return true;
    if (type == QLatin1String(OVDragTypeEffects)) {
        m_isDragTranstion = true;
        CLVSlideshow* show = slideshow();
        return trackIndex == 0 && show && videoIndexHolding(show, t.getTime()) >= 0;
    }
    return false;
}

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
        if (start >= ms)
            break;
        const int64_t offset = ms - start;
        const int64_t span = slide->getSlideKeepTime().getTime();
        if (offset < span / 2) {
            result = i;
            break;
        }
        result = i + 1;
        if (offset < span)
            break;
    }
    return result;
}

CLVPictrueSlide* LVTimeLineControl::InsertVideoSlide(CLVResource* resource, int64_t index)
{
    CLVSlideshow* show = slideshow();
    if (!resource || !show || resource->getType() != LV_RESOURCE_PICTURE || index == -1)
        return nullptr;
    return LVSlideEdits::insertPicture(show, resource, index, m_videoSelector);
}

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
    ILVPreview* p = preview();
    bool inserted = false;

    if (trackIndex == 0) {
        const std::vector<CLVResource*> pictures = droppedResources(data, OVDragTypeVideo);
        int64_t index = getVideoSlideInsertIndexByTime(t);
        bool any = false;
        if (!pictures.empty() && index != -1) {
            LVEditGuard guard(show);
            for (CLVResource* r : pictures)
                if (InsertVideoSlide(r, index)) {
                    ++index;
                    any = true;
                }
            if (any)
                show->resetVideoStartTime();
        }
        if (any) {
            reload(show);
            if (p)
                p->stop();
            thumbnail(show);
        }
        inserted = inserted || any;
    }
    if (trackIndex != 0) {
        const std::vector<CLVResource*> music = droppedResources(data, OVDragTypeAudio);
        bool any = false;
        if (!music.empty()) {
            LVEditGuard guard(show);
            LVTime at = t;
            for (CLVResource* r : music)
                if (CLVMusicSlide* slide = insertMusicSlide(r, at)) {
                    at = LVTime(at.getTime() + slide->getKeepTime().getTime());
                    any = true;
                }
            if (any)
                show->loadAudioTrack();
        }
        if (any) {
            reload(show);
            if (p)
                p->stop();
        }
        inserted = inserted || any;
    }
    {
        const std::vector<CLVResource*> effects = droppedResources(data, OVDragTypeEffects);
        const int64_t index = videoIndexHolding(show, t.getTime());
        bool any = false;
        CLVPictrueSlide* slide = pictureAt(show, index);
        if (trackIndex == 0 && slide && !effects.empty()) {
            LVEditGuard guard(show);
            for (CLVResource* r : effects)
                any = LVSlideEdits::setTransition(show, index, r->getID()) || any;
            show->resetVideoStartTime();
        }
        if (any) {
            reload(show);
            if (p)
                p->pause();
            seekTo(slide->getTsKeepTime().getTime() != 0 ? slide->getTsBeginTime().getTime()
                                                         : slide->getBeginTime().getTime());
        }
        inserted = inserted || any;
    }
    if (inserted) {
        dirty();
        m_mainControl->upDateSelect(this);
    }
    return inserted;
}

// ---- trims, moves, boundary ----------------------------------------------

bool LVTimeLineControl::OVTA_Delegate_ItemCutTime(LVTime amount, bool isPlus, int cutType, int64_t index,
                                                  int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    int64_t d = amount.getTime();
    if (tracktype == LV_TRACK_VIDEO) {
        CLVPictrueSlide* slide = pictureAt(show, index);
        if (!slide)
            return false;
        {
            LVEditGuard guard(show);
            if (cutType == 1) {
                const int64_t duration = slide->getKeepTime().getTime();
                if (isPlus) {
                    slide->setKeepTime(LVTime(duration + d));
                } else {
                    if (duration < d + kMinimumMs)
                        d = duration - kMinimumMs;
                    slide->setKeepTime(LVTime(duration - d));
                }
            }
            show->resetVideoStartTime();
        }
        dirty();
        return true;
    }
    if (tracktype != LV_TRACK_AUDIO)
        return false;
    if (!LVSlideEdits::cutMusic(show, index, d, isPlus, cutType))
        return false;
    dirty();
    return true;
}

bool LVTimeLineControl::OVTA_Delegate_itemCutEnd(int64_t index, int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (!show)
        return false;
    if (tracktype == LV_TRACK_VIDEO) {
        {
            LVEditGuard guard(show);
            show->loadAudioTrack();
        }
        reload(show);
        if (CLVSlide* slide = pictureAt(show, index))
            seekTo(slide->getBeginTime().getTime());
    } else if (tracktype == LV_TRACK_AUDIO) {
        reload(show);
        if (CLVSlide* slide = musicAt(show, index))
            seekTo(slide->getBeginTime().getTime());
    }
    return true;
}

bool LVTimeLineControl::OVTA_Delegate_AudioItemMove(int64_t index, LVTime amount, bool isPlus, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    CLVMusicSlide* slide = musicAt(show, index);
    if (!slide)
        return false;
    {
        LVEditGuard guard(show);
        const int64_t start = slide->getBeginTime().getTime();
        const int64_t d = amount.getTime();
        if (isPlus) {
            slide->setBeginTime(LVTime(start + d));
        } else if (start - d < 0) {
            if (start <= 0)
                return false;
            slide->setBeginTime(LVTime(0));
        } else {
            slide->setBeginTime(LVTime(start - d));
        }
        show->resetAudioTrack();
    }
    dirty();
    return true;
}

bool LVTimeLineControl::OVTA_Delegate_itemMoveEnd(int64_t index, int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (!show)
        return false;
    if (tracktype == LV_TRACK_AUDIO) {
        reload(show);
        if (CLVSlide* slide = musicAt(show, index))
            seekTo(slide->getBeginTime().getTime());
    }
    return true;
}

bool LVTimeLineControl::OVTA_Delegate_VideoAdjust(LVTime amount, bool isPlus, int64_t index, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    CLVPictrueSlide* slide = pictureAt(show, index);
    // Without a transition there is no boundary to move.
    if (!slide || !slide->hasTransition())
        return false;
    {
        LVEditGuard guard(show);
        int64_t d = amount.getTime();
        int64_t T = slide->getTsKeepTime().getTime();
        int64_t D = slide->getKeepTime().getTime();
        if (isPlus) {
            if (T < d + kMinimumMs)
                d = T - kMinimumMs;
            D += d;
            T -= d;
        } else {
            if (D < d + kMinimumMs)
                d = D - kMinimumMs;
            T += d;
            D -= d;
        }
        if (D <= 0 || T <= 0)
            return false;
        slide->setKeepTime(LVTime(D));
        slide->setTsKeepTime(LVTime(T));
        show->resetVideoStartTime();
    }
    dirty();
    return true;
}

// ---- reorder, removal, editors -------------------------------------------

bool LVTimeLineControl::OVTA_Delegate_ItemChangeInsert(int64_t insertIndex, int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (!show || tracktype != LV_TRACK_VIDEO)
        return false;
    LVMoveSelectedSlides(show, m_videoSelector, static_cast<int>(insertIndex));
    reload(show);
    if (m_videoSelector.getSelectCount() > 0) {
        if (ILVPreview* p = preview())
            p->pause();
        if (CLVSlide* slide = pictureAt(show, m_videoSelector.getSelectByIndex(0)))
            seekTo(slide->getBeginTime().getTime());
    }
    thumbnail(show);
    dirty();
    return true;
}

bool LVTimeLineControl::OVTA_Delegate_RemoveSelectItem(OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (!show)
        return false;
    const bool pictures = m_videoSelector.getSelectCount() > 0;
    if (!pictures && m_audioSelector.getSelectCount() == 0)
        return false;
    if (pictures)
        LVSlideEdits::deleteSelection(show, LV_TRACK_VIDEO, m_videoSelector);
    else
        LVSlideEdits::deleteSelection(show, LV_TRACK_AUDIO, m_audioSelector);
    reload(show);
    if (ILVPreview* p = preview())
        p->stop();
    if (pictures)
        thumbnail(show);
    dirty();
    return true;
}

bool LVTimeLineControl::OVTA_Delegate_RemoveItem(int64_t index, int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (!slideAt(show, index, tracktype))
        return false;
    const bool removed = LVSlideEdits::removeSlide(show, index, tracktype,
                                                   tracktype == LV_TRACK_VIDEO ? m_videoSelector : m_audioSelector);
    dirty();
    return removed;
}

bool LVTimeLineControl::OVTA_Delegate_ItemDoubleClick(int64_t index, int tracktype, OVTimeAxisControl*)
{
    CLVSlideshow* show = slideshow();
    if (tracktype == LV_TRACK_VIDEO) {
        CLVPictrueSlide* slide = pictureAt(show, index);
        if (!slide)
            return false;
        // With no photo editor the picture counts as one that cannot be had.
        if (m_imageEditCtrl) {
            // Orders are in whole-picture pixels: the editor is told the picture's scale.
            double scale = 1.0;
            const QImage picture = LVSlideEditPicture(show, static_cast<int>(index), &scale);
            if (!picture.isNull())
                LVRunModalEdit(preview(), show, [&] {
                    m_imageEditCtrl->startWithImageAtScale(picture, slide->getImageContext(), scale);
                });
        }
        if (ILVPreview* p = preview())
            p->pause();
        seekTo(slide->getBeginTime().getTime());
        dirty();
        return true;
    }
    if (tracktype != LV_TRACK_AUDIO)
        return false;
    CLVMusicSlide* slide = musicAt(show, index);
    CLVRcLibrary* lib = library();
    CLVResource* resource = slide && slide->getID() && lib ? lib->getResourceByID(slide->getID()) : nullptr;
    if (!resource)
        return false;
    LVRunModalEdit(preview(), show, [&] {
        if (m_audioEditControl)
            m_audioEditControl->StartEdit(resource->getResourceObject(), slide->getMusicContext());
        const COVAudioEditContext* c = slide->getMusicContext();
        if (c->getCutEnd() > c->getCutStart())
            slide->setKeepTime(LVTime(LVTime::ticksToMs(c->getCutEnd() - c->getCutStart())));
        show->resetAudioTrack();
    });
    reload(show);
    seekTo(slide->getBeginTime().getTime());
    dirty();
    return true;
}
