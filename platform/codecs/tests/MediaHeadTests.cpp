// Decoders made from a kept head: what the main thread does with a music
// file (make its decoder, ask its length, copy it for a mixer, start and
// position it) reads nothing of the file; the first pull, on the pulling
// thread, opens it and gives the same sound as a decoder that read it.
#include "CodecFixtures.h"
#include "TestSupport.h"

#include "OVCodecs/COVDecoder.h"
#include "OVCodecs/OVMediaHead.h"
#include "OVCodecs/OVSoundMeasure.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using codecfix::ffmpeg;

// A sine song of `seconds` in AAC (M4A: its index is read at open), in a folder of its own.
std::string song(const std::string& hint, int seconds)
{
    const std::string path = zido::test::makeTempFolder(hint) + "/song.m4a";
    EXPECT_TRUE(ffmpeg({"-f", "lavfi", "-i",
                        QString("sine=frequency=441:sample_rate=44100:duration=%1").arg(seconds), "-c:a", "aac",
                        "-b:a", "64k"},
                       path));
    return path;
}

std::vector<int16_t> samplesFrom(IOVDecoderInterface& d, int frames)
{
    std::vector<int16_t> all;
    for (int i = 0; i < frames; ++i) {
        COVAudioFrame* f = d.GetNextAudioFrame();
        if (!f)
            break;
        const auto* p = reinterpret_cast<const int16_t*>(f->GetDataPointer());
        all.insert(all.end(), p, p + f->GetDataSize() / 2);
        f->SignalSemaSucceed();
    }
    return all;
}

// What a reader of the whole file answers at `t`.
std::vector<int16_t> referenceAt(const std::string& path, int64_t t, int frames)
{
    COVDecoder d(path.c_str());
    EXPECT_TRUE(d.StartDecoder());
    EXPECT_TRUE(d.SeekMediaFile(t));
    return samplesFrom(d, frames);
}

TEST(MediaHead, AKnownHeadGivesLengthCopiesAndPositionsWithoutReadingTheFile)
{
    const std::string path = song("head-known", 3);
    int64_t length = 0;
    {
        COVDecoder reader(path.c_str());
        length = reader.GetAudioLength();
    }
    ASSERT_GT(length, 29000000);
    ASSERT_TRUE(OVKnownMediaHead(path.c_str()));

    const uint64_t before = OVContainerOpenCount();
    COVDecoder d(path.c_str(), COVDecoder::FromKnownHead{});
    EXPECT_EQ(d.getLastError(), 0);
    EXPECT_EQ(d.GetAudioStreamCount(), 1);
    EXPECT_EQ(d.GetVideoStreamCount(), 0);
    EXPECT_STREQ(d.GetAudioCodecName(), "aac");
    EXPECT_EQ(d.GetAudioLength(), length);
    EXPECT_EQ(d.GetFileLength(), length);
    std::unique_ptr<IOVDecoderInterface> copy(d.Clone());
    EXPECT_EQ(copy->GetAudioLength(), length);
    EXPECT_TRUE(d.StartDecoder());
    EXPECT_TRUE(copy->StartDecoder());
    EXPECT_TRUE(copy->SeekMediaFile(10000000));
    EXPECT_EQ(OVContainerOpenCount(), before) << "nothing of the file is read before the first pull";

    // The first pull opens the file on the pulling thread, and starts where it was positioned.
    const std::vector<int16_t> fromCopy = samplesFrom(*copy, 4);
    EXPECT_EQ(OVContainerOpenCount(), before + 1);
    EXPECT_EQ(fromCopy, referenceAt(path, 10000000, 4));
    EXPECT_EQ(samplesFrom(d, 4), referenceAt(path, 0, 4));
}

TEST(MediaHead, AnUnknownHeadIsReadByTheHeadReaderNotTheCaller)
{
    const std::string path = song("head-later", 2);
    const std::string text = zido::test::makeTempFolder("head-bad") + "/notes.mp3";
    zido::test::writeFile(text, std::string(3000, 'x') + "\nnot music\n");
    const std::string missing = text + ".gone";

    const uint64_t before = OVContainerOpenCount();
    COVDecoder d(path.c_str(), COVDecoder::FromKnownHead{});
    COVDecoder bad(text.c_str(), COVDecoder::FromKnownHead{});
    COVDecoder gone(missing.c_str(), COVDecoder::FromKnownHead{});
    EXPECT_EQ(gone.getLastError(), OV_DECODER_ERR_FILE);
    EXPECT_EQ(d.getLastError(), 0);
    EXPECT_TRUE(d.StartDecoder());
    std::unique_ptr<IOVDecoderInterface> copy(d.Clone());
    EXPECT_TRUE(copy->SeekMediaFile(5000000));
    OVWaitForMediaHeads();
    EXPECT_EQ(d.GetAudioLength(), COVDecoder(path.c_str()).GetAudioLength());
    EXPECT_GT(d.GetAudioLength(), 19000000);
    EXPECT_EQ(copy->GetAudioLength(), d.GetAudioLength());
    EXPECT_FALSE(bad.IsvalidateMediaFile());
    EXPECT_EQ(bad.getLastError(), OV_DECODER_ERR_FORMAT);
    EXPECT_STRNE(bad.getLastErrorText(), "");
    EXPECT_EQ(bad.GetNextAudioFrame(), nullptr);
    const uint64_t afterReader = OVContainerOpenCount();
    EXPECT_EQ(afterReader, before + 1) << "only the reference above read on this thread";
    EXPECT_EQ(samplesFrom(*copy, 3), referenceAt(path, 5000000, 3));
}

