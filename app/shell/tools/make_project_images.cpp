// Draws the start-up window's pictures into resources/Zidorazi (the project
// file of a recent row, New, Open and Quit) and the desktop icons of the
// application and of its project documents into a second folder. Run by
// hand when they change:
//   g++ -std=c++20 -fPIC make_project_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o make_project_images
//   QT_QPA_PLATFORM=offscreen ./make_project_images <resources/Zidorazi folder> <app/shell/desktop folder>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>

// Paints a set of small pictures with QPainter and saves them as PNG files into two folders. Each
// drawing function starts from a transparent canvas and returns the finished image, and main
// passes the results to save. The document and application icons are drawn in fractions of their
// size and so serve several sizes, while the other pictures use fixed pixel coordinates that hold
// only for their own canvas. The first failed write stops the rest and makes the program return 1.
static QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so without this the unpainted parts would show garbage.
    image.fill(Qt::transparent);
    return image;
}

// A sheet of paper with a folded corner and a film strip on it, scaled to s.
static void drawDocument(QPainter& p, double x, double y, double w, double h, const QColor& paper)
{
    // The corner cut off the page is 30 percent of its width, both across and down.
    const double fold = w * 0.3;
    QPainterPath page;
    page.moveTo(x, y);
    page.lineTo(x + w - fold, y);
    page.lineTo(x + w, y + fold);
    page.lineTo(x + w, y + h);
    page.lineTo(x, y + h);
    page.closeSubpath();
    QLinearGradient g(x, y, x, y + h);
    g.setColorAt(0, paper.lighter(115));
    g.setColorAt(1, paper);
    p.fillPath(page, g);
    // The outline grows with the sheet but never falls below one pixel: a sheet 18.24 wide gives
    // 0.76, so 1 is used, and one 194.56 wide gives about 8.1.
    p.setPen(QPen(QColor(90, 90, 90), qMax(1.0, w / 24)));
    // Only outlines the page as long as the painter comes in without a brush; with one set, this
    // would paint over the gradient.
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(x + w - fold, y);
    corner.lineTo(x + w - fold, y + fold);
    corner.lineTo(x + w, y + fold);
    p.drawPath(corner);
    // The film strip.
    const QRectF strip(x + w * 0.15, y + h * 0.45, w * 0.7, h * 0.32);
    p.fillRect(strip, QColor(45, 45, 45));
    // Without this the grey outline pen would also draw round each hole. Pen and brush stay
    // changed on return, so a caller has to set its own before drawing on.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(233, 172, 43));
    const double hole = strip.height() * 0.18;
    for (int i = 0; i < 4; ++i) {
        // Four holes start at 10, 32, 54 and 76 percent of the strip's width. The two rows keep
        // half a hole's distance from the upper and lower edge.
        const double hx = strip.left() + strip.width() * (0.1 + 0.22 * i);
        p.drawRect(QRectF(hx, strip.top() + hole * 0.5, hole, hole));
        p.drawRect(QRectF(hx, strip.bottom() - hole * 1.5, hole, hole));
    }
}

static QImage projectFile(int w, int h)
{
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawDocument(p, w * 0.12, h * 0.05, w * 0.76, h * 0.9, QColor(215, 215, 215));
    return image;
}

static QImage newProject()
{
    QImage image = canvas(26, 23);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawDocument(p, 2, 1, 16, 21, QColor(210, 210, 210));
    // A plus at the lower right.
    p.setPen(QPen(QColor(233, 172, 43), 3, Qt::SolidLine, Qt::RoundCap));
    // Both strokes are 9 long and cross at (20, 16.5). The round cap of the 3 wide pen adds 1.5 at
    // each end, so the right tip reaches 26, just the canvas width.
    p.drawLine(QPointF(20, 12), QPointF(20, 21));
    p.drawLine(QPointF(15.5, 16.5), QPointF(24.5, 16.5));
    return image;
}

static QImage openProject()
{
    QImage image = canvas(26, 22);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A folder opening to the right.
    QPainterPath back;
    back.moveTo(1, 4);
    back.lineTo(9, 4);
    back.lineTo(11, 6);
    back.lineTo(21, 6);
    back.lineTo(21, 20);
    back.lineTo(1, 20);
    back.closeSubpath();
    p.fillPath(back, QColor(170, 130, 40));
    // Painted after the back so that it covers it. Both share the bottom edge from 1 to 21, while
    // the upper edge is shifted to 4 to 25, which gives the slant of an open flap.
    QPainterPath front;
    front.moveTo(4, 10);
    front.lineTo(25, 10);
    front.lineTo(21, 20);
    front.lineTo(1, 20);
    front.closeSubpath();
    QLinearGradient g(0, 10, 0, 20);
    g.setColorAt(0, QColor(245, 200, 90));
    g.setColorAt(1, QColor(233, 172, 43));
    p.fillPath(front, g);
    p.setPen(QPen(QColor(110, 80, 20), 1));
    p.drawPath(front);
    return image;
}

