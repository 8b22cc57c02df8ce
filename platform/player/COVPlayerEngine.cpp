/*
 * Plays one source at a time. Callers leave their wishes (source, state, seek, rewind) under
 * m_mutex, and a worker thread carries them out in rounds, pulling pictures and sound and
 * reporting the position. m_w belongs to the worker until it is joined. Playback calls into the
 * source and the progress callback run under m_workMutex, which is taken before m_mutex and not
 * after it. EnterSource checks there that the wish still stands; WaitForWorkerCall waits for the
 * same lock, so a replaced source is out of use when the call returns. Sound sets the time while
 * it lasts, then the clock does.
 */
#include "COVPlayerEngine.h"

#include "COVNullAudioSink.h"
#include "COVPortAudioSink.h"
#include "OVPlayerGeometry.h"
#include "OVCodecs/OVResample.h"
#include "OVCodecs/OVWaitCancel.h"
#include "OVCoreLib/COVObject.h"
#include "RADavederuz/COVSteadyPlayerClock.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

namespace {
// Least time between two position reports, and so also the longest sleep that Step asks for.
constexpr OVTicks kReportInterval = 40 * OV_TICKS_PER_MS;
// Sound queued ahead of the ear; refilled when half of it has been heard.
constexpr int64_t kAudioAhead = OV_SYSTEM_SAMPLE_RATE / 4;
// One second, four times kAudioAhead: a decoded frame that overshoots the target still fits if it
// is no longer than three quarters of a second.
constexpr int64_t kAudioCapacity = OV_SYSTEM_SAMPLE_RATE;
// Tells WorkerMain that no time is set for the next round; 0 means run it at once.
constexpr OVTicks kNoWait = -1;

// Multiplies before dividing, so less than one tick is lost.
OVTicks FramesToTicks(int64_t frames)
{
    return frames * OV_TICKS_PER_SECOND / OV_SYSTEM_SAMPLE_RATE;
}
} // namespace

COVPlayerControl::~COVPlayerControl() = default;

// Without a window there is no view and no slot, and pictures are then not pulled at all. A clock
// that is not real time forces the silent output, which counts by that same clock, while a device
// would run at its own pace.
COVPlayerEngine::COVPlayerEngine(const OVPlayerParam& param, const OVPlayerOptions& options)
    : m_progress(param.progress)
    , m_user(param.user)
    , m_clock(options.clock ? options.clock : std::make_shared<COVSteadyPlayerClock>())
    , m_silentOutput(options.silentOutput || !m_clock->IsRealTime())
    , m_window(param.window)
{
    if (param.window) {
        auto* view = new COVPlayerView(param.window);
        view->setGeometry(OVPlayerRectToWidget(param.rect, param.window->height()));
        view->show();
        view->raise();
        m_view = view;
        m_slot = view->Slot();
    }
    // Under a clock that is not real time the worker sleeps without a timeout, so this call is
    // what makes it look at the time again.
    m_wakeHandler = m_clock->AddWakeHandler([this] {
        std::lock_guard lock(m_mutex);
        m_wake = true;
        m_idle = false;
        m_cv.notify_all();
    });
    m_thread = std::thread([this] { WorkerMain(); });
}

// Must not run on the worker, hence not inside the progress callback: join would wait for itself.
// The new generation makes EnterSource refuse, and Touch ends a wait for pictures. The join stands
// outside the lock because the worker needs m_mutex to leave its loop.
COVPlayerEngine::~COVPlayerEngine()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_source = nullptr;
        ++m_sourceGeneration;
        Touch();
    }
    m_thread.join();
    // The handler captures this, so it is removed while the members still exist.
    m_clock->RemoveWakeHandler(m_wakeHandler);
    m_sink.reset();
    if (m_w.resample)
        OVFreeResampleContext(m_w.resample);
    delete m_view.data();
}

// ---- main thread --------------------------------------------------------

void COVPlayerEngine::Touch()
{
    // Needs m_mutex held. The count tells the worker whether anything came in since its round
    // began; m_requestStamp repeats it for the round's cancel check, which runs without the lock.
    // Clearing m_idle keeps WaitForIdle from answering for the time before this request.
    ++m_requests;
    m_requestStamp.store(m_requests);
    m_idle = false;
    m_cv.notify_all();
}

