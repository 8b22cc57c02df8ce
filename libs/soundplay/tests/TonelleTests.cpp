/*
 * Runs a Tonelle through start, pause, end and destruction and judges it by the pulls that reach a
 * recording delegate. ToneDelegate fills the buffers on the player's thread and logs sender,
 * thread and size under a mutex, while the test thread polls the count through waitForPulls. That
 * playback has stopped is shown by noting the count, sleeping for longer than a buffer lasts and
 * comparing again.
 */
#include "Tonelle.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Writes a 440 Hz stereo tone of 16-bit samples; marks the end after
// totalFrames frames.
class ToneDelegate : public OVSoundPlayDelegate {
public:
    explicit ToneDelegate(int rate, int64_t totalFrames = INT64_MAX) : m_rate(rate), m_total(totalFrames) {}

    std::optional<int> soundPlay(Tonelle* sender, void* playData, uint64_t playDataSize) override
    {
        // Held for the whole pull, because the test thread reads these vectors while the player's
        // thread appends to them.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_senders.push_back(sender);
        m_threads.push_back(std::this_thread::get_id());
        m_sizes.push_back(playDataSize);
        auto* samples = static_cast<int16_t*>(playData);
        // Two channels of two bytes make 4 bytes a frame, so 800 bytes hold 200 frames.
        const uint64_t frames = playDataSize / 4;
        // m_written runs on across pulls, which keeps the sine continuous from one buffer to the
        // next. Once m_total is reached, the rest of the buffer is left as it was.
        for (uint64_t i = 0; i < frames && m_written < m_total; ++i, ++m_written) {
            const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * m_written / m_rate));
            samples[2 * i] = v;
            samples[2 * i + 1] = v;
        }
        // The pull that writes the final frame already answers -1, so no extra empty pull follows:
        // 800 frames at 200 a pull end on the fourth.
        return m_written >= m_total ? -1 : static_cast<int>(frames);
    }

    size_t pulls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sizes.size();
    }
    bool waitForPulls(size_t n) const
    {
        // The condition locks m_mutex through pulls(), so a caller already holding that mutex
        // would deadlock.
        return zido::test::waitOnWorkers([&] { return pulls() >= n; });
    }

    mutable std::mutex m_mutex;
    std::vector<Tonelle*> m_senders;
    std::vector<std::thread::id> m_threads;
    std::vector<uint64_t> m_sizes;

private:
    int m_rate;
    int64_t m_total;
    int64_t m_written = 0;
};

class TonelleTest : public ::testing::Test {
protected:
    // Set before the test body builds its Tonelle; the 1 overwrites a value inherited from the
    // environment.
    void SetUp() override { ::setenv("ZIDORAZI_SOUND_OUTPUT", "null", 1); }
};

TEST_F(TonelleTest, ToneIsPulledOnThePlayersThreadThroughStartPauseStartEnd)
{
    ToneDelegate tone(8000);
    Tonelle player(&tone);
    ASSERT_TRUE(player.readyToPlay(8000, 2, OV_PLAY_SAMPLE_S16));
    ASSERT_TRUE(player.startPlay());
    ASSERT_TRUE(tone.waitForPulls(2));

    ASSERT_TRUE(player.pausePlay());
    std::this_thread::sleep_for(30ms); // a pull under way may still finish
    const size_t paused = tone.pulls();
    std::this_thread::sleep_for(80ms);
    EXPECT_EQ(tone.pulls(), paused);

    ASSERT_TRUE(player.startPlay());
    // Measured from the paused count, so only pulls made after the restart can satisfy it.
    ASSERT_TRUE(tone.waitForPulls(paused + 2));
    ASSERT_TRUE(player.endPlay());
    // Unlike after pausePlay, there is no grace sleep here: the count must already be final when
    // endPlay returns.
    const size_t ended = tone.pulls();
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(tone.pulls(), ended);

    std::lock_guard<std::mutex> lock(tone.m_mutex);
    for (size_t i = 0; i < tone.m_sizes.size(); ++i) {
        EXPECT_EQ(tone.m_senders[i], &player);
        EXPECT_NE(tone.m_threads[i], std::this_thread::get_id());
        EXPECT_EQ(tone.m_sizes[i], tone.m_sizes[0]);
        EXPECT_EQ(tone.m_sizes[i] % 4, 0u); // whole stereo 16-bit frames
    }
}

