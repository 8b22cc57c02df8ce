// Draws the timeline's header icons: the ruler band's clock and the picture
// track's film frame. Run once by hand when they change:
//   g++ -std=c++20 -fPIC make_timeline_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o make_timeline_images
//   QT_QPA_PLATFORM=offscreen ./make_timeline_images <resources/Zidorazi folder>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QColor ink(200, 200, 200);

    QImage clock(18, 18, QImage::Format_ARGB32);
    clock.fill(Qt::transparent);
    {
        QPainter p(&clock);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ink, 1.6));
        p.drawEllipse(QRectF(1.5, 1.5, 15, 15));
        p.drawLine(QPointF(9, 9), QPointF(9, 4.5));
        p.drawLine(QPointF(9, 9), QPointF(12.5, 10.5));
    }
    QImage film(24, 18, QImage::Format_ARGB32);
    film.fill(Qt::transparent);
    {
        QPainter p(&film);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 170, 40));
        p.drawRoundedRect(QRectF(1, 2, 22, 14), 2, 2);
        p.setBrush(QColor(34, 34, 34));
        for (int i = 0; i < 5; ++i) {
            p.drawRect(QRectF(3 + i * 4, 3.5, 2, 2));
            p.drawRect(QRectF(3 + i * 4, 12.5, 2, 2));
        }
        p.setBrush(QColor(250, 230, 180));
        p.drawRect(QRectF(5, 6.5, 14, 5));
    }
    bool ok = clock.save(folder + "/pic_timeLine_mark.png") && film.save(folder + "/pic_timeLine_videoTrack.png");
    if (!ok)
        std::fprintf(stderr, "could not write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
