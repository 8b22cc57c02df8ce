/*
 * Runs the cut and fade decoder, the gain function and the two free functions over an in-memory
 * source. Two clocks matter: seeks given to the decoder and stamps on its frames count from the
 * cut start, while the source's log holds the source's own times. Constant sources make the gain
 * visible in the samples, and ramp sources show which part of the source was read. Most decoders
 * here borrow a source on the stack, which is declared first and so outlives them.
 */
#include "COVAudioEditDecode.h"
#include "FakeAudioSource.h"

#include <gtest/gtest.h>

#include <memory>

using namespace blendavo::test;

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int64_t kFrame = 100000; // 441 samples at 44 100 Hz

// Left: +20000, right: -20000, so a gain shows on both signs.
FakeConfig constantSource(int64_t seconds)
{
    FakeConfig c;
    c.totalSamples = 44100 * seconds;
    c.value = [](int64_t, int ch) { return ch == 0 ? 20000 : -20000; };
    return c;
}

// Left channel tells where a sample came from in the source.
FakeConfig rampSource(int64_t seconds)
{
    FakeConfig c;
    c.totalSamples = 44100 * seconds;
    // The modulus keeps the value within 16 bits, so the ramp repeats every 30000 samples: the
    // sample at 5 s is number 220500 and reads 10500.
    c.value = [](int64_t index, int ch) { return ch == 0 ? static_cast<int>(index % 30000) : 0; };
    return c;
}

COVAudioEditContext fadeSettings(int64_t cutStart, int64_t cutEnd, int64_t fadeIn, int64_t fadeOut)
{
    COVAudioEditContext s;
    s.setIsCut(true);
    s.setCutStart(cutStart);
    s.setCutEnd(cutEnd);
    s.setFadeInLength(fadeIn);
    s.setFadeOutLength(fadeOut);
    s.setIsFadeInFadeOut(true); // after the cut setters, so no rule interferes
    return s;
}

} // namespace

