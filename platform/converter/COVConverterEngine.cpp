/*
 * Runs one conversion on up to four threads. The controller thread opens source, encoders and
 * output, then pulls source pictures and lays them on the output's time grid; a second thread
 * turns that queue into stamped frames, a third encodes them, and a fourth pulls or makes the
 * sound. Queues, flags and stream times are guarded by m_lock and announced through m_wake; calls
 * into the source are serialised by m_sourceLock, and the public control calls by m_control. Once
 * the threads are joined, finish() completes or discards the file and sets the final state.
 */
#include "COVConverterEngine.h"

#include "OVCodecs/IOVFrameAhead.h"
#include "OVCodecs/COVVideoFrame.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <malloc.h>

namespace {

// Pictures waiting between the threads: converted ones for the encoder, and
// taken ones for an output frame; fewer for large frames, where each costs MBs.
constexpr int kWaitingPictures = 4;
// Must stay at 2 or more. The picture converter holds one picture, with its slot, until a newer
// picture or an output frame arrives; with a single slot pullVideo() could wait for good when two
// source pictures fall before one output frame.
constexpr int kWaitingLargePictures = 2;
constexpr int kLargeFramePixels = 1280 * 720;              // from this size on, fewer pictures wait
constexpr size_t kQueuedItems = 16;                        // pictures and output frames for the picture converter
constexpr int64_t kStreamLead = OV_TICKS_PER_SECOND;       // how far one stream may run ahead of the other
constexpr AVRational kTicks{1, static_cast<int>(OV_TICKS_PER_SECOND)};

} // namespace

COVConverterEngine::COVConverterEngine(OVConverterCallback callback, int objectId, void* user)
    : m_objectId(objectId), m_reporter(std::make_shared<COVConverterReporter>(callback, objectId, user))
{
}

COVConverterEngine::~COVConverterEngine()
{
    // Joins the controller thread first, because that thread still posts to the reporter until it
    // ends.
    stop();
    m_reporter->shutdown();
}

// The setters call this with m_control held, so start() cannot leave the idle state between this
// check and their assignment.
bool COVConverterEngine::configurable()
{
    if (m_state.load() == OV_CONVERTER_STATE_IDLE)
        return true;
    COVObject::LogMessage(OV_LOG_WARNING, "COVVideoConverter %d: set-up ignored once started", m_objectId);
    return false;
}

bool COVConverterEngine::setMuxerContext(const COVMuxerContext* context)
{
    std::lock_guard<std::mutex> guard(m_control);
    if (!context || !configurable())
        return false;
    // Only the pointer is kept. start() and estimate() read through it later, so the context has
    // to live at least that long.
    m_context = context;
    return true;
}

bool COVConverterEngine::setSource(IOVDecoderInterface* source)
{
    std::lock_guard<std::mutex> guard(m_control);
    if (!source || !configurable())
        return false;
    // Setting the same source again is accepted; only a different one is refused.
    if (m_source && m_source != source) {
        COVObject::LogMessage(OV_LOG_WARNING, "COVVideoConverter %d: takes one media source only", m_objectId);
        return false;
    }
    m_source = source;
    return true;
}

bool COVConverterEngine::setOutFile(const char* path)
{
    std::lock_guard<std::mutex> guard(m_control);
    if (!path || !configurable())
        return false;
    m_path = path;
    return true;
}

// Takes m_lock although m_state is atomic, so that a change cannot slip between the check and the
// store in pause(). Callers must not hold m_lock themselves.
void COVConverterEngine::setState(int state)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_state.store(state);
}

void COVConverterEngine::setFailed(const std::string& error)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The first error wins: when one thread fails, the others may fail as a consequence, and their
    // messages must not replace the cause. The wake-up below makes waiting threads test quitting()
    // again.
    if (!m_failed.load()) {
        m_error = error.empty() ? std::string("conversion failed") : error;
        m_failed.store(true);
    }
    m_wake.notify_all();
}