// Call without m_mutex: the worker takes it while holding m_workMutex, so waiting here with it
// held would deadlock.
void COVPlayerEngine::WaitForWorkerCall()
{
    // The worker checks the requests again after taking this lock, so once we
    // get it, it has left any source call and sees what we asked for. A
    // source's wait for pictures gives up while we wait here, even one begun
    // in a round that has already seen our request.
    ++m_handOvers;
    {
        std::lock_guard work(m_workMutex);
    }
    --m_handOvers;
    // What gave up for us is taken up again.
    std::lock_guard lock(m_mutex);
    m_wake = true;
    m_idle = false;
    m_cv.notify_all();
}

// The generation, not the pointer, marks a change, so setting the same source again loads it
// afresh. On return the worker has left the old source and cannot enter it again, so the caller
// may destroy it. The new one waits for Play.
bool COVPlayerEngine::ChangeSource(IOVDecoderInterface* source)
{
    {
        std::lock_guard lock(m_mutex);
        m_source = source;
        ++m_sourceGeneration;
        m_state = source ? OV_PLAYER_STATE_STOPPED : OV_PLAYER_STATE_EMPTY;
        m_seekPending = false;
        m_rewindPending = false;
        Touch();
    }
    WaitForWorkerCall();
    return true;
}

bool COVPlayerEngine::UnLoad()
{
    return ChangeSource(nullptr);
}

bool COVPlayerEngine::SetPlaySource(IOVDecoderInterface* source, const COVEditContext*)
{
    return ChangeSource(source);
}

// Leaves the wish and returns without waiting, so true does not say that the source could seek. A
// target past the end is clipped later, in ApplySeek, where the length is known. A rewind still
// pending is dropped, as the newer target replaces it.
bool COVPlayerEngine::Seek(int64_t t)
{
    std::lock_guard lock(m_mutex);
    if (!m_source || t < 0)
        return false;
    m_seekTarget = t;
    m_seekPending = true;
    m_rewindPending = false;
    Touch();
    return true;
}

// A repeat while playing makes no request and so does not cancel the running round's waits.
bool COVPlayerEngine::Play()
{
    std::lock_guard lock(m_mutex);
    if (!m_source)
        return false;
    if (m_state != OV_PLAYER_STATE_PLAYING) {
        m_state = OV_PLAYER_STATE_PLAYING;
        Touch();
    }
    return true;
}

// Once this returns, no position or end report arrives until the next Play: both need
// Gate::Playing, which the new state closes, and one already being sent has been waited for.
bool COVPlayerEngine::Pause()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_source)
            return false;
        m_state = OV_PLAYER_STATE_PAUSED;
        Touch();
    }
    WaitForWorkerCall();
    return true;
}

// The later wish wins, so a pending seek is dropped. The source is not moved now but at the next
// Play.
bool COVPlayerEngine::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_source)
            return false;
        m_state = OV_PLAYER_STATE_STOPPED;
        m_rewindPending = true;
        m_seekPending = false;
        Touch();
    }
    WaitForWorkerCall();
    return true;
}

int COVPlayerEngine::GetPlayerState()
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool COVPlayerEngine::ResizeView(COVRect rect)
{
    if (!m_view || !m_view->parentWidget())
        return false;
    m_view->setGeometry(OVPlayerRectToWidget(rect, m_view->parentWidget()->height()));
    m_view->raise();
    return true;
}

bool COVPlayerEngine::setHiddenView(bool hidden)
{
    if (!m_view)
        return false;
    m_view->setVisible(!hidden);
    return true;
}

// True once the worker sleeps, false on timeout. During playback that includes the naps between
// pictures, so idle does not mean stopped.
bool COVPlayerEngine::WaitForIdle(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_idleCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_idle; });
}

// ---- worker thread -------------------------------------------------------