// Fade-in gain is t / fadeIn and fade-out gain is (span - t) / fadeOut, both held at 0 or above.
// Both ends of a fade belong to it, so its full end gives 1.0 and not the -1.0 that means no fade
// applies.
TEST(AudioEditFade, GainTable)
{
    struct Case {
        const char* what;
        int64_t t, span, fadeIn, fadeOut;
        double gain; // negative: no fade applies
    };
    // At 58.5 s of 60 s the fade-out gives 1.5 / 3 = 0.5. In the overlapping case, 2.5 s into a 4
    // s span, the fade-in gives 25 / 30 and the fade-out would give 0.5; the fade-in is used.
    const Case cases[] = {
        {"fade-in start", 0, 60 * kSecond, 3 * kSecond, 3 * kSecond, 0.0},
        {"fade-in middle", 15000000, 60 * kSecond, 3 * kSecond, 3 * kSecond, 0.5},
        {"fade-in end", 3 * kSecond, 60 * kSecond, 3 * kSecond, 3 * kSecond, 1.0},
        {"between the fades", 30 * kSecond, 60 * kSecond, 3 * kSecond, 3 * kSecond, -1.0},
        {"fade-out start", 57 * kSecond, 60 * kSecond, 3 * kSecond, 3 * kSecond, 1.0},
        {"fade-out middle", 58 * kSecond + 5000000, 60 * kSecond, 3 * kSecond, 3 * kSecond, 0.5},
        {"fade-out end", 60 * kSecond, 60 * kSecond, 3 * kSecond, 3 * kSecond, 0.0},
        {"past the end stays silent", 61 * kSecond, 60 * kSecond, 3 * kSecond, 3 * kSecond, 0.0},
        {"zero fade-in is no fade", 0, 60 * kSecond, 0, 3 * kSecond, -1.0},
        {"zero fade-out is no fade", 59 * kSecond, 60 * kSecond, 3 * kSecond, 0, -1.0},
        {"both zero", 0, 0, 0, 0, -1.0},
        {"negative fade is no fade", 0, 60 * kSecond, -5, -5, -1.0},
        {"overlapping fades: fade-in wins", 25000000, 4 * kSecond, 3 * kSecond, 3 * kSecond, 25.0 / 30.0},
        {"unknown span: no fade-out", 99 * kSecond, -1, 3 * kSecond, 3 * kSecond, -1.0},
        {"stamp before the span", -kSecond, 60 * kSecond, 3 * kSecond, 3 * kSecond, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(blendavo::fadeGain(c.t, c.span, c.fadeIn, c.fadeOut), c.gain);
    }
}

TEST(AudioEditFade, SampleValuesAtFadePositions)
{
    struct Case {
        const char* what;
        COVAudioEditContext settings;
        int64_t at; // span time the frame starts at
        int left, right;
    };
    // Expected values are 20000 times the gain with the fraction dropped. The last frame starts
    // 0.01 s before the end: 0.01 / 3 * 20000 is 66.67, so 66 on the left and -66 on the right. In
    // the re-based case, 1 s into the span is halfway through a 2 s fade-in, although the source
    // stands at 11 s.
    const Case cases[] = {
        {"fade-in start is silent", fadeSettings(0, 60 * kSecond, 3 * kSecond, 3 * kSecond), 0, 0, 0},
        {"fade-in middle is halved", fadeSettings(0, 60 * kSecond, 3 * kSecond, 3 * kSecond), 15000000, 10000, -10000},
        {"fade-in end is whole", fadeSettings(0, 60 * kSecond, 3 * kSecond, 3 * kSecond), 3 * kSecond, 20000, -20000},
        {"after the fade-in", fadeSettings(0, 60 * kSecond, 3 * kSecond, 3 * kSecond), 3 * kSecond + kFrame, 20000,
         -20000},
        {"fade-out start", fadeSettings(0, 60 * kSecond, 3 * kSecond, 3 * kSecond), 57 * kSecond, 20000, -20000},
        {"fade-out middle", fadeSettings(0, 60 * kSecond, 3 * kSecond, 3 * kSecond), 58 * kSecond + 5000000, 10000,
         -10000},
        {"last frame truncates toward zero", fadeSettings(0, 60 * kSecond, 3 * kSecond, 3 * kSecond),
         60 * kSecond - kFrame, 66, -66},
        {"fade-out end", fadeSettings(0, 60 * kSecond, 3 * kSecond, 3 * kSecond), 60 * kSecond, 0, 0},
        {"cut span re-based", fadeSettings(10 * kSecond, 40 * kSecond, 2 * kSecond, 2 * kSecond), kSecond, 10000,
         -10000},
        {"zero fade-in leaves the start", fadeSettings(0, 60 * kSecond, 0, 3 * kSecond), 0, 20000, -20000},
        {"zero fade-out leaves the end", fadeSettings(0, 60 * kSecond, 3 * kSecond, 0), 60 * kSecond - kFrame, 20000,
         -20000},
        {"both fades in one frame: fade-in", fadeSettings(0, 4 * kSecond, 3 * kSecond, 3 * kSecond), 25000000, 16666,
         -16666},
        {"to the end of the source fades out", fadeSettings(0, -1, 3 * kSecond, 3 * kSecond), 60 * kSecond + 5000000,
         10000, -10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Longer than the 60 s cuts, so the source still has a frame at the cut end. With an open
        // end the span is 62 s, and 60.5 s is the middle of its fade-out.
        FakeAudioSource source(constantSource(62));
        COVAudioEditDecode edit(&source, false, c.settings);
        edit.StartDecoder();
        edit.SeekMediaFile(c.at);
        COVAudioFrame* f = edit.GetNextAudioFrame();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetTimestamp(), c.at);
        // The gain is the same for every sample of the frame.
        EXPECT_EQ(sampleAt(f, 0), c.left);
        EXPECT_EQ(sampleAt(f, 1), c.right);
        // Value 880 is the left channel of the last of the 441 samples; equal first and last
        // values show that the gain does not move within a frame.
        EXPECT_EQ(sampleAt(f, 2 * 440), c.left);
        EXPECT_EQ(sampleAt(f, 2 * 440 + 1), c.right);
    }
}

// One frame past the end the plain formula gives -0.01 / 3, which would turn +20000 into -66.
// Holding the gain at 0 makes that frame silent.
TEST(AudioEditFade, FramesPastTheCutEndFadeToSilenceNotInverted)
{
    FakeAudioSource source(constantSource(62));
    COVAudioEditDecode edit(&source, false, fadeSettings(0, 60 * kSecond, 3 * kSecond, 3 * kSecond));
    edit.SeekMediaFile(60 * kSecond);
    COVAudioFrame* f = edit.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), 60 * kSecond);
    // Up to one frame after the cut end still plays; its gain would be negative.
    f = edit.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), 60 * kSecond + kFrame);
    for (int i = 0; i < 2 * 441; ++i)
        ASSERT_EQ(sampleAt(f, i), 0) << i;
    // The next frame starts two frames after the cut end, beyond the allowance of one. The source
    // itself goes on to 62 s, so this null comes from the cut.
    EXPECT_EQ(edit.GetNextAudioFrame(), nullptr);
}

