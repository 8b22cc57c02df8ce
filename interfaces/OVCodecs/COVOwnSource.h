/*
 * Answers a decoder's descriptive questions with constants, so that a source which makes its own
 * frames has only the rest to write. Nothing is stored, so these answers do not depend on the
 * order of calls, and selecting a stream changes none of them. COVOwnSource gives no answer for
 * coded picture size, frame rate, lengths, frame pulls or seeking. COVOwnAudioSource turns the
 * video side into "no stream", including the size, rate, length and pull that its base leaves
 * open, and inherits the sound side unchanged.
 */
#pragma once
// The answers every source of the system itself gives (still pictures,
// transitions, slideshows, menu pages, the audio edit source and the mixer):
// one video and one stereo audio stream, no subtitles, times counted from
// seconds, 44.1 kHz 16-bit stereo, and "default" for file texts. A source
// overrides only where it differs; COVOwnAudioSource is the same for sources
// that give sound alone.
#include "IOVDecoderInterface.h"

class OVCODECS_EXPORT COVOwnSource : public IOVDecoderInterface {
public:
    int GetVideoStreamCount() override { return 1; }
    const char* GetVideoStreamName(int) override { return nullptr; }
    int GetAudioStreamCount() override { return OV_SYSTEM_CHANNELS; }
    const char* GetAudioStreamName(int) override { return nullptr; }
    int GetSubtitleStreamCount() override { return 0; }
    const char* GetSubtitleStreamName(int) override { return nullptr; }
    int GetUnknownStreamCount() override { return 0; }
    int GetVideoStreamFileIndex() override { return 0; }
    int GetAudioStreamFileIndex() override { return 0; }
    // -1 means no stream and goes with the count of 0 and the refused selection below; a source
    // that adds subtitles has to override them together.
    int GetSubtitleStreamFileIndex() override { return -1; }
    int GetVideoStreamIndex() override { return 0; }
    int GetAudioStreamIndex() override { return 0; }
    int GetSubtitleStreamIndex() override { return -1; }
    // Accepts every index without keeping it, so GetVideoStreamIndex still answers 0 afterwards.
    bool SetVideoStreamIndex(int) override { return true; }
    bool SetAudioStreamIndex(int) override { return true; }
    bool SetSubtitleStreamIndex(int) override { return false; }
    bool VideoStreamValidate() override { return true; }
    bool AudioStreamValidate() override { return true; }
    bool SubtitleStreamValidate() override { return false; }
    double GetVideoTimebase() override { return OV_SYSTEM_TIMEBASE; }
    double GetAudioTimebase() override { return OV_SYSTEM_TIMEBASE; }
    double GetSubtitleTimebase() override { return 0.0; }
    // t is in whole seconds and the result in 100 ns ticks: 3 gives 30 000 000. A value already in
    // ticks would be scaled a second time.
    int64_t GetVideoTimeStamp(int64_t t) override { return t * OV_TICKS_PER_SECOND; }
    int64_t GetAudioTimeStamp(int64_t t) override { return t * OV_TICKS_PER_SECOND; }
    int64_t GetSubtitleTimeStamp(int64_t) override { return 0; }
    const char* GetVideoCodecName() override { return nullptr; }
    int GetVideoDisplayWidth() override { return 0; }
    int GetVideoDisplayHeight() override { return 0; }
    bool IsinterlaceEncoded() override { return false; }
    const char* GetAudioCodecName() override { return nullptr; }
    int GetAudioSampleRate() override { return OV_SYSTEM_SAMPLE_RATE; }
    int GetAudioSampleChannel() override { return OV_SYSTEM_CHANNELS; }
    int GetAudioSampleFormat() override { return OV_SAMPLE_FMT_S16; }
    int GetAudioBytesPerSec() override { return 0; }
    const char* GetSubtitleCodecName() override { return "default"; }
    // A fixed text, not a path that can be opened; as a string literal it stays valid after the
    // source is deleted.
    const char* GetFilePath() override { return "default"; }
    const char* GetFileName() override { return "default"; }
    int64_t GetFileSize() override { return 0; }
    bool IsvalidateMediaFile() override { return true; }
    bool IsDVD() override { return false; }
    const char* getDecoderDescri() override { return "default"; }
    COVVideoFrame* getThumbnailFrame() override { return nullptr; }
    COVSubtitleFrame* GetNextSubtitleFrame() override { return nullptr; }
};

class OVCODECS_EXPORT COVOwnAudioSource : public COVOwnSource {
public:
    int GetVideoStreamCount() override { return 0; }
    int GetVideoStreamFileIndex() override { return -1; }
    int GetVideoStreamIndex() override { return -1; }
    bool SetVideoStreamIndex(int) override { return false; }
    bool VideoStreamValidate() override { return false; }
    double GetVideoTimebase() override { return 0.0; }
    int GetVideoCodecWidth() override { return 0; }
    int GetVideoCodecHeight() override { return 0; }
    double GetVideoFrameRate() override { return 0.0; }
    int64_t GetVideoFrameDuration() override { return 0; }
    // 1 rather than 0, so that dividing the rate's numerator by it gives 0 / 1 = 0 and never
    // divides by zero.
    int GetVideoFrameDen() override { return 1; }
    int GetVideoFrameNum() override { return 0; }
    int GetVideoBitrate() override { return 0; }
    int64_t GetVideoLength() override { return 0; }
    // Null is also how a stream ends, so a consumer that pulls video here finds it finished at the
    // first pull.
    COVVideoFrame* GetNextVideoFrame() override { return nullptr; }
};