void COVPlayerEngine::WorkerMain()
{
    // Each pass is one round: copy the wishes under m_mutex, act on them unlocked, and sleep only
    // if nothing new came in. The order inside matters: a source is switched and loaded before it
    // is positioned, and positioned before it starts.
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        m_wake = false;
        const uint64_t seen = m_requests;
        IOVDecoderInterface* source = m_source;
        const uint64_t generation = m_sourceGeneration;
        const bool wantPlay = m_state == OV_PLAYER_STATE_PLAYING;
        // The seek is only looked at and stays pending until ApplySeek takes it, so a refused
        // entry loses nothing. The rewind is taken right away, as Rewind does not enter the source
        // and cannot be refused.
        const bool seek = m_seekPending;
        const bool rewind = m_rewindPending;
        m_rewindPending = false;
        lock.unlock();
        // Pictures still being made are not waited for once another request is in.
        OVWaitCancel round([this, seen] { return m_requestStamp.load() != seen || m_handOvers.load() > 0; });
        m_round = &round;

        if (generation != m_w.generation)
            SwitchSource(source, generation);
        if (m_w.source && !m_w.loaded)
            LoadSource();
        if (m_w.loaded) {
            if (rewind)
                Rewind();
            if (seek)
                ApplySeek();
            if (m_w.stillWanted && !wantPlay && !m_w.running)
                ShowStill();
            if (wantPlay && !m_w.running)
                StartRunning();
            else if (!wantPlay && m_w.running)
                StopRunning();
        }
        OVTicks wait = kNoWait;
        if (m_w.running)
            wait = Step();
        // round ends with this pass, so no pointer to it may stay behind.
        m_round = nullptr;

        lock.lock();
        // Zero comes from a Step that was refused or gave up. A start that gave up leaves kNoWait
        // instead; then the changed count or m_wake brings the next round.
        if (m_quit || m_requests != seen || m_wake || wait == 0)
            continue;
        m_idle = true;
        m_idleCv.notify_all();
        const auto woken = [this, seen] { return m_quit || m_wake || m_requests != seen; };
        if (wait == kNoWait || !m_clock->IsRealTime()) {
            m_cv.wait(lock, woken);
        } else {
            // Short naps keep a real clock and the sound device in step.
            const OVTicks nap = std::clamp<OVTicks>(wait, OV_TICKS_PER_MS, 20 * OV_TICKS_PER_MS);
            // A tick is a tenth of a microsecond, hence the division by 10. With 35 ms to wait,
            // the naps are 20 ms and then about 15 ms.
            m_cv.wait_for(lock, std::chrono::microseconds(nap / 10), woken);
        }
        m_idle = false;
    }
}

// On true the caller holds m_workMutex through work while m_mutex is free again, so requests can
// come in during a long source call. On false nothing is held and the source must not be touched.
// Gate::Source asks that the source is still the current one, Gate::Playing also that the state is
// playing. underLock runs with both locks held, to take or change a wish in one step with the
// check.
bool COVPlayerEngine::EnterSource(std::unique_lock<std::mutex>& work, Gate gate,
                                  const std::function<void()>& underLock)
{
    work = std::unique_lock(m_workMutex);
    std::lock_guard lock(m_mutex);
    const bool allowed = !m_quit && m_sourceGeneration == m_w.generation
        && (gate == Gate::Source || m_state == OV_PLAYER_STATE_PLAYING);
    if (!allowed) {
        work.unlock();
        return false;
    }
    if (underLock)
        underLock();
    return true;
}

// Opened at first use and kept when the source changes. If no device opens, the silent sink takes
// over, so time still advances.
IOVAudioSink* COVPlayerEngine::Sink()
{
    if (!m_sink) {
        if (!m_silentOutput)
            m_sink = COVPortAudioSink::Open(int(kAudioCapacity));
        if (!m_sink)
            m_sink = std::make_unique<COVNullAudioSink>(m_clock.get(), kAudioCapacity);
    }
    return m_sink.get();
}

void COVPlayerEngine::Present(const QImage& image, double aspect)
{
    if (m_slot)
        m_slot->Present(image, aspect);
    // Lets SwitchSource know whether there is something to clear.
    m_w.showsPicture = !image.isNull();
}

