/*
 * Holds a picture as one block of 4-byte pixels and lends it to Qt for drawing. Large blocks
 * circulate through a pool shared by all frames and guarded by a mutex: a frame returns its block
 * when destroyed or resized, and the next request for that exact size gets it back, zeroed. Views
 * and painters work directly on the frame's memory, so they must be finished with before the frame
 * is resized, assigned to or destroyed.
 */
#include "OVCodecs/COVVideoFrame.h"

#include <QPainter>

#include <cstring>
#include <deque>
#include <mutex>

namespace {

// A slideshow makes and drops frames of one size with every slide and
// transition: their pixel buffers are kept for the next frame of that size
// instead of going back to the system and being faulted in again.
class PixelBufferPool {
public:
    std::vector<unsigned char> take(size_t bytes)
    {
        if (bytes >= kSmallest) {
            std::unique_lock<std::mutex> hold(m_lock);
            for (auto it = m_free.begin(); it != m_free.end(); ++it) {
                if (it->size() != bytes)
                    continue;
                std::vector<unsigned char> kept = std::move(*it);
                m_free.erase(it);
                m_bytes -= bytes;
                // The buffer already belongs to this call, so other threads need not wait while
                // megabytes are cleared.
                hold.unlock();
                std::memset(kept.data(), 0, bytes); // a new frame is black and transparent
                return kept;
            }
        }
        return std::vector<unsigned char>(bytes, 0);
    }

    void give(std::vector<unsigned char>&& pixels)
    {
        const size_t bytes = pixels.size();
        // A buffer turned away here is not moved from; it stays with the caller's vector, which
        // frees it.
        if (bytes < kSmallest || bytes > kLimit)
            return;
        std::vector<std::vector<unsigned char>> dropped; // freed after the lock is let go
        std::lock_guard<std::mutex> hold(m_lock);
        // Drops the oldest buffers until the new one fits. A 1920x1080 frame takes 8,294,400
        // bytes, so four fit in the 33,554,432 allowed and a fifth pushes out the first.
        while (!m_free.empty() && m_bytes + bytes > kLimit) {
            m_bytes -= m_free.front().size();
            dropped.push_back(std::move(m_free.front()));
            m_free.pop_front();
        }
        m_bytes += bytes;
        m_free.push_back(std::move(pixels));
    }

private:
    static constexpr size_t kSmallest = 256u * 1024u;
    static constexpr size_t kLimit = 32u << 20;
    std::mutex m_lock;
    std::deque<std::vector<unsigned char>> m_free;
    size_t m_bytes = 0;
};

// Never destroyed: frames can outlive static destruction.
PixelBufferPool& bufferPool()
{
    static auto* pool = new PixelBufferPool;
    return *pool;
}

} // namespace

COVVideoFrame::COVVideoFrame() = default;

COVVideoFrame::COVVideoFrame(int width, int height, int pixFormat)
{
    SetDisplayFormat(width, height, pixFormat);
}

// The base is built fresh, so a release callback set on the source is not carried over to the
// copy.
COVVideoFrame::COVVideoFrame(const COVVideoFrame& other)
    : COVSemaObject()
{
    CopyFrame(&other);
}

COVVideoFrame& COVVideoFrame::operator=(const COVVideoFrame& other)
{
    if (this != &other)
        CopyFrame(&other);
    return *this;
}

COVVideoFrame::~COVVideoFrame()
{
    // The paint target points into the pixels, so it goes before they are handed to the pool.
    delete m_paintTarget;
    bufferPool().give(std::move(m_pixels));
}

bool COVVideoFrame::CopyFrame(const COVVideoFrame* other)
{
    if (!other)
        return false;
    if (other == this)
        return true;
    m_pixels = other->m_pixels;
    m_width = other->m_width;
    m_height = other->m_height;
    m_pixFormat = other->m_pixFormat;
    m_ratioNum = other->m_ratioNum;
    m_ratioDen = other->m_ratioDen;
    m_timestamp = other->m_timestamp;
    return true;
}

