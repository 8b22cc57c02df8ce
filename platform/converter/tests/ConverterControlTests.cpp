// Failure reports, stop, pause and resume, two conversions at once.
#include "ConverterFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace convfix;
using namespace std::chrono_literals;

namespace {

// Runs conversions that must fail, be refused, be stopped or paused, or run side by side, and
// checks the converter's state, its reports and what is left in the output folder. The failure
// table supplies a path and a context per row, and one parameterised test drives them all. The
// tests share a pattern: a fresh temp folder, a fake source, a context and a Recorder whose
// callback collects the reports, then a COVVideoConverter that is given pointers to them. Source,
// context and path have to be set before startConverter(), and the tests wait on the recorder
// before they judge the result.
struct FailureCase {
    const char* name;
    // Makes the output path (in folder) and the context.
    std::function<std::string(const std::string& folder)> path;
    std::function<std::unique_ptr<COVMuxerContext>()> context;
};

// Builds a context with one video entry and no sound. Resolution and frame rate are each added
// first and then chosen by index 0, so the adds must come before the defaults. Codec and size go
// in unchecked, which lets a row ask for a pairing that the encoder or the container refuses. The
// raw video pointer is handed to the context and not deleted here.
std::unique_ptr<COVMuxerContext> withVideo(int muxerId, int codecId, int width, int height)
{
    auto context = std::make_unique<COVMuxerContext>(muxerId);
    auto* video = new COVEncodecContext(codecId);
    video->addSupportResolution(rational(width, height));
    video->setDefaultResolution(0);
    video->addSupportFramerate(rational(25, 1));
    video->setDefaultFramerate(0);
    context->addVideoEncodeContext(video);
    context->setDefaultVideoEncodec(0);
    return context;
}

// The first three rows pair a good context with an unusable path, the other four a usable path
// with an unusable context, so each row has a single cause of failure.
const FailureCase kFailures[] = {
    {"MissingFolder", [](const std::string& f) { return f + "/missing/out.mpg"; }, [] { return mpeg2Context(); }},
    {"FolderIsAFile",
     [](const std::string& f) {
         // An ordinary file stands where the path needs a folder, so nothing can be created
         // beneath it.
         zido::test::writeFile(f + "/plain", "x");
         return f + "/plain/out.mpg";
     },
     [] { return mpeg2Context(); }},
    {"PathIsAFolder",
     [](const std::string& f) {
         // A folder already holds the output's own name, so a finished file could not take its
         // place.
         std::filesystem::create_directory(f + "/out.mpg");
         return f + "/out.mpg";
     },
     [] { return mpeg2Context(); }},
    // MPEG-1 cannot code pictures wider than 4095.
    {"EncoderRefusesTheSettings", [](const std::string& f) { return f + "/out.mpg"; },
     [] { return withVideo(OV_MUXER_ID_MPEG1, OV_CODEC_ID_MPEG1VIDEO, 4100, 480); }},
    // WebM takes VP8 but not MPEG-2: the container refuses the header.
    {"ContainerRefusesTheStream", [](const std::string& f) { return f + "/out.webm"; },
     [] { return withVideo(OV_MUXER_ID_WEBM, OV_CODEC_ID_MPEG2VIDEO, 320, 240); }},
    {"UnknownContainer", [](const std::string& f) { return f + "/out.x"; },
     [] { return std::make_unique<COVMuxerContext>(999); }},
    {"UnknownCodec", [](const std::string& f) { return f + "/out.mpg"; },
     [] { return withVideo(OV_MUXER_ID_MPEG2PS, 998, 320, 240); }},
};

class ConverterFailure : public ::testing::TestWithParam<FailureCase> {};

} // namespace