const char* COVConverterEngine::lastError() const
{
    // m_error is read without the lock. That works because the failed state is set only after the
    // last setFailed() call. The pointer refers to the member string and is valid as long as the
    // engine is.
    return m_state.load() == OV_CONVERTER_STATE_FAILED ? m_error.c_str() : "";
}

// Starts an idle conversion or resumes a paused one; on a running or finishing one it does nothing
// and returns true. Missing settings are found here, while errors in the source, encoders or
// output come later from the controller thread as a failed state and report.
bool COVConverterEngine::start()
{
    std::lock_guard<std::mutex> guard(m_control);
    {
        // This lock ends with the block, because setFailed() and setState() below take m_lock
        // again.
        std::lock_guard<std::mutex> lock(m_lock);
        const int state = m_state.load();
        if (state == OV_CONVERTER_STATE_PAUSED) {
            m_paused = false;
            m_state.store(OV_CONVERTER_STATE_RUNNING);
            m_wake.notify_all();
            return true;
        }
        if (state == OV_CONVERTER_STATE_RUNNING || state == OV_CONVERTER_STATE_FINISHING)
            return true;
        if (state != OV_CONVERTER_STATE_IDLE) {
            COVObject::LogMessage(OV_LOG_WARNING, "COVVideoConverter %d: a finished conversion cannot start again",
                                  m_objectId);
            return false;
        }
    }
    m_reporter->start();
    std::string error;
    if (!m_source)
        error = "no media source";
    else if (!m_context)
        error = "no output format";
    else if (m_path.empty())
        error = "no output path";
    else
        OVReadOutputPlan(m_context, &m_plan, &error);
    if (!error.empty()) {
        setFailed(error);
        COVObject::LogMessage(OV_LOG_ERROR, "COVVideoConverter %d: %s (%s)", m_objectId, error.c_str(), m_path.c_str());
        setState(OV_CONVERTER_STATE_FAILED);
        m_reporter->post(OV_CONVERTER_MSG_FAILED, 0, 0);
        return false;
    }
    // Set before the thread exists: a controller that fails at once sets its own final state,
    // which a later store of the running state would overwrite.
    setState(OV_CONVERTER_STATE_RUNNING);
    m_controller = std::thread([this] { runController(); });
    return true;
}

// Holds back new pulls from the source only. What is already queued is still converted and
// encoded, so the output may grow a little after this returns.
bool COVConverterEngine::pause()
{
    std::lock_guard<std::mutex> guard(m_control);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state.load() != OV_CONVERTER_STATE_RUNNING)
        return false;
    m_paused = true;
    m_state.store(OV_CONVERTER_STATE_PAUSED);
    return true;
}

bool COVConverterEngine::stop()
{
    std::lock_guard<std::mutex> guard(m_control);
    if (m_state.load() == OV_CONVERTER_STATE_IDLE) {
        // Leaving the idle state here also means that a later start() is refused.
        setState(OV_CONVERTER_STATE_STOPPED);
        m_reporter->silence();
        return true;
    }
    if (m_controller.joinable()) {
        {
            // The flags change under m_lock so that no thread can miss the wake-up between testing
            // its condition and going to sleep. The lock is given up before the join, since the
            // threads need it to come to an end.
            std::lock_guard<std::mutex> lock(m_lock);
            m_stopRequested.store(true);
            m_paused = false;
            m_wake.notify_all();
        }
        m_controller.join();
    }
    // A conversion that finished or failed before the request took effect keeps its own final
    // state, and its last report is not silenced.
    if (m_state.load() == OV_CONVERTER_STATE_STOPPED)
        m_reporter->silence();
    return true;
}

int64_t COVConverterEngine::estimate()
{
    OVOutputPlan plan;
    OVSourceInfo info;
    {
        std::lock_guard<std::mutex> guard(m_control);
        if (!m_context || !m_source || !OVReadOutputPlan(m_context, &plan, nullptr))
            return 0;
        // The conversion may be pulling from the source at this moment; m_control alone does not
        // keep its threads out.
        std::lock_guard<std::mutex> source(m_sourceLock);
        info = OVReadSourceInfo(m_source);
    }
    return OVEstimateOutputBytes(plan, info);
}

