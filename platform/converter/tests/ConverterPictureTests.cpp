// Pictures of their own size, sources that say one thing and do another,
// the rules that turn a context and a source into encoder settings, and the
// rows that put pictures into the encoders' format.
#include "COVVideoEncoder.h"
#include "ConverterFixtures.h"
#include "GuardedBuffer.h"
#include "OVConverterSettings.h"
#include "OVPaddedScale.h"
#include "OVYuvRows.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <thread>

using namespace convfix;

namespace {

// Checks how pictures and sound from awkward sources reach the encoders, and the rules that choose
// the encoder settings. The first tests convert through convertWith(), which returns an empty
// MediaInfo on failure, so callers assert info.ok before they look at pictures. Their sources are
// variants of the fake source that misstate size, length, time stamps or sound format. The
// settings tests mostly call the plan and target functions directly, in that order, since a target
// is resolved from a plan. The last part compares the RGB to YUV rows with libswscale's result.
MediaInfo convertWith(IOVDecoderInterface* source, const COVMuxerContext* context, const char* name)
{
    const std::string path = zido::test::makeTempFolder("pictures") + "/" + name;
    Recorder recorder;
    COVVideoConverter converter(&Recorder::callback, 0, &recorder);
    if (convert(converter, recorder, source, context, path) != OV_CONVERTER_MSG_COMPLETE)
        return {};
    return readMedia(path);
}

// The colours expected in the left and right halves of the misreporting source's pictures.
const QColor kRed(220, 30, 30);
const QColor kBlue(30, 40, 220);

} // namespace

TEST(ConverterPictures, FramesOfAnotherSizeThanReportedAreScaledFromTheirOwnSize)
{
    // A menu page reports 720 x 480 and hands out 352 x 288 pictures.
    MisreportingSource source(timedConfig(2.0, 352, 288), 720, 480);
    // Going by the reported width would step 720 * 4 = 2880 bytes a row through pictures whose
    // rows are 352 * 4 = 1408 bytes long.
    auto dvd = dvdContext(COVDVDMuxerContext::kNormPAL, COVDVDMuxerContext::kAspect4x3);
    const MediaInfo info = convertWith(&source, dvd.get(), "menu.mpg");
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.width, 720);
    EXPECT_EQ(info.height, 576);
    EXPECT_EQ(info.frames, 50);
    // Both halves are checked in all 50 pictures: a wrong row length would shear the picture and
    // mix the two sides.
    for (const Picture& p : info.pictures) {
        ASSERT_TRUE(near(p.left, kRed)) << p.left.name().toStdString();
        ASSERT_TRUE(near(p.right, kBlue)) << p.right.name().toStdString();
    }
}

// Pictures of another size than the encoder's are scaled by swscale, which
// reads whole blocks past a row's end and past the last row: the caller's
// packed picture, ending where a page without access begins, is copied into
// a padded frame first and read within its bytes.
TEST(ConverterPictures, PicturesToScaleAreReadWithinTheirBytes)
{
    // The encoder is driven without a converter, so the test decides exactly where the picture's
    // memory ends.
    COVVideoEncoder encoder;
    OVVideoPlan plan;
    plan.present = true;
    plan.encoder = "mpeg2video";
    OVVideoTarget target;
    target.width = 720;
    target.height = 480;
    std::string error;
    ASSERT_TRUE(encoder.open(plan, target, false, &error)) << error;
    // No entry matches the 720 x 480 target, so each one is scaled, from a single pixel up to
    // larger than the output. All the widths are odd, so no row ends on a block boundary.
    const QSize sizes[] = {{1, 1}, {3, 5}, {33, 17}, {721, 481}, {1279, 719}, {1917, 1081}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        // Rows are packed without padding: 721 x 481 takes 2884 * 481 = 1387204 bytes, and a read
        // past the last one hits the page without access.
        const size_t bytes = size_t(size.width()) * 4 * size.height();
        zido::test::GuardedBuffer pixels(bytes);
        ASSERT_NE(pixels.data(), nullptr);
        // All four bytes are 0xff, so the picture is white whatever the order of the channels.
        for (size_t i = 0; i < bytes; i += 4)
            std::memcpy(pixels.data() + i, "\xff\xff\xff\xff", 4);
        AVFrame* frame = encoder.convert(pixels.data(), size.width() * 4, size.width(), size.height(), &error);
        ASSERT_NE(frame, nullptr) << error;
        // Looks at the bottom right luma sample, which depends on the last source bytes. White is
        // 235 in limited range; 230 leaves room for rounding, while dark padding mixed in by the
        // filter would fall below it.
        EXPECT_GE(frame->data[0][frame->linesize[0] * (frame->height - 1) + frame->width - 1], 230);
        // The converted frame belongs to the caller, so it is freed on each turn.
        av_frame_free(&frame);
    }
}

