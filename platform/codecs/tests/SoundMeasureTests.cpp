// The music length measure on hostile files, and where it runs.
#include "CodecFixtures.h"
#include "HostileMatroska.h"
#include "TestSupport.h"

#include "LogCapture.h"
#include "MediaFileCache.h"
#include "OVCodecs/COVDecoder.h"
#include "OVCodecs/OVMediaHead.h"
#include "OVCodecs/OVSoundMeasure.h"
#include "testing/OVReadFault.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The header line, the record's numbers (device, inode, size,
    // modification and change time, streams, index, ticks, bytes of path),
    // its path.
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
    ASSERT_EQ(numbers.size(), 9u) << good;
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
    // Kept by another version of the measure: its lengths may be those of a
    // measure since mended.
    const auto version = [&](int layout, int measure) {
        return "zido sound measures " + std::to_string(layout) + " " + std::to_string(measure) + "\n"
            + good.substr(header);
    };
    ASSERT_EQ(good.substr(0, header), version(2, ovmeasure::kVersion).substr(0, header));
    const Case cases[] = {
        {"empty", ""},
        {"the first layout", "zido sound measures 1\n" + good.substr(header)},
        {"an older measure", version(2, ovmeasure::kVersion - 1)},
        {"a later measure", version(2, ovmeasure::kVersion + 1)},
        {"a later layout", version(3, ovmeasure::kVersion)},
        {"cut in its record", good.substr(0, good.size() - 7)},
        {"cut after its numbers", good.substr(0, numbersEnd)},
        {"letters for a number", withNumber(2, "12x4")},
        {"a number of 40 digits", withNumber(3, std::string(40, '9'))},
        {"a negative size", withNumber(2, "-" + numbers[2])},
        {"a sound past 100 hours", withNumber(7, "3600000000001")},
        {"more streams than it lists", withNumber(5, "2")},
        {"a path longer than the record", withNumber(8, std::to_string(song.size() + 1))},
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

// A song whose reads fail part-way while it is measured (its drive
// unplugged, its share gone) is not measured to the failure: the import's
// measure says why, nothing is kept in memory or in the store, a decoder
// answers the container's length and tells where its sound stopped, and
// each use measures it again, so that once it reads whole its length is
// right. Reads that fail while the song is opened (from its first byte, or
// in the index an M4A keeps at its end) are a failed read as well, not a
// file that is no media: "could not be read", and nothing of the open is
// kept either.
TEST(SoundMeasure, AMeasureWhoseReadsFailKeepsNothing)
{
    enum class Fault {
        HalfWay,   // before the packet read at half the bytes
        FirstByte, // every read of its bytes, the open's included
        InIndex,   // the reads of its bytes from inside its index on
    };
    struct Case {
        const char* file;
        QStringList encode;
        Fault fault;
    };
    const Case cases[] = {
        {"song.m4a", {"-c:a", "aac", "-movflags", "+faststart"}, Fault::HalfWay},
        {"song.flac", {"-c:a", "flac"}, Fault::HalfWay},
        {"song.mp3", {"-c:a", "libmp3lame"}, Fault::HalfWay},
        {"song.wav", {"-c:a", "pcm_s16le"}, Fault::HalfWay},
        {"from-start.mp3", {"-c:a", "libmp3lame"}, Fault::FirstByte},
        // FFmpeg's own layout: the index after the sound.
        {"index-last.m4a", {"-c:a", "aac"}, Fault::InIndex},
    };
    constexpr double kSeconds = 16;
    const std::string dir = zido::test::makeTempFolder("measure-read-fails");
    KeptIn kept(dir + "/SoundMeasures");
    struct Cleared {
        ~Cleared()
        {
            OVFailReadsFrom(nullptr, 0);
            OVFailFileReadsFrom(nullptr, 0);
        }
    } cleared;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir + "/" + c.file;
        ASSERT_TRUE(codecfix::ffmpeg(QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=16"}
                                         + c.encode,
                                     path));
        const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
        if (c.fault == Fault::HalfWay) {
            OVFailReadsFrom(path.c_str(), size / 2);
        } else if (c.fault == Fault::FirstByte) {
            OVFailFileReadsFrom(path.c_str(), 0);
        } else {
            // From the middle of the index box on.
            const std::string bytes = zido::test::readFile(path);
            const size_t type = bytes.find("moov");
            ASSERT_TRUE(type != std::string::npos && type >= 4);
            ASSERT_GT(static_cast<int64_t>(type), size / 2) << "the index is not at the end";
            const auto* box = reinterpret_cast<const unsigned char*>(bytes.data() + type - 4);
            const int64_t boxSize = int64_t(box[0]) << 24 | int64_t(box[1]) << 16 | int64_t(box[2]) << 8 | box[3];
            ASSERT_GT(boxSize, 64);
            OVFailFileReadsFrom(path.c_str(), static_cast<int64_t>(type) - 4 + boxSize / 2);
        }
        const bool atOpen = c.fault != Fault::HalfWay;
        const OVSoundMeasure now = OVMeasureSound(path.c_str());
        if (now.valid)
            std::printf("[ read fails ] %s measured %.3f s of %.0f s\n", c.file,
                        now.lengths.empty() ? 0.0 : now.lengths.begin()->second / 1e7, kSeconds);
        EXPECT_FALSE(now.valid);
        EXPECT_TRUE(now.readFailed);
        EXPECT_NE(now.why.find("Input/output error"), std::string::npos) << now.why;
        EXPECT_EQ(now.why.find("not a media file"), std::string::npos) << now.why;
        if (atOpen) {
            EXPECT_EQ(now.why.rfind("could not be read", 0), 0u) << now.why;
        }
        EXPECT_FALSE(OVKnownSound(path.c_str(), nullptr));
        {
            // As the library's load or a decoder queues it.
            zido::test::LogCapture log;
            const uint64_t reads = OVSoundMeasureReads();
            OVMeasureSoundLater(path.c_str());
            OVWaitForSoundMeasures();
            EXPECT_EQ(OVSoundMeasureReads() - reads, 1u);
            EXPECT_TRUE(log.contains("could not be measured", "warning")) << log.all();
            EXPECT_TRUE(log.contains("Input/output error", "warning")) << log.all();
            EXPECT_FALSE(log.contains("not a media file")) << log.all();
        }
        EXPECT_FALSE(OVKnownSound(path.c_str(), nullptr));
        if (atOpen) {
            // The open says why, in the same words, and its failure is
            // not kept as the file's head.
            COVDecoder d(path.c_str());
            EXPECT_EQ(d.getLastError(), OV_DECODER_ERR_FILE);
            EXPECT_STREQ(d.getLastErrorText(), "could not be read: Input/output error");
            EXPECT_TRUE(d.IsAudioReadFailed());
            OVReadMediaHeadLater(path.c_str());
            OVWaitForMediaHeads();
            EXPECT_FALSE(OVKnownMediaHead(path.c_str()));
        } else {
            // Played to its length, it tells that it stopped short, as an
            // export's end names it.
            COVDecoder d(path.c_str());
            ASSERT_EQ(d.getLastError(), 0) << d.getLastErrorText();
            EXPECT_NEAR(d.GetAudioLength() / 1e7, kSeconds, 0.1);
            EXPECT_GT(pulledSamples(d, 100000), 0);
            EXPECT_TRUE(d.IsAudioReadShort());
        }
        OVWaitForSoundMeasures();
        // A new start finds nothing of it in the store.
        OVForgetSoundMeasures();
        OVWaitForSoundMeasures();
        EXPECT_FALSE(OVKnownSound(path.c_str(), nullptr));

        // Its reads whole again, in the same process.
        OVFailReadsFrom(nullptr, 0);
        OVFailFileReadsFrom(nullptr, 0);
        OVMeasureSoundLater(path.c_str());
        OVWaitForSoundMeasures();
        OVSoundMeasure whole;
        ASSERT_TRUE(OVKnownSound(path.c_str(), &whole));
        ASSERT_TRUE(whole.valid) << whole.why;
        ASSERT_EQ(whole.lengths.size(), 1u);
        EXPECT_NEAR(whole.lengths.begin()->second / 1e7, kSeconds, 0.03);
        COVDecoder d(path.c_str());
        EXPECT_EQ(d.GetAudioLength(), whole.lengths.begin()->second);
        COVDecoder fromHead(path.c_str(), COVDecoder::FromKnownHead{});
        OVWaitForMediaHeads();
        EXPECT_EQ(fromHead.getLastError(), 0) << fromHead.getLastErrorText();
        EXPECT_EQ(fromHead.GetAudioLength(), whole.lengths.begin()->second);
    }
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

namespace {

// Two WAVs of one size, 12 s mono and 6 s stereo at 8 kHz: a file swapped
// for the other keeps its size.
std::pair<std::string, std::string> sameSizeSongs(const std::string& dir)
{
    const auto wav = [&](const char* name, int seconds, int channels) {
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(codecfix::ffmpeg({"-f", "lavfi", "-i", QString("sine=f=440:sample_rate=8000:d=%1").arg(seconds),
                                      "-ac", QString::number(channels), "-c:a", "pcm_s16le", "-map_metadata", "-1",
                                      "-fflags", "+bitexact", "-flags", "+bitexact"},
                                     path));
        return path;
    };
    return {wav("twelve.wav", 12, 1), wav("six.wav", 6, 2)};
}

double knownSeconds(const std::string& path)
{
    OVSoundMeasure m;
    if (!OVKnownSound(path.c_str(), &m) || !m.valid || m.lengths.size() != 1)
        return -1;
    return m.lengths.begin()->second / 1e7;
}

} // namespace

// A song replaced by one of the same size with its times put back (touch -r,
// cp -p, rsync, a restore) is another file to the kept measures: neither the
// running program nor the next start answers the old length.
TEST(SoundMeasure, ASongReplacedWithItsTimesPutBackIsMeasuredAgain)
{
    struct Case {
        const char* name;
        bool rename; // a new file over it (cp -p to a temporary, rsync); else rewritten in place
    };
    const Case cases[] = {
        {"rewritten in place, then touch -r", false},
        {"a copy with the old times renamed over it", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = zido::test::makeTempFolder("measure-replaced");
        const auto [song, other] = sameSizeSongs(dir);
        ASSERT_EQ(std::filesystem::file_size(song), std::filesystem::file_size(other));
        const std::string store = dir + "/SoundMeasures";
        OVForgetSoundMeasures();
        {
            KeptIn kept(store);
            ASSERT_TRUE(OVMeasureSound(song.c_str()).valid);
        }
        EXPECT_NEAR(knownSeconds(song), 12.0, 0.001);
        struct stat was;
        ASSERT_EQ(::stat(song.c_str(), &was), 0);
        const timespec times[2] = {was.st_atim, was.st_mtim};
        if (c.rename) {
            const std::string temporary = dir + "/.incoming.wav";
            std::filesystem::copy_file(other, temporary);
            ASSERT_EQ(::utimensat(AT_FDCWD, temporary.c_str(), times, 0), 0);
            ASSERT_EQ(::rename(temporary.c_str(), song.c_str()), 0);
        } else {
            ASSERT_TRUE(zido::test::writeFile(song, zido::test::readFile(other)));
            ASSERT_EQ(::utimensat(AT_FDCWD, song.c_str(), times, 0), 0);
        }
        struct stat now;
        ASSERT_EQ(::stat(song.c_str(), &now), 0);
        ASSERT_EQ(now.st_size, was.st_size);
        ASSERT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
        ASSERT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);

        // The running program.
        EXPECT_EQ(knownSeconds(song), -1) << "the old length is not answered";
        const uint64_t reads = OVSoundMeasureReads();
        EXPECT_NEAR(OVMeasureSound(song.c_str()).lengths.begin()->second / 1e7, 6.0, 0.001);
        EXPECT_EQ(OVSoundMeasureReads() - reads, 1u);

        // The next start, its store written before the song was replaced.
        OVForgetSoundMeasures();
        {
            KeptIn kept(store);
            OVMeasureSoundLater(song.c_str());
            OVWaitForSoundMeasures();
            EXPECT_NEAR(knownSeconds(song), 6.0, 0.001);
            COVDecoder decoder(song.c_str());
            EXPECT_NEAR(decoder.GetAudioLength() / 1e7, 6.0, 0.001);
        }
    }
    OVForgetSoundMeasures();
}

// A store that is well formed but says what the file cannot hold (a 6 s
// song of an hour, of no time, a stream it does not have) is not believed:
// the song is measured again, with a line in the log, and the store mended.
TEST(SoundMeasure, AStoredLengthTheFileContradictsIsMeasuredAgain)
{
    const std::string dir = zido::test::makeTempFolder("measure-wrong");
    const std::string song = dir + "/six.mp3";
    ASSERT_TRUE(codecfix::ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=6", "-c:a", "libmp3lame", "-b:a", "64k"}, song));
    const std::string store = dir + "/SoundMeasures";
    OVForgetSoundMeasures();
    std::string good;
    {
        KeptIn kept(store);
        ASSERT_TRUE(OVMeasureSound(song.c_str()).valid);
        OVWaitForSoundMeasures();
        good = zido::test::readFile(store);
    }
    const double seconds = knownSeconds(song);
    ASSERT_NEAR(seconds, 6.0, 0.06);
    // The record's numbers: device, inode, size, modified, changed, streams, index, ticks, bytes of path.
    const size_t header = good.find('\n') + 1;
    const size_t numbersEnd = good.find('\n', header);
    std::vector<std::string> numbers;
    for (size_t at = header, next; at <= numbersEnd; at = next + 1) {
        next = std::min(good.find(' ', at), numbersEnd);
        numbers.push_back(good.substr(at, next - at));
    }
    ASSERT_EQ(numbers.size(), 9u) << good;
    const auto withNumber = [&](size_t k, const std::string& value) {
        std::vector<std::string> n = numbers;
        n[k] = value;
        std::string line;
        for (const std::string& v : n)
            line += (line.empty() ? "" : " ") + v;
        return good.substr(0, header) + line + good.substr(numbersEnd);
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"an hour", withNumber(7, "36000000000")},
        {"no time", withNumber(7, "1")},
        {"a stream the file does not have", withNumber(6, "3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(zido::test::writeFile(store, c.bytes));
        OVForgetSoundMeasures();
        zido::test::LogCapture log;
        const uint64_t reads = OVSoundMeasureReads();
        {
            KeptIn kept(store);
            OVMeasureSoundLater(song.c_str());
            OVWaitForSoundMeasures();
            EXPECT_EQ(OVSoundMeasureReads() - reads, 1u) << "the song is measured again";
            EXPECT_EQ(knownSeconds(song), seconds);
            COVDecoder decoder(song.c_str());
            EXPECT_EQ(decoder.GetAudioLength() / 1e7, seconds);
        }
        EXPECT_TRUE(log.contains("it is measured again", "warning")) << log.all();
        EXPECT_EQ(zido::test::readFile(store), good) << "the store is mended";
    }
    // The store as it was written is believed without a read.
    OVForgetSoundMeasures();
    const uint64_t reads = OVSoundMeasureReads();
    {
        KeptIn kept(store);
        OVMeasureSoundLater(song.c_str());
        OVWaitForSoundMeasures();
        EXPECT_EQ(knownSeconds(song), seconds);
    }
    EXPECT_EQ(OVSoundMeasureReads(), reads);
    OVForgetSoundMeasures();
}

// A FIFO (or anything but a file) where the store should be neither holds
// the worker nor is written over: the music is measured, and it stays.
TEST(SoundMeasure, AFifoAtTheStoresPlaceIsLeftAlone)
{
    const std::string dir = zido::test::makeTempFolder("measure-fifo");
    const std::string song = shortSongs(dir, 1)[0];
    const std::string store = dir + "/SoundMeasures";
    ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
    OVForgetSoundMeasures();
    zido::test::LogCapture log;
    {
        KeptIn kept(store);
        OVMeasureSoundLater(song.c_str());
        OVWaitForSoundMeasures(); // never returned while the store's open waited for a writer
        EXPECT_GT(knownSeconds(song), 0.9);
    }
    struct stat info;
    ASSERT_EQ(::lstat(store.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(log.contains("not a file", "warning")) << log.all();
    OVForgetSoundMeasures();
}

// A program that reads heads before it names its store and leaves main
// while the worker is busy with them ends cleanly: the worker is stopped and
// joined before what it uses goes (the sanitizer build checks the exit for
// memory errors), and the store, when written, is whole.
TEST(SoundMeasure, AProgramLeavingWhileTheWorkerReadsEndsCleanly)
{
    const std::string dir = zido::test::makeTempFolder("measure-exit");
    const std::string first = dir + "/first.m4a", longer = dir + "/long.m4a";
    ASSERT_TRUE(codecfix::ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=2", "-c:a", "aac", "-b:a", "64k"}, first));
    // Long songs: their index keeps the worker reading at exit (long at a
    // low rate too, where it is quick to make).
    ASSERT_TRUE(codecfix::ffmpeg({"-f", "lavfi", "-i", "sine=f=440:sample_rate=8000:d=900", "-c:a", "aac", "-b:a", "16k"},
                                 longer));
    QStringList args;
    const std::string store = dir + "/SoundMeasures";
    args << QString::fromStdString(store) << QString::fromStdString(first);
    for (int i = 0; i < 30; ++i) {
        const std::string link = dir + "/song" + std::to_string(i) + ".m4a";
        std::filesystem::create_hard_link(longer, link);
        args << QString::fromStdString(link);
    }
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(ZIDO_EXIT_WHILE_READING, args);
        ASSERT_TRUE(zido::test::waitOnProgram(program));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
        if (std::filesystem::exists(store)) {
            EXPECT_EQ(zido::test::readFile(store).rfind("zido sound measures ", 0), 0u);
        }
    }
}