TEST_P(ConverterFailure, ReportsFailedAndLeavesNoFile)
{
    const FailureCase& c = GetParam();
    const std::string folder = zido::test::makeTempFolder("fail");
    const std::string path = c.path(folder);
    // Listed after c.path(), which may plant an entry of its own: taken earlier, "plain" or the
    // out.mpg folder would look like something the converter left behind.
    const std::vector<std::string> before = folderEntries(folder);
    OVFakeSource source(timedConfig(1.0, 320, 240));
    auto context = c.context();
    Recorder recorder;
    COVVideoConverter converter(&Recorder::callback, 4, &recorder);
    EXPECT_EQ(convert(converter, recorder, &source, context.get(), path), OV_CONVERTER_MSG_FAILED);
    EXPECT_EQ(converter.getConverterState(), OV_CONVERTER_STATE_FAILED);
    EXPECT_STRNE(converter.getLastError(), "");
    const std::vector<Report> reports = recorder.reports();
    // Stops the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().message, OV_CONVERTER_MSG_FAILED);
    EXPECT_EQ(reports.back().state, OV_CONVERTER_STATE_FAILED);
    EXPECT_EQ(recorder.count(OV_CONVERTER_MSG_COMPLETE), 0);
    // Comparing the whole listing, not just the output name, also catches a leftover working file
    // under another name.
    EXPECT_EQ(folderEntries(folder), before);
    EXPECT_FALSE(converter.startConverter()); // a failed conversion does not start again
}

INSTANTIATE_TEST_SUITE_P(Causes, ConverterFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(ConverterFailureSetUp, MissingSourceContextOrPathIsReportedNotIgnored)
{
    OVFakeSource source(timedConfig(1.0, 320, 240));
    auto context = mpeg2Context();
    const std::string path = zido::test::makeTempFolder("setup") + "/o.mpg";
    // Pass 0 leaves out the source, pass 1 the context, pass 2 the path. Each pass needs a new
    // converter, since one that has failed does not start again.
    for (int missing = 0; missing < 3; ++missing) {
        Recorder recorder;
        COVVideoConverter converter(&Recorder::callback, 0, &recorder);
        // A refused null must leave its slot empty: in pass 0 the start below still has to fail
        // for want of a source.
        EXPECT_FALSE(converter.addMergeDecoder(nullptr));
        EXPECT_FALSE(converter.setMuxerContext(nullptr));
        if (missing != 0)
            converter.addMergeDecoder(&source);
        if (missing != 1)
            converter.setMuxerContext(context.get());
        if (missing != 2)
            converter.setOutFile(path.c_str());
        // The refusal arrives twice, as false to the caller and as a FAILED report, so code that
        // listens only to the callback learns of it too.
        EXPECT_FALSE(converter.startConverter());
        EXPECT_EQ(recorder.waitForEnd(), OV_CONVERTER_MSG_FAILED);
        EXPECT_EQ(converter.getConverterState(), OV_CONVERTER_STATE_FAILED);
    }
}

TEST(ConverterFailureSetUp, SecondSourceAndLateSetUpAreRefused)
{
    OVFakeSource a(timedConfig(1.0, 320, 240)), b(timedConfig(1.0, 320, 240));
    auto context = mpeg2Context();
    const std::string folder = zido::test::makeTempFolder("late");
    Recorder recorder;
    COVVideoConverter converter(&Recorder::callback, 0, &recorder);
    EXPECT_TRUE(converter.addMergeDecoder(&a));
    EXPECT_FALSE(converter.addMergeDecoder(&b));
    converter.setMuxerContext(context.get());
    converter.setOutFile((folder + "/a.mpg").c_str());
    ASSERT_TRUE(converter.startConverter());
    // From a successful start on, the setters must refuse, whether the one-second conversion is
    // still at work or already done when these calls run.
    EXPECT_FALSE(converter.setOutFile((folder + "/b.mpg").c_str()));
    EXPECT_FALSE(converter.setMuxerContext(context.get()));
    EXPECT_FALSE(converter.addMergeDecoder(&b));
    ASSERT_EQ(recorder.waitForEnd(), OV_CONVERTER_MSG_COMPLETE);
    // A single entry shows that the refused b.mpg was not taken up and that no working file
    // remains.
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"a.mpg"});
}

