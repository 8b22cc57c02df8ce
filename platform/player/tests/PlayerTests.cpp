// The outside player: source contract, pacing by a hand-stepped clock,
// reports, pictures, and the hand-over guarantees of UnLoad/Pause/Stop.
#include "OVPlayerGeometry.h"
#include "ProgramRun.h"
#include "PlayerTestSource.h"
#include "OVCodecs/IOVFrameAhead.h"
#include "OVCodecs/OVWaitCancel.h"
#include "RADavederuz/RADavederuz.h"
#include "Journa.h"
#include "TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// As long as one default picture, 400000 ticks, so a step of the manual clock moves playback on by
// exactly one picture.
constexpr OVTicks kStep = 40 * OV_TICKS_PER_MS;

// clock is the time at which the report arrived, which lets a test check the spacing of reports as
// well as their values.
struct Report {
    int32_t code;
    int64_t value;
    OVTicks clock;
};

// Filled by OnProgress on the player's thread and read by the test, so the list is copied or
// counted under the mutex.
struct Reports {
    std::mutex mutex;
    std::vector<Report> list;
    // When null, reports are stamped 0.
    IOVPlayerClock* clock = nullptr;
    // A test sets this once its player is destroyed; reports that still arrive are then counted in
    // late.
    std::atomic<bool> closed{false};
    std::atomic<int> late{0};
    std::thread::id thread;

    std::vector<Report> Snapshot()
    {
        std::lock_guard lock(mutex);
        return list;
    }
    int Count(int32_t code)
    {
        std::lock_guard lock(mutex);
        return int(std::count_if(list.begin(), list.end(), [code](const Report& r) { return r.code == code; }));
    }
    void Clear()
    {
        std::lock_guard lock(mutex);
        list.clear();
    }
};

// user is the Reports that was put into OVPlayerParam::user, so it has to outlive the player.
void OnProgress(OVPlayerMessage* message, void* user)
{
    auto* reports = static_cast<Reports*>(user);
    if (reports->closed.load())
        ++reports->late;
    std::lock_guard lock(reports->mutex);
    reports->thread = std::this_thread::get_id();
    reports->list.push_back({message->code, message->value, reports->clock ? reports->clock->Now() : 0});
}

// Log lines written while a LogCapture lives.
std::mutex g_logMutex;
// A global because the lambda that fills it captures nothing and so has no object to write to.
std::string g_log;

struct LogCapture {
    LogCapture()
    {
        {
            // The block lets the lock go before logging starts, since the log handler takes the
            // same mutex.
            std::lock_guard lock(g_logMutex);
            g_log.clear();
        }
        OVInitializeLogA(zido::test::makeTempFolder("log").c_str());
        OVInitializeLogEx([](const void* text) {
            std::lock_guard lock(g_logMutex);
            g_log += static_cast<const char*>(text);
        });
    }
    ~LogCapture() { OVDeInitializeLog(); }
    std::string Text()
    {
        std::lock_guard lock(g_logMutex);
        return g_log;
    }
};

// Waits while the player's threads keep working.
bool WaitFor(const std::function<bool()>& condition)
{
    return zido::test::waitOnWorkers(condition);
}

// A source whose pictures are made on other threads, as a slideshow's are:
// while held, its start, its seeks and its picture pulls wait for them,
// giving up when the puller's OVWaitCancel asks (a pull then returns null).
class GatedSource : public PlayerTestSource, public IOVFrameAhead {
public:
    // firstColour shifts the colours, so a test can tell from the screen which of several sources
    // is showing.
    explicit GatedSource(int firstColour, bool held = true)
        : PlayerTestSource(Config(firstColour))
    {
        if (held)
            Hold();
    }
    // Opens the gate first: a promise destroyed without a value would leave its waiters with a
    // broken promise error.
    ~GatedSource() override { Release(); }

    // Lets go those who wait on the old promise before replacing it, as nobody could fulfil it
    // afterwards. Calls that come later wait on the new one.
    void Hold()
    {
        std::lock_guard lock(m_gateMutex);
        Release(lock);
        m_made = std::promise<void>();
        m_ready = m_made.get_future().share();
        m_held = true;
    }
    void Release()
    {
        std::lock_guard lock(m_gateMutex);
        Release(lock);
    }
    // Counts the calls that reached the gate. Once a source has been held its future stays valid,
    // so passing the opened gate counts too.
    int Waits() const { return m_waits.load(); }
    bool Waiting() const { return m_waiting.load(); }

    // The base class call is over before the wait begins, so InCall is false while the gate holds
    // the worker; Waiting tells that state instead.
    bool StartDecoder() override
    {
        const bool started = PlayerTestSource::StartDecoder();
        Wait();
        return started;
    }
    // The seek is logged and the cursors are moved before the wait. If the wait is given up the
    // source already stands at t, and the picture can be pulled later without a second seek.
    bool SeekMediaFile(int64_t t) override
    {
        const bool sought = PlayerTestSource::SeekMediaFile(t);
        Wait();
        return sought;
    }
    // A wait that is given up returns null without entering the base class, so nothing is logged
    // and the stream does not count as ended.
    COVVideoFrame* GetNextVideoFrame() override { return Wait() ? PlayerTestSource::GetNextVideoFrame() : nullptr; }
    void WaitForNextVideoFrame() override { Wait(); }

private:
    // Static because it runs before the base class is built. Without sound, the log holds nothing
    // but starts, seeks and picture pulls.
    static PlayerTestSourceConfig Config(int firstColour)
    {
        PlayerTestSourceConfig config;
        config.audioLength = 0;
        config.firstColour = firstColour;
        return config;
    }
    // The parameter is there to show that the caller holds m_gateMutex; the value is not used.
    // m_held keeps a second Release from setting the promise again, which would throw.
    void Release(std::lock_guard<std::mutex>&)
    {
        if (m_held)
            m_made.set_value();
        m_held = false;
    }
    // Returns true when the pictures are made or were never held, false when the wait was given
    // up.
    bool Wait()
    {
        std::shared_future<void> ready;
        {
            // The future is copied under the lock and waited for outside it; otherwise Release
            // could not get the mutex to end the wait.
            std::lock_guard lock(m_gateMutex);
            ready = m_ready;
        }
        if (!ready.valid())
            return true;
        ++m_waits;
        m_waiting = true;
        const bool made = OVWaitCancel::wait(ready);
        m_waiting = false;
        return made;
    }

