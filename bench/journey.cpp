// The journey's heavy steps through the real windows, timed: the import of
// the photos with their thumbnails, the export to the catalogue's H.264 MP4
// and the DVD folder, for 60 photos of 12 MP. The export's reference is the
// same slideshow (the project as the journey saved it) exported by the video
// converter alone, as the wizard sets it up, in a process of its own while
// the application waits idle, reading the same library and photos; each
// pair's two files are compared (frames, encoder settings, sound, pictures
// through the show), so the reference does the same work. The windows' time
// runs from the click on Start to the success alert showing; they may add at
// most 10 % to the converter alone. The two take turns in pairs (the windows
// first in odd rounds, the converter first in even ones), so that the
// machine's load weighs on both alike; no window is pictured while an
// export is timed. Run it under a private X server:
//   cmake/zido-xvfb-run build/bin/bench_journey
// ZIDO_BENCH_PHOTOS sets the number of photos (60), ZIDO_BENCH_ROUNDS the
// number of pairs (3). While the journey's media and import steps are not
// built, the slideshow of the photos is written through the model and
// opened from the start-up window, and the import is not timed. The figures
// end the output, each pair with the machine's load:
//   import <seconds> | pair <n>: windows <seconds>, converter alone <seconds>
//   windows/converter <median ratio> | windows/converter min <ratio> max <ratio>
//   dvd folder <seconds>
#include "BenchConvert.h"
#include "BenchPhotoShow.h"
#include "ConverterFixtures.h"
#include "JourneyDevProject.h"
#include "JourneyDriver.h"
#include "JourneyPictures.h"
#include "TestSupport.h"

#include "CLVSlideshowManager.h"
#include "OVFormatContext.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCodecs/COVEncodecContext.h"
#include "OVCodecs/COVMuxerContext.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

extern char** environ;

namespace {

using namespace journey;
using Clock = std::chrono::steady_clock;

struct TimedStep {
    const char* name;
    std::function<void(Driver&, JourneyState&)> run;
    double seconds = -1; // wall time of the whole step; -1: not run
    bool timed = false;  // reported: started on an idle application
};

// The folders a process's library, caches and settings are found by.
constexpr const char* kHomeFolders[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"};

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

// The converter alone in a process of its own (this program, asked by the
// environment to do only that): seconds, or -1.
double converterAloneApart(const JourneyState& s)
{
    const std::string result = (s.root + "/converter-alone-seconds").toStdString();
    std::remove(result.c_str());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    // The test main gives every process a fresh private home: the converter
    // is sent back to this one's, where the project's library and photos are.
    for (const char* folder : kHomeFolders)
        if (const char* value = std::getenv(folder))
            env.push_back(std::string("ZIDO_BENCH_ALONE_") + folder + "=" + value);
    env.push_back("ZIDO_BENCH_ALONE_PROJECT=" + s.projectPath.toStdString());
    env.push_back("ZIDO_BENCH_ALONE_ROOT=" + s.root.toStdString());
    env.push_back("ZIDO_BENCH_ALONE_RESULT=" + result);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe", filter = "--gtest_filter=JourneyBench.*";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    double seconds = -1;
    std::ifstream(result) >> seconds;
    return seconds;
}

// The converter alone did the windows' work: the same frames and sound,
// the same encoder settings, the same pictures through the show.
void expectSameWork(const QString& windowsFolder, const QString& aloneFile, double showSeconds)
{
    const QStringList found = QDir(windowsFolder).entryList({QStringLiteral("*.mp4")}, QDir::Files);
    ASSERT_EQ(found.size(), 1) << "the windows' file in " << windowsFolder.toStdString();
    const std::string windowsFile = QDir(windowsFolder).filePath(found.front()).toStdString();
    const std::vector<double> at = {0.5, showSeconds / 3, showSeconds * 2 / 3};
    const convfix::MediaInfo w = convfix::readMedia(windowsFile, at);
    const convfix::MediaInfo a = convfix::readMedia(aloneFile.toStdString(), at);
    ASSERT_TRUE(w.ok) << w.error;
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.width, w.width);
    EXPECT_EQ(a.height, w.height);
    EXPECT_EQ(a.frames, w.frames);
    EXPECT_EQ(convfix::x264Options(aloneFile.toStdString()), convfix::x264Options(windowsFile))
        << "the encoder's settings differ";
    EXPECT_NEAR(a.audioDuration, w.audioDuration, 0.05);
    EXPECT_NEAR(a.toneHz, w.toneHz, 0.05 * w.toneHz + 1) << "the converter alone's sound differs";
    for (size_t i = 0; i < at.size(); ++i) {
        ASSERT_FALSE(w.shownAt[i].isNull() || a.shownAt[i].isNull()) << "no picture at " << at[i] << " s";
        EXPECT_LT(lookDifference(a.shownAt[i], w.shownAt[i]), kSameLook)
            << "the converter alone shows another picture at " << at[i] << " s";
    }
}

std::string load()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return "load " + a + " " + b + " " + c;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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
    // The converter alone, asked for by the run below.
    if (qEnvironmentVariableIsSet("ZIDO_BENCH_ALONE_PROJECT")) {
        for (const char* folder : kHomeFolders) {
            const QByteArray value = qgetenv((std::string("ZIDO_BENCH_ALONE_") + folder).c_str());
            if (!value.isEmpty())
                qputenv(folder, value);
        }
        JourneyState s;
        s.projectPath = qEnvironmentVariable("ZIDO_BENCH_ALONE_PROJECT");
        s.root = qEnvironmentVariable("ZIDO_BENCH_ALONE_ROOT");
        const double seconds = converterAlone(s);
        ASSERT_GT(seconds, 0) << "the converter alone failed";
        std::ofstream(qEnvironmentVariable("ZIDO_BENCH_ALONE_RESULT").toStdString()) << seconds;
        return;
    }
    JourneyState s;
    s.root = QString::fromStdString(zido::test::makeTempFolder("bench-journey"));
    const int asked = qEnvironmentVariableIntValue("ZIDO_BENCH_PHOTOS");
    s.photoCount = asked >= 2 ? asked : 60;
    const int rounds = std::max(1, qEnvironmentVariableIntValue("ZIDO_BENCH_ROUNDS") > 0
                                       ? qEnvironmentVariableIntValue("ZIDO_BENCH_ROUNDS")
                                       : 3);
    s.dvdFolderOnly = true;