// One channel makes the frame 441 values of two bytes. Checking each of them shows that the fade
// covers the whole frame and takes the channel count from the source.
TEST(AudioEditFade, MonoSourceIsFadedOverItsOwnSamples)
{
    FakeConfig c = constantSource(10);
    c.channels = 1;
    c.value = [](int64_t, int) { return 20000; };
    FakeAudioSource source(c);
    COVAudioEditDecode edit(&source, false, fadeSettings(0, 10 * kSecond, 3 * kSecond, 3 * kSecond));
    EXPECT_EQ(edit.GetAudioSampleChannel(), 1);
    edit.SeekMediaFile(15000000);
    COVAudioFrame* f = edit.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->GetDataSize(), 441 * 2);
    for (int i = 0; i < 441; ++i)
        ASSERT_EQ(sampleAt(f, i), 10000) << i;
}

// Unsigned 8-bit sound is silent at 128, so the gain must scale the distance from there: 228 at
// half gain is 178, not 114.
TEST(AudioEditFade, EightBitSourceIsFadedAndKeepsItsFormat)
{
    FakeConfig c = constantSource(10);
    c.format = OV_SAMPLE_FMT_U8;
    c.value = [](int64_t, int) { return 128 + 100; };
    FakeAudioSource source(c);
    COVAudioEditDecode edit(&source, false, fadeSettings(0, 10 * kSecond, 3 * kSecond, 3 * kSecond));
    for (int64_t at : {int64_t(15000000), int64_t(16000000)}) { // the kept converters serve again
        edit.SeekMediaFile(at);
        COVAudioFrame* f = edit.GetNextAudioFrame();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetSampleFormat(), OV_SAMPLE_FMT_U8);
        EXPECT_EQ(f->GetChannel(), 2);
        ASSERT_GT(f->GetDataSize(), 0);
        const double gain = static_cast<double>(at) / (3 * kSecond);
        // Byte 10 is the left value of sample 5. The margin of 1 allows for rounding in the
        // conversions: at 1.6 s the exact value is about 181.3.
        EXPECT_NEAR(f->GetDataPointer()[10], 128 + 100 * gain, 1.0);
    }
}

TEST(AudioEditCut, StartSeeksTheSourceToTheCutStartAndRebases)
{
    FakeAudioSource source(rampSource(20));
    COVAudioEditContext s;
    s.setCutStart(5 * kSecond);
    s.setCutEnd(10 * kSecond);
    COVAudioEditDecode edit(&source, false, s);
    EXPECT_EQ(edit.GetAudioLength(), 5 * kSecond);
    // The start is passed on to the source; it is the seek below that puts the source at the cut
    // start.
    EXPECT_TRUE(edit.StartDecoder());
    EXPECT_EQ(source.log().starts, 1);
    EXPECT_TRUE(edit.SeekMediaFile(0));
    ASSERT_FALSE(source.log().seeks.empty());
    EXPECT_EQ(source.log().seeks.back(), 5 * kSecond);
    COVAudioFrame* f = edit.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), 0);
    // Sample 220500 of the source reads 10500 on the ramp, so the frame starts exactly at the cut
    // start.
    EXPECT_EQ(sampleAt(f, 0), (5 * 44100) % 30000); // first sample of the span
}