    std::mutex m_gateMutex;
    std::promise<void> m_made;
    std::shared_future<void> m_ready;
    bool m_held = false;
    std::atomic<int> m_waits{0};
    std::atomic<bool> m_waiting{false};
};

// Runs `call`; should it hang on the held pictures, they are let go after a
// long while and the call counts as having waited for them.
bool ReturnsWithoutThePictures(const std::function<void()>& call, const std::vector<GatedSource*>& sources)
{
    // Tells the watchdog that the call came back, so in the good case it ends at once and the 20
    // seconds are not spent.
    std::promise<void> returned;
    std::future<void> done = returned.get_future();
    std::atomic<bool> forced{false};
    std::thread watchdog([&] {
        if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
            return;
        // Set before the gates open, so that a call freed by them is sure to be counted as forced
        // once the thread is joined.
        forced = true;
        for (GatedSource* s : sources)
            s->Release();
    });
    call();
    returned.set_value();
    // The thread uses locals of this function by reference, so it must be over before they go.
    watchdog.join();
    return !forced.load();
}

// Tests hold their players as locals, so a player is destroyed before the window, clock and
// reports it uses.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The height of 240 goes into the view positions that tests expect: a rectangle 100 high
        // at y 0 lands at 140 from the top. The window itself is not shown.
        window.resize(320, 240);
        reports.clock = clock.get();
    }

    // With manualClock playback moves when the test steps the clock. Without it the player runs in
    // real time on the silent output, for tests that need the worker busy by itself.
    std::unique_ptr<COVPlayerControl> MakePlayer(bool manualClock = true, bool withWindow = true,
                                                  COVRect rect = COVRect(0, 0, 160, 120))
    {
        OVPlayerParam param{};
        param.window = withWindow ? &window : nullptr;
        param.rect = rect;
        param.progress = OnProgress;
        param.user = &reports;
        OVPlayerOptions options;
        if (manualClock)
            options.clock = clock;
        else
            options.silentOutput = true;
        return std::unique_ptr<COVPlayerControl>(
            COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param, options));
    }

    // Waits for the player after each step. One big step would make the pictures in between late,
    // and they would be dropped. A failed wait ends this helper but not the test that called it.
    void Advance(COVPlayerControl* player, int steps = 1)
    {
        for (int i = 0; i < steps; ++i) {
            clock->Advance(kStep);
            ASSERT_TRUE(player->WaitForIdle(5000));
        }
    }

    // Renders the view into an image, which needs no window on screen. By default it reads the
    // centre, where the fitted picture lies and not its bars; with no view the colour is invalid.
    QColor ShownColor(QPoint at = QPoint(-1, -1))
    {
        auto* view = window.findChild<QWidget*>(QStringLiteral("OVPlayerView"));
        if (!view)
            return QColor();
        const QImage image = view->grab().toImage();
        if (at.x() < 0)
            at = QPoint(image.width() / 2, image.height() / 2);
        return image.pixelColor(at);
    }

    // Positions may repeat but not go back, and must lie within 0 and length. A test that seeks
    // backwards has to clear the reports first.
    static void ExpectMonotonicPositions(const std::vector<Report>& list, OVTicks length)
    {
        // Below any valid position, so a first report of 0 passes.
        OVTicks last = -1;
        for (const Report& r : list) {
            if (r.code != OV_PLAYER_MSG_POSITION)
                continue;
            EXPECT_GE(r.value, last);
            EXPECT_GE(r.value, 0);
            EXPECT_LE(r.value, length);
            last = r.value;
        }
    }

    QWidget window;
    // Starts at 1000 seconds, far above the media lengths, so a position taken straight from the
    // clock would fail the range check.
    std::shared_ptr<COVManualPlayerClock> clock = std::make_shared<COVManualPlayerClock>(1000 * OV_TICKS_PER_SECOND);
    Reports reports;
};

TEST(PlayerGeometry, RectanglesFlipAndPicturesFitWithBars)
{
    // In the last case the negative sizes count as 0 before the flip, so the top is 100 - 5 - 0 =
    // 95.
    struct Case {
        COVRect rect;
        int windowHeight;
        QRect expected;
    } flips[] = {
        {COVRect(0, 0, 160, 120), 240, QRect(0, 120, 160, 120)},
        {COVRect(10, 20, 100, 50), 240, QRect(10, 170, 100, 50)},
        {COVRect(0, 0, 2, 0), 300, QRect(0, 300, 2, 0)},
        {COVRect(5, 5, -4, -9), 100, QRect(5, 95, 0, 0)},
    };
    for (const Case& c : flips)
        EXPECT_EQ(OVPlayerRectToWidget(c.rect, c.windowHeight), c.expected) << c.rect.x << "," << c.rect.y;

    // In the third case 720 x 480 shrinks by 160 / 720 to 160 x 107, leaving (160 - 107) / 2 = 26
    // above. An aspect of 8/9 shows 720 pixels as 640, which fills 640 x 480 without bars. In the
    // last case the empty area decides before the aspect of 0 is looked at.
    struct Fit {
        QSize picture;
        double aspect;
        QSize area;
        QRect expected;
    } fits[] = {
        {QSize(64, 48), 1.0, QSize(160, 120), QRect(0, 0, 160, 120)},
        {QSize(64, 48), 1.0, QSize(200, 100), QRect(33, 0, 133, 100)},
        {QSize(720, 480), 1.0, QSize(160, 160), QRect(0, 26, 160, 107)},
        {QSize(720, 480), 8.0 / 9.0, QSize(640, 480), QRect(0, 0, 640, 480)},
        {QSize(0, 0), 1.0, QSize(100, 100), QRect()},
        {QSize(64, 48), 0.0, QSize(0, 10), QRect()},
    };
    for (const Fit& f : fits)
        EXPECT_EQ(OVPlayerFitRect(f.picture, f.aspect, f.area), f.expected) << f.area.width();
}

