#pragma once
// The player behind COVPlayerControl. The main thread only records requests
// (source, state, seek) under m_mutex and wakes the worker; the worker owns
// all playback state and makes every source call and report while holding
// m_workMutex, which UnLoad, Pause and Stop take once to wait for it. Each
// request makes the source's waits for pictures give up (OVWaitCancel), so
// that takes no longer than the source call under way, never a decode; the
// worker then takes the request in and waits again where it still must.
#include "COVPlayerView.h"
#include "IOVAudioSink.h"
#include "RADavederuz/COVPlayerControlFactory.h"

#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct OVResampleContext;
class OVWaitCancel;

class COVPlayerEngine final : public COVPlayerControl {
public:
    COVPlayerEngine(const OVPlayerParam& param, const OVPlayerOptions& options);
    ~COVPlayerEngine() override;

    bool UnLoad() override;
    bool SetPlaySource(IOVDecoderInterface* source, const COVEditContext* context) override;
    bool Seek(int64_t t) override;
    bool Play() override;
    bool Pause() override;
    bool Stop() override;
    int GetPlayerState() override;
    bool ResizeView(COVRect rect) override;
    bool setHiddenView(bool hidden) override;
    bool WaitForIdle(int timeoutMs) override;
    int64_t GetFramesShown() override { return m_framesShown.load(); }
    int64_t GetFramesDropped() override { return m_framesDropped.load(); }

private:
    // Playback state owned by the worker thread.
    struct Worker {
        IOVDecoderInterface* source = nullptr;
        uint64_t generation = 0;
        bool loaded = false;
        bool hasVideo = false;
        bool hasAudio = false;
        OVTicks length = 0;
        OVTicks frameDuration = 400000;

        bool running = false;
        bool videoEnded = false;
        bool audioEnded = false;
        bool needReposition = false;
        OVTicks frozenPosition = 0;

        bool audioMaster = false;
        OVTicks audioAnchor = 0;
        OVTicks clockAnchorMedia = 0;
        OVTicks clockAnchorTime = 0;

        bool pendingValid = false;
        OVTicks pendingTime = 0;
        QImage pendingImage;
        double pendingAspect = 1.0;
        bool haveLastVideoTime = false;
        OVTicks lastVideoTime = 0;
        OVTicks lastVideoEnd = 0;

        bool reported = false;
        OVTicks lastReportTime = 0;
        OVTicks lastReportValue = 0;

        std::vector<int16_t> audioLeftover;
        OVResampleContext* resample = nullptr;
        int resampleRate = 0, resampleFormat = 0, resampleChannels = 0;
        bool audioFormatLogged = false;
        bool showsPicture = false;
        // A paused or stopped seek's picture, not shown yet: its pictures
        // were still being made when a request came.
        bool stillWanted = false;
    };

    enum class Gate { Source, Playing };

    void Touch();
    bool ChangeSource(IOVDecoderInterface* source);
    void WaitForWorkerCall();

    void WorkerMain();
    bool EnterSource(std::unique_lock<std::mutex>& work, Gate gate,
                     const std::function<void()>& underLock = {});
    void SwitchSource(IOVDecoderInterface* source, uint64_t generation);
    void LoadSource();
    void ApplySeek();
    // The paused picture wanted: ShowStill enters the source, PullStill is in it.
    void ShowStill();
    void PullStill();
    bool GaveUp() const;
    void Rewind();
    void ResetStreamsAt(OVTicks t);
    void StartRunning();
    void StopRunningUnstarted();
    void StopRunning();
    // One picture pulled into the pending slot (unless it is already more
    // than a frame late while the clock runs).
    enum class Pull { Pending, Dropped, Ended, GaveUp };
    Pull PullVideo(bool clockRunning);
    OVTicks Step();
    bool FillAudio();
    bool AppendAudio(COVAudioFrame* frame);
    void FinishPlay();
    OVTicks Position();
    void Present(const QImage& image, double aspect);
    void SendReport(std::unique_lock<std::mutex>& work, int32_t code, int64_t value);
    IOVAudioSink* Sink();

    // Fixed at construction.
    OVPlayerProgressProc m_progress;
    void* m_user;
    std::shared_ptr<IOVPlayerClock> m_clock;
    bool m_silentOutput;
    int m_wakeHandler = 0;
    QPointer<QWidget> m_window;
    QPointer<COVPlayerView> m_view;
    std::shared_ptr<COVPlayerView::FrameSlot> m_slot;

    // Requests, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::condition_variable m_idleCv;
    IOVDecoderInterface* m_source = nullptr;
    uint64_t m_sourceGeneration = 0;
    int m_state = OV_PLAYER_STATE_EMPTY;
    bool m_seekPending = false;
    OVTicks m_seekTarget = 0;
    bool m_rewindPending = false;
    uint64_t m_requests = 0;
    // m_requests for the source's waits, read without the lock.
    std::atomic<uint64_t> m_requestStamp{0};
    // Main-thread calls waiting for m_workMutex: the source's waits give up for them.
    std::atomic<int> m_handOvers{0};
    bool m_wake = false;
    bool m_quit = false;
    bool m_idle = false;

    // Held by the worker around each source call and report.
    std::mutex m_workMutex;

    Worker m_w;
    // The worker's current round lets the source's waits give up through this.
    OVWaitCancel* m_round = nullptr;
    std::unique_ptr<IOVAudioSink> m_sink;
    std::atomic<int64_t> m_framesShown{0};
    std::atomic<int64_t> m_framesDropped{0};
    std::thread m_thread;
};
