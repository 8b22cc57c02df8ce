/*
 * Implements a menu page that is both an editable layout and a media source for encoding. The
 * layout side keeps a background per aspect and owns lists of buttons and frames, which
 * combiningImage paints into one picture. The media side draws m_image into a single page frame
 * and hands that frame out again and again with a growing timestamp. Sound comes from a decoder
 * opened on the music path, or from generated silence when there is no path. Clone gives an
 * independent page through the copy constructor.
 */
#include "COVMenuTemplate.h"

#include "OVHandleImage.h"

#include "OVCodecs/OVResample.h"
#include "OVCoreLib/OVUtf8.h"
#include "OVUI/OVUIGeometry.h"

#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Times run at 10,000,000 ticks a second, so a video step is 0.04 s (25 frames a second) and a
// silent block is 0.1 s. The silent step must match the 0.1 used for the block size in
// resetAudioFrame.
constexpr int64_t kFrameTicks = 400000;
constexpr int64_t kSilenceTicks = 1000000;

// Gives null for a null list and for an object of another type, so callers test the result and
// skip such entries.
template <typename T>
T* itemAt(const COVList* list, int i)
{
    return list ? dynamic_cast<T*>(list->GetObject(i)) : nullptr;
}

} // namespace

// Only the 16:9 background exists at first; the 4:3 one is derived from it when needed. Both lists
// are made here and in the copy constructor, so the methods use them without a null test.
COVMenuTemplate::COVMenuTemplate(const COVRectEx& rect)
    : m_background16x9(std::make_unique<COVMenuBackground>(rect))
    , m_buttons(std::make_unique<COVList>())
    , m_frames(std::make_unique<COVList>())
{
}

COVMenuTemplate::COVMenuTemplate(const COVMenuTemplate& other)
    : COVMenuItem(other)
    , COVOwnSource(other)
    , m_image(other.m_image)
    , m_thumbnail(other.m_thumbnail)
    , m_rect(other.m_rect)
    , m_buttons(std::make_unique<COVList>())
    , m_frames(std::make_unique<COVList>())
    , m_framesPerPage(other.m_framesPerPage)
    , m_font(other.m_font)
    , m_fontRect(other.m_fontRect)
    , m_defaultDescribe(other.m_defaultDescribe)
    , m_category(other.m_category)
    , m_aspect(other.m_aspect)
    , m_norm(other.m_norm)
    , m_edited(other.m_edited)
    , m_noneMenu(other.m_noneMenu)
    , m_reloadFrame(other.m_reloadFrame)
{
    // The playing position (m_firstFrame, m_silenceClock, m_audioFrame) is not copied, so a clone
    // does not continue where the source page stands.
    std::memcpy(m_imageID, other.m_imageID, sizeof m_imageID);
    std::memcpy(m_describe, other.m_describe, sizeof m_describe);
    std::memcpy(m_audioName, other.m_audioName, sizeof m_audioName);
    if (other.m_background16x9)
        m_background16x9 = std::make_unique<COVMenuBackground>(*other.m_background16x9);
    if (other.m_background4x3)
        m_background4x3 = std::make_unique<COVMenuBackground>(*other.m_background4x3);
    // The elements are copied one by one, so editing the clone's buttons and frames leaves the
    // source page alone.
    setButton(other.m_buttons.get());
    setFrame(other.m_frames.get());
    // Made but not started: pages handed out for encoding hold no decoder, so
    // their clones open theirs on first use.
    if (other.m_decoder)
        m_decoder = std::make_unique<COVDecoder>(m_audioName);
    if (other.m_pageFrame) {
        // The clone gets its own frame, drawn again from the shared m_image, because playback
        // changes the frame's timestamp. The size comes from m_aspect, which the initializer list
        // has already copied.
        m_pageFrame = std::make_unique<COVVideoFrame>(static_cast<int>(getSYWidth()), static_cast<int>(getSYHeight()),
                                                      OV_PIX_FMT_RGB32);
        createImageForFrame(m_pageFrame.get());
    }
}

