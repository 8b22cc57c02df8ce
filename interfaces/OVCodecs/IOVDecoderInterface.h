#pragma once
// The media-source interface. A consumer (player, converter, or a composite
// source) calls StartDecoder once, then pulls GetNextVideoFrame and
// GetNextAudioFrame, each in time order, from one thread at a time. A frame
// returned belongs to the source and stays valid until the next call of the
// same operation; call SignalSemaSucceed on it when done. Null ends a stream.
// Times are 100-ns ticks. Clone gives a new source owned by the caller.
#include "COVAudioFrame.h"
#include "COVSubtitleFrame.h"
#include "COVVideoFrame.h"

#include <cstdint>

class OVCODECS_EXPORT IOVDecoderInterface : public COVObject {
public:
    ~IOVDecoderInterface() override;

    virtual int GetVideoStreamCount() = 0;
    virtual const char* GetVideoStreamName(int index) = 0;
    virtual int GetAudioStreamCount() = 0;
    virtual const char* GetAudioStreamName(int index) = 0;
    virtual int GetSubtitleStreamCount() = 0;
    virtual const char* GetSubtitleStreamName(int index) = 0;
    virtual int GetUnknownStreamCount() = 0;
    virtual int GetVideoStreamFileIndex() = 0;
    virtual int GetAudioStreamFileIndex() = 0;
    virtual int GetSubtitleStreamFileIndex() = 0;
    virtual int GetVideoStreamIndex() = 0;
    virtual int GetAudioStreamIndex() = 0;
    virtual int GetSubtitleStreamIndex() = 0;
    virtual bool SetVideoStreamIndex(int index) = 0;
    virtual bool SetAudioStreamIndex(int index) = 0;
    virtual bool SetSubtitleStreamIndex(int index) = 0;
    virtual bool VideoStreamValidate() = 0;
    virtual bool AudioStreamValidate() = 0;
    virtual bool SubtitleStreamValidate() = 0;
    virtual double GetVideoTimebase() = 0;
    virtual double GetAudioTimebase() = 0;
    virtual double GetSubtitleTimebase() = 0;
    virtual int64_t GetVideoTimeStamp(int64_t t) = 0;
    virtual int64_t GetAudioTimeStamp(int64_t t) = 0;
    virtual int64_t GetSubtitleTimeStamp(int64_t t) = 0;
    virtual const char* GetVideoCodecName() = 0;
    virtual int GetVideoCodecWidth() = 0;
    virtual int GetVideoCodecHeight() = 0;
    virtual int GetVideoDisplayWidth() = 0;
    virtual int GetVideoDisplayHeight() = 0;
    virtual bool IsinterlaceEncoded() = 0;
    virtual double GetVideoFrameRate() = 0;
    virtual int64_t GetVideoFrameDuration() = 0;
    virtual int GetVideoFrameDen() = 0;
    virtual int GetVideoFrameNum() = 0;
    virtual int GetVideoBitrate() = 0;
    virtual int64_t GetVideoLength() = 0;
    virtual const char* GetAudioCodecName() = 0;
    virtual int GetAudioSampleRate() = 0;
    virtual int GetAudioSampleChannel() = 0;
    virtual int GetAudioSampleFormat() = 0;
    virtual int GetAudioBitrate() = 0;
    virtual int GetAudioBytesPerSec() = 0;
    virtual int64_t GetAudioLength() = 0;
    virtual const char* GetSubtitleCodecName() = 0;
    virtual const char* GetFilePath() = 0;
    virtual const char* GetFileName() = 0;
    virtual int64_t GetFileLength() = 0;
    virtual int64_t GetFileSize() = 0;
    virtual bool IsvalidateMediaFile() = 0;
    virtual bool IsDVD() = 0;
    virtual IOVDecoderInterface* Clone() = 0;
    virtual const char* getDecoderDescri() = 0;
    virtual COVVideoFrame* getThumbnailFrame() = 0;
    virtual COVVideoFrame* GetNextVideoFrame() = 0;
    virtual COVAudioFrame* GetNextAudioFrame() = 0;
    virtual COVSubtitleFrame* GetNextSubtitleFrame() = 0;
    virtual bool SeekMediaFile(int64_t t) = 0;
    virtual bool StartDecoder() = 0;
    // True once the source gave silence or its end in place of sound its
    // file should have held further on (by more than OV_READ_SHORT_TICKS):
    // a read failed part-way (a drive unplugged, a share gone) or the file
    // ends before the length it was planned with (cut short since). Sticky;
    // sources that read no file are never short.
    virtual bool IsAudioReadShort() { return false; }
    // True once that silence or end came from a read that failed, not from
    // the file's end: a song whose length is still a guess may end before it
    // naturally, but never by a failure. Sticky; read from any thread.
    virtual bool IsAudioReadFailed() const { return false; }
};

// How much sound a source or a clip may miss at its end before it counts as
// not read to its end: the rounding between a container's length and its
// samples, and a frame or two of a codec, are no loss.
constexpr OVTicks OV_READ_SHORT_TICKS = OV_TICKS_PER_SECOND / 10;

// The system's audio: 44 100 Hz, 2 channels, 16-bit, frames of 1152 sample
// frames (4608 bytes) counted as 261 224 ticks.
constexpr int OV_SYSTEM_SAMPLE_RATE = 44100;
constexpr int OV_SYSTEM_CHANNELS = 2;
constexpr int OV_SYSTEM_SAMPLES_PER_FRAME = 1152;
constexpr int OV_SYSTEM_AUDIO_FRAME_BYTES = 4608;
constexpr OVTicks OV_SYSTEM_AUDIO_FRAME_TICKS = 261224;
// The single-precision value nearest 1/90000, widened to double.
constexpr double OV_SYSTEM_TIMEBASE = static_cast<double>(1.0f / 90000.0f);