static QImage quitButton()
{
    QImage image = canvas(18, 17);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(170, 60, 50));
    p.setPen(QPen(QColor(110, 30, 25), 1));
    p.drawEllipse(QRectF(1, 0.5, 16, 16));
    p.setPen(QPen(QColor(240, 240, 240), 2, Qt::SolidLine, Qt::RoundCap));
    // The two strokes cross at (9, 8.5), the centre of the disc above; moving one means moving the
    // other.
    p.drawLine(QPointF(6, 5.5), QPointF(12, 11.5));
    p.drawLine(QPointF(12, 5.5), QPointF(6, 11.5));
    return image;
}

// The application: a film frame on a dark rounded square with a play mark.
static QImage appIcon(int s)
{
    QImage image = canvas(s, s);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // This and the measures below are fractions of s, so the 48 and the 256 pixel icon have the
    // same proportions.
    const double r = s * 0.18;
    QLinearGradient g(0, 0, 0, s);
    g.setColorAt(0, QColor(70, 70, 70));
    g.setColorAt(1, QColor(30, 30, 30));
    p.setBrush(g);
    p.setPen(QPen(QColor(20, 20, 20), s / 64.0));
    p.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), r, r);
    // A photo with a landscape.
    const QRectF photo(s * 0.16, s * 0.22, s * 0.68, s * 0.56);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 240, 240));
    p.drawRect(photo);
    // Leaves a white border of 3 percent of the icon size round the landscape, like a print's
    // margin.
    const QRectF inner = photo.adjusted(s * 0.03, s * 0.03, -s * 0.03, -s * 0.03);
    QLinearGradient sky(0, inner.top(), 0, inner.bottom());
    sky.setColorAt(0, QColor(90, 150, 220));
    sky.setColorAt(1, QColor(190, 220, 250));
    p.fillRect(inner, sky);
    QPainterPath hill;
    hill.moveTo(inner.left(), inner.bottom());
    hill.lineTo(inner.left(), inner.top() + inner.height() * 0.7);
    // The control point pulls the curve up without lying on it: halfway along, the hill's edge is
    // at about 54 percent of the picture's height from the top, between ends at 70 and 75 percent.
    hill.quadTo(inner.center().x(), inner.top() + inner.height() * 0.35, inner.right(),
                inner.top() + inner.height() * 0.75);
    hill.lineTo(inner.right(), inner.bottom());
    hill.closeSubpath();
    p.fillPath(hill, QColor(70, 140, 70));
    // The play mark.
    QPainterPath play;
    const QPointF c(s * 0.5, s * 0.5);
    const double t = s * 0.14;
    // The triangle reaches 0.6 t to the left of the centre but a full t to the right, which brings
    // its centre of area close to the icon's middle.
    play.moveTo(c.x() - t * 0.6, c.y() - t);
    play.lineTo(c.x() + t, c.y());
    play.lineTo(c.x() - t * 0.6, c.y() + t);
    play.closeSubpath();
    p.fillPath(play, QColor(233, 172, 43));
    return image;
}

static bool save(const QImage& image, const QString& folder, const QString& name)
{
    const QString path = folder + "/" + name;
    // QImage picks the file format from the name's suffix, so the names passed in have to end in
    // .png.
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <resources/Zidorazi folder> <desktop folder>\n", argv[0]);
        // Wrong arguments give 2, a failed write gives 1, so a calling script can tell them apart.
        return 2;
    }
    const QString res = QString::fromLocal8Bit(argv[1]);
    const QString desk = QString::fromLocal8Bit(argv[2]);
    bool ok = save(projectFile(24, 24), res, "pic_peojectFile.png") && save(newProject(), res, "pic_newProject.png") &&
              save(openProject(), res, "pic_openProject.png") && save(quitButton(), res, "pic_project_delete_btn.png");
    for (int s : {48, 256}) {
        // ok is tested first, so after a failure no further icon is drawn or written.
        ok = ok && save(appIcon(s), desk, QStringLiteral("zidorazi-%1.png").arg(s));
        ok = ok && save(projectFile(s, s), desk, QStringLiteral("application-x-zidorazi-project-%1.png").arg(s));
    }
    return ok ? 0 : 1;
}