TEST(PlayerRecords, KeepTheirLayout)
{
    EXPECT_EQ(sizeof(OVPlayerParam), 48u);
    EXPECT_EQ(offsetof(OVPlayerParam, rect), 8u);
    EXPECT_EQ(offsetof(OVPlayerParam, progress), 32u);
    EXPECT_EQ(offsetof(OVPlayerParam, user), 40u);
    EXPECT_EQ(sizeof(OVPlayerMessage), 24u);
    // value has 64 bits and so starts at 8, although code before it takes 4 bytes.
    EXPECT_EQ(offsetof(OVPlayerMessage, value), 8u);
}

// Follows one whole run of 50 pictures, one clock step each, from loading to well past the end.
TEST_F(PlayerTest, PlaysToTheEndShowingEachPictureAndReportingOnce)
{
    PlayerTestSource source;
    auto player = MakePlayer();
    ASSERT_TRUE(player->SetPlaySource(&source, nullptr));
    ASSERT_TRUE(player->WaitForIdle(5000));
    // Loading starts the decoder and pulls nothing yet.
    EXPECT_EQ(source.Calls(), std::vector<std::string>({"start"}));
    EXPECT_EQ(player->GetPlayerState(), OV_PLAYER_STATE_STOPPED);

    // As the preview loads: seek to 0 shows the first picture.
    ASSERT_TRUE(player->Seek(0));
    ASSERT_TRUE(player->WaitForIdle(5000));
    EXPECT_EQ(source.Calls(), std::vector<std::string>({"start", "seek:0", "video"}));
    EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(0));
    // A seek while stopped shows its picture without a report.
    EXPECT_TRUE(reports.Snapshot().empty());

    ASSERT_TRUE(player->Play());
    EXPECT_EQ(player->GetPlayerState(), OV_PLAYER_STATE_PLAYING);
    ASSERT_TRUE(player->WaitForIdle(5000));
    // After step k the clock stands at the start of picture k. The last, 49, is still showing when
    // the loop ends, so the end must not have come.
    for (int k = 1; k < 50; ++k) {
        Advance(player.get());
        ASSERT_EQ(ShownColor(), PlayerTestSource::ColorOf(k)) << "at step " << k;
        ASSERT_EQ(reports.Count(OV_PLAYER_MSG_END), 0) << "at step " << k;
    }
    // Step 50 reaches 2 seconds, where picture 49 has had its full time.
    Advance(player.get());
    EXPECT_EQ(reports.Count(OV_PLAYER_MSG_END), 1);
    EXPECT_EQ(player->GetPlayerState(), OV_PLAYER_STATE_STOPPED);
    // Time that passes after the end must bring no second end report.
    Advance(player.get(), 10);

    const auto list = reports.Snapshot();
    EXPECT_EQ(reports.Count(OV_PLAYER_MSG_END), 1);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back().code, OV_PLAYER_MSG_END);
    EXPECT_EQ(list.front().value, 0);
    ExpectMonotonicPositions(list, 2 * OV_TICKS_PER_SECOND);
    OVTicks lastClock = 0;
    int positions = 0;
    for (const Report& r : list) {
        if (r.code != OV_PLAYER_MSG_POSITION)
            continue;
        // The first position has no earlier one to measure from; the others must be at least one
        // step of clock time apart.
        if (positions++) {
            EXPECT_GE(r.clock - lastClock, kStep);
        }
        lastClock = r.clock;
    }
    // One position at 0 and one for each of the 50 steps, the last of them at the end.
    EXPECT_EQ(positions, 51);
    // Picture 0, already shown by the seek, is not counted again by Play.
    EXPECT_EQ(player->GetFramesShown(), 50);
    EXPECT_EQ(player->GetFramesDropped(), 0);
    EXPECT_TRUE(source.Violations().empty()) << source.Violations().front();
    EXPECT_NE(source.CallerThread(), std::this_thread::get_id());
    // Reports come on the same thread that pulls from the source, not on the one that made the
    // player.
    EXPECT_EQ(reports.thread, source.CallerThread());
}

TEST_F(PlayerTest, ReplayAfterTheEndSeeksToZeroBeforePulling)
{
    PlayerTestSourceConfig config;
    // Four pictures, so the six steps below run past the end.
    config.videoLength = config.audioLength = 4 * 400000;
    PlayerTestSource source(config);
    auto player = MakePlayer();
    player->SetPlaySource(&source, nullptr);
    player->Play();
    ASSERT_TRUE(player->WaitForIdle(5000));
    Advance(player.get(), 6);
    ASSERT_EQ(reports.Count(OV_PLAYER_MSG_END), 1);

    source.ClearCalls();
    ASSERT_TRUE(player->Play());
    ASSERT_TRUE(player->WaitForIdle(5000));
    const auto calls = source.Calls();
    ASSERT_FALSE(calls.empty());
    // The source needs this seek: its sound stays ended until then, and a pull without it would be
    // recorded as a violation.
    EXPECT_EQ(calls.front(), "seek:0");
    Advance(player.get(), 6);
    EXPECT_EQ(reports.Count(OV_PLAYER_MSG_END), 2);
    // Four pictures in each of the two runs.
    EXPECT_EQ(player->GetFramesShown(), 8);
    EXPECT_TRUE(source.Violations().empty()) << source.Violations().front();
}

