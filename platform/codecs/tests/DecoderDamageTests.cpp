// The file decoder over songs that are damaged, cut short or fail to read
// while it has them open.
#include "CodecFixtures.h"
#include "LogCapture.h"
#include "TestSupport.h"
#include "testing/OVReadFault.h"

#include "OVCodecs/COVDecoder.h"
#include "OVCodecs/OVSoundMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using codecfix::ffmpeg;

// The left channel of what the decoder gives from where it stands.
std::vector<int16_t> pullLeft(COVDecoder& d, size_t most = SIZE_MAX)
{
    std::vector<int16_t> left;
    while (left.size() < most) {
        COVAudioFrame* f = d.GetNextAudioFrame();
        if (!f)
            break;
        const auto* p = reinterpret_cast<const int16_t*>(f->GetDataPointer());
        for (int i = 0; i < f->GetDataSize() / 2; i += 2)
            left.push_back(p[i]);
        f->SignalSemaSucceed();
    }
    return left;
}

// Bytes [from, to) of the file (fractions of its size) overwritten with noise.
void damage(const std::string& path, double from, double to)
{
    const auto size = static_cast<double>(std::filesystem::file_size(path));
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(size * from));
    uint32_t x = 12345;
    for (auto n = static_cast<long>(size * (to - from)); n > 0; --n) {
        x = x * 1664525u + 1013904223u;
        f.put(static_cast<char>(x >> 24));
    }
}

int64_t firstAbove(const std::vector<int16_t>& left, int level, size_t from = 0)
{
    for (size_t i = from; i < left.size(); ++i)
        if (std::abs(left[i]) > level)
            return static_cast<int64_t>(i);
    return -1;
}

int64_t lastAbove(const std::vector<int16_t>& left, int level)
{
    for (size_t i = left.size(); i > 0; --i)
        if (std::abs(left[i - 1]) > level)
            return static_cast<int64_t>(i - 1);
    return -1;
}

// A soft 440 Hz tone for 7 s, then a loud 1 kHz one to 10 s, with a tenth
// of the file's bytes destroyed about 4 s in: the codec cannot decode that
// span, and the loud tone still starts 7 s in, where its stamps put it,
// whether played from the start or from a place inside the damage.
TEST(COVDecoderDamage, SoundAfterADamagedSpanPlaysAtItsOwnTime)
{
    struct Case {
        const char* file;
        QStringList encode;
    };
    const Case cases[] = {
        {"damaged.m4a", {"-c:a", "aac", "-b:a", "128k"}},
        {"damaged.flac", {"-c:a", "flac"}},
        {"damaged.ogg", {"-c:a", "libvorbis"}},
        {"damaged.opus", {"-c:a", "libopus"}},
    };
    const std::string dir = zido::test::makeTempFolder("damaged-span");
    constexpr double kOnset = 7.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir + "/" + c.file;
        ASSERT_TRUE(ffmpeg(QStringList{"-f", "lavfi", "-i",
                                       "aevalsrc=if(lt(t\\,7)\\,0.2*sin(2*PI*440*t)\\,0.8*sin(2*PI*1000*t)):s=44100:d=10"}
                               + c.encode,
                           path));
        damage(path, 0.35, 0.45);
        ASSERT_TRUE(OVMeasureSound(path.c_str()).valid);
        for (const double from : {0.0, 4.0}) {
            SCOPED_TRACE(from);
            COVDecoder d(path.c_str());
            ASSERT_EQ(d.getLastError(), 0) << d.getLastErrorText();
            ASSERT_TRUE(d.StartDecoder());
            ASSERT_TRUE(d.SeekMediaFile(std::llround(from * OV_TICKS_PER_SECOND)));
            const auto left = pullLeft(d);
            // Looked for past the damage, whatever it decodes to.
            const int64_t onset = firstAbove(left, 16000, static_cast<size_t>((4.6 - from) * 44100));
            std::printf("[ damaged ] %s from %.1f s: loud tone at %.4f s of %.4f s\n", c.file, from,
                        from + static_cast<double>(onset) / 44100, from + static_cast<double>(left.size()) / 44100);
            ASSERT_GE(onset, 0);
            // Within a codec frame of its place (an encoder smears an onset
            // over one; 2048 samples at 48 kHz is 43 ms).
            EXPECT_NEAR(from + static_cast<double>(onset) / 44100, kOnset, 0.05);
            EXPECT_NEAR(from + static_cast<double>(left.size()) / 44100, 10.0, 0.05);
        }
    }
}

