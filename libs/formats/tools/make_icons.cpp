// Draws the catalogue's icons: one 32 x 32 PNG per iconid of formatContext.xml.
// Run once by hand when icon ids change:
//   g++ -std=c++20 -fPIC make_icons.cpp $(pkg-config --cflags --libs Qt6Gui) -o make_icons
//   QT_QPA_PLATFORM=offscreen ./make_icons <resources/Profilor folder> <iconid>...
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>

// The prefix test is case-sensitive, and an id with neither prefix falls through to the last
// colour.
static QColor colourFor(const QString& id)
{
    if (id.startsWith("cat_"))
        return QColor(52, 101, 164);
    if (id.startsWith("prof_"))
        return QColor(78, 154, 6);
    return QColor(206, 92, 0);
}

static QString labelFor(const QString& id)
{
    // Cuts at the first underscore only. Without one, indexOf gives -1, so mid starts at 0 and the
    // whole id becomes the label. "cat_audio" gives "AUDIO", which is then shortened to "AUD".
    QString label = id.mid(id.indexOf('_') + 1).toUpper();
    if (label == "GENERAL") return "VID";
    if (label == "PHONES" || label == "PHONE") return "PH";
    if (label == "PLAYERS" || label == "PLAYER") return "PL";
    if (label == "AUDIO") return "AUD";
    if (label == "COMMON") return "VID";
    return label.left(4);
}

int main(int argc, char** argv)
{
    // Must exist before any text is drawn, since Qt's fonts depend on it. It also removes Qt's own
    // options from argc and argv, so the argument count is checked only afterwards.
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icons <folder> <iconid>...\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const QString id = QString::fromLocal8Bit(argv[i]);
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colourFor(id));
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
        const QString label = labelFor(id);
        QFont font("DejaVu Sans");
        font.setBold(true);
        // Longer labels get smaller letters to fit the 32-pixel square: four letters use 8 pixels,
        // three use 10, and one or two use 13.
        font.setPixelSize(label.size() > 3 ? 8 : label.size() > 2 ? 10 : 13);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, label);
        p.end();
        // The first failed write ends the run with 1; icons saved before it stay on disk.
        if (!image.save(folder + "/" + id + ".png")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(id));
            return 1;
        }
    }
    return 0;
}
