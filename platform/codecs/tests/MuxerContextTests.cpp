// Encoder and muxer contexts: deep copies, "none" indices, quality coupling,
// the id table and the DVD context.
#include "OVCodecs/COVDVDMuxerContext.h"
#include "OVCodecs/COVMuxerContext.h"
#include "OVCodecs/OVCodecTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

// Checks the encoder and muxer settings objects without encoding anything: copying and ownership,
// the rule that an index outside its list turns into -1, the link between quality and bitrate, the
// id lookup and the DVD presets. Small builders make list entries and a complete MP4 context whose
// muxer owns its encoders; the tests then change one object and read back both it and the one it
// came from. Entries have to be added before an index selects one, because a selection is checked
// against the list as it stands.
OVElement element(int value)
{
    OVElement e;
    e.value = value;
    std::snprintf(e.name, sizeof e.name, "%d bps", value);
    return e;
}

// The pair is a picture size here, width first. snprintf cuts a label too long for the array and
// still ends it with a null.
OVRational rational(int first, int second, const char* name)
{
    OVRational r;
    r.first = first;
    r.second = second;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    return r;
}

// The caller owns the result. Tests rely on its selections: resolution 0 (720x480), bitrate 1
// (2000000), and one video and one audio encoder, each at index 0.
COVMuxerContext* makeMp4()
{
    auto* muxer = new COVMuxerContext(OV_MUXER_ID_MP4, 1, 7);
    muxer->setDesci("H.264 with AAC");
    auto* video = new COVEncodecContext(OV_CODEC_ID_H264);
    video->addSupportResolution(rational(720, 480, "720x480"));
    video->addSupportResolution(rational(1280, 720, "1280x720"));
    video->setDefaultResolution(0);
    video->addSupportBitrate(element(1000000));
    video->addSupportBitrate(element(2000000));
    video->setDefaultBitrate(1);
    // The muxer takes over the encoder here, so this function never deletes it.
    muxer->addVideoEncodeContext(video);
    auto* audio = new COVEncodecContext(OV_CODEC_ID_AAC);
    audio->addSupportSamplerate(element(44100));
    audio->setDefaultSamplerate(0);
    muxer->addAudioEncodeContext(audio);
    muxer->setDefaultVideoEncodec(0);
    muxer->setDefaultAudioEncodec(0);
    return muxer;
}

} // namespace

TEST(MuxerContext, CopyIsDeepAndLeavesTheOriginalAlone)
{
    COVMuxerContext* original = makeMp4();
    auto* copy = new COVMuxerContext(*original);

    ASSERT_EQ(copy->getSupportVideoCodecCount(), 1);
    // The same address in both would have two muxers deleting one encoder. The copied encoder must
    // also name the copy as its owner, not the original.
    ASSERT_NE(copy->getVideoCodec(0), original->getVideoCodec(0));
    EXPECT_EQ(copy->getVideoCodec(0)->getOwner(), copy);
    EXPECT_EQ(copy->getFormatID(), 7u);
    EXPECT_STREQ(copy->getDesci(), "H.264 with AAC");

    copy->getVideoCodec(0)->setUsedResolution(1);
    // Quality 0 picks the lowest rate, so the copy's bitrate moves from index 1 to 0, while the
    // original must still answer 1 below.
    copy->getVideoCodec(0)->setCodecQuality(0);
    copy->setUsedAudioCodec(-1);
    copy->setDesci("changed");
    copy->addVideoEncodeContext(new COVEncodecContext(OV_CODEC_ID_MPEG4));

    EXPECT_EQ(original->getVideoCodec(0)->getUsedResolutionIndex(), 0);
    EXPECT_EQ(original->getVideoCodec(0)->getUsedBitrateIndex(), 1);
    EXPECT_EQ(original->getUsedAudioCodecIndex(), 0);
    EXPECT_EQ(original->getSupportVideoCodecCount(), 1);
    EXPECT_STREQ(original->getDesci(), "H.264 with AAC");

    // The copy outlives its source.
    delete original;
    // Index 1, chosen above, is 1280x720. Reading it after the source is gone shows that the copy
    // holds a resolution list of its own.
    EXPECT_EQ(copy->getVideoCodec(0)->getUsedResolution()->first, 1280);
    delete copy;
}

