#include "CBlendavo.h"
#include "FakeAudioSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace blendavo::test;

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int64_t kStep = 261224;

FakeConfig constant(int value, int64_t seconds = 10)
{
    FakeConfig c;
    c.totalSamples = 44100 * seconds;
    c.value = [value](int64_t, int) { return value; };
    return c;
}

COVAudioTrackContext track(int64_t start, int64_t keep, COVAudioEditContext* settings)
{
    COVAudioTrackContext t;
    t.setStartTime(start);
    t.setKeepTime(keep);
    t.setAudioEditContext(settings);
    return t;
}

// Value of sample frame `index` on both channels, or a marker when they differ.
int frameValue(const COVAudioFrame* f, int index)
{
    const int l = sampleAt(f, 2 * index), r = sampleAt(f, 2 * index + 1);
    return l == r ? l : 99999;
}

} // namespace

TEST(TrackMixer, SaturatingAdd)
{
    struct Case {
        int a, b, sum;
    };
    const Case cases[] = {{100, -50, 50},        {30000, 30000, 32767},  {-30000, -30000, -32768},
                          {32767, 1, 32767},     {-32768, -1, -32768},  {32767, -32768, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(CBlendavo::adjust16FormatAdd(static_cast<int16_t>(c.a), static_cast<int16_t>(c.b)), c.sum)
            << c.a << " + " << c.b;
}

TEST(TrackMixer, OverlappingLoudClipsClampInsteadOfWrapping)
{
    struct Case {
        int value, count, expected;
    };
    const Case cases[] = {{30000, 2, 32767}, {-30000, 2, -32768}, {1000, 40, 32767}, {-1000, 40, -32768},
                          {700, 40, 28000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " x " << c.value);
        std::vector<std::unique_ptr<FakeAudioSource>> sources;
        COVAudioEditContext plain;
        CBlendavo mixer;
        for (int i = 0; i < c.count; ++i) {
            sources.push_back(std::make_unique<FakeAudioSource>(constant(c.value)));
            mixer.addTrackItem(sources.back().get(), track(0, kSecond, &plain));
        }
        COVAudioFrame* f = mixer.getNextAudioFrame();
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 1152; ++i)
            ASSERT_EQ(frameValue(f, i), c.expected) << i;
    }
}

TEST(TrackMixer, FrameIsSixteenBitAndStampedAfterTheStep)
{
    FakeAudioSource source(constant(10));
    CBlendavo mixer;
    EXPECT_EQ(mixer.getNextAudioFrame(), nullptr); // no items
    mixer.addTrackItem(&source, track(0, kSecond, nullptr));
    COVAudioFrame* f = mixer.getNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetSampleFormat(), OV_SAMPLE_FMT_S16);
    EXPECT_EQ(f->GetSampleRate(), 44100);
    EXPECT_EQ(f->GetChannel(), 2);
    EXPECT_EQ(f->GetDataSize(), 4608);
    EXPECT_EQ(f->GetTimestamp(), kStep);
    EXPECT_EQ(frameValue(f, 0), 10); // no settings: the decoder plays as it is
    f = mixer.getNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), 2 * kStep);
}

TEST(TrackMixer, ClipsStartingOrEndingInsideAFrameSitAtTheirOffset)
{
    struct Case {
        const char* what;
        int64_t start, keep;
        int frame;      // 0-based frame of the mix
        int firstLoud;  // first sample frame carrying the clip
        int endLoud;    // one past the last
    };
    const Case cases[] = {
        {"starts 10 ms into the first frame", 100000, kSecond, 0, 441, 1152},
        {"plays whole frames after its start", 100000, kSecond, 1, 0, 1152},
        {"starts inside the second frame", kStep + 200000, kSecond, 1, 882, 1152},
        {"ends 10 ms into the first frame", 0, 100000, 0, 0, 441},
        {"starts and ends inside one frame", 100000, 100000, 0, 441, 882},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAudioSource source(constant(500));
        FakeAudioSource other(constant(0));
        COVAudioEditContext plain;
        CBlendavo mixer;
        mixer.addTrackItem(&source, track(c.start, c.keep, &plain));
        mixer.addTrackItem(&other, track(0, 2 * kSecond, &plain)); // keeps the mix running
        COVAudioFrame* f = nullptr;
        for (int i = 0; i <= c.frame; ++i)
            f = mixer.getNextAudioFrame();
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 1152; ++i)
            ASSERT_EQ(frameValue(f, i), i >= c.firstLoud && i < c.endLoud ? 500 : 0) << i;
    }
}