// With no start or seek before the pull, the source's first frame lies before the cut. The decoder
// then seeks the source to the cut start itself and returns the frame read there.
TEST(AudioEditCut, FrameBeforeTheCutStartSeeksAndIsStampedWithItsDuration)
{
    FakeAudioSource source(rampSource(20));
    COVAudioEditContext s;
    s.setCutStart(5 * kSecond);
    s.setCutEnd(10 * kSecond);
    COVAudioEditDecode edit(&source, false, s);
    COVAudioFrame* f = edit.GetNextAudioFrame(); // the source delivers from 0
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(source.log().seeks, std::vector<int64_t>{5 * kSecond});
    // This frame holds the first samples of the span but carries its duration, 100000, instead of
    // 0. Pulls that begin the span again after an end are stamped the same way.
    EXPECT_EQ(f->GetTimestamp(), kFrame);
    EXPECT_EQ(sampleAt(f, 0), (5 * 44100) % 30000);
}

TEST(AudioEditCut, EndOfSpanEndsTheStreamAndRewinds)
{
    FakeAudioSource source(rampSource(10));
    COVAudioEditContext s;
    s.setCutStart(1 * kSecond);
    s.setCutEnd(2 * kSecond);
    COVAudioEditDecode edit(&source, false, s);
    edit.StartDecoder();
    edit.SeekMediaFile(0);
    std::vector<int64_t> stamps;
    // Must stop at the first null, since the pull after it starts the span again. One second gives
    // 100 frames stamped 0 to 0.99 s; the frames at 1.00 s and 1.01 s are still let through.
    while (COVAudioFrame* f = edit.GetNextAudioFrame())
        stamps.push_back(f->GetTimestamp());
    // 0 .. 1 s, plus the frame starting within one frame after the cut end.
    ASSERT_EQ(stamps.size(), 102u);
    EXPECT_EQ(stamps.front(), 0);
    EXPECT_EQ(stamps.back(), kSecond + kFrame);
    // In source time 0 lies before the cut, so the next pull finds a frame ahead of the span and
    // seeks to the cut start, as a first pull without a seek does.
    EXPECT_EQ(source.log().seeks.back(), 0);
    // The next pull starts the span again.
    COVAudioFrame* f = edit.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), kFrame);
    EXPECT_EQ(sampleAt(f, 0), 44100 % 30000);
}

TEST(AudioEditCut, CutEndMinusOneRunsToTheEndOfTheSource)
{
    FakeAudioSource source(rampSource(10));
    COVAudioEditContext s;
    s.setCutStart(2 * kSecond);
    s.setCutEnd(-1);
    COVAudioEditDecode edit(&source, false, s);
    // The length is what the source announces less the cut start: 10 s - 2 s.
    EXPECT_EQ(edit.GetAudioLength(), 8 * kSecond);
    EXPECT_EQ(edit.GetFileLength(), 8 * kSecond);
    edit.SeekMediaFile(3 * kSecond);
    EXPECT_EQ(source.log().seeks.back(), 5 * kSecond);
    int64_t last = -1;
    int frames = 0;
    while (COVAudioFrame* f = edit.GetNextAudioFrame()) {
        last = f->GetTimestamp();
        ++frames;
    }
    // The seek to 3 s of the span left 5 s of the source, which is 500 frames of 10 ms.
    EXPECT_EQ(frames, 500);
    EXPECT_EQ(last, 8 * kSecond - kFrame);
    // The source's own end rewinds like a cut end: the span plays again.
    COVAudioFrame* f = edit.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), kFrame);
    EXPECT_EQ(sampleAt(f, 0), (2 * 44100) % 30000);
}

