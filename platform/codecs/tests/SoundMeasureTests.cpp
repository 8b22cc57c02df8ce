// The music length measure on hostile files, and where it runs.
#include "CodecFixtures.h"
#include "HostileMatroska.h"
#include "TestSupport.h"

#include "OVCodecs/COVDecoder.h"
#include "OVCodecs/OVSoundMeasure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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
    ASSERT_TRUE(codecfix::vbrWithoutHeader(path));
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

namespace {

// Points the measures at a store for one test and away from it after, so the
// other tests of this program keep theirs in memory only.
struct KeptIn {
    explicit KeptIn(const std::string& file) { OVKeepSoundMeasuresIn(file.c_str()); }
    ~KeptIn()
    {
        OVWaitForSoundMeasures();
        OVKeepSoundMeasuresIn("");
    }
};

std::vector<std::string> shortSongs(const std::string& dir, int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string path = dir + "/song" + std::to_string(i) + ".mp3";
        EXPECT_TRUE(codecfix::ffmpeg({"-f", "lavfi", "-i", QString("sine=f=%1:d=%2").arg(300 + 100 * i).arg(1 + i),
                                      "-c:a", "libmp3lame", "-b:a", "64k"},
                                     path));
        paths.push_back(path);
    }
    return paths;
}

} // namespace

// Measures are kept across starts: a start that queues every song of the
// library (as the library's load does) reads none it measured before, and
// a song changed since is read again. "A start" here is the results held in
// memory dropped and the store read afresh.
TEST(SoundMeasure, AStartReadsNoSongMeasuredBefore)
{
    const std::string dir = zido::test::makeTempFolder("measure-store");
    const std::vector<std::string> songs = shortSongs(dir, 3);
    const std::string store = dir + "/app/SoundMeasures"; // its folder made on the first write
    KeptIn kept(store);
    const uint64_t before = OVSoundMeasureReads();
    for (const std::string& song : songs)
        OVMeasureSoundLater(song.c_str());
    OVWaitForSoundMeasures();
    const uint64_t firstStart = OVSoundMeasureReads() - before;
    std::map<std::string, OVSoundMeasure> first;
    for (const std::string& song : songs)
        ASSERT_TRUE(OVKnownSound(song.c_str(), &first[song])) << song;
    ASSERT_TRUE(std::filesystem::exists(store));

    OVForgetSoundMeasures();
    const uint64_t second = OVSoundMeasureReads();
    for (const std::string& song : songs)
        OVMeasureSoundLater(song.c_str());
    OVWaitForSoundMeasures();
    const uint64_t secondStart = OVSoundMeasureReads() - second;
    std::printf("[ store ] songs read at a first start %llu, at a second start %llu\n",
                static_cast<unsigned long long>(firstStart), static_cast<unsigned long long>(secondStart));
    EXPECT_EQ(firstStart, songs.size());
    EXPECT_EQ(secondStart, 0u);
    for (const std::string& song : songs) {
        OVSoundMeasure m;
        ASSERT_TRUE(OVKnownSound(song.c_str(), &m)) << song;
        EXPECT_EQ(m.valid, first[song].valid);
        EXPECT_EQ(m.lengths, first[song].lengths);
    }
    // A decoder of a stored song has its sound at once.
    COVDecoder decoder(songs[1].c_str());
    EXPECT_EQ(decoder.GetAudioLength(), first[songs[1]].lengths.begin()->second);

    // A song written again since is measured again, the others not.
    ASSERT_TRUE(codecfix::ffmpeg({"-f", "lavfi", "-i", "sine=f=500:d=2.5", "-c:a", "libmp3lame", "-b:a", "64k"},
                                 songs[0]));
    OVForgetSoundMeasures();
    const uint64_t third = OVSoundMeasureReads();
    for (const std::string& song : songs)
        OVMeasureSoundLater(song.c_str());
    OVWaitForSoundMeasures();
    EXPECT_EQ(OVSoundMeasureReads() - third, 1u);
    OVSoundMeasure changed;
    ASSERT_TRUE(OVKnownSound(songs[0].c_str(), &changed));
    EXPECT_NEAR(changed.lengths.begin()->second / 1e7, 2.5, 0.03);
}