void COVPlayerEngine::SwitchSource(IOVDecoderInterface* source, uint64_t generation)
{
    // The old source may already be gone: nothing here touches it.
    if (m_sink) {
        m_sink->Pause();
        m_sink->Flush();
    }
    const bool showed = m_w.showsPicture;
    // Assigning Worker() would lose the only pointer to the context, so it is carried over,
    // together with the three values AppendAudio compares before using it again.
    OVResampleContext* resample = m_w.resample;
    const int rate = m_w.resampleRate, format = m_w.resampleFormat, channels = m_w.resampleChannels;
    m_w = Worker();
    m_w.resample = resample;
    m_w.resampleRate = rate;
    m_w.resampleFormat = format;
    m_w.resampleChannels = channels;
    m_w.source = source;
    m_w.generation = generation;
    m_w.showsPicture = showed;
    // The old picture stays up until a new source shows its own; only the lack of a source clears
    // it.
    if (!source && showed)
        Present(QImage(), 1.0);
}

void COVPlayerEngine::LoadSource()
{
    std::unique_lock<std::mutex> work;
    if (!EnterSource(work, Gate::Source))
        return;
    IOVDecoderInterface* src = m_w.source;
    m_w.hasVideo = m_slot && src->GetVideoStreamCount() > 0;
    m_w.hasAudio = src->GetAudioStreamCount() > 0;
    if (m_w.hasVideo) {
        // The source's own duration comes first, then its rate: 25 pictures a second give 400000
        // ticks, or 40 ms, which is also the fallback.
        OVTicks duration = src->GetVideoFrameDuration();
        if (duration <= 0) {
            const double rate = src->GetVideoFrameRate();
            duration = rate > 0.0 ? OVTicks(OV_TICKS_PER_SECOND / rate) : 400000;
        }
        m_w.frameDuration = std::max<OVTicks>(duration, 1);
    }
    // A source that fails still counts as loaded, so it is not started again every round. With
    // neither stream, Play comes to the end in its first Step.
    if (!src->StartDecoder()) {
        COVObject::LogMessage(OV_LOG_ERROR, "Player: the source \"%s\" did not start; nothing to play",
                              src->GetFileName() ? src->GetFileName() : "");
        m_w.hasVideo = false;
        m_w.hasAudio = false;
    }
    // Zero switches off the clipping of seeks and reports.
    m_w.length = std::max<OVTicks>(src->GetFileLength(), 0);
    work.unlock();
    m_w.loaded = true;
    ResetStreamsAt(0);
}

// Begins the bookkeeping of both streams anew at t. Flush and audioAnchor belong together:
// Position adds the frames played since the flush to the anchor. Forgetting the last video time
// lets pictures keep their earlier timestamps after a seek back, and lastReportValue lets the
// reports go back too.
void COVPlayerEngine::ResetStreamsAt(OVTicks t)
{
    IOVAudioSink* sink = Sink();
    sink->Flush();
    m_w.audioLeftover.clear();
    m_w.videoEnded = false;
    m_w.audioEnded = false;
    m_w.needReposition = false;
    m_w.frozenPosition = t;
    m_w.audioMaster = m_w.hasAudio;
    m_w.audioAnchor = t;
    m_w.clockAnchorMedia = t;
    m_w.clockAnchorTime = m_clock->Now();
    m_w.pendingValid = false;
    m_w.pendingImage = QImage();
    m_w.haveLastVideoTime = false;
    m_w.lastVideoEnd = t;
    m_w.reported = false;
    m_w.lastReportValue = t;
}

void COVPlayerEngine::Rewind()
{
    // Positioning waits for the next Play: Stop must leave the source alone.
    if (m_w.running)
        StopRunning();
    // What is queued or pending belongs to the old place. StopRunning had to come first, as it
    // writes frozenPosition, which becomes 0 below.
    Sink()->Flush();
    m_w.audioLeftover.clear();
    m_w.pendingValid = false;
    m_w.pendingImage = QImage();
    m_w.needReposition = true;
    m_w.frozenPosition = 0;
    m_w.stillWanted = false;
}

