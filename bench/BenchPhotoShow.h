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
#include <QImageWriter>
#include <QPen>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <functional>
#include <thread>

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

// A w x h photo as a camera writes it: soft shapes under per-pixel grain,
// every seed distinct, JPEG quality 90. Grain is what makes photos slow to
// decode; smooth gradients decode about three times faster.
inline QImage grainyPhoto(int seed, int w = 4000, int h = 3000)
{
    QImage photo(w, h, QImage::Format_RGB32);
    {
        QPainter p(&photo);
        QLinearGradient g(0, 0, w, h);
        g.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 150, 200));
        g.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 110, 90));
        p.fillRect(photo.rect(), g);
        for (int i = 0; i < 40; ++i) {
            p.setBrush(QColor::fromHsv((i * 53 + seed * 11) % 360, 160, 210));
            p.setPen(Qt::NoPen);
            p.drawEllipse((i * 131 + seed * 17) % (w - 200), (i * 71 + seed * 29) % (h - 200), w / 10 + (i * 37) % 300,
                          h / 10 + (i * 23) % 250);
        }
    }
    QRandomGenerator rng(static_cast<quint32>(seed) * 7919u + 1u);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < w; x += 2) {
            const quint32 r = rng.generate();
            for (int k = 0; k < 2 && x + k < w; ++k) {
                const int n = int((r >> (k * 16)) & 0x1F) - 16;
                const QRgb c = row[x + k];
                row[x + k] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                                  std::clamp(qBlue(c) + n, 0, 255));
            }
        }
    }
    return photo;
}

inline void writeGrainyPhoto(const QString& path, int seed, int w = 4000, int h = 3000)
{
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    writer.write(grainyPhoto(seed, w, h));
}

// count grainy photos photo<i>.jpg of w x h in folder, made on all cores;
// files already there (from an earlier run) are kept. Their paths.
inline std::vector<std::string> makeGrainyPhotos(
    const QString& folder, int count, int w = 4000, int h = 3000,
    std::function<void(const QString&, int, int, int)> write = [](const QString& p, int seed, int pw, int ph) {
        writeGrainyPhoto(p, seed, pw, ph);
    })
{
    QDir().mkpath(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(QDir(folder).filePath(QString("photo%1.jpg").arg(i)).toStdString());
    std::vector<std::thread> workers;
    const int n = std::max(1u, std::thread::hardware_concurrency());
    for (int t = 0; t < n; ++t)
        workers.emplace_back([&, t] {
            for (int i = t; i < count; i += n)
                if (!QFile::exists(QString::fromStdString(paths[i])))
                    write(QString::fromStdString(paths[i]), i, w, h);
        });
    for (auto& worker : workers)
        worker.join();
    return paths;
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