TEST(MediaHead, AFileChangedSinceItsHeadWasReadIsNotAnsweredFromTheOldHead)
{
    const std::string path = song("head-changed", 2);
    const int64_t before = COVDecoder(path.c_str()).GetAudioLength();
    const std::string longer = song("head-changed-longer", 4);
    ASSERT_TRUE(zido::test::writeFile(path, zido::test::readFile(longer)));
    COVDecoder d(path.c_str(), COVDecoder::FromKnownHead{});
    EXPECT_NE(d.GetAudioLength(), before);
    OVWaitForMediaHeads();
    EXPECT_GT(d.GetAudioLength(), 39000000);
}

// A song replaced while the program runs (a copy with the old times
// renamed over it, as cp -p or rsync leave it): the library's decoder of it
// (made from its head, never pulled) answers the new song, and so does
// every copy a mixer takes, made before the replacement or after it, from
// a decoder that read the file or one that did not; what they pull is the
// new song.
TEST(MediaHead, ASongReplacedWhileRunningIsAnsweredAfresh)
{
    const std::string path = song("head-replaced", 10);
    const std::string shorter = song("head-replaced-by", 2);
    COVDecoder reader(path.c_str());
    OVWaitForSoundMeasures();
    COVDecoder held(path.c_str(), COVDecoder::FromKnownHead{});
    ASSERT_NEAR(held.GetAudioLength() / 1e7, 10.0, 0.05);
    std::unique_ptr<IOVDecoderInterface> before(held.Clone());
    ASSERT_TRUE(before->StartDecoder());

    struct stat was;
    ASSERT_EQ(::stat(path.c_str(), &was), 0);
    const timespec times[2] = {was.st_atim, was.st_mtim};
    const std::string temporary = path + ".part";
    std::filesystem::copy_file(shorter, temporary);
    ASSERT_EQ(::utimensat(AT_FDCWD, temporary.c_str(), times, 0), 0);
    ASSERT_EQ(::rename(temporary.c_str(), path.c_str()), 0);

    std::unique_ptr<IOVDecoderInterface> ofReader(reader.Clone());
    std::unique_ptr<IOVDecoderInterface> ofHeld(held.Clone());
    OVWaitForMediaHeads();
    OVWaitForSoundMeasures();
    const int64_t now = COVDecoder(path.c_str()).GetAudioLength();
    ASSERT_NEAR(now / 1e7, 2.0, 0.05);
    EXPECT_EQ(held.GetAudioLength(), now) << "a new drop of the song";
    EXPECT_EQ(COVDecoder(path.c_str(), COVDecoder::FromKnownHead{}).GetAudioLength(), now);
    EXPECT_EQ(ofReader->GetAudioLength(), now);
    EXPECT_EQ(ofHeld->GetAudioLength(), now);
    ASSERT_TRUE(ofReader->StartDecoder());
    const double pulled = samplesFrom(*ofReader, 1000).size() / 2 / 44100.0;
    EXPECT_NEAR(pulled, now / 1e7, 0.03);
    EXPECT_NEAR(samplesFrom(*before, 1000).size() / 2 / 44100.0, pulled, 0.03) << "made before, pulled after";
}

// Without a known head and before the reader got to it, a pull reads the
// head itself (on the pulling thread) rather than giving nothing.
TEST(MediaHead, APullBeforeTheHeadCameReadsItThere)
{
    const std::string path = song("head-pull", 2);
    COVDecoder d(path.c_str(), COVDecoder::FromKnownHead{});
    ASSERT_TRUE(d.StartDecoder());
    EXPECT_EQ(samplesFrom(d, 3), referenceAt(path, 0, 3));
    EXPECT_GT(d.GetAudioLength(), 19000000);
    OVWaitForMediaHeads();
}

} // namespace
