/*
 * Makes pictures of one flat colour and constant sound from the lengths and rates in
 * PlayerTestSourceConfig. Each stream has a cursor that its pulls move on and that SeekMediaFile
 * and StartDecoder set. One video frame and one audio frame are reused for all pulls; their
 * release handlers clear the held flags that the next pull checks. A broken rule goes into a list
 * and the call carries on, so a test reads Violations() when it is done.
 */
#pragma once
// A scripted media source for the player's tests. It logs every stream call,
// and records each break of the source contract it sees: pulling before
// StartDecoder, pulling a stream past the null that ended it, pulling again
// before the last frame was released, calls from two threads or two calls at
// once, and Clone. Video frame n has the colour ColorOf(n).
#include "OVCodecs/IOVDecoderInterface.h"

#include <QColor>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct PlayerTestSourceConfig {
    int width = 64;
    int height = 48;
    // 40 ms a picture, so the default 2 seconds hold 50 pictures.
    OVTicks frameDuration = 400000;
    OVTicks videoLength = 2 * OV_TICKS_PER_SECOND; // 0: no picture
    OVTicks audioLength = 2 * OV_TICKS_PER_SECOND; // 0: no sound
    int sampleRate = OV_SYSTEM_SAMPLE_RATE;
    int channels = OV_SYSTEM_CHANNELS;
    int samplesPerFrame = OV_SYSTEM_SAMPLES_PER_FRAME;
    bool emptyFrames = false;   // 0 x 0 pictures
    int pullDelayMs = 0;        // each pull sleeps this long
    int firstColour = 0;        // frame n has ColorOf(n + firstColour)
};

class PlayerTestSource : public IOVDecoderInterface {
public:
    explicit PlayerTestSource(PlayerTestSourceConfig config = {})
        : m_config(config)
        , m_video(std::make_unique<COVVideoFrame>())
        , m_audio(std::make_unique<COVAudioFrame>())
    {
        // The handlers keep a pointer to this source, and the frames they belong to are members,
        // so neither outlives the other.
        m_video->SetReleaseHandler([this] { m_videoHeld = false; });
        m_audio->SetReleaseHandler([this] { m_audioHeld = false; });
    }

    // Neighbouring pictures differ in all three channels, so a test can tell which one is shown: 0
    // gives (40, 250, 0) and 1 gives (77, 197, 11). From index 0 up red is at least 40 and green
    // at least 51, so no picture can be taken for the black bars.
    static QColor ColorOf(int64_t index)
    {
        return QColor(int(40 + (index * 37) % 200), int(250 - (index * 53) % 200), int((index * 11) % 256));
    }

    // The calls seen so far: "start", "seek:<t>", "video", "video:null",
    // "audio", "audio:null".
    std::vector<std::string> Calls()
    {
        std::lock_guard lock(m_logMutex);
        return m_calls;
    }
    void ClearCalls()
    {
        std::lock_guard lock(m_logMutex);
        m_calls.clear();
    }
    std::vector<std::string> Violations()
    {
        std::lock_guard lock(m_logMutex);
        return m_violations;
    }
    size_t CallCount()
    {
        std::lock_guard lock(m_logMutex);
        return m_calls.size();
    }
    // Atomic, so a test can poll it from its own thread while the worker is inside a pull.
    bool InCall() const { return m_inCall.load(); }
    std::thread::id CallerThread()
    {
        std::lock_guard lock(m_logMutex);
        return m_thread;
    }
    // Can be changed while the worker is pulling. A value of 0 goes back to pullDelayMs of the
    // config.
    void SetPullDelay(int ms) { m_delayMs.store(ms); }
    // Runs on the puller's thread in every video pull; set before playing.
    void SetVideoPullHook(std::function<void()> hook) { m_videoPullHook = std::move(hook); }