// The wish is read again inside the gate, since a stop or another seek may have come in after the
// round began. A seek the source refuses is logged, and the streams are reset at the target all
// the same.
void COVPlayerEngine::ApplySeek()
{
    std::unique_lock<std::mutex> work;
    OVTicks target = 0;
    bool playing = false;
    bool taken = false;
    const bool entered = EnterSource(work, Gate::Source, [&] {
        if (!m_seekPending)
            return;
        // Taken here, under the lock, so seeks that piled up meanwhile
        // collapse into the last one.
        target = m_seekTarget;
        playing = m_state == OV_PLAYER_STATE_PLAYING;
        m_seekPending = false;
        taken = true;
    });
    if (!entered || !taken)
        return;
    if (m_w.length > 0)
        target = std::min(target, m_w.length);
    IOVDecoderInterface* src = m_w.source;
    if (!src->SeekMediaFile(target))
        COVObject::LogMessage(OV_LOG_WARNING, "Player: seek to %lld failed", static_cast<long long>(target));
    // Stopping lets WorkerMain start again with a pre-roll if play is wanted. It must precede
    // ResetStreamsAt, which sets frozenPosition to the target.
    if (m_w.running)
        StopRunning();
    ResetStreamsAt(target);
    // Paused or stopped: show the picture at the new time, under the same
    // hold of the lock, so a hand-over waits for the pull (which gives up for it).
    m_w.stillWanted = !playing && m_w.hasVideo;
    if (m_w.stillWanted)
        PullStill();
}

// Separates a null frame from a cancelled wait from one at the end of the stream. Pulls ask this
// before they mark a stream as ended; otherwise a request at the wrong moment would end it.
bool COVPlayerEngine::GaveUp() const
{
    return m_round && m_round->gaveUp();
}

// Another try at a picture whose pull gave up; it pulls again without a new seek.
void COVPlayerEngine::ShowStill()
{
    // Only while nothing newer asks otherwise: a stop, another seek, play.
    bool wanted = false;
    std::unique_lock<std::mutex> work;
    if (!EnterSource(work, Gate::Source, [&] {
            wanted = !m_rewindPending && !m_seekPending && m_state != OV_PLAYER_STATE_PLAYING;
        }))
        return;
    if (wanted)
        PullStill();
}

// The caller holds m_workMutex. Takes one picture and shows it at once, whatever its time.
void COVPlayerEngine::PullStill()
{
    COVVideoFrame* frame = m_w.source->GetNextVideoFrame();
    if (!frame) {
        // A give-up leaves the picture for the next round.
        if (!GaveUp()) {
            m_w.videoEnded = true;
            m_w.stillWanted = false;
        }
        return;
    }
    m_w.stillWanted = false;
    double aspect = 1.0;
    if (frame->GetSampleRatioNum() > 0 && frame->GetSampleRatioDen() > 0)
        aspect = double(frame->GetSampleRatioNum()) / frame->GetSampleRatioDen();
    const QImage image = frame->ConvertToCGImage();
    const OVTicks time = frame->GetTimestamp();
    // Handed back only after the picture and its time have been taken.
    frame->SignalSemaSucceed();
    Present(image, aspect);
    ++m_framesShown;
    // Play goes on with the following picture, whose time PullVideo compares with this one.
    m_w.haveLastVideoTime = true;
    m_w.lastVideoTime = time;
    m_w.lastVideoEnd = time + m_w.frameDuration;
}

void COVPlayerEngine::StartRunning()
{
    // If the gate refuses, the flag stays set and a later round makes the seek.
    if (m_w.needReposition) {
        std::unique_lock<std::mutex> work;
        if (!EnterSource(work, Gate::Playing))
            return;
        if (!m_w.source->SeekMediaFile(0))
            COVObject::LogMessage(OV_LOG_WARNING, "Player: seek to the start failed");
        work.unlock();
        ResetStreamsAt(0);
    }
    m_w.running = true;
    m_w.stillWanted = false;
    m_w.reported = false;
    // Pre-roll: the first picture and the sound ahead are made before the
    // clock starts, so the time a first pull takes (a seek's pictures, the
    // first transition's set-up) makes no picture late.
    if (m_w.hasVideo && !m_w.pendingValid && !m_w.videoEnded && PullVideo(false) == Pull::GaveUp)
        return StopRunningUnstarted();
    // What was made before a give-up is kept: a pending picture is not pulled twice, and sound
    // already in the sink counts towards kAudioAhead.
    if (m_w.audioMaster && !m_w.audioEnded && !FillAudio())
        return StopRunningUnstarted();
    // If the pre-roll took 300 ms, none of it counts: the position still begins at frozenPosition.
    m_w.clockAnchorMedia = m_w.frozenPosition;
    m_w.clockAnchorTime = m_clock->Now();
    Sink()->Start();
}