// Called from both the picture and the sound thread, so the furthest time and the last percentage
// are raised by compare-and-swap loops instead of under a lock. With a length of 40 s and a
// furthest time of 10 s it posts 25. Before the started report it only records the time.
void COVConverterEngine::noteTime(int64_t time)
{
    int64_t furthest = m_furthest.load();
    while (time > furthest && !m_furthest.compare_exchange_weak(furthest, time)) {
    }
    if (m_progressLength <= 0 || !m_announced.load())
        return;
    const int64_t best = std::max(time, furthest);
    const int percent = static_cast<int>(std::clamp<int64_t>(best * 100 / m_progressLength, 0, 100));
    int last = m_lastPercent.load();
    while (percent > last) {
        // A failed exchange reloads last, and the loop ends if the other thread has already posted
        // this percentage or a higher one. Each percentage is therefore posted at most once.
        if (m_lastPercent.compare_exchange_weak(last, percent)) {
            m_reporter->post(OV_CONVERTER_MSG_PROGRESS, percent, best);
            return;
        }
    }
}

// Gives the next source picture, waiting while paused. A null result means the end of the source,
// unless *quit was set, which means the conversion is ending early. The picture has to go back
// through release().
COVVideoFrame* COVConverterEngine::pullPicture(bool* quit)
{
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait(lock, [this] { return quitting() || !m_paused; });
        if (quitting()) {
            *quit = true;
            return nullptr;
        }
    }
    // Pictures the source makes on workers are waited for here, outside the
    // source lock, so audio pulls go on meanwhile.
    if (auto* ahead = dynamic_cast<IOVFrameAhead*>(m_source))
        ahead->WaitForNextVideoFrame();
    COVVideoFrame* picture = nullptr;
    {
        std::lock_guard<std::mutex> source(m_sourceLock);
        picture = m_source->GetNextVideoFrame();
    }
    if (picture)
        noteTime(picture->GetTimestamp());
    return picture;
}

void COVConverterEngine::release(COVSemaObject* frame)
{
    // Handing a frame back is a call into the source too: one at a time.
    std::lock_guard<std::mutex> source(m_sourceLock);
    frame->SignalSemaSucceed();
}

// Runs on the video encoder thread while writeAudio() runs on the sound thread, so the two can
// call m_output.write() at the same time.
bool COVConverterEngine::writeVideo(AVPacket* packet, std::string* error)
{
    return m_output.write(packet, m_videoStream, m_video.timeBase(), error);
}

bool COVConverterEngine::writeAudio(AVPacket* packet, std::string* error)
{
    return m_output.write(packet, m_audioStream, m_audio.timeBase(), error);
}

