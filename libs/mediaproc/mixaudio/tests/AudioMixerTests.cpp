#include "AudioOpenAhead.h"
#include "COVAudioMixer.h"
#include "FakeAudioSource.h"

#include "OVCodecs/OVResample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <cmath>
#include <cstdio>
#include <string>
#include <condition_variable>
#include <mutex>
#include <thread>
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

bool allSamplesAre(const COVAudioFrame* f, int value)
{
    for (int i = 0; i < f->GetDataSize() / 2; ++i)
        if (sampleAt(f, i) != value)
            return false;
    return true;
}

// Owns the fake sources a mixer borrows or clones.
struct Sources {
    std::vector<std::unique_ptr<FakeAudioSource>> all;
    FakeAudioSource* add(FakeConfig c)
    {
        all.push_back(std::make_unique<FakeAudioSource>(std::move(c)));
        return all.back().get();
    }
};

} // namespace

TEST(AudioMixer, EmptyMixerGivesOneSilentFrameThenNull)
{
    COVAudioMixer mixer;
    EXPECT_EQ(mixer.GetAudioLength(), 0);
    EXPECT_TRUE(mixer.StartDecoder());
    COVAudioFrame* f = mixer.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), kStep);
    EXPECT_EQ(f->GetDataSize(), 4608);
    EXPECT_EQ(f->GetSampleRate(), 44100);
    EXPECT_EQ(f->GetChannel(), 2);
    EXPECT_EQ(f->GetSampleFormat(), OV_SAMPLE_FMT_S16);
    EXPECT_TRUE(allSamplesAre(f, 0));
    EXPECT_EQ(mixer.GetNextAudioFrame(), nullptr);
    EXPECT_EQ(mixer.GetNextAudioFrame(), nullptr);
}

TEST(AudioMixer, ItemPlaysExactlyItsKeepTimeAndTheMixExactlyItsLength)
{
    Sources sources;
    COVAudioMixer mixer;
    mixer.addAudioItem(sources.add(constant(1000)), true, 0, kSecond);
    EXPECT_EQ(mixer.GetAudioLength(), kSecond);
    mixer.setLength(2 * kSecond);
    mixer.StartDecoder();
    std::vector<int64_t> stamps;
    std::vector<int16_t> left;
    while (COVAudioFrame* f = mixer.GetNextAudioFrame()) {
        stamps.push_back(f->GetTimestamp());
        for (int i = 0; i < f->GetDataSize() / 2; i += 2)
            left.push_back(sampleAt(f, i));
    }
    // 88 200 samples: 76 whole frames and one of 648.
    ASSERT_EQ(stamps.size(), 77u);
    EXPECT_EQ(left.size(), 88200u);
    EXPECT_EQ(stamps.front(), 261224);
    EXPECT_EQ(stamps.back(), 20000000);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], i < 44100 ? 1000 : 0) << "sample " << i;
    // The mix stays ended until it is started or sought again.
    EXPECT_EQ(mixer.GetNextAudioFrame(), nullptr);
    mixer.SeekMediaFile(0);
    COVAudioFrame* f = mixer.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), kStep);
    EXPECT_TRUE(allSamplesAre(f, 1000));
}