// Unlike StopRunning this leaves frozenPosition alone, and the sink, not yet started, needs no
// pause.
void COVPlayerEngine::StopRunningUnstarted()
{
    // A request came during the pre-roll: the next round starts again from here.
    m_w.running = false;
}

void COVPlayerEngine::StopRunning()
{
    // Read while running is still set; afterwards Position would return the old frozen value.
    m_w.frozenPosition = Position();
    m_w.running = false;
    Sink()->Pause();
}

// While sound leads, time is the frames heard since the flush, so pictures wait when the sink runs
// dry. Without sound it is the clock's time since the anchor, and a clock that steps back cannot
// take it below the anchor.
OVTicks COVPlayerEngine::Position()
{
    if (!m_w.running)
        return m_w.frozenPosition;
    if (m_w.audioMaster)
        return m_w.audioAnchor + FramesToTicks(Sink()->FramesPlayed());
    return m_w.clockAnchorMedia + std::max<OVTicks>(m_clock->Now() - m_w.clockAnchorTime, 0);
}

// Adds the sound to audioLeftover in the output format. Other formats are converted in a copy,
// leaving the source's frame as it was. On false FillAudio treats the sound as ended, and
// audioFormatLogged keeps the log to one line.
bool COVPlayerEngine::AppendAudio(COVAudioFrame* frame)
{
    const bool native = frame->GetSampleRate() == OV_SYSTEM_SAMPLE_RATE
        && frame->GetSampleFormat() == OV_SAMPLE_FMT_S16 && frame->GetChannel() == OV_SYSTEM_CHANNELS;
    COVAudioFrame converted;
    const COVAudioFrame* from = frame;
    if (!native) {
        if (!m_w.resample || m_w.resampleRate != frame->GetSampleRate()
            || m_w.resampleFormat != frame->GetSampleFormat() || m_w.resampleChannels != frame->GetChannel()) {
            if (m_w.resample)
                OVFreeResampleContext(m_w.resample);
            m_w.resampleRate = frame->GetSampleRate();
            m_w.resampleFormat = frame->GetSampleFormat();
            m_w.resampleChannels = frame->GetChannel();
            m_w.resample = OVGetResampleContext(m_w.resampleRate, m_w.resampleFormat, m_w.resampleChannels,
                                                OV_SYSTEM_SAMPLE_RATE, OV_SAMPLE_FMT_S16, OV_SYSTEM_CHANNELS);
        }
        converted.CopyFrame(frame);
        if (!m_w.resample || !converted.Resample(m_w.resample)) {
            if (!m_w.audioFormatLogged)
                COVObject::LogMessage(OV_LOG_WARNING,
                                      "Player: sound of %d Hz, format %d, %d channel(s) cannot be played",
                                      frame->GetSampleRate(), frame->GetSampleFormat(), frame->GetChannel());
            m_w.audioFormatLogged = true;
            return false;
        }
        from = &converted;
    }
    // Bytes divided by the size of one frame, an int16_t per channel; an incomplete frame at the
    // end is left out.
    const int frames = from->GetDataSize() / int(OV_SYSTEM_CHANNELS * sizeof(int16_t));
    if (frames > 0 && from->GetDataPointer()) {
        const size_t old = m_w.audioLeftover.size();
        m_w.audioLeftover.resize(old + size_t(frames) * OV_SYSTEM_CHANNELS);
        std::memcpy(m_w.audioLeftover.data() + old, from->GetDataPointer(),
                    size_t(frames) * OV_SYSTEM_CHANNELS * sizeof(int16_t));
    }
    return true;
}