// Sets everything up on the controller thread before the other threads exist. The first picture is
// pulled before the encoder opens, because its size and pixel aspect settle the output size. On
// false, either *error is filled or a stop was requested; finish() cleans up what was opened.
bool COVConverterEngine::prepare(std::string* error)
{
    {
        std::lock_guard<std::mutex> source(m_sourceLock);
        if (!m_source->StartDecoder()) {
            *error = "the media source cannot start";
            return false;
        }
        m_info = OVReadSourceInfo(m_source);
    }
    m_progressLength = OVProgressLength(m_info);
    const bool wantVideo = m_plan.video.present;
    m_audioFromSource = m_plan.audio.present && m_info.hasAudio;
    // Every title of a DVD carries the same streams, so a silent source gets silence.
    m_silentAudio = m_plan.audio.present && !m_info.hasAudio && m_plan.dvd;
    // Silence is no substitute in a conversion without pictures, since its length is taken from
    // the pictures.
    if (!wantVideo && !m_audioFromSource) {
        *error = "the media source has no sound for this audio format";
        return false;
    }

    OVVideoTarget target;
    if (wantVideo) {
        if (!m_info.hasVideo) {
            *error = "the media source has no pictures";
            return false;
        }
        bool quit = false;
        // Kept for pullVideo(), which shows it first. If a later step here fails, finish() hands
        // it back to the source.
        m_firstPicture = pullPicture(&quit);
        if (quit)
            return false;
        if (!m_firstPicture) {
            *error = "the media source gave no picture";
            return false;
        }
        const AVRational aspect{m_firstPicture->GetSampleRatioNum(), m_firstPicture->GetSampleRatioDen()};
        if (!OVResolveVideoTarget(m_plan, m_info, m_firstPicture->GetFrameWidth(), m_firstPicture->GetFrameHeight(),
                                  aspect, &target, error))
            return false;
        // Length of one source picture: a rate of 25/1 becomes 1/25 of OV_TICKS_PER_SECOND. It has
        // to be positive, because pullVideo() moves time forward by it when stamps stand still; an
        // unusable rate is therefore taken as 25 pictures per second.
        m_sourceFrameTicks = av_rescale_q(1, av_inv_q(m_info.frameRate), kTicks);
        if (m_sourceFrameTicks <= 0)
            m_sourceFrameTicks = OV_TICKS_PER_SECOND / 25;
    }

    if (!m_output.create(m_path, m_plan.muxer, error))
        return false;
    const bool globalHeader = m_output.needsGlobalHeader();
    if (wantVideo) {
        if (!m_video.open(m_plan.video, target, globalHeader, error))
            return false;
        if ((m_videoStream = m_output.addStream(m_video.context(), error)) < 0)
            return false;
    }
    if (m_audioFromSource || m_silentAudio) {
        if (!m_audio.open(m_plan.audio, OVResolveAudioRate(m_plan), globalHeader, error))
            return false;
        // Beside pictures the sound must start on time, not after the encoder's lead-in.
        if (wantVideo && !m_output.stampsSound())
            m_audio.leaveOutPriming();
        if ((m_audioStream = m_output.addStream(m_audio.context(), error)) < 0)
            return false;
    }
    return m_output.start(m_plan.dvd, error);
}

void COVConverterEngine::runController()
{
    std::string error;
    if (prepare(&error)) {
        m_reporter->post(OV_CONVERTER_MSG_STARTED, 0, 0);
        m_announced.store(true); // progress only after the started report
        if (m_audioStream < 0) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_audioDone = true;
        }
        // Without pictures m_videoTime never moves. Unless the video counts as done, the sound
        // thread would stop for good once it was kStreamLead ahead.
        if (m_videoStream < 0) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_videoDone = true;
            m_picturesDone = true;
            m_framesDone = true;
        }
        if (m_audioStream >= 0)
            m_audioThread = std::thread([this] { runAudio(); });
        if (m_videoStream >= 0) {
            m_videoThread = std::thread([this] { runVideoEncoder(); });
            m_convertThread = std::thread([this] { runPictureConverter(); });
            // Runs on this thread and blocks when the queues are full, so the threads that empty
            // them are started first.
            pullVideo();
        }
        if (m_convertThread.joinable())
            m_convertThread.join();
        if (m_videoThread.joinable())
            m_videoThread.join();
        if (m_audioThread.joinable())
            m_audioThread.join();
    } else if (!m_stopRequested.load()) {
        // prepare() also returns false when it is stopped during set-up, which is not a failure.
        setFailed(error);
    }
    finish();
}

// Takes ownership of the frame in either case: it is queued for the encoder, or freed when the
// conversion is ending.
bool COVConverterEngine::queueFrame(AVFrame* frame)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_wake.wait(lock, [&] { return quitting() || static_cast<int>(m_frames.size()) < waitingPictures(); });
    if (quitting()) {
        av_frame_free(&frame);
        return false;
    }
    m_frames.push_back(frame);
    m_wake.notify_all();
    return true;
}