// Two clips end to end that continue one sine, joined inside a mix frame,
// the sources in frames of other sizes than the mix's, the second one at
// another rate: the mix continues the sine through the join and holds
// exactly the samples of its length.
TEST(AudioMixer, ClipsEndToEndContinueOneSine)
{
    constexpr double kHz = 440.0, kLevel = 8000.0;
    const auto sine = [](double seconds) { return kLevel * std::sin(2 * std::numbers::pi * kHz * seconds); };
    const auto sampleOf = [](int64_t t) { return (t * 44100 + kSecond / 2) / kSecond; };
    const int64_t join = 12403456; // 1.2403456 s, 555 samples into a mix frame
    const int64_t joinSample = sampleOf(join);
    struct Case {
        const char* name;
        int rate, frameSamples; // of the second clip
        double tolerance;       // largest difference from the sine, in steps of 16 bits
    };
    // A resampler's filter sees nothing before a clip's first sample and
    // after its last: those few samples are off by a little, most when the
    // rate rises.
    const Case cases[] = {
        {"same rate", 44100, 1000, 1.0},
        {"second at 48 kHz", 48000, 1000, 8.0},
        {"second at 22.05 kHz", 22050, 333, 40.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sources sources;
        FakeConfig first;
        first.frameSamples = 441;
        first.totalSamples = joinSample;
        first.value = [&](int64_t i, int) { return static_cast<int>(std::lround(sine(i / 44100.0))); };
        FakeConfig second;
        second.rate = c.rate;
        second.frameSamples = c.frameSamples;
        second.totalSamples = 2 * c.rate;
        second.value = [&, rate = c.rate](int64_t i, int) {
            return static_cast<int>(std::lround(sine(joinSample / 44100.0 + static_cast<double>(i) / rate)));
        };
        COVAudioMixer mixer;
        mixer.addAudioItemForEdit(sources.add(first), false, COVAudioEditContext(), 0, join);
        mixer.addAudioItemForEdit(sources.add(second), false, COVAudioEditContext(), join, 2 * kSecond);
        const int64_t length = join + 2 * kSecond;
        EXPECT_EQ(mixer.GetAudioLength(), length);
        mixer.StartDecoder();
        std::vector<int16_t> left;
        while (COVAudioFrame* f = mixer.GetNextAudioFrame())
            for (int i = 0; i < f->GetDataSize() / 2; i += 2)
                left.push_back(sampleAt(f, i));
        EXPECT_EQ(static_cast<int64_t>(left.size()), sampleOf(length));
        double worst = 0, worstAtJoin = 0;
        int64_t worstAt = -1;
        for (size_t k = 0; k < left.size(); ++k) {
            const double off = std::abs(left[k] - sine(k / 44100.0));
            if (off > worst) {
                worst = off;
                worstAt = static_cast<int64_t>(k);
            }
            if (std::llabs(static_cast<int64_t>(k) - joinSample) < 1200) // the mix frames around it
                worstAtJoin = std::max(worstAtJoin, off);
        }
        EXPECT_LE(worst, c.tolerance) << "at sample " << worstAt << " of " << left.size();
        EXPECT_LE(worstAtJoin, c.tolerance);
        std::printf("[ residual ] %s: largest %.1f (at sample %lld of %zu), at the join %.1f\n", c.name, worst,
                    static_cast<long long>(worstAt), left.size(), worstAtJoin);
    }
}

TEST(AudioMixer, MixingRule)
{
    struct Case {
        std::vector<int> values;
        int expected;
    };
    const Case cases[] = {
        {{1000, 3000}, 3000},      {{1000, -3000}, -2000},    {{-1000, -3000}, -3000},
        {{0, -5}, -5},             {{100, -50, 200}, 150},    {{-7}, -7},
        {{32767, -32768}, -1},     {{32767, 32767}, 32767},   {{-32768, -32768}, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        std::vector<int16_t> raw(c.values.begin(), c.values.end());
        EXPECT_EQ(blendavo::mixSmapleData(raw.data(), static_cast<int>(raw.size())), c.expected);

        Sources sources;
        COVAudioMixer mixer;
        for (int v : c.values)
            mixer.addAudioItem(sources.add(constant(v)), true, 0, kSecond);
        mixer.StartDecoder();
        COVAudioFrame* f = mixer.GetNextAudioFrame();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(allSamplesAre(f, c.expected));
    }
    EXPECT_EQ(blendavo::mixSmapleData(nullptr, 0), 0);
}

TEST(AudioMixer, ManyOverlappingClipsNeverOverflow)
{
    struct Case {
        const char* what;
        int count;
        std::function<int(int)> value;
        int expected;
    };
    const Case cases[] = {
        {"forty loud clips", 40, [](int) { return 32767; }, 32767},
        {"forty clips of both signs", 40, [](int i) { return i % 2 ? 30000 : -32768; }, -2768},
        {"forty quiet negatives", 40, [](int i) { return -(i + 1); }, -40},
        // More items than the old fixed table of 1 024 slots held.
        {"1100 clips", 1100, [](int i) { return i + 1; }, 1100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sources sources;
        COVAudioMixer mixer;
        for (int i = 0; i < c.count; ++i)
            mixer.addAudioItemForEdit(sources.add(constant(c.value(i), 1)), false, COVAudioEditContext(),
                                      (i % 3) * 1000, kSecond);
        mixer.StartDecoder();
        // The later clips start a few samples into the first frame.
        ASSERT_NE(mixer.GetNextAudioFrame(), nullptr);
        for (int frame = 1; frame < 4; ++frame) {
            COVAudioFrame* f = mixer.GetNextAudioFrame();
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(allSamplesAre(f, c.expected)) << "frame " << frame;
        }
    }
}

TEST(AudioMixer, SeekPositionsEachItemInItsOwnTime)
{
    Sources sources;
    FakeAudioSource* a = sources.add(constant(100, 20));
    FakeAudioSource* b = sources.add(constant(200, 20));
    COVAudioMixer mixer;
    mixer.addAudioItemForEdit(a, false, COVAudioEditContext(), 2 * kSecond, 10 * kSecond);
    mixer.addAudioItemForEdit(b, false, COVAudioEditContext(), 6 * kSecond, 10 * kSecond);
    // The mixer plays its own clones; the caller's sources are never touched.
    EXPECT_EQ(a->log().clones, 1);
    EXPECT_EQ(b->log().clones, 1);
    mixer.StartDecoder();
    EXPECT_EQ(a->log().starts, 1);
    EXPECT_EQ(a->position(), 0);
    EXPECT_TRUE(mixer.SeekMediaFile(5 * kSecond));
    EXPECT_EQ(a->log().seeks.back(), 3 * kSecond);
    EXPECT_EQ(b->log().seeks.back(), 0);
    COVAudioFrame* f = mixer.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), 5 * kSecond + kStep);
    EXPECT_TRUE(allSamplesAre(f, 100));
}

TEST(AudioMixer, ClearEmptiesTheMix)
{
    Sources sources;
    COVAudioMixer mixer;
    mixer.addAudioItem(sources.add(constant(5)), true, 0, kSecond);
    mixer.setLength(9 * kSecond);
    mixer.clearAudioItem();
    EXPECT_EQ(mixer.GetAudioLength(), 0);
    EXPECT_EQ(mixer.GetFileLength(), 0);
    EXPECT_EQ(mixer.getItemCount(), 0);
}

TEST(AudioMixer, OutputFrameIsRestoredAfterAConsumerConvertsIt)
{
    Sources sources;
    COVAudioMixer mixer;
    mixer.addAudioItem(sources.add(constant(3000)), true, 0, kSecond);
    mixer.StartDecoder();
    COVAudioFrame* f = mixer.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    OVResampleContext* toMono = OVGetResampleContext(44100, OV_SAMPLE_FMT_S16, 2, 22050, OV_SAMPLE_FMT_U8, 1);
    ASSERT_NE(toMono, nullptr);
    ASSERT_TRUE(f->Resample(toMono));
    OVFreeResampleContext(toMono);
    ASSERT_EQ(f->GetChannel(), 1);
    f = mixer.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetSampleRate(), 44100);
    EXPECT_EQ(f->GetChannel(), 2);
    EXPECT_EQ(f->GetSampleFormat(), OV_SAMPLE_FMT_S16);
    EXPECT_EQ(f->GetDataSize(), 4608);
    EXPECT_TRUE(allSamplesAre(f, 3000));
}