TEST(MuxerContext, ReaddingAHeldEncoderKeepsItOnce)
{
    COVMuxerContext* muxer = makeMp4();
    COVEncodecContext* video = muxer->getUsedVideoCodec();
    EXPECT_TRUE(muxer->addVideoEncodeContext(video));
    EXPECT_EQ(muxer->getSupportVideoCodecCount(), 1);
    // A video encoder is refused by the audio list; the count of 1 is the AAC encoder from
    // makeMp4.
    EXPECT_FALSE(muxer->addAudioEncodeContext(video));
    EXPECT_EQ(muxer->getSupportAudioCodecCount(), 1);
    EXPECT_FALSE(muxer->addVideoEncodeContext(nullptr));
    delete muxer; // deletes the encoder once
}

TEST(MuxerContext, IndexOutsideItsListMeansNone)
{
    COVEncodecContext enc(OV_CODEC_ID_AAC);
    enc.addSupportSampleFormat(OV_SAMPLE_FMT_S16);
    enc.setDefaultSampleFormat(1); // "24,16" with default "16": only one entry was added
    EXPECT_EQ(enc.getDefaultSampleFormatIndex(), -1);
    // A sample format is a plain number, so "none" is -1 here, where the channel and codec getters
    // answer null.
    EXPECT_EQ(enc.getUsedSampleFormat(), -1);

    struct Case {
        int index;
        int expected;
    };
    // The list gets one entry, so only 0 is valid and 1 is the first index past the end. Each case
    // uses a fresh encoder, so no earlier selection can show through.
    for (const Case c : {Case{0, 0}, Case{1, -1}, Case{-1, -1}, Case{-7, -1}, Case{1000, -1}}) {
        COVEncodecContext e(OV_CODEC_ID_AAC);
        e.addSupportChannel(element(2));
        e.setUsedChannel(c.index);
        EXPECT_EQ(e.getUsedChannelIndex(), c.expected) << c.index;
        EXPECT_EQ(e.getUsedChannel() != nullptr, c.expected == 0) << c.index;
        // This takes the raw index rather than the stored selection, so it needs a range check of
        // its own.
        EXPECT_EQ(e.getChannelName(c.index) != nullptr, c.expected == 0) << c.index;
    }

    COVMuxerContext muxer(OV_MUXER_ID_MP3);
    // With no encoder added, every index is outside the list.
    muxer.setDefaultAudioEncodec(3);
    EXPECT_EQ(muxer.getUsedAudioCodecIndex(), -1);
    EXPECT_EQ(muxer.getUsedAudioCodec(), nullptr);
    EXPECT_EQ(muxer.getAudioCodec(0), nullptr);
}

TEST(MuxerContext, QualityAndBitrateMoveTogether)
{
    COVEncodecContext enc(OV_CODEC_ID_MP3);
    // Not in order of value: the steps follow the values, not the list.
    for (int v : {128000, 64000, 320000, 192000, 256000})
        enc.addSupportBitrate(element(v));
    enc.setDefaultBitrate(0);
    // 128000 comes first in the list but is the second lowest of the five rates, hence step 1.
    EXPECT_EQ(enc.getCodecQuality(), 1);

    struct Case {
        int quality;
        int bitrate;
    };
    for (const Case c : {Case{0, 64000}, Case{1, 128000}, Case{2, 192000}, Case{3, 256000}, Case{4, 320000}}) {
        ASSERT_TRUE(enc.setCodecQuality(c.quality));
        EXPECT_EQ(enc.getUsedBitrate()->value, c.bitrate) << c.quality;
    }
    enc.setUsedBitrate(3); // 192000
    EXPECT_EQ(enc.getCodecQuality(), 2);
    // The steps run from 0 to 4. A refused step must leave both the quality and the bitrate as
    // they were.
    EXPECT_FALSE(enc.setCodecQuality(5));
    EXPECT_FALSE(enc.setCodecQuality(-1));
    EXPECT_EQ(enc.getCodecQuality(), 2);
    EXPECT_EQ(enc.getUsedBitrateIndex(), 3);

    COVEncodecContext three(OV_CODEC_ID_AAC);
    for (int v : {96000, 128000, 160000})
        three.addSupportBitrate(element(v));
    // Three rates share the five steps: step 4 gives the highest, step 2 the middle one, and
    // choosing the lowest rate gives step 0 back.
    three.setCodecQuality(4);
    EXPECT_EQ(three.getUsedBitrate()->value, 160000);
    three.setCodecQuality(2);
    EXPECT_EQ(three.getUsedBitrate()->value, 128000);
    three.setUsedBitrate(0);
    EXPECT_EQ(three.getCodecQuality(), 0);

    COVEncodecContext none(OV_CODEC_ID_FLAC);
    // Without bitrates there is nothing to move, yet the quality is still accepted and remembered.
    EXPECT_TRUE(none.setCodecQuality(3));
    EXPECT_EQ(none.getCodecQuality(), 3);
    EXPECT_EQ(none.getUsedBitrate(), nullptr);
}