TEST_F(PlayerTest, PicturesLaterThanOneFrameAreDropped)
{
    PlayerTestSource source;
    auto player = MakePlayer();
    player->SetPlaySource(&source, nullptr);
    player->Play();
    ASSERT_TRUE(player->WaitForIdle(5000));
    Advance(player.get());
    EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(1));
    // Jump to 240 ms: pictures 2 to 4 are more than a frame late, 5 is just
    // within a frame and 6 is due.
    clock->Advance(200 * OV_TICKS_PER_MS);
    ASSERT_TRUE(player->WaitForIdle(5000));
    EXPECT_EQ(player->GetFramesDropped(), 3);
    // Shown are pictures 0, 1, 5 and 6.
    EXPECT_EQ(player->GetFramesShown(), 4);
    EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(6));
    EXPECT_TRUE(source.Violations().empty()) << source.Violations().front();
}

// A first pull that takes longer than a frame (a seek's pictures, the first
// transition's set-up) makes no picture late: the clock starts once the
// first picture and the sound ahead are made.
TEST_F(PlayerTest, ASlowFirstPullAfterPlayDropsNothing)
{
    PlayerTestSource source;
    auto player = MakePlayer();
    player->SetPlaySource(&source, nullptr);
    ASSERT_TRUE(player->WaitForIdle(5000));
    std::atomic<bool> slow{true};
    // The wall clock moves on while the pull works.
    source.SetVideoPullHook([&] {
        // exchange lets the first pull alone move the clock. The 60 ms are more than one picture,
        // so a clock started before the pull would already be late.
        if (slow.exchange(false))
            clock->Advance(60 * OV_TICKS_PER_MS);
    });
    player->Play();
    ASSERT_TRUE(player->WaitForIdle(5000));
    EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(0));
    Advance(player.get(), 3);
    EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(3));
    EXPECT_EQ(player->GetFramesDropped(), 0);
    // Pictures 0 to 3, one at the start and one for each step.
    EXPECT_EQ(player->GetFramesShown(), 4);
    EXPECT_TRUE(source.Violations().empty()) << source.Violations().front();
}

// The end comes when both the pictures and the sound are over, whichever is
// longer; the clock carries the pictures on after the sound.
TEST_F(PlayerTest, EndWaitsForTheLongerStream)
{
    struct Case {
        OVTicks video, audio;
        int endStep;
    } cases[] = {
        {2 * OV_TICKS_PER_SECOND, OV_TICKS_PER_SECOND, 50},
        {OV_TICKS_PER_SECOND, 2 * OV_TICKS_PER_SECOND, 50},
        {OV_TICKS_PER_SECOND, 0, 25},
    };
    // endStep is the longer length over 40 ms: 2 seconds give 50 steps, 1 second gives 25.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endStep);
        PlayerTestSourceConfig config;
        config.videoLength = c.video;
        config.audioLength = c.audio;
        PlayerTestSource source(config);
        auto player = MakePlayer();
        player->SetPlaySource(&source, nullptr);
        player->Play();
        ASSERT_TRUE(player->WaitForIdle(5000));
        // One step short of the end, so an early report is caught.
        Advance(player.get(), c.endStep - 1);
        EXPECT_EQ(reports.Count(OV_PLAYER_MSG_END), 0);
        Advance(player.get());
        EXPECT_EQ(reports.Count(OV_PLAYER_MSG_END), 1);
        // The count follows the video alone: 1 second gives 25 pictures even when the sound runs
        // on for another 25 steps.
        EXPECT_EQ(player->GetFramesShown(), c.video / 400000);
        EXPECT_EQ(player->GetFramesDropped(), 0);
        ExpectMonotonicPositions(reports.Snapshot(), std::max(c.video, c.audio));
        EXPECT_TRUE(source.Violations().empty()) << source.Violations().front();
        // The fixture's reports are shared by the three players, so each case has to start from an
        // empty list.
        reports.Clear();
    }
}

