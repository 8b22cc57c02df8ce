#pragma once
// Shared by the benchmarks: generated 12-megapixel JPEGs as library
// resources, and a slideshow of them (2 s each, 1 s cross-fades).
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QString>

#include <string>
#include <vector>

namespace bench {

// A 4000 x 3000 picture with a gradient and shapes, so JPEG has work to do.
inline void writePhoto(const QString& path, int seed)
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QPainter p(&photo);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 180, 200));
    g.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 120, 90));
    p.fillRect(photo.rect(), g);
    for (int i = 0; i < 60; ++i) {
        p.setBrush(QColor::fromHsv((i * 53 + seed * 11) % 360, 200, 230));
        p.setPen(QPen(QColor::fromHsv((i * 29 + seed) % 360, 90, 60), 12));
        p.drawEllipse((i * 131 + seed * 17) % 3800, (i * 71 + seed * 29) % 2800, 150 + (i * 37) % 300,
                      120 + (i * 23) % 250);
    }
    p.end();
    photo.save(path, "JPEG", 88);
}

// count picture resources "0".."count-1" in folder; the first `distinct`
// are drawn, the rest are copies (each still its own file). Their paths.
inline std::vector<std::string> addPhotoResources(CLVRcLibrary& library, const QString& folder, int count,
                                                  int distinct = 12)
{
    std::vector<std::string> paths;
    const QDir dir(folder);
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QString("photo%1.jpg").arg(i));
        if (i < distinct)
            writePhoto(path, i);
        else
            QFile::copy(dir.filePath(QString("photo%1.jpg").arg(i % distinct)), path);
        paths.push_back(path.toStdString());
        auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
        r->setID(std::to_string(i).c_str());
        auto* c = new CLVPictrueRcContext;
        c->setPath(path.toUtf8().constData());
        r->setContext(c);
        library.addResource(r);
    }
    return paths;
}

// Slides "0".."count-1", 2 s each, joined by 1 s cross-fades.
inline void addPhotoSlides(CLVSlideshow& show, int count)
{
    for (int i = 0; i < count; ++i) {
        auto* s = new CLVPictrueSlide;
        s->setID(std::to_string(i).c_str());
        s->setKeepTime(LVTime(2000));
        if (i + 1 < count) {
            s->setTransitionID("1001");
            s->setTsKeepTime(LVTime(1000));
        }
        show.addSlide(s, LV_TRACK_VIDEO);
    }
}

} // namespace bench
