// Real slideshows through the video converter, read back with FFmpeg.
#include "ConverterFixtures.h"
#include "FileResource.h"
#include "ProgramRun.h"
#include "SlideshowFixture.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <thread>
#include <tuple>

#include "LVSlideEdits.h"
#include "LVSlideshowRenderer.h"

#include "OVCodecs/COVDecoder.h"
#include "OVCodecs/OVMediaHead.h"
#include "OVCodecs/OVSoundMeasure.h"

using namespace convfix;
using namespace modeltest;
using namespace std::chrono_literals;

namespace {

// Red for 2 s, a 1 s cross-fade, blue for 3 s, with 6 s of music: 6 s in all.
struct SixSecondShow {
    SlideshowFixture fx;
    CLVSlideshow show;
    explicit SixSecondShow(QColor first = Qt::red, QColor second = Qt::blue)
    {
        fx.addPicture("a", first, 720, 480);
        fx.addPicture("b", second, 720, 480);
        fx.addMusic("m", 6.0, 6000);
        fx.addBlack();
        show.setRcLibrar(&fx.library);
        show.addSlide(fx.pictureSlide("a", 2000, "1001", 1000), LV_TRACK_VIDEO);
        show.addSlide(fx.pictureSlide("b", 3000), LV_TRACK_VIDEO);
        show.addSlide(fx.musicSlide("m", 0, 6000), LV_TRACK_AUDIO);
    }
};

struct ExportCase {
    const char* name;
    std::function<std::unique_ptr<COVMuxerContext>()> context;
    const char* extension;
    const char* videoCodec;
    int width, height;
    double frameRate;
    int frames;
    int sampleRate;
    QSize frameSize = {}; // the show's frames, as an export sets them; empty: its own
};

const ExportCase kExports[] = {
    {"Mpeg2ProgramStream", [] { return mpeg2Context(); }, ".mpg", "mpeg2video", 720, 480, 25.0, 150, 44100},
    {"H264InMp4", [] { return mp4Context(); }, ".mp4", "h264", 720, 480, 25.0, 150, 44100},
    {"DvdPal", [] { return std::unique_ptr<COVMuxerContext>(dvdContext(COVDVDMuxerContext::kNormPAL, 1)); },
     ".mpg", "mpeg2video", 720, 576, 25.0, 150, 48000},
    {"DvdNtsc", [] { return std::unique_ptr<COVMuxerContext>(dvdContext(COVDVDMuxerContext::kNormNTSC, 0)); },
     ".mpg", "mpeg2video", 720, 480, 30000.0 / 1001.0, 180, 48000},
    {"H264Hd", [] { return h264Context(1920, 1080, 8000000); }, ".mp4", "h264", 1920, 1080, 25.0, 150, 44100,
     QSize(1920, 1080)},
};

class ConverterWithSlideshow : public ::testing::TestWithParam<ExportCase> {};

const Picture& pictureAt(const MediaInfo& info, double seconds)
{
    const size_t i = std::min(info.pictures.size() - 1, static_cast<size_t>(seconds * info.frameRate));
    return info.pictures[i];
}

// The show's own frame showing at a time (the last one stamped at or
// before it), as RGB at the given size.
QImage renderedAt(CLVSlideshow& show, double seconds, QSize size)
{
    show.StartDecoder();
    QImage picture;
    while (COVVideoFrame* frame = show.GetNextVideoFrame()) {
        const bool past = frame->GetTimestamp() > std::llround(seconds * OV_TICKS_PER_SECOND);
        if (!past)
            picture = frame->ConvertToCGImage();
        frame->SignalSemaSucceed();
        if (past)
            break;
    }
    return picture.isNull() ? picture
                            : picture.convertToFormat(QImage::Format_RGB888).scaled(size, Qt::IgnoreAspectRatio,
                                                                                     Qt::SmoothTransformation);
}

// The largest difference of one channel's mean over blocks of 16 x 16.
int blockDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int by = 0; by + 16 <= a.height(); by += 16)
        for (int bx = 0; bx + 16 <= a.width(); bx += 16) {
            long sum[2][3] = {};
            for (int y = by; y < by + 16; ++y)
                for (int x = bx; x < bx + 16; ++x) {
                    const QRgb p[2] = {a.pixel(x, y), b.pixel(x, y)};
                    for (int i = 0; i < 2; ++i) {
                        sum[i][0] += qRed(p[i]);
                        sum[i][1] += qGreen(p[i]);
                        sum[i][2] += qBlue(p[i]);
                    }
                }
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, static_cast<int>(std::abs(sum[0][c] - sum[1][c]) / 256));
        }
    return worst;
}

} // namespace