// With no size in the context, the encoder's size has to come from a picture and not from what the
// source reports, so it is not known until one has been pulled.
TEST(ConverterPictures, OutputAsTheSourceTakesTheSizeOfThePicturesItReallyGets)
{
    MisreportingSource source(timedConfig(1.0, 352, 288), 720, 480);
    auto context = mpeg2Context(); // 0 x 0: as the source
    const MediaInfo info = convertWith(&source, context.get(), "auto.mpg");
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.width, 352);
    EXPECT_EQ(info.height, 288);
}

TEST(ConverterPictures, PicturesChangingSizeMidwayKeepTheirContent)
{
    MisreportingSource source(timedConfig(2.0, 640, 360), 640, 360, 25);
    // The context fixes the output at 640 x 360, so a change in the source must be absorbed by
    // scaling and not by a new output size.
    auto context = mpeg2Context(640, 360, 25, 1);
    const MediaInfo info = convertWith(&source, context.get(), "switch.mpg");
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.frames, 50);
    // Pictures 10 and 40 lie on either side of the middle of the 50, and each must show both
    // colours in their places.
    EXPECT_TRUE(near(info.pictures[10].left, kRed) && near(info.pictures[10].right, kBlue));
    EXPECT_TRUE(near(info.pictures[40].left, kRed) && near(info.pictures[40].right, kBlue));
}

TEST(ConverterPictures, StreamsStopAtTheLengthTheSourceGives)
{
    // The source says 1 s but would go on for 3.
    class LongerThanItSays : public OVFakeSource {
    public:
        using OVFakeSource::OVFakeSource;
        // All three lengths say one second, while the configuration still has 75 pictures to hand
        // out. The converter must cut at 25 and not wait for the source to run dry.
        int64_t GetVideoLength() override { return OV_TICKS_PER_SECOND; }
        int64_t GetAudioLength() override { return OV_TICKS_PER_SECOND; }
        int64_t GetFileLength() override { return OV_TICKS_PER_SECOND; }
    } source(timedConfig(3.0, 320, 240));
    auto context = mpeg2Context();
    const MediaInfo info = convertWith(&source, context.get(), "cut.mpg");
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.frames, 25);
    // An MP2 frame of 1152 samples lasts about 26 ms at 44.1 kHz, so the tolerance allows for
    // roughly two frames of rounding.
    EXPECT_NEAR(info.audioDuration, 1.0, 0.06);
}

TEST(ConverterPictures, PicturesWithoutStampsFollowOneAnother)
{
    // Every picture stamped 0: each still shows for one frame, in order.
    class Unstamped : public OVFakeSource {
    public:
        using OVFakeSource::OVFakeSource;
        // Only the stamp is overwritten; the picture is already painted for its true time, which
        // lets the test tell the order afterwards. The null at the end of the source is passed on.
        COVVideoFrame* GetNextVideoFrame() override
        {
            COVVideoFrame* frame = OVFakeSource::GetNextVideoFrame();
            if (frame)
                frame->SetTimestamp(0);
            return frame;
        }
    } source(timedConfig(3.0, 320, 240));
    auto context = mpeg2Context(320, 240, 25, 1);
    const MediaInfo info = convertWith(&source, context.get(), "unstamped.mpg");
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.frames, 75);
    // At 25 frames/s, pictures 12, 37 and 62 lie at 0.48, 1.48 and 2.48 s, near the middle of a
    // colour. Placed by their stamps alone, all 75 would compete for the first position.
    EXPECT_TRUE(near(info.pictures[12].left, secondColor(0)));
    EXPECT_TRUE(near(info.pictures[37].left, secondColor(1)));
    EXPECT_TRUE(near(info.pictures[62].left, secondColor(2)));
}