TEST_F(PlayerTest, PauseResumeSeekAndStop)
{
    PlayerTestSource source;
    auto player = MakePlayer();
    // Without a source both calls are refused and the state stays empty.
    EXPECT_FALSE(player->Seek(0));
    EXPECT_FALSE(player->Play());
    EXPECT_EQ(player->GetPlayerState(), OV_PLAYER_STATE_EMPTY);

    player->SetPlaySource(&source, nullptr);
    // Negative times are refused, unlike times past the end, which are clamped further down.
    EXPECT_FALSE(player->Seek(-1));
    player->Play();
    ASSERT_TRUE(player->WaitForIdle(5000));
    Advance(player.get(), 10);
    EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(10));

    // Paused: the source is left alone, time passing changes nothing.
    ASSERT_TRUE(player->Pause());
    EXPECT_EQ(player->GetPlayerState(), OV_PLAYER_STATE_PAUSED);
    source.ClearCalls();
    reports.Clear();
    Advance(player.get(), 5);
    EXPECT_TRUE(source.Calls().empty());
    EXPECT_TRUE(reports.Snapshot().empty());
    EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(10));

    // A seek while paused shows the picture at the new time and reports nothing.
    ASSERT_TRUE(player->Seek(30 * 400000));
    ASSERT_TRUE(player->WaitForIdle(5000));
    // One seek and one picture; no sound is pulled while paused.
    EXPECT_EQ(source.Calls(), std::vector<std::string>({"seek:12000000", "video"}));
    EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(30));
    EXPECT_TRUE(reports.Snapshot().empty());
    EXPECT_EQ(player->GetPlayerState(), OV_PLAYER_STATE_PAUSED);

    // Resuming carries on from there.
    ASSERT_TRUE(player->Play());
    ASSERT_TRUE(player->WaitForIdle(5000));
    Advance(player.get());
    EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(31));
    auto list = reports.Snapshot();
    ASSERT_GE(list.size(), 2u);
    // The first report after resuming repeats the seek's time, 30 * 400000, and the next is one
    // step later.
    EXPECT_EQ(list[0].value, 12000000);
    EXPECT_EQ(list[1].value, 12000000 + kStep);

    // A seek while playing carries on playing from the new time.
    source.ClearCalls();
    // Emptied before the seek, so the list checked below starts at 16000000.
    reports.Clear();
    ASSERT_TRUE(player->Seek(40 * 400000));
    ASSERT_TRUE(player->WaitForIdle(5000));
    EXPECT_EQ(player->GetPlayerState(), OV_PLAYER_STATE_PLAYING);
    ASSERT_FALSE(source.Calls().empty());
    EXPECT_EQ(source.Calls().front(), "seek:16000000");
    EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(40));
    Advance(player.get(), 2);
    EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(42));
    list = reports.Snapshot();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().value, 16000000);
    ExpectMonotonicPositions(list, 2 * OV_TICKS_PER_SECOND);

    // Stop leaves the source alone; the next Play starts from 0.
    ASSERT_TRUE(player->Stop());
    EXPECT_EQ(player->GetPlayerState(), OV_PLAYER_STATE_STOPPED);
    source.ClearCalls();
    Advance(player.get(), 3);
    EXPECT_TRUE(source.Calls().empty());
    reports.Clear();
    ASSERT_TRUE(player->Play());
    ASSERT_TRUE(player->WaitForIdle(5000));
    ASSERT_FALSE(source.Calls().empty());
    // Stop gives up the position, where Pause keeps it.
    EXPECT_EQ(source.Calls().front(), "seek:0");
    EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(0));
    EXPECT_EQ(reports.Snapshot().front().value, 0);

    // A seek beyond the end is clamped to the length and plays out at once.
    ASSERT_TRUE(player->Seek(50 * OV_TICKS_PER_SECOND));
    ASSERT_TRUE(player->WaitForIdle(5000));
    Advance(player.get());
    // The 50 seconds become 2, where both streams have nothing left, so a single step is enough
    // for the end.
    EXPECT_EQ(reports.Count(OV_PLAYER_MSG_END), 1);
    ExpectMonotonicPositions(reports.Snapshot(), 2 * OV_TICKS_PER_SECOND);
    EXPECT_TRUE(source.Violations().empty()) << source.Violations().front();
}

TEST_F(PlayerTest, SeeksThatPileUpCollapseIntoTheLast)
{
    PlayerTestSource source;
    auto player = MakePlayer();
    player->SetPlaySource(&source, nullptr);
    ASSERT_TRUE(player->WaitForIdle(5000));
    // Each pull now takes 150 ms, which leaves time to queue three more seeks while the first is
    // being served.
    source.SetPullDelay(150);
    source.ClearCalls();
    player->Seek(400000);
    // The first seek has to have reached the source, or it too could be replaced by a later one.
    ASSERT_TRUE(WaitFor([&] { return source.InCall(); }));
    player->Seek(800000);
    player->Seek(1200000);
    player->Seek(1600000);
    ASSERT_TRUE(player->WaitForIdle(5000));
    // The seeks to 800000 and 1200000 never reach the source. The last, 1600000, is picture 4.
    EXPECT_EQ(source.Calls(), std::vector<std::string>({"seek:400000", "video", "seek:1600000", "video"}));
    EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(4));
}

// UnLoad, Pause and Stop each return only once the worker is out of the
// source, and the source hears nothing more afterwards.
TEST_F(PlayerTest, HandOverWaitsForTheWorkerToLeaveTheSource)
{
    const std::function<void(COVPlayerControl*)> cases[] = {
        [](COVPlayerControl* p) { p->UnLoad(); },
        [](COVPlayerControl* p) { p->Pause(); },
        [](COVPlayerControl* p) { p->Stop(); },
    };
    int index = 0;
    for (const auto& handOver : cases) {
        SCOPED_TRACE(index++);
        auto source = std::make_unique<PlayerTestSource>();
        // Real time keeps the worker pulling by itself, so the hand-over can meet it inside a
        // pull.
        auto player = MakePlayer(false);
        player->SetPlaySource(source.get(), nullptr);
        player->Play();
        ASSERT_TRUE(WaitFor([&] { return reports.Count(OV_PLAYER_MSG_POSITION) > 0; }));
        source->SetPullDelay(120);
        // Makes sure the worker is in one of the 120 ms pulls when the hand-over is called.
        ASSERT_TRUE(WaitFor([&] { return source->InCall(); }));
        handOver(player.get());
        EXPECT_FALSE(source->InCall());
        const int reportCount = int(reports.Snapshot().size());
        // In the Pause and Stop cases the player still has this source loaded, and it is destroyed
        // after it. Neither the worker nor the player's own end may call into it.
        source.reset();  // the caller may now delete the source
        // Longer than the 120 ms pull, so a report from a worker that had been left running would
        // arrive in time to be counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(int(reports.Snapshot().size()), reportCount);
        reports.Clear();
    }
}

