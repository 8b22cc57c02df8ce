#include "CLVSlideshow.h"

#include "CSegueloDecode.h"
#include "CSegueloFactory.h"
#include "CSeguelo.h"
#include "CLVPictrueRcContext.h"
#include "COVImageDecode.h"
#include "LVResourceSupport.h"
#include "ModelXml.h"
#include "Retouvo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

std::atomic<bool> g_isConverted{false};
std::atomic<bool> g_isDVDCreate{false};

int64_t ticksOf(LVTime t)
{
    return LVTime::msToTicks(t.getTime());
}

bool sameText(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// The transition catalogue index of a resource ID "1001".."1012", or -1.
int catalogueIndexOf(const char* id)
{
    const int index = LVTransitionCatalogueIndex(id);
    return index < CSegueloFactory::kCount ? index : -1;
}

QImage blackPicture(int width, int height)
{
    QImage img(width, height, QImage::Format_RGBX8888);
    img.fill(Qt::black);
    return img;
}

} // namespace

#define LOCKED std::lock_guard<std::recursive_mutex> guard(*m_lock)

CLVSlideshow::CLVSlideshow()
    : m_lock(std::make_shared<std::recursive_mutex>())
    , m_videoTrack(new COVList)
    , m_audioTrack(new COVList)
    , m_ownsTracks(true)
{
}

CLVSlideshow::CLVSlideshow(const CLVSlideshow& other)
    : COVOwnSource()
    , m_lock(other.m_lock)
    , m_videoTrack(other.m_videoTrack)
    , m_audioTrack(other.m_audioTrack)
    , m_ownsTracks(false)
    , m_name(other.m_name)
    , m_thumbnailID(other.m_thumbnailID)
    , m_library(other.m_library)
    , m_frameRate(other.m_frameRate)
{
}

CLVSlideshow::~CLVSlideshow()
{
    LOCKED;
    dropInner();
    delete m_retired;
    m_retired = nullptr;
    if (m_ownsTracks) {
        delete m_videoTrack;
        delete m_audioTrack;
    }
}

void CLVSlideshow::giveBackLent()
{
    if (m_lent)
        m_lent->SetTimestamp(m_lentStamp);
    m_lent = nullptr;
}

void CLVSlideshow::dropInner()
{
    // The consumer may still be reading the frame it was lent (an edit on
    // the main thread can come between its pull and its use): the source
    // that owns it lives until the next pull.
    if (m_lent) {
        delete m_retired;
        m_retired = m_inner;
    } else {
        delete m_inner;
    }
    m_lent = nullptr;
    m_inner = nullptr;
}

void CLVSlideshow::setIsConverted(bool on) { g_isConverted = on; }
bool CLVSlideshow::isConverted() { return g_isConverted; }
void CLVSlideshow::setIsDVDCreate(bool on) { g_isDVDCreate = on; }
bool CLVSlideshow::isDVDCreate() { return g_isDVDCreate; }

bool CLVSlideshow::setName(const char* name)
{
    LOCKED;
    if (!name) {
        m_name.clear();
        return false;
    }
    m_name = OVUtf8Cut(name, 254);
    return true;
}

void CLVSlideshow::setRcLibrar(CLVRcLibrary* library)
{
    LOCKED;
    m_library = library;
}

COVList* CLVSlideshow::track(int type) const
{
    if (type == LV_TRACK_VIDEO)
        return m_videoTrack;
    if (type == LV_TRACK_AUDIO)
        return m_audioTrack;
    return nullptr;
}

int CLVSlideshow::getSlideCountByTrackType(int type) const
{
    LOCKED;
    COVList* t = track(type);
    return t ? t->GetCount() : 0;
}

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