COVMenuTemplate::~COVMenuTemplate() = default;

void COVMenuTemplate::Clear()
{
    // Only the page's own two pictures go; the backgrounds, buttons, frames and page frame stay.
    m_thumbnail = QImage();
    m_image = QImage();
}

// The size follows the aspect alone and not m_norm: 852 by 480 for 16:9, 768 by 576 for 4:3.
// Another aspect gives all ones, which becomes -1 when callers cast it to int.
unsigned int COVMenuTemplate::getSYWidth() const
{
    if (m_aspect == OV_PIX_ASPECT_16X9)
        return 852;
    if (m_aspect == OV_PIX_ASPECT_4X3)
        return 768;
    return 0xFFFFFFFFu;
}

unsigned int COVMenuTemplate::getSYHeight() const
{
    if (m_aspect == OV_PIX_ASPECT_16X9)
        return 480;
    if (m_aspect == OV_PIX_ASPECT_4X3)
        return 576;
    return 0xFFFFFFFFu;
}

COVMenuFrame* COVMenuTemplate::frameAt(int i) const
{
    return itemAt<COVMenuFrame>(m_frames.get(), i);
}

COVMenuButton* COVMenuTemplate::buttonAt(int i) const
{
    return itemAt<COVMenuButton>(m_buttons.get(), i);
}

void COVMenuTemplate::setDescribe(const char* text)
{
    if (text)
        copyText(m_describe, text);
}

std::string COVMenuTemplate::getFontDescribe() const
{
    char buffer[256];
    // The separator is a space and then a comma, with no comma at the end, so the text differs
    // from what COVMenuFrame::getFontDescribe writes.
    std::snprintf(buffer, sizeof buffer, "%s ,0x%x ,%d ,%d", m_font.name, m_font.color, static_cast<int>(m_font.size),
                  static_cast<int>(m_font.style));
    return buffer;
}

void COVMenuTemplate::setButton(const COVList* list)
{
    // The old buttons go before the new ones are read, so list must not be m_buttons itself. A
    // null list just leaves the page without buttons.
    m_buttons->Clear();
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (auto* b = itemAt<COVMenuButton>(list, i))
            m_buttons->AddObject(new COVMenuButton(*b));
}

void COVMenuTemplate::setFrame(const COVList* list)
{
    // Works like setButton: copies are stored, the caller keeps its list, and entries that are not
    // frames are skipped.
    m_frames->Clear();
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (auto* f = itemAt<COVMenuFrame>(list, i))
            m_frames->AddObject(new COVMenuFrame(*f));
}

void COVMenuTemplate::make4x3From16x9(const COVRectEx& rect)
{
    // Starting from the 16:9 background carries its settings over; the aspect and rectangle are
    // then replaced. Without one, a new background with rect is made.
    m_background4x3 = m_background16x9 ? std::make_unique<COVMenuBackground>(*m_background16x9)
                                       : std::make_unique<COVMenuBackground>(rect);
    m_background4x3->setPixAspect(OV_PIX_ASPECT_4X3);
    m_background4x3->setBackgroundRect(rect);
}

// Any aspect other than 16:9 gets the 4:3 background. rect is used only when that background has
// to be made; an existing one keeps its own rectangle. The page still owns the returned object.
COVMenuBackground* COVMenuTemplate::getBackground(const COVRectEx& rect)
{
    if (m_aspect == OV_PIX_ASPECT_16X9)
        return m_background16x9.get();
    if (!m_background4x3)
        make4x3From16x9(rect);
    return m_background4x3.get();
}

void COVMenuTemplate::setupBackground4x3(const COVRectEx& rect)
{
    if (!m_background4x3)
        make4x3From16x9(rect);
}

