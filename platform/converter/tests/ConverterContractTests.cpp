// What the production task relies on: the order and timing of the reports,
// the state they carry, the file's completeness, and the converter's threads
// ending with it.
#include "ConverterFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace convfix;
using namespace std::chrono_literals;

TEST(ConverterContract, CompleteComesWithFinishedStateAndAClosedFileInPlace)
{
    const std::string folder = zido::test::makeTempFolder("complete");
    const std::string path = folder + "/show.mp4";
    OVFakeSource source(timedConfig(2.0));
    auto context = mp4Context();
    Recorder recorder;
    // Inside the complete report, read the file as another program would.
    MediaInfo seen;
    std::vector<std::string> entries;
    recorder.hook = [&](const Report& r) {
        if (r.message == OV_CONVERTER_MSG_COMPLETE) {
            seen = readMedia(path);
            entries = folderEntries(folder);
        }
    };
    COVVideoConverter converter(&Recorder::callback, 3, &recorder);
    ASSERT_EQ(convert(converter, recorder, &source, context.get(), path), OV_CONVERTER_MSG_COMPLETE);

    const std::vector<Report> reports = recorder.reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().message, OV_CONVERTER_MSG_STARTED);
    EXPECT_EQ(reports.back().message, OV_CONVERTER_MSG_COMPLETE);
    EXPECT_GT(reports.back().state, 3);
    EXPECT_EQ(reports.back().state, OV_CONVERTER_STATE_FINISHED);
    EXPECT_EQ(reports.back().value, static_cast<int64_t>(zido::test::readFile(path).size()));
    // An MP4 only reads once its trailer (the index) is written.
    ASSERT_TRUE(seen.ok) << seen.error;
    EXPECT_EQ(seen.frames, 50);
    EXPECT_EQ(entries, std::vector<std::string>{"show.mp4"}); // no temporary file left beside it
    int last = -1;
    for (const Report& r : reports) {
        EXPECT_EQ(r.objectId, 3);
        if (r.message == OV_CONVERTER_MSG_PROGRESS) {
            EXPECT_GT(r.percent, last); // only changes are reported
            EXPECT_LE(r.percent, 100);
            // percent = furthest time stamp x 100 / length (2 s), the stamp in the value
            EXPECT_EQ(r.percent, r.value * 100 / (2 * OV_TICKS_PER_SECOND));
            last = r.percent;
        }
    }
    EXPECT_GE(last, 90);
    EXPECT_EQ(recorder.count(OV_CONVERTER_MSG_COMPLETE), 1);
}

TEST(ConverterContract, BlockingReportProcedureDoesNotHoldTheConversionUp)
{
    const std::string folder = zido::test::makeTempFolder("blocking");
    CountingSource source(timedConfig(3.0));
    auto context = dvdContext(COVDVDMuxerContext::kNormPAL, COVDVDMuxerContext::kAspect16x9);
    Recorder recorder;
    COVVideoConverter converter(&Recorder::callback, 0, &recorder);
    // The started report blocks until the conversion has ended (or has pulled
    // nothing for two minutes): a converter that waited on its reports would
    // never get there.
    std::atomic<int> stateSeen{-1};
    recorder.hook = [&](const Report& r) {
        if (r.message != OV_CONVERTER_MSG_STARTED)
            return;
        int pulls = -1;
        auto moved = std::chrono::steady_clock::now();
        while (converter.getConverterState() <= 3) {
            const auto now = std::chrono::steady_clock::now();
            if (const int seen = source.pictures.load() + source.sounds.load(); seen != pulls) {
                pulls = seen;
                moved = now;
            } else if (now - moved > 120s) {
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        stateSeen = converter.getConverterState();
        std::this_thread::sleep_for(1500ms); // and then some more
    };
    ASSERT_EQ(convert(converter, recorder, &source, context.get(), folder + "/t.mpg"), OV_CONVERTER_MSG_COMPLETE);
    EXPECT_EQ(stateSeen.load(), OV_CONVERTER_STATE_FINISHED);
    const std::vector<Report> reports = recorder.reports();
    EXPECT_EQ(reports.front().message, OV_CONVERTER_MSG_STARTED);
    EXPECT_EQ(reports.back().message, OV_CONVERTER_MSG_COMPLETE);
    // The progress that piled up meanwhile came as one report, not dozens.
    EXPECT_LE(recorder.count(OV_CONVERTER_MSG_PROGRESS), 2);
}

TEST(ConverterContract, NoReportRunsAfterTheDestructorReturns)
{
    const std::string folder = zido::test::makeTempFolder("destroy");
    CountingSource source(timedConfig(20.0, 320, 240), 5);
    auto context = mpeg2Context();
    Recorder recorder;
    std::atomic<bool> destroyed{false};
    std::atomic<int> lateReports{0};
    std::atomic<int> running{0};
    recorder.hook = [&](const Report&) {
        ++running;
        if (destroyed)
            ++lateReports;
        std::this_thread::sleep_for(200ms); // a slow procedure is running when the destructor comes
        if (destroyed)
            ++lateReports;
        --running;
    };
    auto converter = std::make_unique<COVVideoConverter>(&Recorder::callback, 0, &recorder);
    converter->setMuxerContext(context.get());
    converter->addMergeDecoder(&source);
    converter->setOutFile((folder + "/long.mpg").c_str());
    ASSERT_TRUE(converter->startConverter());
    ASSERT_TRUE(recorder.waitFor(OV_CONVERTER_MSG_PROGRESS));
    converter.reset();
    destroyed = true;
    EXPECT_EQ(running.load(), 0);
    const int pulls = source.pictures.load();
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(lateReports.load(), 0);
    EXPECT_EQ(source.pictures.load(), pulls); // nothing pulls any more
    EXPECT_EQ(source.overlapped.load(), 0);   // pulls never ran at the same time
    EXPECT_TRUE(folderEntries(folder).empty());
    EXPECT_EQ(recorder.count(OV_CONVERTER_MSG_COMPLETE), 0);
}

TEST(ConverterContract, DestroyingIdleFinishedOrSelfDeletingConvertersIsSafe)
{
    { COVVideoConverter idle(nullptr, 0, nullptr); }

    const std::string folder = zido::test::makeTempFolder("selfdelete");
    OVFakeSource source(timedConfig(1.0, 320, 240));
    auto context = mpeg2Context();
    Recorder recorder;
    auto* converter = new COVVideoConverter(&Recorder::callback, 0, &recorder);
    // The owner deletes the converter from its own complete report.
    std::atomic<bool> deleted{false};
    recorder.hook = [&](const Report& r) {
        if (r.message == OV_CONVERTER_MSG_COMPLETE) {
            recorder.converter = nullptr;
            delete converter;
            deleted = true;
        }
    };
    converter->setMuxerContext(context.get());
    converter->addMergeDecoder(&source);
    converter->setOutFile((folder + "/a.mpg").c_str());
    ASSERT_TRUE(converter->startConverter());
    ASSERT_TRUE(recorder.waitFor(OV_CONVERTER_MSG_COMPLETE));
    EXPECT_TRUE(deleted.load());
    EXPECT_TRUE(readMedia(folder + "/a.mpg").ok);
}