// Goes by the size of the encoded picture, not the source's: 720x576 is 414,720 pixels and leaves
// four waiting, while 1280x720 reaches the limit of 921,600 and leaves two.
bool COVConverterEngine::largeFrames() const
{
    return m_video.context()->width * m_video.context()->height >= kLargeFramePixels;
}

int COVConverterEngine::waitingPictures() const
{
    return largeFrames() ? kWaitingLargePictures : kWaitingPictures;
}

// A slot stands for one converted picture, from before its conversion until the picture converter
// shows or drops it. This bounds memory when many source pictures are taken for one output frame.
// Each slot taken has to be given back once, or later pictures wait for good.
bool COVConverterEngine::takePictureSlot()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_wake.wait(lock, [this] { return quitting() || m_picturesOut < waitingPictures(); });
    if (quitting())
        return false;
    ++m_picturesOut;
    return true;
}

void COVConverterEngine::releasePictureSlot()
{
    std::lock_guard<std::mutex> lock(m_lock);
    --m_picturesOut;
    m_wake.notify_all();
}

bool COVConverterEngine::pushItem(PictureItem item, int64_t time)
{
    // An item is one of two things: a converted picture with pts -1, or the order to show the
    // latest picture as output frame pts. Only the second kind moves m_videoTime and waits for the
    // sound.
    const bool show = item.pts >= 0;
    std::unique_lock<std::mutex> lock(m_lock);
    // Output frames wait for the sound to keep up, so the two pulls stay in step.
    m_wake.wait(lock, [&] {
        // With a lead of one second, the frame for 5.0 s waits until the sound has reached 4.0 s.
        // Generated silence is not waited for, as it follows m_videoTime itself, nor is sound that
        // has already ended.
        return quitting()
            || (m_pictureItems.size() < kQueuedItems
                && (!show || !m_audioFromSource || m_audioDone || time <= m_audioTime + kStreamLead));
    });
    if (quitting())
        return false;
    m_pictureItems.push_back(std::move(item));
    if (show)
        m_videoTime = time;
    m_wake.notify_all();
    return true;
}