// The end of the span itself is still a valid position; one tick more is past it. With an open end
// the limit comes from the source's length, 10 s - 1 s = 9 s. Such a seek succeeds but puts the
// source back to 0.
TEST(AudioEditCut, SeekPastTheSpanRewindsTheSource)
{
    struct Case {
        const char* what;
        int64_t cutStart, cutEnd, seek, expected;
    };
    const Case cases[] = {
        {"inside", kSecond, 3 * kSecond, kSecond, 2 * kSecond},
        {"at the cut end", kSecond, 3 * kSecond, 2 * kSecond, 3 * kSecond},
        {"past the cut end", kSecond, 3 * kSecond, 2 * kSecond + 1, 0},
        {"past the source end", kSecond, -1, 9 * kSecond + 1, 0},
        {"inside, to the end", kSecond, -1, 8 * kSecond, 9 * kSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAudioSource source(rampSource(10));
        COVAudioEditContext s;
        s.setCutStart(c.cutStart);
        s.setCutEnd(c.cutEnd);
        COVAudioEditDecode edit(&source, false, s);
        EXPECT_TRUE(edit.SeekMediaFile(c.seek));
        EXPECT_EQ(source.log().seeks.back(), c.expected);
        // Past the span is its end: nothing of the span until the pull after it.
        COVAudioFrame* f = edit.GetNextAudioFrame();
        // An expected 0 also marks the rewound cases. That works because each case cuts from 1 s,
        // so no position inside the span maps to source time 0.
        if (c.expected == 0) {
            EXPECT_EQ(f, nullptr);
            f = edit.GetNextAudioFrame();
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->GetTimestamp(), kFrame);
        } else {
            ASSERT_NE(f, nullptr);
        }
    }
}

// With the cut flag off, the stored cut start has no effect: the length is the whole 10 s, the
// seek reaches the source unchanged and stamps stay in source time.
TEST(AudioEditCut, UncutSourcePassesThrough)
{
    FakeAudioSource source(rampSource(10));
    COVAudioEditContext s;
    s.setIsCut(false);
    s.setCutStart(5 * kSecond); // ignored without the cut flag
    COVAudioEditDecode edit(&source, false, s);
    EXPECT_EQ(edit.GetAudioLength(), 10 * kSecond);
    edit.SeekMediaFile(kSecond);
    EXPECT_EQ(source.log().seeks.back(), kSecond);
    COVAudioFrame* f = edit.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), kSecond);
}

// A null source is a valid state: starting and seeking report success and the first pull is
// already the end. The format calls answer with defaults, and the 176400 equals 44100 samples * 2
// channels * 2 bytes.
TEST(AudioEditSource, WithoutASourceItIsAnEmptyClip)
{
    COVAudioEditDecode edit(nullptr, true, COVAudioEditContext());
    EXPECT_EQ(edit.GetAudioLength(), 0);
    EXPECT_TRUE(edit.StartDecoder());
    EXPECT_TRUE(edit.SeekMediaFile(5));
    EXPECT_EQ(edit.GetNextAudioFrame(), nullptr);
    EXPECT_EQ(edit.GetAudioSampleRate(), 44100);
    EXPECT_EQ(edit.GetAudioSampleChannel(), 2);
    EXPECT_EQ(edit.GetAudioSampleFormat(), OV_SAMPLE_FMT_S16);
    EXPECT_EQ(edit.GetAudioBitrate(), 176400);
    EXPECT_DOUBLE_EQ(edit.GetAudioTimebase(), 1.1111111234640703e-05);
    EXPECT_EQ(edit.GetVideoStreamFileIndex(), -1);
    EXPECT_STREQ(edit.GetFilePath(), "default");
}