TEST_F(PlayerTest, DestroyingWhilePlayingSendsNoLateReport)
{
    // With 80 the player is destroyed in the middle of a pull; with 0 it happens at whatever point
    // the worker has reached.
    for (int delay : {0, 80}) {
        SCOPED_TRACE(delay);
        PlayerTestSource source;
        auto player = MakePlayer(false);
        player->SetPlaySource(&source, nullptr);
        player->Play();
        ASSERT_TRUE(WaitFor([&] { return reports.Count(OV_PLAYER_MSG_POSITION) >= 2; }));
        source.SetPullDelay(delay);
        if (delay) {
            ASSERT_TRUE(WaitFor([&] { return source.InCall(); }));
        }
        player.reset();
        EXPECT_FALSE(source.InCall());
        // Set only after the destructor has returned, so a report sent while it was still running
        // is not counted as late.
        reports.closed = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(reports.late.load(), 0);
        EXPECT_TRUE(source.Violations().empty()) << source.Violations().front();
        // Opened again because the next round uses the same Reports.
        reports.closed = false;
        reports.Clear();
    }
}

TEST_F(PlayerTest, SourceWhosePullsBlockStillPlaysToItsEnd)
{
    PlayerTestSourceConfig config;
    config.videoLength = config.audioLength = OV_TICKS_PER_SECOND;
    // 4 ms for each pull is well below the 40 ms a picture lasts, so playback can keep up.
    config.pullDelayMs = 4;
    PlayerTestSource source(config);
    auto player = MakePlayer(false);
    player->SetPlaySource(&source, nullptr);
    player->Play();
    ASSERT_TRUE(WaitFor([&] { return reports.Count(OV_PLAYER_MSG_END) == 1; }));
    // Gives a wrong second end report time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(reports.Count(OV_PLAYER_MSG_END), 1);
    EXPECT_EQ(player->GetPlayerState(), OV_PLAYER_STATE_STOPPED);
    // In real time a busy machine may drop pictures, so the test fixes the sum and not the split:
    // 1 second holds 25.
    EXPECT_EQ(player->GetFramesShown() + player->GetFramesDropped(), 25);
    EXPECT_GT(player->GetFramesShown(), 0);
    ExpectMonotonicPositions(reports.Snapshot(), OV_TICKS_PER_SECOND);
    EXPECT_TRUE(source.Violations().empty()) << source.Violations().front();
}