// Fits the source's pictures to the output's frame rate. For each output time it takes the
// pictures that are due and then orders one frame. From 25 to 50 pictures per second each picture
// shows twice; from 50 to 25 two are taken per frame and the later one shows.
void COVConverterEngine::pullVideo()
{
    const AVRational base = m_video.timeBase();
    const int64_t frameTicks = av_rescale_q(1, base, kTicks);
    // Jitter allowed on the source's stamps when matching them to output times.
    const int64_t tolerance = std::max<int64_t>(1, std::min(frameTicks, m_sourceFrameTicks) / 4);
    int64_t limit = OVVideoLimit(m_info);
    COVVideoFrame* pending = m_firstPicture;
    m_firstPicture = nullptr;
    bool haveCurrent = false;
    bool ended = false;
    int64_t lastStamp = 0;
    bool taken = false;
    // A stamp that does not move forward (a source that does not stamp its
    // pictures) counts as the next source frame, so pictures are never lost
    // and the pull always advances.
    const auto stampOf = [&](const COVVideoFrame* picture) {
        const int64_t stamp = picture->GetTimestamp();
        // With 40 ms pictures that are all stamped 0, this gives 0, 40, 80 and so on. The first
        // picture keeps its own stamp, whatever it is.
        return taken && stamp <= lastStamp ? lastStamp + m_sourceFrameTicks : stamp;
    };
    int64_t pendingStamp = pending ? stampOf(pending) : 0;
    int64_t emitted = 0;

    for (int64_t n = 0;; ++n) {
        // Computed afresh from the frame number, so that rounding does not add up over a long film
        // at rates such as 30000/1001.
        const int64_t time = av_rescale_q(n, base, kTicks);
        if (time >= limit)
            break;
        // Take every source picture due by this output time; the last one shows.
        bool quit = false;
        while (!ended) {
            if (!pending) {
                pending = pullPicture(&quit);
                if (quit)
                    break;
                if (!pending) {
                    ended = true;
                    break;
                }
                pendingStamp = stampOf(pending);
            }
            // The first picture is taken however late its stamp is, so the output begins with a
            // picture even if the source's times do not start at zero.
            if (haveCurrent && pendingStamp > time + tolerance)
                break;
            // An empty picture keeps the one before (black when there is none).
            FramePtr picture;
            if (!pending->IsEmpty()) {
                // The slot is taken before converting, so the new picture is within the limit from
                // the moment it exists. On each early exit from here pending stays set and is
                // released after the loop.
                if (!takePictureSlot()) {
                    quit = true;
                    break;
                }
                const int width = pending->GetFrameWidth();
                const int height = pending->GetFrameHeight();
                const int lineSize = pending->GetLineSize();
                const size_t bytes = static_cast<size_t>(lineSize) * height;
                std::string error = "unusable picture";
                // The rows must fit in the data the picture holds: a line size of 2560 and a
                // height of 720 need 1,843,200 bytes. A shorter buffer ends the conversion instead
                // of being read past its end.
                if (bytes <= static_cast<size_t>(pending->GetDataSize()))
                    picture.reset(m_video.convert(pending->GetPanelData(0), lineSize, width, height, &error));
                if (!picture) {
                    releasePictureSlot();
                    setFailed(error);
                    quit = true;
                    break;
                }
            }
            lastStamp = pendingStamp;
            taken = true;
            haveCurrent = true;
            // Goes back to the source before pushItem(), which may block, so that the source is
            // not kept waiting for its picture.
            release(pending);
            pending = nullptr;
            if (picture && !pushItem(PictureItem{std::move(picture), -1}, 0)) {
                quit = true;
                break;
            }
        }
        if (quit)
            break;
        if (ended) {
            // A picture lasts one source frame after its stamp.
            limit = std::min(limit, lastStamp + m_sourceFrameTicks);
            if (time >= limit)
                break;
        }
        // The frame number serves directly as the pts, because time is counted in the encoder's
        // time base.
        if (!haveCurrent || !pushItem(PictureItem{nullptr, n}, time))
            break;
        emitted = n + 1;
    }
    if (pending)
        release(pending);
    // Reached on early exits too, so that threads waiting for more pictures come to an end.
    // m_videoEnd is the end of the last frame ordered, and generated silence is filled up to it.
    std::lock_guard<std::mutex> lock(m_lock);
    m_picturesDone = true;
    m_videoDone = true;
    m_videoEnd = av_rescale_q(emitted, base, kTicks);
    m_wake.notify_all();
}

// Reads the items in order, remembers the newest picture and makes one encoder frame for each
// output frame ordered. A picture replaced before any frame shows it is dropped here.
void COVConverterEngine::runPictureConverter()
{
    PictureItem waiting; // taken, not shown yet
    FramePtr current;    // what shows now
    std::string error;
    const auto held = [](const PictureItem& item) { return item.picture != nullptr; };
    const auto release = [this](PictureItem& item) {
        item.picture.reset();
        releasePictureSlot();
    };
    for (;;) {
        PictureItem item;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return quitting() || !m_pictureItems.empty() || m_picturesDone; });
            if (quitting() || m_pictureItems.empty())
                break;
            item = std::move(m_pictureItems.front());
            m_pictureItems.pop_front();
            m_wake.notify_all();
        }
        if (held(item)) {
            // Only the last picture taken before a frame shows.
            if (held(waiting))
                release(waiting);
            waiting = std::move(item);
            continue;
        }
        if (held(waiting)) {
            // The picture moves to current first, so the release only gives back its slot. The
            // picture on show therefore does not count against the limit.
            current = std::move(waiting.picture);
            release(waiting);
        }
        if (!current)
            current.reset(m_video.black(&error));
        if (!current) {
            setFailed(error);
            break;
        }
        // The clone refers to the same picture data, so showing a picture several times copies no
        // pixels, yet each frame has a pts of its own.
        AVFrame* out = av_frame_clone(current.get());
        if (!out) {
            setFailed("out of memory");
            break;
        }
        out->pts = item.pts;
        if (!queueFrame(out))
            break;
    }
    if (held(waiting))
        release(waiting);
    // Set on every way out of the loop. The encoder thread takes it, together with an empty queue,
    // as the end of the pictures.
    std::lock_guard<std::mutex> lock(m_lock);
    m_framesDone = true;
    m_wake.notify_all();
}

