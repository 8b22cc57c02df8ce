#include "COVImageDecode.h"

#include "LVResourceSupport.h"

#include <QPainter>

COVImageDecode::COVImageDecode(const QImage& picture)
    : m_picture(picture.copy())
{
    commonSetup();
}

// Shares the slideshow's picture ahead (read only) instead of a second copy
// of it for the slide's whole time.
COVImageDecode::COVImageDecode(const QImage& picture, QSize frame)
    : m_picture(picture)
{
    if (!frame.isEmpty()) {
        m_width = frame.width();
        m_height = frame.height();
    }
    commonSetup();
}

COVImageDecode::COVImageDecode(PictureSource source)
    : m_source(std::move(source))
{
    commonSetup();
}

COVImageDecode::COVImageDecode(const char* path)
    : m_picture(path ? LVLoadCGImage(path) : QImage())
{
    commonSetup();
}

COVImageDecode::~COVImageDecode() = default;

void COVImageDecode::commonSetup()
{
    m_silentFrame = std::make_unique<COVAudioFrame>(OV_SYSTEM_SAMPLE_RATE, OV_SAMPLE_FMT_S16, OV_SYSTEM_CHANNELS);
    // bytes per second x frame ticks / 10^7 in single precision, rounded up to whole samples: 4608.
    const float bytes = 176400.0f * 261224.0f / 10000000.0f;
    int size = static_cast<int>(bytes);
    if (size % 2)
        ++size;
    m_silentFrame->SetDecodeDataSize(size);
    m_singleFrame = false;
    m_audioPos = 0;
    m_videoPos = 0;
    m_frameRate = 25.0;
    m_rewound = true;
}

void COVImageDecode::fitRect(double w, double h, double W, double H, double* x, double* y, double* dw, double* dh)
{
    if (h * W >= w * H) {
        *dh = H;
        *dw = w * (H / h);
        *x = (W - *dw) / 2;
        *y = 0;
    } else {
        *dw = W;
        *dh = h * (W / w);
        *x = 0;
        *y = (H - *dh) / 2;
    }
}

QImage COVImageDecode::currentPicture() const
{
    return m_source ? m_source() : m_picture;
}

void COVImageDecode::drawInto(COVVideoFrame& frame) const
{
    const QImage picture = currentPicture();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return;
    double x, y, dw, dh;
    fitRect(picture.width(), picture.height(), m_width, m_height, &x, &y, &dw, &dh);
    QPainter* p = frame.GetGraphicContextRef();
    if (!p)
        return;
    // y-up rectangle to Qt's top-left rows.
    p->drawImage(QRectF(x, m_height - y - dh, dw, dh), picture);
    frame.ReleaseGraphicContextRef(p);
}

void COVImageDecode::setIsUseSingeFrame(bool on)
{
    m_singleFrame = on;
    if (on && !m_ownFrame) {
        m_ownFrame = std::make_unique<COVVideoFrame>(m_width, m_height, OV_PIX_FMT_RGB32);
        drawInto(*m_ownFrame);
    } else if (!on) {
        m_ownFrame.reset();
    }
}

int COVImageDecode::GetVideoBitrate()
{
    const int size = m_ownFrame ? m_ownFrame->GetDataSize() : m_width * m_height * 4;
    return static_cast<int>(size * m_frameRate);
}

COVVideoFrame* COVImageDecode::GetNextVideoFrame()
{
    if (m_rewound) {
        if (m_advance) {
            m_videoPos = 0;
            m_rewound = false;
        } else {
            m_advance = true;
        }
    } else if (m_videoPos >= m_length) {
        return endOfRun();
    } else if (m_advance) {
        m_videoPos = static_cast<int64_t>(m_videoPos + (1.0 / m_frameRate) * 10000000.0);
        if (m_videoPos > m_length)
            return endOfRun();
    } else {
        m_advance = true;
    }

    if (m_singleFrame && m_ownFrame) {
        m_ownFrame->SetTimestamp(m_videoPos);
        return m_ownFrame.get();
    }
    const bool fresh = !m_drawFrame;
    if (fresh)
        m_drawFrame = std::make_unique<COVVideoFrame>(m_width, m_height, OV_PIX_FMT_RGB32);
    // A source that asks for its picture draws it once a run: asking again
    // for every frame could decode it anew each time once the budget let it go.
    if (fresh || !m_source) {
        m_drawFrame->FillBlack();
        drawInto(*m_drawFrame);
    }
    m_drawFrame->SetTimestamp(m_videoPos);
    return m_drawFrame.get();
}

COVVideoFrame* COVImageDecode::endOfRun()
{
    m_rewound = true;
    // The last frame lent is no longer read after this null; the next run draws afresh.
    if (m_source)
        m_drawFrame.reset();
    return nullptr;
}

COVAudioFrame* COVImageDecode::GetNextAudioFrame()
{
    if (m_audioPos > GetAudioLength()) {
        m_audioPos = 0;
        return nullptr;
    }
    m_audioPos += OV_SYSTEM_AUDIO_FRAME_TICKS;
    m_silentFrame->SetTimestamp(m_audioPos);
    return m_silentFrame.get();
}

bool COVImageDecode::SeekMediaFile(int64_t t)
{
    m_advance = false;
    if (m_ownFrame)
        m_ownFrame->SetTimestamp(t);
    m_videoPos = t;
    m_rewound = t == 0;
    m_audioPos = t;
    return true;
}

IOVDecoderInterface* COVImageDecode::Clone()
{
    // A source without its own frame clones over its picture.
    return new COVImageDecode(m_ownFrame ? m_ownFrame->ConvertToCGImage() : currentPicture(), QSize(m_width, m_height));
}