// Sound alone (the audio dialog's player has no picture); a rate other than
// the system's is converted, so it takes as long to play.
TEST_F(PlayerTest, SoundOnlySourcePlaysForItsLengthWithoutPicture)
{
    struct Case {
        int rate, channels, samplesPerFrame;
    } cases[] = {{44100, 2, 1152}, {22050, 1, 1024}, {48000, 2, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        PlayerTestSourceConfig config;
        config.videoLength = 0;
        // Half a second is 12.5 steps of the clock, so the end falls between two of them.
        config.audioLength = OV_TICKS_PER_SECOND / 2;
        config.sampleRate = c.rate;
        config.channels = c.channels;
        config.samplesPerFrame = c.samplesPerFrame;
        PlayerTestSource source(config);
        auto player = MakePlayer(true, false);
        player->SetPlaySource(&source, nullptr);
        player->Seek(0);
        player->Play();
        ASSERT_TRUE(player->WaitForIdle(5000));
        // The resampler may hold back a few samples, so allow one step.
        Advance(player.get(), 11);
        // 11 steps are 440 ms, still inside the sound. The two more below make 520 ms, just past
        // its 500.
        EXPECT_EQ(reports.Count(OV_PLAYER_MSG_END), 0);
        Advance(player.get(), 2);
        EXPECT_EQ(reports.Count(OV_PLAYER_MSG_END), 1);
        // rfind from position 0 tests for a prefix, so it catches both "video" and "video:null".
        for (const std::string& call : source.Calls())
            EXPECT_EQ(call.rfind("video", 0), std::string::npos);
        ExpectMonotonicPositions(reports.Snapshot(), config.audioLength);
        EXPECT_TRUE(source.Violations().empty()) << source.Violations().front();
        reports.Clear();
    }
}

TEST_F(PlayerTest, PicturesFitTheRectangleAndEmptyFramesShowBlack)
{
    PlayerTestSource source;
    // A 64 x 48 picture fits 200 x 100 as 133 x 100 with its left edge at 33, so bars remain on
    // both sides.
    auto player = MakePlayer(true, true, COVRect(0, 0, 200, 100));
    auto* view = window.findChild<QWidget*>(QStringLiteral("OVPlayerView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->accessibleName(), QStringLiteral("Picture"));
    // The view is placed as soon as the player is made: 240 - 0 - 100 = 140 from the top.
    EXPECT_EQ(view->geometry(), QRect(0, 140, 200, 100));
    player->SetPlaySource(&source, nullptr);
    player->Seek(5 * 400000);
    ASSERT_TRUE(player->WaitForIdle(5000));
    EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(5));
    // x 5 and x 194 lie in the left and right bars; the picture covers 33 to 165.
    EXPECT_EQ(ShownColor(QPoint(5, 50)), QColor(Qt::black));
    EXPECT_EQ(ShownColor(QPoint(194, 50)), QColor(Qt::black));

    EXPECT_TRUE(player->ResizeView(COVRect(10, 20, 100, 50)));
    EXPECT_EQ(view->geometry(), QRect(10, 170, 100, 50));
    EXPECT_TRUE(player->setHiddenView(true));
    // isHidden reads the view's own flag, which works although its window is not on screen.
    EXPECT_TRUE(view->isHidden());
    EXPECT_TRUE(player->setHiddenView(false));
    EXPECT_FALSE(view->isHidden());

    // Pictures without a size must clear what the last source left in the view, and still count as
    // a stream that plays to its end.
    PlayerTestSourceConfig config;
    config.emptyFrames = true;
    PlayerTestSource empty(config);
    player->UnLoad();
    player->SetPlaySource(&empty, nullptr);
    player->Seek(0);
    ASSERT_TRUE(player->WaitForIdle(5000));
    EXPECT_EQ(ShownColor(), QColor(Qt::black));
    player->Play();
    ASSERT_TRUE(player->WaitForIdle(5000));
    // One step more than the 50 that fill 2 seconds.
    Advance(player.get(), 51);
    EXPECT_EQ(reports.Count(OV_PLAYER_MSG_END), 1);
}

// Without a sound device (as on a build machine) the player still plays, on
// the silent output paced by the real clock.
TEST_F(PlayerTest, PlaysWithoutASoundDevice)
{
    LogCapture log;
    OVInitializePlayer();
    {
        PlayerTestSourceConfig config;
        // 300 ms, which is 7.5 pictures and so counts as 8 below.
        config.videoLength = config.audioLength = 3 * OV_TICKS_PER_SECOND / 10;
        PlayerTestSource source(config);
        OVPlayerParam param{};
        param.window = &window;
        param.rect = COVRect(0, 0, 160, 120);
        param.progress = OnProgress;
        param.user = &reports;
        // The manual clock does not drive this player, so its time would say nothing about the
        // reports.
        reports.clock = nullptr;
        std::unique_ptr<COVPlayerControl> player(
            COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param));
        const auto start = std::chrono::steady_clock::now();
        player->SetPlaySource(&source, nullptr);
        player->Play();
        ASSERT_TRUE(WaitFor([&] { return reports.Count(OV_PLAYER_MSG_END) == 1; }));
        const auto took = std::chrono::steady_clock::now() - start;
        // The media lasts 300 ms; the lower bound leaves some slack but still fails if playback
        // runs through unpaced.
        EXPECT_GE(took, std::chrono::milliseconds(250));
        EXPECT_EQ(player->GetFramesShown() + player->GetFramesDropped(), 8);
        // With no sound hardware at all the fallback is logged.
        if (!std::filesystem::exists("/dev/snd")) {
            EXPECT_NE(log.Text().find("playing silently"), std::string::npos) << log.Text();
        }
    }
    // The block above has already destroyed the player, so no stream of it is left open here.
    OVDeinitializePlayer();
}

// Through a sound device: the sandbox's ALSA configuration makes the default
// device a null one (which takes sound as fast as it is given), enough to run
// the device path to the end. Closing the sound system while a player still
// holds a stream waits for that stream.
TEST_F(PlayerTest, PlaysThroughADeviceAndClosesTheSoundSystemAfterIt)
{
    const std::string asoundrc = std::string(std::getenv("HOME")) + "/.asoundrc";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // sound system starts.
    std::ofstream(asoundrc) << "pcm.!default { type null }\n";
    LogCapture log;
    ASSERT_TRUE(OVInitializePlayer());
    PlayerTestSourceConfig config;
    config.videoLength = config.audioLength = OV_TICKS_PER_SECOND / 2;
    PlayerTestSource source(config);
    OVPlayerParam param{};
    param.window = &window;
    param.rect = COVRect(0, 0, 160, 120);
    param.progress = OnProgress;
    param.user = &reports;
    reports.clock = nullptr;
    std::unique_ptr<COVPlayerControl> player(
        COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param));
    player->SetPlaySource(&source, nullptr);
    player->Play();
    ASSERT_TRUE(WaitFor([&] { return reports.Count(OV_PLAYER_MSG_END) == 1; }));
    // 500 ms are 12.5 pictures, and the part picture at the end counts: 13.
    EXPECT_EQ(player->GetFramesShown() + player->GetFramesDropped(), 13);
    ExpectMonotonicPositions(reports.Snapshot(), config.videoLength);
    reports.Clear();
    // Replays after the end, with the system closed under it meanwhile.
    OVDeinitializePlayer();
    // The player still holds its stream, so the close is pending and the replay can use the
    // device.
    player->Play();
    ASSERT_TRUE(WaitFor([&] { return reports.Count(OV_PLAYER_MSG_END) == 1; }));
    // Destroying the player gives back the last stream, and this is when the pending close is
    // carried out.
    player.reset();
    std::filesystem::remove(asoundrc);
    // No fallback message, so the sound did go through the device. The next check looks for the
    // warning that the system was asked to close with a stream in use.
    EXPECT_EQ(log.Text().find("playing silently"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("still open"), std::string::npos) << log.Text();
    EXPECT_TRUE(source.Violations().empty()) << source.Violations().front();
}

// Handing the player another source, or none, while the current one waits
// for a picture still being made returns at once: the wait gives up, and
// the source let go hears nothing more even once its picture is made.
TEST_F(PlayerTest, HandOverDoesNotWaitForPicturesBeingMade)
{
    const struct {
        const char* name;
        bool next; // SetPlaySource of another source, else UnLoad
        bool whileSeeking;
    } cases[] = {
        {"another source while starting", true, false},
        {"another source while seeking", true, true},
        {"unload while starting", false, false},
        {"unload while seeking", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Held from the start when loading is to block. For the seeking cases the gate is open at
        // first, so that loading can finish.
        auto first = std::make_unique<GatedSource>(0, !c.whileSeeking);
        // Never held, so it can show its picture at once; its colours start at 100 to tell them
        // from the first source's.
        GatedSource second(100, false);
        auto player = MakePlayer();
        player->SetPlaySource(first.get(), nullptr);
        player->Seek(0);
        if (c.whileSeeking) {
            ASSERT_TRUE(player->WaitForIdle(5000));
            // Closed only after the first seek has been served, so the worker is sure to get stuck
            // in the next one.
            first->Hold();
            player->Seek(4 * 400000);
        }
        // The hand-over is tested only once the worker really is at the gate.
        ASSERT_TRUE(WaitFor([&] { return first->Waiting(); }));
        EXPECT_TRUE(ReturnsWithoutThePictures(
            [&] {
                if (c.next) {
                    player->SetPlaySource(&second, nullptr);
                    player->Seek(0);
                } else {
                    player->UnLoad();
                }
            },
            {first.get()}));
        EXPECT_FALSE(first->Waiting());
        EXPECT_FALSE(first->InCall());
        // Noted before the gate opens. The worker must have left for good, so opening it may
        // change neither number.
        const size_t calls = first->CallCount();
        const int waits = first->Waits();
        first->Release();
        ASSERT_TRUE(player->WaitForIdle(5000));
        EXPECT_EQ(first->CallCount(), calls);
        EXPECT_EQ(first->Waits(), waits);
        first.reset(); // the caller may delete what it let go
        ASSERT_TRUE(player->WaitForIdle(5000));
        if (c.next) {
            // Picture 0 of the second source, whose colours are shifted by 100.
            EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(100));
            EXPECT_EQ(player->GetPlayerState(), OV_PLAYER_STATE_STOPPED);
        } else {
            EXPECT_EQ(player->GetPlayerState(), OV_PLAYER_STATE_EMPTY);
        }
        EXPECT_TRUE(second.Violations().empty()) << second.Violations().front();
    }
}

// Pause and Stop during a seek whose picture is still being made return at
// once; after Pause the picture at the seek shows when it is made, after
// Stop the source is left alone.
TEST_F(PlayerTest, PauseAndStopDuringASeekDoNotWaitForItsPicture)
{
    for (const bool pause : {true, false}) {
        SCOPED_TRACE(pause ? "pause" : "stop");
        GatedSource source(0, false);
        auto player = MakePlayer();
        player->SetPlaySource(&source, nullptr);
        ASSERT_TRUE(player->WaitForIdle(5000));
        // Held after loading, so it is the seek below that blocks.
        source.Hold();
        player->Seek(3 * 400000);
        ASSERT_TRUE(WaitFor([&] { return source.Waiting(); }));
        // Both calls have to come back while the gate is still closed; the helper fails them if it
        // had to open it.
        EXPECT_TRUE(ReturnsWithoutThePictures([&] { pause ? player->Pause() : player->Stop(); }, {&source}));
        EXPECT_FALSE(source.InCall());
        // Removes the interrupted seek from the log, leaving what the player does after the call.
        source.ClearCalls();
        source.Release();
        ASSERT_TRUE(player->WaitForIdle(5000));
        if (pause) {
            // A single pull and no second seek: the interrupted one had already moved the source
            // to picture 3.
            EXPECT_EQ(source.Calls(), std::vector<std::string>({"video"}));
            EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(3));
        } else {
            EXPECT_TRUE(source.Calls().empty());
        }
        EXPECT_EQ(player->GetPlayerState(), pause ? OV_PLAYER_STATE_PAUSED : OV_PLAYER_STATE_STOPPED);
        EXPECT_TRUE(source.Violations().empty()) << source.Violations().front();
    }
}