TEST(AudioMixer, ItemsOfOtherFormatsAreConverted)
{
    // What the codec library makes of a mono 5000 on two channels.
    COVAudioFrame probe(44100, OV_SAMPLE_FMT_S16, 1);
    probe.SetDecodeDataSize(2 * 64);
    for (int i = 0; i < 64; ++i) {
        const int16_t v = 5000;
        std::memcpy(probe.GetDataPointer() + 2 * i, &v, 2);
    }
    OVResampleContext* up = OVGetResampleContext(44100, OV_SAMPLE_FMT_S16, 1, 44100, OV_SAMPLE_FMT_S16, 2);
    ASSERT_TRUE(probe.Resample(up));
    OVFreeResampleContext(up);
    const int monoOnTwo = sampleAt(&probe, 0);
    ASSERT_GT(monoOnTwo, 0);

    Sources sources;
    FakeConfig mono = constant(5000);
    mono.channels = 1;
    FakeConfig other = constant(-7000);
    other.rate = 48000;
    other.frameSamples = 480;
    COVAudioMixer mixer;
    mixer.addAudioItem(sources.add(mono), true, 0, kSecond);
    mixer.addAudioItem(sources.add(other), true, 0, kSecond);
    mixer.StartDecoder();
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_NE(mixer.GetNextAudioFrame(), nullptr);
    // Past the resampler's start-up, both channels hold the mix of the two.
    COVAudioFrame* f = mixer.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < f->GetDataSize() / 2; ++i)
        ASSERT_NEAR(sampleAt(f, i), monoOnTwo - 7000, 2) << i;
}

