#pragma once
// One catalogue transition as a media source: plays the transition between
// two pictures (or, without pictures, between the library's demo pictures)
// as 720 x 480 video frames, with silent audio.
//
// Owns its transition, its copies of the pictures, its output frame and its
// silent audio frame; a frame it returns stays valid until the next pull of
// the same kind. One consumer thread at a time; two sources never share
// scratch memory (only the read-only demo pictures are shared).
#include "CSegueloParam.h"
#include "SegueloExport.h"

#include "OVCodecs/IOVDecoderInterface.h"

#include <QImage>
#include <memory>

class CSeguelo;
class CSegueloFrame;

class SEGUELO_EXPORT CSegueloDecode : public IOVDecoderInterface {
public:
    CSegueloDecode(const char* name, const QImage& a, const QImage& b);
    CSegueloDecode(int index, const QImage& a, const QImage& b);
    explicit CSegueloDecode(const char* name);
    explicit CSegueloDecode(int index);
    CSegueloDecode(const CSegueloDecode& other); // same transition, length and rate; demo pictures
    ~CSegueloDecode() override;

    CSeguelo* getTransition() const { return m_transition; }
    void setLength(int64_t ticks);
    // A rate that is not a positive number is refused (logged), keeping the old one.
    void setFramerate(double rate);
    // False (nothing changes) when either picture is null.
    bool setImageAB(const QImage& a, const QImage& b);
    CSegueloParam* getTransitionParam() { return &m_param; }

    int GetVideoStreamCount() override { return 1; }
    const char* GetVideoStreamName(int) override { return nullptr; }
    int GetAudioStreamCount() override { return 1; }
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
    int64_t GetVideoTimeStamp(int64_t t) override { return t * OV_TICKS_PER_SECOND; }
    int64_t GetAudioTimeStamp(int64_t t) override { return t * OV_TICKS_PER_SECOND; }
    int64_t GetSubtitleTimeStamp(int64_t) override { return 0; }
    const char* GetVideoCodecName() override { return nullptr; }
    int GetVideoCodecWidth() override { return m_codecWidth; }
    int GetVideoCodecHeight() override { return m_codecHeight; }
    int GetVideoDisplayWidth() override { return 0; }
    int GetVideoDisplayHeight() override { return 0; }
    bool IsinterlaceEncoded() override { return false; }
    double GetVideoFrameRate() override { return m_frameRate; }
    int64_t GetVideoFrameDuration() override { return static_cast<int64_t>(OV_TICKS_PER_SECOND / m_frameRate); }
    int GetVideoFrameDen() override { return static_cast<int>(m_frameRate); }
    int GetVideoFrameNum() override { return 1; }
    int GetVideoBitrate() override { return 5000; }
    int64_t GetVideoLength() override { return m_length; }
    const char* GetAudioCodecName() override { return nullptr; }
    int GetAudioSampleRate() override { return OV_SYSTEM_SAMPLE_RATE; }
    int GetAudioSampleChannel() override { return OV_SYSTEM_CHANNELS; }
    int GetAudioSampleFormat() override { return OV_SAMPLE_FMT_S16; }
    int GetAudioBitrate() override { return OVGetBitsPerSampleFormat(OV_SAMPLE_FMT_S16) / 8 * 88200; }
    int GetAudioBytesPerSec() override { return 0; }
    int64_t GetAudioLength() override { return m_length; }
    const char* GetSubtitleCodecName() override { return "default"; }
    const char* GetFilePath() override { return "default"; }
    const char* GetFileName() override { return "default"; }
    int64_t GetFileLength() override { return m_length; }
    int64_t GetFileSize() override { return 0; }
    bool IsvalidateMediaFile() override { return true; }
    bool IsDVD() override { return false; }
    IOVDecoderInterface* Clone() override { return new CSegueloDecode(*this); }
    const char* getDecoderDescri() override { return "default"; }
    COVVideoFrame* getThumbnailFrame() override { return nullptr; }
    COVVideoFrame* GetNextVideoFrame() override;
    COVAudioFrame* GetNextAudioFrame() override;
    COVSubtitleFrame* GetNextSubtitleFrame() override { return nullptr; }
    bool SeekMediaFile(int64_t t) override;
    bool StartDecoder() override { return true; }

    // The output buffer of the demo record: (width, height, where to store it,
    // stride, the source).
    static void traisitionMallocCallback(int width, int height, unsigned char** buffer, int stride, void* user);

private:
    struct OwnedParam; // a record with the frames it owns

    void init();
    void updateFrameCount();
    bool buildDemo();
    void traisitionParamMallocCallback(int width, int height, unsigned char** buffer);

    CSeguelo* m_transition = nullptr;
    double m_frameRate = 25.0;
    int64_t m_length = 20000000;
    CSegueloParam m_param;
    std::unique_ptr<CSegueloFrame> m_frameA, m_frameB, m_outFrame;
    std::unique_ptr<COVVideoFrame> m_outVideoFrame;
    COVVideoFrame* m_lastFrame = nullptr; // not owned
    int m_codecHeight = 480;
    int m_codecWidth = 720;
    bool m_advance = true;
    bool m_restart = true;
    int64_t m_audioTime = 0;
    COVAudioFrame m_audioFrame;
    std::unique_ptr<OwnedParam> m_demo;
    std::unique_ptr<COVVideoFrame> m_demoOutVideoFrame;
};
