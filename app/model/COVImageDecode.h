#pragma once
// A still picture as a media source: 720 x 480 video showing the picture
// fitted and centred on black for a set length, plus silent 44.1 kHz stereo
// audio of the same length. Every instance has its own frames, so sources on
// different threads never share a buffer.
#include "OVCodecs/IOVDecoderInterface.h"

#include <QImage>

#include <memory>

class COVImageDecode : public IOVDecoderInterface {
public:
    explicit COVImageDecode(const QImage& picture);
    explicit COVImageDecode(const char* path);
    ~COVImageDecode() override;

    void setKeepLength(int64_t ticks) { m_length = ticks < 0 ? 0 : ticks; }
    void setVideoFrameRate(double rate) { m_frameRate = rate > 0.0 ? rate : 25.0; }
    double getVideoFrameRate() const { return m_frameRate; }
    const QImage& picture() const { return m_picture; }
    // Single-frame mode draws the picture once into an own frame that every
    // pull re-stamps.
    void setIsUseSingeFrame(bool on);

    // Where the picture lands in the frame, y-up (origin lower left).
    static void fitRect(double w, double h, double W, double H, double* x, double* y, double* dw, double* dh);

    int GetVideoStreamCount() override { return 1; }
    const char* GetVideoStreamName(int) override { return nullptr; }
    int GetAudioStreamCount() override { return 2; }
    const char* GetAudioStreamName(int) override { return nullptr; }
    int GetSubtitleStreamCount() override { return 0; }
    const char* GetSubtitleStreamName(int) override { return nullptr; }
    int GetUnknownStreamCount() override { return 0; }
    int GetVideoStreamFileIndex() override { return 0; }
    int GetAudioStreamFileIndex() override { return 0; }
    int GetSubtitleStreamFileIndex() override { return -1; }
    int GetVideoStreamIndex() override { return 0; }
    int GetAudioStreamIndex() override { return 0; }
    int GetSubtitleStreamIndex() override { return -1; }
    bool SetVideoStreamIndex(int) override { return true; }
    bool SetAudioStreamIndex(int) override { return true; }
    bool SetSubtitleStreamIndex(int) override { return false; }
    bool VideoStreamValidate() override { return true; }
    bool AudioStreamValidate() override { return true; }
    bool SubtitleStreamValidate() override { return false; }
    double GetVideoTimebase() override { return OV_SYSTEM_TIMEBASE; }
    double GetAudioTimebase() override { return OV_SYSTEM_TIMEBASE; }
    double GetSubtitleTimebase() override { return 0.0; }
    int64_t GetVideoTimeStamp(int64_t t) override { return t * 10000000; }
    int64_t GetAudioTimeStamp(int64_t t) override { return t * 10000000; }
    int64_t GetSubtitleTimeStamp(int64_t) override { return 0; }
    const char* GetVideoCodecName() override { return nullptr; }
    int GetVideoCodecWidth() override { return m_width; }
    int GetVideoCodecHeight() override { return m_height; }
    int GetVideoDisplayWidth() override { return 0; }
    int GetVideoDisplayHeight() override { return 0; }
    bool IsinterlaceEncoded() override { return false; }
    double GetVideoFrameRate() override { return m_frameRate; }
    int64_t GetVideoFrameDuration() override { return static_cast<int64_t>(10000000 / m_frameRate); }
    int GetVideoFrameDen() override { return 1; }
    int GetVideoFrameNum() override { return static_cast<int>(m_frameRate); }
    int GetVideoBitrate() override;
    int64_t GetVideoLength() override { return m_length; }
    const char* GetAudioCodecName() override { return nullptr; }
    int GetAudioSampleRate() override { return OV_SYSTEM_SAMPLE_RATE; }
    int GetAudioSampleChannel() override { return OV_SYSTEM_CHANNELS; }
    int GetAudioSampleFormat() override { return OV_SAMPLE_FMT_S16; }
    int GetAudioBitrate() override { return 176400; }
    int GetAudioBytesPerSec() override { return 0; }
    int64_t GetAudioLength() override { return GetVideoLength(); }
    const char* GetSubtitleCodecName() override { return "default"; }
    const char* GetFilePath() override { return "default"; }
    const char* GetFileName() override { return "default"; }
    int64_t GetFileLength() override { return m_length; }
    int64_t GetFileSize() override { return 0; }
    bool IsvalidateMediaFile() override { return true; }
    bool IsDVD() override { return false; }
    IOVDecoderInterface* Clone() override;
    const char* getDecoderDescri() override { return "default"; }
    COVVideoFrame* getThumbnailFrame() override { return m_ownFrame.get(); }
    COVVideoFrame* GetNextVideoFrame() override;
    COVAudioFrame* GetNextAudioFrame() override;
    COVSubtitleFrame* GetNextSubtitleFrame() override { return nullptr; }
    bool SeekMediaFile(int64_t t) override;
    bool StartDecoder() override { return true; }

private:
    void drawInto(COVVideoFrame& frame) const;
    void commonSetup();

    QImage m_picture;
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
