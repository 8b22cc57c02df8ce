#pragma once
// A media source for tests of the modules that pull from one (mixers,
// slideshows, players, converters). Header-only; never part of a product.
//
// Video: solid-colour frames of the configured size, stamped n x frame
// duration (400 000 ticks at 25 frames per second), optionally painted
// further by a callback. Audio: 44 100 Hz, 2 channels, 16-bit frames of 1152
// sample frames holding a sine (or a constant), each stamped with the time
// after its step of 261 224 ticks, so the first carries 261 224.
// After a null the video stream rewinds to 0; the audio stream does the same
// unless audioRewinds is false (then it stays ended, as the mixer's does,
// until StartDecoder or SeekMediaFile). SeekMediaFile(t) makes the next video
// frame the one shown at t and the next audio frame start at t.
// The source counts what its consumer did, for tests to check.
#include "OVCodecs/IOVDecoderInterface.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>

struct OVFakeSourceConfig {
    int width = 720;
    int height = 480;
    double frameRate = 25.0;
    OVTicks videoLength = 2 * OV_TICKS_PER_SECOND; // 0: no video stream
    OVTicks audioLength = 2 * OV_TICKS_PER_SECOND; // 0: no audio stream
    QColor color = QColor(255, 0, 0);
    double sineHz = 440.0; // 0: every sample is `amplitude`
    int amplitude = 8000;
    bool audioRewinds = true;
    // Called on each video frame after the fill, with the frame's index.
    std::function<void(COVVideoFrame&, int64_t)> paint;
};

class OVFakeSource : public IOVDecoderInterface {
public:
    explicit OVFakeSource(OVFakeSourceConfig config = {})
        : m_config(std::move(config)),
          m_video(std::make_unique<COVVideoFrame>(m_config.width, m_config.height)),
          m_audio(std::make_unique<COVAudioFrame>(OV_SYSTEM_SAMPLE_RATE, OV_SAMPLE_FMT_S16, OV_SYSTEM_CHANNELS))
    {
        m_video->SetReleaseHandler([this] { ++released; });
        m_audio->SetReleaseHandler([this] { ++released; });
    }

    // What the consumer did.
    int startCount = 0;
    int seekCount = 0;
    OVTicks lastSeek = -1;
    int videoPulls = 0;
    int audioPulls = 0;
    int released = 0; // SignalSemaSucceed calls on frames of this source
    int cloneCount = 0;

    const OVFakeSourceConfig& config() const { return m_config; }
    OVTicks frameDuration() const { return static_cast<OVTicks>(OV_TICKS_PER_SECOND / m_config.frameRate); }
    // The sample value the source gives at a sample index (same on both channels).
    int16_t sampleAt(int64_t index) const
    {
        if (m_config.sineHz == 0.0)
            return static_cast<int16_t>(m_config.amplitude);
        const double phase = 2.0 * std::numbers::pi * m_config.sineHz * static_cast<double>(index) / OV_SYSTEM_SAMPLE_RATE;
        return static_cast<int16_t>(std::lround(m_config.amplitude * std::sin(phase)));
    }

    int GetVideoStreamCount() override { return m_config.videoLength > 0 ? 1 : 0; }
    const char* GetVideoStreamName(int) override { return nullptr; }
    int GetAudioStreamCount() override { return m_config.audioLength > 0 ? 1 : 0; }
    const char* GetAudioStreamName(int) override { return nullptr; }
    int GetSubtitleStreamCount() override { return 0; }
    const char* GetSubtitleStreamName(int) override { return nullptr; }
    int GetUnknownStreamCount() override { return 0; }
    int GetVideoStreamFileIndex() override { return GetVideoStreamCount() ? 0 : -1; }
    int GetAudioStreamFileIndex() override { return GetAudioStreamCount() ? (GetVideoStreamCount() ? 1 : 0) : -1; }
    int GetSubtitleStreamFileIndex() override { return -1; }
    int GetVideoStreamIndex() override { return GetVideoStreamCount() ? 0 : -1; }
    int GetAudioStreamIndex() override { return GetAudioStreamCount() ? 0 : -1; }
    int GetSubtitleStreamIndex() override { return -1; }
    bool SetVideoStreamIndex(int index) override { return index == 0 && GetVideoStreamCount(); }
    bool SetAudioStreamIndex(int index) override { return index == 0 && GetAudioStreamCount(); }
    bool SetSubtitleStreamIndex(int) override { return false; }
    bool VideoStreamValidate() override { return GetVideoStreamCount() > 0; }
    bool AudioStreamValidate() override { return GetAudioStreamCount() > 0; }
    bool SubtitleStreamValidate() override { return false; }
    double GetVideoTimebase() override { return OV_SYSTEM_TIMEBASE; }
    double GetAudioTimebase() override { return OV_SYSTEM_TIMEBASE; }
    double GetSubtitleTimebase() override { return 0.0; }
    int64_t GetVideoTimeStamp(int64_t t) override { return t * OV_TICKS_PER_SECOND; }
    int64_t GetAudioTimeStamp(int64_t t) override { return t * OV_TICKS_PER_SECOND; }
    int64_t GetSubtitleTimeStamp(int64_t) override { return 0; }
    const char* GetVideoCodecName() override { return nullptr; }
    int GetVideoCodecWidth() override { return m_config.width; }
    int GetVideoCodecHeight() override { return m_config.height; }
    int GetVideoDisplayWidth() override { return m_config.width; }
    int GetVideoDisplayHeight() override { return m_config.height; }
    bool IsinterlaceEncoded() override { return false; }
    double GetVideoFrameRate() override { return m_config.frameRate; }
    int64_t GetVideoFrameDuration() override { return frameDuration(); }
    int GetVideoFrameDen() override { return 1; }
    int GetVideoFrameNum() override { return static_cast<int>(m_config.frameRate); }
    int GetVideoBitrate() override { return 0; }
    int64_t GetVideoLength() override { return m_config.videoLength; }
    const char* GetAudioCodecName() override { return nullptr; }
    int GetAudioSampleRate() override { return OV_SYSTEM_SAMPLE_RATE; }
    int GetAudioSampleChannel() override { return OV_SYSTEM_CHANNELS; }
    int GetAudioSampleFormat() override { return OV_SAMPLE_FMT_S16; }
    int GetAudioBitrate() override { return OV_SYSTEM_SAMPLE_RATE * OV_SYSTEM_CHANNELS * 2; }
    int GetAudioBytesPerSec() override { return OV_SYSTEM_SAMPLE_RATE * OV_SYSTEM_CHANNELS * 2; }
    int64_t GetAudioLength() override { return m_config.audioLength; }
    const char* GetSubtitleCodecName() override { return "default"; }
    const char* GetFilePath() override { return "default"; }
    const char* GetFileName() override { return "default"; }
    int64_t GetFileLength() override { return std::max(m_config.videoLength, m_config.audioLength); }
    int64_t GetFileSize() override { return 0; }
    bool IsvalidateMediaFile() override { return true; }
    bool IsDVD() override { return false; }
    IOVDecoderInterface* Clone() override
    {
        ++cloneCount;
        return new OVFakeSource(m_config);
    }
    const char* getDecoderDescri() override { return "default"; }
    COVVideoFrame* getThumbnailFrame() override { return GetVideoStreamCount() ? makePicture(0) : nullptr; }

