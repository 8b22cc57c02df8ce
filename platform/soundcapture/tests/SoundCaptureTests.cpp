/*
 * Checks the capture's promises about threads, format and call order, mostly with the tone input
 * so that no sound hardware is needed. Each test gives Sink::proc and a Sink to a capture and
 * drives it from the test thread; those that start it wait on the Sink's counters. The Sink is
 * declared before the capture, so the capture's destructor joins its thread while the Sink still
 * exists. In the pause and end tests a short sleep gives an unwanted call the chance to show up.
 */
#include "OVSoundCapture/COVSoundCapture.h"
#include "ProgramRun.h"

#include "LogCapture.h"

#include <portaudio.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits while the capture's threads keep working.
template <class Pred>
bool waitUntil(Pred pred)
{
    return zido::test::waitOnWorkers(pred);
}

// Records how the capture calls its procedure. The counters and flags are atomic because the
// capture thread writes them while the test thread reads; sleep and caller are set before that
// thread starts.
struct Sink {
    std::atomic<int64_t> frames {0};
    std::atomic<int> calls {0};
    std::atomic<int> inside {0};
    std::atomic<bool> overlapped {false};
    std::atomic<bool> afterEnd {false};
    std::atomic<bool> ended {false};
    std::chrono::milliseconds sleep {0};
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> onCaller {false};

    static void proc(const void*, unsigned long frames, void* user)
    {
        auto* self = static_cast<Sink*>(user);
        if (self->ended)
            self->afterEnd = true;
        // Counts calls in progress; a second one entering before the first leaves makes it 2.
        if (++self->inside > 1)
            self->overlapped = true;
        if (std::this_thread::get_id() == self->caller)
            self->onCaller = true;
        if (self->sleep.count())
            std::this_thread::sleep_for(self->sleep);
        // inside drops last, so a test that sees it back at 0 finds this call already counted.
        self->frames += static_cast<int64_t>(frames);
        ++self->calls;
        --self->inside;
    }
};

} // namespace

TEST(SoundCapture, NoInputDeviceAnswersFalseWithALogLine)
{
    Pa_Initialize();
    const bool hasInput = Pa_GetDefaultInputDevice() != paNoDevice;
    Pa_Terminate();
    if (hasInput)
        GTEST_SKIP() << "this machine has a sound input";
    zido::test::LogCapture log;
    Sink sink;
    // Passing the input explicitly keeps ZIDORAZI_SOUND_INPUT from choosing another.
    COVSoundCapture capture(&Sink::proc, &sink, OVMakePortAudioInput());
    OVCaptrueInfo info;
    EXPECT_FALSE(capture.newReadyToCapture(&info));
    EXPECT_FALSE(capture.startCapture());
    EXPECT_FALSE(capture.pauseCapture());
    capture.endCapture();
    EXPECT_TRUE(log.contains("no sound input device", "error")) << log.all();
    // Initialise and terminate stay paired: the system can be set up again.
    EXPECT_EQ(Pa_Initialize(), paNoError);
    Pa_Terminate();
}

TEST(SoundCapture, AnInputThatCannotOpenIsNotReady)
{
    zido::test::LogCapture log;
    Sink sink;
    OVToneInputOptions options;
    options.failOpen = true;
    COVSoundCapture capture(&Sink::proc, &sink, OVMakeToneInput(options));
    OVCaptrueInfo info;
    EXPECT_FALSE(capture.newReadyToCapture(&info));
    EXPECT_FALSE(capture.startCapture());
    EXPECT_TRUE(log.contains("cannot be opened", "error")) << log.all();
}

TEST(SoundCapture, DeliversOnItsOwnThreadInTheAnnouncedFormat)
{
    Sink sink;
    OVToneInputOptions options;
    options.sampleRate = 48000;
    options.channels = 1;
    COVSoundCapture capture(&Sink::proc, &sink, OVMakeToneInput(options));
    OVCaptrueInfo info;
    ASSERT_TRUE(capture.newReadyToCapture(&info));
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_EQ(info.channel, 1);
    EXPECT_EQ(info.format, 1);
    ASSERT_TRUE(capture.startCapture());
    // Refused because the first start has not been ended.
    EXPECT_FALSE(capture.startCapture());
    ASSERT_TRUE(waitUntil([&] { return sink.calls >= 3; }));
    capture.endCapture();
    EXPECT_FALSE(sink.onCaller);
    EXPECT_FALSE(sink.overlapped);
    // Without a limit the tone delivers only whole reads, so the total is a multiple of the read
    // size.
    EXPECT_EQ(sink.frames % COVSoundCapture::kFramesPerRead, 0);
}

// Pause returns once no call runs; nothing arrives until resume; the frames
// let through by the input's limit all arrive, none twice.
TEST(SoundCapture, PauseHoldsTheProcedureUntilResume)
{
    Sink sink;
    auto limit = std::make_shared<std::atomic<int64_t>>(4410);
    OVToneInputOptions options;
    options.limit = limit;
    COVSoundCapture capture(&Sink::proc, &sink, OVMakeToneInput(options));
    OVCaptrueInfo info;
    ASSERT_TRUE(capture.newReadyToCapture(&info));
    ASSERT_TRUE(capture.startCapture());
    // The tone shortens its last read to land on the limit, so exact equality is reached even if
    // 4410 is not a multiple of kFramesPerRead.
    ASSERT_TRUE(waitUntil([&] { return sink.frames == 4410; }));
    ASSERT_TRUE(capture.pauseCapture());
    const int calls = sink.calls;
    *limit = 8820;
    // The raised limit would let new frames through here if the thread were not parked.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(sink.calls, calls);
    ASSERT_TRUE(capture.resumeCapture());
    ASSERT_TRUE(waitUntil([&] { return sink.frames == 8820; }));
    capture.endCapture();
    EXPECT_EQ(sink.frames, 8820);
}

// endCapture while a call sleeps: it returns after that call and no call follows.
TEST(SoundCapture, EndWaitsForTheRunningCallAndNoneFollows)
{
    Sink sink;
    sink.sleep = 200ms;
    COVSoundCapture capture(&Sink::proc, &sink, OVMakeToneInput());
    OVCaptrueInfo info;
    ASSERT_TRUE(capture.newReadyToCapture(&info));
    ASSERT_TRUE(capture.startCapture());
    // Catches the procedure inside its 200 ms sleep, so endCapture has a running call to wait for.
    ASSERT_TRUE(waitUntil([&] { return sink.inside == 1; }));
    capture.endCapture();
    EXPECT_EQ(sink.inside, 0);
    // Set only after endCapture returns, as the call it waited for is allowed.
    sink.ended = true;
    const int calls = sink.calls;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sink.calls, calls);
    EXPECT_FALSE(sink.afterEnd);
    // Ending twice, and deleting afterwards, are harmless.
    capture.endCapture();
}

TEST(SoundCapture, DeletingWhilePausedEndsCleanly)
{
    Sink sink;
    auto capture = std::make_unique<COVSoundCapture>(&Sink::proc, &sink, OVMakeToneInput());
    OVCaptrueInfo info;
    ASSERT_TRUE(capture->newReadyToCapture(&info));
    ASSERT_TRUE(capture->startCapture());
    ASSERT_TRUE(waitUntil([&] { return sink.calls >= 1; }));
    ASSERT_TRUE(capture->pauseCapture());
    // The thread is parked, not reading; the destructor's End request has to wake it from that
    // wait before the join.
    capture.reset();
    sink.ended = true;
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(sink.afterEnd);
}