void COVMenuTemplate::setBackgroundID4x3(const char* id, const COVRectEx& rect)
{
    // This makes the background only if it is missing, so the aspect and rectangle are set again
    // below to cover one that already existed.
    setupBackground4x3(rect);
    m_background4x3->setImageID(id);
    m_background4x3->setPixAspect(OV_PIX_ASPECT_4X3);
    m_background4x3->setBackgroundRect(rect);
}

void COVMenuTemplate::setBackgroundImage4x3(const QImage& image, const COVRectEx& rect)
{
    setupBackground4x3(rect);
    m_background4x3->setThumbnail(image);
    m_background4x3->setPixAspect(OV_PIX_ASPECT_4X3);
    m_background4x3->setBackgroundRect(rect);
}

void COVMenuTemplate::setBackground(const COVMenuBackground& background, OVPixAspect aspect)
{
    // An existing background is assigned in place, so pointers obtained from getBackground stay
    // valid. An aspect that is neither of the two changes nothing.
    if (aspect == OV_PIX_ASPECT_16X9) {
        if (m_background16x9)
            *m_background16x9 = background;
        else
            m_background16x9 = std::make_unique<COVMenuBackground>(background);
    } else if (aspect == OV_PIX_ASPECT_4X3) {
        if (m_background4x3)
            *m_background4x3 = background;
        else
            m_background4x3 = std::make_unique<COVMenuBackground>(background);
    }
}

void COVMenuTemplate::setAudioName(const char* path)
{
    // The old path is wiped before path is read, so path must not point into m_audioName. Null
    // therefore ends with no music, and the page plays silence.
    std::memset(m_audioName, 0, sizeof m_audioName);
    m_decoder.reset();
    if (!path)
        return;
    if (!OVUtf8CopyToField(m_audioName, sizeof m_audioName, path))
        COVObject::LogMessage(OV_LOG_WARNING, "Menu music path cut to %d bytes: %s", kMenuPathBytes, m_audioName);
    InitDecoder(m_audioName);
}

// Replaces any earlier decoder. The new one stays in m_decoder even when StartDecoder fails; only
// the return value tells.
bool COVMenuTemplate::InitDecoder(const char* path)
{
    m_decoder = std::make_unique<COVDecoder>(path ? path : "");
    return m_decoder->StartDecoder();
}

COVDecoder* COVMenuTemplate::GetDecoder()
{
    // Opens the music on first need. An existing decoder is returned as it is, and null means that
    // no path is set, which sends the audio methods below to their fixed values for silence.
    if (!m_decoder && m_audioName[0])
        InitDecoder(m_audioName);
    return m_decoder.get();
}

void COVMenuTemplate::ReleaseAudioStream()
{
    // The path is kept, so the next audio call opens the music again through GetDecoder.
    m_decoder.reset();
}

// Moves the layout from the old page size to the new one; the old sizes must not be zero. Going
// from 784 by 441 to 588 by 441 gives rx = 0.75 and ry = 1.
void COVMenuTemplate::scaleDimension(double oldW, double oldH, double newW, double newH, bool stretch)
{
    const double rx = newW / oldW;
    const double ry = newH / oldH;
    // The page's font rectangle only moves; its width and height stay.
    m_fontRect.x *= rx;
    m_fontRect.y *= ry;
    for (int i = 0; i < m_frames->GetCount(); ++i) {
        COVMenuFrame* f = frameAt(i);
        if (!f)
            continue;
        COVRectEx r = f->getFrameRect();
        f->setFrameRect(COVRectEx(r.x * rx, r.y * ry, r.w * rx, r.h * ry));
        r = f->getThumbnialRect();
        f->setThumbnailRect(COVRectEx(r.x * rx, r.y * ry, r.w * rx, r.h * ry));
        COVRectEx caption = f->getFontRect();
        // The caption keeps its size and is centred in the frame, so the frame must be scaled
        // first. A frame now 150 wide with a caption of 100 gives x = 25.
        caption.x = (f->getFrameRect().w - caption.w) / 2;
        f->setFontRect(caption);
    }
    for (int i = 0; i < m_buttons->GetCount(); ++i) {
        COVMenuButton* b = buttonAt(i);
        if (!b)
            continue;
        const COVRectEx r = b->getButtonRect();
        if (stretch) {
            b->setButtonRect(COVRectEx(r.x * rx, r.y * ry, r.w * rx, r.h * ry));
        } else {
            // Without stretch the centre moves with the page, but both sides scale by rx, so the
            // button keeps its shape. With rx = 0.75 and ry = 1, a 40 by 40 button at 100, 50 has
            // its centre moved from 120, 70 to 90, 70 and becomes 30 by 30 at 75, 55. Stretching
            // would give 30 by 40 at 75, 50.
            const double cx = (r.x + r.w / 2) * rx;
            const double cy = (r.y + r.h / 2) * ry;
            const double w = r.w * rx;
            const double h = r.h * rx;
            b->setButtonRect(COVRectEx(cx - w / 2, cy - h / 2, w, h));
        }
    }
}