TEST_P(ConverterWithSlideshow, ExportsASixSecondSlideshow)
{
    const ExportCase& c = GetParam();
    SixSecondShow s;
    if (!c.frameSize.isEmpty())
        s.show.setFrameSize(c.frameSize);
    ASSERT_EQ(s.show.GetFileLength(), 6 * OV_TICKS_PER_SECOND);
    const std::string path = zido::test::makeTempFolder("export") + "/show" + c.extension;
    auto context = c.context();
    Recorder recorder;
    COVVideoConverter converter(&Recorder::callback, 0, &recorder);
    ASSERT_EQ(convert(converter, recorder, &s.show, context.get(), path), OV_CONVERTER_MSG_COMPLETE)
        << converter.getLastError();

    const std::vector<double> checked{1.0, 2.5, 4.5};
    const MediaInfo info = readMedia(path, checked);
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.videoCodec, c.videoCodec);
    EXPECT_EQ(info.pixelFormat, "yuv420p");
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_NEAR(info.frameRate, c.frameRate, 0.001);
    EXPECT_EQ(info.frames, c.frames);
    EXPECT_LE(std::abs(info.videoDuration - 6.0), 1.0 / c.frameRate);
    ASSERT_TRUE(info.hasAudio);
    EXPECT_EQ(info.sampleRate, c.sampleRate);
    EXPECT_EQ(info.channels, 2);
    EXPECT_NEAR(info.audioDuration, 6.0, 0.1);
    EXPECT_TRUE(near(pictureAt(info, 1.0).left, QColor(Qt::red), 30));
    EXPECT_TRUE(near(pictureAt(info, 4.5).right, QColor(Qt::blue), 30));
    // Mid-fade the picture is between the two.
    const QColor mid = pictureAt(info, 2.5).left;
    EXPECT_GT(mid.red(), 60);
    EXPECT_GT(mid.blue(), 60);
    // What was shown is what the show drew, colours and fade alike, in the
    // matrix the stream says it uses.
    for (size_t i = 0; i < checked.size(); ++i) {
        // The source picture an output frame shows is the last one due by
        // its time, give or take a quarter frame.
        double shownTime = 0;
        for (const Picture& p : info.pictures)
            if (p.time <= checked[i] + 1e-6)
                shownTime = p.time;
        SixSecondShow again;
        if (!c.frameSize.isEmpty())
            again.show.setFrameSize(c.frameSize);
        const QImage drawn = renderedAt(again.show, shownTime + 0.25 / c.frameRate, QSize(c.width, c.height));
        ASSERT_FALSE(drawn.isNull());
        ASSERT_EQ(info.shownAt[i].size(), drawn.size());
        EXPECT_LE(blockDifference(info.shownAt[i], drawn), 10) << "at " << checked[i] << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ConverterWithSlideshow, ::testing::ValuesIn(kExports),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return info.param.name; });

TEST(ConverterWithSlideshowControl, MissingOrUnwritableFolderReportsFailedAndWritesNothing)
{
    SixSecondShow s;
    const std::string folder = zido::test::makeTempFolder("unwritable");
    ASSERT_TRUE(zido::test::writeFile(folder + "/file", "x"));
    auto context = mpeg2Context();
    for (const std::string& path : {folder + "/missing/show.mpg", folder + "/file/show.mpg"}) {
        Recorder recorder;
        COVVideoConverter converter(&Recorder::callback, 0, &recorder);
        EXPECT_EQ(convert(converter, recorder, &s.show, context.get(), path), OV_CONVERTER_MSG_FAILED);
        EXPECT_EQ(converter.getConverterState(), OV_CONVERTER_STATE_FAILED);
    }
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"file"});
}

TEST(ConverterWithSlideshowControl, PauseResumeAndStopMidway)
{
    SixSecondShow s;
    const std::string folder = zido::test::makeTempFolder("pausestop");
    auto context = dvdContext(COVDVDMuxerContext::kNormPAL, 1);
    {
        // Stop after the first progress: nothing under the name, nothing left beside it.
        Recorder recorder;
        recorder.hook = [](const Report&) { std::this_thread::sleep_for(5ms); };
        COVVideoConverter converter(&Recorder::callback, 0, &recorder);
        converter.setMuxerContext(context.get());
        converter.addMergeDecoder(&s.show);
        converter.setOutFile((folder + "/stopped.mpg").c_str());
        ASSERT_TRUE(converter.startConverter());
        ASSERT_TRUE(converter.pauseConverter() || converter.getConverterState() > 3);
        if (converter.getConverterState() == OV_CONVERTER_STATE_PAUSED) {
            std::this_thread::sleep_for(200ms);
            EXPECT_EQ(converter.getConverterState(), OV_CONVERTER_STATE_PAUSED);
            EXPECT_EQ(recorder.count(OV_CONVERTER_MSG_COMPLETE), 0);
        }
        EXPECT_TRUE(converter.stopConverter());
        EXPECT_TRUE(folderEntries(folder).empty());
    }
    {
        // Pause, wait, resume: the file is complete and whole.
        Recorder recorder;
        COVVideoConverter converter(&Recorder::callback, 0, &recorder);
        converter.setMuxerContext(context.get());
        converter.addMergeDecoder(&s.show);
        converter.setOutFile((folder + "/resumed.mpg").c_str());
        ASSERT_TRUE(converter.startConverter());
        const bool paused = converter.pauseConverter();
        std::this_thread::sleep_for(200ms);
        if (paused) {
            EXPECT_EQ(recorder.count(OV_CONVERTER_MSG_COMPLETE), 0);
        }
        ASSERT_TRUE(converter.startConverter() || converter.getConverterState() > 3);
        ASSERT_EQ(recorder.waitForEnd(), OV_CONVERTER_MSG_COMPLETE);
        const MediaInfo info = readMedia(folder + "/resumed.mpg");
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.frames, 150);
    }
}

