// The music length measure on hostile files, and where it runs.
#include "CodecFixtures.h"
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

// A Matroska file of 8 kHz mono 16-bit PCM written byte by byte, so that
// its times can be anything the format can hold. Each element's size is
// written in eight bytes.
class Matroska {
public:
    struct Cluster {
        uint64_t time;           // in ms
        int samples;             // in its one block
        uint64_t blockDuration;  // 0: a SimpleBlock without duration
    };

    static std::string file(const std::vector<Cluster>& clusters, double segmentSeconds = -1)
    {
        std::string ebml = element(0x1A45DFA3, uint(0x4286, 1) + uint(0x42F7, 1) + uint(0x42F2, 4) + uint(0x42F3, 8)
                                                   + element(0x4282, "matroska") + uint(0x4287, 4) + uint(0x4285, 2));
        std::string info = uint(0x2AD7B1, 1000000);
        if (segmentSeconds >= 0)
            info += real(0x4489, segmentSeconds * 1000);
        const std::string audio = element(0xE1, real(0xB5, 8000.0) + uint(0x9F, 1) + uint(0x6264, 16));
        const std::string track = element(0xAE, uint(0xD7, 1) + uint(0x73C5, 1) + uint(0x83, 2)
                                                    + element(0x86, "A_PCM/INT/LIT") + audio);
        std::string body = element(0x1549A966, info) + element(0x1654AE6B, track);
        for (const Cluster& c : clusters) {
            std::string samples;
            for (int i = 0; i < c.samples; ++i) {
                const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 400 * i / 8000.0));
                samples += static_cast<char>(v & 0xFF);
                samples += static_cast<char>((v >> 8) & 0xFF);
            }
            const std::string head("\x81\x00\x00", 3); // track 1, at the cluster's time
            std::string content = uint(0xE7, c.time);
            if (c.blockDuration == 0)
                content += element(0xA3, head + '\x80' + samples);
            else
                content += element(0xA0, element(0xA1, head + '\x00' + samples) + uint(0x9B, c.blockDuration));
            body += element(0x1F43B675, content);
        }
        return ebml + element(0x18538067, body);
    }

private:
    static std::string id(uint32_t v)
    {
        std::string out;
        for (int shift = 24; shift >= 0; shift -= 8)
            if ((v >> shift) || !out.empty())
                out += static_cast<char>((v >> shift) & 0xFF);
        return out;
    }
    static std::string element(uint32_t v, const std::string& payload)
    {
        std::string size(1, '\x01');
        for (int shift = 48; shift >= 0; shift -= 8)
            size += static_cast<char>((payload.size() >> shift) & 0xFF);
        return id(v) + size + payload;
    }
    static std::string uint(uint32_t v, uint64_t value)
    {
        std::string bytes;
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += static_cast<char>((value >> shift) & 0xFF);
        return element(v, bytes);
    }
    static std::string real(uint32_t v, double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        std::string bytes;
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += static_cast<char>((bits >> shift) & 0xFF);
        return element(v, bytes);
    }
};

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
        std::vector<Matroska::Cluster> clusters;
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
        const std::string path = writeFile(dir + "/" + c.name, Matroska::file(c.clusters, c.segmentSeconds));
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
    ASSERT_TRUE(codecfix::ffmpeg({"-f", "lavfi", "-i", "anoisesrc=d=12:a=0.5:c=white:r=44100", "-af",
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
