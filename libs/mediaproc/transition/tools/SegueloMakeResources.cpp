// Makes the library's bundle pictures: the demo pictures "A" and "B", the
// shading pictures "restrictedshine" and "black", and one thumbnail per
// catalogue transition (drawn by the transition itself, mid-way) plus "None".
// Usage: SegueloMakeResources <resources folder>  (writes into its Seguelo/)
#include "CSeguelo.h"
#include "CSegueloFactory.h"
#include "CSegueloFrame.h"
#include "CSegueloParam.h"

#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Paints a sunset from back to front: sky, sun, then hills, each layer covering the one before.
QImage demoA()
{
    QImage img(720, 480, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 480);
    sky.setColorAt(0, QColor(64, 36, 110));
    sky.setColorAt(0.55, QColor(240, 120, 60));
    sky.setColorAt(1, QColor(255, 210, 120));
    p.fillRect(img.rect(), sky);
    QRadialGradient sun(470, 250, 70);
    sun.setColorAt(0, QColor(255, 250, 210));
    // Alpha 0 at the rim lets the sun fade into the sky instead of ending in a hard edge.
    sun.setColorAt(1, QColor(255, 190, 80, 0));
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(470, 250), 70, 70);
    // The outline starts in the bottom left corner, follows the ridge in steps of 20 pixels and
    // returns along the bottom. The two sines move the ridge by at most 60 around 330, so it stays
    // between 270 and 390, inside the picture.
    QPainterPath hills(QPointF(0, 480));
    for (int x = 0; x <= 720; x += 20)
        hills.lineTo(x, 330 + 40 * std::sin(x / 90.0) + 20 * std::sin(x / 31.0));
    hills.lineTo(720, 480);
    p.setBrush(QColor(40, 30, 50));
    p.drawPath(hills);
    return img;
}

// Paints sailing boats on a sea. The sky takes rows 0 to 259 and the sea the remaining 220, so no
// row is left unpainted.
QImage demoB()
{
    QImage img(720, 480, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 260);
    sky.setColorAt(0, QColor(70, 150, 230));
    sky.setColorAt(1, QColor(200, 230, 250));
    p.fillRect(QRect(0, 0, 720, 260), sky);
    QLinearGradient sea(0, 260, 0, 480);
    sea.setColorAt(0, QColor(20, 110, 150));
    sea.setColorAt(1, QColor(10, 50, 80));
    p.fillRect(QRect(0, 260, 720, 220), sea);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 245));
    for (int i = 0; i < 3; ++i) {
        // Gives boats at x = 140, 350 and 560, with the middle one 60 pixels lower.
        const double x = 140 + i * 210, y = 300 + (i % 2) * 60;
        QPolygonF sail;
        sail << QPointF(x, y - 150) << QPointF(x, y - 10) << QPointF(x + 90, y - 10);
        p.drawPolygon(sail);
        p.setBrush(QColor(150, 60, 40));
        p.drawRect(QRectF(x - 50, y - 5, 150, 22));
        // Puts the sail colour back, or the next boat's sail would get the hull's.
        p.setBrush(QColor(250, 250, 245));
    }
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(120, 70), 60, 22);
    p.drawEllipse(QPointF(520, 110), 80, 26);
    return img;
}

// A shine across the bend: dark sides, a bright narrow highlight.
QImage restrictedShine()
{
    QImage img(256, 8, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x) {
        const double u = x / 255.0;
        const double shine = std::exp(-std::pow((u - 0.35) / 0.08, 2.0));
        const double body = 0.35 + 0.3 * std::sin(3.14159265 * u);
        // At the highlight, near u = 0.35, body is about 0.62 and the shine adds 0.6. Without the
        // limit of 1.0 the value would be about 310, which qRgb cuts to its low eight bits,
        // turning the brightest spot dark.
        const int v = static_cast<int>(255 * std::min(1.0, body + 0.6 * shine));
        for (int y = 0; y < 8; ++y)
            img.setPixel(x, y, qRgb(v, v, v));
    }
    return img;
}

// Reports a failed write on stderr and returns false, so that calls can be chained with &&. A
// quality of -1 selects Qt's default.
bool save(const QImage& img, const QString& path, const char* format, int quality = -1)
{
    if (!img.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString dir = root + "/Seguelo";
    QDir().mkpath(dir);
    ::setenv("ZIDORAZI_RESOURCES", argv[1], 1);

    const QImage a = demoA(), b = demoB();
    QImage black(16, 16, QImage::Format_RGB32);
    black.fill(Qt::black);
    // The chain stops at the first picture that cannot be written, and ok then keeps the later
    // steps from saving anything.
    bool ok = save(a, dir + "/A.jpg", "jpg", 80) && save(b, dir + "/B.jpg", "jpg", 80)
              && save(restrictedShine(), dir + "/restrictedshine.png", "png") && save(black, dir + "/black.png", "png");

    // The output needs the size of its inputs; starting it from A provides that, and each
    // transition then draws over it.
    CSegueloFrame frameA(a, false), frameB(b, false), out(a, false);
    CSegueloParam param(&frameA, &frameB, &out);
    param.setTransitionLength(51);
    // Position 25 of 0 to 50 is exactly half-way.
    param.setCurPos(25);
    CSegueloFactory* factory = CSegueloFactory::GetTransitionFactory();
    for (int i = 0; i < factory->getTransitionCount() && ok; ++i) {
        std::unique_ptr<CSeguelo> t(factory->allocTransition(i));
        ok = t && t->excuteTransition(&param);
        // 720 x 480 and 96 x 64 are both 3:2, so ignoring the aspect ratio distorts nothing. If
        // the transition failed, the scaled picture is not saved.
        const QImage thumb = out.convertToCGImage().scaled(96, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ok = ok && save(thumb, dir + '/' + factory->getTransitionNameByIndex(i) + ".png", "png");
    }
    QImage none(96, 64, QImage::Format_RGB32);
    none.fill(QColor(60, 60, 64));
    {
        // The inner block ends the painter before the picture is saved.
        QPainter p(&none);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(200, 200, 205), 3));
        p.drawEllipse(QPointF(48, 32), 18, 18);
        // The stroke runs 13 pixels each way from the centre, about 18.4 in length, so it just
        // reaches the circle of radius 18.
        p.drawLine(QPointF(35, 45), QPointF(61, 19));
    }
    ok = ok && save(none, dir + "/None.png", "png");
    return ok ? 0 : 1;
}