TEST(ConverterWithSlideshowControl, TwoSlideshowsConvertAtOnce)
{
    SixSecondShow first(Qt::red, Qt::blue);
    SixSecondShow second(Qt::green, Qt::yellow);
    const std::string folder = zido::test::makeTempFolder("twoshows");
    auto dvd = dvdContext(COVDVDMuxerContext::kNormNTSC, 1);
    Recorder r0, r1;
    COVVideoConverter c0(&Recorder::callback, 0, &r0), c1(&Recorder::callback, 1, &r1);
    for (auto [converter, show, name] : {std::tuple{&c0, &first.show, "zor0.mpg"}, std::tuple{&c1, &second.show, "zor1.mpg"}}) {
        converter->setMuxerContext(dvd.get());
        converter->addMergeDecoder(show);
        converter->setOutFile((folder + "/" + name).c_str());
    }
    ASSERT_TRUE(c0.startConverter());
    ASSERT_TRUE(c1.startConverter());
    ASSERT_EQ(r0.waitForEnd(), OV_CONVERTER_MSG_COMPLETE);
    ASSERT_EQ(r1.waitForEnd(), OV_CONVERTER_MSG_COMPLETE);
    const MediaInfo a = readMedia(folder + "/zor0.mpg");
    const MediaInfo b = readMedia(folder + "/zor1.mpg");
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.frames, 180);
    EXPECT_EQ(b.frames, 180);
    EXPECT_TRUE(near(pictureAt(a, 1.0).left, QColor(Qt::red), 30));
    EXPECT_TRUE(near(pictureAt(b, 1.0).left, QColor(Qt::green), 30));
    EXPECT_TRUE(near(pictureAt(b, 5.0).left, QColor(Qt::yellow), 30));
}

TEST(ConverterWithSlideshowControl, LatePicturesLoseNoFrameAndNoSound)
{
    // The same export twice: pictures at once, then each taking 300 ms to decode.
    MediaInfo results[2];
    for (int slow = 0; slow < 2; ++slow) {
        if (slow)
            CLVSlideshow::setAheadDecodeHook([](const std::string&) { std::this_thread::sleep_for(300ms); });
        SixSecondShow s;
        const std::string path = zido::test::makeTempFolder("late") + "/show.mp4";
        auto context = mp4Context();
        Recorder recorder;
        COVVideoConverter converter(&Recorder::callback, 0, &recorder);
        const int end = convert(converter, recorder, &s.show, context.get(), path);
        CLVSlideshow::setAheadDecodeHook(nullptr);
        ASSERT_EQ(end, OV_CONVERTER_MSG_COMPLETE) << converter.getLastError();
        results[slow] = readMedia(path);
        ASSERT_TRUE(results[slow].ok) << results[slow].error;
    }
    EXPECT_EQ(results[1].frames, results[0].frames);
    EXPECT_EQ(results[1].frames, 150);
    EXPECT_EQ(results[1].audioDuration, results[0].audioDuration);
    EXPECT_TRUE(near(pictureAt(results[1], 1.0).left, QColor(Qt::red), 30));
    EXPECT_TRUE(near(pictureAt(results[1], 4.5).right, QColor(Qt::blue), 30));
}

namespace {

// The file named by the last argument, as ffmpeg makes it from the others.
bool runFfmpeg(QStringList args)
{
    const std::string out = args.takeLast().toStdString();
    return zido::test::madeOnceInto("ffmpeg", QStringList{"-nostdin", "-hide_banner", "-loglevel", "error"} + args,
                                    out);
}

// The left channel of a file's sound as FFmpeg decodes it, at the file's rate.
std::vector<int16_t> decodedLeft(const std::string& path)
{
    QProcess p;
    p.start("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-i", QString::fromStdString(path), "-map",
                       "0:a", "-af", "pan=mono|c0=c0", "-f", "s16le", "-"});
    QByteArray bytes;
    zido::test::waitOnProgram(p, zido::test::kProgramStall, {}, [&] { bytes += p.readAllStandardOutput(); });
    bytes += p.readAllStandardOutput();
    std::vector<int16_t> out(static_cast<size_t>(bytes.size()) / 2);
    std::memcpy(out.data(), bytes.constData(), out.size() * 2);
    return out;
}

