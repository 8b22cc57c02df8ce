// What the converter writes, read back with FFmpeg: each output kind, frame
// rate conversion by time stamp, resampling, pictures of their own size.
#include "ConverterFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace convfix;

namespace {

struct FormatCase {
    const char* name;
    std::function<std::unique_ptr<COVMuxerContext>()> context;
    const char* extension;
    const char* videoCodec;
    const char* audioCodec;
    int width, height;
    double frameRate;
    int frames;         // expected pictures from a 6 s source
    int sampleRate;
    double displayAspect;
};

const FormatCase kFormats[] = {
    {"Mpeg2ProgramStream", [] { return mpeg2Context(); }, ".mpg", "mpeg2video", "mp2", 720, 480, 25.0, 150, 44100,
     1.5},
    {"H264InMp4", [] { return mp4Context(); }, ".mp4", "h264", "aac", 720, 480, 25.0, 150, 44100, 1.5},
    // 25 frames/s pictures on the PAL grid one for one, 44.1 kHz sound into 48 kHz AC-3.
    {"DvdPal16x9", [] { return std::unique_ptr<COVMuxerContext>(dvdContext(COVDVDMuxerContext::kNormPAL, COVDVDMuxerContext::kAspect16x9)); },
     ".mpg", "mpeg2video", "ac3", 720, 576, 25.0, 150, 48000, 16.0 / 9.0},
    // 25 frames/s pictures placed on the 29.97 grid by their time stamps: 6 s is 180 frames.
    {"DvdNtsc4x3", [] { return std::unique_ptr<COVMuxerContext>(dvdContext(COVDVDMuxerContext::kNormNTSC, COVDVDMuxerContext::kAspect4x3)); },
     ".mpg", "mpeg2video", "ac3", 720, 480, 30000.0 / 1001.0, 180, 48000, 4.0 / 3.0},
};

class ConverterFormats : public ::testing::TestWithParam<FormatCase> {};

} // namespace

TEST_P(ConverterFormats, ReadBackHasTheLengthPicturesAndSoundOfTheSource)
{
    const FormatCase& c = GetParam();
    const std::string folder = zido::test::makeTempFolder("formats");
    const std::string path = folder + "/out" + c.extension;
    OVFakeSource source(timedConfig(6.0));
    auto context = c.context();
    Recorder recorder;
    COVVideoConverter converter(&Recorder::callback, 7, &recorder);
    ASSERT_EQ(convert(converter, recorder, &source, context.get(), path), OV_CONVERTER_MSG_COMPLETE)
        << converter.getLastError();
    EXPECT_EQ(converter.getConverterState(), OV_CONVERTER_STATE_FINISHED);

    const MediaInfo info = readMedia(path);
    ASSERT_TRUE(info.ok) << info.error;
    ASSERT_TRUE(info.hasVideo);
    EXPECT_EQ(info.videoCodec, c.videoCodec);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_NEAR(info.frameRate, c.frameRate, 0.001);
    EXPECT_NEAR(info.displayAspect, c.displayAspect, 0.01);
    EXPECT_EQ(info.frames, c.frames);
    EXPECT_LE(std::abs(info.videoDuration - 6.0), 1.0 / c.frameRate);

    ASSERT_TRUE(info.hasAudio);
    EXPECT_EQ(info.audioCodec, c.audioCodec);
    EXPECT_EQ(info.sampleRate, c.sampleRate);
    EXPECT_EQ(info.channels, 2);
    EXPECT_NEAR(info.audioDuration, 6.0, 0.1);
    // A 440 Hz tone stays 440 Hz: the rate conversion is right.
    EXPECT_NEAR(info.toneHz, 440.0, 4.0);

    // Every picture shows the source picture due at its time (away from the
    // changes of colour, where rounding may pick either neighbour).
    int checked = 0;
    for (size_t i = 0; i < info.pictures.size(); ++i) {
        const double t = static_cast<double>(i) / c.frameRate;
        const double intoSecond = t - std::floor(t);
        if (intoSecond < 0.05 || intoSecond > 0.95)
            continue;
        const QColor expected = secondColor(static_cast<int>(t));
        ASSERT_TRUE(near(info.pictures[i].left, expected)) << "picture " << i << " at " << t << " s is "
                                                           << info.pictures[i].left.name().toStdString();
        ++checked;
    }
    EXPECT_GT(checked, c.frames * 8 / 10);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConverterFormats, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });
