// Peak resident memory of pulling a 100-picture slideshow of 12-megapixel
// JPEGs with the default picture budget.
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"

#include "BenchPhotoShow.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    CLVRcLibrary lib;
    CLVSlideshow show;
    bench::addPhotoResources(lib, dir.path(), 100, 1);
    bench::addPhotoSlides(show, 100);
    show.setRcLibrar(&lib);
    const auto t0 = std::chrono::steady_clock::now();
    show.StartDecoder();
    int frames = 0;
    while (show.GetNextVideoFrame())
        ++frames;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    std::printf("slideshow memory: 100 pictures, %d frames in %.1f s, peak memory %ld MB\n", frames, s, ru.ru_maxrss / 1024);
    return 0;
}