// The show exported in the case's format into a fresh folder, and the left
// channel of its sound as FFmpeg decodes it (nothing when the export failed).
std::vector<int16_t> exportedLeft(CLVSlideshow& show, const ExportCase& c, const char* folder)
{
    const std::string path = zido::test::makeTempFolder(folder) + "/show" + c.extension;
    auto context = c.context();
    Recorder recorder;
    COVVideoConverter converter(&Recorder::callback, 0, &recorder);
    // As the export task does: a frozen copy, whose pulls wait for a song
    // still being opened (the show's own music is the preview's, silent until then).
    const std::unique_ptr<LVSlideshowRenderer> frozen = LVSlideshowRenderer::frozen(show);
    const auto result = convert(converter, recorder, frozen.get(), context.get(), path);
    EXPECT_EQ(result, OV_CONVERTER_MSG_COMPLETE) << converter.getLastError();
    return result == OV_CONVERTER_MSG_COMPLETE ? decodedLeft(path) : std::vector<int16_t>{};
}

// A sine of one frequency fitted over samples [from, to): its sine and cosine parts.
struct Fit {
    double s = 0, c = 0;
    double at(double k, double w) const { return s * std::sin(w * k) + c * std::cos(w * k); }
    double phase() const { return std::atan2(c, s); }
    double level() const { return std::hypot(s, c); }
};
Fit fitSine(const std::vector<int16_t>& x, double w, size_t from, size_t to)
{
    Fit f;
    for (size_t k = from; k < to && k < x.size(); ++k) {
        f.s += x[k] * std::sin(w * static_cast<double>(k));
        f.c += x[k] * std::cos(w * static_cast<double>(k));
    }
    const double n = static_cast<double>(to - from) / 2.0;
    f.s /= n;
    f.c /= n;
    return f;
}

// The quietest window of ms samples inside [from, to): its loudest sample, and where it starts.
struct Quietest {
    double level = 1e9;
    size_t at = 0;
};
Quietest quietestWindow(const std::vector<int16_t>& x, size_t from, size_t to, size_t ms)
{
    Quietest q;
    for (size_t k = from; k + ms <= to && k + ms <= x.size(); ++k) {
        double loudest = 0;
        for (size_t j = k; j < k + ms; ++j)
            loudest = std::max(loudest, std::abs(static_cast<double>(x[j])));
        if (loudest < q.level)
            q = {loudest, k};
    }
    return q;
}

} // namespace

// Two music clips end to end that continue one 441 Hz sine (the second at
// 48 kHz mono, so it is resampled), joined inside an audio frame: the export
// continues the sine through the join and its sound lasts to the show's end.
TEST_P(ConverterWithSlideshow, MusicClipsEndToEndJoinWithoutAGap)
{
    const ExportCase& c = GetParam();
    if (std::string(c.name) != "H264InMp4" && std::string(c.name) != "DvdPal")
        GTEST_SKIP() << "one MP4 and one DVD export show it";
    SlideshowFixture fx;
    const std::string first = fx.folder + "/first.wav", second = fx.folder + "/second.wav";
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*441*t):s=44100:d=1.5:c=stereo",
                                    "-c:a", "pcm_s16le", "-y", QString::fromStdString(first)}));
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*441*(t+1.5)):s=48000:d=2.5", "-c:a",
                                    "pcm_s16le", "-y", QString::fromStdString(second)}));
    for (const auto& [id, path] : {std::pair{"first", first}, std::pair{"second", second}}) {
        modeltest::addFileResource<CLVMusicRcContext>(fx.library, LV_RESOURCE_MUSIC, id, path, "music");
    }
    fx.addPicture("p", Qt::gray, 720, 480);
    fx.addBlack();
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    show.addSlide(fx.pictureSlide("p", 4000), LV_TRACK_VIDEO);
    show.addSlide(fx.musicSlide("first", 0, 1500), LV_TRACK_AUDIO);
    show.addSlide(fx.musicSlide("second", 1500, 2500), LV_TRACK_AUDIO);
    ASSERT_EQ(show.GetFileLength(), 4 * OV_TICKS_PER_SECOND);

    const std::vector<int16_t> x = exportedLeft(show, c, "join");
    const double rate = c.sampleRate;
    const double w = 2 * M_PI * 441.0 / rate;
    const auto at = [rate](double seconds) { return static_cast<size_t>(seconds * rate); };
    ASSERT_GT(x.size(), at(3.9));

    // The sine before the join and after it is one sine: same level, same phase.
    const Fit before = fitSine(x, w, at(0.5), at(1.45));
    const Fit after = fitSine(x, w, at(1.55), at(3.5));
    const double shift = std::remainder(after.phase() - before.phase(), 2 * M_PI) / w; // in samples
    double click = 0;
    for (size_t k = at(1.45); k < at(1.55); ++k)
        click = std::max(click, std::abs(x[k] - before.at(static_cast<double>(k), w)));
    // Sound to the show's end: the last 10 ms still carry the sine.
    const Fit last = fitSine(x, w, at(3.0), at(3.9));
    double tail = 0;
    for (size_t k = at(3.99); k < at(3.999); ++k)
        tail = std::max(tail, std::abs(x[k] - last.at(static_cast<double>(k), w)));
    std::printf("[ join ] %s: level %.0f, phase shift at the join %.2f samples, largest step from the sine "
                "%.0f; end %.4f s of 4 s, largest miss in its last 10 ms %.0f\n",
                c.name, before.level(), shift, click, x.size() / rate, tail);
    EXPECT_NEAR(before.level(), 16384, 800);
    EXPECT_NEAR(after.level(), before.level(), 200);
    EXPECT_LE(std::abs(shift), 0.5);
    EXPECT_LE(click, 0.05 * before.level());
    EXPECT_LE(tail, 0.25 * last.level()); // silence would miss by the whole level
    // The sound lasts the show's length, give or take one frame of the audio encoder.
    EXPECT_NEAR(x.size() / rate, 4.0, 1152 / rate);
}