TEST(ConverterPictures, ThirtyFramesIntoTwentyFiveDropsByTimeStamp)
{
    OVFakeSourceConfig config = timedConfig(4.0, 320, 240);
    config.frameRate = 30.0;
    // The colour changes with each 30 pictures, to match the 30 frames/s set above: index 29 still
    // belongs to second 0, index 30 opens second 1.
    config.paint = [](COVVideoFrame& frame, int64_t index) {
        const QColor c = secondColor(static_cast<int>(index / 30));
        frame.ImageView().fill(c);
    };
    OVFakeSource source(config);
    auto context = mpeg2Context(320, 240, 25, 1);
    const MediaInfo info = convertWith(&source, context.get(), "drop.mpg");
    ASSERT_TRUE(info.ok);
    // 120 pictures go in and 100 come out, so one in six is dropped and the length stays 4 s.
    EXPECT_EQ(info.frames, 100);
    EXPECT_TRUE(near(info.pictures[37].left, secondColor(1))); // 1.48 s
    EXPECT_TRUE(near(info.pictures[62].left, secondColor(2))); // 2.48 s
}

TEST(ConverterSound, SoundOfAnotherRateFormatAndChannelCountIsResampled)
{
    // 22 050 Hz mono 8-bit: a 500 Hz tone must stay 500 Hz in 48 kHz stereo AC-3.
    class LowRateSound : public OVFakeSource {
    public:
        using OVFakeSource::OVFakeSource;
        // Hands out the same member frame on each call, so its samples last only until the next
        // call and the source keeps ownership.
        COVAudioFrame* GetNextAudioFrame() override
        {
            // The end is tested once per block of 1024: 43 blocks are 44032 samples, still short
            // of 44100, so a 44th runs to 45056. The excess of about 43 ms stays within the
            // tolerance on the length.
            if (m_next >= 22050 * 2)
                return nullptr;
            m_sound.SetDecodeFormat(22050, OV_SAMPLE_FMT_U8, 1);
            m_sound.SetDecodeDataSize(1024);
            // Format and size are set before the pointer is fetched, as they decide what the
            // buffer has to hold.
            unsigned char* p = m_sound.GetDataPointer();
            // Silence is 128 in unsigned 8-bit sound. An amplitude of 60 keeps the samples between
            // 68 and 188, so nothing clips.
            for (int i = 0; i < 1024; ++i, ++m_next)
                p[i] = static_cast<unsigned char>(128 + std::lround(60 * std::sin(2 * std::numbers::pi * 500.0 * m_next / 22050)));
            m_sound.SetTimestamp(m_next * OV_TICKS_PER_SECOND / 22050);
            return &m_sound;
        }
        bool StartDecoder() override
        {
            // Rewinds this class's own position along with the base's; without it a second start
            // would carry on where the first had ended.
            m_next = 0;
            return OVFakeSource::StartDecoder();
        }

    private:
        COVAudioFrame m_sound;
        int64_t m_next = 0;
    } source(timedConfig(2.0, 320, 240));
    auto dvd = dvdContext(COVDVDMuxerContext::kNormPAL, COVDVDMuxerContext::kAspect4x3);
    const MediaInfo info = convertWith(&source, dvd.get(), "lowrate.mpg");
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_NEAR(info.audioDuration, 2.0, 0.1);
    // If the samples were taken as 48 kHz without conversion, the tone would come out near 1088
    // Hz.
    EXPECT_NEAR(info.toneHz, 500.0, 6.0);
}

// ---- the rules, without encoding -------------------------------------------

