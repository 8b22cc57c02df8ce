// The journey's heavy steps through the real windows, timed: the import of
// the photos with their thumbnails, the export to the catalogue's H.264 MP4
// and the DVD folder, for 60 photos of 12 MP. Beside the export, the same
// slideshow (the project as the journey saved it) exported by the video
// converter alone, in the same run: the windows may add at most 10 % to it.
// When the project exists before the application starts, the converter's
// run is timed before and after the windows' and their mean is the
// reference, so that a change of the machine's load weighs on both sides.
// Run it under a private X server:
//   cmake/zido-xvfb-run build/bin/bench_journey
// ZIDO_BENCH_PHOTOS sets the number of photos (60). While the journey's
// media and import steps are not built, the slideshow of the photos is
// written through the model and opened from the start-up window, and the
// import is not timed. The figures end the output:
//   import <seconds> | export <seconds> | converter alone <seconds> (before, after)
//   windows/converter <ratio> | dvd folder <seconds>
#include "BenchConvert.h"
#include "BenchPhotoShow.h"
#include "JourneyDevProject.h"
#include "JourneyDriver.h"
#include "TestSupport.h"

#include "CLVSlideshowManager.h"
#include "OVFormatContext.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCodecs/COVEncodecContext.h"
#include "OVCodecs/COVMuxerContext.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace journey;
using Clock = std::chrono::steady_clock;

struct TimedStep {
    const char* name;
    std::function<void(Driver&, JourneyState&)> run;
    double seconds = -1; // wall time of the whole step; -1: not run
    bool timed = false;  // reported: started on an idle application
};

// The H.264 export of the saved project by the video converter alone, as the
// wizard sets it up: the catalogue's format with its defaults, frames made
// at the output's size. Seconds, or -1.
double converterAlone(const JourneyState& s)
{
    char support[1024] = {};
    if (!COVFileManager::GetApplicationSupportPath(support, sizeof support))
        return -1;
    CLVRcLibrary library;
    library.loadXml((std::string(support) + "/Vozuvad Zidorazi/Resource").c_str());
    CLVSlideshowManager project;
    project.setResourceLibrary(&library);
    if (!project.loadOfXml(s.projectPath.toUtf8().constData()) || project.getCount() < 1)
        return -1;
    OVInitializeConverter();
    OVInitFormatContext();
    double seconds = -1;
    {
        std::unique_ptr<COVMuxerContext> context(OVGetMuxerContext(OVGetFormatContext(1, 7)));
        CLVSlideshow* show = project.getSlideshowByIndex(0);
        if (context && show) {
            const COVEncodecContext* video = context->getUsedVideoCodec();
            const char* size = video ? video->getResolutionName(video->getUsedResolutionIndex()) : nullptr;
            int w = 720, h = 480;
            if (size)
                std::sscanf(size, "%dx%d", &w, &h);
            show->setFrameSize(QSize(w, h));
            long peak = 0;
            seconds = bench::convertShow(*show, context.get(), (s.root + "/converter-alone.mp4").toStdString(), &peak);
        }
    }
    OVDeinitFormatContext();
    OVDeinitializeConverter();
    return seconds;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits until the application has been nearly idle for half a second (the
// thumbnails and pictures a step leaves to make are made), at most 60 s, so
// a timed step does not pay for the one before.
void waitForIdle(Driver& d)
{
    for (int i = 0; i < 120; ++i) {
        const double before = processCpuSeconds();
        d.pause(500);
        if (processCpuSeconds() - before < 0.1)
            return;
    }
}

void report(const char* what, double seconds)
{
    if (seconds > 0)
        std::printf("%s %.1f s\n", what, seconds);
    else
        std::printf("%s not measured\n", what);
}

} // namespace

TEST(JourneyBench, ImportExportAndDvdFolderThroughTheWindows)
{
    JourneyState s;
    s.root = QString::fromStdString(zido::test::makeTempFolder("bench-journey"));
    const int asked = qEnvironmentVariableIntValue("ZIDO_BENCH_PHOTOS");
    s.photoCount = asked >= 2 ? asked : 60;
    s.dvdFolderOnly = true;

    makeJourneyMedia(s);
    double aloneBefore = -1;
    const bool imported = !s.photos.isEmpty();
    if (!imported) {
        std::printf("journey: no media step yet; %d photos of 12 MP written as a project through the model\n",
                    s.photoCount);
        std::fflush(stdout);
        const QString store = QDir::temp().filePath(QStringLiteral("zido-bench-photos-4000x3000"));
        QStringList photos;
        for (const std::string& p : bench::makeGrainyPhotos(store, s.photoCount))
            photos << QString::fromStdString(p);
        ASSERT_TRUE(writeDevProjectWith(s, photos));
        qputenv("ZIDO_JOURNEY_DEV_PROJECT", "1");
        aloneBefore = converterAlone(s);
    }

    std::vector<TimedStep> steps = {{"start", startAndCreateProject}};
    if (imported)
        steps.insert(steps.end(), {{"import", importThroughExplorer, -1, true},
                                   {"storyboard", buildStoryboard},
                                   {"edit", editPhotoAndMusic},
                                   {"reopen", saveCloseAndReopen}});
    steps.insert(steps.end(), {{"export", exportVideoFiles, -1, true}, {"dvd", authorDvd, -1, true}});
    qputenv("ZIDORAZI_BURN_EXTRA_DRIVES", ("stdio:" + s.root + "/burnt-disc.iso").toLocal8Bit());

    Driver driver;
    runJourney(driver, [&] {
        for (TimedStep& step : steps) {
            if (::testing::Test::HasFailure())
                break;
            SCOPED_TRACE(step.name);
            if (step.timed)
                waitForIdle(driver);
            const auto t0 = Clock::now();
            step.run(driver, s);
            step.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            std::printf("journey: step %s %.1f s\n", step.name, step.seconds);
            std::fflush(stdout);
        }
        if (::testing::Test::HasFailure())
            ADD_FAILURE() << "windows:\n" << driver.describeWindows().toStdString();
        return 0;
    });

    auto stepSeconds = [&](const char* name) {
        for (const TimedStep& step : steps)
            if (std::string(step.name) == name)
                return step.seconds;
        return -1.0;
    };
    const double import = s.importSeconds > 0 ? s.importSeconds : stepSeconds("import");
    const double windows = s.exportSeconds;
    const double aloneAfter = windows > 0 ? converterAlone(s) : -1;
    const double alone = aloneBefore > 0 && aloneAfter > 0 ? (aloneBefore + aloneAfter) / 2 : aloneAfter;
    const double dvd = s.dvdFolderSeconds > 0 ? s.dvdFolderSeconds : stepSeconds("dvd");

    std::printf("journey: %d photos, slideshow %.1f s\n", s.photoCount, s.showDuration);
    report("import", import);
    report("export", windows);
    report("converter alone", alone);
    if (aloneBefore > 0)
        std::printf("converter alone before %.1f s, after %.1f s\n", aloneBefore, aloneAfter);
    if (windows > 0 && alone > 0)
        std::printf("windows/converter %.3f\n", windows / alone);
    report(s.dvdFolderSeconds > 0 ? "dvd folder" : "dvd step (folder, image and burn)", dvd);
    std::fflush(stdout);
}
