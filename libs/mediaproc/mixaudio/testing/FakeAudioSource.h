/*
 * Computes PCM on demand in place of decoding a file. A pull fills one reused frame from the
 * current position and moves on, a seek moves that position, and a start is only counted. The
 * configuration decides what is delivered, what length is announced and how the end behaves. Each
 * clone starts at sample 0 with a copy of the configuration but shares the log, so a test can see
 * what happened to sources it has no pointer to.
 */
#pragma once
// An in-memory PCM source for the tests and the benchmark: frames of a fixed
// number of sample frames whose values come from a function of the absolute
// sample index and channel, stamped with their start time. Seeks and starts
// are recorded in a log shared with every clone.
#include "OVCodecs/IOVDecoderInterface.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace blendavo::test {

// Held by shared pointer, so the counts stay readable after the sources are gone. They are totals
// over the original and its clones, and destroyed counts the original too.
struct SourceLog {
    std::vector<int64_t> seeks; // positions in ticks, from every clone
    int starts = 0;
    int clones = 0;
    int destroyed = 0;
};

struct FakeConfig {
    int rate = 44100;
    int channels = 2;
    int format = OV_SAMPLE_FMT_S16;
    int64_t totalSamples = 44100 * 10; // per channel
    int frameSamples = 441;            // 10 ms at 44 100 Hz
    bool rewindAtEnd = false;          // after the null that ends the stream
    int64_t statedSamples = -1;        // the length it announces (a container's guess); -1: its own
    // Once past this sample it answers IsAudioReadShort() (a decoder giving
    // silence where its file failed); -1: never.
    int64_t shortFrom = -1;
    // Value of sample `index` (per channel) on `channel`, as a 16-bit number.
    std::function<int(int64_t index, int channel)> value = [](int64_t, int) { return 1000; };
};

class FakeAudioSource : public IOVDecoderInterface {
public:
    // The frame is built from m_config, not from the moved-from parameter, so m_config must stay
    // declared before m_frame.
    explicit FakeAudioSource(FakeConfig config, std::shared_ptr<SourceLog> log = std::make_shared<SourceLog>())
        : m_config(std::move(config)), m_log(std::move(log)), m_frame(m_config.rate, m_config.format, m_config.channels)
    {
    }

    ~FakeAudioSource() override { ++m_log->destroyed; }

    SourceLog& log() { return *m_log; }
    std::shared_ptr<SourceLog> sharedLog() const { return m_log; }
    int64_t position() const { return m_pos; }
    // Multiplies before dividing, since whole-number division the other way would lose everything
    // below a second: 441 samples at 44 100 Hz give 100000 ticks, while 441 / 44100 would be 0.
    int64_t ticksOf(int64_t samples) const { return samples * OV_TICKS_PER_SECOND / m_config.rate; }

    int GetVideoStreamCount() override { return 0; }
    const char* GetVideoStreamName(int) override { return nullptr; }
    int GetAudioStreamCount() override { return 1; }
    const char* GetAudioStreamName(int) override { return nullptr; }
    int GetSubtitleStreamCount() override { return 0; }
    const char* GetSubtitleStreamName(int) override { return nullptr; }
    int GetUnknownStreamCount() override { return 0; }
    int GetVideoStreamFileIndex() override { return -1; }
    int GetAudioStreamFileIndex() override { return 0; }
    int GetSubtitleStreamFileIndex() override { return -1; }
    int GetVideoStreamIndex() override { return -1; }
    int GetAudioStreamIndex() override { return 0; }
    int GetSubtitleStreamIndex() override { return -1; }
    bool SetVideoStreamIndex(int) override { return false; }
    bool SetAudioStreamIndex(int) override { return true; }
    bool SetSubtitleStreamIndex(int) override { return false; }
    bool VideoStreamValidate() override { return false; }
    bool AudioStreamValidate() override { return true; }
    bool SubtitleStreamValidate() override { return false; }
    double GetVideoTimebase() override { return 0; }
    double GetAudioTimebase() override { return 1.0 / m_config.rate; }
    double GetSubtitleTimebase() override { return 0; }
    int64_t GetVideoTimeStamp(int64_t) override { return 0; }
    int64_t GetAudioTimeStamp(int64_t t) override { return t; }
    int64_t GetSubtitleTimeStamp(int64_t) override { return 0; }
    const char* GetVideoCodecName() override { return nullptr; }
    int GetVideoCodecWidth() override { return 0; }
    int GetVideoCodecHeight() override { return 0; }
    int GetVideoDisplayWidth() override { return 0; }
    int GetVideoDisplayHeight() override { return 0; }
    bool IsinterlaceEncoded() override { return false; }
    double GetVideoFrameRate() override { return 0; }
    int64_t GetVideoFrameDuration() override { return 0; }
    int GetVideoFrameDen() override { return 1; }
    int GetVideoFrameNum() override { return 0; }
    int GetVideoBitrate() override { return 0; }
    int64_t GetVideoLength() override { return 0; }
    const char* GetAudioCodecName() override { return "pcm"; }
    int GetAudioSampleRate() override { return m_config.rate; }
    int GetAudioSampleChannel() override { return m_config.channels; }
    int GetAudioSampleFormat() override { return m_config.format; }
    int GetAudioBitrate() override { return 0; }
    int GetAudioBytesPerSec() override { return 0; }
    // Only the announced length: the stream still ends at totalSamples, so a test can announce
    // more or less than is delivered.
    int64_t GetAudioLength() override
    {
        return ticksOf(m_config.statedSamples >= 0 ? m_config.statedSamples : m_config.totalSamples);
    }
    const char* GetSubtitleCodecName() override { return nullptr; }
    const char* GetFilePath() override { return "fake"; }
    const char* GetFileName() override { return "fake"; }
    int64_t GetFileLength() override { return GetAudioLength(); }
    int64_t GetFileSize() override { return 0; }
    bool IsvalidateMediaFile() override { return true; }
    bool IsDVD() override { return false; }
    // The caller owns the result. It starts at sample 0 wherever this source stands, and the clone
    // is counted in the common log.
    IOVDecoderInterface* Clone() override
    {
        ++m_log->clones;
        return new FakeAudioSource(m_config, m_log);
    }
    const char* getDecoderDescri() override { return "fake"; }
    COVVideoFrame* getThumbnailFrame() override { return nullptr; }
    COVVideoFrame* GetNextVideoFrame() override { return nullptr; }
    COVSubtitleFrame* GetNextSubtitleFrame() override { return nullptr; }