    makeJourneyMedia(s);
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
    }

    // The export's pairs: the windows' H.264 export of the saved project and
    // the converter alone on the same project, taking turns.
    std::vector<double> windows, alone, ratios;
    const auto pairs = [&](Driver& d, JourneyState& state) {
        for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
            const std::string before = load();
            double w = -1, a = -1;
            const QString folder = state.root + QStringLiteral("/timed-export-%1").arg(round + 1);
            // Each export starts on an idle application: the work the
            // windows leave after their alert is not the converter's to pay.
            if (round % 2 == 0) {
                waitForIdle(d);
                w = exportH264Timed(d, state, folder);
                waitForIdle(d);
                a = w > 0 ? converterAloneApart(state) : -1;
            } else {
                waitForIdle(d);
                a = converterAloneApart(state);
                waitForIdle(d);
                w = a > 0 ? exportH264Timed(d, state, folder) : -1;
            }
            ASSERT_GT(w, 0) << "the windows' export failed in round " << round + 1;
            ASSERT_GT(a, 0) << "the converter alone failed in round " << round + 1;
            expectSameWork(folder, state.root + QStringLiteral("/converter-alone.mp4"), state.showDuration);
            if (::testing::Test::HasFailure())
                return;
            windows.push_back(w);
            alone.push_back(a);
            ratios.push_back(w / a);
            std::printf("journey: pair %d (%s first): windows %.1f s, converter alone %.1f s, windows/converter "
                        "%.3f; %s, after %s\n",
                        round + 1, round % 2 == 0 ? "windows" : "converter", w, a, w / a, before.c_str(),
                        load().c_str());
            std::fflush(stdout);
        }
        state.exportSeconds = windows.empty() ? 0 : median(windows);
    };

    std::vector<TimedStep> steps = {{"start", startAndCreateProject}};
    if (imported)
        steps.insert(steps.end(), {{"import", importThroughExplorer, -1, true},
                                   {"storyboard", buildStoryboard},
                                   {"edit", editPhotoAndMusic},
                                   {"reopen", saveCloseAndReopen}});
    steps.insert(steps.end(), {{"export pairs", pairs}, {"dvd", authorDvd, -1, true}});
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
    const double dvd = s.dvdFolderSeconds > 0 ? s.dvdFolderSeconds : stepSeconds("dvd");

    std::printf("journey: %d photos, slideshow %.1f s, %d pairs\n", s.photoCount, s.showDuration, rounds);
    report("import", import);
    if (!ratios.empty()) {
        std::printf("export %.1f s (%.1f .. %.1f)\n", median(windows), *std::min_element(windows.begin(), windows.end()),
                    *std::max_element(windows.begin(), windows.end()));
        std::printf("converter alone %.1f s (%.1f .. %.1f)\n", median(alone),
                    *std::min_element(alone.begin(), alone.end()), *std::max_element(alone.begin(), alone.end()));
        std::printf("windows/converter %.3f\n", median(ratios));
        std::printf("windows/converter min %.3f max %.3f\n", *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()));
    } else {
        std::printf("export not measured\n");
    }
    report(s.dvdFolderSeconds > 0 ? "dvd folder" : "dvd step (folder, image and burn)", dvd);
    std::fflush(stdout);
}