void COVMenuTemplate::switchTemplateScale(OVPixAspect aspect, COVSizeEx size4x3, COVSizeEx size16x9)
{
    // The layout is already in this aspect's coordinates; scaling again would shrink or widen it a
    // second time.
    if (aspect == m_aspect)
        return;
    m_aspect = aspect;
    if (aspect == OV_PIX_ASPECT_16X9)
        scaleDimension(size4x3.w, size4x3.h, size16x9.w, size16x9.h, false);
    else if (aspect == OV_PIX_ASPECT_4X3)
        scaleDimension(size16x9.w, size16x9.h, size4x3.w, size4x3.h, false);
}

// Paints the page from back to front: background, buttons, frames, so a frame covers a button
// beneath it. Missing thumbnails are loaded on the way and stay stored in the elements, so the
// arguments can change. The result is a null image when there is no background or its size is
// below one pixel.
QImage COVMenuTemplate::combiningImage(COVMenuBackground* background, COVList* buttons, COVList* frames)
{
    if (!background)
        return QImage();
    if (background->getThumbnail().isNull())
        background->setThumbnail(OVHandleImage::CreateThumbnailImageWithImageName(background->getImageID(), 100));
    for (int i = 0; buttons && i < buttons->GetCount(); ++i) {
        COVMenuButton* b = itemAt<COVMenuButton>(buttons, i);
        if (b && b->getThumbnail().isNull())
            b->setThumbnail(OVHandleImage::CreateThumbnailImageWithImageName(b->getImageID(), 100));
    }
    COVMenuFrame* first = itemAt<COVMenuFrame>(frames, 0);
    // Only frame 0 is tested. If it has no picture, its picture is loaded once and given to all
    // frames, replacing any they had. A null list gives a null first, so the loop is not reached
    // with one.
    if (first && first->getThumbnail().isNull()) {
        const QImage shared = OVHandleImage::CreateThumbnailImageWithImageName(first->getImageID(), 100);
        for (int i = 0; i < frames->GetCount(); ++i)
            if (COVMenuFrame* f = itemAt<COVMenuFrame>(frames, i))
                f->setThumbnail(shared);
    }

    const COVRectEx bgRect = background->getBackgroundRect();
    const int width = static_cast<int>(bgRect.w);
    const int height = static_cast<int>(bgRect.h);
    if (width <= 0 || height <= 0)
        return QImage();
    QImage result(width, height, QImage::Format_RGBA8888_Premultiplied);
    result.fill(Qt::transparent);
    QPainter p(&result);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Element rectangles count y from the bottom while QPainter counts from the top, so each is
    // flipped against the page height. Elements whose picture could not be loaded are left out.
    const auto draw = [&](const QImage& image, const COVRectEx& r) {
        if (!image.isNull())
            p.drawImage(OVFlipRect(r, height), image);
    };
    // The background fills the whole picture; the x and y of its own rectangle play no part.
    draw(background->getThumbnail(), COVRectEx(0, 0, width, height));
    for (int i = 0; buttons && i < buttons->GetCount(); ++i)
        if (COVMenuButton* b = itemAt<COVMenuButton>(buttons, i))
            draw(b->getThumbnail(), b->getButtonRect());
    for (int i = 0; frames && i < frames->GetCount(); ++i)
        if (COVMenuFrame* f = itemAt<COVMenuFrame>(frames, i))
            draw(f->getThumbnail(), f->getFrameRect());
    // Painting must be finished before the image is handed to the caller.
    p.end();
    return result;
}

