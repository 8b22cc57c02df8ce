#pragma once
// A still picture as a media source: video frames (720 x 480 unless told)
// showing the picture fitted and centred on black for a set length, plus silent 44.1 kHz stereo
// audio of the same length. Every instance has its own frames, so sources on
// different threads never share a buffer.
#include "OVCodecs/COVOwnSource.h"

#include <QImage>

#include <functional>
#include <memory>

class COVImageDecode : public COVOwnSource {
public:
    // Asked for the picture when a frame is drawn, on the pulling thread.
    using PictureSource = std::function<QImage()>;

    explicit COVImageDecode(const QImage& picture);
    // Holds no picture of its own: the picture is asked for when the first
    // frame of a run is drawn, and that frame is kept until the run ends (a
    // null pull), so a library's many sources hold next to nothing.
    explicit COVImageDecode(PictureSource source);
    // Frames of `frame`'s size; an empty size keeps 720 x 480.
    COVImageDecode(const QImage& picture, QSize frame);
    explicit COVImageDecode(const char* path);
    ~COVImageDecode() override;

    void setKeepLength(int64_t ticks) { m_length = ticks < 0 ? 0 : ticks; }
    void setVideoFrameRate(double rate) { m_frameRate = rate > 0.0 ? rate : 25.0; }
    double getVideoFrameRate() const { return m_frameRate; }
    // The picture held; null for a source that asks for it.
    const QImage& picture() const { return m_picture; }
    // Single-frame mode draws the picture once into an own frame that every
    // pull re-stamps.
    void setIsUseSingeFrame(bool on);

    // Where the picture lands in the frame, y-up (origin lower left).
    static void fitRect(double w, double h, double W, double H, double* x, double* y, double* dw, double* dh);

    int GetAudioStreamCount() override { return 2; }
    int GetVideoCodecWidth() override { return m_width; }
    int GetVideoCodecHeight() override { return m_height; }
    double GetVideoFrameRate() override { return m_frameRate; }
    int64_t GetVideoFrameDuration() override { return static_cast<int64_t>(10000000 / m_frameRate); }
    int GetVideoFrameDen() override { return 1; }
    int GetVideoFrameNum() override { return static_cast<int>(m_frameRate); }
    int GetVideoBitrate() override;
    int64_t GetVideoLength() override { return m_length; }
    int GetAudioBitrate() override { return 176400; }
    int64_t GetAudioLength() override { return GetVideoLength(); }
    int64_t GetFileLength() override { return m_length; }
    IOVDecoderInterface* Clone() override;
    COVVideoFrame* getThumbnailFrame() override { return m_ownFrame.get(); }
    COVVideoFrame* GetNextVideoFrame() override;
    COVAudioFrame* GetNextAudioFrame() override;
    bool SeekMediaFile(int64_t t) override;
    bool StartDecoder() override { return true; }

private:
    void drawInto(COVVideoFrame& frame) const;
    void commonSetup();
    QImage currentPicture() const;
    COVVideoFrame* endOfRun();

    QImage m_picture;
    PictureSource m_source;
    int64_t m_length = 20000000;
    int m_height = 480;
    int m_width = 720;
    bool m_advance = true;
    bool m_rewound = true;
    double m_frameRate = 25.0;
    bool m_singleFrame = false;
    int64_t m_audioPos = 0;
    int64_t m_videoPos = 0;
    std::unique_ptr<COVVideoFrame> m_ownFrame;
    std::unique_ptr<COVVideoFrame> m_drawFrame;
    std::unique_ptr<COVAudioFrame> m_silentFrame;
};