TEST(ConverterSettings, DvdTargetFollowsNormAndAspectWhateverTheSource)
{
    struct Case {
        int norm, aspect;
        int height;
        // The sample aspect turns the stored size into the display shape: 720/576 * 64/45 and
        // 720/480 * 32/27 both give 16/9.
        AVRational rate, sar;
        int gop;
    } cases[] = {
        {COVDVDMuxerContext::kNormPAL, COVDVDMuxerContext::kAspect16x9, 576, {25, 1}, {64, 45}, 15},
        {COVDVDMuxerContext::kNormPAL, COVDVDMuxerContext::kAspect4x3, 576, {25, 1}, {16, 15}, 15},
        {COVDVDMuxerContext::kNormNTSC, COVDVDMuxerContext::kAspect16x9, 480, {30000, 1001}, {32, 27}, 18},
        {COVDVDMuxerContext::kNormNTSC, COVDVDMuxerContext::kAspect4x3, 480, {30000, 1001}, {8, 9}, 18},
    };
    for (const Case& c : cases) {
        auto context = dvdContext(c.norm, c.aspect);
        OVOutputPlan plan;
        std::string error;
        ASSERT_TRUE(OVReadOutputPlan(context.get(), &plan, &error)) << error;
        EXPECT_TRUE(plan.dvd);
        EXPECT_EQ(plan.muxer, "dvd");
        EXPECT_EQ(OVResolveAudioRate(plan), 48000);
        OVSourceInfo source;
        // Size and rate match none of the rows, so a value carried over from the source would show
        // at once.
        source.width = 1920;
        source.height = 1080;
        source.frameRate = av_make_q(30, 1);
        OVVideoTarget t;
        ASSERT_TRUE(OVResolveVideoTarget(plan, source, 1920, 1080, av_make_q(1, 1), &t, &error));
        EXPECT_EQ(t.width, 720);
        EXPECT_EQ(t.height, c.height);
        // av_cmp_q() returns 0 for equal values, so the fractions need not be written alike.
        EXPECT_EQ(av_cmp_q(t.frameRate, c.rate), 0);
        EXPECT_EQ(av_cmp_q(t.sampleAspect, c.sar), 0) << t.sampleAspect.num << "/" << t.sampleAspect.den;
        EXPECT_EQ(t.gopSize, c.gop);
        EXPECT_EQ(t.maxBFrames, 2);
        EXPECT_EQ(t.bitRate, 6000000);
        EXPECT_EQ(t.maxRate, OV_DVD_MAX_VIDEO_RATE);
        EXPECT_EQ(t.bufferSize, OV_DVD_VBV_BUFFER_BITS);
    }
}

TEST(ConverterSettings, PlainOutputKeepsThePictureShapeAndTakesTheSourceRateWhenUnset)
{
    auto context = mpeg2Context(1280, 720);
    OVOutputPlan plan;
    ASSERT_TRUE(OVReadOutputPlan(context.get(), &plan, nullptr));
    OVSourceInfo source;
    // The context sets a size but no rate, so this is the only place the 25 can come from.
    source.frameRate = av_make_q(25, 1);
    OVVideoTarget t;
    // 720 x 480 square-pixel pictures (3:2) shown 3:2 in 1280 x 720 (narrower pixels).
    ASSERT_TRUE(OVResolveVideoTarget(plan, source, 720, 480, av_make_q(0, 0), &t, nullptr));
    EXPECT_EQ(t.width, 1280);
    EXPECT_EQ(t.height, 720);
    EXPECT_EQ(av_cmp_q(t.frameRate, av_make_q(25, 1)), 0);
    // Sample aspect times stored shape must give the display shape back: 27/32 * 16/9 = 3/2. A
    // sample aspect of 0/0 in the call above means unknown and is taken as square.
    EXPECT_EQ(av_cmp_q(av_mul_q(t.sampleAspect, av_make_q(1280, 720)), av_make_q(3, 2)), 0);

    // As the source: odd sizes become even for 4:2:0.
    auto automatic = mpeg2Context();
    // The plan and the target are used again, so what the first case left in them must be
    // overwritten.
    ASSERT_TRUE(OVReadOutputPlan(automatic.get(), &plan, nullptr));
    ASSERT_TRUE(OVResolveVideoTarget(plan, source, 721, 479, av_make_q(0, 0), &t, nullptr));
    // Odd sides are rounded down, 721 to 720 and 479 to 478, and the sample aspect stays 1:1 in
    // spite of the lost row and column.
    EXPECT_EQ(t.width, 720);
    EXPECT_EQ(t.height, 478);
    EXPECT_EQ(av_cmp_q(t.sampleAspect, av_make_q(1, 1)), 0);
}

TEST(ConverterSettings, PlansRefuseWhatCannotBeWritten)
{
    OVOutputPlan plan;
    std::string error;
    EXPECT_FALSE(OVReadOutputPlan(nullptr, &plan, &error));
    EXPECT_FALSE(error.empty());
    // A known container with no stream at all is refused as well.
    COVMuxerContext empty(OV_MUXER_ID_MP4);
    EXPECT_FALSE(OVReadOutputPlan(&empty, &plan, &error));
    COVMuxerContext audioIdInVideoSlot(OV_MUXER_ID_MP4);
    // A valid codec id in the wrong slot: the plan must check the kind of codec, not just whether
    // the id is known.
    audioIdInVideoSlot.addVideoEncodeContext(new COVEncodecContext(OV_CODEC_ID_AAC));
    audioIdInVideoSlot.setDefaultVideoEncodec(0);
    EXPECT_FALSE(OVReadOutputPlan(&audioIdInVideoSlot, &plan, &error));
}