// Tops the sink up to kAudioAhead. False means refused or given up; true covers a full sink,
// enough sound ahead and the end of the sound. The lock is taken anew for each frame, so a
// hand-over gets in between two of them.
bool COVPlayerEngine::FillAudio()
{
    IOVAudioSink* sink = Sink();
    for (;;) {
        if (!m_w.audioLeftover.empty()) {
            const int frames = int(m_w.audioLeftover.size() / OV_SYSTEM_CHANNELS);
            const int taken = sink->Write(m_w.audioLeftover.data(), frames);
            m_w.audioLeftover.erase(m_w.audioLeftover.begin(),
                                    m_w.audioLeftover.begin() + ptrdiff_t(taken) * OV_SYSTEM_CHANNELS);
            // The sink is full; the rest waits in audioLeftover for the next call.
            if (taken < frames)
                return true;
        }
        if (m_w.audioEnded || sink->FramesWritten() - sink->FramesPlayed() >= kAudioAhead)
            return true;
        std::unique_lock<std::mutex> work;
        if (!EnterSource(work, Gate::Playing))
            return false;
        COVAudioFrame* frame = m_w.source->GetNextAudioFrame();
        if (!frame && GaveUp())
            return false;
        if (!frame) {
            m_w.audioEnded = true;
            return true;
        }
        const bool ok = AppendAudio(frame);
        frame->SignalSemaSucceed();
        if (!ok)
            m_w.audioEnded = true;
    }
}

// Callers pass the lock they got from EnterSource, so m_workMutex is held during the callback. It
// may call Play, Seek and GetPlayerState, which take only m_mutex, but not Pause, Stop or a change
// of source, which wait for m_workMutex. The message lives on this stack and ends with the call.
void COVPlayerEngine::SendReport(std::unique_lock<std::mutex>& work, int32_t code, int64_t value)
{
    if (!m_progress)
        return;
    OVPlayerMessage message{};
    message.code = code;
    message.value = value;
    (void)work;
    m_progress(&message, m_user);
}

// The state changes inside the gate, so no request can slip in between check and change. The end
// report goes out last, when the player already stands stopped at 0; a Play from the callback then
// starts over.
void COVPlayerEngine::FinishPlay()
{
    std::unique_lock<std::mutex> work;
    bool finish = false;
    if (!EnterSource(work, Gate::Playing, [&] {
            // A seek or stop that came in meanwhile wins over the end.
            if (m_seekPending || m_rewindPending)
                return;
            m_state = OV_PLAYER_STATE_STOPPED;
            finish = true;
        }))
        return;
    if (!finish)
        return;
    m_w.running = false;
    Sink()->Pause();
    Sink()->Flush();
    m_w.audioLeftover.clear();
    m_w.pendingValid = false;
    m_w.pendingImage = QImage();
    // The video has rewound by itself and the sound has ended: the next Play
    // positions both at 0 again.
    m_w.needReposition = true;
    m_w.frozenPosition = 0;
    SendReport(work, OV_PLAYER_MSG_END, 0);
}

// Fetches the next picture as the pending one; Step decides when to show it. In the pre-roll
// clockRunning is false and nothing counts as late.
COVPlayerEngine::Pull COVPlayerEngine::PullVideo(bool clockRunning)
{
    std::unique_lock<std::mutex> work;
    if (!EnterSource(work, Gate::Playing))
        return Pull::GaveUp;
    COVVideoFrame* frame = m_w.source->GetNextVideoFrame();
    if (!frame && GaveUp())
        return Pull::GaveUp;
    if (!frame) {
        // Never pull past this null: the stream has rewound to 0.
        m_w.videoEnded = true;
        return Pull::Ended;
    }
    OVTicks time = frame->GetTimestamp();
    // Times that repeat or go back are moved on: after 800000 with a duration of 400000, another
    // 800000 becomes 1200000.
    if (m_w.haveLastVideoTime && time <= m_w.lastVideoTime)
        time = m_w.lastVideoTime + m_w.frameDuration;
    m_w.haveLastVideoTime = true;
    m_w.lastVideoTime = time;
    // Late means by more than one duration: with 400000 ticks each and the position at 2000000, a
    // picture for 1500000 is dropped and one for 1600000 is kept.
    if (clockRunning && Position() - time > m_w.frameDuration) {
        // Too late to be worth a copy.
        frame->SignalSemaSucceed();
        ++m_framesDropped;
        return Pull::Dropped;
    }
    m_w.pendingTime = time;
    m_w.pendingAspect = 1.0;
    if (frame->GetSampleRatioNum() > 0 && frame->GetSampleRatioDen() > 0)
        m_w.pendingAspect = double(frame->GetSampleRatioNum()) / frame->GetSampleRatioDen();
    m_w.pendingImage = frame->ConvertToCGImage();
    m_w.pendingValid = true;
    frame->SignalSemaSucceed();
    return Pull::Pending;
}

