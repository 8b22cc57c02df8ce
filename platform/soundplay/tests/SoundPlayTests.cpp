/*
 * Tests the player against the silent output, so no sound device is needed. A Source serves as the
 * pull procedure: it counts pulls on the output thread, checks that each buffer arrives silent,
 * and can end the sound or delete the player. The test thread follows progress by polling the
 * Source's atomics and the player's frame counter. The Source must outlive the player, since the
 * output thread works on it through a raw pointer.
 */
#include "OVSoundPlay/COVSoundPlayImp.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Counts pulls, checks that each starts from silence and ends the sound after
// lastPull pulls.
struct Source {
    std::atomic<int> pulls {0};
    // Counts buffers, not bytes: the scan stops at the first wrong byte.
    std::atomic<int> dirtyBuffers {0};
    std::atomic<unsigned long> size {0};
    std::atomic<bool> onCallerThread {false};
    // Taken where the Source is built, which is the test's own thread.
    std::thread::id caller = std::this_thread::get_id();
    unsigned char silence = 0;
    // Far more pulls than a test reaches, so by default the sound does not end by itself.
    int lastPull = 1 << 30;
    COVSoundPlayImp* deleteOnPull = nullptr;

    static int pull(void* buffer, unsigned long size, void* user)
    {
        auto* self = static_cast<Source*>(user);
        auto* bytes = static_cast<unsigned char*>(buffer);
        for (unsigned long i = 0; i < size; ++i)
            if (bytes[i] != self->silence) {
                ++self->dirtyBuffers;
                break;
            }
        std::memset(buffer, 0x11, size); // must not leak into the next pull
        self->size = size;
        if (std::this_thread::get_id() == self->caller)
            self->onCallerThread = true;
        const int n = ++self->pulls;
        // The third pull deletes the player from inside its own procedure, so the destructor
        // detaches the thread instead of joining it. The 0 asks for more sound, so only the
        // deletion can stop the pulls.
        if (self->deleteOnPull && n == 3) {
            delete self->deleteOnPull;
            return 0;
        }
        return n >= self->lastPull ? -1 : 0;
    }
};

// Waits for a condition while the output thread keeps working, so a loaded
// machine that starts it late does not fail the test.
template <class Pred>
bool waitUntil(Pred pred)
{
    return zido::test::waitOnWorkers(pred);
}

bool waitFor(const COVSoundPlayImp& player)
{
    return waitUntil([&] { return player.IsFinished(); });
}

class SoundPlayTest : public ::testing::Test {
protected:
    // The variable is read when the output opens, so it must be set before readyToPlay.
    void SetUp() override { ::setenv("ZIDORAZI_SOUND_OUTPUT", "null", 1); }
};

TEST_F(SoundPlayTest, OperationsAnswerByState)
{
    EXPECT_THROW(COVSoundPlayImp(nullptr, nullptr), std::invalid_argument);

    Source source;
    COVSoundPlayImp player(Source::pull, &source);
    struct Step {
        const char* what;
        int (*op)(COVSoundPlayImp&);
        int expected;
    };
    // The rows share one player and run in order: each expected answer depends on the state the
    // rows above it left.
    const Step steps[] = {
        {"start before ready", [](COVSoundPlayImp& p) { return p.startPlay(); }, OV_SOUNDPLAY_ERR_STATE},
        {"pause before ready", [](COVSoundPlayImp& p) { return p.pausePlay(); }, OV_SOUNDPLAY_ERR_STATE},
        {"end before ready", [](COVSoundPlayImp& p) { return p.endPlay(); }, OV_SOUNDPLAY_ERR_STATE},
        {"rate too low", [](COVSoundPlayImp& p) { return p.readyToPlay(100, 2, OV_PLAY_SAMPLE_S16); },
         OV_SOUNDPLAY_ERR_PARAM},
        {"no channels", [](COVSoundPlayImp& p) { return p.readyToPlay(44100, 0, OV_PLAY_SAMPLE_S16); },
         OV_SOUNDPLAY_ERR_PARAM},
        {"unknown format",
         [](COVSoundPlayImp& p) { return p.readyToPlay(44100, 2, static_cast<OVPlaySampleFormat>(9)); },
         OV_SOUNDPLAY_ERR_PARAM},
        {"ready", [](COVSoundPlayImp& p) { return p.readyToPlay(); }, OV_SOUNDPLAY_OK},
        {"ready twice", [](COVSoundPlayImp& p) { return p.readyToPlay(); }, OV_SOUNDPLAY_ERR_STATE},
        {"pause before start", [](COVSoundPlayImp& p) { return p.pausePlay(); }, OV_SOUNDPLAY_ERR_STATE},
        {"start", [](COVSoundPlayImp& p) { return p.startPlay(); }, OV_SOUNDPLAY_OK},
        {"start while playing", [](COVSoundPlayImp& p) { return p.startPlay(); }, OV_SOUNDPLAY_OK},
        {"pause", [](COVSoundPlayImp& p) { return p.pausePlay(); }, OV_SOUNDPLAY_OK},
        {"pause again", [](COVSoundPlayImp& p) { return p.pausePlay(); }, OV_SOUNDPLAY_OK},
        {"end", [](COVSoundPlayImp& p) { return p.endPlay(); }, OV_SOUNDPLAY_OK},
        {"end twice", [](COVSoundPlayImp& p) { return p.endPlay(); }, OV_SOUNDPLAY_ERR_STATE},
        {"ready after end", [](COVSoundPlayImp& p) { return p.readyToPlay(8000, 1, OV_PLAY_SAMPLE_U8); },
         OV_SOUNDPLAY_OK},
    };
    for (const Step& step : steps)
        EXPECT_EQ(step.op(player), step.expected) << step.what;
    // The last row left the player ready; while idle IsNullOutput would answer false.
    EXPECT_TRUE(player.IsNullOutput());
}