TEST(ConverterSettings, EstimateFollowsBitRatesAndLength)
{
    OVFakeSource source(timedConfig(6.0));
    auto dvd = dvdContext(COVDVDMuxerContext::kNormPAL, COVDVDMuxerContext::kAspect16x9);
    // Nothing is started in this test, so the converter can do without a callback and a recorder.
    COVVideoConverter converter(nullptr, 0, nullptr);
    EXPECT_EQ(converter.estimateOutFileSize(), 0); // nothing to go by yet
    converter.setMuxerContext(dvd.get());
    converter.addMergeDecoder(&source);
    // (6 000 000 + 192 000) bit/s for 6 s, plus a little for the container.
    const double expected = (6000000.0 + 192000.0) * 6.0 / 8.0;
    // The rates give 6192000 * 6 / 8 = 4644000 bytes; the margin of 5 per cent, about 232000
    // bytes, is for the container.
    EXPECT_NEAR(static_cast<double>(converter.estimateOutFileSize()), expected, expected * 0.05);

    // Constant quality: more for a higher step.
    auto mp4 = mp4Context();
    OVOutputPlan plan;
    ASSERT_TRUE(OVReadOutputPlan(mp4.get(), &plan, nullptr));
    const OVSourceInfo info = OVReadSourceInfo(&source);
    // Quality is changed in the plan itself while the source stays the same, so the two estimates
    // differ by that step alone.
    plan.video.quality = 1;
    const int64_t low = OVEstimateOutputBytes(plan, info);
    plan.video.quality = 4;
    EXPECT_GT(OVEstimateOutputBytes(plan, info), low);
    EXPECT_GT(low, 0);
}

TEST(ConverterSettings, H264LooksAheadLessAndSlicesItsPicturesOnlyWhenItsFramesAreLarge)
{
    struct Case {
        int width, height, cores;
        bool sliced;
        // -1 leaves the encoder's own look-ahead in place.
        int lookahead;
    };
    // Standard definition keeps the encoder's own threads and look-ahead on
    // common machines, so those exports are as fast as before; from 720p on,
    // or with very many frame threads, the encoder's pictures would take
    // hundreds of MB.
    const Case cases[] = {
        {720, 480, 8, false, -1},  {720, 576, 8, false, -1},  {720, 480, 32, true, 40}, {1280, 720, 8, true, 38},
        {1920, 1080, 8, true, 8}, {1920, 1080, 1, true, 8}, {3840, 2160, 16, true, 8},
        {0, 0, 8, false, -1},
    };
    // Either cause is enough for slicing: 1920 x 1080 is sliced even on one core, and 720 x 480
    // only once there are 32. Slicing does not by itself mean a short look-ahead, as that 32-core
    // case keeps 40. An unknown size of 0 x 0 leaves the encoder's choices alone.
    for (const Case& c : cases) {
        const OVH264Threading t = OVH264ThreadingFor(c.width, c.height, c.cores);
        EXPECT_EQ(t.sliced, c.sliced) << c.width << "x" << c.height << " on " << c.cores;
        EXPECT_EQ(t.lookahead, c.lookahead) << c.width << "x" << c.height << " on " << c.cores;
    }
}

