#pragma once
// One catalogue transition as a media source: plays the transition between
// two pictures (or, without pictures, between the library's demo pictures)
// as video frames (720 x 480 unless told), with silent audio.
//
// Owns its transition, its copies of the pictures, its output frame and its
// silent audio frame; a frame it returns stays valid until the next pull of
// the same kind. One consumer thread at a time; two sources never share
// scratch memory (only the read-only demo pictures are shared).
#include "CSegueloParam.h"
#include "SegueloExport.h"

#include "OVCodecs/COVOwnSource.h"

#include <QImage>
#include <memory>

class CSeguelo;
class CSegueloFrame;

class SEGUELO_EXPORT CSegueloDecode : public COVOwnSource {
public:
    CSegueloDecode(const char* name, const QImage& a, const QImage& b);
    CSegueloDecode(int index, const QImage& a, const QImage& b);
    // Frames of width x height, the pictures fitted to them; a size that is
    // not positive keeps 720 x 480.
    CSegueloDecode(const char* name, const QImage& a, const QImage& b, int width, int height);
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

    int GetAudioStreamCount() override { return 1; }
    int GetVideoCodecWidth() override { return m_codecWidth; }
    int GetVideoCodecHeight() override { return m_codecHeight; }
    double GetVideoFrameRate() override { return m_frameRate; }
    int64_t GetVideoFrameDuration() override { return static_cast<int64_t>(OV_TICKS_PER_SECOND / m_frameRate); }
    int GetVideoFrameDen() override { return static_cast<int>(m_frameRate); }
    int GetVideoFrameNum() override { return 1; }
    int GetVideoBitrate() override { return 5000; }
    int64_t GetVideoLength() override { return m_length; }
    int GetAudioBitrate() override { return OVGetBitsPerSampleFormat(OV_SAMPLE_FMT_S16) / 8 * 88200; }
    int64_t GetAudioLength() override { return m_length; }
    int64_t GetFileLength() override { return m_length; }
    IOVDecoderInterface* Clone() override { return new CSegueloDecode(*this); }
    COVVideoFrame* GetNextVideoFrame() override;
    COVAudioFrame* GetNextAudioFrame() override;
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
