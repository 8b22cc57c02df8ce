// The edit source and the mixer over the codec library's file decoder, on a
// WAV file the test writes with the ffmpeg program: a level that rises by
// 0.1 of full scale per second, so each sample tells where it came from.
#include "COVAudioEditDecode.h"
#include "COVAudioMixer.h"
#include "FakeAudioSource.h"
#include "ProgramRun.h"
#include "TestSupport.h"

#include "OVCodecs/COVDecoder.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

using blendavo::test::sampleAt;

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int64_t kStep = 261224;

// Level of the ramp at `seconds`, as FFmpeg writes it in 16 bits.
double rampAt(double seconds)
{
    return 0.1 * seconds * 32768.0;
}

const std::string& rampFile()
{
    static const std::string path = [] {
        return zido::test::madeOnce("ffmpeg",
                                    {"-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                     "aevalsrc=0.1*t|0.1*t:s=44100:d=3", "-c:a", "pcm_s16le", "-y"},
                                    ".wav");
    }();
    return path;
}

} // namespace

TEST(AudioOverRealFile, CutAndFadeOnADecodedRamp)
{
    ASSERT_FALSE(rampFile().empty()) << "ffmpeg could not write the test tone";
    COVDecoder decoder(rampFile().c_str());
    ASSERT_EQ(decoder.getLastError(), 0) << decoder.getLastErrorText();

    COVAudioEditContext s;
    s.setCutStart(kSecond);
    s.setCutEnd(2 * kSecond);
    s.setFadeInLength(kSecond / 2);
    s.setFadeOutLength(0);
    s.setIsFadeInFadeOut(true);
    COVAudioEditDecode edit(&decoder, false, s);
    EXPECT_EQ(edit.GetAudioLength(), kSecond);
    ASSERT_TRUE(edit.StartDecoder());
    ASSERT_TRUE(edit.SeekMediaFile(0));

    // The decoder stamps each frame with the time after it.
    COVAudioFrame* f = edit.GetNextAudioFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), kStep);
    const double gain = static_cast<double>(kStep) / (kSecond / 2);
    EXPECT_NEAR(sampleAt(f, 0), rampAt(1.0) * gain, 2.0);
    EXPECT_NEAR(sampleAt(f, 1), rampAt(1.0) * gain, 2.0);

    int64_t stamp = 0;
    int frames = 1;
    while ((f = edit.GetNextAudioFrame()) != nullptr) {
        stamp = f->GetTimestamp();
        ++frames;
        const double t = static_cast<double>(stamp - kStep) / kSecond; // span time of the first sample
        const double g = stamp >= kSecond / 2 ? 1.0 : static_cast<double>(stamp) / (kSecond / 2);
        ASSERT_NEAR(sampleAt(f, 0), static_cast<int>(rampAt(1.0 + t) * g), 3.0) << "frame stamped " << stamp;
    }
    // Frames of the span, and the one ending within a frame after the cut end.
    EXPECT_EQ(frames, 39);
    // The decoder counts its own stamps in whole samples.
    EXPECT_NEAR(static_cast<double>(stamp), 39.0 * kStep, 39.0);
}

TEST(AudioOverRealFile, MixerPlaysTheClipForItsKeepTime)
{
    ASSERT_FALSE(rampFile().empty()) << "ffmpeg could not write the test tone";
    COVDecoder decoder(rampFile().c_str());
    ASSERT_EQ(decoder.getLastError(), 0) << decoder.getLastErrorText();

    COVAudioEditContext s;
    s.setCutStart(kSecond);
    s.setCutEnd(-1);
    COVAudioMixer mixer;
    ASSERT_TRUE(mixer.addAudioItemForEdit(&decoder, false, s, 0, kSecond));
    mixer.setLength(2 * kSecond);
    ASSERT_TRUE(mixer.StartDecoder());

    int frames = 0;
    int64_t first = 0, last = 0;
    while (COVAudioFrame* f = mixer.GetNextAudioFrame()) {
        if (++frames == 1) {
            first = f->GetTimestamp();
            EXPECT_NEAR(sampleAt(f, 0), rampAt(1.0), 2.0);
        }
        last = f->GetTimestamp();
        const bool playing = last <= kSecond;
        const int v = sampleAt(f, f->GetDataSize() / 2 - 1);
        if (playing)
            ASSERT_GT(v, rampAt(1.0) - 3) << "frame stamped " << last;
        else
            ASSERT_EQ(v, 0) << "frame stamped " << last;
    }
    EXPECT_EQ(first, kStep);
    EXPECT_EQ(last, 2 * kSecond); // the mix ends with its length, in a shorter last frame
    EXPECT_EQ(frames, 77);
}
