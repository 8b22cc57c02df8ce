#include "LVSlideshowRenderer.h"

#include "CLVColorSlide.h"
#include "CLVPictrueSlide.h"
#include "CLVSlideshow.h"
#include "COVAudioEditDecode.h"
#include "COVAudioMixer.h"
#include "COVAudioMixerItem.h"
#include "COVImageDecode.h"
#include "CSeguelo.h"
#include "CSegueloDecode.h"
#include "CSegueloFactory.h"
#include "LVResourceSupport.h"
#include "OVCodecs/OVWaitCancel.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

int64_t ticksOf(LVTime t)
{
    return LVTime::msToTicks(t.getTime());
}

QImage blackPicture(int width, int height)
{
    QImage img(width, height, QImage::Format_RGBX8888);
    img.fill(Qt::black);
    return img;
}

std::mutex g_soundHookMutex;
std::function<void()> g_soundHook;
std::atomic<bool> g_haveSoundHook{false};

} // namespace

#define LOCKED std::lock_guard<std::recursive_mutex> guard(*m_lock)

LVSlideshowRenderer::LVSlideshowRenderer(CLVSlideshow& show, COVAudioMixer* sound)
    : m_show(&show)
    , m_lock(show.m_lock)
    , m_sound(sound)
{
    LOCKED;
    m_frameRate = show.m_frameRate;
    if (!m_sound) {
        m_ownSound.reset(show.copyOfMusic());
        m_sound = m_ownSound.get();
    }
    show.m_renderers->push_back(this);
}

std::unique_ptr<LVSlideshowRenderer> LVSlideshowRenderer::frozen(const CLVSlideshow& show)
{
    std::shared_ptr<CLVSlideshow> copy = show.frozenCopy();
    // Nothing edits the copy: its own music is this renderer's sound.
    auto renderer = std::make_unique<LVSlideshowRenderer>(*copy, &copy->m_mixer);
    renderer->m_frozen = std::move(copy);
    return renderer;
}

void LVSlideshowRenderer::setSoundHandedOutHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(g_soundHookMutex);
    g_haveSoundHook = static_cast<bool>(hook);
    g_soundHook = std::move(hook);
}

