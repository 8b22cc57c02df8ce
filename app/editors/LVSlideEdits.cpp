#include "LVSlideEdits.h"

#include "COVSelector.h"
#include "LVEditGuard.h"

#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "LVResourceTypes.h"

#include <OVCodecs/OVMediaHead.h>
#include <OVCodecs/OVSoundMeasure.h>
#include <OVCoreLib/COVObject.h>

#include <QColor>

#include <libxml/tree.h>

#include <algorithm>

namespace LVSlideEdits {

namespace {

constexpr int64_t kTicksPerMs = 10000;
constexpr int64_t kMinimumMs = 100;

// One edit: holds the guard and, on the way out, brings the derived times of
// the tracks it changed in place up to date. The model does that by itself
// only for slides added, removed or moved.
class Edit {
public:
    explicit Edit(CLVSlideshow* show) : m_guard(show), m_show(show) {}
    ~Edit()
    {
        if (m_pictures)
            m_show->resetVideoStartTime();
        if (m_music)
            m_show->resetAudioTrack();
    }
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;
    void picturesChanged() { m_pictures = true; }
    void musicChanged() { m_music = true; }

private:
    LVEditGuard m_guard;
    CLVSlideshow* m_show;
    bool m_pictures = false;
    bool m_music = false;
};

// A duration after a trim of `d` ms: outward adds it, inward keeps 100 ms at least.
int64_t trimmed(int64_t duration, int64_t d, bool isPlus)
{
    if (isPlus)
        return duration + d;
    if (duration < d + kMinimumMs)
        d = duration - kMinimumMs;
    return duration - d;
}

// Sets one of a picture's times through `set`, a member that may refuse it.
bool setPictureTime(CLVSlideshow* show, int64_t index, int64_t ms, bool (CLVPictrueSlide::*set)(LVTime))
{
    Edit edit(show);
    CLVPictrueSlide* slide = pictureAt(show, index);
    if (!slide || ms < 0)
        return false;
    const std::string before = documentText(slide);
    if (!(slide->*set)(LVTime(ms)) || documentText(slide) == before)
        return false;
    edit.picturesChanged();
    return true;
}

// A song placed before anything of it is known gets this length until its
// measure lands.
constexpr int64_t kStandInMs = 1000;

// The measured sound of a file with one audio stream; 0 when not known (or
// when the file's head must tell which stream plays).
int64_t soundOfOneStream(const std::string& path)
{
    OVSoundMeasure sound;
    if (path.empty() || !OVKnownSound(path.c_str(), &sound) || !sound.valid || sound.lengths.size() != 1)
        return 0;
    return sound.lengths.begin()->second;
}

CLVMusicSlide* placeMusic(CLVSlideshow* show, CLVResource* resource, LVTime begin)
{
    if (!show || !resource)
        return nullptr;
    Edit edit(show);
    // Asked before the length: a measure landing in between leaves the clip
    // waiting, and the model then finds it as long as its sound already.
    const std::string path = resource->getContext() ? resource->getContext()->fullPath() : std::string();
    const bool measured = path.empty() || OVKnownSound(path.c_str(), nullptr);
    // A clip without a readable source has no length; the model refuses a 0 duration anyway.
    IOVDecoderInterface* source = resource->getResourceObject();
    // Asked before the length too: a head landing in between is no refusal.
    const bool headKnown = path.empty() || OVKnownMediaHead(path.c_str());
    int64_t length = source ? source->GetAudioLength() : 0;
    bool standIn = false;
    if (length <= 0 && source && !headKnown) {
        // Dropped before the head reader got to it (just imported): placed
        // with its measure where that is known, otherwise with a stand-in
        // that the model brings to the sound when the measure lands.
        length = soundOfOneStream(path);
        if (length <= 0) {
            length = kStandInMs * kTicksPerMs;
            standIn = true;
        }
    }
    if (length <= 0) {
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR: music \"%s\" has no readable sound; it is not added.",
                              resource->getID() ? resource->getID() : "");
        return nullptr;
    }
    auto* slide = new CLVMusicSlide;
    slide->setID(resource->getID());
    slide->setBeginTime(begin);
    slide->setKeepTime(LVTime(LVTime::ticksToMs(length)));
    slide->getMusicContext()->setCutEnd(length);
    // The container's length is a guess until the measure comes; the model
    // asks for it and brings the clip within the sound then.
    if (!measured || standIn)
        slide->setLengthAwaitsMeasure(length);
    if (!show->addSlide(slide, LV_TRACK_AUDIO)) {
        delete slide;
        return nullptr;
    }
    return slide;
}

bool removeLocked(CLVSlideshow* show, int64_t index, int track)
{
    if (track == LV_TRACK_VIDEO) {
        CLVSlide* slide = pictureAt(show, index);
        if (slide && slide == show->getThumbnailColorSlide())
            show->setThumbnailIsFixity(false);
    }
    return show->removeSlideByIndex(static_cast<long>(index), track);
}

} // namespace

