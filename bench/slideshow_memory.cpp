// Peak resident memory of pulling a 100-picture slideshow of 12-megapixel
// JPEGs with the default picture budget.
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"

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
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(QColor(90, 140, 200));
    QPainter(&photo).fillRect(500, 500, 1500, 1000, QColor(220, 180, 40));
    const QString first = dir.filePath("photo.jpg");
    photo.save(first, "JPEG", 88);
    photo = QImage();
    CLVRcLibrary lib;
    CLVSlideshow show;
    for (int i = 0; i < 100; ++i) {
        const QString path = dir.filePath(QString("photo%1.jpg").arg(i));
        QFile::copy(first, path);
        auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
        r->setID(std::to_string(i).c_str());
        auto* c = new CLVPictrueRcContext;
        c->setPath(path.toUtf8().constData());
        r->setContext(c);
        lib.addResource(r);
        auto* s = new CLVPictrueSlide;
        s->setID(std::to_string(i).c_str());
        s->setKeepTime(LVTime(2000));
        s->setTransitionID("1001");
        s->setTsKeepTime(LVTime(1000));
        show.addSlide(s, LV_TRACK_VIDEO);
    }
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