    // The returned frame belongs to the source and is overwritten by the next pull, so a caller
    // must read it before asking again.
    COVAudioFrame* GetNextAudioFrame() override
    {
        // Without rewindAtEnd the null repeats until a seek; with it the null comes once and the
        // next pull delivers sample 0.
        if (m_pos >= m_config.totalSamples) {
            if (m_config.rewindAtEnd)
                m_pos = 0;
            return nullptr;
        }
        // The last frame may be short: 1000 samples in frames of 441 come as 441, 441 and 118.
        const int count = static_cast<int>(std::min<int64_t>(m_config.frameSamples, m_config.totalSamples - m_pos));
        const int bytesPerSample = OVGetBitsPerSampleFormat(m_config.format) / 8;
        // Set again on every pull, because a consumer may convert the frame in place and hand it
        // back in another format.
        m_frame.SetDecodeFormat(m_config.rate, m_config.format, m_config.channels);
        m_frame.SetDecodeDataSize(count * m_config.channels * bytesPerSample);
        unsigned char* out = m_frame.GetDataPointer();
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < m_config.channels; ++c) {
                const int v = m_config.value(m_pos + i, c);
                // Channels are interleaved: in 16-bit stereo, sample 3 of channel 1 is value 7 and
                // starts at byte 14.
                const size_t at = (static_cast<size_t>(i) * m_config.channels + c) * bytesPerSample;
                if (bytesPerSample == 2) {
                    const int16_t s = static_cast<int16_t>(v);
                    std::memcpy(out + at, &s, 2);
                } else {
                    // The value is the stored unsigned byte itself, so an 8-bit test must return
                    // values around 128, the silent level, and not around 0.
                    out[at] = static_cast<unsigned char>(v);
                }
            }
        }
        // Stamped before the position moves, so the stamp is the time of the frame's first sample.
        m_frame.SetTimestamp(ticksOf(m_pos));
        m_pos += count;
        return &m_frame;
    }

    // The log keeps the time as asked, while the position is held inside the stream: 25 s on a 10
    // s source is logged as 25 s and leaves the source at its end, where the next pull gives null.
    bool SeekMediaFile(int64_t t) override
    {
        m_log->seeks.push_back(t);
        m_pos = std::clamp<int64_t>(t * m_config.rate / OV_TICKS_PER_SECOND, 0, m_config.totalSamples);
        return true;
    }
    // Does not move the position: without a seek, reading goes on from where it was.
    bool StartDecoder() override
    {
        ++m_log->starts;
        return true;
    }
    // The position is that after the last delivered frame. With shortFrom 441 and frames of 441
    // the answer is false after the first frame and true after the second; a seek back makes it
    // false again.
    bool IsAudioReadShort() override { return m_config.shortFrom >= 0 && m_pos > m_config.shortFrom; }

private:
    FakeConfig m_config;
    std::shared_ptr<SourceLog> m_log;
    COVAudioFrame m_frame;
    int64_t m_pos = 0;
};

// Reads sample `index` (over all channels) of a 16-bit frame.
inline int16_t sampleAt(const COVAudioFrame* frame, int index)
{
    int16_t v;
    std::memcpy(&v, frame->GetDataPointer() + 2 * index, 2);
    return v;
}

} // namespace blendavo::test
