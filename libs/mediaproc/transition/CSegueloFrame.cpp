/*
 * Keeps a pixel pointer, size and stride in step with wherever the pixels live: the frame's own
 * vector, an image it holds, or outside memory. Resizing and copying go through makeOwned, which
 * lets go of borrowed pixels before anything is written. Single-pixel access relies on the bounds
 * check in getPixelPoint. Saving and conversion to codec frames draw from the uncopied view that
 * convertToCGImage gives.
 */
#include "CSegueloFrame.h"

#include "CSeguelo.h"
#include "OVCodecs/COVVideoFrame.h"

#include <QImageWriter>
#include <QPainter>
#include "OVCoreLib/COVFileManager.h"

#include <QBuffer>
#include <algorithm>
#include <cstring>

CSegueloFrame::CSegueloFrame() = default;

// The stride may exceed width x 4, and the extra bytes are skipped as row padding. A frame 720
// pixels wide needs at least 2880 bytes a row; a smaller stride or null pixels gives an empty
// frame.
CSegueloFrame::CSegueloFrame(unsigned char* pixels, unsigned int stride, unsigned int width, unsigned int height)
    : m_width(width), m_height(height), m_stride(stride), m_data(pixels), m_borrowed(true)
{
    if (!pixels || stride < width * 4) {
        // A buffer too narrow for its rows would be read past its end.
        m_width = m_height = m_stride = 0;
        m_data = nullptr;
        m_borrowed = false;
    }
}

CSegueloFrame::CSegueloFrame(COVVideoFrame* frame, bool borrow)
{
    if (!frame || frame->IsEmpty() || !frame->GetPanelData(0))
        return;
    m_width = static_cast<unsigned int>(frame->GetFrameWidth());
    m_height = static_cast<unsigned int>(frame->GetFrameHeight());
    m_stride = static_cast<unsigned int>(frame->GetLineSize());
    if (borrow) {
        m_data = frame->GetPanelData(0);
        m_borrowed = true;
    } else {
        makeOwned(static_cast<size_t>(m_stride) * m_height);
        // One copy is enough because the plane's stride was taken over unchanged, so any padding
        // comes along with the rows.
        std::memcpy(m_data, frame->GetPanelData(0), m_own.size());
    }
}

CSegueloFrame::CSegueloFrame(const QImage& image, bool borrow)
{
    if (image.isNull())
        return;
    QImage pixels = image.format() == QImage::Format_RGBX8888 ? image : image.convertToFormat(QImage::Format_RGBX8888);
    m_width = static_cast<unsigned int>(pixels.width());
    m_height = static_cast<unsigned int>(pixels.height());
    if (borrow) {
        // Keep our own reference to the pixels; bits() detaches them from the
        // caller's image, so writing into this frame never changes it.
        m_kept = pixels;
        m_stride = static_cast<unsigned int>(m_kept.bytesPerLine());
        m_data = m_kept.bits();
        m_borrowed = true;
    } else {
        m_stride = m_width * 4;
        makeOwned(static_cast<size_t>(m_stride) * m_height);
        // Copied by row because an image's scan lines may be longer than width x 4.
        for (unsigned int y = 0; y < m_height; ++y)
            std::memcpy(m_data + static_cast<size_t>(y) * m_stride, pixels.constScanLine(static_cast<int>(y)), m_stride);
    }
}

CSegueloFrame::CSegueloFrame(const CSegueloFrame& other)
    : COVObject()
{
    copyFrom(other);
}