    // Touch makes this query count for the one-thread rule as well, though it takes no part in the
    // check for overlapping calls.
    int GetVideoStreamCount() override { Touch(); return m_config.videoLength > 0 ? 1 : 0; }
    const char* GetVideoStreamName(int) override { return nullptr; }
    int GetAudioStreamCount() override { Touch(); return m_config.audioLength > 0 ? 2 : 0; }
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
    int GetVideoCodecWidth() override { return m_config.width; }
    int GetVideoCodecHeight() override { return m_config.height; }
    int GetVideoDisplayWidth() override { return 0; }
    int GetVideoDisplayHeight() override { return 0; }
    bool IsinterlaceEncoded() override { return false; }
    // 400000 ticks a picture give 25 pictures a second.
    double GetVideoFrameRate() override { return double(OV_TICKS_PER_SECOND) / m_config.frameDuration; }
    int64_t GetVideoFrameDuration() override { Touch(); return m_config.frameDuration; }
    int GetVideoFrameDen() override { return 1; }
    int GetVideoFrameNum() override { return int(GetVideoFrameRate()); }
    int GetVideoBitrate() override { return 0; }
    int64_t GetVideoLength() override { return m_config.videoLength; }
    const char* GetAudioCodecName() override { return nullptr; }
    int GetAudioSampleRate() override { return m_config.sampleRate; }
    int GetAudioSampleChannel() override { return m_config.channels; }
    int GetAudioSampleFormat() override { return OV_SAMPLE_FMT_S16; }
    int GetAudioBitrate() override { return m_config.sampleRate * m_config.channels * 2; }
    int GetAudioBytesPerSec() override { return 0; }
    int64_t GetAudioLength() override { return m_config.audioLength; }
    const char* GetSubtitleCodecName() override { return "default"; }
    const char* GetFilePath() override { return "default"; }
    const char* GetFileName() override { return "default"; }
    int64_t GetFileLength() override { Touch(); return std::max(m_config.videoLength, m_config.audioLength); }
    int64_t GetFileSize() override { return 0; }
    bool IsvalidateMediaFile() override { return true; }
    bool IsDVD() override { return false; }
    IOVDecoderInterface* Clone() override
    {
        Violation("Clone called");
        return nullptr;
    }
    const char* getDecoderDescri() override { return "default"; }
    COVVideoFrame* getThumbnailFrame() override { return nullptr; }
    COVSubtitleFrame* GetNextSubtitleFrame() override { return nullptr; }

    // Checks the contract first, then works out the picture from the cursor alone, so the same
    // position gives the same colour and time stamp after any seek.
    COVVideoFrame* GetNextVideoFrame() override
    {
        Scope scope(this);
        if (!m_started)
            Violation("video pulled before StartDecoder");
        if (m_videoEnded)
            Violation("video pulled past its end");
        if (m_videoHeld)
            Violation("video pulled before the last frame was released");
        Delay();
        if (m_videoPullHook)
            m_videoPullHook();
        // Rounds up, so a part picture at the end counts as one: 3000000 ticks at 400000 each give
        // 8.
        const int64_t count = (m_config.videoLength + m_config.frameDuration - 1) / m_config.frameDuration;
        if (m_config.videoLength <= 0 || m_nextPicture >= count) {
            // The video rewinds by itself, as the system's sources do.
            m_nextPicture = 0;
            // Stays set until a seek or start. Since the cursor is back at 0, a further pull would
            // hand out picture 0 again, and this flag is what gets it recorded.
            m_videoEnded = true;
            Log("video:null");
            return nullptr;
        }
        const int64_t index = m_nextPicture++;
        if (m_config.emptyFrames) {
            m_video->SetDisplayFormat(0, 0);
        } else {
            m_video->SetDisplayFormat(m_config.width, m_config.height);
            const QColor c = ColorOf(index + m_config.firstColour);
            const unsigned char px[4] = {(unsigned char)c.red(), (unsigned char)c.green(),
                                         (unsigned char)c.blue(), 255};
            unsigned char* p = m_video->GetPanelData(0);
            // Fills the panel with 4-byte pixels and stops before a remainder too short for one.
            for (int i = 0; i + 4 <= m_video->GetDataSize(); i += 4)
                std::memcpy(p + i, px, 4);
        }
        m_video->SetTimestamp(index * m_config.frameDuration);
        // Set once the frame is complete; the release handler clears it.
        m_videoHeld = true;
        Log("video");
        return m_video.get();
    }

