// Sound and picture in step in every container: a source whose picture turns
// from black to white at the moment its sound starts, read back with FFmpeg.
// Each container's codecs bring their own small delay, but the sound must lie
// against the picture as it does in an MP4 of the same frame rate, and the
// pictures must carry the same times.
#include "ConverterFixtures.h"
#include "OVCoreLib/COVProcessRunner.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

using namespace convfix;

namespace {

constexpr double kStep = 1.0; // seconds: the picture turns white, the tone starts

class StepSource : public OVFakeSource {
public:
    explicit StepSource(double frameRate) : OVFakeSource(config(frameRate)) {}

    COVAudioFrame* GetNextAudioFrame() override
    {
        COVAudioFrame* frame = OVFakeSource::GetNextAudioFrame();
        if (!frame)
            return nullptr;
        auto* samples = reinterpret_cast<int16_t*>(frame->GetDataPointer());
        const int64_t step = static_cast<int64_t>(kStep * OV_SYSTEM_SAMPLE_RATE);
        for (int i = 0; i < OV_SYSTEM_SAMPLES_PER_FRAME; ++i)
            if (m_sample + i < step)
                samples[2 * i] = samples[2 * i + 1] = 0;
        m_sample += OV_SYSTEM_SAMPLES_PER_FRAME;
        return frame;
    }
    bool SeekMediaFile(int64_t t) override
    {
        m_sample = std::max<int64_t>(t, 0) * OV_SYSTEM_SAMPLE_RATE / OV_TICKS_PER_SECOND;
        return OVFakeSource::SeekMediaFile(t);
    }
    bool StartDecoder() override
    {
        m_sample = 0;
        return OVFakeSource::StartDecoder();
    }

private:
    static OVFakeSourceConfig config(double frameRate)
    {
        OVFakeSourceConfig c;
        c.width = 320;
        c.height = 240;
        c.frameRate = frameRate;
        c.videoLength = 3 * OV_TICKS_PER_SECOND;
        c.audioLength = c.videoLength;
        c.sineHz = 441.0; // whole periods in a second: the tone starts at phase 0
        c.amplitude = 12000;
        c.paint = [frameRate](COVVideoFrame& frame, int64_t index) {
            const unsigned char value = index / frameRate >= kStep - 1e-9 ? 255 : 0;
            std::memset(frame.GetPanelData(0), value, static_cast<size_t>(frame.GetFrameWidth()) * frame.GetFrameHeight() * 4);
        };
        return c;
    }
    int64_t m_sample = 0;
};

struct Output {
    double pictureStep = -1; // the first white picture's time
    double soundStep = -1;   // the tone's start
    std::vector<double> firstPictures; // ffprobe's times of the first pictures
    double offset() const { return soundStep - pictureStep; }
};

// The first pictures' times as ffprobe gives them: what a player shows when.
std::vector<double> probedPictureTimes(const std::string& path, int count)
{
    COVProcessRunner ffprobe("ffprobe", nullptr);
    ffprobe.setArguments({"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=best_effort_timestamp_time",
                          "-read_intervals", "%+#" + std::to_string(count + 8), "-of", "csv=p=0", path});
    std::string text;
    ffprobe.setOutputHandler([&](const char* data, size_t size) {
        text.append(data, size);
        return true;
    });
    if (!ffprobe.run().ok())
        return {};
    std::istringstream lines(text);
    std::vector<double> times;
    for (std::string line; std::getline(lines, line) && static_cast<int>(times.size()) < count;)
        if (!line.empty())
            times.push_back(std::strtod(line.c_str(), nullptr));
    return times;
}

Output exportStep(const std::string& path, COVMuxerContext* context, double frameRate)
{
    Output out;
    StepSource source(frameRate);
    Recorder recorder;
    COVVideoConverter converter(&Recorder::callback, 1, &recorder);
    if (convert(converter, recorder, &source, context, path) != OV_CONVERTER_MSG_COMPLETE) {
        ADD_FAILURE() << path << ": " << converter.getLastError();
        return out;
    }
    const MediaInfo info = readMedia(path);
    if (!info.ok) {
        ADD_FAILURE() << path << ": " << info.error;
        return out;
    }
    // From where a player starts the file.
    for (const Picture& p : info.pictures)
        if (p.left.lightness() > 128) {
            out.pictureStep = info.firstPictureTime + p.time - info.startTime;
            break;
        }
    out.soundStep = info.soundOnset < 0 ? -1 : info.soundOnset - info.startTime;
    for (const double t : probedPictureTimes(path, 4))
        out.firstPictures.push_back(t - info.startTime);
    return out;
}

struct SyncCase {
    const char* name;
    int muxer, videoCodec, audioCodec;
    const char* extension;
    int audioRate;
    // Pictures at the MP4's times. The others shift both streams alike by the
    // sound encoder's lead-in (what the file starts with), which keeps them in step.
    bool mp4Times;
};

} // namespace

