// The music length measure on hostile files, and where it runs.
#include "CodecFixtures.h"
#include "HostileMatroska.h"
#include "TestSupport.h"

#include "OVCodecs/COVDecoder.h"
#include "OVCodecs/OVSoundMeasure.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Pulls the whole audio stream; the number of sample frames, or -1 when it
// does not end within `limit` frames.
int64_t pulledSamples(COVDecoder& d, int limit)
{
    int64_t samples = 0;
    for (int i = 0; i < limit; ++i) {
        COVAudioFrame* f = d.GetNextAudioFrame();
        if (!f)
            return samples;
        samples += f->GetDataSize() / 4;
    }
    return -1;
}

} // namespace

// Times and lengths read from a file may be anything. Each of these files
// is opened, pulled and measured without undefined behaviour (the sanitizer
// build checks that); a sound past 100 hours or times that overflow make
// the file unusable, the same file under a music name too.
TEST(SoundMeasure, HostileTimesMakeTheFileUnusableOrStayBounded)
{
    const uint64_t kInt64Max = 0x7FFFFFFFFFFFFFFFull;
    struct Case {
        const char* name;
        std::vector<zido::test::Matroska::Cluster> clusters;
        double segmentSeconds; // the length the file declares; -1 none
        bool valid;
        double seconds; // the measured sound, when valid
    };
    const Case cases[] = {
        {"plain.mkv", {{0, 800, 0}, {100, 800, 0}}, -1, true, 0.2},
        // A second block 2^48 ms later: 281 474 976 710 s of "sound".
        {"jump-2pow48.mkv", {{0, 800, 0}, {1ull << 48, 800, 0}}, -1, false, 0},
        {"jump-2pow48.mp3", {{0, 800, 0}, {1ull << 48, 800, 0}}, -1, false, 0},
        // Times that wrap to before the first block.
        {"wraps-back.mkv", {{kInt64Max - 15, 800, 0}, {0, 800, 0}}, -1, true, 0.2},
        {"wraps-to-the-top.mkv", {{0, 800, 0}, {kInt64Max - 15, 800, 0}}, -1, true, 0.2},
        // Blocks that each claim to last 2^63 - 1 ms.
        {"endless-blocks.mkv", {{0, 800, kInt64Max}, {100, 800, kInt64Max}}, -1, false, 0},
        // A declared length of 10^300 seconds.
        {"huge-declared.mkv", {{0, 800, 0}, {100, 800, 0}}, 1e300, true, 0.2},
    };
    const std::string dir = zido::test::makeTempFolder("hostile-music");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(dir + "/" + c.name, zido::test::Matroska::file(c.clusters, c.segmentSeconds));
        {
            // Before the measure: the container's length stands in, bounded.
            OVHoldSoundMeasures(true);
            COVDecoder before(path.c_str());
            OVHoldSoundMeasures(false);
            ASSERT_EQ(before.getLastError(), 0) << before.getLastErrorText();
            EXPECT_GE(before.GetAudioLength(), 0);
            EXPECT_LE(before.GetAudioLength(), OV_MAX_STORED_TICKS);
            EXPECT_LE(before.GetFileLength(), OV_MAX_STORED_TICKS);
        }
        const OVSoundMeasure m = OVMeasureSound(path.c_str());
        EXPECT_EQ(m.valid, c.valid) << m.why;
        COVDecoder d(path.c_str());
        if (!c.valid) {
            EXPECT_FALSE(m.why.empty());
            EXPECT_NE(d.getLastError(), 0);
            EXPECT_FALSE(d.IsvalidateMediaFile());
            EXPECT_FALSE(d.AudioStreamValidate());
            EXPECT_EQ(d.GetNextAudioFrame(), nullptr);
            continue;
        }
        ASSERT_EQ(d.getLastError(), 0) << d.getLastErrorText();
        EXPECT_NEAR(d.GetAudioLength() / 1e7, c.seconds, 0.0011);
        ASSERT_TRUE(d.AudioStreamValidate());
        // 0.2 s are a few frames; a stream that pads up to a wild length never ends.
        const int64_t samples = pulledSamples(d, 1000);
        EXPECT_GT(samples, 0);
        EXPECT_LE(samples / 44100.0, c.seconds + 0.03);
        // Seeks anywhere, past the end and to the far side of the 64 bits included.
        for (const int64_t t : {int64_t(0), int64_t(1000000), OV_MAX_STORED_TICKS, INT64_MAX, INT64_MIN})
            d.SeekMediaFile(t);
        EXPECT_GE(pulledSamples(d, 1000), 0);
    }
}

// The measure reads the whole file, so a decoder never makes it: opening an
// unmeasured music file answers at once with the container's length and
// queues the file for the measuring thread, which takes no lock of its
// callers; once the measure is there every decoder of the file answers it.
TEST(SoundMeasure, ADecoderNeverWaitsForTheMeasure)
{
    // VBR without a Xing header: the container's guess is far from the sound.
    const std::string path = zido::test::makeTempFolder("measure-later") + "/vbr.mp3";
    ASSERT_TRUE(codecfix::ffmpeg({"-f", "lavfi", "-i", "anoisesrc=d=12:a=0.5:c=white:r=44100:seed=11", "-af",
                                  "volume=enable='gt(t,2)':volume=0", "-c:a", "libmp3lame", "-q:a", "0", "-write_xing",
                                  "0"},
                                 path));
    OVHoldSoundMeasures(true);
    COVDecoder early(path.c_str());
    ASSERT_EQ(early.getLastError(), 0) << early.getLastErrorText();
    const int64_t standIn = early.GetAudioLength();
    EXPECT_GT(standIn, 0);
    EXPECT_FALSE(OVKnownSound(path.c_str(), nullptr)); // queued, not measured
    std::unique_ptr<IOVDecoderInterface> clone(early.Clone());
    EXPECT_EQ(clone->GetAudioLength(), standIn);
    OVHoldSoundMeasures(false);
    OVWaitForSoundMeasures();

    OVSoundMeasure m;
    ASSERT_TRUE(OVKnownSound(path.c_str(), &m));
    ASSERT_TRUE(m.valid);
    const int64_t sound = m.lengths.begin()->second;
    EXPECT_NEAR(sound / 1e7, 12.0, 0.06); // no header tells the encoder's delay and padding
    EXPECT_GT(std::abs(standIn - sound), OV_TICKS_PER_SECOND) << "the guess should be off for this file";
    // Decoders made before the measure came take it up, and new ones have it at once.
    EXPECT_EQ(early.GetAudioLength(), sound);
    EXPECT_EQ(early.GetFileLength(), sound);
    EXPECT_EQ(clone->GetAudioLength(), sound);
    COVDecoder late(path.c_str());
    EXPECT_EQ(late.GetAudioLength(), sound);
    std::printf("[ measure ] container's guess %.3f s, sound %.3f s\n", standIn / 1e7, sound / 1e7);
}