// A store that is damaged, cut short or not ours is ignored whole: nothing
// read from it is believed, the songs are measured again, and a good store
// replaces it.
TEST(SoundMeasure, ADamagedStoreIsIgnored)
{
    const std::string dir = zido::test::makeTempFolder("measure-damaged");
    const std::vector<std::string> songs = shortSongs(dir, 1);
    const std::string song = songs[0];
    const std::string store = dir + "/SoundMeasures";
    OVForgetSoundMeasures(); // the store then holds this song alone
    std::string good;
    {
        KeptIn kept(store);
        ASSERT_TRUE(OVMeasureSound(song.c_str()).valid);
        OVWaitForSoundMeasures();
        good = zido::test::readFile(store);
    }
    // The header line, the record's numbers (size, change time, valid,
    // streams, index, ticks, bytes of why, bytes of path), its texts.
    const size_t header = good.find('\n') + 1;
    const size_t numbersEnd = good.find('\n', header) + 1;
    ASSERT_GT(numbersEnd, header);
    std::vector<std::string> numbers;
    {
        std::string line = good.substr(header, numbersEnd - header - 1);
        for (size_t at = 0, next; at <= line.size(); at = next + 1) {
            next = std::min(line.find(' ', at), line.size());
            numbers.push_back(line.substr(at, next - at));
        }
    }
    ASSERT_EQ(numbers.size(), 8u) << good;
    const auto withNumber = [&](size_t k, const std::string& value) {
        std::vector<std::string> n = numbers;
        n[k] = value;
        std::string line;
        for (const std::string& v : n)
            line += (line.empty() ? "" : " ") + v;
        return good.substr(0, header) + line + "\n" + good.substr(numbersEnd);
    };
    const std::string path = good.substr(good.size() - 1 - song.size(), song.size());
    ASSERT_EQ(path, song);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"another header", "zido sound measures 2\n" + good.substr(header)},
        {"cut in its record", good.substr(0, good.size() - 7)},
        {"cut after its numbers", good.substr(0, numbersEnd)},
        {"letters for a number", withNumber(0, "12x4")},
        {"a number of 40 digits", withNumber(1, std::string(40, '9'))},
        {"a negative size", withNumber(0, "-" + numbers[0])},
        {"a sound past 100 hours", withNumber(5, "3600000000001")},
        {"more streams than it lists", withNumber(3, "2")},
        {"a path longer than the record", withNumber(7, std::to_string(song.size() + 1))},
        {"a path that is not absolute", good.substr(0, good.size() - 1 - song.size()) + song.substr(1) + "/\n"},
        {"random bytes", std::string("\x7f\x45\x4c\x46\x02\x01\x01\x00 \n\n\n 5 5 5", 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(zido::test::writeFile(store, c.bytes));
        OVForgetSoundMeasures();
        const uint64_t reads = OVSoundMeasureReads();
        {
            KeptIn kept(store);
            OVMeasureSoundLater(song.c_str());
            OVWaitForSoundMeasures();
            EXPECT_EQ(OVSoundMeasureReads() - reads, 1u) << "the song is measured again";
            OVSoundMeasure m;
            ASSERT_TRUE(OVKnownSound(song.c_str(), &m));
            EXPECT_TRUE(m.valid);
        }
        EXPECT_EQ(zido::test::readFile(store), good) << "a good store takes its place";
    }
    OVForgetSoundMeasures();
}

// The import's music check gives up a measure as soon as it is asked to stop:
// the read ends at the packet after the flag, and nothing is kept.
TEST(SoundMeasure, AStoppedMeasureEndsAndKeepsNothing)
{
    const std::string path = zido::test::makeTempFolder("measure-stop") + "/long.mp3";
    ASSERT_TRUE(codecfix::ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=60", "-c:a", "libmp3lame", "-b:a", "32k"}, path));
    const std::atomic<bool> stop{true};
    const uint64_t reads = OVSoundMeasureReads();
    const OVSoundMeasure stopped = OVMeasureSound(path.c_str(), &stop);
    EXPECT_FALSE(stopped.valid);
    EXPECT_EQ(stopped.why, "measure stopped");
    EXPECT_FALSE(OVKnownSound(path.c_str(), nullptr));
    const std::atomic<bool> go{false};
    EXPECT_TRUE(OVMeasureSound(path.c_str(), &go).valid);
    EXPECT_TRUE(OVKnownSound(path.c_str(), nullptr));
    EXPECT_EQ(OVSoundMeasureReads() - reads, 2u);
}

// The import copies a song it has just measured: the copy takes the
// source's measure once it is whole, without a read of its own; a copy
// that came out another size is measured as any file.
TEST(SoundMeasure, ACopyTakesItsSourcesMeasure)
{
    const std::string dir = zido::test::makeTempFolder("measure-copy");
    const std::string source = shortSongs(dir, 1)[0];
    const OVSoundMeasure measured = OVMeasureSound(source.c_str());
    ASSERT_TRUE(measured.valid);
    const std::string whole = dir + "/whole copy.mp3", cut = dir + "/cut copy.mp3";
    const uint64_t reads = OVSoundMeasureReads();
    for (const std::string& copy : {whole, cut})
        OVSoundMeasureOfCopy(source.c_str(), copy.c_str());
    OVSoundMeasureOfCopy((dir + "/never measured.mp3").c_str(), (dir + "/its copy.mp3").c_str());
    EXPECT_FALSE(OVKnownSound(whole.c_str(), nullptr)) << "not there yet";
    std::filesystem::copy_file(source, whole);
    const std::string bytes = zido::test::readFile(source);
    ASSERT_TRUE(zido::test::writeFile(cut, bytes.substr(0, bytes.size() / 2)));
    OVSoundMeasure copied;
    ASSERT_TRUE(OVKnownSound(whole.c_str(), &copied));
    EXPECT_EQ(copied.lengths, measured.lengths);
    COVDecoder decoder(whole.c_str());
    EXPECT_EQ(decoder.GetAudioLength(), measured.lengths.begin()->second);
    EXPECT_FALSE(OVKnownSound(cut.c_str(), nullptr));
    EXPECT_EQ(OVSoundMeasureReads(), reads);
    const OVSoundMeasure half = OVMeasureSound(cut.c_str());
    ASSERT_TRUE(half.valid);
    EXPECT_LT(half.lengths.begin()->second, measured.lengths.begin()->second);
}
