// The tidy-up when a project opens: a slideshow of N picture slides of one
// second, every other one of a picture the library no longer has, loaded
// from a project document; the time of upDataSlideShow, which drops them.
// The reference is the same project with every picture there (nothing to
// drop, the same pass over the slides). One count per process:
//   bench_missing_slides 5000; bench_missing_slides 10000
#include "CLVRcLibrary.h"
#include "CLVResource.h"
#include "CLVSlideshowManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string document(int count, bool withGone)
{
    std::string xml = "<LVProjector version=\"2.0\"><Slideshow name=\"big\">";
    for (int i = 0; i < count; ++i) {
        const bool gone = withGone && i % 2 == 1;
        xml += std::string("<Slide resource_id=\"") + (gone ? "gone" + std::to_string(i) : std::string("a"))
            + "\" type=\"pic\" keep_time=\"1000\"/>";
    }
    return xml + "</Slideshow></LVProjector>";
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Milliseconds of the tidy-up (best of three) and the main thread's share of them.
std::pair<double, double> tidy(CLVRcLibrary& library, const std::string& path)
{
    double best = 1e12, share = 0;
    for (int run = 0; run < 3; ++run) {
        CLVSlideshowManager project;
        project.setResourceLibrary(&library);
        project.loadOfXml(path.c_str());
        const double cpu = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        project.upDataSlideShow();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (ms < best) {
            best = ms;
            share = ms > 0 ? (threadCpuMs() - cpu) / ms : 1.0;
        }
    }
    return {best, share};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5000;
    QTemporaryDir dir;
    CLVRcLibrary library;
    auto* resource = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
    resource->setID("a");
    library.addResource(resource);
    const std::string gone = dir.filePath("gone.lvk").toStdString(), kept = dir.filePath("kept.lvk").toStdString();
    std::ofstream(gone) << document(count, true);
    std::ofstream(kept) << document(count, false);

    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    const auto [goneMs, goneShare] = tidy(library, gone);
    const auto [keptMs, keptShare] = tidy(library, kept);
    std::printf("%d slides, half of them gone: %.2f ms (main thread %.0f %%); none gone: %.2f ms (%.0f %%); x%.1f\n",
                count, goneMs, goneShare * 100, keptMs, keptShare * 100, keptMs > 0 ? goneMs / keptMs : 0.0);
    std::printf("load %.1f on %u processors\n", load, std::thread::hardware_concurrency());
    return 0;
}