TEST(ConverterFailureDisk, FullDiskFailsRemovesThePartialFileAndKeepsTheOldOne)
{
    const std::string folder = zido::test::makeTempFolder("full");
    const std::string path = folder + "/title.mpg";
    // The older file must outlive the failure, which rules out writing straight into the output
    // path.
    ASSERT_TRUE(zido::test::writeFile(path, "the user's older file"));
    OVFakeSource source(timedConfig(4.0));
    auto context = dvdContext(COVDVDMuxerContext::kNormPAL, COVDVDMuxerContext::kAspect16x9);
    Recorder recorder;
    COVVideoConverter converter(&Recorder::callback, 0, &recorder);

    // A file-size limit stands in for a full disk: writes past it fail.
    int result = 0;
    {
        // The limit is 16384 bytes, far below what four seconds of DVD output take, so it is met
        // in mid-conversion. The block ends before the checks, so that the limit covers the
        // conversion alone.
        zido::test::FullDisk full(16 * 1024);
        ASSERT_TRUE(full.active());
        result = convert(converter, recorder, &source, context.get(), path);
    }

    EXPECT_EQ(result, OV_CONVERTER_MSG_FAILED);
    EXPECT_EQ(converter.getConverterState(), OV_CONVERTER_STATE_FAILED);
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"title.mpg"});
    // Comparing inside EXPECT_TRUE keeps the file's bytes out of the failure message, which
    // EXPECT_EQ would print.
    EXPECT_TRUE(zido::test::readFile(path) == "the user's older file");
}

TEST(ConverterStop, StopMidwayLeavesNoFileAndNoFurtherReports)
{
    const std::string folder = zido::test::makeTempFolder("stop");
    const std::string path = folder + "/title.mpg";
    ASSERT_TRUE(zido::test::writeFile(path, "older"));
    CountingSource source(timedConfig(20.0, 320, 240), 4);
    auto context = mpeg2Context();
    Recorder recorder;
    COVVideoConverter converter(&Recorder::callback, 0, &recorder);
    recorder.converter = &converter;
    converter.setMuxerContext(context.get());
    converter.addMergeDecoder(&source);
    converter.setOutFile(path.c_str());
    ASSERT_TRUE(converter.startConverter());
    // Waits for progress so that the stop meets a conversion at work, not one that has yet to pull
    // a picture.
    ASSERT_TRUE(recorder.waitFor(OV_CONVERTER_MSG_PROGRESS));
    EXPECT_TRUE(converter.stopConverter());
    EXPECT_EQ(converter.getConverterState(), OV_CONVERTER_STATE_STOPPED);
    // The counts are taken at once, without the grace time the pause test allows: when
    // stopConverter() returns, the last pull and the last report must be over. The sleep then
    // gives a straggler time to show.
    const size_t reportsAtStop = recorder.reports().size();
    const int pulls = source.pictures.load();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recorder.reports().size(), reportsAtStop);
    EXPECT_EQ(source.pictures.load(), pulls);
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"title.mpg"});
    EXPECT_TRUE(zido::test::readFile(path) == "older");
    // A stop is not reported as an end of either kind, so code that stops a converter must not go
    // on to wait for one.
    EXPECT_EQ(recorder.count(OV_CONVERTER_MSG_COMPLETE) + recorder.count(OV_CONVERTER_MSG_FAILED), 0);
    EXPECT_FALSE(converter.startConverter());
    EXPECT_TRUE(converter.stopConverter()); // a second stop changes nothing
}