TEST(TrackMixer, CrossSampleCount)
{
    struct Case {
        const char* what;
        int64_t T, L, S, K;
        int samples, flag;
    };
    const Case cases[] = {
        {"item entirely before", 2 * kSecond, 261225, 0, kSecond, 0, 0},
        {"item entirely after", 0, 261225, kSecond, kSecond, 0, 0},
        {"window inside item", kSecond, 261225, 0, 5 * kSecond, 1152, 1},
        {"item ends inside window", 0, 261225, 0, 100000, 441, 1},
        {"item starts inside window", 0, 261225, 100000, kSecond, 711, 0},
        {"item inside window", 0, 261225, 100000, 100000, 441, 0},
        {"item ends at window start", kSecond, 261225, 0, kSecond, 0, 1},
    };
    CBlendavo mixer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int flag = 0;
        EXPECT_EQ(mixer.getCorssSampleCountWithCurTimeStamp(c.T, c.L, c.S, c.K, &flag), c.samples);
        EXPECT_EQ(flag, c.flag);
    }
}

TEST(TrackMixer, LengthFollowsTheLatestItem)
{
    FakeAudioSource a(constant(1)), b(constant(2)), c(constant(3));
    CBlendavo mixer;
    EXPECT_EQ(mixer.getCurLength(), 0);
    EXPECT_EQ(mixer.addTrackItem(&a, track(0, 5 * kSecond, nullptr)), 5 * kSecond);
    EXPECT_EQ(a.log().starts, 1);
    EXPECT_EQ(mixer.addTrackItem(&b, track(kSecond, 2 * kSecond, nullptr)), 5 * kSecond);
    EXPECT_EQ(mixer.addTrackItem(nullptr, track(0, 50 * kSecond, nullptr)), 5 * kSecond);
    EXPECT_EQ(mixer.getItemCount(), 2);
    EXPECT_EQ(mixer.addTrackItem(&c, track(4 * kSecond, 3 * kSecond, nullptr)), 7 * kSecond);
    EXPECT_EQ(mixer.getLength(), 7 * kSecond);
    // Sorted by end time.
    EXPECT_EQ(mixer.getItem(0)->getDecoder(), &b);
    EXPECT_EQ(mixer.getItem(1)->getDecoder(), &a);
    EXPECT_EQ(mixer.getItem(2)->getDecoder(), &c);
    mixer.clearItem();
    EXPECT_EQ(mixer.getLength(), 0);
    EXPECT_EQ(mixer.getItemCount(), 0);
}

TEST(TrackMixer, EndOfMixReturnsNullAndStartsOver)
{
    FakeAudioSource source(constant(1));
    CBlendavo mixer;
    mixer.addTrackItem(&source, track(0, kSecond, nullptr));
    int frames = 0;
    int64_t last = 0;
    while (COVAudioFrame* f = mixer.getNextAudioFrame()) {
        last = f->GetTimestamp();
        ++frames;
    }
    EXPECT_EQ(frames, 39); // mix times 0 .. 9 926 512 are below the length
    EXPECT_EQ(last, 39 * kStep);
    COVAudioFrame* f = mixer.getNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), kStep);
}

TEST(TrackMixer, SeekPositionsDecodersThroughTheirSettings)
{
    FakeAudioSource a(constant(1, 20)), b(constant(2, 20));
    COVAudioEditContext settings;
    settings.setCutStart(kSecond);
    CBlendavo mixer;
    mixer.addTrackItem(&a, track(2 * kSecond, 10 * kSecond, &settings));
    mixer.addTrackItem(&b, track(6 * kSecond, 10 * kSecond, &settings));
    mixer.seekTime(5 * kSecond);
    EXPECT_EQ(a.log().seeks.back(), 4 * kSecond);
    // Not started yet: positioned at its own start, never before the source.
    EXPECT_EQ(b.log().seeks.back(), kSecond);
    COVAudioFrame* f = mixer.getNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), 5 * kSecond + kStep);
    EXPECT_EQ(frameValue(f, 0), 1);

    const size_t seeks = a.log().seeks.size();
    mixer.seek(kSecond); // the mix time only
    EXPECT_EQ(a.log().seeks.size(), seeks);
    f = mixer.getNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), kSecond + kStep);
}

TEST(TrackMixer, MonoItemFillsBothChannels)
{
    FakeConfig mono = constant(4000);
    mono.channels = 1;
    FakeAudioSource source(mono);
    CBlendavo mixer;
    mixer.addTrackItem(&source, track(0, kSecond, nullptr));
    COVAudioFrame* f = mixer.getNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_NE(frameValue(f, 100), 0);
    EXPECT_NE(frameValue(f, 100), 99999);
}

TEST(TrackMixer, AccessorsAndTrackContext)
{
    CBlendavo mixer;
    EXPECT_EQ(mixer.getSampleRate(), 44100);
    EXPECT_EQ(mixer.getSampleFmt(), OV_SAMPLE_FMT_S16);
    EXPECT_EQ(mixer.getChannels(), 2);
    EXPECT_EQ(mixer.setChannels(), 2);
    EXPECT_TRUE(mixer.adjustFrame());
    COVAudioEditContext settings;
    COVAudioTrackContext a = track(1, 2, &settings);
    COVAudioTrackContext b;
    b = a;
    EXPECT_EQ(b.getStartTime(), 1);
    EXPECT_EQ(b.getKeepTime(), 2);
    EXPECT_EQ(b.getAudioEditContext(), &settings);
}
