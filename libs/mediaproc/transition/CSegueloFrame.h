#pragma once
// A plain 32-bit pixel buffer: rows from the top, 4 bytes a pixel (red, green,
// blue, an ignored byte), `stride` bytes a row. A frame either owns its pixels
// or borrows them (a codec video frame's plane, a caller's buffer, or an image
// it keeps alive itself); a borrowing frame never frees or resizes what it
// points at: an operation that would reallocate gives it its own buffer first.
#include "SegueloExport.h"

#include "OVCoreLib/COVObject.h"

#include <QImage>
#include <cstdint>
#include <vector>

class COVVideoFrame;

typedef uint32_t ARGBPixel;

class SEGUELO_EXPORT CSegueloFrame : public COVObject {
public:
    CSegueloFrame();
    // Over a caller's buffer, which must outlive the frame.
    CSegueloFrame(unsigned char* pixels, unsigned int stride, unsigned int width, unsigned int height);
    // borrow: point at the video frame's plane 0 (the video frame must outlive
    // this frame and keep its size); otherwise copy it.
    CSegueloFrame(COVVideoFrame* frame, bool borrow);
    // Any image format; the pixels are converted to the frame layout. borrow:
    // the frame keeps the converted image itself (freed with the frame);
    // otherwise it copies into its own buffer. A null image gives an empty frame.
    CSegueloFrame(const QImage& image, bool borrow);
    CSegueloFrame(const CSegueloFrame& other);
    CSegueloFrame& operator=(const CSegueloFrame& other);
    COVObject& operator=(const COVObject& other) override;
    ~CSegueloFrame() override;

    CSegueloFrame* clone() const { return new CSegueloFrame(*this); }

    unsigned int getWidth() const { return m_width; }
    unsigned int getHeight() const { return m_height; }
    unsigned int getStrideWidth() const { return m_stride; }
    unsigned char* getData() { return m_data; }
    const unsigned char* getData() const { return m_data; }
    bool isBorrowed() const { return m_borrowed; }
    // width x height x 4
    unsigned long getLength() const { return static_cast<unsigned long>(m_width) * m_height * 4; }

    unsigned char* getPixelPoint(int x, int y);
    const unsigned char* getPixelPoint(int x, int y) const;
    ARGBPixel getPixelValue(int x, int y) const;
    void setPixelValue(ARGBPixel pixel, int x, int y);

    // Changing a dimension gives zeroed pixels of the new size.
    void setWidth(unsigned int width);
    void setHeight(unsigned int height);
    // Replaces the pixels with length bytes (null or 0 frees them).
    void setData(const unsigned char* bytes, unsigned long length);
    // Copies the image into the existing pixels (converted to the frame
    // layout, row by row, over the overlapping area).
    void setData(const QImage& image);

    // A view of the pixels without copying; the frame must outlive it.
    QImage convertToCGImage();
    // Writes a JPEG file atomically; false when path is null or writing fails.
    bool saveToImageFile(const char* path);
    // New codec frames owned by the caller: the picture over the whole area,
    // or fitted (adjustRect) into width x height.
    COVVideoFrame* convertToVideoFrame();
    COVVideoFrame* convertToVideoFrame(int width, int height);

private:
    void makeOwned(size_t bytes);
    void copyFrom(const CSegueloFrame& other);

    unsigned int m_width = 0;
    unsigned int m_height = 0;
    unsigned int m_stride = 0;
    unsigned char* m_data = nullptr;
    bool m_borrowed = false;
    std::vector<unsigned char> m_own; // storage when owned
    QImage m_kept;                    // storage when borrowing a kept image
};
