// Pulls every frame of a slideshow of 12-megapixel JPEGs (2 s each, 1 s
// cross-fades) at 720 x 480 on one thread, beside a plain frame copy, and
// reports the peak resident memory.
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"

#include "BenchPhotoShow.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long peakRssMb()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024;
}

int pullAll(CLVSlideshow& show)
{
    show.StartDecoder();
    int n = 0;
    while (show.GetNextVideoFrame())
        ++n;
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int kPictures = argc > 1 ? std::max(2, std::atoi(argv[1])) : 60;
    QTemporaryDir dir;
    std::printf("slideshow: writing %d 12-megapixel JPEGs...\n", kPictures);
    CLVRcLibrary lib;
    bench::addPhotoResources(lib, dir.path(), kPictures);

    // Reference: a plain copy of a 720 x 480 frame.
    COVVideoFrame src(720, 480), dst;
    const int copies = 20000;
    auto t0 = Clock::now();
    for (int i = 0; i < copies; ++i)
        dst.CopyFrame(&src);
    const double copyFps = copies / std::chrono::duration<double>(Clock::now() - t0).count();

    CLVSlideshow show;
    bench::addPhotoSlides(show, kPictures);
    show.setRcLibrar(&lib);
    t0 = Clock::now();
    const int frames = pullAll(show);
    const double coldSeconds = std::chrono::duration<double>(Clock::now() - t0).count();

    // Once the pictures are decoded: keep them all, pull again.
    CLVRcContext::setPictureBudget(8LL * 1024 * 1024 * 1024);
    pullAll(show);
    t0 = Clock::now();
    pullAll(show);
    const double warmSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    CLVRcContext::setPictureBudget(32LL * 1024 * 1024);
    const long afterWarm = peakRssMb();

    std::printf("slideshow: %d pictures, %d frames\n", kPictures, frames);
    std::printf("  frame copy            %9.0f frames/s\n", copyFps);
    std::printf("  pull, decoding        %9.1f frames/s\n", frames / coldSeconds);
    std::printf("  pull, pictures ready  %9.1f frames/s (%.3f of a frame copy)\n", frames / warmSeconds,
                (frames / warmSeconds) / copyFps);
    std::printf("  peak memory with every picture kept decoded: %ld MB\n", afterWarm);
    return 0;
}
