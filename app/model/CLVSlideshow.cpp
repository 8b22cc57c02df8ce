/*
 * Edits, saves and plays a show made of a video track and an audio track, whose slides name
 * library resources by ID. After an edit the reset functions work out start times or music lanes,
 * refill the mixer and tell the renderers what changed. Views made with the copy constructor share
 * the tracks, the lock and the list of renderers, but have a mixer and a renderer of their own;
 * frozenCopy duplicates the slides instead. Music whose length is not yet measured is watched for,
 * and followMeasuredMusic fits the clips once the measures are known.
 */
#include "CLVSlideshow.h"

#include "CSegueloFactory.h"
#include "CLVPictrueRcContext.h"
#include "LVClipsWithinSound.h"
#include "LVMeasureLandings.h"
#include "LVResourceSupport.h"
#include "ModelXml.h"

#include <OVCodecs/OVMediaHead.h>
#include <OVCodecs/OVSoundMeasure.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

namespace {

// These two flags belong to the whole process, not to one show, and are atomic because they are
// read and set without a show's lock.
std::atomic<bool> g_isConverted{false};
std::atomic<bool> g_isDVDCreate{false};

int64_t ticksOf(LVTime t)
{
    return LVTime::msToTicks(t.getTime());
}

// Null equals nothing, not even another null, so a slide without an ID never matches a resource or
// the thumbnail.
bool sameText(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// The transition catalogue index of a resource ID "1001".."1012", or -1.
int catalogueIndexOf(const char* id)
{
    // An index at or above kCount becomes -1 as well, so callers need only test for a negative
    // result.
    const int index = LVTransitionCatalogueIndex(id);
    return index < CSegueloFactory::kCount ? index : -1;
}

} // namespace

// Declares a local guard, so the lock is held to the end of the enclosing scope. The mutex has to
// be recursive, since locked methods call others that lock again, as getThumbnail does with
// getThumbnailID.
#define LOCKED std::lock_guard<std::recursive_mutex> guard(*m_lock)

CLVSlideshow::CLVSlideshow()
    : m_lock(std::make_shared<std::recursive_mutex>())
    , m_renderers(std::make_shared<std::vector<LVSlideshowRenderer*>>())
    , m_videoTrack(std::make_shared<COVList>())
    , m_audioTrack(std::make_shared<COVList>())
{
    m_renderer = std::make_unique<LVSlideshowRenderer>(*this, &m_mixer);
    // The preview plays this mix: its songs are opened on a worker, and a
    // clip due before its song is open is silent until it is.
    m_mixer.setOpenAhead(OVOpenAhead::Live);
}

// Makes another view of the same show, not another show: a slide added or removed through one view
// is gone or there in the other. The name, thumbnail ID, library and frame rate are copied, so
// later changes to them stay with the view they were made on.
CLVSlideshow::CLVSlideshow(const CLVSlideshow& other)
    : COVOwnSource()
    , m_lock(other.m_lock)
    , m_renderers(other.m_renderers)
    , m_videoTrack(other.m_videoTrack)
    , m_audioTrack(other.m_audioTrack)
    , m_name(other.m_name)
    , m_thumbnailID(other.m_thumbnailID)
    , m_library(other.m_library)
    , m_frameRate(other.m_frameRate)
{
    m_renderer = std::make_unique<LVSlideshowRenderer>(*this, &m_mixer);
    // The preview plays this mix: its songs are opened on a worker, and a
    // clip due before its song is open is silent until it is.
    m_mixer.setOpenAhead(OVOpenAhead::Live);
}

CLVSlideshow::~CLVSlideshow()
{
    // The guard ends with this body, before the members are destroyed, so the mutex still exists
    // when it is unlocked.
    LOCKED;
    // Renderers still alive (an export's) render nothing from now on.
    auto& list = *m_renderers;
    // The list is shared by the views, so only renderers that draw this one are told and taken
    // out. erase returns the next position, which is why the iterator advances only in the other
    // branch.
    for (auto it = list.begin(); it != list.end();) {
        if ((*it)->slideshow() == this) {
            (*it)->showGone();
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    // The renderer was given the address of m_mixer, so it goes here, while the mixer still
    // exists.
    m_renderer.reset();
    // The tracks go with the last view of them, under the lock all views share.
    m_videoTrack.reset();
    m_audioTrack.reset();
}

void CLVSlideshow::setIsConverted(bool on) { g_isConverted = on; }
bool CLVSlideshow::isConverted() { return g_isConverted; }
void CLVSlideshow::setIsDVDCreate(bool on) { g_isDVDCreate = on; }
bool CLVSlideshow::isDVDCreate() { return g_isDVDCreate; }

bool CLVSlideshow::setName(const char* name)
{
    LOCKED;
    // Null empties the name and still returns false, unlike a slide's setID, which keeps the old
    // text.
    if (!name) {
        m_name.clear();
        return false;
    }
    m_name = OVUtf8Cut(name, 254);
    return true;
}

// Asks for the measures of clips already on the track but does not refill the mixer. Without a
// library loadAudioTrack adds no music, so clips placed earlier reach the mix at the next audio
// reset or load.
void CLVSlideshow::setRcLibrar(CLVRcLibrary* library)
{
    LOCKED;
    m_library = library;
    askForMeasuresLocked();
}

// Takes no lock itself, so the caller must hold it while using the list. An unknown type gives
// null, which callers have to check for.
COVList* CLVSlideshow::track(int type) const
{
    if (type == LV_TRACK_VIDEO)
        return m_videoTrack.get();
    if (type == LV_TRACK_AUDIO)
        return m_audioTrack.get();
    return nullptr;
}

int CLVSlideshow::getSlideCountByTrackType(int type) const
{
    LOCKED;
    COVList* t = track(type);
    return t ? t->GetCount() : 0;
}

// The slide still belongs to the track. The pointer outlives the lock taken here, so it is good
// only until the slide is removed.
CLVSlide* CLVSlideshow::getSlideByIndex(int index, int type) const
{
    LOCKED;
    COVList* t = track(type);
    return t ? static_cast<CLVSlide*>(t->GetObject(index)) : nullptr;
}

int CLVSlideshow::getSlideIndex(const CLVSlide* slide, int type) const
{
    LOCKED;
    COVList* t = track(type);
    return (t && slide) ? t->IndexOfObject(slide) : -1;
}

// The track takes the slide over only when this returns true; after false it is still the caller's
// to delete. A music clip brings new lanes, a new mix and a request for its measure, while a
// picture only moves start times.
bool CLVSlideshow::addSlide(CLVSlide* slide, int type)
{
    if (!slide)
        return false;
    LOCKED;
    if (type == LV_TRACK_AUDIO) {
        m_audioTrack->AddObject(slide);
        resetAudioTrackLocked();
        askForMeasuresLocked();
        return true;
    }
    if (type == LV_TRACK_VIDEO) {
        m_videoTrack->AddObject(slide);
        resetVideoStartTimeLocked();
        return true;
    }
    return false;
}

bool CLVSlideshow::InsertSlide(CLVSlide* slide, long index, int type)
{
    if (!slide)
        return false;
    LOCKED;
    COVList* t = track(type);
    // An index equal to the count is allowed and appends: a track of three slides takes 0 to 3. On
    // false the slide stays the caller's.
    if (!t || index < 0 || index > t->GetCount())
        return false;
    t->InsertObject(slide, static_cast<int>(index));
    resetAudioTrackLocked();
    resetVideoStartTimeLocked();
    if (type == LV_TRACK_AUDIO)
        askForMeasuresLocked();
    return true;
}

bool CLVSlideshow::removeSlideByIndex(long index, int type)
{
    LOCKED;
    COVList* t = track(type);
    if (!t || index < 0 || index >= t->GetCount())
        return false;
    const CLVSlide* doomed = static_cast<CLVSlide*>(t->GetObject(static_cast<int>(index)));
    // Nothing may keep pointing at a slide that is about to go.
    if (doomed == m_thumbnailColorSlide)
        m_thumbnailColorSlide = nullptr;
    for (LVSlideshowRenderer* renderer : *m_renderers)
        renderer->slideGoing(doomed);
    t->DeleteObject(static_cast<int>(index));
    resetVideoStartTimeLocked();
    resetAudioTrackLocked();
    return true;
}

bool CLVSlideshow::moveSlideToIndex(int from, int to, int type)
{
    LOCKED;
    if (type == LV_TRACK_VIDEO) {
        const bool ok = m_videoTrack->MoveObjectToIndex(from, to);
        resetVideoStartTimeLocked();
        return ok;
    }
    // A music clip keeps the begin time it was given, so a new order needs no new start times.
    // Lanes and mix are not remade here.
    return m_audioTrack->MoveObjectToIndex(from, to);
}

bool CLVSlideshow::moveSlidesToIndex(const int* indices, int count, int to, int type)
{
    LOCKED;
    if (type == LV_TRACK_VIDEO) {
        const bool ok = m_videoTrack->MoveObjectsToIndex(indices, count, to);
        resetVideoStartTimeLocked();
        return ok;
    }
    return m_audioTrack->MoveObjectsToIndex(indices, count, to);
}

bool CLVSlideshow::exchangeSlideIndex(long i, long j, int type)
{
    LOCKED;
    COVList* t = track(type);
    // Equal indices are refused like those out of range, so false can also mean there was nothing
    // to exchange.
    if (i == j || i < 0 || j < 0 || !t || i >= t->GetCount() || j >= t->GetCount())
        return false;
    t->ExchangeObject(static_cast<int>(i), static_cast<int>(j));
    resetVideoStartTimeLocked();
    return true;
}

void CLVSlideshow::resetVideoStartTime()
{
    LOCKED;
    resetVideoStartTimeLocked();
}

// Lays the pictures end to end, with a slide's transition following its keep time. A slide kept
// 5000 ms with a 1000 ms transition begins at 0, its transition at 5000 and the next slide at
// 6000. The running time stops at LVTime::kMaxMs, so slides beyond that bound all start there. The
// caller holds the lock.
void CLVSlideshow::resetVideoStartTimeLocked()
{
    int64_t running = 0;
    bool found = false;
    // getThumbnailID can change the thumbnail: one that is not fixed follows the first slide, so a
    // new order is picked up here. The text is copied because the pointer may lead into
    // m_thumbnailID.
    const std::string thumb = getThumbnailID();
    for (int i = 0; i < m_videoTrack->GetCount(); ++i) {
        auto* s = static_cast<CLVPictrueSlide*>(m_videoTrack->GetObject(i));
        s->setBeginTime(LVTime(running));
        running = std::min(running + s->getKeepTime().getTime(), LVTime::kMaxMs);
        if (s->hasTransition()) {
            s->setTsBeginTime(LVTime(running));
            running = std::min(running + s->getTsKeepTime().getTime(), LVTime::kMaxMs);
        }
        if (sameText(thumb.c_str(), s->getID()))
            found = true;
    }
    // A fixed thumbnail whose ID no slide carries any more loses its fixed mark, and the next
    // getThumbnailID falls back to the first slide.
    if (m_thumbnailFixed && !found)
        m_thumbnailFixed = false;
    // A load of the show stretches the sound to the show's length; the show's
    // length is that of its pictures or its music, not the stretched one.
    m_mixer.setLength(m_musicLength);
    // Any edit of the track may change what the coming pictures are.
    for (LVSlideshowRenderer* renderer : *m_renderers)
        renderer->picturesChanged();
}

void CLVSlideshow::resetAudioTrack()
{
    LOCKED;
    resetAudioTrackLocked();
}

// Gives overlapping music clips different lanes. The first pass puts the clips on lane 0, and a
// later clip that crosses an earlier one on the same lane moves to the lane after it. With three
// clips that all overlap, the first pushes the other two to lane 1, then the second pushes the
// third to lane 2. A third clip that overlaps only the second stays on lane 0. The mixer is
// refilled at the end.
void CLVSlideshow::resetAudioTrackLocked()
{
    const int n = m_audioTrack->GetCount();
    for (int i = 0; i < n; ++i) {
        auto* a = static_cast<CLVMusicSlide*>(m_audioTrack->GetObject(i));
        for (int j = i + 1; j < n; ++j) {
            auto* b = static_cast<CLVMusicSlide*>(m_audioTrack->GetObject(j));
            if (i == 0) {
                a->setTrackIndex(0);
                b->setTrackIndex(0);
            }
            if (isBothAudioSlideTimeCross(a, b))
                b->setTrackIndex(a->getTrackIndex() + 1);
        }
    }
    // A single clip never reaches the inner loop, so its lane is set here; it may still hold one
    // from when it had neighbours.
    if (n == 1)
        static_cast<CLVMusicSlide*>(m_audioTrack->GetObject(0))->setTrackIndex(0);
    loadAudioTrack();
}

// Empties the mixer and fills it again from the audio track, so it can be called any number of
// times. A clip whose resource is not in the library is passed over; one whose decoder cannot be
// made is logged and named in m_silentSongs.
void CLVSlideshow::loadAudioTrack()
{
    LOCKED;
    m_mixer.clearAudioItem();
    m_mixerSongs.clear();
    m_silentSongs.clear();
    m_musicLength = 0;
    for (int i = 0; m_library && i < m_audioTrack->GetCount(); ++i) {
        auto* s = static_cast<CLVMusicSlide*>(m_audioTrack->GetObject(i));
        CLVResource* r = m_library->getResourceByID(s->getID());
        if (!r)
            continue;
        // The name is for lists people read, so the resource's ID stands in when its context has
        // no name.
        const char* name = r->getContext() && r->getContext()->getName() ? r->getContext()->getName() : s->getID();
        IOVDecoderInterface* source = r->getResourceObject();
        if (!source) {
            COVObject::LogMessage(OV_LOG_WARNING, "ZOR: music \"%s\" cannot be opened; the clip stays silent.", s->getID());
            m_silentSongs.emplace_back(name ? name : "");
            continue;
        }
        m_mixer.addAudioItemForEdit(source, true, *s->getMusicContext(), ticksOf(s->getBeginTime()),
                                    ticksOf(s->getKeepTime()));
        // Added in step with the mixer item above, and only for clips that got a decoder, so the
        // order of m_mixerSongs follows the mix and not the track's indices.
        m_mixerSongs.push_back({name ? name : "", s->lengthAwaitsMeasure()});
    }
    // Music placed at the bound of a time plays no further than it: a show is
    // never longer than the longest time a document holds.
    m_musicLength = std::min<int64_t>(m_mixer.GetFileLength(), OV_MAX_STORED_TICKS);
    m_mixer.setLength(m_musicLength);
    for (LVSlideshowRenderer* renderer : *m_renderers)
        renderer->musicChanged();
}

// Pictures lie end to end, so the last one gives the length. Music clips may start anywhere, so
// the latest end is searched for: clips of 0 to 9000 and 2000 to 5000 ms give 9000, though the
// second starts last.
LVTime CLVSlideshow::getTrackKeepTime(int type) const
{
    LOCKED;
    if (type == LV_TRACK_VIDEO) {
        const int n = m_videoTrack->GetCount();
        if (n == 0)
            return LVTime();
        auto* last = static_cast<CLVSlide*>(m_videoTrack->GetObject(n - 1));
        return LVTime(last->getBeginTime().getTime() + last->getSlideKeepTime().getTime());
    }
    if (type == LV_TRACK_AUDIO) {
        int64_t end = 0;
        for (int i = 0; i < m_audioTrack->GetCount(); ++i) {
            auto* s = static_cast<CLVSlide*>(m_audioTrack->GetObject(i));
            end = std::max(end, s->getBeginTime().getTime() + s->getSlideKeepTime().getTime());
        }
        return LVTime(end);
    }
    return LVTime();
}

LVTime CLVSlideshow::getKeepTime()
{
    return LVTime(LVTime::ticksToMs(GetFileLength()));
}

int CLVSlideshow::getAudioTrackCount() const
{
    LOCKED;
    // Lanes count from 0, so the result is one more than the highest, and an empty track still
    // counts as one lane.
    int highest = 0;
    for (int i = 0; i < m_audioTrack->GetCount(); ++i)
        highest = std::max(highest, static_cast<CLVMusicSlide*>(m_audioTrack->GetObject(i))->getTrackIndex());
    return highest + 1;
}

// Only clips on the same lane can cross, which is what lets resetAudioTrackLocked settle a pair by
// moving one of them. Clips that merely touch do not cross: one from 0 kept 3000 ms and one
// starting at 3000 compare 3000 > 3000, which is false.
bool CLVSlideshow::isBothAudioSlideTimeCross(const CLVMusicSlide* a, const CLVMusicSlide* b) const
{
    if (!a || !b || a->getTrackIndex() != b->getTrackIndex())
        return false;
    const int64_t as = a->getBeginTime().getTime(), bs = b->getBeginTime().getTime();
    if (as <= bs && a->getKeepTime().getTime() > bs - as)
        return true;
    if (bs <= as && b->getKeepTime().getTime() > as - bs)
        return true;
    return false;
}

// Both ends of a slide count as inside it, so a time exactly on a border gives the earlier slide.
// A time on no slide gives -1, as does a show without a library.
int CLVSlideshow::getTransitionInsetIndexByTime(LVTime t) const
{
    LOCKED;
    if (!m_library)
        return -1;
    for (int i = 0; i < m_videoTrack->GetCount(); ++i) {
        auto* s = static_cast<CLVSlide*>(m_videoTrack->GetObject(i));
        const int64_t b = s->getBeginTime().getTime();
        if (b <= t.getTime() && t.getTime() <= b + s->getSlideKeepTime().getTime())
            return i;
    }
    return -1;
}

// Finds where a dropped slide goes: before the slide under the time in its first half, after it in
// its second. For a first slide of 6000 ms, 3000 gives 0 and 3001 gives 1. A time on no slide
// gives 0.
int CLVSlideshow::getVideoSlideInsetIndexByTime(LVTime t) const
{
    LOCKED;
    if (!m_library)
        return 0;
    for (int i = 0; i < m_videoTrack->GetCount(); ++i) {
        auto* s = static_cast<CLVSlide*>(m_videoTrack->GetObject(i));
        const int64_t b = s->getBeginTime().getTime();
        const int64_t span = s->getSlideKeepTime().getTime();
        if (b <= t.getTime() && t.getTime() <= b + span)
            return t.getTime() > b + span / 2 ? i + 1 : i;
    }
    return 0;
}

const char* CLVSlideshow::getSlideSourceNameByIndex(int index, int type) const
{
    LOCKED;
    CLVSlide* s = getSlideByIndex(index, type);
    if (!s || !m_library)
        return nullptr;
    CLVResource* r = m_library->getResourceByID(s->getID());
    return (r && r->getContext()) ? r->getContext()->getName() : nullptr;
}

QImage CLVSlideshow::getVideoSlideThumbnail(int index) const
{
    LOCKED;
    CLVSlide* s = getSlideByIndex(index, LV_TRACK_VIDEO);
    if (!s)
        return QImage();
    // A colour slide makes its own image, so it is answered before a library is needed.
    if (s->getType() == LV_RESOURCE_COLOR)
        return static_cast<CLVColorSlide*>(s)->getColorImage();
    if (s->getType() != LV_RESOURCE_PICTURE || !m_library)
        return QImage();
    CLVResource* r = m_library->getResourceByID(s->getID());
    return (r && r->getContext()) ? r->getContext()->getThumbnail() : QImage();
}

// Gives the length the decoder reports for the song, not the clip's keep time. Asking may make the
// decoder, since getResourceObject does so on first use; 0 means there is no slide, library,
// resource or decoder.
int64_t CLVSlideshow::getAudioItemSourceTime(int index) const
{
    LOCKED;
    CLVSlide* s = getSlideByIndex(index, LV_TRACK_AUDIO);
    if (!s || !m_library)
        return 0;
    CLVResource* r = m_library->getResourceByID(s->getID());
    IOVDecoderInterface* obj = r ? r->getResourceObject() : nullptr;
    return obj ? obj->GetAudioLength() : 0;
}

// Has the songs of clips that still wait for their length watched, by file path. It runs when a
// library is set, when music is added and after a load; followMeasuredMusic later takes up the
// results. The caller holds the lock.
void CLVSlideshow::askForMeasuresLocked()
{
    for (int i = 0; m_library && i < m_audioTrack->GetCount(); ++i) {
        auto* s = static_cast<CLVMusicSlide*>(m_audioTrack->GetObject(i));
        CLVResource* r = s->lengthAwaitsMeasure() ? m_library->getResourceByID(s->getID()) : nullptr;
        if (r && r->getContext())
            LVMeasureLandings::shared().watch(r->getContext()->fullPath());
    }
}

// Returns the song's measured length, or 0 with one of two meanings. With *unusable false the
// measure or the head is not known yet and the clip should go on waiting; with true no length will
// come and waiting can end. The caller holds the lock.
int64_t CLVSlideshow::measuredSoundLocked(const CLVMusicSlide* slide, bool* unusable) const
{
    *unusable = false;
    CLVResource* r = m_library ? m_library->getResourceByID(slide->getID()) : nullptr;
    const std::string path = r && r->getContext() ? r->getContext()->fullPath() : std::string();
    OVSoundMeasure sound;
    if (path.empty() || !OVKnownSound(path.c_str(), &sound))
        return 0;
    if (!sound.valid) {
        *unusable = true;
        return 0;
    }
    // With its head the decoder knows which stream plays; a song of one
    // stream is that stream's length without it.
    const bool headKnown = OVKnownMediaHead(path.c_str());
    IOVDecoderInterface* source = headKnown ? r->getResourceObject() : nullptr;
    const int64_t played = source ? source->GetAudioLength() : 0;
    if (played > 0)
        return played;
    // Reached when the decoder gave no length or was not asked. A single stream leaves no doubt
    // about which one plays. Otherwise a known head means the decoder had its chance, so the song
    // is unusable; an unknown head means asking again later.
    if (sound.lengths.size() == 1)
        return sound.lengths.begin()->second;
    *unusable = headKnown;
    return 0;
}

// Fits clips to the real length of their songs once it is known and returns how many changed. The
// clips are copied into spans, LVBringClipsWithinSound works on those, and the results are written
// back to the slides. It can be called repeatedly: with no clip waiting it returns 0 at once.
int CLVSlideshow::followMeasuredMusic()
{
    LOCKED;
    if (!musicAwaitsMeasure())
        return 0;
    const int n = m_audioTrack->GetCount();
    // Entry i stands for clip i of the track in both loops, which holds because the lock is kept
    // from the first loop to the last.
    std::vector<LVClipSpan> spans(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto* s = static_cast<CLVMusicSlide*>(m_audioTrack->GetObject(i));
        const COVAudioEditContext* c = s->getMusicContext();
        LVClipSpan& span = spans[static_cast<size_t>(i)];
        span = {s->getBeginTime().getTime(), s->getKeepTime().getTime(), c->getCutStart(), c->getCutEnd(),
                s->lengthAwaitsMeasure(), s->placedCutEnd(), 0};
        // Clips that do not wait are in the list too, with a sound of 0, but are not looked up.
        if (!span.waits)
            continue;
        bool unusable = false;
        span.sound = measuredSoundLocked(s, &unusable);
        if (unusable) {
            // Its decoder fails from now on and says why; the clip stays as it is.
            s->setLengthMeasured();
            span.waits = false;
        }
    }
    const int changed = LVBringClipsWithinSound(spans);
    for (int i = 0; i < n; ++i) {
        auto* s = static_cast<CLVMusicSlide*>(m_audioTrack->GetObject(i));
        const LVClipSpan& span = spans[static_cast<size_t>(i)];
        COVAudioEditContext* c = s->getMusicContext();
        s->setBeginTime(LVTime(span.beginMs));
        s->setKeepTime(LVTime(span.keepMs));
        if (c->getCutEnd() != span.cutEnd)
            c->setCutEnd(span.cutEnd);
        if (c->getCutStart() != span.cutStart)
            c->setCutStart(span.cutStart);
        // Marks the clip as settled so that later calls leave it out. A clip whose span still
        // waits keeps its mark and gets another try at the next call.
        if (!span.waits)
            s->setLengthMeasured();
    }
    // Moved or shortened clips may overlap differently, so lanes and mix are remade, but only if
    // something changed, since that empties the mixer.
    if (changed > 0)
        resetAudioTrackLocked();
    return changed;
}

bool CLVSlideshow::musicAwaitsMeasure() const
{
    LOCKED;
    for (int i = 0; i < m_audioTrack->GetCount(); ++i)
        if (static_cast<const CLVMusicSlide*>(m_audioTrack->GetObject(i))->lengthAwaitsMeasure())
            return true;
    return false;
}

bool CLVSlideshow::isUseResource(const CLVResource* resource) const
{
    // The ID is compared with a std::string below, which must not be done with a null pointer.
    if (!resource || !resource->getID())
        return false;
    LOCKED;
    if (resource->getType() == LV_RESOURCE_PICTURE) {
        // Being the show's thumbnail counts as use even when no slide shows the picture.
        if (m_thumbnailID == resource->getID())
            return true;
        for (int i = 0; i < m_videoTrack->GetCount(); ++i) {
            auto* s = static_cast<CLVSlide*>(m_videoTrack->GetObject(i));
            if (s->getType() == LV_RESOURCE_PICTURE && sameText(s->getID(), resource->getID()))
                return true;
        }
        return false;
    }
    if (resource->getType() == LV_RESOURCE_MUSIC) {
        for (int i = 0; i < m_audioTrack->GetCount(); ++i)
            if (sameText(static_cast<CLVSlide*>(m_audioTrack->GetObject(i))->getID(), resource->getID()))
                return true;
    }
    return false;
}

// Drops the slides whose resources are no longer in the library and returns whether that, or a
// lost fixed thumbnail, changed the show. Without a library nothing is touched, as otherwise every
// picture would count as gone.
bool CLVSlideshow::updateSlide()
{
    LOCKED;
    if (!m_library)
        return false;
    bool changed = false;
    if (m_thumbnailFixed && m_thumbnailID != LV_COLOR_RESOURCE_ID && !m_library->getResourceByID(m_thumbnailID.c_str())) {
        m_thumbnailID.clear();
        m_thumbnailFixed = false;
        changed = true;
    }
    // One look at the library and one pass over each track, with the starts
    // and the music lanes made once at the end: a project of thousands of
    // slides whose pictures went opens as fast as one whose pictures are there.
    std::unordered_set<std::string> present;
    for (int i = 0; i < m_library->getResourceCount(); ++i)
        if (const CLVResource* r = m_library->getResourceByIndex(i); r && r->getID())
            present.insert(r->getID());
    // A slide without an ID can name no resource, so it counts as missing.
    const auto missing = [&present](const COVObject* o) {
        const char* id = static_cast<const CLVSlide*>(o)->getID();
        return !id || !present.count(id);
    };
    // Colour slides have no picture in the library to lose, so only slides of the picture type can
    // go.
    const auto gonePicture = [&missing](const COVObject* o) {
        return static_cast<const CLVSlide*>(o)->getType() == LV_RESOURCE_PICTURE && missing(o);
    };
    bool found = false;
    bool anyGone = false;
    for (int i = 0; i < m_videoTrack->GetCount(); ++i) {
        auto* s = static_cast<CLVSlide*>(m_videoTrack->GetObject(i));
        if (gonePicture(s)) {
            anyGone = true;
            // Nothing may keep pointing at a slide that is about to go.
            if (s == m_thumbnailColorSlide)
                m_thumbnailColorSlide = nullptr;
            // The renderers are told in this pass, while the slide still exists. DeleteObjects
            // below uses the same test, so the slides announced are the ones deleted.
            for (LVSlideshowRenderer* renderer : *m_renderers)
                renderer->slideGoing(s);
        } else if (s->getType() == LV_RESOURCE_PICTURE && m_thumbnailFixed && sameText(m_thumbnailID.c_str(), s->getID())) {
            found = true;
        }
    }
    if (anyGone) {
        m_videoTrack->DeleteObjects(gonePicture);
        changed = true;
    }
    if (m_thumbnailFixed && !found) {
        m_thumbnailID.clear();
        m_thumbnailFixed = false;
    }
    if (m_audioTrack->DeleteObjects(missing) > 0)
        changed = true;
    // Comes after the deletions so that starts close the gaps. It also renews a thumbnail cleared
    // above, because it calls getThumbnailID, which takes the first slide left.
    resetVideoStartTimeLocked();
    resetAudioTrackLocked();
    return changed;
}

void CLVSlideshow::setThumbnailID(const char* id)
{
    LOCKED;
    if (!id) {
        m_thumbnailID.clear();
        return;
    }
    m_thumbnailID = std::string(id).substr(0, 1023);
    // The slide pointer belongs to the colour ID; with any other ID it is dropped, and the
    // document then gets a thumbnail_index of -1.
    if (m_thumbnailID != LV_COLOR_RESOURCE_ID)
        m_thumbnailColorSlide = nullptr;
}

// Colour thumbnails share one ID, so the pointer is what tells which slide is meant. It is not
// owned: removeSlideByIndex and updateSlide clear it before they delete that slide.
void CLVSlideshow::setThumbnailForColorSlide(CLVColorSlide* slide)
{
    if (!slide)
        return;
    LOCKED;
    m_thumbnailID = LV_COLOR_RESOURCE_ID;
    m_thumbnailColorSlide = slide;
}

void CLVSlideshow::setEmptythumbnail()
{
    LOCKED;
    m_thumbnailID = LV_BLACK_ID;
}

// More than a getter: with slides on the track, a thumbnail that is not fixed, or has no ID, is
// set to the first slide and stored. With none, a fixed ID is returned as it is; otherwise the
// black picture's ID is returned without being stored. The pointer may lead into m_thumbnailID, so
// copy the text before anything changes it.
const char* CLVSlideshow::getThumbnailID()
{
    LOCKED;
    if (m_videoTrack->GetCount() == 0) {
        if (m_thumbnailFixed && !m_thumbnailID.empty())
            return m_thumbnailID.c_str();
        m_thumbnailFixed = false;
        return LV_BLACK_ID;
    }
    if (!m_thumbnailFixed || m_thumbnailID.empty()) {
        auto* first = static_cast<CLVSlide*>(m_videoTrack->GetObject(0));
        if (first->getType() == LV_RESOURCE_COLOR)
            setThumbnailForColorSlide(static_cast<CLVColorSlide*>(first));
        else
            setThumbnailID(first->getID());
    }
    return m_thumbnailID.c_str();
}

QImage CLVSlideshow::getThumbnail()
{
    LOCKED;
    // Has to come first, since this call may choose the colour slide that the next test reads.
    const std::string id = getThumbnailID();
    if (id == LV_COLOR_RESOURCE_ID)
        return m_thumbnailColorSlide ? m_thumbnailColorSlide->getColorImage() : QImage();
    if (!m_library)
        return QImage();
    CLVResource* r = m_library->getResourceByID(id.c_str());
    return (r && r->getContext()) ? r->getContext()->getThumbnail() : QImage();
}

QImage CLVSlideshow::getEmptyThumbnail() const
{
    LOCKED;
    if (!m_library)
        return QImage();
    CLVResource* r = m_library->getResourceByID(LV_BLACK_ID);
    return (r && r->getContext()) ? r->getContext()->getThumbnail() : QImage();
}

// ---- Project document -------------------------------------------------

bool CLVSlideshow::saveToSlideShow(xmlNode* element)
{
    if (!lvxml::nameIs(element, "Slideshow"))
        return false;
    LOCKED;
    lvxml::set(element, "name", m_name);
    lvxml::set(element, "thumbnail_id", getThumbnailID());
    // Read after getThumbnailID above, which may have just chosen or dropped the colour slide. The
    // shared colour ID cannot say which slide it is, so its place on the video track is stored, or
    // -1 for none.
    const int thumbIndex = m_thumbnailColorSlide ? m_videoTrack->IndexOfObject(m_thumbnailColorSlide) : -1;
    lvxml::set(element, "thumbnail_index", lvxml::fromInt(thumbIndex));
    lvxml::set(element, "thumbnail_fix", lvxml::fromInt(m_thumbnailFixed ? 1 : 0));
    // Both tracks go into one flat list of "Slide" elements, and loading sorts them out again by
    // type. A node not added to the tree belongs to nobody, so it is freed here.
    for (COVList* t : {m_videoTrack.get(), m_audioTrack.get()}) {
        for (int i = 0; i < t->GetCount(); ++i) {
            xmlNode* node = xmlNewNode(nullptr, BAD_CAST "Slide");
            if (static_cast<CLVSlide*>(t->GetObject(i))->saveToSlideShow(node))
                xmlAddChild(element, node);
            else
                xmlFreeNode(node);
        }
    }
    return true;
}

// Adds the document's slides to the tracks without emptying them first. If stop becomes true
// between two slides it returns false, leaving the slides read so far on the tracks with no
// starts, lanes or mix made for them.
bool CLVSlideshow::loadFromSlideShow(xmlNode* element, const std::atomic<bool>* stop)
{
    if (!lvxml::nameIs(element, "Slideshow"))
        return false;
    LOCKED;
    bool found = false;
    const std::string name = lvxml::text(element, "name", &found);
    if (found)
        setName(name.c_str());
    for (xmlNode* child = element->children; child; child = child->next) {
        if (!lvxml::nameIs(child, "Slide"))
            continue;
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        const std::string type = lvxml::text(child, "type");
        CLVSlide* slide = nullptr;
        if (type == "pic")
            slide = new CLVPictrueSlide;
        else if (type == "audio")
            slide = new CLVMusicSlide;
        else if (type == "color")
            slide = new CLVColorSlide;
        if (!slide)
            continue;
        // The track has not taken the slide yet, so one that fails to load is deleted here and the
        // rest of the document is still read.
        if (!slide->loadFromSlideShow(child)) {
            delete slide;
            continue;
        }
        if (auto* pic = dynamic_cast<CLVPictrueSlide*>(slide)) {
            // Only the catalogue's transitions exist; anything else falls back to the cross-fade.
            const char* ts = pic->getTransitionID();
            if (ts && std::strcmp(ts, LV_EMPTY_EFFECT_ID) != 0 && catalogueIndexOf(ts) < 0 && !isTransitionResource(ts)) {
                COVObject::LogMessage(OV_LOG_WARNING, "ZOR: unknown transition \"%s\"; the cross-fade is used instead.", ts);
                // The document's transition time is put back after the change of ID, so the
                // fallback lasts as long as the unknown transition would have and later slides
                // keep their places.
                const LVTime keep = pic->getTsKeepTime();
                pic->setTransitionID("1001");
                pic->setTsKeepTime(keep);
            }
        }
        if (slide->getType() == LV_RESOURCE_MUSIC)
            m_audioTrack->AddObject(slide);
        else
            m_videoTrack->AddObject(slide);
    }
    resetVideoStartTimeLocked();
    resetAudioTrackLocked();
    // A project saved before a song's measure came asks for it again.
    askForMeasuresLocked();
    // The thumbnail is read only now because the reset above, with nothing fixed yet, picks the
    // first slide and would overwrite it. The index also needs the video track filled.
    std::string v = lvxml::text(element, "thumbnail_id", &found);
    if (found)
        setThumbnailID(v.c_str());
    v = lvxml::text(element, "thumbnail_fix", &found);
    if (found)
        m_thumbnailFixed = lvxml::toInt(v) != 0;
    v = lvxml::text(element, "thumbnail_index", &found);
    // The reset may have chosen the first colour slide, so that choice is cleared and the stored
    // index decides. The range and type checks guard the cast: an index of -1, or one of a picture
    // slide, leaves no colour slide.
    m_thumbnailColorSlide = nullptr;
    if (found) {
        const int64_t idx = lvxml::toInt(v);
        if (idx >= 0 && idx < m_videoTrack->GetCount()) {
            auto* s = static_cast<CLVSlide*>(m_videoTrack->GetObject(static_cast<int>(idx)));
            if (s->getType() == LV_RESOURCE_COLOR)
                m_thumbnailColorSlide = static_cast<CLVColorSlide*>(s);
        }
    }
    return true;
}

bool CLVSlideshow::isTransitionResource(const char* id) const
{
    // A picture, a song or the black picture is not a transition, whatever its ID.
    CLVResource* r = m_library ? m_library->getResourceByID(id) : nullptr;
    return r && r->getType() == LV_RESOURCE_EFFECT;
}

// ---- Media source ------------------------------------------------------

bool CLVSlideshow::StartDecoder()
{
    {
        // The inner block ends this guard before the renderer is started.
        LOCKED;
        m_supplementTime = -1;
    }
    return m_renderer->StartDecoder();
}

void CLVSlideshow::stopAheadWorkers() { LVSlidePicturesAhead::stopWorkers(); }

void CLVSlideshow::setAheadDecodeHook(std::function<void(const std::string&)> hook)
{
    LVSlidePicturesAhead::setDecodeHook(std::move(hook));
}

// Makes a show that later edits of this one do not reach, though both still use the same library.
std::unique_ptr<CLVSlideshow> CLVSlideshow::frozenCopy() const
{
    // Built with the default constructor, not the copy constructor, since that one would share the
    // tracks and the lock.
    auto copy = std::make_unique<CLVSlideshow>();
    {
        LOCKED;
        copy->m_name = m_name;
        copy->m_thumbnailID = m_thumbnailID;
        copy->m_thumbnailFixed = m_thumbnailFixed;
        copy->m_library = m_library;
        copy->m_frameRate = m_frameRate;
        copy->m_sampleFormat = m_sampleFormat;
        copy->m_sampleRate = m_sampleRate;
        copy->m_channels = m_channels;
        // clone is virtual, so a slide is copied with the settings of its own kind.
        for (int i = 0; i < m_videoTrack->GetCount(); ++i)
            copy->m_videoTrack->AddObject(static_cast<CLVSlide*>(m_videoTrack->GetObject(i))->clone());
        for (int i = 0; i < m_audioTrack->GetCount(); ++i)
            copy->m_audioTrack->AddObject(static_cast<CLVSlide*>(m_audioTrack->GetObject(i))->clone());
    }
    // The slides keep their times; the music is made from the copies. An
    // export plays it: its songs are opened from now on, and a pull that
    // comes first waits for its song rather than lose any of it.
    copy->m_mixer.setOpenAhead(OVOpenAhead::Waited);
    // This show's guard has ended with the block above, so it can be edited while the copy's mix
    // is made. The songs must be in the mixer before openAhead can open them.
    copy->loadAudioTrack();
    copy->m_mixer.openAhead();
    return copy;
}

COVAudioMixer* CLVSlideshow::copyOfMusic() const
{
    auto* copy = static_cast<COVAudioMixer*>(const_cast<COVAudioMixer&>(m_mixer).Clone());
    // The mixer may have been stretched to the show's length, so the copy is set back to the
    // length of the music alone.
    copy->setLength(m_musicLength);
    // A consumer's own copy (a clone's, an export's) loses nothing: its pull
    // waits for a song still being opened.
    copy->setOpenAhead(OVOpenAhead::Waited);
    return copy;
}