TEST(ConverterPause, PauseHoldsThePullsAndStartResumesToACompleteFile)
{
    const std::string folder = zido::test::makeTempFolder("pause");
    const std::string path = folder + "/title.mpg";
    CountingSource source(timedConfig(8.0, 320, 240), 3);
    auto context = mpeg2Context();
    Recorder recorder;
    COVVideoConverter converter(&Recorder::callback, 0, &recorder);
    recorder.converter = &converter;
    EXPECT_FALSE(converter.pauseConverter()); // not running yet
    converter.setMuxerContext(context.get());
    converter.addMergeDecoder(&source);
    converter.setOutFile(path.c_str());
    ASSERT_TRUE(converter.startConverter());
    ASSERT_TRUE(recorder.waitFor(OV_CONVERTER_MSG_PROGRESS));
    ASSERT_TRUE(converter.pauseConverter());
    EXPECT_EQ(converter.getConverterState(), OV_CONVERTER_STATE_PAUSED);
    std::this_thread::sleep_for(150ms); // a pull under way ends
    // The baseline is read only after the short sleep, because pauseConverter() may return while a
    // pull is still under way.
    const int pictures = source.pictures.load();
    const int sounds = source.sounds.load();
    const size_t reports = recorder.reports().size();
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(source.pictures.load(), pictures);
    EXPECT_EQ(source.sounds.load(), sounds);
    EXPECT_EQ(recorder.reports().size(), reports);
    // The whole source is 8 s at 25 frames/s, 200 pictures. Fewer than that proves the pause came
    // midway; otherwise steady counts would mean nothing.
    EXPECT_LT(pictures, 200);
    // While paused, the unfinished output lies under another name, and title.mpg appears only at
    // the end. The size test comes first so that [0] is not read from an empty list.
    EXPECT_TRUE(folderEntries(folder).size() == 1 && folderEntries(folder)[0] != "title.mpg");

    // The same call starts and resumes; from the paused state it carries on with the old output.
    ASSERT_TRUE(converter.startConverter());
    EXPECT_EQ(converter.getConverterState(), OV_CONVERTER_STATE_RUNNING);
    ASSERT_EQ(recorder.waitForEnd(), OV_CONVERTER_MSG_COMPLETE);
    const MediaInfo info = readMedia(path);
    ASSERT_TRUE(info.ok);
    // All 200 pictures arrive, so the pause neither lost nor repeated one.
    EXPECT_EQ(info.frames, 200);
    EXPECT_NEAR(info.audioDuration, 8.0, 0.1);
    EXPECT_EQ(recorder.count(OV_CONVERTER_MSG_STARTED), 1);
}

TEST(ConverterConcurrency, TwoConvertersOnTwoSourcesAtOnce)
{
    const std::string folder = zido::test::makeTempFolder("two");
    OVFakeSourceConfig red = timedConfig(3.0);
    red.paint = nullptr;
    red.color = QColor(220, 30, 30);
    // Blue copies red, including the missing paint function, so the two differ only in colour and
    // tone, and a mix-up between the converters shows in either.
    OVFakeSourceConfig blue = red;
    blue.color = QColor(30, 40, 220);
    blue.sineHz = 1000.0;
    CountingSource a(red), b(blue);
    auto dvd = dvdContext(COVDVDMuxerContext::kNormNTSC, COVDVDMuxerContext::kAspect16x9);
    auto mp4 = mp4Context();
    Recorder ra, rb;
    COVVideoConverter ca(&Recorder::callback, 0, &ra), cb(&Recorder::callback, 1, &rb);
    ca.setMuxerContext(dvd.get());
    ca.addMergeDecoder(&a);
    ca.setOutFile((folder + "/zor0.mpg").c_str());
    cb.setMuxerContext(mp4.get());
    cb.addMergeDecoder(&b);
    cb.setOutFile((folder + "/zor1.mp4").c_str());
    // Both are started before either is waited for, so that they can run at the same time.
    ASSERT_TRUE(ca.startConverter());
    ASSERT_TRUE(cb.startConverter());
    ASSERT_EQ(ra.waitForEnd(), OV_CONVERTER_MSG_COMPLETE);
    ASSERT_EQ(rb.waitForEnd(), OV_CONVERTER_MSG_COMPLETE);
    for (const Report& r : ra.reports())
        EXPECT_EQ(r.objectId, 0);
    for (const Report& r : rb.reports())
        EXPECT_EQ(r.objectId, 1);
    const MediaInfo ia = readMedia(folder + "/zor0.mpg");
    const MediaInfo ib = readMedia(folder + "/zor1.mp4");
    ASSERT_TRUE(ia.ok && ib.ok);
    // 3 s at 30000/1001 frames/s is 89.9, hence 90 pictures; at 25 frames/s it is 75.
    EXPECT_EQ(ia.frames, 90);
    EXPECT_EQ(ib.frames, 75);
    EXPECT_TRUE(near(ia.pictures[40].left, red.color));
    EXPECT_TRUE(near(ib.pictures[40].left, blue.color));
    EXPECT_NEAR(ia.toneHz, 440.0, 4.0);
    EXPECT_NEAR(ib.toneHz, 1000.0, 8.0);
    EXPECT_EQ(a.overlapped.load() + b.overlapped.load(), 0);
}
