// Pulls every frame of a slideshow of 12-megapixel JPEGs (2 s each, 1 s
// cross-fades) at 720 x 480 on one thread, beside a plain frame copy, and
// reports the peak resident memory.
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"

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

void writePhoto(const QString& path, int seed)
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QPainter p(&photo);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 180, 200));
    g.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 120, 90));
    p.fillRect(photo.rect(), g);
    for (int i = 0; i < 40; ++i)
        p.fillRect((i * 131 + seed * 17) % 3800, (i * 71 + seed * 29) % 2800, 200, 150,
                   QColor::fromHsv((i * 53 + seed) % 360, 200, 230));
    p.end();
    photo.save(path, "JPEG", 88);
}

void fillShow(CLVSlideshow& show, CLVRcLibrary& lib, int pictures)
{
    for (int i = 0; i < pictures; ++i) {
        auto* s = new CLVPictrueSlide;
        s->setID(std::to_string(i).c_str());
        s->setKeepTime(LVTime(2000));
        if (i + 1 < pictures) {
            s->setTransitionID("1001");
            s->setTsKeepTime(LVTime(1000));
        }
        show.addSlide(s, LV_TRACK_VIDEO);
    }
    show.setRcLibrar(&lib);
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
    const int kMemoryPictures = 100;
    QTemporaryDir dir;
    std::printf("slideshow: writing %d 12-megapixel JPEGs...\n", kMemoryPictures);
    CLVRcLibrary lib;
    for (int i = 0; i < kMemoryPictures; ++i) {
        const QString path = dir.filePath(QString("photo%1.jpg").arg(i));
        // Pictures repeat after 12 to keep the set-up short; each is still its own file.
        if (i < 12)
            writePhoto(path, i);
        else
            QFile::copy(dir.filePath(QString("photo%1.jpg").arg(i % 12)), path);
        auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
        r->setID(std::to_string(i).c_str());
        auto* c = new CLVPictrueRcContext;
        c->setPath(path.toUtf8().constData());
        r->setContext(c);
        lib.addResource(r);
    }

    // Reference: a plain copy of a 720 x 480 frame.
    COVVideoFrame src(720, 480), dst;
    const int copies = 20000;
    auto t0 = Clock::now();
    for (int i = 0; i < copies; ++i)
        dst.CopyFrame(&src);
    const double copyFps = copies / std::chrono::duration<double>(Clock::now() - t0).count();

    CLVSlideshow show;
    fillShow(show, lib, kPictures);
    t0 = Clock::now();
    const int frames = pullAll(show);
    const double coldSeconds = std::chrono::duration<double>(Clock::now() - t0).count();

    // Once the pictures are decoded: keep them all, pull again.
    CLVRcContext::setPictureBudget(8LL * 1024 * 1024 * 1024);
    pullAll(show);
    t0 = Clock::now();
    pullAll(show);
    const double warmSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    CLVRcContext::setPictureBudget(48LL * 1024 * 1024);
    const long afterWarm = peakRssMb();

    std::printf("slideshow: %d pictures, %d frames\n", kPictures, frames);
    std::printf("  frame copy            %9.0f frames/s\n", copyFps);
    std::printf("  pull, decoding        %9.1f frames/s\n", frames / coldSeconds);
    std::printf("  pull, pictures ready  %9.1f frames/s (%.3f of a frame copy)\n", frames / warmSeconds,
                (frames / warmSeconds) / copyFps);
    std::printf("  peak memory with every picture kept decoded: %ld MB\n", afterWarm);
    return 0;
}