TEST(AudioMixer, SilentSourceContributesNothing)
{
    Sources sources;
    FakeConfig empty = constant(9999);
    empty.totalSamples = 0;
    COVAudioMixer mixer;
    mixer.addAudioItem(sources.add(empty), true, 0, kSecond);
    mixer.addAudioItem(sources.add(constant(-400)), true, 0, kSecond);
    mixer.StartDecoder();
    COVAudioFrame* f = mixer.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(allSamplesAre(f, -400));
}

// A clip longer than its song: once the song has ended inside the clip, the
// rest of the clip is silence; the song's first samples never come again
// until the mix is started or sought. Sources start over after their end,
// whether plain, behind the edit source, or converted from another rate.
TEST(AudioMixer, ShortClipIsSilentAfterItsSoundUntilStartedAgain)
{
    struct Case {
        const char* name;
        int rate;
        bool edit; // through the edit source, as the slideshows add music
    };
    const Case cases[] = {
        {"plain", 44100, false},
        {"edit source", 44100, true},
        {"edit source, 48 kHz", 48000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sources sources;
        FakeConfig song;
        song.rate = c.rate;
        song.totalSamples = c.rate / 10; // 0.1 s, about four mix frames
        song.rewindAtEnd = true;
        song.value = [](int64_t, int) { return 1234; };
        COVAudioMixer mixer;
        if (c.edit)
            mixer.addAudioItemForEdit(sources.add(song), false, COVAudioEditContext(), 0, kSecond);
        else
            mixer.addAudioItem(sources.add(song), false, 0, kSecond);
        for (int round = 0; round < 2; ++round) {
            if (round == 0)
                mixer.StartDecoder();
            else
                mixer.SeekMediaFile(0);
            std::vector<int16_t> left;
            while (COVAudioFrame* f = mixer.GetNextAudioFrame())
                for (int i = 0; i < f->GetDataSize() / 2; i += 2)
                    left.push_back(sampleAt(f, i));
            ASSERT_EQ(left.size(), 44100u);
            size_t loud = 0, lastLoud = 0;
            for (size_t i = 0; i < left.size(); ++i)
                if (left[i] != 0) {
                    ++loud;
                    lastLoud = i;
                }
            // The song's 4 410 samples, give or take the resampler's edges.
            EXPECT_NEAR(static_cast<double>(loud), 4410.0, 40.0) << "round " << round;
            EXPECT_LT(lastLoud, 4450u) << "round " << round;
            EXPECT_EQ(left[100], 1234) << "round " << round;
        }
    }
}

// A clip whose song stops more than a tenth of a second before the clip
// does (its file cut short since it was placed), or whose source gives
// silence in place of its sound (a read that failed), is told as not read to
// its end, and only once the mix gets there; a song that fills its clip, or
// stops within the tenth, is not.
TEST(AudioMixer, AClipWhoseSongStopsShortOfItIsTold)
{
    struct Case {
        const char* name;
        bool edit;           // through the edit source, as the slideshows add music
        int rate;
        double song;         // seconds of sound
        double shortFrom;    // seconds in, where the source says it gives silence; < 0: never
        double mixed;        // seconds of the mix pulled
        bool told;
    };
    const Case cases[] = {
        {"song 0.5 s short", true, 44100, 1.5, -1, 2.0, true},
        {"song 0.5 s short, plain", false, 44100, 1.5, -1, 2.0, true},
        {"song 0.5 s short, 48 kHz", true, 48000, 1.5, -1, 2.0, true},
        {"song 0.5 s short, mix stops before", true, 44100, 1.5, -1, 1.45, false},
        {"song 0.08 s short", true, 44100, 1.92, -1, 2.0, false},
        {"song fills the clip", true, 44100, 3.0, -1, 2.0, false},
        {"source gives silence from 1 s", true, 44100, 3.0, 1.0, 2.0, true},
        {"source gives silence past the clip", true, 44100, 3.0, 2.5, 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sources sources;
        FakeConfig song = constant(1234);
        song.rate = c.rate;
        song.totalSamples = static_cast<int64_t>(c.song * c.rate);
        song.shortFrom = c.shortFrom < 0 ? -1 : static_cast<int64_t>(c.shortFrom * c.rate);
        COVAudioMixer mixer;
        // A 2 s clip from 0.5 s into the mix.
        if (c.edit)
            mixer.addAudioItemForEdit(sources.add(song), false, COVAudioEditContext(), kSecond / 2, 2 * kSecond);
        else
            mixer.addAudioItem(sources.add(song), false, kSecond / 2, 2 * kSecond);
        mixer.StartDecoder();
        bool toldEarly = false;
        int64_t pulled = 0;
        while (pulled < static_cast<int64_t>((0.5 + c.mixed) * 44100)) {
            COVAudioFrame* f = mixer.GetNextAudioFrame();
            ASSERT_NE(f, nullptr);
            pulled += f->GetDataSize() / 4;
            // Never before the mix reaches where the song stops.
            const double songStop = c.shortFrom >= 0 ? c.shortFrom : c.song;
            if (mixer.getItem(0)->isReadShort() && pulled < (0.5 + songStop) * 44100)
                toldEarly = true;
        }
        EXPECT_FALSE(toldEarly);
        EXPECT_EQ(mixer.getItem(0)->isReadShort(), c.told);
    }
}

// A clip longer than its song (an old project, a container's guess, a
// stand-in length): started or sought inside its silent tail it stays
// silent, however its source is wrapped; sought inside the song it plays the
// song from there to its end and no further. Sources start over after their
// end, as the system's own do.
TEST(AudioMixer, SoughtAfterItsSongsEndTheClipIsSilent)
{
    struct Case {
        const char* name;
        bool edit;        // through the edit source, as the slideshows add music
        bool cut;         // cut from 0.25 s to the song's end
        int rate;
        int64_t stated;   // the length the source announces, in samples; -1: its own
    };
    const Case cases[] = {
        {"plain", false, false, 44100, -1},
        {"edit source", true, false, 44100, -1},
        {"edit source, cut to the end", true, true, 44100, -1},
        {"edit source, 48 kHz", true, false, 48000, -1},
        {"container says 2.5 s", true, false, 44100, 44100 * 5 / 2},
        {"cut, container says 2.5 s", true, true, 44100, 44100 * 5 / 2},
    };
    constexpr int64_t kClipStart = kSecond / 2;
    for (const Case& c : cases) {
        Sources sources;
        FakeConfig song;
        song.rate = c.rate;
        song.totalSamples = c.rate; // 1 s of sound
        song.statedSamples = c.stated * c.rate / 44100;
        song.rewindAtEnd = true;
        song.value = [](int64_t, int) { return 1234; };
        COVAudioEditContext settings;
        if (c.cut) {
            settings.setCutStart(kSecond / 4);
            settings.setCutEnd(-1);
        }
        const int64_t soundEnd = kClipStart + (c.cut ? 3 * kSecond / 4 : kSecond);
        COVAudioMixer mixer;
        if (c.edit)
            mixer.addAudioItemForEdit(sources.add(song), false, settings, kClipStart, 3 * kSecond);
        else
            mixer.addAudioItem(sources.add(song), true, kClipStart, 3 * kSecond);
        mixer.StartDecoder();
        const int64_t seeks[] = {soundEnd + kSecond / 100, kSecond + kSecond * 3 / 4, 2 * kSecond,
                                 3 * kSecond + kSecond / 4, kClipStart + kSecond / 2};
        for (const int64_t seek : seeks) {
            SCOPED_TRACE(std::string(c.name) + ", sought to " + std::to_string(seek / 10000) + " ms");
            ASSERT_TRUE(mixer.SeekMediaFile(seek));
            int64_t t = seek;
            int64_t lastLoud = -1, firstLoud = -1;
            while (COVAudioFrame* f = mixer.GetNextAudioFrame()) {
                const int n = f->GetDataSize() / 4;
                for (int i = 0; i < n; ++i) {
                    const int64_t at = t + int64_t(i) * kSecond / 44100;
                    if (sampleAt(f, 2 * i) != 0) {
                        lastLoud = at;
                        if (firstLoud < 0)
                            firstLoud = at;
                    }
                }
                t = f->GetTimestamp();
            }
            if (seek >= soundEnd) {
                EXPECT_EQ(firstLoud, -1) << "the song played again from " << firstLoud;
            } else {
                // From the place sought to the song's end, give or take a
                // resampler's few samples.
                EXPECT_LE(firstLoud - seek, kSecond / 1000);
                EXPECT_NEAR(double(lastLoud), double(soundEnd), kSecond / 200.0);
            }
        }
    }
}

namespace {

// A source whose open (AudioStreamValidate) waits until the gate opens, as a
// long song's container takes its time; it notes the threads that opened it.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    std::vector<std::thread::id> openers;
    void release()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            open = true;
        }
        changed.notify_all();
    }
};