bool CLVSlideshow::addSlide(CLVSlide* slide, int type)
{
    if (!slide)
        return false;
    LOCKED;
    if (type == LV_TRACK_AUDIO) {
        m_audioTrack->AddObject(slide);
        resetAudioTrackLocked();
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
    if (!t || index < 0 || index > t->GetCount())
        return false;
    t->InsertObject(slide, static_cast<int>(index));
    resetAudioTrackLocked();
    resetVideoStartTimeLocked();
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
    if (doomed == m_current) {
        dropInner();
        m_current = nullptr;
        m_inTransition = false;
        m_nextIsTransition = false;
        m_seekOffset = -1;
    }
    m_pictures.forget(doomed);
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

void CLVSlideshow::resetVideoStartTimeLocked()
{
    // Any edit of the track may change what the coming pictures are.
    m_pictures.clear();
    int64_t running = 0;
    bool found = false;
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
    if (m_thumbnailFixed && !found)
        m_thumbnailFixed = false;
    // A load of the show stretches the sound to the show's length; the show's
    // length is that of its pictures or its music, not the stretched one.
    m_mixer.setLength(m_musicLength);
}

void CLVSlideshow::resetAudioTrack()
{
    LOCKED;
    resetAudioTrackLocked();
}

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
    if (n == 1)
        static_cast<CLVMusicSlide*>(m_audioTrack->GetObject(0))->setTrackIndex(0);
    loadAudioTrack();
}

void CLVSlideshow::loadAudioTrack()
{
    LOCKED;
    m_mixer.clearAudioItem();
    m_musicLength = 0;
    if (!m_library)
        return;
    for (int i = 0; i < m_audioTrack->GetCount(); ++i) {
        auto* s = static_cast<CLVMusicSlide*>(m_audioTrack->GetObject(i));
        CLVResource* r = m_library->getResourceByID(s->getID());
        if (!r)
            continue;
        IOVDecoderInterface* source = r->getResourceObject();
        if (!source) {
            COVObject::LogMessage(OV_LOG_WARNING, "ZOR: music \"%s\" cannot be opened; the clip stays silent.", s->getID());
            continue;
        }
        m_mixer.addAudioItemForEdit(source, true, *s->getMusicContext(), ticksOf(s->getBeginTime()),
                                    ticksOf(s->getKeepTime()));
    }
    m_musicLength = m_mixer.GetFileLength();
}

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
    int highest = 0;
    for (int i = 0; i < m_audioTrack->GetCount(); ++i)
        highest = std::max(highest, static_cast<CLVMusicSlide*>(m_audioTrack->GetObject(i))->getTrackIndex());
    return highest + 1;
}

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
    if (s->getType() == LV_RESOURCE_COLOR)
        return static_cast<CLVColorSlide*>(s)->getColorImage();
    if (s->getType() != LV_RESOURCE_PICTURE || !m_library)
        return QImage();
    CLVResource* r = m_library->getResourceByID(s->getID());
    return (r && r->getContext()) ? r->getContext()->getThumbnail() : QImage();
}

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