LVSlideshowRenderer::~LVSlideshowRenderer()
{
    LOCKED;
    if (m_show) {
        auto& list = *m_show->m_renderers;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    dropInner();
    delete m_retired;
    m_retired = nullptr;
}

IOVDecoderInterface* LVSlideshowRenderer::Clone()
{
    LOCKED;
    if (!m_show)
        return nullptr;
    auto* copy = new LVSlideshowRenderer(*m_show);
    copy->m_frozen = m_frozen;
    copy->m_width = m_width;
    copy->m_height = m_height;
    copy->m_frameSize = m_frameSize;
    copy->m_pixelAspect = m_pixelAspect;
    copy->m_viewSize = m_viewSize;
    copy->m_exportSized = m_exportSized;
    return copy;
}

bool LVSlideshowRenderer::ready() const
{
    return m_show != nullptr;
}

const COVList& LVSlideshowRenderer::pictureTrack() const
{
    return *m_show->m_videoTrack;
}

void LVSlideshowRenderer::giveBackLent()
{
    if (m_lent)
        m_lent->SetTimestamp(m_lentStamp);
    m_lent = nullptr;
}

void LVSlideshowRenderer::dropInner()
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

// ---- Edits of the document ------------------------------------------------

void LVSlideshowRenderer::picturesChanged()
{
    LOCKED;
    m_pictures.clear();
    // A load of the show stretches the sound to the show's length; the show's
    // length is that of its pictures or its music, not the stretched one.
    if (m_ownSound && m_show)
        m_ownSound->setLength(m_show->m_musicLength);
}

void LVSlideshowRenderer::slideGoing(const CLVSlide* slide)
{
    LOCKED;
    if (slide == m_current) {
        dropInner();
        m_current = nullptr;
        m_inTransition = false;
        m_nextIsTransition = false;
        m_seekOffset = -1;
    }
    m_pictures.forget(slide);
}

void LVSlideshowRenderer::musicChanged()
{
    LOCKED;
    if (!m_ownSound || !m_show)
        return;
    // The new music goes on from where this renderer's sound was. The old
    // one's frame may still be read by the consumer: it lives until the next
    // pull (a second edit before that replaces a sound nobody has pulled).
    if (!m_retiredSound)
        m_retiredSound = std::move(m_ownSound);
    m_ownSound.reset(m_show->copyOfMusic());
    m_sound = m_ownSound.get();
    m_sound->setLength(std::max(m_sound->GetFileLength(), m_totalLength));
    m_sound->StartDecoder();
    m_sound->SeekMediaFile(m_soundTime);
}

void LVSlideshowRenderer::showGone()
{
    LOCKED;
    dropInner();
    m_current = nullptr;
    m_pictures.clear();
    if (!m_ownSound)
        m_sound = nullptr;
    m_show = nullptr;
}

// ---- Lengths and sound ------------------------------------------------------

int64_t LVSlideshowRenderer::videoLengthLocked() const
{
    return m_show ? ticksOf(m_show->getTrackKeepTime(LV_TRACK_VIDEO)) : 0;
}

int64_t LVSlideshowRenderer::fileLengthLocked() const
{
    return std::min(std::max(m_sound ? m_sound->GetFileLength() : 0, videoLengthLocked()), OV_MAX_STORED_TICKS);
}

int64_t LVSlideshowRenderer::GetVideoLength()
{
    LOCKED;
    return videoLengthLocked();
}

int64_t LVSlideshowRenderer::GetAudioLength()
{
    LOCKED;
    return m_sound ? m_sound->GetFileLength() : 0;
}

int64_t LVSlideshowRenderer::GetFileLength()
{
    LOCKED;
    return fileLengthLocked();
}

bool LVSlideshowRenderer::VideoStreamValidate()
{
    LOCKED;
    m_totalLength = fileLengthLocked();
    return true;
}

bool LVSlideshowRenderer::AudioStreamValidate()
{
    LOCKED;
    if (m_sound)
        m_sound->setLength(fileLengthLocked());
    return true;
}

COVAudioFrame* LVSlideshowRenderer::GetNextAudioFrame()
{
    COVAudioFrame* f = nullptr;
    {
        LOCKED;
        m_retiredSound.reset();
        if (!m_sound)
            return nullptr;
        f = m_sound->GetNextAudioFrame();
        if (f)
            m_soundTime = f->GetTimestamp();
    }
    if (f && g_haveSoundHook) {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(g_soundHookMutex);
            hook = g_soundHook;
        }
        if (hook)
            hook();
    }
    return f;
}

int64_t LVSlideshowRenderer::frameDuration() const
{
    return static_cast<int64_t>(10000000.0 / m_frameRate);
}

bool LVSlideshowRenderer::StartDecoder()
{
    {
        LOCKED;
        m_totalLength = fileLengthLocked();
        if (m_sound) {
            m_sound->setLength(m_totalLength);
            m_sound->StartDecoder();
        }
        m_soundTime = 0;
        seekLocked(0);
    }
    WaitForNextVideoFrame();
    return true;
}

// ---- Frame size -------------------------------------------------------------

int LVSlideshowRenderer::GetVideoCodecWidth()
{
    LOCKED;
    return m_width;
}

int LVSlideshowRenderer::GetVideoCodecHeight()
{
    LOCKED;
    return m_height;
}

void LVSlideshowRenderer::setFrameSize(QSize size, double displayAspect)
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

double LVSlideshowRenderer::getPixelAspect() const
{
    LOCKED;
    return m_pixelAspect;
}

void LVSlideshowRenderer::setStandardFrameSize()
{
    LOCKED;
    m_exportSized = true;
    LVSlidePicturesAhead::sizeExportWorkers(720, 480);
    applyFrameSizeLocked(QSize(1920, 1080), QSize(720, 480));
}