TEST(CodecTable, EveryIdNamesAnEncoderOrMuxerOfItsKind)
{
    for (int i = 0; const OVCodecInfo* info = OVCodecInfoAt(i); ++i) {
        // Comparing addresses also catches a duplicate id, since a lookup can return only one of
        // the two entries.
        EXPECT_EQ(OVFindCodecInfo(info->id), info);
        EXPECT_TRUE(OVIsCodecSupported(info->id)) << info->encoder;
        EXPECT_NE(info->kind, OV_MEDIA_UNKNOWN);
    }
    for (int i = 0; const OVMuxerInfo* info = OVMuxerInfoAt(i); ++i) {
        EXPECT_EQ(OVFindMuxerInfo(info->id), info);
        EXPECT_TRUE(OVIsMuxerSupported(info->id)) << info->muxer;
        EXPECT_EQ(info->extension[0], '.');
    }
    for (int unknown : {0, -1, 99, 100000}) {
        EXPECT_FALSE(OVIsCodecSupported(unknown));
        EXPECT_FALSE(OVIsMuxerSupported(unknown));
        EXPECT_EQ(OVGetEncoderName(unknown), nullptr);
    }
    COVEncodecContext unknown(4242);
    EXPECT_FALSE(unknown.isSupported());
    // A context with an unknown id answers empty text, whereas the table function above answers
    // null.
    EXPECT_STREQ(unknown.getCodecName(), "");
    COVMuxerContext mp3(OV_MUXER_ID_MP3);
    EXPECT_STREQ(mp3.getMuxerExtension(), ".mp3");
    EXPECT_STREQ(COVMuxerContext(4242).getMuxerExtension(), "");
}

TEST(DVDMuxerContext, NormPicksSizeAndRateAspectIsKept)
{
    COVDVDMuxerContext dvd;
    EXPECT_STREQ(dvd.getMuxerExtension(), ".mpg");
    ASSERT_NE(dvd.getUsedAudioCodec(), nullptr);
    EXPECT_EQ(dvd.getUsedAudioCodec()->getCodecID(), OV_CODEC_ID_AC3);
    EXPECT_EQ(dvd.getUsedAudioCodec()->getUsedSamplerate()->value, 48000);

    struct Case {
        int norm;
        int height;
        int rateNum;
        int rateDen;
    };
    // NTSC comes last on purpose: the checks after the loop expect it to be the norm in use. Its
    // rate is 30000/1001, about 29.97 frames per second.
    for (const Case c : {Case{COVDVDMuxerContext::kNormPAL, 576, 25, 1}, Case{COVDVDMuxerContext::kNormNTSC, 480, 30000, 1001}}) {
        ASSERT_TRUE(dvd.setUsedNorm(c.norm));
        const COVEncodecContext* video = dvd.getUsedVideoCodec();
        EXPECT_EQ(video->getUsedResolution()->first, 720);
        EXPECT_EQ(video->getUsedResolution()->second, c.height);
        EXPECT_EQ(video->getUsedFramerate()->first, c.rateNum);
        EXPECT_EQ(video->getUsedFramerate()->second, c.rateDen);
    }
    // A refused norm changes nothing, so NTSC stays; the aspect and audio setters below keep the
    // same rule.
    EXPECT_FALSE(dvd.setUsedNorm(2));
    EXPECT_EQ(dvd.getUsedNorm(), COVDVDMuxerContext::kNormNTSC);

    ASSERT_TRUE(dvd.setUsedPixAspect(COVDVDMuxerContext::kAspect4x3));
    EXPECT_EQ(dvd.getUsedDisplayAspect().first, 4);
    EXPECT_EQ(dvd.getUsedDisplayAspect().second, 3);
    EXPECT_FALSE(dvd.setUsedPixAspect(7));
    EXPECT_EQ(dvd.getUsedPixAspect(), COVDVDMuxerContext::kAspect4x3);
    EXPECT_TRUE(dvd.setUsedAudioCodecs(0));
    EXPECT_FALSE(dvd.setUsedAudioCodecs(1));
    EXPECT_EQ(dvd.getUsedAudioCodecIndex(), 0);

    COVDVDMuxerContext copy(dvd);
    // Switching the copy to PAL must leave the source at 480 lines, and must not reset the aspect
    // the copy took over.
    copy.setUsedNorm(COVDVDMuxerContext::kNormPAL);
    EXPECT_EQ(dvd.getUsedVideoCodec()->getUsedResolution()->second, 480);
    EXPECT_EQ(copy.getUsedPixAspect(), COVDVDMuxerContext::kAspect4x3);
}