// Music clips of every codec the import takes, each placed at its measured
// length as an insert places it: a clip is as long as its sound to the
// sample, its first mixed sample is sound (no encoder delay left in), and
// two clips cut from one sine join with no silent millisecond and no step.
// Read back from an MP4 export and a DVD title.
TEST_P(ConverterWithSlideshow, MusicClipsOfEveryCodecAreTheirSoundToTheSample)
{
    const ExportCase& c = GetParam();
    if (std::string(c.name) != "H264InMp4" && std::string(c.name) != "DvdPal")
        GTEST_SKIP() << "one MP4 and one DVD export show it";
    struct Codec {
        const char* name;
        const char* extension;
        QStringList encode;
        bool declaresEnd; // the file says where its sound ends
    };
    const Codec codecs[] = {
        {"MP3", "mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, true},
        {"AAC in M4A", "m4a", {"-c:a", "aac", "-b:a", "192k"}, true},
        {"Vorbis in Ogg", "ogg", {"-c:a", "libvorbis", "-q:a", "6"}, true},
        {"Opus in Ogg", "ogg", {"-c:a", "libopus", "-b:a", "160k"}, true},
        {"FLAC", "flac", {"-c:a", "flac"}, true},
        {"WAV", "wav", {"-c:a", "pcm_s16le"}, true},
        {"AIFF", "aiff", {"-c:a", "pcm_s16be"}, true},
        // Raw AC-3 declares neither its encoder delay nor its padding: the
        // clip is its whole decode less the 256 samples every AC-3 stream
        // starts with, and its end keeps the encoder's padding, so no join
        // of two such clips can be exact.
        {"AC-3", "ac3", {"-c:a", "ac3", "-b:a", "192k"}, false},
    };
    constexpr int64_t kFirstMs = 1500, kSecondMs = 2500;
    for (const Codec& codec : codecs) {
        SCOPED_TRACE(codec.name);
        SlideshowFixture fx;
        const std::string first = fx.folder + "/first." + codec.extension;
        const std::string second = fx.folder + "/second." + codec.extension;
        ASSERT_TRUE(runFfmpeg(QStringList{"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*441*t):s=44100:d=1.5:c=stereo"}
                              + codec.encode + QStringList{"-y", QString::fromStdString(first)}));
        ASSERT_TRUE(runFfmpeg(QStringList{"-f", "lavfi", "-i",
                                          "aevalsrc=0.5*sin(2*PI*441*(t+1.5)):s=44100:d=2.5:c=stereo"}
                              + codec.encode + QStringList{"-y", QString::fromStdString(second)}));
        int64_t beginMs = 0;
        CLVSlideshow show;
        std::vector<CLVMusicSlide*> clips;
        for (const auto& [id, path, soundMs] :
             {std::tuple{"first", first, kFirstMs}, std::tuple{"second", second, kSecondMs}}) {
            // As the import does, on its worker; then the insert's rule.
            ASSERT_TRUE(OVMeasureSound(path.c_str()).valid);
            COVDecoder decoder(path.c_str());
            const int64_t length = decoder.GetAudioLength();
            const double samples = length * 44100.0 / OV_TICKS_PER_SECOND;
            const double expected = codec.declaresEnd ? soundMs * 44.1
                                                       : static_cast<double>(decodedLeft(path).size()) - 256;
            std::printf("[ clip ] %s %s: length %.1f samples, sound %.0f\n", codec.name, id, samples, expected);
            EXPECT_NEAR(samples, expected, 0.5);
            modeltest::addFileResource<CLVMusicRcContext>(fx.library, LV_RESOURCE_MUSIC, id, path, "music");
            CLVMusicSlide* clip = fx.musicSlide(id, beginMs, length / OV_TICKS_PER_MS);
            clip->getMusicContext()->setCutEnd(length);
            clips.push_back(clip);
            beginMs += length / OV_TICKS_PER_MS;
        }
        fx.addPicture("p", Qt::gray, 720, 480);
        fx.addBlack();
        show.setRcLibrar(&fx.library);
        show.addSlide(fx.pictureSlide("p", 4000), LV_TRACK_VIDEO);
        for (CLVMusicSlide* clip : clips)
            show.addSlide(clip, LV_TRACK_AUDIO);

        const std::vector<int16_t> x = exportedLeft(show, c, "codec-join");
        const double rate = c.sampleRate;
        const double w = 2 * M_PI * 441.0 / rate;
        const auto at = [rate](double seconds) { return static_cast<size_t>(seconds * rate); };
        ASSERT_GT(x.size(), at(3.9));
        const Fit before = fitSine(x, w, at(0.3), at(1.4));
        // First sound: the first sample that follows the sine; silence at the
        // start would miss it by up to the whole level.
        size_t firstSound = x.size();
        for (size_t k = 0; k < at(0.1) && firstSound == x.size(); ++k)
            if (std::abs(x[k] - before.at(static_cast<double>(k), w)) < 0.1 * before.level()
                && std::abs(x[k]) > 0.1 * before.level())
                firstSound = k;
        // The join: the largest miss of the sine and the quietest millisecond around it.
        double step = 0;
        size_t stepAt = 0;
        for (size_t k = at(1.4); k < at(1.6); ++k)
            if (const double miss = std::abs(x[k] - before.at(static_cast<double>(k), w)); miss > step) {
                step = miss;
                stepAt = k;
            }
        const double quietest = quietestWindow(x, at(1.4), at(1.6), at(0.001)).level;
        std::printf("[ codec join ] %s %s: first sound at %.2f ms, largest step from the sine at the join %.0f "
                    "at %.5f s (level %.0f), quietest millisecond there %.0f\n",
                    c.name, codec.name, firstSound * 1000.0 / rate, step, stepAt / rate, before.level(), quietest);
        // The DVD title's AC-3 encoder starts every source 256 samples late (a WAV too).
        const double titleLeadMs = c.sampleRate == 48000 ? 256 / 48.0 : 0.0;
        EXPECT_LE(firstSound * 1000.0 / rate, titleLeadMs + 1.0);
        if (!codec.declaresEnd)
            continue;
        EXPECT_LE(step, 0.1 * before.level());
        EXPECT_GE(quietest, 0.5 * before.level());
    }
}

// A song inserted while its measure is still to come holds the container's
// length, longer than its sound for this MP3 (its LAME header's delay and
// padding are not in the container's length). Exported once the measure has
// landed, before the clip follows it, the clip plays its song once: after
// the sound's end, silence to the clip's end, and the song's first samples
// do not come again. The clip then follows the measure: the document, the
// mix and the decoder hold one length.
TEST_P(ConverterWithSlideshow, ASongInsertedBeforeItsMeasurePlaysOnce)
{
    const ExportCase& c = GetParam();
    if (std::string(c.name) != "H264InMp4")
        GTEST_SKIP() << "one MP4 export shows it";
    SlideshowFixture fx;
    const std::string song = fx.folder + "/song.mp3";
    // A rising tone: no stretch of it looks like another.
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*(300+60*t)*t):s=44100:d=4:c=stereo", "-c:a",
                           "libmp3lame", "-b:a", "192k", "-y", QString::fromStdString(song)}));
    modeltest::addFileResource<CLVMusicRcContext>(fx.library, LV_RESOURCE_MUSIC, "song", song, "music");
    fx.addPicture("p", Qt::gray, 720, 480);
    fx.addBlack();
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    show.addSlide(fx.pictureSlide("p", 5000), LV_TRACK_VIDEO);

    OVHoldSoundMeasures(true);
    // Its head read (as a library's songs have theirs), its measure not yet.
    ASSERT_NE(fx.library.getResourceByID("song")->getResourceObject(), nullptr);
    OVWaitForMediaHeads();
    CLVMusicSlide* clip = LVSlideEdits::insertMusic(&show, fx.library.getResourceByID("song"), LVTime(0));
    OVHoldSoundMeasures(false);
    ASSERT_NE(clip, nullptr);
    const int64_t placedMs = clip->getKeepTime().getTime();
    OVWaitForSoundMeasures();
    OVSoundMeasure sound;
    ASSERT_TRUE(OVKnownSound(song.c_str(), &sound));
    const int64_t soundTicks = sound.lengths.begin()->second;
    ASSERT_GT(placedMs, LVTime::ticksToMs(soundTicks) + 20) << "the clip should be placed longer than its sound";

    const std::vector<int16_t> x = exportedLeft(show, c, "replay");
    const double rate = c.sampleRate;
    const auto at = [rate](double seconds) { return static_cast<size_t>(seconds * rate); };
    ASSERT_GT(x.size(), at(4.9));
    const double soundEnd = soundTicks / 1e7, clipEnd = placedMs / 1000.0;
    int16_t level = 0;
    for (size_t k = at(0.5); k < at(3.5); ++k)
        level = std::max<int16_t>(level, static_cast<int16_t>(std::abs(x[k])));
    // The audio encoder smears a sharp end over a few milliseconds.
    size_t after = 0, loud = 0;
    for (size_t k = at(soundEnd + 0.005); k < at(clipEnd); ++k, ++after)
        loud += std::abs(x[k]) > level / 10;
    // The song's start, looked for over the rest of the clip.
    double likeness = 0;
    const size_t head = 200, first = at(0.01);
    for (size_t k = at(soundEnd + 0.005); k + head < at(clipEnd); ++k) {
        double dot = 0, a = 0, b = 0;
        for (size_t j = 0; j < head; ++j) {
            dot += double(x[first + j]) * x[k + j];
            a += double(x[first + j]) * x[first + j];
            b += double(x[k + j]) * x[k + j];
        }
        if (a > 0 && b > 0)
            likeness = std::max(likeness, dot / std::sqrt(a * b));
    }
    std::printf("[ replay ] clip %.3f s, sound %.3f s: %zu samples after the sound, %zu loud; the song's start "
                "looks %.2f like any stretch there\n", clipEnd, soundEnd, after, loud, likeness);
    EXPECT_EQ(loud, 0u);
    EXPECT_LT(likeness, 0.9);

    // The measure has landed: the clip follows it, and everything agrees.
    EXPECT_EQ(show.followMeasuredMusic(), 1);
    EXPECT_EQ(clip->getKeepTime().getTime(), LVTime::ticksToMs(soundTicks));
    EXPECT_EQ(clip->getMusicContext()->getCutEnd(), soundTicks);
    EXPECT_EQ(show.getAudioItemSourceTime(0), soundTicks);
    EXPECT_EQ(show.getTrackKeepTime(LV_TRACK_AUDIO).getTime(), LVTime::ticksToMs(soundTicks));
}