// One turn of running playback: refill the sound, show what is due, report, look for the end.
// Returns the ticks until the next turn, 0 if it was refused or gave up, and kNoWait after the
// end.
OVTicks COVPlayerEngine::Step()
{
    IOVAudioSink* sink = Sink();
    if (m_w.audioMaster && !m_w.audioEnded && !FillAudio())
        return 0;
    // The end of the stream is not enough: what is queued must also have been heard, or the clock
    // would take over too early.
    if (m_w.audioMaster && m_w.audioEnded && m_w.audioLeftover.empty()
        && sink->FramesPlayed() >= sink->FramesWritten()) {
        // The sound is over: the clock carries on from where it stopped.
        const OVTicks now = Position();
        // Position was read before this switch, so time goes on without a jump.
        m_w.audioMaster = false;
        m_w.clockAnchorMedia = now;
        m_w.clockAnchorTime = m_clock->Now();
    }

    while (m_w.hasVideo) {
        const OVTicks position = Position();
        if (m_w.pendingValid) {
            // A picture can also become late while pending; the same limit as in PullVideo
            // applies, and the loop goes on to the next.
            if (position - m_w.pendingTime > m_w.frameDuration) {
                ++m_framesDropped;
                m_w.pendingValid = false;
                m_w.pendingImage = QImage();
                continue;
            }
            if (m_w.pendingTime > position)
                break;
            Present(m_w.pendingImage, m_w.pendingAspect);
            ++m_framesShown;
            m_w.lastVideoEnd = m_w.pendingTime + m_w.frameDuration;
            m_w.pendingValid = false;
            m_w.pendingImage = QImage();
            continue;
        }
        if (m_w.videoEnded)
            break;
        // A dropped picture leads to another pull, so the loop catches up until one is in time or
        // the stream ends.
        const Pull pulled = PullVideo(true);
        if (pulled == Pull::GaveUp)
            return 0;
        if (pulled == Pull::Ended)
            break;
    }

    const OVTicks position = Position();
    const OVTicks now = m_clock->Now();
    OVTicks wait = std::numeric_limits<OVTicks>::max();
    // The first report after a start or a reset goes out at once.
    if (!m_w.reported || now - m_w.lastReportTime >= kReportInterval) {
        std::unique_lock<std::mutex> work;
        if (!EnterSource(work, Gate::Playing))
            return 0;
        // Reports do not go back between two resets, even if the position does.
        OVTicks value = std::max(position, m_w.lastReportValue);
        if (m_w.length > 0)
            value = std::min(value, m_w.length);
        value = std::max<OVTicks>(value, 0);
        m_w.reported = true;
        m_w.lastReportTime = now;
        m_w.lastReportValue = value;
        SendReport(work, OV_PLAYER_MSG_POSITION, value);
    }
    // With the last report at 100 ms and now at 130 ms, 10 ms remain.
    wait = std::min(wait, m_w.lastReportTime + kReportInterval - now);

    const bool videoDone = !m_w.hasVideo || (m_w.videoEnded && !m_w.pendingValid);
    const bool audioDone = !m_w.audioMaster;
    if (videoDone && audioDone) {
        // The last picture keeps its full duration: shown for 960 ms at 40 ms each, play ends at
        // 1000 ms, so at 970 ms there are 30 ms left. Without video the end comes as soon as the
        // sound is over.
        const OVTicks end = m_w.hasVideo ? m_w.lastVideoEnd : position;
        if (position >= end) {
            FinishPlay();
            return kNoWait;
        }
        wait = std::min(wait, end - position);
    }
    if (m_w.pendingValid)
        wait = std::min(wait, m_w.pendingTime - position);
    if (m_w.audioMaster && !m_w.audioEnded) {
        // 250 ms queued gives a wait of 125 ms, which leaves half of the target as reserve; 125 ms
        // or less asks for a refill right away.
        const int64_t queued = sink->FramesWritten() - sink->FramesPlayed();
        wait = std::min(wait, FramesToTicks(std::max<int64_t>(queued - kAudioAhead / 2, 0)));
    }
    // At least 1, since WorkerMain takes 0 as a turn to be repeated without sleeping.
    return std::max<OVTicks>(wait, 1);
}