void LVSlideshowRenderer::setViewFrameSize(QSize size)
{
    LOCKED;
    m_viewSize = size.isValid() && !size.isEmpty() ? size : QSize();
    if (!m_exportSized)
        resetFrameSize();
}

void LVSlideshowRenderer::resetFrameSize()
{
    LOCKED;
    m_exportSized = false;
    if (m_viewSize.isValid())
        applyFrameSizeLocked(m_viewSize, m_viewSize);
    else
        applyFrameSizeLocked(QSize(1920, 1080), QSize(720, 480));
}

void LVSlideshowRenderer::applyFrameSizeLocked(QSize decode, QSize render, double pixelAspect)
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

QSize LVSlideshowRenderer::getFrameSize() const
{
    LOCKED;
    return m_frameSize;
}

// ---- Pictures ahead ---------------------------------------------------------

void LVSlideshowRenderer::dropPicturesAhead()
{
    LOCKED;
    m_pictures.clear();
}

int LVSlideshowRenderer::picturesAheadCount() const
{
    LOCKED;
    return m_pictures.count();
}

std::vector<std::string> LVSlideshowRenderer::unreadablePictures() const
{
    LOCKED;
    return m_unreadable;
}

std::vector<std::string> LVSlideshowRenderer::unreadableSongs() const
{
    LOCKED;
    std::vector<std::string> names;
    if (!m_show)
        return names;
    auto add = [&names](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    for (const std::string& name : m_show->m_silentSongs)
        add(name);
    // Own sound is a clone of the show's mixer: the same items in the same places.
    const int count = m_sound ? m_sound->getItemCount() : 0;
    for (int i = 0; i < count && i < static_cast<int>(m_show->m_mixerSongs.size()); ++i) {
        COVAudioMixerItem* item = m_sound->getItem(i);
        const auto* clip = item ? dynamic_cast<const COVAudioEditDecode*>(item->getDecode()) : nullptr;
        if (clip && clip->isUnreadable())
            add(m_show->m_mixerSongs[static_cast<size_t>(i)].name);
    }
    return names;
}

std::vector<std::string> LVSlideshowRenderer::songsNotReadToEnd() const
{
    LOCKED;
    std::vector<std::string> names;
    if (!m_show)
        return names;
    const int count = m_sound ? m_sound->getItemCount() : 0;
    for (int i = 0; i < count && i < static_cast<int>(m_show->m_mixerSongs.size()); ++i) {
        COVAudioMixerItem* item = m_sound->getItem(i);
        const auto* clip = item ? dynamic_cast<const COVAudioEditDecode*>(item->getDecode()) : nullptr;
        const auto& [name, awaitsMeasure] = m_show->m_mixerSongs[static_cast<size_t>(i)];
        // A clip placed with a guessed length may run past its song's sound,
        // but its song stopping at a failed read is still named: that song
        // is never measured while its reads fail.
        const bool failed = clip && clip->IsAudioReadFailed();
        if (item && item->isReadShort() && (!awaitsMeasure || failed) && !(clip && clip->isUnreadable())
            && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

LVPictureSizes LVSlideshowRenderer::pictureSizes() const
{
    return LVPictureSizes{m_frameSize, QSize(m_width, m_height), m_pixelAspect, m_exportSized};
}

std::shared_future<QImage> LVSlideshowRenderer::requestAhead(int index)
{
    return m_pictures.request(pictureTrack(), m_show->m_library, index, pictureSizes());
}

void LVSlideshowRenderer::scheduleAhead(int from)
{
    m_pictures.schedule(pictureTrack(), m_show->m_library, from, pictureSizes());
}

std::shared_future<QImage> LVSlideshowRenderer::notReady(int index)
{
    return m_pictures.notReady(pictureTrack(), m_show->m_library, index, pictureSizes());
}

std::shared_future<QImage> LVSlideshowRenderer::pictureNeededSoon()
{
    if (!ready())
        return {};
    const int count = pictureTrack().GetCount();
    if (!m_show->m_library || m_index >= count)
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

void LVSlideshowRenderer::WaitForNextVideoFrame()
{
    for (;;) {
        std::shared_future<QImage> late;
        {
            LOCKED;
            late = pictureNeededSoon();
        }
        if (!late.valid() || !OVWaitCancel::wait(late))
            return;
    }
}

// ---- Composition ------------------------------------------------------------

QImage LVSlideshowRenderer::editedPicture(int index)
{
    auto* slide = static_cast<CLVPictrueSlide*>(pictureTrack().GetObject(index));
    if (!slide)
        return QImage();
    if (slide->getType() == LV_RESOURCE_COLOR)
        return static_cast<CLVColorSlide*>(slide)->getColorImage(QSize(m_width, m_height));
    std::shared_future<QImage> picture = requestAhead(index);
    const QImage edited = picture.valid() ? picture.get() : QImage();
    if (edited.isNull()) {
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR: slide %d of \"%s\" has no picture (resource \"%s\"); it shows black.", index,
                              m_show->getName(), slide->getID() ? slide->getID() : "");
        CLVResource* r = m_show->m_library ? m_show->m_library->getResourceByID(slide->getID()) : nullptr;
        const char* name = r && r->getContext() && r->getContext()->getName() ? r->getContext()->getName() : slide->getID();
        const std::string said = name ? name : "";
        if (std::find(m_unreadable.begin(), m_unreadable.end(), said) == m_unreadable.end())
            m_unreadable.push_back(said);
    }
    return edited;
}

IOVDecoderInterface* LVSlideshowRenderer::makeSlideSource(int index, CLVPictrueSlide* slide)
{
    // A slide whose picture is missing shows black for its time rather than
    // ending the video early.
    auto* src = new COVImageDecode(editedPicture(index), QSize(m_width, m_height));
    src->setVideoFrameRate(m_frameRate);
    src->setKeepLength(ticksOf(slide->getKeepTime()));
    src->setIsUseSingeFrame(true);
    return src;
}

IOVDecoderInterface* LVSlideshowRenderer::makeTransitionSource(int index, CLVPictrueSlide* slide)
{
    CLVRcLibrary* library = m_show->m_library;
    QImage a = editedPicture(index);
    QImage b;
    if (index + 1 < pictureTrack().GetCount()) {
        b = editedPicture(index + 1);
    } else if (library) {
        if (CLVResource* black = library->getResourceByID(LV_BLACK_ID))
            b = black->getContext() ? black->getContext()->getThumbnail().copy() : QImage();
    }
    // Missing pictures are black, never the catalogue's demo pictures.
    if (a.isNull())
        a = blackPicture(m_width, m_height);
    if (b.isNull())
        b = blackPicture(m_width, m_height);

    std::string name;
    const char* id = slide->getTransitionID();
    if (library) {
        if (CLVResource* r = library->getResourceByID(id)) {
            if (auto* decode = dynamic_cast<CSegueloDecode*>(r->getResourceObject()))
                if (decode->getTransition())
                    name = decode->getTransition()->getTransitionName();
        }
    }
    if (name.empty()) {
        const int idx = LVTransitionCatalogueIndex(id);
        name = CSegueloFactory::GetTransitionFactory()->getTransitionNameByIndex(
            idx >= 0 && idx < CSegueloFactory::kCount ? idx : 0);
    }
    auto* src = new CSegueloDecode(name.c_str(), a, b, m_width, m_height);
    src->setLength(ticksOf(slide->getTsKeepTime()));
    src->setFramerate(m_frameRate);
    return src;
}

bool LVSlideshowRenderer::SeekMediaFile(int64_t t)
{
    seekLocked(t);
    // Playback starts right after a seek: its pictures are ready first,
    // waited for outside the lock.
    WaitForNextVideoFrame();
    return true;
}

void LVSlideshowRenderer::seekLocked(int64_t t)
{
    LOCKED;
    if (m_sound)
        m_sound->SeekMediaFile(t);
    m_soundTime = t;
    m_currentTime = t;
    m_output.SetTimestamp(t);
    m_haveLastStamp = false;
    if (ready())
        placeAt(t);
}

void LVSlideshowRenderer::placeAt(int64_t t)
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
    const COVList& track = pictureTrack();
    const int n = track.GetCount();
    int found = -1;
    for (int i = 0; i < n; ++i) {
        auto* s = static_cast<CLVPictrueSlide*>(track.GetObject(i));
        const int64_t start = ticksOf(s->getBeginTime());
        if (start <= t && t < start + ticksOf(s->getSlideKeepTime())) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        auto* s = static_cast<CLVPictrueSlide*>(track.GetObject(found));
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

bool LVSlideshowRenderer::passOverSpentPart()
{
    if (!m_haveLastStamp || m_seekOffset >= 0)
        return false;
    if (m_nextIsTransition) {
        if (!m_current || ticksOf(m_current->getTsBeginTime()) + ticksOf(m_current->getTsKeepTime()) > m_lastStamp)
            return false;
        m_nextIsTransition = false;
        m_inTransition = false;
        ++m_index;
        return true;
    }
    auto* slide = static_cast<CLVPictrueSlide*>(pictureTrack().GetObject(m_index));
    if (!slide || ticksOf(slide->getBeginTime()) + ticksOf(slide->getKeepTime()) > m_lastStamp)
        return false;
    m_current = slide;
    m_inTransition = false;
    if (slide->hasTransition() && slide->getTsKeepTime().getTime() > 0)
        m_nextIsTransition = true;
    else
        ++m_index;
    return true;
}

COVVideoFrame* LVSlideshowRenderer::freshBlack(COVVideoFrame& frame)
{
    COVVideoFrame black(m_width, m_height, OV_PIX_FMT_RGB32);
    frame.CopyFrame(&black);
    return &frame;
}

COVVideoFrame* LVSlideshowRenderer::nextFrameUnfiltered()
{
    delete m_retired;
    m_retired = nullptr;
    if (!ready())
        return nullptr;
    const COVList& track = pictureTrack();
    const int count = track.GetCount();
    if (count == 0 && !CLVSlideshow::isDVDCreate())
        return nullptr;
    if (!m_show->m_library)
        return nullptr;
    const int64_t d = frameDuration();
    COVVideoFrame* result = nullptr;

    while (m_index < count) {
        if (!m_inner && passOverSpentPart())
            continue;
        if (!m_inner) {
            // Every part made moves the pictures ahead on, a transition out of
            // a slide that shows no frame of its own too: what lies behind goes.
            scheduleAhead(m_index);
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
                m_current = static_cast<CLVPictrueSlide*>(track.GetObject(m_index));
                m_inner = makeSlideSource(m_index, m_current);
            }
            const int64_t base = m_inTransition ? ticksOf(m_current->getTsBeginTime()) : ticksOf(m_current->getBeginTime());
            if (seeked) {
                m_inner->SeekMediaFile(m_seekOffset);
                m_seekOffset = -1;
            } else if (m_haveLastStamp && base < m_lastStamp) {
                // It starts before the last frame handed out (it overlaps
                // the part before): it goes on from the frame after that one.
                m_inner->SeekMediaFile(m_lastStamp + d - base);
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

    if (CLVSlideshow::isConverted()) {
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

COVVideoFrame* LVSlideshowRenderer::GetNextVideoFrame()
{
    std::unique_lock<std::recursive_mutex> guard(*m_lock);
    for (;;) {
        const int64_t limit = std::max(m_totalLength, videoLengthLocked());
        COVVideoFrame* f = nextFrameUnfiltered();
        if (!f && m_waitFor.valid()) {
            // Edits and audio pulls go on while the picture is made.
            std::shared_future<QImage> late = std::move(m_waitFor);
            m_waitFor = {};
            guard.unlock();
            const bool came = OVWaitCancel::wait(late);
            guard.lock();
            // Given up: the next pull looks for the picture again.
            if (!came)
                return nullptr;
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
            m_index = ready() ? pictureTrack().GetCount() : 0;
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