// A clip cut to start inside a frame of an MP3 whose frames take their data
// from the frames before them (low bit rates, VBR): it sounds from its first
// sample, with no silent millisecond, and its sine goes on in the phase the
// file has at the cut. Read back from an MP4 export.
TEST_P(ConverterWithSlideshow, MusicClipsCutInsideAnMp3SoundFromTheirFirstSample)
{
    const ExportCase& c = GetParam();
    if (std::string(c.name) != "H264InMp4")
        GTEST_SKIP() << "the MP4 export shows it";
    struct Encoding {
        const char* name;
        QStringList encode;
    };
    const Encoding encodings[] = {
        {"CBR 32k", {"-b:a", "32k"}},
        {"CBR 64k", {"-b:a", "64k"}},
        {"VBR q6", {"-q:a", "6"}},
        {"VBR q6 mono", {"-q:a", "6", "-af", "pan=mono|c0=c0"}},
    };
    constexpr double kCut = 4.37; // inside a frame, whatever the encoder's delay
    constexpr int64_t kClipMs = 1000;
    for (const Encoding& e : encodings) {
        SCOPED_TRACE(e.name);
        SlideshowFixture fx;
        const std::string song = fx.folder + "/song.mp3";
        ASSERT_TRUE(runFfmpeg(QStringList{"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*441*t):s=44100:d=6:c=stereo",
                                          "-c:a", "libmp3lame"}
                              + e.encode + QStringList{"-y", QString::fromStdString(song)}));
        ASSERT_TRUE(OVMeasureSound(song.c_str()).valid);
        modeltest::addFileResource<CLVMusicRcContext>(fx.library, LV_RESOURCE_MUSIC, "song", song, "music");
        CLVMusicSlide* clip = fx.musicSlide("song", 0, kClipMs);
        clip->getMusicContext()->setCutStart(std::llround(kCut * OV_TICKS_PER_SECOND));
        fx.addPicture("p", Qt::gray, 720, 480);
        fx.addBlack();
        CLVSlideshow show;
        show.setRcLibrar(&fx.library);
        show.addSlide(fx.pictureSlide("p", kClipMs), LV_TRACK_VIDEO);
        show.addSlide(clip, LV_TRACK_AUDIO);

        const std::vector<int16_t> x = exportedLeft(show, c, "mp3-cut");
        const double rate = c.sampleRate;
        const double w = 2 * M_PI * 441.0 / rate;
        const auto at = [rate](double seconds) { return static_cast<size_t>(seconds * rate); };
        ASSERT_GT(x.size(), at(0.95));
        const Fit sine = fitSine(x, w, at(0.3), at(0.9));
        // Where the file's sine is at the cut, against where the export's is at its start, in samples.
        const double shift = std::remainder(sine.phase() - std::remainder(w * kCut * rate, 2 * M_PI), 2 * M_PI) / w;
        // Every millisecond from the clip's start carries the sine.
        const size_t ms = at(0.001);
        const Quietest quietest = quietestWindow(x, 0, at(0.9), ms);
        // The silent head, as the span before the first millisecond at a tenth of the level.
        size_t head = 0;
        while (head + ms <= x.size() && quietestWindow(x, head, head + ms, ms).level < 0.1 * sine.level())
            head += ms;
        std::printf("[ mp3 cut ] %s: level %.0f, silent head %.1f ms, quietest millisecond %.0f at %.1f ms, "
                    "phase against the file at the cut %.2f samples\n",
                    e.name, sine.level(), head * 1000.0 / rate, quietest.level, quietest.at * 1000.0 / rate, shift);
        EXPECT_NEAR(sine.level(), 16384, 1600);
        EXPECT_GE(quietest.level, 0.1 * sine.level());
        EXPECT_LE(std::abs(shift), 0.5);
    }
}