class GatedSource : public FakeAudioSource {
public:
    GatedSource(FakeConfig c, std::shared_ptr<Gate> gate, std::shared_ptr<SourceLog> log = std::make_shared<SourceLog>())
        : FakeAudioSource(c, std::move(log)), m_config(std::move(c)), m_gate(std::move(gate))
    {
    }
    IOVDecoderInterface* Clone() override
    {
        ++log().clones;
        return new GatedSource(m_config, m_gate, sharedLog());
    }
    bool AudioStreamValidate() override
    {
        std::unique_lock<std::mutex> hold(m_gate->lock);
        m_gate->openers.push_back(std::this_thread::get_id());
        m_gate->changed.notify_all();
        m_gate->changed.wait(hold, [this] { return m_gate->open; });
        return true;
    }

private:
    FakeConfig m_config;
    std::shared_ptr<Gate> m_gate;
};

FakeConfig ramp()
{
    FakeConfig c;
    c.totalSamples = 44100 * 10;
    c.value = [](int64_t index, int) { return static_cast<int>(index % 30000); };
    return c;
}

} // namespace

// A mix that a player pulls never waits for a song's open: its clip sounds
// silence until the opener is done, then the song from where the mix is.
TEST(AudioMixer, LiveMixIsSilentUntilItsSongIsOpenThenPlaysFromTheMixsPlace)
{
    auto gate = std::make_shared<Gate>();
    GatedSource song(ramp(), gate);
    COVAudioMixer mixer;
    mixer.setOpenAhead(OVOpenAhead::Live);
    mixer.addAudioItemForEdit(&song, false, COVAudioEditContext(), 0, 5 * kSecond);
    mixer.StartDecoder();
    for (int frame = 0; frame < 10; ++frame) {
        COVAudioFrame* f = mixer.GetNextAudioFrame();
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(allSamplesAre(f, 0)) << frame;
    }
    gate->release();
    OVWaitForAudioOpens();
    COVAudioFrame* f = mixer.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 1152; ++i)
        ASSERT_EQ(sampleAt(f, 2 * i), 10 * 1152 + i) << i;
    ASSERT_EQ(gate->openers.size(), 1u);
    EXPECT_NE(gate->openers[0], std::this_thread::get_id());

    // Sought while its copy is being opened: the place sought.
    auto other = std::make_shared<Gate>();
    GatedSource second(ramp(), other);
    COVAudioMixer copyOf;
    copyOf.setOpenAhead(OVOpenAhead::Live);
    copyOf.addAudioItemForEdit(&second, false, COVAudioEditContext(), kSecond, 5 * kSecond);
    std::unique_ptr<IOVDecoderInterface> copy(copyOf.Clone());
    copyOf.StartDecoder();
    copy->StartDecoder();
    ASSERT_TRUE(copy->SeekMediaFile(3 * kSecond));
    other->release();
    OVWaitForAudioOpens();
    f = copy->GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sampleAt(f, 0), 2 * 44100 % 30000);
}