// Media source.

bool COVMenuTemplate::SetAudioStreamIndex(int index)
{
    if (COVDecoder* d = GetDecoder())
        return d->SetAudioStreamIndex(index);
    // Silence counts as a single stream, so only index 0 exists.
    return index == 0;
}

bool COVMenuTemplate::AudioStreamValidate()
{
    if (COVDecoder* d = GetDecoder())
        return d->AudioStreamValidate();
    return true;
}

double COVMenuTemplate::GetAudioTimebase()
{
    if (COVDecoder* d = GetDecoder())
        return d->GetAudioTimebase();
    return 10000000.0;
}

int64_t COVMenuTemplate::GetAudioTimeStamp(int64_t t)
{
    if (COVDecoder* d = GetDecoder())
        return d->GetAudioTimeStamp(t);
    return t * 10000000;
}

const char* COVMenuTemplate::GetAudioCodecName()
{
    if (COVDecoder* d = GetDecoder())
        return d->GetAudioCodecName();
    return nullptr;
}

int COVMenuTemplate::GetAudioSampleRate()
{
    if (COVDecoder* d = GetDecoder())
        return d->GetAudioSampleRate();
    return 44100;
}

int COVMenuTemplate::GetAudioSampleChannel()
{
    if (COVDecoder* d = GetDecoder())
        return d->GetAudioSampleChannel();
    return 2;
}

int COVMenuTemplate::GetAudioSampleFormat()
{
    if (COVDecoder* d = GetDecoder())
        return d->GetAudioSampleFormat();
    return OV_SAMPLE_FMT_S16;
}

int COVMenuTemplate::GetAudioBitrate()
{
    if (COVDecoder* d = GetDecoder())
        return d->GetAudioBitrate();
    // 88200 is 44100 samples for each of 2 channels; at 16 bits this makes 1,411,200 bits a
    // second.
    return OVGetBitsPerSampleFormat(OV_SAMPLE_FMT_S16) * 88200;
}

int COVMenuTemplate::GetAudioBytesPerSec()
{
    if (COVDecoder* d = GetDecoder())
        return d->GetAudioBytesPerSec();
    // Two bytes a sample give 176,400 bytes a second, from which resetAudioFrame sizes its blocks.
    return OVGetBitsPerSampleFormat(OV_SAMPLE_FMT_S16) / 8 * 88200;
}

int64_t COVMenuTemplate::GetAudioLength()
{
    if (COVDecoder* d = GetDecoder())
        return d->GetAudioLength();
    return pageTicks();
}

int64_t COVMenuTemplate::GetFileLength()
{
    // Music shorter than the page does not cut the page short, and longer music extends the video
    // to its own length.
    return std::max(GetAudioLength(), pageTicks());
}

IOVDecoderInterface* COVMenuTemplate::Clone()
{
    // The caller owns the new page.
    return new COVMenuTemplate(*this);
}

bool COVMenuTemplate::createImageForFrame(COVVideoFrame* frame)
{
    if (!frame)
        return false;
    // The size and format are set before the picture is tested, so a page without a picture still
    // leaves a correctly sized frame, and the result is false.
    frame->SetDisplayFormat(static_cast<int>(getSYWidth()), static_cast<int>(getSYHeight()), OV_PIX_FMT_RGB32);
    frame->SetSampleRatio(0, 0);
    if (m_image.isNull())
        return false;
    return frame->DrawImage(m_image);
}

