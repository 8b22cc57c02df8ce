#pragma once
// One picture with its own pixels (pixel format 30, see OVCodecsExport.h) and
// a time stamp in ticks. Drawing goes through a QPainter over the pixels
// (the "graphic context"): Qt's coordinates, origin at the upper left.
//
// The fourth byte of a pixel carries no picture information and readers
// ignore it. A new (or blackened, or resized) frame is all zero bytes. Every
// pixel this library writes holds 255 there: decoded pictures, painting,
// and the frame as soon as Qt sees it (GetGraphicContextRef, ImageView,
// ConvertToCGImage), because Qt reads that byte of Format_RGBX8888 as alpha
// and would turn black pixels with a zero byte transparent when drawn.
#include "COVSemaObject.h"

#include <QImage>
#include <vector>

class QPainter;

class OVCODECS_EXPORT COVVideoFrame : public COVSemaObject {
public:
    COVVideoFrame();                                   // an empty frame
    COVVideoFrame(int width, int height, int pixFormat = OV_PIX_FMT_RGB32); // black
    COVVideoFrame(const COVVideoFrame& other);
    COVVideoFrame& operator=(const COVVideoFrame& other);
    ~COVVideoFrame() override;

    // Copies picture, size and properties into this frame (also an empty one).
    virtual bool CopyFrame(const COVVideoFrame* other);

    // Resizes the frame (pixels become black when the size changes).
    bool SetDisplayFormat(int width, int height, int pixFormat = OV_PIX_FMT_RGB32);
    void SetSampleRatio(int num, int den) { m_ratioNum = num; m_ratioDen = den; }
    int GetSampleRatioNum() const { return m_ratioNum; }
    int GetSampleRatioDen() const { return m_ratioDen; }

    void SetTimestamp(OVTicks t) { m_timestamp = t; }
    OVTicks GetTimestamp() const { return m_timestamp; }

    int GetFrameWidth() const { return m_width; }
    int GetFrameHeight() const { return m_height; }
    int GetPixFormat() const { return m_pixFormat; }
    int GetLineSize() const { return m_width * 4; }
    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }

    // Pixel bytes of plane 0 (the only plane); null for an empty frame.
    unsigned char* GetPanelData(int plane = 0);
    const unsigned char* GetPanelData(int plane = 0) const;
    int GetDataSize() const { return static_cast<int>(m_pixels.size()); }

    // A painter over the pixels; null for an empty frame or while another
    // painter of this frame is open. Hand it back with
    // ReleaseGraphicContextRef before reading the pixels or pulling again.
    QPainter* GetGraphicContextRef();
    void ReleaseGraphicContextRef(QPainter* context);

    // A new image holding a copy of the pixels (Format_RGBX8888, fourth byte 255).
    QImage ConvertToCGImage() const;
    // A view of the pixels without copying (fourth bytes set to 255 first);
    // valid while the frame lives and keeps its size.
    QImage ImageView();
    // Sets the fourth byte of every pixel to 255.
    void SetOpaque();
    // Draws image scaled to fill the whole frame.
    bool DrawImage(const QImage& image);
    void FillBlack();

private:
    std::vector<unsigned char> m_pixels;
    int m_width = 0;
    int m_height = 0;
    int m_pixFormat = OV_PIX_FMT_RGB32;
    int m_ratioNum = 0;
    int m_ratioDen = 0;
    OVTicks m_timestamp = 0;
    QImage* m_paintTarget = nullptr;
};