// An export's mix loses nothing: a pull that comes before the open waits for it.
TEST(AudioMixer, WaitedMixPullWaitsForItsSongsOpen)
{
    auto gate = std::make_shared<Gate>();
    GatedSource song(ramp(), gate);
    COVAudioMixer mixer;
    mixer.setOpenAhead(OVOpenAhead::Waited);
    mixer.addAudioItemForEdit(&song, false, COVAudioEditContext(), 0, 5 * kSecond);
    mixer.openAhead();
    std::thread opener([&] {
        std::unique_lock<std::mutex> hold(gate->lock);
        gate->changed.wait(hold, [&] { return !gate->openers.empty(); });
        hold.unlock();
        gate->release();
    });
    mixer.StartDecoder();
    COVAudioFrame* f = mixer.GetNextAudioFrame();
    opener.join();
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 1152; ++i)
        ASSERT_EQ(sampleAt(f, 2 * i), i) << i;
}

// Music edited while its songs are being opened: the mixer lets go of them
// at once, and the opener deletes them when it is done.
TEST(AudioMixer, ItemsDroppedWhileOpeningAreDeletedByTheOpener)
{
    auto gate = std::make_shared<Gate>();
    GatedSource song(ramp(), gate);
    {
        COVAudioMixer mixer;
        mixer.setOpenAhead(OVOpenAhead::Live);
        mixer.addAudioItemForEdit(&song, false, COVAudioEditContext(), 0, 5 * kSecond);
        mixer.addAudioItemForEdit(&song, false, COVAudioEditContext(), kSecond, 5 * kSecond);
        mixer.StartDecoder();
        // The first song is being opened (the opener waits at its gate).
        std::unique_lock<std::mutex> hold(gate->lock);
        gate->changed.wait(hold, [&] { return !gate->openers.empty(); });
        hold.unlock();
        mixer.clearAudioItem();
    }
    // Each item's source and the unopened copy kept for clones.
    EXPECT_EQ(song.log().destroyed, 2);
    gate->release();
    OVWaitForAudioOpens();
    EXPECT_EQ(song.log().destroyed, 4);
    EXPECT_EQ(gate->openers.size(), 1u); // the second was given up before its turn
}