    COVVideoFrame* GetNextVideoFrame() override
    {
        ++videoPulls;
        const OVTicks duration = frameDuration();
        if (m_config.videoLength <= 0 || duration <= 0 || m_nextPicture * duration >= m_config.videoLength) {
            m_nextPicture = 0; // rewound: the next pull starts again at 0
            return nullptr;
        }
        return makePicture(m_nextPicture++);
    }

    COVAudioFrame* GetNextAudioFrame() override
    {
        ++audioPulls;
        if (m_audioEnded)
            return nullptr;
        if (m_config.audioLength <= 0 || m_audioClock >= m_config.audioLength) {
            if (m_config.audioRewinds) {
                m_audioClock = 0;
                m_nextSample = 0;
            } else {
                m_audioEnded = true;
            }
            return nullptr;
        }
        m_audio->SetDecodeFormat(OV_SYSTEM_SAMPLE_RATE, OV_SAMPLE_FMT_S16, OV_SYSTEM_CHANNELS);
        m_audio->SetDecodeDataSize(OV_SYSTEM_AUDIO_FRAME_BYTES);
        auto* samples = reinterpret_cast<int16_t*>(m_audio->GetDataPointer());
        for (int i = 0; i < OV_SYSTEM_SAMPLES_PER_FRAME; ++i) {
            const int16_t value = sampleAt(m_nextSample + i);
            samples[2 * i] = value;
            samples[2 * i + 1] = value;
        }
        m_nextSample += OV_SYSTEM_SAMPLES_PER_FRAME;
        m_audioClock += OV_SYSTEM_AUDIO_FRAME_TICKS;
        m_audio->SetTimestamp(m_audioClock);
        return m_audio.get();
    }

    COVSubtitleFrame* GetNextSubtitleFrame() override { return nullptr; }

    bool SeekMediaFile(int64_t t) override
    {
        ++seekCount;
        lastSeek = t;
        t = std::max<int64_t>(t, 0);
        const OVTicks duration = frameDuration();
        m_nextPicture = duration > 0 ? t / duration : 0;
        m_audioClock = t;
        m_nextSample = t * OV_SYSTEM_SAMPLE_RATE / OV_TICKS_PER_SECOND;
        m_audioEnded = false;
        return true;
    }

    bool StartDecoder() override
    {
        ++startCount;
        const int seeks = seekCount;
        const OVTicks last = lastSeek;
        SeekMediaFile(0);
        seekCount = seeks; // a start is not counted as a seek
        lastSeek = last;
        return true;
    }

private:
    COVVideoFrame* makePicture(int64_t index)
    {
        unsigned char* p = m_video->GetPanelData(0);
        const QColor c = m_config.color;
        const unsigned char px[4] = {static_cast<unsigned char>(c.red()), static_cast<unsigned char>(c.green()),
                                     static_cast<unsigned char>(c.blue()), 255};
        for (int i = 0, n = m_video->GetDataSize(); i + 4 <= n; i += 4)
            std::memcpy(p + i, px, 4);
        if (m_config.paint)
            m_config.paint(*m_video, index);
        m_video->SetTimestamp(index * frameDuration());
        return m_video.get();
    }

    OVFakeSourceConfig m_config;
    std::unique_ptr<COVVideoFrame> m_video;
    std::unique_ptr<COVAudioFrame> m_audio;
    int64_t m_nextPicture = 0;
    OVTicks m_audioClock = 0; // end of the last audio frame handed out
    int64_t m_nextSample = 0;
    bool m_audioEnded = false;
};