// A song whose file fails to read part-way (its drive unplugged, its share
// gone) or is cut short while it is open keeps the sound it had, then
// silence to its length; once a consumer takes more than a tenth of a second
// of that silence the decoder says it could not be read to its end, and
// logs why; it says a read failed only when one did, not for a file that
// ends early, and still says so once the song is played again from its
// start. A song read whole, or whose failure lies past what was taken,
// says nothing.
TEST(COVDecoderDamage, ASongThatStopsPartWayIsToldOnceItsSilenceIsTaken)
{
    enum class Break { None, ReadFails, CutShort };
    struct Case {
        const char* file;
        QStringList encode;
        Break how;
        double taken; // of the length, pulled before looking
    };
    const QStringList wav{"-c:a", "pcm_s16le"}, mp3{"-c:a", "libmp3lame"}, flac{"-c:a", "flac"},
        m4a{"-c:a", "aac", "-movflags", "+faststart"};
    const Case cases[] = {
        {"song.wav", wav, Break::ReadFails, 1.0},  {"song.mp3", mp3, Break::ReadFails, 1.0},
        {"song.flac", flac, Break::ReadFails, 1.0}, {"song.m4a", m4a, Break::ReadFails, 1.0},
        {"song.wav", wav, Break::CutShort, 1.0},   {"song.mp3", mp3, Break::CutShort, 1.0},
        {"song.flac", flac, Break::CutShort, 1.0},  {"song.m4a", m4a, Break::CutShort, 1.0},
        {"song.wav", wav, Break::None, 1.0},       {"song.m4a", m4a, Break::None, 1.0},
        // The failure past what a clip of the song's first third takes.
        {"song.wav", wav, Break::ReadFails, 0.3},  {"song.mp3", mp3, Break::CutShort, 0.3},
    };
    const std::string dir = zido::test::makeTempFolder("read-short");
    int row = 0;
    for (const Case& c : cases) {
        const char* how = c.how == Break::ReadFails ? "read fails" : c.how == Break::CutShort ? "cut short" : "whole";
        SCOPED_TRACE(std::string(c.file) + ", " + how + ", taken " + std::to_string(c.taken));
        const std::string path = dir + "/" + std::to_string(++row) + "-" + c.file;
        ASSERT_TRUE(ffmpeg(QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=6", "-af",
                                       "volume=4"}
                               + c.encode,
                           path));
        ASSERT_TRUE(OVMeasureSound(path.c_str()).valid);
        zido::test::LogCapture log;
        COVDecoder d(path.c_str());
        ASSERT_TRUE(d.AudioStreamValidate());
        const auto half = static_cast<int64_t>(std::filesystem::file_size(path) / 2);
        if (c.how == Break::ReadFails)
            OVFailReadsFrom(path.c_str(), half);
        else if (c.how == Break::CutShort)
            std::filesystem::resize_file(path, static_cast<uintmax_t>(half));
        const auto wanted = static_cast<size_t>(static_cast<double>(d.GetAudioLength()) * c.taken * 44100 / 1e7);
        // Pulled a frame at a time, to see when it is told.
        std::vector<int16_t> left;
        int64_t toldAt = -1;
        while (left.size() < wanted) {
            const auto more = pullLeft(d, 1);
            if (more.empty())
                break;
            left.insert(left.end(), more.begin(), more.end());
            if (toldAt < 0 && d.IsAudioReadShort())
                toldAt = static_cast<int64_t>(left.size());
        }
        OVFailReadsFrom(nullptr, 0);
        const bool failed = c.how == Break::ReadFails && c.taken > 0.5;
        EXPECT_EQ(d.IsAudioReadFailed(), failed);
        // Played again from its start, its reads no longer failing: what it
        // said stays said.
        ASSERT_TRUE(d.SeekMediaFile(0));
        EXPECT_FALSE(pullLeft(d, 44100).empty());
        EXPECT_EQ(d.IsAudioReadFailed(), failed);
        const int64_t stop = lastAbove(left, 0) + 1;
        std::printf("[ read short ] %s, %s: sound to %.3f s, told at %.3f s, %zu samples\n", c.file, how,
                    stop / 44100.0, toldAt / 44100.0, left.size());
        EXPECT_GE(left.size(), wanted) << "silence fills to the length";
        if (c.how == Break::None || c.taken < 0.5) {
            EXPECT_EQ(toldAt, -1);
            EXPECT_FALSE(log.contains("could not be read to its end")) << log.all();
            EXPECT_NEAR(static_cast<double>(stop), static_cast<double>(left.size()), 1152);
            continue;
        }
        // The sound up to the failure is kept, the tone to its last frame;
        // what follows is silence.
        EXPECT_GT(stop, static_cast<int64_t>(left.size() * 0.2));
        EXPECT_LT(stop, static_cast<int64_t>(left.size() * 0.8));
        EXPECT_GT(lastAbove(left, 1000), stop - 2048);
        // Told with the frame that takes it past a tenth of a second.
        EXPECT_GT(toldAt, stop + 4410);
        EXPECT_LE(toldAt, stop + 4410 + 1152);
        EXPECT_TRUE(log.contains("could not be read to its end", "warning")) << log.all();
        if (c.how == Break::ReadFails)
            EXPECT_TRUE(log.contains("Input/output error", "warning")) << log.all();
        else
            EXPECT_TRUE(log.contains("the file ends there", "warning")) << log.all();
    }
}