TEST_P(ConverterWithSlideshow, TaggedPicturesComeOutInTheirSrgbColours)
{
    const ExportCase& c = GetParam();
    if (std::string(c.name) != "DvdPal")
        GTEST_SKIP() << "a DVD title shows it; the H.264 export has its own test";
    // A photo tagged Adobe RGB whose stored pixels are sRGB green on the left
    // and mid red on the right, then an untagged one painted with what those
    // pixels are in sRGB: read back from the DVD title, the two must match.
    SlideshowFixture fx;
    QImage tagged(720, 480, QImage::Format_RGB32);
    tagged.fill(qRgb(144, 255, 60));
    for (int y = 0; y < tagged.height(); ++y)
        for (int x = tagged.width() / 2; x < tagged.width(); ++x)
            tagged.setPixel(x, y, qRgb(200, 60, 50));
    tagged.setColorSpace(QColorSpace::AdobeRgb);
    const std::string taggedPath = fx.folder + "/adobe.jpg", referencePath = fx.folder + "/adobe-srgb.png";
    QImageWriter writer(QString::fromStdString(taggedPath), "jpeg");
    writer.setQuality(100);
    ASSERT_TRUE(writer.write(tagged));
    QImage stored = QImageReader(QString::fromStdString(taggedPath)).read();
    ASSERT_TRUE(stored.colorSpace().isValid());
    stored.convertToColorSpace(QColorSpace::SRgb);
    QImage reference(720, 480, QImage::Format_RGB32);
    reference.fill(stored.pixel(180, 240));
    for (int y = 0; y < reference.height(); ++y)
        for (int x = reference.width() / 2; x < reference.width(); ++x)
            reference.setPixel(x, y, stored.pixel(540, 240));
    ASSERT_TRUE(reference.save(QString::fromStdString(referencePath)));
    for (const auto& [id, path] : {std::pair{"adobe", taggedPath}, std::pair{"reference", referencePath}}) {
        auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
        r->setID(id);
        r->setCategoryID("test");
        auto* context = new CLVPictrueRcContext;
        context->setPath(path.c_str());
        context->setName(id);
        r->setContext(context);
        fx.library.addResource(r);
    }
    fx.addBlack();
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    show.addSlide(fx.pictureSlide("adobe", 2000), LV_TRACK_VIDEO);
    show.addSlide(fx.pictureSlide("reference", 2000), LV_TRACK_VIDEO);

    const std::string path = zido::test::makeTempFolder("colour") + "/show" + c.extension;
    auto context = c.context();
    Recorder recorder;
    COVVideoConverter converter(&Recorder::callback, 0, &recorder);
    ASSERT_EQ(convert(converter, recorder, &show, context.get(), path), OV_CONVERTER_MSG_COMPLETE)
        << converter.getLastError();
    const MediaInfo info = readMedia(path);
    ASSERT_TRUE(info.ok) << info.error;
    const Picture& fromTagged = pictureAt(info, 1.0);
    const Picture& fromReference = pictureAt(info, 3.0);
    std::printf("[ colour ] %s: tagged left %d,%d,%d right %d,%d,%d; sRGB reference left %d,%d,%d right %d,%d,%d\n",
                c.name, fromTagged.left.red(), fromTagged.left.green(), fromTagged.left.blue(),
                fromTagged.right.red(), fromTagged.right.green(), fromTagged.right.blue(),
                fromReference.left.red(), fromReference.left.green(), fromReference.left.blue(),
                fromReference.right.red(), fromReference.right.green(), fromReference.right.blue());
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4
            && std::abs(a.blue() - b.blue()) <= 4;
    };
    EXPECT_TRUE(near(fromTagged.left, fromReference.left));
    EXPECT_TRUE(near(fromTagged.right, fromReference.right));
    // Taken as stored, the green's red would be about 144: the title must not show that.
    EXPECT_LT(fromTagged.left.red(), 60);
}