TEST(AudioMixer, FadedItemThroughTheMixer)
{
    Sources sources;
    COVAudioEditContext s;
    s.setCutEnd(4 * kSecond);
    s.setFadeInLength(2 * kSecond);
    s.setFadeOutLength(0);
    s.setIsFadeInFadeOut(true);
    COVAudioMixer mixer;
    mixer.addAudioItemForEdit(sources.add(constant(20000)), false, s, 0, 4 * kSecond);
    mixer.StartDecoder();
    COVAudioFrame* f = mixer.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sampleAt(f, 0), 0); // the source's frame stamped 0 is silent
    int64_t prev = 0;
    bool rising = true;
    for (int frame = 0; frame < 80; ++frame) {
        f = mixer.GetNextAudioFrame();
        ASSERT_NE(f, nullptr);
        const int v = sampleAt(f, f->GetDataSize() / 2 - 1);
        rising = rising && v >= prev;
        prev = v;
    }
    EXPECT_TRUE(rising);
    EXPECT_EQ(prev, 20000); // past the fade-in
}

TEST(AudioMixer, CloneMixesTheSameWithoutSharing)
{
    Sources sources;
    COVAudioMixer mixer;
    mixer.addAudioItem(sources.add(constant(300)), true, 0, kSecond);
    mixer.addAudioItemForEdit(sources.add(constant(-100)), false, COVAudioEditContext(), kSecond / 2, kSecond);
    std::unique_ptr<IOVDecoderInterface> copy(mixer.Clone());
    EXPECT_EQ(copy->GetAudioLength(), mixer.GetAudioLength());
    mixer.StartDecoder();
    copy->StartDecoder();
    for (int frame = 0; frame < 50; ++frame) {
        COVAudioFrame* a = mixer.GetNextAudioFrame();
        COVAudioFrame* b = copy->GetNextAudioFrame();
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(a, b);
        ASSERT_EQ(a->GetTimestamp(), b->GetTimestamp());
        ASSERT_EQ(0, std::memcmp(a->GetDataPointer(), b->GetDataPointer(), a->GetDataSize())) << frame;
    }
}