TEST(ConverterSync, EveryContainerKeepsSoundAndPictureAsTheMp4Does)
{
    const SyncCase cases[] = {
        {"AviXvidMp3", OV_MUXER_ID_AVI, OV_CODEC_ID_XVID, OV_CODEC_ID_MP3, ".avi", 128000, true},
        {"AviMpeg4Ac3", OV_MUXER_ID_AVI, OV_CODEC_ID_MPEG4, OV_CODEC_ID_AC3, ".avi", 192000, true},
        {"MovH264Aac", OV_MUXER_ID_MOV, OV_CODEC_ID_H264, OV_CODEC_ID_AAC, ".mov", 128000, true},
        {"MkvH264Aac", OV_MUXER_ID_MKV, OV_CODEC_ID_H264, OV_CODEC_ID_AAC, ".mkv", 128000, false},
        {"Mpeg2Mp2", OV_MUXER_ID_MPEG2PS, OV_CODEC_ID_MPEG2VIDEO, OV_CODEC_ID_MP2, ".mpg", 192000, false},
        {"FlvMp3", OV_MUXER_ID_FLV, OV_CODEC_ID_FLV1, OV_CODEC_ID_MP3, ".flv", 128000, false},
        {"WmvWma", OV_MUXER_ID_WMV, OV_CODEC_ID_WMV2, OV_CODEC_ID_WMAV2, ".wmv", 128000, false},
        {"WebmVp8Vorbis", OV_MUXER_ID_WEBM, OV_CODEC_ID_VP8, OV_CODEC_ID_VORBIS, ".webm", 128000, false},
    };
    const std::string folder = zido::test::makeTempFolder("sync");
    for (const auto& [rateName, rate, frameRate] :
         {std::tuple{"PAL", rational(25, 1), 25.0}, std::tuple{"NTSC", rational(30000, 1001), 30000.0 / 1001.0}}) {
        SCOPED_TRACE(rateName);
        const double frame = 1.0 / frameRate;
        auto reference = avContext(OV_MUXER_ID_MP4, OV_CODEC_ID_H264, OV_CODEC_ID_AAC, 320, 240, rate, 2000000, 128000);
        const Output mp4 = exportStep(folder + "/" + rateName + ".mp4", reference.get(), frameRate);
        ASSERT_GE(mp4.pictureStep, 0.0);
        ASSERT_GE(mp4.soundStep, 0.0);
        EXPECT_NEAR(mp4.pictureStep, kStep, frame / 2);
        ASSERT_EQ(mp4.firstPictures.size(), 4u);
        std::printf("%s mp4: picture %.4f s, sound %.4f s, sound after picture %+.1f ms\n", rateName, mp4.pictureStep,
                    mp4.soundStep, mp4.offset() * 1000);
        for (const SyncCase& c : cases) {
            SCOPED_TRACE(c.name);
            auto context = avContext(c.muxer, c.videoCodec, c.audioCodec, 320, 240, rate, 2000000, c.audioRate);
            const Output out = exportStep(folder + "/" + rateName + c.name + c.extension, context.get(), frameRate);
            std::printf("%s %s: picture %.4f s, sound %.4f s, sound after picture %+.1f ms\n", rateName, c.name,
                        out.pictureStep, out.soundStep, out.offset() * 1000);
            // Within a few milliseconds: codecs smear an onset differently.
            EXPECT_NEAR(out.offset(), mp4.offset(), 0.005);
            if (!c.mp4Times)
                continue;
            EXPECT_NEAR(out.pictureStep, mp4.pictureStep, 0.002);
            ASSERT_EQ(out.firstPictures.size(), mp4.firstPictures.size());
            for (size_t i = 0; i < mp4.firstPictures.size(); ++i)
                EXPECT_NEAR(out.firstPictures[i], mp4.firstPictures[i], 0.002) << "picture " << i;
        }
    }
}