TEST(ConverterSettings, H264OpensWithTheChosenThreadingAndItsStreamDecodesToTheSource)
{
    struct Case {
        int width, height, bitRate;
    };
    // One size that is sliced on any number of cores and one that usually is not, so both ways of
    // opening the encoder get a real conversion.
    for (const Case& c : {Case{1920, 1080, 8000000}, Case{720, 480, 2500000}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string path = zido::test::makeTempFolder("threading") + "/out.mp4";
        OVFakeSource source(timedConfig(2.0, c.width, c.height));
        auto context = h264Context(c.width, c.height, c.bitRate);
        Recorder recorder;
        COVVideoConverter converter(&Recorder::callback, 0, &recorder);
        ASSERT_EQ(convert(converter, recorder, &source, context.get(), path), OV_CONVERTER_MSG_COMPLETE)
            << converter.getLastError();

        // What the encoder says it opened with, from the stream itself.
        const std::map<std::string, std::string> opened = x264Options(path);
        // The expectation is worked out from this machine's core count and not fixed, so the test
        // holds on small and large machines alike.
        const OVH264Threading chosen =
            OVH264ThreadingFor(c.width, c.height, static_cast<int>(std::thread::hardware_concurrency()));
        // at() throws when the stream does not name the option, which fails the test instead of
        // comparing with an empty string.
        EXPECT_EQ(opened.at("sliced_threads"), chosen.sliced ? "1" : "0");
        // A choice of -1 shows up in the stream as 40, the encoder's own default.
        EXPECT_EQ(opened.at("rc_lookahead"), std::to_string(chosen.lookahead < 0 ? 40 : chosen.lookahead));
        // The stated settings stay: the bit rate and the encoder's usual analysis.
        EXPECT_EQ(opened.at("bitrate"), std::to_string(c.bitRate / 1000));
        EXPECT_EQ(opened.at("rc"), "abr");
        EXPECT_EQ(opened.at("ref"), "3");
        EXPECT_EQ(opened.at("bframes"), "3");
        EXPECT_EQ(opened.at("mbtree"), "1");

        const MediaInfo info = readMedia(path);
        ASSERT_TRUE(info.ok) << info.error;
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.frames, 50);
        for (size_t i = 0; i < info.pictures.size(); ++i) {
            const double t = static_cast<double>(i) / 25.0;
            // Pictures close to a colour change are skipped. At 25 frames/s that leaves out 0, 1
            // and 24 of each second (0.00, 0.04 and 0.96 s) and checks 2 to 23.
            if (t - std::floor(t) < 0.05 || t - std::floor(t) > 0.95)
                continue;
            ASSERT_TRUE(near(info.pictures[i].left, secondColor(static_cast<int>(t))))
                << "picture " << i << " is " << info.pictures[i].left.name().toStdString();
        }
    }
}

// ---- the conversion rows ---------------------------------------------------

namespace {

// A 4:2:0 picture in three packed planes, without padding at the row ends. The halves in the
// chroma planes are exact only for even sides: 18 x 16 has rows of 18, 9 and 9 bytes and 8 chroma
// rows.
struct YuvPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> planes[3];
    int lineSize(int plane) const { return plane == 0 ? width : width / 2; }
};

// libswscale's bicubic conversion, as the converter set it up before our rows.
YuvPicture swscaleYuv(const std::vector<uint8_t>& rgbx, int width, int height, bool bt709)
{
    YuvPicture out{width, height, {}};
    // Source and destination have the same size, so only the format changes. The chroma planes are
    // still filtered down to half size, which is where the bicubic kernel matters.
    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_RGB0, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                     nullptr, nullptr, nullptr);
    // Returns with empty planes, which the test notices when it compares the sizes.
    if (!sws)
        return out;
    // The 1 marks the RGB side as full range and the first 0 the YUV side as limited range. The
    // second 0 is the brightness, and 1 << 16 is 1.0 in fixed point for contrast and saturation.
    sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601), 0, 0, 1 << 16, 1 << 16);
    for (int p = 0; p < 3; ++p)
        out.planes[p].resize(static_cast<size_t>(out.lineSize(p)) * (p ? height / 2 : height));
    const uint8_t* src[1] = {rgbx.data()};
    const int srcStride[1] = {width * 4};
    uint8_t* dst[3] = {out.planes[0].data(), out.planes[1].data(), out.planes[2].data()};
    const int dstStride[3] = {out.lineSize(0), out.lineSize(1), out.lineSize(2)};
    ovav::PaddedScale padded; // the planes above are packed
    padded.run(sws, src, srcStride, height, AV_PIX_FMT_YUV420P, width, height, dst, dstStride);
    sws_freeContext(sws);
    return out;
}