bool CLVSlideshow::isUseResource(const CLVResource* resource) const
{
    if (!resource || !resource->getID())
        return false;
    LOCKED;
    if (resource->getType() == LV_RESOURCE_PICTURE) {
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
    bool found = false;
    for (int i = 0; i < m_videoTrack->GetCount();) {
        auto* s = static_cast<CLVSlide*>(m_videoTrack->GetObject(i));
        if (s->getType() == LV_RESOURCE_PICTURE && !m_library->getResourceByID(s->getID())) {
            removeSlideByIndex(i, LV_TRACK_VIDEO);
            changed = true;
            continue;
        }
        if (s->getType() == LV_RESOURCE_PICTURE && m_thumbnailFixed && sameText(m_thumbnailID.c_str(), s->getID()))
            found = true;
        ++i;
    }
    if (m_thumbnailFixed && !found) {
        m_thumbnailID.clear();
        m_thumbnailFixed = false;
    }
    for (int i = 0; i < m_audioTrack->GetCount();) {
        auto* s = static_cast<CLVSlide*>(m_audioTrack->GetObject(i));
        if (!m_library->getResourceByID(s->getID())) {
            m_audioTrack->DeleteObject(i);
            changed = true;
            continue;
        }
        ++i;
    }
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
    if (m_thumbnailID != LV_COLOR_RESOURCE_ID)
        m_thumbnailColorSlide = nullptr;
}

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
    const int thumbIndex = m_thumbnailColorSlide ? m_videoTrack->IndexOfObject(m_thumbnailColorSlide) : -1;
    lvxml::set(element, "thumbnail_index", lvxml::fromInt(thumbIndex));
    lvxml::set(element, "thumbnail_fix", lvxml::fromInt(m_thumbnailFixed ? 1 : 0));
    for (COVList* t : {m_videoTrack, m_audioTrack}) {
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

bool CLVSlideshow::loadFromSlideShow(xmlNode* element)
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
        if (!slide->loadFromSlideShow(child)) {
            delete slide;
            continue;
        }
        if (auto* pic = dynamic_cast<CLVPictrueSlide*>(slide)) {
            // Only the catalogue's transitions exist; anything else falls back to the cross-fade.
            const char* ts = pic->getTransitionID();
            if (ts && std::strcmp(ts, LV_EMPTY_EFFECT_ID) != 0 && catalogueIndexOf(ts) < 0 && !isTransitionResource(ts)) {
                COVObject::LogMessage(OV_LOG_WARNING, "ZOR: unknown transition \"%s\"; the cross-fade is used instead.", ts);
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
    std::string v = lvxml::text(element, "thumbnail_id", &found);
    if (found)
        setThumbnailID(v.c_str());
    v = lvxml::text(element, "thumbnail_fix", &found);
    if (found)
        m_thumbnailFixed = lvxml::toInt(v) != 0;
    v = lvxml::text(element, "thumbnail_index", &found);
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

// ---- Rendering -------------------------------------------------------

int64_t CLVSlideshow::GetVideoLength()
{
    return ticksOf(getTrackKeepTime(LV_TRACK_VIDEO));
}

int64_t CLVSlideshow::GetAudioLength()
{
    LOCKED;
    return m_mixer.GetFileLength();
}

int64_t CLVSlideshow::GetFileLength()
{
    return std::max(GetAudioLength(), GetVideoLength());
}

bool CLVSlideshow::VideoStreamValidate()
{
    LOCKED;
    m_totalLength = GetFileLength();
    return true;
}

bool CLVSlideshow::AudioStreamValidate()
{
    LOCKED;
    m_mixer.setLength(GetFileLength());
    return true;
}

COVAudioFrame* CLVSlideshow::GetNextAudioFrame()
{
    LOCKED;
    return m_mixer.GetNextAudioFrame();
}

int64_t CLVSlideshow::frameDuration() const
{
    return static_cast<int64_t>(10000000.0 / m_frameRate);
}

bool CLVSlideshow::StartDecoder()
{
    {
        LOCKED;
        m_supplementTime = -1;
        m_totalLength = GetFileLength();
        m_mixer.setLength(m_totalLength);
        m_mixer.StartDecoder();
        seekLocked(0);
    }
    WaitForNextVideoFrame();
    return true;
}

void CLVSlideshow::setFrameSize(QSize size, double displayAspect)
{
    LOCKED;
    if (!size.isValid() || size.isEmpty())
        return;
    double pixelAspect = 1.0;
    if (displayAspect > 0 && std::isfinite(displayAspect)) {
        pixelAspect = displayAspect * size.height() / size.width();
        // A display shape that is the frame's own: square pixels, exactly.
        if (std::abs(pixelAspect - 1.0) < 1e-6)
            pixelAspect = 1.0;
    }
    m_exportSized = true;
    LVSlidePicturesAhead::sizeExportWorkers(size.width(), size.height());
    applyFrameSizeLocked(size, size, pixelAspect);
}

double CLVSlideshow::getPixelAspect() const
{
    LOCKED;
    return m_pixelAspect;
}

void CLVSlideshow::setStandardFrameSize()
{
    LOCKED;
    m_exportSized = true;
    LVSlidePicturesAhead::sizeExportWorkers(720, 480);
    applyFrameSizeLocked(QSize(1920, 1080), QSize(720, 480));
}

void CLVSlideshow::setViewFrameSize(QSize size)
{
    LOCKED;
    m_viewSize = size.isValid() && !size.isEmpty() ? size : QSize();
    if (!m_exportSized)
        resetFrameSize();
}

void CLVSlideshow::resetFrameSize()
{
    LOCKED;
    m_exportSized = false;
    if (m_viewSize.isValid())
        applyFrameSizeLocked(m_viewSize, m_viewSize);
    else
        applyFrameSizeLocked(QSize(1920, 1080), QSize(720, 480));
}

void CLVSlideshow::applyFrameSizeLocked(QSize decode, QSize render, double pixelAspect)
{
    const bool newFrames = render.width() != m_width || render.height() != m_height || pixelAspect != m_pixelAspect;
    if (!newFrames && decode == m_frameSize)
        return;
    m_frameSize = decode;
    m_pixelAspect = pixelAspect;
    m_width = render.width();
    m_height = render.height();
    m_pictures.clear();
    if (newFrames && m_inner) {
        // The part being played is made again at the new size, from the
        // frame after the last one handed out; the sound goes on untouched.
        const int64_t next = m_currentTime + frameDuration();
        dropInner();
        placeAt(next);
    }
}

QSize CLVSlideshow::getFrameSize() const
{
    LOCKED;
    return m_frameSize;
}

void CLVSlideshow::dropPicturesAhead()
{
    LOCKED;
    m_pictures.clear();
}

int CLVSlideshow::picturesAheadCount() const
{
    LOCKED;
    return m_pictures.count();
}

void CLVSlideshow::stopAheadWorkers() { LVSlidePicturesAhead::stopWorkers(); }

void CLVSlideshow::setAheadDecodeHook(std::function<void(const std::string&)> hook)
{
    LVSlidePicturesAhead::setDecodeHook(std::move(hook));
}

LVPictureSizes CLVSlideshow::pictureSizes() const
{
    return LVPictureSizes{m_frameSize, QSize(m_width, m_height), m_pixelAspect, m_exportSized};
}

std::shared_future<QImage> CLVSlideshow::requestAhead(int index)
{
    return m_pictures.request(*m_videoTrack, m_library, index, pictureSizes());
}

void CLVSlideshow::scheduleAhead(int from)
{
    m_pictures.schedule(*m_videoTrack, m_library, from, pictureSizes());
}

std::shared_future<QImage> CLVSlideshow::notReady(int index)
{
    return m_pictures.notReady(*m_videoTrack, m_library, index, pictureSizes());
}

std::shared_future<QImage> CLVSlideshow::pictureNeededSoon()
{
    const int count = m_videoTrack->GetCount();
    if (!m_library || m_index >= count)
        return {};
    if (!m_inner) {
        std::shared_future<QImage> late = notReady(m_index);
        if (!late.valid() && m_nextIsTransition && m_index + 1 < count)
            late = notReady(m_index + 1);
        return late;
    }
    if (!m_current || m_index + 1 >= count)
        return {};
    // Close to the end of the current part, what follows needs the next slide.
    const int64_t end = m_inTransition ? ticksOf(m_current->getTsBeginTime()) + ticksOf(m_current->getTsKeepTime())
                                       : ticksOf(m_current->getBeginTime()) + ticksOf(m_current->getKeepTime());
    if (m_currentTime + 2 * frameDuration() < end)
        return {};
    return notReady(m_index + 1);
}

void CLVSlideshow::WaitForNextVideoFrame()
{
    for (;;) {
        std::shared_future<QImage> late;
        {
            LOCKED;
            late = pictureNeededSoon();
        }
        if (!late.valid())
            return;
        late.wait();
    }
}

QImage CLVSlideshow::editedPicture(int index)
{
    auto* slide = static_cast<CLVPictrueSlide*>(m_videoTrack->GetObject(index));
    if (!slide)
        return QImage();
    if (slide->getType() == LV_RESOURCE_COLOR)
        return static_cast<CLVColorSlide*>(slide)->getColorImage(QSize(m_width, m_height));
    std::shared_future<QImage> picture = requestAhead(index);
    const QImage edited = picture.valid() ? picture.get() : QImage();
    if (edited.isNull())
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR: slide %d of \"%s\" has no picture (resource \"%s\"); it shows black.", index,
                              m_name.c_str(), slide->getID() ? slide->getID() : "");
    return edited;
}

IOVDecoderInterface* CLVSlideshow::makeSlideSource(int index, CLVPictrueSlide* slide)
{
    // A slide whose picture is missing shows black for its time rather than
    // ending the video early.
    auto* src = new COVImageDecode(editedPicture(index), QSize(m_width, m_height));
    src->setVideoFrameRate(m_frameRate);
    src->setKeepLength(ticksOf(slide->getKeepTime()));
    src->setIsUseSingeFrame(true);
    return src;
}

IOVDecoderInterface* CLVSlideshow::makeTransitionSource(int index, CLVPictrueSlide* slide)
{
    QImage a = editedPicture(index);
    QImage b;
    if (index + 1 < m_videoTrack->GetCount()) {
        b = editedPicture(index + 1);
    } else if (m_library) {
        if (CLVResource* black = m_library->getResourceByID(LV_BLACK_ID))
            b = black->getContext() ? black->getContext()->getThumbnail().copy() : QImage();
    }
    // Missing pictures are black, never the catalogue's demo pictures.
    if (a.isNull())
        a = blackPicture(m_width, m_height);
    if (b.isNull())
        b = blackPicture(m_width, m_height);

    std::string name;
    const char* id = slide->getTransitionID();
    if (m_library) {
        if (CLVResource* r = m_library->getResourceByID(id)) {
            if (auto* decode = dynamic_cast<CSegueloDecode*>(r->getResourceObject()))
                if (decode->getTransition())
                    name = decode->getTransition()->getTransitionName();
        }
    }
    if (name.empty()) {
        const int idx = catalogueIndexOf(id);
        name = CSegueloFactory::GetTransitionFactory()->getTransitionNameByIndex(idx >= 0 ? idx : 0);
    }
    auto* src = new CSegueloDecode(name.c_str(), a, b, m_width, m_height);
    src->setLength(ticksOf(slide->getTsKeepTime()));
    src->setFramerate(m_frameRate);
    return src;
}

bool CLVSlideshow::SeekMediaFile(int64_t t)
{
    seekLocked(t);
    // Playback starts right after a seek: its pictures are ready first,
    // waited for outside the lock.
    WaitForNextVideoFrame();
    return true;
}

void CLVSlideshow::seekLocked(int64_t t)
{
    LOCKED;
    m_mixer.SeekMediaFile(t);
    m_currentTime = t;
    m_output.SetTimestamp(t);
    m_haveLastStamp = false;
    placeAt(t);
}

void CLVSlideshow::placeAt(int64_t t)
{
    m_nextIsTransition = false;
    m_waitFor = {};
    m_seekOffset = -1;
    if (t == 0 && m_inner) {
        dropInner();
        m_index = 0;
        m_current = nullptr;
        m_inTransition = false;
        return;
    }
    dropInner();
    m_current = nullptr;
    m_inTransition = false;
    const int n = m_videoTrack->GetCount();
    int found = -1;
    for (int i = 0; i < n; ++i) {
        auto* s = static_cast<CLVPictrueSlide*>(m_videoTrack->GetObject(i));
        const int64_t start = ticksOf(s->getBeginTime());
        if (start <= t && t < start + ticksOf(s->getSlideKeepTime())) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        auto* s = static_cast<CLVPictrueSlide*>(m_videoTrack->GetObject(found));
        m_index = found;
        m_current = s;
        const int64_t start = ticksOf(s->getBeginTime());
        const int64_t keep = ticksOf(s->getKeepTime());
        // The source is made by the next pull, which waits for its pictures
        // outside the lock; the seek itself never waits for a decode.
        scheduleAhead(found);
        m_nextIsTransition = t >= start + keep;
        m_seekOffset = m_nextIsTransition ? t - (start + keep) : t - start;
    } else {
        // Past the end: no stale slide may show later.
        m_index = n;
    }
    m_blackTail = false;
}

COVVideoFrame* CLVSlideshow::freshBlack(COVVideoFrame& frame)
{
    COVVideoFrame black(m_width, m_height, OV_PIX_FMT_RGB32);
    frame.CopyFrame(&black);
    return &frame;
}

COVVideoFrame* CLVSlideshow::nextFrameUnfiltered()
{
    delete m_retired;
    m_retired = nullptr;
    const int count = m_videoTrack->GetCount();
    if (count == 0 && !isDVDCreate())
        return nullptr;
    if (!m_library)
        return nullptr;
    const int64_t d = frameDuration();
    COVVideoFrame* result = nullptr;

    while (m_index < count) {
        if (!m_inner) {
            // A picture still being made is waited for by the caller,
            // outside the lock; nothing has changed here meanwhile.
            std::shared_future<QImage> late = notReady(m_index);
            if (!late.valid() && m_nextIsTransition && m_index + 1 < count)
                late = notReady(m_index + 1);
            if (late.valid()) {
                m_waitFor = late;
                return nullptr;
            }
            const bool seeked = m_seekOffset >= 0;
            if (m_nextIsTransition) {
                m_nextIsTransition = false;
                m_inner = makeTransitionSource(m_index, m_current);
                m_inTransition = true;
            } else {
                m_current = static_cast<CLVPictrueSlide*>(m_videoTrack->GetObject(m_index));
                scheduleAhead(m_index);
                m_inner = makeSlideSource(m_index, m_current);
            }
            if (seeked) {
                m_inner->SeekMediaFile(m_seekOffset);
                m_seekOffset = -1;
            } else if (m_inTransition || m_index != 0) {
                // Its first frame is the last one of the part before.
                if (COVVideoFrame* dropped = m_inner->GetNextVideoFrame())
                    dropped->SignalSemaSucceed();
            }
        }
        giveBackLent();
        if (COVVideoFrame* f = m_inner->GetNextVideoFrame()) {
            // Handed on without a copy, stamped in show time; the part's own
            // stamp goes back before its source pulls again.
            const int64_t base = m_inTransition ? ticksOf(m_current->getTsBeginTime()) : ticksOf(m_current->getBeginTime());
            m_lent = f;
            m_lentStamp = f->GetTimestamp();
            f->SetTimestamp(base + m_lentStamp);
            m_currentTime = f->GetTimestamp();
            result = f;
            break;
        }
        dropInner();
        if (!m_inTransition && m_current->getTsKeepTime().getTime() > 0 && m_current->hasTransition()) {
            m_nextIsTransition = true;
            continue;
        }
        m_inTransition = false;
        ++m_index;
    }
    if (result)
        return result;

    if (isConverted()) {
        if (!m_blackPrepared || m_currentTime <= 30000000.0 / m_frameRate) {
            freshBlack(m_black);
            m_blackPrepared = true;
        }
    } else if (m_blackPrepared) {
        freshBlack(m_black);
        m_blackPrepared = false;
    }
    if (m_black.IsEmpty() || m_black.GetFrameWidth() != m_width || m_black.GetFrameHeight() != m_height)
        freshBlack(m_black);

    if (m_index >= count && m_totalLength > m_currentTime) {
        m_inTransition = false;
        if (m_blackTail)
            m_currentTime += d;
        else
            m_blackTail = true;
        m_black.SetTimestamp(m_currentTime);
        return &m_black;
    }
    // The old end frame 27 frames after the last one is left out: a frame
    // past the length would make every consumer's file longer than the show.
    m_inTransition = false;
    m_index = 0;
    m_current = nullptr;
    m_pictures.clear(); // played to the end: the memory returns
    return nullptr;
}

COVVideoFrame* CLVSlideshow::GetNextVideoFrame()
{
    std::unique_lock<std::recursive_mutex> guard(*m_lock);
    for (;;) {
        const int64_t limit = std::max(m_totalLength, GetVideoLength());
        COVVideoFrame* f = nextFrameUnfiltered();
        if (!f && m_waitFor.valid()) {
            // Edits and audio pulls go on while the picture is made.
            std::shared_future<QImage> late = std::move(m_waitFor);
            m_waitFor = {};
            guard.unlock();
            late.wait();
            guard.lock();
            continue;
        }
        if (!f) {
            m_haveLastStamp = false;
            return nullptr;
        }
        // No frame lies past the length. Stamps only grow, so the first one
        // past it ends the show: the parts a long slide or transition adds
        // beyond the bound of a show are never rendered.
        if (f->GetTimestamp() > limit) {
            f->SignalSemaSucceed();
            giveBackLent();
            dropInner();
            m_index = m_videoTrack->GetCount();
            m_blackTail = false;
            continue;
        }
        if (m_haveLastStamp && f->GetTimestamp() <= m_lastStamp) {
            f->SignalSemaSucceed();
            continue;
        }
        m_haveLastStamp = true;
        m_lastStamp = f->GetTimestamp();
        return f;
    }
}
