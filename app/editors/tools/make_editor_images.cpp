// Draws the editors' bundle images (PNG files under resources/Zidorazi/).
// Run once by hand when an image changes:
//   g++ -std=c++20 -fPIC make_editor_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o make_editor_images
//   QT_QPA_PLATFORM=offscreen ./make_editor_images <resources/Zidorazi folder>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Paints a fixed table of small pictures in code and saves each one as a PNG. An entry pairs a
// file's base name and pixel size with the function that paints it. The main function walks the
// table in order, gives each function a painter on a fresh transparent image of that size, and
// writes the result into the folder named on the command line. Adding a picture takes only another
// row in the table.
struct Entry {
    const char* name;
    int w, h;
    std::function<void(QPainter&, int, int)> draw;
};

void verticalGradient(QPainter& p, int w, int h, QColor top, QColor bottom)
{
    // Both ends share x = 0, so the colour changes only from top to bottom.
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(0, 0, w, h, g);
}

const std::vector<Entry>& entries()
{
    static const std::vector<Entry> list = {
        // Background of the segmented time field: a dark inset.
        {"pic_scene_showEffctTitle_back", 107, 17,
         [](QPainter& p, int w, int h) { verticalGradient(p, w, h, QColor(28, 28, 28), QColor(48, 48, 48)); }},
        // Storyboard cell: its panel, the boxes behind picture and transition.
        {"pic_scene_back", 214, 115,
         [](QPainter& p, int w, int h) {
             QPainterPath path;
             // The half-pixel start centres the 1-wide outline on whole pixels, which keeps
             // straight edges crisp. At 214 by 115 the panel ends at 206.5 and 107.5, leaving 7
             // clear pixels on the right and below.
             path.addRoundedRect(QRectF(0.5, 0.5, w - 8, h - 8), 6, 6);
             QLinearGradient g(0, 0, 0, h);
             g.setColorAt(0, QColor(70, 70, 70));
             g.setColorAt(1, QColor(50, 50, 50));
             p.fillPath(path, g);
             p.setPen(QPen(QColor(90, 90, 90), 1));
             p.drawPath(path);
         }},
        {"pic_scene_video_back", 110, 100,
         [](QPainter& p, int w, int h) {
             QPainterPath path;
             // Ends half a pixel inside the image, so the outline fills the outermost pixels
             // without being cut.
             path.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 4, 4);
             p.fillPath(path, QColor(30, 30, 30));
             p.setPen(QPen(QColor(20, 20, 20), 1));
             p.drawPath(path);
         }},
        // The cell's buttons: a cross and a gear-like wheel on a round plate.
        {"pic_scene_delete", 15, 15,
         [](QPainter& p, int w, int h) {
             p.setBrush(QColor(170, 60, 50));
             p.setPen(Qt::NoPen);
             p.drawEllipse(QRectF(0.5, 0.5, w - 1, h - 1));
             p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
             // With w = 15 the strokes run from 4.5 to 10.5, crossing at the plate's centre, 7.5.
             p.drawLine(QPointF(4.5, 4.5), QPointF(w - 4.5, h - 4.5));
             p.drawLine(QPointF(w - 4.5, 4.5), QPointF(4.5, h - 4.5));
         }},
        {"pic_scene_seting", 15, 15,
         [](QPainter& p, int w, int h) {
             p.setBrush(QColor(80, 120, 170));
             p.setPen(Qt::NoPen);
             p.drawEllipse(QRectF(0.5, 0.5, w - 1, h - 1));
             p.setPen(QPen(Qt::white, 1.6));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(w / 2.0, h / 2.0), 3.2, 3.2);
             for (int i = 0; i < 6; ++i) {
                 // Without the save and restore, each turn would add its shift and angle to the
                 // last.
                 p.save();
                 p.translate(w / 2.0, h / 2.0);
                 p.rotate(i * 60);
                 p.drawLine(QPointF(0, 3.4), QPointF(0, 5.4));
                 p.restore();
             }
         }},
        // A drag picture that shows nothing of its own.
        {"pic_transparent", 4, 4, [](QPainter&, int, int) {}},
        // The music list's row picture: a note.
        {"pic_timeLine_audioTrack", 18, 18,
         [](QPainter& p, int, int) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(120, 190, 120));
             // Coordinates are fixed for 18 by 18; a new size in the entry would not scale the
             // note.
             p.drawEllipse(QRectF(3, 11, 6, 5));
             p.drawEllipse(QRectF(10, 9, 6, 5));
             p.setPen(QPen(QColor(120, 190, 120), 1.6));
             p.drawLine(QPointF(8.3, 13), QPointF(8.3, 3));
             p.drawLine(QPointF(15.3, 11), QPointF(15.3, 2));
             p.drawLine(QPointF(8.3, 3), QPointF(15.3, 2));
         }},
    };
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    // Takes Qt's own options out of argc and argv, so the check below sees only what remains.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_editor_images <folder>\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (const Entry& e : entries()) {
        QImage image(e.w, e.h, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, and the empty draw function relies on this fill.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        e.draw(p, e.w, e.h);
        p.end();
        const QString path = folder + "/" + e.name + ".png";
        // The .png suffix picks the format. A missing folder is not created, so saving fails;
        // pictures already written stay.
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
