/*
 * Edits the picture and music tracks of a slideshow while holding its edit guard. Duration,
 * transition and trim edits look up their slide through pictureAt or musicAt, change it, then have
 * the show rebuild that track's times before the guard is released. Slide times are in
 * milliseconds, while a clip's cut and its source length are in ticks, so the music code converts
 * between the two. Inserting, removing and reordering pictures also keeps the caller's selection
 * in step with the moved indexes.
 */
#include "LVSlideMoves.h"

#include "COVSelector.h"
#include "LVEditGuard.h"

#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "LVResourceTypes.h"

#include <OVCoreLib/COVObject.h>

namespace LVSlideEdits {

namespace {

constexpr int64_t kTicksPerMs = 10000;
constexpr int64_t kMinimumMs = 100;

// The caller holds the edit guard. The thumbnail check comes before the removal because it needs
// the slide to compare; other tracks skip it.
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

CLVPictrueSlide* insertPicture(CLVSlideshow* show, CLVResource* resource, int64_t index, COVSelector& selection)
{
    if (!show || !resource)
        return nullptr;
    LVEditGuard guard(show);
    auto* slide = new CLVPictrueSlide;
    slide->setID(resource->getID());
    slide->setKeepTime(LVTime(kPictureMs));
    selection.changeSelectByItemAdd(static_cast<int>(index), 1);
    // An index equal to the count, or a negative one, appends. A slide the show refuses is still
    // owned here, so it is deleted below.
    const bool added = index >= 0 && index < show->getSlideCountByTrackType(LV_TRACK_VIDEO)
                           ? show->InsertSlide(slide, static_cast<long>(index), LV_TRACK_VIDEO)
                           : show->addSlide(slide, LV_TRACK_VIDEO);
    if (!added) {
        delete slide;
        return nullptr;
    }
    return slide;
}

CLVMusicSlide* insertMusic(CLVSlideshow* show, CLVResource* resource, LVTime begin)
{
    if (!show || !resource)
        return nullptr;
    LVEditGuard guard(show);
    // A clip without a readable source has no length; the model refuses a 0 duration anyway.
    IOVDecoderInterface* source = resource->getResourceObject();
    const int64_t length = source ? source->GetAudioLength() : 0;
    if (length <= 0) {
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR: music \"%s\" has no readable sound; it is not added.",
                              resource->getID() ? resource->getID() : "");
        return nullptr;
    }
    auto* slide = new CLVMusicSlide;
    slide->setID(resource->getID());
    slide->setBeginTime(begin);
    // The same length is stored in two units: 35,000,000 ticks gives a 3500 ms duration and a cut
    // end of 35,000,000.
    slide->setKeepTime(LVTime(LVTime::ticksToMs(length)));
    slide->getMusicContext()->setCutEnd(length);
    if (!show->addSlide(slide, LV_TRACK_AUDIO)) {
        delete slide;
        return nullptr;
    }
    return slide;
}

bool setTransition(CLVSlideshow* show, int64_t index, const char* id)
{
    LVEditGuard guard(show);
    CLVPictrueSlide* slide = pictureAt(show, index);
    if (!slide || !id)
        return false;
    slide->setTransitionID(id);
    slide->setTsKeepTime(LVTime(kTransitionMs));
    show->resetVideoStartTime();
    return true;
}

bool clearTransition(CLVSlideshow* show, int64_t index)
{
    LVEditGuard guard(show);
    CLVPictrueSlide* slide = pictureAt(show, index);
    if (!slide)
        return false;
    slide->setTransitionID(LV_EMPTY_EFFECT_ID);
    show->resetVideoStartTime();
    return true;
}

bool setSlideDuration(CLVSlideshow* show, int64_t index, int64_t ms)
{
    LVEditGuard guard(show);
    CLVPictrueSlide* slide = pictureAt(show, index);
    // The setter is the edit itself and comes last, so a missing slide or a negative time does not
    // reach it, and a refusal leaves the begin times as they are.
    if (!slide || ms < 0 || !slide->setKeepTime(LVTime(ms)))
        return false;
    show->resetVideoStartTime();
    return true;
}

bool setTransitionDuration(CLVSlideshow* show, int64_t index, int64_t ms)
{
    LVEditGuard guard(show);
    CLVPictrueSlide* slide = pictureAt(show, index);
    if (!slide || ms < 0 || !slide->setTsKeepTime(LVTime(ms)))
        return false;
    show->resetVideoStartTime();
    return true;
}

bool removeSlide(CLVSlideshow* show, int64_t index, int track, COVSelector& selection)
{
    if (!show)
        return false;
    LVEditGuard guard(show);
    const bool removed = removeLocked(show, index, track);
    selection.changeSelectByItemRemove(static_cast<int>(index));
    return removed;
}

void deleteSelection(CLVSlideshow* show, int track, COVSelector& selection)
{
    if (!show)
        return;
    LVEditGuard guard(show);
    // The loop uses these indexes while slides disappear, so they have to run from high to low:
    // removing 2 first would turn 5 into 4.
    selection.sort(1);
    for (int index : selection.allocArray())
        removeLocked(show, index, track);
    selection.clearSelect();
}

bool cutMusic(CLVSlideshow* show, int64_t index, int64_t d, bool isPlus, int cutType)
{
    LVEditGuard guard(show);
    CLVMusicSlide* slide = musicAt(show, index);
    if (!slide)
        return false;
    COVAudioEditContext* c = slide->getMusicContext();
    const int64_t S = c->getCutStart();
    const int64_t D = slide->getKeepTime().getTime();
    const int64_t B = slide->getBeginTime().getTime();
    // The source's length; 0 when it cannot be read (its resource missing).
    const int64_t F = show->getAudioItemSourceTime(static_cast<int>(index));
    if (cutType == 1) {
        int64_t N;
        if (isPlus) {
            N = D + d;
        } else {
            if (D < d + kMinimumMs)
                d = D - kMinimumMs;
            N = D - d;
        }
        // A known source caps the end. With F 50,000,000, S 10,000,000 and N 4500 the cut would
        // end at 55,000,000, so N drops to (F - S) / 10,000 = 4000.
        if (F > 0 && F < S + N * kTicksPerMs)
            N = (F - S) * 1000 / 10000000;
        if (N < kMinimumMs)
            return false;
        c->setIsCut(true);
        c->setCutEnd(S + N * kTicksPerMs);
        slide->setKeepTime(LVTime(N));
    } else if (isPlus) {
        // Moving the start outward is bounded by the sound before the cut and by the timeline's 0.
        // With S 3,000,000, B 200 and d 500, d becomes 300, then 200. Begin falls by d while the
        // duration grows by d, so the clip's end stays put.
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
        // The start may come no nearer than 100 ms to the cut's end: with E - S 5,000,000 and d
        // 450, d becomes 500 - 100 = 400. With no room left, d is 0 or less and the trim is
        // refused below.
        if (E - S < (d + kMinimumMs) * kTicksPerMs)
            d = (E - S) / kTicksPerMs - kMinimumMs;
        if (d <= 0 || D - d < kMinimumMs)
            return false;
        c->setCutStart(S + d * kTicksPerMs);
        slide->setBeginTime(LVTime(B + d));
        slide->setKeepTime(LVTime(D - d));
    }
    show->resetAudioTrack();
    return true;
}

} // namespace LVSlideEdits

void LVMoveSelectedSlides(CLVSlideshow* show, COVSelector& selection, int slot)
{
    LVEditGuard guard(show);
    selection.sort(0);
    for (int j = 0; j < selection.getSelectCount(); ++j) {
        const int s = selection.getSelectByIndex(j);
        // Taking out a slide that stands before the slot shifts the slot down by one: moving 1 to
        // slot 4 puts it at index 3. The slot then steps past the placed slide, so the next one
        // lands behind it.
        if (s < slot)
            --slot;
        show->moveSlideToIndex(s, slot, LV_TRACK_VIDEO);
        selection.changeSelectForMove(s, slot);
        ++slot;
    }
}
