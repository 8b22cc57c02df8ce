// The fake source that tests of other modules pull from keeps the contract.
#include "testing/OVFakeSource.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A frame holds 1152 stereo samples of 16 bits, 4608 bytes, and its step is 1152 / 44100 s, cut to
// 261224 ticks of 100 ns. The stamp marks where the frame's sound ends, so the first is 261224,
// not 0.
TEST(OVFakeSource, AudioFramesAreSystemFramesStampedAfterTheirStep)
{
    OVFakeSourceConfig cfg;
    cfg.audioLength = 1000000; // four frames reach it
    cfg.sineHz = 0;
    cfg.amplitude = -1234;
    OVFakeSource s(cfg);
    ASSERT_TRUE(s.StartDecoder());
    std::vector<OVTicks> stamps;
    while (COVAudioFrame* f = s.GetNextAudioFrame()) {
        ASSERT_EQ(f->GetDataSize(), 4608);
        ASSERT_FALSE(f->NeedResample(44100, 1, 2));
        const auto* v = reinterpret_cast<const int16_t*>(f->GetDataPointer());
        ASSERT_EQ(v[0], -1234);
        ASSERT_EQ(v[2303], -1234);
        stamps.push_back(f->GetTimestamp());
        f->SignalSemaSucceed();
    }
    // Three steps reach only 783672, short of 1000000, so a fourth frame is given although it ends
    // past the length. The pull after it returns null and ends the loop.
    EXPECT_EQ(stamps, (std::vector<OVTicks>{261224, 522448, 783672, 1044896}));
    EXPECT_EQ(s.released, 4);
    // Rewound: the next pull starts again.
    ASSERT_NE(s.GetNextAudioFrame(), nullptr);
    // The assertion above used up the frame stamped 261224, so this is the second frame since the
    // rewind.
    EXPECT_EQ(s.GetNextAudioFrame()->GetTimestamp(), 522448);
}

TEST(OVFakeSource, AudioCanStayEndedLikeTheMixer)
{
    OVFakeSourceConfig cfg;
    cfg.audioLength = 261224;
    cfg.audioRewinds = false;
    OVFakeSource s(cfg);
    ASSERT_NE(s.GetNextAudioFrame(), nullptr);
    EXPECT_EQ(s.GetNextAudioFrame(), nullptr);
    EXPECT_EQ(s.GetNextAudioFrame(), nullptr);
    // With audioRewinds off, null repeats on each further pull until a seek makes the source give
    // frames again.
    ASSERT_TRUE(s.SeekMediaFile(0));
    EXPECT_NE(s.GetNextAudioFrame(), nullptr);
    EXPECT_EQ(s.seekCount, 1);
}

TEST(OVFakeSource, VideoIsSolidColourStampedAndRewinds)
{
    OVFakeSourceConfig cfg;
    cfg.width = 16;
    cfg.height = 8;
    cfg.videoLength = 2000000; // 5 frames at 25 fps
    cfg.color = QColor(1, 2, 3);
    cfg.paint = [](COVVideoFrame& f, int64_t index) { f.GetPanelData(0)[0] = static_cast<unsigned char>(index); };
    OVFakeSource s(cfg);
    std::vector<OVTicks> stamps;
    while (COVVideoFrame* f = s.GetNextVideoFrame()) {
        const unsigned char* px = f->GetPanelData(0);
        // The stamp is pushed after these checks, so the size is the current frame's index, which
        // paint wrote over the first byte of the solid colour.
        EXPECT_EQ(px[0], stamps.size());
        EXPECT_EQ(px[5], 2);
        EXPECT_EQ(px[6], 3);
        EXPECT_EQ(px[7], 255);
        stamps.push_back(f->GetTimestamp());
    }
    EXPECT_EQ(stamps, (std::vector<OVTicks>{0, 400000, 800000, 1200000, 1600000}));
    EXPECT_EQ(s.GetNextVideoFrame()->GetTimestamp(), 0);

    // A seek lands on the frame shown at t; audio starts at t.
    ASSERT_TRUE(s.SeekMediaFile(900000));
    // 900000 / 400000 gives two whole frames, so the picture is frame 2, stamped 800000. Audio is
    // not rounded to a frame.
    EXPECT_EQ(s.GetNextVideoFrame()->GetTimestamp(), 800000);
    EXPECT_EQ(s.GetNextAudioFrame()->GetTimestamp(), 900000 + 261224);
    EXPECT_EQ(s.lastSeek, 900000);

    // The source owns its frames: the next pull overwrites the last.
    COVVideoFrame* a = s.GetNextVideoFrame();
    COVVideoFrame* b = s.GetNextVideoFrame();
    EXPECT_EQ(a, b);

    std::unique_ptr<IOVDecoderInterface> clone(s.Clone());
    EXPECT_EQ(s.cloneCount, 1);
    // The clone starts from 0 although s has already been pulled up to 1600000.
    EXPECT_EQ(clone->GetNextVideoFrame()->GetTimestamp(), 0);
    EXPECT_EQ(clone->GetVideoLength(), 2000000);
}

TEST(OVFakeSource, SineMatchesItsFormula)
{
    OVFakeSource s;
    ASSERT_TRUE(s.SeekMediaFile(10000000)); // 1 s: sample 44 100
    const auto* v = reinterpret_cast<const int16_t*>(s.GetNextAudioFrame()->GetDataPointer());
    for (int i = 0; i < 1152; ++i) {
        ASSERT_EQ(v[2 * i], s.sampleAt(44100 + i));
        ASSERT_EQ(v[2 * i + 1], v[2 * i]);
    }
    // A formula that gave 0 everywhere would pass the loop above.
    EXPECT_NE(s.sampleAt(10), 0);
}

} // namespace