CLVPictrueSlide* pictureAt(CLVSlideshow* show, int64_t index)
{
    if (!show || index < 0 || index >= show->getSlideCountByTrackType(LV_TRACK_VIDEO))
        return nullptr;
    return dynamic_cast<CLVPictrueSlide*>(show->getSlideByIndex(static_cast<int>(index), LV_TRACK_VIDEO));
}

CLVMusicSlide* musicAt(CLVSlideshow* show, int64_t index)
{
    if (!show || index < 0 || index >= show->getSlideCountByTrackType(LV_TRACK_AUDIO))
        return nullptr;
    return dynamic_cast<CLVMusicSlide*>(show->getSlideByIndex(static_cast<int>(index), LV_TRACK_AUDIO));
}

std::string documentText(const CLVSlide* slide)
{
    if (!slide)
        return std::string();
    xmlNode* node = xmlNewNode(nullptr, BAD_CAST "Slide");
    slide->saveToSlideShow(node);
    xmlBuffer* buffer = xmlBufferCreate();
    xmlNodeDump(buffer, nullptr, node, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    xmlFreeNode(node);
    return text;
}

int64_t beginMs(CLVSlideshow* show, int64_t index, int track)
{
    CLVSlide* slide = show && index >= 0 && index < show->getSlideCountByTrackType(track)
                          ? show->getSlideByIndex(static_cast<int>(index), track)
                          : nullptr;
    return slide ? slide->getBeginTime().getTime() : -1;
}

CLVPictrueSlide* insertPicture(CLVSlideshow* show, CLVResource* resource, int64_t index, COVSelector& selection)
{
    if (!show || !resource)
        return nullptr;
    Edit edit(show);
    auto* slide = new CLVPictrueSlide;
    slide->setID(resource->getID());
    slide->setKeepTime(LVTime(kPictureMs));
    selection.changeSelectByItemAdd(static_cast<int>(index), 1);
    const bool added = index >= 0 && index < show->getSlideCountByTrackType(LV_TRACK_VIDEO)
                           ? show->InsertSlide(slide, static_cast<long>(index), LV_TRACK_VIDEO)
                           : show->addSlide(slide, LV_TRACK_VIDEO);
    if (!added) {
        delete slide;
        return nullptr;
    }
    return slide;
}

int insertPictures(CLVSlideshow* show, const std::vector<CLVResource*>& resources, int64_t index,
                   COVSelector& selection)
{
    Edit edit(show);
    int count = 0;
    for (CLVResource* resource : resources)
        if (insertPicture(show, resource, index + count, selection))
            ++count;
    return count;
}

CLVColorSlide* insertColour(CLVSlideshow* show, const QColor& colour, int64_t index)
{
    if (!show || !colour.isValid())
        return nullptr;
    Edit edit(show);
    const int count = show->getSlideCountByTrackType(LV_TRACK_VIDEO);
    if (index < 0 || index > count)
        return nullptr;
    auto* slide = new CLVColorSlide;
    QColor opaque = colour.toRgb();
    opaque.setAlpha(255);
    slide->setColor(opaque);
    slide->setKeepTime(LVTime(kPictureMs));
    const bool added = index < count ? show->InsertSlide(slide, static_cast<long>(index), LV_TRACK_VIDEO)
                                     : show->addSlide(slide, LV_TRACK_VIDEO);
    if (!added) {
        delete slide;
        return nullptr;
    }
    return slide;
}

CLVMusicSlide* insertMusic(CLVSlideshow* show, CLVResource* resource, LVTime begin)
{
    return placeMusic(show, resource, begin);
}

int insertMusicClips(CLVSlideshow* show, const std::vector<CLVResource*>& resources, LVTime begin)
{
    Edit edit(show);
    int count = 0;
    for (CLVResource* resource : resources)
        if (CLVMusicSlide* slide = placeMusic(show, resource, begin)) {
            begin = LVTime(begin.getTime() + slide->getKeepTime().getTime());
            ++count;
        }
    return count;
}

bool setTransition(CLVSlideshow* show, int64_t index, const char* id)
{
    Edit edit(show);
    CLVPictrueSlide* slide = pictureAt(show, index);
    if (!slide || !id)
        return false;
    const std::string before = documentText(slide);
    // The model empties the times of the empty effect and refuses new ones.
    slide->setTransitionID(id);
    slide->setTsKeepTime(LVTime(kTransitionMs));
    if (documentText(slide) == before)
        return false;
    edit.picturesChanged();
    return true;
}

bool setSlideDuration(CLVSlideshow* show, int64_t index, int64_t ms)
{
    return setPictureTime(show, index, ms, &CLVPictrueSlide::setKeepTime);
}

bool setTransitionDuration(CLVSlideshow* show, int64_t index, int64_t ms)
{
    return setPictureTime(show, index, ms, &CLVPictrueSlide::setTsKeepTime);
}

bool trimPicture(CLVSlideshow* show, int64_t index, int64_t d, bool isPlus, int cutType)
{
    Edit edit(show);
    CLVPictrueSlide* slide = pictureAt(show, index);
    if (!slide || cutType != 1)
        return false;
    const int64_t before = slide->getKeepTime().getTime();
    slide->setKeepTime(LVTime(trimmed(before, d, isPlus)));
    if (slide->getKeepTime().getTime() == before)
        return false;
    edit.picturesChanged();
    return true;
}

bool moveTransitionStart(CLVSlideshow* show, int64_t index, int64_t d, bool isPlus)
{
    Edit edit(show);
    CLVPictrueSlide* slide = pictureAt(show, index);
    // Without a transition there is no boundary to move.
    if (!slide || !slide->hasTransition())
        return false;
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
    if (D <= 0 || T <= 0 || d == 0)
        return false;
    slide->setKeepTime(LVTime(D));
    slide->setTsKeepTime(LVTime(T));
    edit.picturesChanged();
    return true;
}

bool removeSlide(CLVSlideshow* show, int64_t index, int track, COVSelector& selection)
{
    if (!show)
        return false;
    Edit edit(show);
    const bool removed = removeLocked(show, index, track);
    selection.changeSelectByItemRemove(static_cast<int>(index));
    return removed;
}

int deleteSelection(CLVSlideshow* show, int track, COVSelector& selection)
{
    if (!show)
        return 0;
    Edit edit(show);
    selection.sort(1);
    int removed = 0;
    for (int index : selection.allocArray())
        removed += removeLocked(show, index, track) ? 1 : 0;
    selection.clearSelect();
    return removed;
}

bool cutMusic(CLVSlideshow* show, int64_t index, int64_t d, bool isPlus, int cutType)
{
    Edit edit(show);
    CLVMusicSlide* slide = musicAt(show, index);
    if (!slide)
        return false;
    const std::string before = documentText(slide);
    COVAudioEditContext* c = slide->getMusicContext();
    const int64_t S = c->getCutStart();
    const int64_t D = slide->getKeepTime().getTime();
    const int64_t B = slide->getBeginTime().getTime();
    // The source's length; 0 when it cannot be read (its resource missing).
    const int64_t F = show->getAudioItemSourceTime(static_cast<int>(index));
    if (cutType == 1) {
        int64_t N = trimmed(D, d, isPlus);
        if (F > 0 && F < S + N * kTicksPerMs)
            N = (F - S) * 1000 / 10000000;
        if (N < kMinimumMs)
            return false;
        c->setIsCut(true);
        c->setCutEnd(S + N * kTicksPerMs);
        slide->setKeepTime(LVTime(N));
    } else if (isPlus) {
        if (S < d * kTicksPerMs)
            d = S * 1000 / 10000000;
        if (d > B)
            d = B;
        c->setCutStart(S - d * kTicksPerMs);
        slide->setBeginTime(LVTime(B - d));
        slide->setKeepTime(LVTime(D + d));
    } else {
        // "To the end" means the source's end; without a known source, the clip's own extent.
        int64_t E = c->getCutEnd();
        if (E < 0)
            E = F > 0 ? F : S + D * kTicksPerMs;
        if (E - S < (d + kMinimumMs) * kTicksPerMs)
            d = (E - S) / kTicksPerMs - kMinimumMs;
        if (d <= 0 || D - d < kMinimumMs)
            return false;
        c->setCutStart(S + d * kTicksPerMs);
        slide->setBeginTime(LVTime(B + d));
        slide->setKeepTime(LVTime(D - d));
    }
    if (documentText(slide) == before)
        return false;
    edit.musicChanged();
    return true;
}

bool moveMusic(CLVSlideshow* show, int64_t index, int64_t d, bool isPlus)
{
    Edit edit(show);
    CLVMusicSlide* slide = musicAt(show, index);
    if (!slide)
        return false;
    const int64_t start = slide->getBeginTime().getTime();
    if (isPlus) {
        slide->setBeginTime(LVTime(start + d));
    } else if (start - d < 0) {
        if (start <= 0)
            return false;
        slide->setBeginTime(LVTime(0));
    } else {
        slide->setBeginTime(LVTime(start - d));
    }
    if (slide->getBeginTime().getTime() == start)
        return false;
    edit.musicChanged();
    return true;
}

void takeMusicCut(CLVSlideshow* show, int64_t index)
{
    Edit edit(show);
    CLVMusicSlide* slide = musicAt(show, index);
    if (!slide)
        return;
    const COVAudioEditContext* c = slide->getMusicContext();
    if (c->getCutEnd() > c->getCutStart())
        slide->setKeepTime(LVTime(LVTime::ticksToMs(c->getCutEnd() - c->getCutStart())));
    edit.musicChanged();
}

} // namespace LVSlideEdits

bool LVMoveSelectedSlides(CLVSlideshow* show, COVSelector& selection, int slot)
{
    LVEditGuard guard(show);
    std::vector<const CLVSlide*> before;
    const int count = show ? show->getSlideCountByTrackType(LV_TRACK_VIDEO) : 0;
    for (int i = 0; i < count; ++i)
        before.push_back(show->getSlideByIndex(i, LV_TRACK_VIDEO));
    selection.sort(0);
    for (int j = 0; j < selection.getSelectCount(); ++j) {
        const int s = selection.getSelectByIndex(j);
        if (s < slot)
            --slot;
        show->moveSlideToIndex(s, slot, LV_TRACK_VIDEO);
        selection.changeSelectForMove(s, slot);
        ++slot;
    }
    for (int i = 0; i < count; ++i)
        if (show->getSlideByIndex(i, LV_TRACK_VIDEO) != before[static_cast<size_t>(i)])
            return true;
    return false;
}