CSegueloFrame& CSegueloFrame::operator=(const CSegueloFrame& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

// An object of another type leaves this frame unchanged.
COVObject& CSegueloFrame::operator=(const COVObject& other)
{
    if (const auto* frame = dynamic_cast<const CSegueloFrame*>(&other))
        *this = *frame;
    return *this;
}

CSegueloFrame::~CSegueloFrame() = default;

// Gives an owned, tightly packed copy whatever the source was: 10 pixels a row at stride 48 become
// stride 40. The other frame's pixels must not live in this one, because this frame's storage is
// released or zeroed before the rows are read; operator= therefore skips self-assignment.
void CSegueloFrame::copyFrom(const CSegueloFrame& other)
{
    m_kept = QImage();
    m_borrowed = false;
    m_width = other.m_width;
    m_height = other.m_height;
    m_stride = m_width * 4;
    if (!other.m_data) {
        m_own.clear();
        m_data = nullptr;
        return;
    }
    makeOwned(static_cast<size_t>(m_stride) * m_height);
    for (unsigned int y = 0; y < m_height; ++y)
        std::memcpy(m_data + static_cast<size_t>(y) * m_stride,
                    other.m_data + static_cast<size_t>(y) * other.m_stride, m_stride);
}

// Leaves width, height and stride to the caller. m_data has to be set again after assign, which
// may move the vector's storage; zero bytes give a null pointer.
void CSegueloFrame::makeOwned(size_t bytes)
{
    m_kept = QImage();
    m_borrowed = false;
    m_own.assign(bytes, 0);
    m_data = bytes ? m_own.data() : nullptr;
}

unsigned char* CSegueloFrame::getPixelPoint(int x, int y)
{
    // The sign tests come before the casts, which would turn a negative coordinate into a large
    // unsigned one.
    if (!m_data || x < 0 || y < 0 || static_cast<unsigned int>(x) >= m_width || static_cast<unsigned int>(y) >= m_height)
        return nullptr;
    // With stride 2880, pixel (3, 2) starts at byte 2 x 2880 + 3 x 4 = 5772.
    return m_data + static_cast<size_t>(y) * m_stride + static_cast<size_t>(x) * 4;
}

const unsigned char* CSegueloFrame::getPixelPoint(int x, int y) const
{
    return const_cast<CSegueloFrame*>(this)->getPixelPoint(x, y);
}

// Gives 0 outside the picture. The four bytes are copied as they lie in memory, so on a
// little-endian machine red is the lowest byte of the value; memcpy also works at an unaligned
// address.
ARGBPixel CSegueloFrame::getPixelValue(int x, int y) const
{
    const unsigned char* p = getPixelPoint(x, y);
    ARGBPixel value = 0;
    if (p)
        std::memcpy(&value, p, 4);
    return value;
}

void CSegueloFrame::setPixelValue(ARGBPixel pixel, int x, int y)
{
    if (unsigned char* p = getPixelPoint(x, y))
        std::memcpy(p, &pixel, 4);
}

void CSegueloFrame::setWidth(unsigned int width)
{
    // An unchanged width keeps the pixels, and a borrowing frame goes on borrowing.
    if (width == m_width)
        return;
    m_width = width;
    m_stride = width * 4;
    makeOwned(static_cast<size_t>(m_stride) * m_height);
}

void CSegueloFrame::setHeight(unsigned int height)
{
    if (height == m_height)
        return;
    m_height = height;
    // Row padding from a borrowed buffer is dropped here, so the new rows are packed.
    m_stride = m_width * 4;
    makeOwned(static_cast<size_t>(m_stride) * m_height);
}

void CSegueloFrame::setData(const unsigned char* bytes, unsigned long length)
{
    if (!bytes || length == 0) {
        makeOwned(0);
        return;
    }
    makeOwned(length);
    std::memcpy(m_data, bytes, length);
}

void CSegueloFrame::setData(const QImage& image)
{
    if (!m_data || image.isNull())
        return;
    const QImage pixels = image.format() == QImage::Format_RGBX8888 ? image : image.convertToFormat(QImage::Format_RGBX8888);
    // Only the overlap is written: an 800 x 400 image in a 720 x 480 frame fills 2880 bytes in
    // each of 400 rows and leaves the last 80 rows as they were.
    const unsigned int rows = std::min<unsigned int>(m_height, static_cast<unsigned int>(pixels.height()));
    const size_t bytes = std::min<size_t>(static_cast<size_t>(m_width), static_cast<size_t>(pixels.width())) * 4;
    for (unsigned int y = 0; y < rows; ++y)
        std::memcpy(m_data + static_cast<size_t>(y) * m_stride, pixels.constScanLine(static_cast<int>(y)), bytes);
}

// The view points straight at m_data, so it must not be used after a resize, an assignment or
// anything else that replaces the storage.
QImage CSegueloFrame::convertToCGImage()
{
    if (!m_data)
        return QImage();
    return QImage(m_data, static_cast<int>(m_width), static_cast<int>(m_height), static_cast<qsizetype>(m_stride),
                  QImage::Format_RGBX8888);
}

bool CSegueloFrame::saveToImageFile(const char* path)
{
    if (!path || !*path || !m_data)
        return false;
    // Encoded in memory first: the file is replaced only by a complete picture.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    if (!writer.write(convertToCGImage()))
        return false;
    return COVFileManager::WriteFileAtomically(path, bytes.constData(), static_cast<size_t>(bytes.size()));
}

COVVideoFrame* CSegueloFrame::convertToVideoFrame()
{
    auto* frame = new COVVideoFrame(static_cast<int>(m_width), static_cast<int>(m_height), OV_PIX_FMT_RGB32);
    if (m_data)
        frame->DrawImage(convertToCGImage());
    return frame;
}

COVVideoFrame* CSegueloFrame::convertToVideoFrame(int width, int height)
{
    // Negative sizes become 0, and an empty result is returned before any fitting is attempted.
    auto* frame = new COVVideoFrame(std::max(width, 0), std::max(height, 0), OV_PIX_FMT_RGB32);
    if (!m_data || frame->IsEmpty())
        return frame;
    const COVRectEx fit = CSeguelo::adjustRect(COVSizeEx(m_width, m_height), COVSizeEx(width, height));
    if (QPainter* p = frame->GetGraphicContextRef()) {
        p->drawImage(CSeguelo::toQtRect(fit, height), convertToCGImage());
        frame->ReleaseGraphicContextRef(p);
    }
    return frame;
}
