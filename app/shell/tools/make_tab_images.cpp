// Draws the tab strip's pictures into resources/Zidorazi: the plain and the
// selected tab background, the add button, the two arrows and the tab's
// delete button. Run by hand when they change:
//   g++ -std=c++20 -fPIC make_tab_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o make_tab_images
//   QT_QPA_PLATFORM=offscreen ./make_tab_images <resources/Zidorazi folder>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>

// Paints the tab strip's button and background pictures and saves them as PNG files into one
// folder. Each function draws on its own transparent canvas with coordinates fixed for that
// canvas, so changing a size means redoing the shape. main tries every picture even after one
// fails and returns 1 if any could not be written.
static QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A rounded tab, open at the bottom where it meets the bar.
static QImage tab(const QColor& top, const QColor& bottom, const QColor& edge)
{
    QImage image = canvas(150, 35);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The path starts and ends on the bottom edge and is left open: filling closes it by itself,
    // but the outline drawn later gets no line along the bottom.
    path.moveTo(1, 35);
    path.lineTo(1, 7);
    // Rounds the corner over 6 pixels, from (1, 7) to (7, 1), with the control point where the
    // square corner would be.
    path.quadTo(1, 1, 7, 1);
    path.lineTo(143, 1);
    path.quadTo(149, 1, 149, 7);
    path.lineTo(149, 35);
    QLinearGradient g(0, 0, 0, 35);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillPath(path, g);
    p.setPen(QPen(edge, 1));
    p.drawPath(path);
    return image;
}

// A disc with its centre at (15, 22) and two strokes 12 long that cross there.
static QImage plus()
{
    QImage image = canvas(30, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 70));
    p.drawEllipse(QRectF(4, 11, 22, 22));
    p.setPen(QPen(QColor(215, 215, 215), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 16), QPointF(15, 28));
    p.drawLine(QPointF(9, 22), QPointF(21, 22));
    return image;
}

static QImage arrow(bool left)
{
    QImage image = canvas(20, 35);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 190, 190));
    // The two triangles mirror each other about x = 10, the middle of the 20 wide canvas, and
    // their tips lie at half its height, 17.5.
    QPolygonF tri;
    if (left)
        tri << QPointF(6, 17.5) << QPointF(14, 11) << QPointF(14, 24);
    else
        tri << QPointF(14, 17.5) << QPointF(6, 11) << QPointF(6, 24);
    p.drawPolygon(tri);
    return image;
}

static QImage cross()
{
    QImage image = canvas(14, 14);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(95, 95, 95));
    p.drawEllipse(QRectF(0.5, 0.5, 13, 13));
    // Replaces the missing pen that kept the disc free of an outline; without it the two lines
    // would not be drawn.
    p.setPen(QPen(QColor(225, 225, 225), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 4.5), QPointF(9.5, 9.5));
    p.drawLine(QPointF(9.5, 4.5), QPointF(4.5, 9.5));
    return image;
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_tab_images <folder>\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + "/";
    bool ok = true;
    // Unlike &&, the &= operator always evaluates its right side, so a failed save does not keep
    // the later pictures from being written.
    ok &= tab(QColor(74, 74, 74), QColor(58, 58, 58), QColor(30, 30, 30)).save(folder + "pic_tab1.png");
    ok &= tab(QColor(104, 104, 104), QColor(80, 80, 80), QColor(150, 150, 150)).save(folder + "pic_tab2.png");
    ok &= plus().save(folder + "pic_tab_add.png");
    ok &= arrow(true).save(folder + "pic_tab_left.png");
    ok &= arrow(false).save(folder + "pic_tab_right.png");
    ok &= cross().save(folder + "pic_tab_delete.png");
    return ok ? 0 : 1;
}