TEST(AudioMixer, MediaSourceAnswers)
{
    COVAudioMixer mixer;
    EXPECT_EQ(mixer.GetAudioStreamCount(), 2);
    EXPECT_EQ(mixer.GetVideoStreamCount(), 0);
    EXPECT_EQ(mixer.GetAudioBitrate(), 176400);
    EXPECT_EQ(mixer.GetAudioBytesPerSec(), 0);
    EXPECT_DOUBLE_EQ(mixer.GetAudioTimebase(), 1.1111111234640703e-05);
    EXPECT_EQ(mixer.GetAudioTimeStamp(2), 20000000);
    EXPECT_EQ(mixer.GetVideoFrameDen(), 1);
    EXPECT_TRUE(mixer.SetAudioStreamIndex(3));
    EXPECT_FALSE(mixer.SetVideoStreamIndex(0));
    EXPECT_EQ(mixer.GetNextVideoFrame(), nullptr);
    EXPECT_STREQ(mixer.getDecoderDescri(), "default");
    EXPECT_EQ(blendavo::audioBytesForTicks(44100, OV_SAMPLE_FMT_S16, 2, 261224), 4608);
    EXPECT_EQ(blendavo::audioBytesForTicks(44100, OV_SAMPLE_FMT_S16, 2, 261225), 4608);
}

TEST(AudioMixerItem, ReadsSampleBySampleAcrossFramesAndSeeks)
{
    FakeConfig ramp;
    ramp.frameSamples = 3;
    ramp.totalSamples = 44100;
    ramp.value = [](int64_t index, int ch) { return static_cast<int>(index * 10 + ch); };
    FakeAudioSource source(ramp);
    COVAudioMixerItem item(&source, false, 44100, 2, OV_SAMPLE_FMT_S16, 2 * kSecond, kSecond);
    EXPECT_EQ(item.getDecode(), &source);
    EXPECT_FALSE(item.ownsDecode());
    item.startDecode();
    EXPECT_EQ(source.log().starts, 1);
    for (int i = 0; i < 8; ++i) { // crosses two frame boundaries
        const unsigned char* p = item.getNextBytes();
        ASSERT_NE(p, nullptr);
        int16_t v;
        std::memcpy(&v, p, 2);
        EXPECT_EQ(v, (i / 2) * 10 + i % 2) << i;
    }
    item.seeKTime(2 * kSecond + kSecond / 2); // inside the item
    EXPECT_EQ(source.log().seeks.back(), kSecond / 2);
    int16_t v;
    std::memcpy(&v, item.getNextBytes(), 2);
    EXPECT_EQ(v, static_cast<int16_t>(22050 * 10));
    item.seeKTime(2 * kSecond); // the start itself is outside (strict)
    EXPECT_EQ(source.log().seeks.back(), 0);

    item.setDecode(&source, true);
    EXPECT_TRUE(item.ownsDecode());
    EXPECT_NE(item.getDecode(), &source);
    item.setDecode(nullptr, true);
    EXPECT_EQ(item.getNextBytes(), nullptr);
}