TEST_F(TonelleTest, ToneThatEndsStopsThePulls)
{
    ToneDelegate tone(8000, 8000 / 10); // 100 ms: four pulls of 25 ms
    Tonelle player(&tone);
    ASSERT_TRUE(player.readyToPlay(8000, 2, OV_PLAY_SAMPLE_S16));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.startPlay());
    // Once the player has played the last buffer, it refuses to start again.
    EXPECT_TRUE(zido::test::waitOnWorkers([&] { return !player.startPlay(); }));
    // The 100 ms of sound must have played out before the refusal, not merely been delivered; 10
    // ms are allowed for timing.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
    EXPECT_EQ(tone.pulls(), 4u);
    EXPECT_TRUE(player.endPlay());
    EXPECT_TRUE(player.readyToPlay());
}

TEST_F(TonelleTest, DelegateWithoutTheMemberAnswersZeroAndLeavesTheBuffer)
{
    struct Mute : OVSoundPlayDelegate {
    } mute;
    // A delegate that keeps the default soundPlay and a null delegate take different branches in
    // playData, but must look the same to the player.
    for (OVSoundPlayDelegate* delegate : {static_cast<OVSoundPlayDelegate*>(&mute),
                                          static_cast<OVSoundPlayDelegate*>(nullptr)}) {
        Tonelle player(delegate);
        std::vector<unsigned char> buffer(64, 0x5A);
        EXPECT_EQ(player.playData(buffer.data(), buffer.size()), 0);
        EXPECT_EQ(PlayCallback(buffer.data(), buffer.size(), &player), 0);
        EXPECT_EQ(buffer, std::vector<unsigned char>(64, 0x5A));
        // The player keeps going on silence.
        ASSERT_TRUE(player.readyToPlay(8000, 1, OV_PLAY_SAMPLE_S16));
        ASSERT_TRUE(player.startPlay());
        std::this_thread::sleep_for(60ms);
        EXPECT_TRUE(player.pausePlay());
        EXPECT_TRUE(player.endPlay());
    }
}

TEST_F(TonelleTest, PlayerResultsBecomeTrueOrFalse)
{
    ToneDelegate tone(44100);
    Tonelle player(&tone);
    EXPECT_FALSE(player.startPlay());       // not ready
    EXPECT_FALSE(player.endPlay());         // nothing to end
    EXPECT_FALSE(player.readyToPlay(44100, 0, OV_PLAY_SAMPLE_S16));
    EXPECT_FALSE(player.readyToPlay(44100, 2, 42));
    EXPECT_TRUE(player.readyToPlay());
    // The player is already set up by the call before, so a second set-up is refused, and the
    // first must stay usable for the startPlay that follows.
    EXPECT_FALSE(player.readyToPlay(48000, 2, OV_PLAY_SAMPLE_FLOAT32));
    EXPECT_TRUE(player.startPlay());
    EXPECT_TRUE(player.pausePlay());
    EXPECT_TRUE(player.endPlay());
}

TEST_F(TonelleTest, DestroyingTheWrapperStopsThePlayerFirst)
{
    ToneDelegate tone(8000);
    auto player = std::make_unique<Tonelle>(&tone);
    ASSERT_TRUE(player->readyToPlay(8000, 2, OV_PLAY_SAMPLE_S16));
    ASSERT_TRUE(player->startPlay());
    ASSERT_TRUE(tone.waitForPulls(2));
    player.reset(); // while playing
    // Read straight after the reset with no grace sleep, since no pull may arrive once the
    // destructor has returned. tone is declared before player, so it outlives the pulls.
    const size_t pulls = tone.pulls();
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(tone.pulls(), pulls);
}

} // namespace