    COVAudioFrame* GetNextAudioFrame() override
    {
        Scope scope(this);
        if (!m_started)
            Violation("audio pulled before StartDecoder");
        if (m_audioEnded)
            Violation("audio pulled past its end");
        if (m_audioHeld)
            Violation("audio pulled before the last frame was released");
        Delay();
        // Counted in samples per channel: half a second at 22050 Hz is 11025.
        const int64_t total = m_config.audioLength * m_config.sampleRate / OV_TICKS_PER_SECOND;
        if (m_config.audioLength <= 0 || m_nextSample >= total) {
            // Stays ended until a seek or start, as the mixer does.
            m_audioEnded = true;
            Log("audio:null");
            return nullptr;
        }
        // The last frame carries what is left: 11025 samples in frames of 1024 make ten full ones
        // and one of 785.
        const int n = int(std::min<int64_t>(m_config.samplesPerFrame, total - m_nextSample));
        m_audio->SetDecodeFormat(m_config.sampleRate, OV_SAMPLE_FMT_S16, m_config.channels);
        // The size is in bytes, two for each 16-bit sample of each channel.
        m_audio->SetDecodeDataSize(n * m_config.channels * 2);
        auto* s = reinterpret_cast<int16_t*>(m_audio->GetDataPointer());
        for (int i = 0; i < n * m_config.channels; ++i)
            s[i] = int16_t(1000);
        // Worked out from the sample count each time, not by adding up frame lengths, so rounding
        // does not build up. The second frame of 1152 samples at 44100 Hz is stamped 261224.
        m_audio->SetTimestamp(m_nextSample * OV_TICKS_PER_SECOND / m_config.sampleRate);
        m_nextSample += n;
        m_audioHeld = true;
        Log("audio");
        return m_audio.get();
    }

    // Pictures go to the first one that starts at or after t, sound to the sample at t rounded
    // down. Seeking to 500000 gives picture 2, stamped 800000, and at 44100 Hz sample 2205. A time
    // past the end is accepted, and the next pull returns null.
    bool SeekMediaFile(int64_t t) override
    {
        Scope scope(this);
        Log("seek:" + std::to_string(t));
        m_nextPicture = (t + m_config.frameDuration - 1) / m_config.frameDuration;
        m_nextSample = t * m_config.sampleRate / OV_TICKS_PER_SECOND;
        m_videoEnded = false;
        m_audioEnded = false;
        return true;
    }

    // A second start is recorded but still rewinds both streams.
    bool StartDecoder() override
    {
        Scope scope(this);
        if (m_started)
            Violation("StartDecoder called twice");
        m_started = true;
        Log("start");
        m_nextPicture = 0;
        m_nextSample = 0;
        m_videoEnded = false;
        m_audioEnded = false;
        return true;
    }

private:
    // Marks a call as running for as long as it is on the stack, so each early return clears the
    // mark too.
    struct Scope {
        explicit Scope(PlayerTestSource* s) : source(s)
        {
            // exchange sets the mark and returns the old one in a single step, so two threads
            // entering together cannot both find it clear.
            if (source->m_inCall.exchange(true))
                source->Violation("two calls at once");
            source->Touch();
        }
        ~Scope() { source->m_inCall.store(false); }
        PlayerTestSource* source;
    };

    // The first thread to get here becomes the expected one. Each later call from another thread
    // adds its own entry.
    void Touch()
    {
        // The lock is held to the end, which is why the entry is added directly: Violation would
        // lock the same mutex again.
        std::lock_guard lock(m_logMutex);
        const auto self = std::this_thread::get_id();
        if (m_thread == std::thread::id())
            m_thread = self;
        else if (m_thread != self)
            m_violations.push_back("called from a second thread");
    }
    void Delay()
    {
        // A delay set by SetPullDelay wins when above 0, else the config's applies; a result of 0
        // skips the sleep.
        if (const int ms = m_delayMs.load() > 0 ? m_delayMs.load() : m_config.pullDelayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    void Log(const std::string& call)
    {
        std::lock_guard lock(m_logMutex);
        m_calls.push_back(call);
    }
    void Violation(const std::string& what)
    {
        std::lock_guard lock(m_logMutex);
        m_violations.push_back(what);
    }

    PlayerTestSourceConfig m_config;
    std::unique_ptr<COVVideoFrame> m_video;
    std::unique_ptr<COVAudioFrame> m_audio;
    // Guards the two lists and m_thread, which tests read while the worker adds to them.
    std::mutex m_logMutex;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_violations;
    std::thread::id m_thread;
    std::atomic<bool> m_inCall{false};
    std::atomic<int> m_delayMs{0};
    std::function<void()> m_videoPullHook;
    // The flags and cursors from here on have no lock; they rely on the calls coming from one
    // thread, as Touch checks.
    bool m_started = false;
    bool m_videoEnded = false;
    bool m_audioEnded = false;
    bool m_videoHeld = false;
    bool m_audioHeld = false;
    int64_t m_nextPicture = 0;
    int64_t m_nextSample = 0;
};