// A refused format leaves the frame as it was. Zero width or height is accepted and leaves no
// pixels.
bool COVVideoFrame::SetDisplayFormat(int width, int height, int pixFormat)
{
    if (width < 0 || height < 0 || pixFormat != OV_PIX_FMT_RGB32)
        return false;
    // Bound the size so a corrupt description cannot ask for gigabytes.
    if (static_cast<long long>(width) * height > 16384LL * 16384LL)
        return false;
    // Asking for the current format keeps the picture; a change of format clears it.
    if (width == m_width && height == m_height && pixFormat == m_pixFormat)
        return true;
    m_width = width;
    m_height = height;
    m_pixFormat = pixFormat;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // Compares byte counts, not shapes: going from 1920x1080 to 1080x1920 reuses the block and
    // only clears it.
    if (m_pixels.size() != bytes) {
        bufferPool().give(std::move(m_pixels));
        m_pixels = bufferPool().take(bytes);
    } else {
        std::fill(m_pixels.begin(), m_pixels.end(), 0);
    }
    return true;
}

unsigned char* COVVideoFrame::GetPanelData(int plane)
{
    return plane == 0 && !m_pixels.empty() ? m_pixels.data() : nullptr;
}

const unsigned char* COVVideoFrame::GetPanelData(int plane) const
{
    return plane == 0 && !m_pixels.empty() ? m_pixels.data() : nullptr;
}

namespace {
void setFourthBytes(unsigned char* pixels, size_t bytes)
{
    // Starts at the fourth byte of the first pixel, so bytes 3, 7, 11 and so on become 255 and
    // colours stay untouched.
    for (size_t i = 3; i < bytes; i += 4)
        pixels[i] = 255;
}
} // namespace

void COVVideoFrame::SetOpaque()
{
    setFourthBytes(m_pixels.data(), m_pixels.size());
}

// The image shares the frame's memory, so drawing on it changes the frame. Making the view also
// sets the frame's own alpha to opaque.
QImage COVVideoFrame::ImageView()
{
    if (IsEmpty())
        return QImage();
    SetOpaque();
    return QImage(m_pixels.data(), m_width, m_height, GetLineSize(), QImage::Format_RGBX8888);
}

// Returns an independent copy that may outlive the frame. Only the copy is made opaque; the frame
// keeps its alpha.
QImage COVVideoFrame::ConvertToCGImage() const
{
    if (IsEmpty())
        return QImage();
    QImage image(m_width, m_height, QImage::Format_RGBX8888);
    if (image.isNull())
        return QImage();
    for (int y = 0; y < m_height; ++y) {
        unsigned char* row = image.scanLine(y);
        std::memcpy(row, m_pixels.data() + static_cast<size_t>(y) * GetLineSize(), static_cast<size_t>(GetLineSize()));
        setFourthBytes(row, static_cast<size_t>(GetLineSize()));
    }
    return image;
}

// The painter must go back through ReleaseGraphicContextRef; until then, further calls return
// null.
QPainter* COVVideoFrame::GetGraphicContextRef()
{
    // One painter at a time: the pixels under an open one must stay put.
    if (IsEmpty() || m_paintTarget)
        return nullptr;
    SetOpaque();
    m_paintTarget = new QImage(m_pixels.data(), m_width, m_height, GetLineSize(), QImage::Format_RGBX8888);
    auto* painter = new QPainter;
    if (!painter->begin(m_paintTarget)) {
        delete painter;
        delete m_paintTarget;
        m_paintTarget = nullptr;
        return nullptr;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    return painter;
}

void COVVideoFrame::ReleaseGraphicContextRef(QPainter* context)
{
    if (context) {
        // Painting has to end while the image it draws on still exists, hence the painter goes
        // first.
        context->end();
        delete context;
    }
    delete m_paintTarget;
    m_paintTarget = nullptr;
}

bool COVVideoFrame::DrawImage(const QImage& image)
{
    QPainter* p = GetGraphicContextRef();
    if (!p)
        return false;
    // Stretches the image to the whole frame without keeping its proportions.
    p->drawImage(QRect(0, 0, m_width, m_height), image);
    ReleaseGraphicContextRef(p);
    return true;
}

void COVVideoFrame::FillBlack()
{
    // Zeroes alpha as well, so the frame is transparent black until something calls SetOpaque.
    std::fill(m_pixels.begin(), m_pixels.end(), 0);
}