bool COVMenuTemplate::InitDVDFrame(bool reLoader)
{
    // Without reLoader an existing frame is only redrawn and keeps its timestamp. A reload makes a
    // new frame, which also picks up a size changed by a new aspect.
    if (reLoader || !m_pageFrame) {
        m_pageFrame = std::make_unique<COVVideoFrame>(static_cast<int>(getSYWidth()), static_cast<int>(getSYHeight()),
                                                      OV_PIX_FMT_RGB32);
        if (reLoader)
            m_reloadFrame = false;
    }
    createImageForFrame(m_pageFrame.get());
    return true;
}

COVVideoFrame* COVMenuTemplate::GetNextVideoFrame()
{
    if (!m_pageFrame)
        InitDVDFrame(true);
    // The first frame goes out with its timestamp unchanged; later calls test the end and then
    // step. Starting at 0 with a length of 1,000,000, the stamps are 0, 400,000, 800,000 and
    // 1,200,000, then null.
    if (m_firstFrame) {
        m_firstFrame = false;
    } else {
        if (m_pageFrame->GetTimestamp() >= GetFileLength())
            return nullptr;
        m_pageFrame->SetTimestamp(m_pageFrame->GetTimestamp() + kFrameTicks);
    }
    // The same frame object is returned each time and stays the page's, so a caller must finish
    // with it, or copy it, before the next call. Redrawing picks up the current m_image.
    createImageForFrame(m_pageFrame.get());
    return m_pageFrame.get();
}

void COVMenuTemplate::resetAudioFrame(COVAudioFrame* frame)
{
    if (frame->NeedResample(44100, OV_SAMPLE_FMT_S16, 2)) {
        OVResampleContext* ctx = OVGetResampleContext(frame->GetSampleRate(), frame->GetSampleFormat(),
                                                      frame->GetChannel(), 44100, OV_SAMPLE_FMT_S16, 2);
        if (ctx)
            frame->Resample(ctx);
        OVFreeResampleContext(ctx);
        // An empty frame has nothing to convert: it simply takes the format.
        frame->SetDecodeFormat(44100, OV_SAMPLE_FMT_S16, 2);
    }
    // A tenth of a second at 176,400 bytes a second is 17,640 bytes. The data is zeroed after the
    // resize, and zero is silence for signed 16-bit samples.
    const int bytes = static_cast<int>(GetAudioBytesPerSec() * 0.1);
    frame->SetDecodeDataSize(bytes);
    if (unsigned char* data = frame->GetDataPointer())
        std::memset(data, 0, static_cast<size_t>(bytes));
}

COVAudioFrame* COVMenuTemplate::GetNextAudioFrame()
{
    if (COVDecoder* d = GetDecoder())
        return d->GetNextAudioFrame();
    // The test is "greater than", so a block starting exactly at the end still goes out: counting
    // from 0, a length of 2,000,000 gives blocks at 0, 1,000,000 and 2,000,000, then null. The one
    // m_audioFrame is reused for each block.
    if (m_silenceClock > GetAudioLength())
        return nullptr;
    resetAudioFrame(&m_audioFrame);
    m_audioFrame.SetTimestamp(m_silenceClock);
    m_silenceClock += kSilenceTicks;
    return &m_audioFrame;
}

bool COVMenuTemplate::SeekMediaFile(int64_t t)
{
    if (!m_pageFrame)
        InitDVDFrame(true);
    // Picture and sound must move together: the page frame takes t, and so does either the music
    // decoder or the silence clock. The decoder's own seek result is not passed on; the answer is
    // true regardless.
    m_pageFrame->SetTimestamp(t);
    COVDecoder* d = GetDecoder();
    if (d && d->AudioStreamValidate())
        d->SeekMediaFile(t);
    else
        m_silenceClock = t;
    return true;
}