TEST_F(SoundPlayTest, SilentOutputPlaysEveryFrameAtTheClocksPaceAcrossPauses)
{
    Source source;
    source.lastPull = 8; // 8 pulls of 25 ms at 8 kHz: 1 600 frames, 200 ms
    COVSoundPlayImp player(Source::pull, &source);
    ASSERT_EQ(player.readyToPlay(8000, 1, OV_PLAY_SAMPLE_S16), OV_SOUNDPLAY_OK);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(player.startPlay(), OV_SOUNDPLAY_OK);
    // Each buffer lasts 25 ms, so 40 ms lands about midway through the second one.
    std::this_thread::sleep_for(40ms);
    ASSERT_TRUE(waitUntil([&] { return player.GetPlayedFrames() > 0; }));

    // Paused midway through a buffer: no pulls, the position holds.
    ASSERT_EQ(player.pausePlay(), OV_SOUNDPLAY_OK);
    // The output thread settles the buffer it was in when it next wakes,
    // which a loaded machine may delay: wait until the position stops moving.
    int64_t settled = -1;
    // Two readings 20 ms apart must agree with each other and with the round before; settled
    // starts at -1, so the first round cannot pass.
    ASSERT_TRUE(waitUntil([&] {
        const int64_t now = player.GetPlayedFrames();
        std::this_thread::sleep_for(20ms);
        const bool still = now == player.GetPlayedFrames() && now == settled;
        settled = now;
        return still;
    }));
    const int pulls = source.pulls;
    const int64_t position = player.GetPlayedFrames();
    EXPECT_GT(position, 0);
    std::this_thread::sleep_for(60ms);
    // 60 ms would have held two more pulls had the pause not worked.
    EXPECT_EQ(source.pulls, pulls);
    EXPECT_EQ(player.GetPlayedFrames(), position);

    ASSERT_EQ(player.startPlay(), OV_SOUNDPLAY_OK);
    ASSERT_TRUE(waitFor(player));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Nothing lost at the pause, nothing pulled after the last buffer.
    EXPECT_EQ(player.GetPlayedFrames(), 1600);
    // 1600 frames at 8000 Hz are 0.2 s, in units of 100 ns.
    EXPECT_EQ(player.GetPosition(), 2000000);
    EXPECT_EQ(source.pulls, 8);
    // 200 frames a pull, mono, 2 bytes a sample.
    EXPECT_EQ(source.size, 200u * 2u);
    // Paced by the clock: 200 ms of sound cannot end much sooner, however
    // late the thread woke around the pause.
    EXPECT_GE(elapsed, 150ms);
    EXPECT_FALSE(source.onCallerThread);
    EXPECT_EQ(source.dirtyBuffers, 0);
    // A finished sound refuses a new start, yet the player is not idle, so endPlay still answers
    // OK.
    EXPECT_EQ(player.startPlay(), OV_SOUNDPLAY_ERR_STATE);
    EXPECT_EQ(player.endPlay(), OV_SOUNDPLAY_OK);
}

TEST_F(SoundPlayTest, EveryPullStartsFromSilenceOfItsFormat)
{
    struct Case {
        OVPlaySampleFormat format;
        unsigned char silence;
    };
    for (const Case c : {Case {OV_PLAY_SAMPLE_U8, 0x80}, Case {OV_PLAY_SAMPLE_FLOAT32, 0}}) {
        SCOPED_TRACE(c.format);
        Source source;
        source.silence = c.silence;
        // Pulls two and three follow a buffer filled with 0x11, so they prove that the player
        // resets it; the first alone would not.
        source.lastPull = 3;
        COVSoundPlayImp player(Source::pull, &source);
        ASSERT_EQ(player.readyToPlay(16000, 2, c.format), OV_SOUNDPLAY_OK);
        ASSERT_EQ(player.startPlay(), OV_SOUNDPLAY_OK);
        ASSERT_TRUE(waitFor(player));
        EXPECT_EQ(source.pulls, 3);
        EXPECT_EQ(source.dirtyBuffers, 0);
    }
}

TEST_F(SoundPlayTest, NoPullAfterEndOrDeletion)
{
    Source source;
    {
        COVSoundPlayImp player(Source::pull, &source);
        ASSERT_EQ(player.readyToPlay(), OV_SOUNDPLAY_OK);
        ASSERT_EQ(player.startPlay(), OV_SOUNDPLAY_OK);
        // Waits for a first pull, so the player is really playing when the scope ends.
        ASSERT_TRUE(waitUntil([&] { return source.pulls > 0; }));
    } // deleted while playing
    // The destructor has joined the thread by now, so the count is final; 60 ms would fit two
    // further pulls.
    const int pulls = source.pulls;
    EXPECT_GT(pulls, 0);
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(source.pulls, pulls);

    // Deleted from inside its own procedure: the pull returns, nothing follows.
    Source inner;
    auto* player = new COVSoundPlayImp(Source::pull, &inner);
    // Set before the thread exists, as the pointer is not atomic.
    inner.deleteOnPull = player;
    ASSERT_EQ(player->readyToPlay(8000, 1, OV_PLAY_SAMPLE_S16), OV_SOUNDPLAY_OK);
    ASSERT_EQ(player->startPlay(), OV_SOUNDPLAY_OK);
    waitUntil([&] { return inner.pulls >= 3; });
    std::this_thread::sleep_for(100ms); // and nothing follows
    // 100 ms spans four buffers; a thread that kept running would have pulled again.
    EXPECT_EQ(inner.pulls, 3);
}

} // namespace