// An owning decoder clones its source when built and again for its own copy, so no two of them
// move the same read position. A borrowing one passes the same pointer on, and the caller's source
// must outlive both.
TEST(AudioEditSource, CloneOwnsAFreshCopyOnlyWhenTheOriginalDid)
{
    FakeAudioSource source(rampSource(10));
    COVAudioEditContext s;
    s.setCutStart(kSecond);
    {
        COVAudioEditDecode owning(&source, true, s);
        EXPECT_EQ(source.log().clones, 1);
        EXPECT_NE(owning.getSource(), &source);
        std::unique_ptr<IOVDecoderInterface> copy(owning.Clone());
        // The log is shared with the clones, so this counts the copy whichever source it was made
        // from.
        EXPECT_EQ(source.log().clones, 2);
        auto* edit = dynamic_cast<COVAudioEditDecode*>(copy.get());
        ASSERT_NE(edit, nullptr);
        EXPECT_NE(edit->getSource(), owning.getSource());
        EXPECT_EQ(edit->getEditContext().getCutStart(), kSecond);
    }
    COVAudioEditDecode borrowing(&source, false, s);
    std::unique_ptr<IOVDecoderInterface> copy(borrowing.Clone());
    EXPECT_EQ(dynamic_cast<COVAudioEditDecode*>(copy.get())->getSource(), &source);
    // Still 2: copying the borrowing decoder cloned nothing.
    EXPECT_EQ(source.log().clones, 2);
}

// A null source or null settings gives false before any seek is made. Otherwise the cut start is
// added only while the cut flag is on: 1 s becomes 6 s with it and stays 1 s without.
TEST(AudioEditFreeFunctions, SeekAddsTheCutStart)
{
    FakeAudioSource source(rampSource(10));
    COVAudioEditContext s;
    s.setCutStart(5 * kSecond);
    EXPECT_FALSE(seekAudioFrame(0, nullptr, &s));
    EXPECT_FALSE(seekAudioFrame(0, &source, nullptr));
    EXPECT_TRUE(source.log().seeks.empty());
    EXPECT_TRUE(seekAudioFrame(kSecond, &source, &s));
    EXPECT_EQ(source.log().seeks.back(), 6 * kSecond);
    s.setIsCut(false);
    EXPECT_TRUE(seekAudioFrame(kSecond, &source, &s));
    EXPECT_EQ(source.log().seeks.back(), kSecond);
    // No bound check: a position past the source is passed on.
    s.setIsCut(true);
    // Unlike the decoder, which rewinds when sent past its span, this passes 20 s + 5 s on to a
    // source of 10 s.
    EXPECT_TRUE(seekAudioFrame(20 * kSecond, &source, &s));
    EXPECT_EQ(source.log().seeks.back(), 25 * kSecond);
}

// The end is judged from the source's position alone, and the source is left where it stands. A
// pull after the end therefore gives null again, where the decoder would start the span over.
TEST(AudioEditFreeFunctions, NextFrameEndsAtTheCutEndAndStaysThere)
{
    FakeAudioSource source(constantSource(10));
    COVAudioEditContext s = fadeSettings(kSecond, 2 * kSecond, 0, 5000000);
    EXPECT_EQ(getNextAudioFrameByContext(nullptr, &s), nullptr);
    EXPECT_EQ(getNextAudioFrameByContext(&source, nullptr), nullptr);
    ASSERT_TRUE(seekAudioFrame(0, &source, &s));
    std::vector<int64_t> stamps;
    std::vector<int> left;
    // Frames stamped 0 to 0.99 s are 100, and the one at exactly 1 s makes 101, one fewer than the
    // decoder gives for the same span.
    while (COVAudioFrame* f = getNextAudioFrameByContext(&source, &s)) {
        stamps.push_back(f->GetTimestamp());
        left.push_back(sampleAt(f, 0));
    }
    // No one-frame allowance: the frame starting at the cut end is the last.
    ASSERT_EQ(stamps.size(), 101u);
    EXPECT_EQ(stamps.back(), kSecond);
    EXPECT_EQ(left[50], 20000); // 0.5 s: fade-out starts
    EXPECT_EQ(left[80], 8000);  // 0.8 s: (1 - 0.8) / 0.5
    EXPECT_EQ(left[100], 0);    // the cut end
    EXPECT_EQ(source.log().seeks.size(), 1u); // the end does not seek the source
    EXPECT_EQ(getNextAudioFrameByContext(&source, &s), nullptr);
}