YuvPicture ourYuv(const std::vector<uint8_t>& rgbx, int width, int height, bool bt709, int bands)
{
    YuvPicture out{width, height, {}};
    for (int p = 0; p < 3; ++p)
        out.planes[p].assign(static_cast<size_t>(out.lineSize(p)) * (p ? height / 2 : height), 0);
    const OVYuvPlanes planes{{out.planes[0].data(), out.planes[1].data(), out.planes[2].data()},
                             {out.lineSize(0), out.lineSize(1), out.lineSize(2)}};
    // The ranges count pairs of luma rows, each with one chroma row. A band ends where the next
    // begins, so there is neither gap nor overlap: 288 pairs in 5 bands split at 57, 115, 172 and
    // 230.
    const int rows = height / 2;
    for (int b = 0; b < bands; ++b)
        OVRgbxToYuv420Rows(rgbx.data(), width * 4, width, height, bt709 ? OVYuvMatrix::BT709 : OVYuvMatrix::BT601,
                           planes, rows * b / bands, rows * (b + 1) / bands);
    return out;
}

} // namespace

TEST(ConverterYuvRows, AgreeWithSwscaleWithinRoundingAndWhateverTheBands)
{
    using Paint = std::function<void(uint8_t* pixel, int x, int y, int width, int height)>;
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const struct {
        const char* name;
        Paint paint;
    } pictures[] = {
        {"noise", [&](uint8_t* p, int, int, int, int) {
             for (int c = 0; c < 3; ++c)
                 p[c] = static_cast<uint8_t>(random());
         }},
        {"gradients", [](uint8_t* p, int x, int y, int w, int h) {
             p[0] = static_cast<uint8_t>(x * 255 / w);
             p[1] = static_cast<uint8_t>(y * 255 / h);
             p[2] = static_cast<uint8_t>((x + y) * 255 / (w + h));
         }},
        // Saturated colours with hard edges, where the filter's lobes overshoot.
        {"edges", [](uint8_t* p, int x, int y, int w, int) {
             // Tiles of 7 x 5 pixels share no factor with power-of-two block widths, so the edges
             // fall at changing places within a block.
             const bool on = (x / 7 + y / 5) % 2 != 0;
             p[0] = on ? 255 : 0;
             p[1] = on ? 0 : 255;
             p[2] = x < w / 2 ? 255 : 0;
         }},
    };
    // The last two sizes are close to the smallest that OVYuv420Fits() accepts, where much of each
    // row lies near a border. With 8 row pairs in 5 bands, some bands of 18 x 16 are a single
    // pair.
    const struct {
        int width, height;
        bool bt709;
    } sizes[] = {{720, 576, false}, {720, 480, false}, {1920, 1080, true}, {18, 16, false}, {16, 20, true}};
    for (const auto& size : sizes)
        for (const auto& picture : pictures) {
            SCOPED_TRACE(std::string(picture.name) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
            // The painters write three bytes per pixel, so the fourth keeps 0xff; it must not
            // affect either result.
            std::vector<uint8_t> rgbx(static_cast<size_t>(size.width) * size.height * 4, 0xff);
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    picture.paint(&rgbx[(static_cast<size_t>(y) * size.width + x) * 4], x, y, size.width, size.height);
            const YuvPicture theirs = swscaleYuv(rgbx, size.width, size.height, size.bt709);
            const YuvPicture whole = ourYuv(rgbx, size.width, size.height, size.bt709, 1);
            const YuvPicture banded = ourYuv(rgbx, size.width, size.height, size.bt709, 5);
            for (int p = 0; p < 3; ++p) {
                // Has to stop the test when it fails, since the loop below reads both planes by
                // the same index.
                ASSERT_EQ(theirs.planes[p].size(), whole.planes[p].size());
                int worst = 0;
                for (size_t i = 0; i < whole.planes[p].size(); ++i)
                    worst = std::max(worst, std::abs(whole.planes[p][i] - theirs.planes[p][i]));
                // The two may round differently, so a difference of 1 is allowed.
                EXPECT_LE(worst, 1) << "plane " << p;
                // No tolerance here: a row's result must not depend on the band it was converted
                // in, including rows next to a band limit, whose filter reaches into the
                // neighbouring band's source rows.
                EXPECT_EQ(banded.planes[p], whole.planes[p]) << "plane " << p;
            }
        }
    // Odd sides and pictures smaller than the filter stay with libswscale.
    EXPECT_TRUE(OVYuv420Fits(16, 16));
    // An odd side in either direction is refused, since chroma at half size would not cover it,
    // and 14 rows are too few although 16 columns are enough.
    EXPECT_FALSE(OVYuv420Fits(720, 575));
    EXPECT_FALSE(OVYuv420Fits(719, 576));
    EXPECT_FALSE(OVYuv420Fits(16, 14));
}