// Sources handed over one after another faster than their pictures come:
// whatever order the pictures are then made in, the last source is the one
// loaded and shown, and the others hear nothing once let go.
TEST_F(PlayerTest, QuickHandOversEndOnTheLastSource)
{
    for (const bool lastFirst : {true, false}) {
        SCOPED_TRACE(lastFirst ? "last made first" : "last made last");
        std::vector<std::unique_ptr<GatedSource>> sources;
        std::vector<GatedSource*> all;
        for (int i = 0; i < 6; ++i) {
            // Colours start at 0, 20 and so on up to 100, so the picture shows which source won.
            sources.push_back(std::make_unique<GatedSource>(20 * i));
            all.push_back(sources.back().get());
        }
        // Made after the sources, so it is destroyed before them.
        auto player = MakePlayer();
        EXPECT_TRUE(ReturnsWithoutThePictures(
            [&] {
                for (GatedSource* s : all) {
                    // Each round lets go a source whose gate is still closed, so none of these
                    // calls may wait for it.
                    player->UnLoad();
                    player->SetPlaySource(s, nullptr);
                    player->Seek(0);
                }
            },
            all));
        std::vector<size_t> calls;
        // Leaves out the last source, which stays loaded and goes on being called.
        for (size_t i = 0; i + 1 < all.size(); ++i)
            calls.push_back(all[i]->CallCount());
        // In the other round the loop below opens the gates in order, so the last source's
        // pictures come last. Opening its gate twice here does nothing the second time.
        if (lastFirst)
            all.back()->Release();
        for (GatedSource* s : all)
            s->Release();
        ASSERT_TRUE(player->WaitForIdle(5000));
        // The sixth source starts at 20 * 5 = 100.
        EXPECT_EQ(ShownColor(), PlayerTestSource::ColorOf(100));
        for (size_t i = 0; i + 1 < all.size(); ++i)
            EXPECT_EQ(all[i]->CallCount(), calls[i]) << "source " << i;
        EXPECT_TRUE(all.back()->Violations().empty()) << all.back()->Violations().front();
    }
}

} // namespace