// An Ogg file's length is its last page's: opened while its reads fail
// from its middle, the decoder takes the sound to end where they stop (or
// has no length at all), hands out no silence past it, and still tells
// that a failed read ended it, as the end of an export whose clip ran past
// it names it. Read whole, the same decoder tells nothing.
TEST(COVDecoderDamage, AnOggSongOpenedWhileItsReadsFailTellsTheFailure)
{
    struct Case {
        const char* file;
        QStringList encode;
    };
    const Case cases[] = {
        {"song.ogg", {"-c:a", "libvorbis"}},
        {"song.opus", {"-c:a", "libopus"}},
    };
    const std::string dir = zido::test::makeTempFolder("open-read-fails");
    // Not measured yet: the length is the file's own.
    OVHoldSoundMeasures(true);
    struct Cleared {
        ~Cleared()
        {
            OVFailFileReadsFrom(nullptr, 0);
            OVHoldSoundMeasures(false);
            OVWaitForSoundMeasures(); // the measures the decoders queued, before another test counts reads
        }
    } cleared;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir + "/" + c.file;
        ASSERT_TRUE(ffmpeg(QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=16"} + c.encode,
                           path));
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(fails ? "reads fail from the middle" : "read whole");
            if (fails)
                OVFailFileReadsFrom(path.c_str(), static_cast<int64_t>(std::filesystem::file_size(path) / 2));
            zido::test::LogCapture log;
            COVDecoder d(path.c_str());
            ASSERT_EQ(d.getLastError(), 0) << d.getLastErrorText();
            const double length = d.GetAudioLength() / 1e7;
            const std::vector<int16_t> left = pullLeft(d);
            OVFailFileReadsFrom(nullptr, 0);
            const double stop = static_cast<double>(lastAbove(left, 0) + 1) / 44100;
            std::printf("[ open read fails ] %s, %s: length %.3f s, sound to %.3f s, failed read told: %d\n", c.file,
                        fails ? "fails" : "whole", length, stop, d.IsAudioReadFailed());
            EXPECT_EQ(d.IsAudioReadFailed(), fails);
            if (fails) {
                EXPECT_GT(stop, 4.0);
                EXPECT_LT(stop, 12.0);
                EXPECT_TRUE(log.contains("Input/output error", "warning")) << log.all();
                EXPECT_FALSE(log.contains("not a media file")) << log.all();
            } else {
                EXPECT_NEAR(stop, 16.0, 0.05);
            }
        }
    }
}

} // namespace