void COVConverterEngine::runVideoEncoder()
{
    const auto sink = [this](AVPacket* packet, std::string* error) { return writeVideo(packet, error); };
    std::string error;
    for (;;) {
        AVFrame* frame = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return quitting() || !m_frames.empty() || m_framesDone; });
            if (quitting())
                return;
            if (m_frames.empty())
                break; // all pictures sent
            frame = m_frames.front();
            m_frames.pop_front();
            m_wake.notify_all();
        }
        // Encodes with m_lock released, so the picture converter can refill the queue meanwhile.
        const bool ok = m_video.send(frame, sink, &error);
        av_frame_free(&frame);
        if (!ok) {
            setFailed(error);
            return;
        }
    }
    // A null frame tells the encoder that no more will come, and the packets it still holds back
    // go to the sink.
    if (!m_video.send(nullptr, sink, &error))
        setFailed(error);
}

// Encodes the source's sound, or silence as long as the pictures. Its position comes from counted
// samples, kept as a fraction so that rounding does not build up from frame to frame, and
// m_audioTime publishes it for pushItem().
void COVConverterEngine::runAudio()
{
    const auto sink = [this](AVPacket* packet, std::string* error) { return writeAudio(packet, error); };
    std::string error;
    const int64_t limit = OVAudioLimit(m_info);
    double ticks = 0.0; // sound taken so far, from the sample counts
    bool ok = true;

    if (m_audioFromSource) {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_lock);
                // With pictures at 3 s and a lead of one second, sound is pulled until it has
                // passed 4 s. Once the pictures are done, nothing holds it back but a pause.
                m_wake.wait(lock, [this] {
                    return quitting() || (!m_paused && (m_videoDone || m_audioTime <= m_videoTime + kStreamLead));
                });
                if (quitting())
                    break;
            }
            COVAudioFrame* frame = nullptr;
            {
                std::lock_guard<std::mutex> source(m_sourceLock);
                frame = m_source->GetNextAudioFrame();
            }
            if (!frame)
                break;
            const int rate = frame->GetSampleRate();
            const int channels = frame->GetChannel();
            const int bytes = frame->GetBitsPerSampleFormat() / 8;
            // Counts samples per channel: 4096 bytes of 16-bit stereo make 1024. A frame without a
            // usable format counts as none, which also avoids a division by zero.
            int64_t samples = channels > 0 && bytes > 0 ? frame->GetDataSize() / (channels * bytes) : 0;
            if (limit != INT64_MAX && rate > 0) {
                const double left = static_cast<double>(limit) - ticks;
                // Cuts the last frame at the limit: with 10 ms left at 48,000 Hz, at most 480
                // samples are kept.
                samples = std::min<int64_t>(samples, std::max<int64_t>(0, std::llround(left * rate / OV_TICKS_PER_SECOND)));
            }
            ok = m_audio.push(frame->GetDataPointer(), static_cast<int>(samples), rate, frame->GetSampleFormat(),
                              channels, sink, &error);
            // Read before the release, after which the frame belongs to the source again.
            const int64_t stamp = frame->GetTimestamp();
            release(frame);
            if (!ok)
                break;
            if (rate > 0)
                ticks += static_cast<double>(samples) * OV_TICKS_PER_SECOND / rate;
            noteTime(std::min<int64_t>(stamp, static_cast<int64_t>(ticks)));
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_audioTime = static_cast<int64_t>(ticks);
                m_wake.notify_all();
            }
            if (ticks >= static_cast<double>(limit))
                break;
        }
    } else {
        // Silence in step with the pictures, up to the end of the last one.
        for (;;) {
            int64_t target = 0;
            bool last = false;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                m_wake.wait(lock, [this] { return quitting() || m_videoDone || m_videoTime > m_audioTime; });
                if (quitting())
                    break;
                last = m_videoDone;
                target = last ? m_videoEnd : m_videoTime;
            }
            const double due = (static_cast<double>(target) - ticks) * OV_SYSTEM_SAMPLE_RATE / OV_TICKS_PER_SECOND;
            // Rounding up lets the silence reach the target. Rounded down, m_audioTime could stay
            // just below m_videoTime and the loop would spin without adding samples. A long gap is
            // filled in several rounds of at most 48,000 samples.
            const int samples = static_cast<int>(std::min<double>(std::ceil(due), 48000.0));
            if (samples > 0) {
                ok = m_audio.pushSilence(samples, sink, &error);
                if (!ok)
                    break;
                ticks += static_cast<double>(samples) * OV_TICKS_PER_SECOND / OV_SYSTEM_SAMPLE_RATE;
            }
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_audioTime = static_cast<int64_t>(ticks);
                m_wake.notify_all();
            }
            // Seeing the video done is not enough, as the gap to m_videoEnd may need more rounds;
            // the loop ends when nothing is due.
            if (last && samples <= 0)
                break;
        }
    }
    {
        // Announced before the encoder is flushed and also after an error, so that pictures longer
        // than the sound stop waiting for it.
        std::lock_guard<std::mutex> lock(m_lock);
        m_audioDone = true;
        m_wake.notify_all();
    }
    if (!ok) {
        setFailed(error);
        return;
    }
    if (!quitting() && !m_audio.finish(sink, &error))
        setFailed(error);
}

// Last step of the controller thread, with the other threads joined or never started. It frees
// what a stop or failure left queued, closes the encoders and settles the outcome. A requested
// stop comes before both success and failure: the file is discarded and no report is posted.
void COVConverterEngine::finish()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (AVFrame*& frame : m_frames)
            av_frame_free(&frame);
        m_frames.clear();
        m_pictureItems.clear();
    }
    if (m_firstPicture) {
        release(m_firstPicture);
        m_firstPicture = nullptr;
    }
    m_video.close();
    m_audio.close();
    // The encoders' frames went back to the allocator; hand the pages to the
    // system so that one export after another does not keep ratcheting up.
    ::malloc_trim(0);
    if (m_stopRequested.load()) {
        m_output.discard();
        setState(OV_CONVERTER_STATE_STOPPED);
        return;
    }
    std::string error;
    if (!m_failed.load()) {
        // From here pause() is refused, as it accepts only the running state.
        setState(OV_CONVERTER_STATE_FINISHING);
        if (m_output.complete(&error)) {
            COVObject::LogMessage(OV_LOG_INFO, "COVVideoConverter %d: wrote %s (%lld bytes)", m_objectId,
                                  m_path.c_str(), static_cast<long long>(m_output.completedSize()));
            // The state is set before the report, so whoever reacts to the report by asking for
            // the state finds the final one.
            setState(OV_CONVERTER_STATE_FINISHED);
            m_reporter->post(OV_CONVERTER_MSG_COMPLETE, 100, m_output.completedSize());
            return;
        }
        setFailed(error);
    }
    m_output.discard();
    COVObject::LogMessage(OV_LOG_ERROR, "COVVideoConverter %d: %s (%s)", m_objectId, m_error.c_str(), m_path.c_str());
    setState(OV_CONVERTER_STATE_FAILED);
    m_reporter->post(OV_CONVERTER_MSG_FAILED, std::max(0, m_lastPercent.load()), 0);
}
