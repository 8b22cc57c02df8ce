// The journey's media, its import through the resource explorer, and the
// storyboard built from it by dragging, as a user does.
#include "JourneyDriver.h"
#include "XDisplay.h"
#include "ProgramRun.h"

#include "LVScroller.h"

#include "OVImageListView.h"
#include "OVSceneGeometry.h"
#include "OVTimeEditView.h"

#include <OVUI/OVUIGeometry.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QBuffer>
#include <QColorDialog>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableView>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace journey {

namespace {

constexpr int kPhotoWidth = 4000; // 12 MP
constexpr int kPhotoHeight = 3000;
constexpr int kExifIndex = 2;     // the photo stored on its side, EXIF orientation 6

// The middle half of a picture at 16 x 12: what pictures are compared by.
QImage middleOf(const QImage& image)
{
    const QRect r(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
    return image.copy(r).scaled(16, 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// Each photo's middle as it should look upright: what the thumbnails are
// compared with.
std::mutex g_lookMutex;
std::map<QString, QImage> g_looks;

QImage lookOf(const QString& path)
{
    std::lock_guard<std::mutex> lock(g_lookMutex);
    const auto it = g_looks.find(path);
    return it == g_looks.end() ? QImage() : it->second;
}

// A landscape: sky, sun and hills, its hues taken from index so that no two
// photos look alike, with a light grain so the file is not flat.
QImage landscape(int index, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int hue = (index * 137) % 360;
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 250));
    sky.setColorAt(0.55, QColor::fromHsv((hue + 20) % 360, 170, 200));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 200, 70));
    p.fillRect(image.rect(), sky);
    const QPointF sunAt(w * (0.2 + 0.6 * ((index * 37) % 10) / 10.0), h * 0.22);
    QRadialGradient sun(sunAt, h * 0.12);
    sun.setColorAt(0, QColor(255, 250, 220));
    sun.setColorAt(1, QColor(255, 240, 200, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(sunAt, h * 0.12, h * 0.12);
    for (int k = 0; k < 3; ++k) {
        QPainterPath hill;
        const double base = h * (0.62 + 0.1 * k);
        hill.moveTo(0, h);
        for (int x = 0; x <= 20; ++x)
            hill.lineTo(w * x / 20.0, base - h * 0.06 * std::sin((x + index * 3 + k * 5) * 0.7) -
                                          h * 0.04 * std::cos((x * (k + 2) + index) * 0.45));
        hill.lineTo(w, h);
        hill.closeSubpath();
        p.setBrush(QColor::fromHsv((hue + 150 + 25 * k) % 360, 140 + 30 * k, 150 - 35 * k));
        p.drawPath(hill);
    }
    p.end();
    uint32_t seed = 0x9e3779b9u * uint32_t(index + 1);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 29) - 4;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return image;
}

// An APP1 segment holding only an EXIF orientation tag.
QByteArray exifOrientationSegment(int orientation)
{
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    const char ifd[] = {0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, char(orientation), 0, 0, 0, 0, 0, 0};
    tiff.append(ifd, sizeof ifd);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xff));
    return segment + payload;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Writes photo index to path; true on success.
bool writePhoto(int index, const QString& path, bool png, bool exif)
{
    QImage upright = landscape(index, kPhotoWidth, kPhotoHeight);
    {
        std::lock_guard<std::mutex> lock(g_lookMutex);
        g_looks[path] = middleOf(upright);
    }
    if (png) {
        // A vignette of alpha: opaque in the middle, clear at the corners.
        QImage withAlpha = upright.scaled(2000, 1500, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_ARGB32);
        const double cx = withAlpha.width() / 2.0, cy = withAlpha.height() / 2.0;
        for (int y = 0; y < withAlpha.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(withAlpha.scanLine(y));
            for (int x = 0; x < withAlpha.width(); ++x) {
                const double r = std::hypot((x - cx) / cx, (y - cy) / cy);
                const int a = std::clamp(int((1.0 - r) / 0.2 * 255), 0, 255);
                line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), a);
            }
        }
        return withAlpha.save(path, "PNG");
    }
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Stored on its side: shown upright only when the orientation is obeyed.
        const QImage stored = exif ? upright.transformed(QTransform().rotate(-90)) : upright;
        if (!stored.save(&buffer, "JPG", 88))
            return false;
    }
    if (exif) {
        // After the JFIF segment (SOI, then APP0 with its length).
        const int app0End = 4 + ((uchar(bytes[4]) << 8) | uchar(bytes[5]));
        bytes.insert(app0End, exifOrientationSegment(6));
    }
    return writeBytes(path, bytes);
}

// The file named by the last argument, as ffmpeg makes it from the others.
bool runFfmpeg(QStringList arguments)
{
    const std::string out = arguments.takeLast().toStdString();
    if (!zido::test::madeOnceInto(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments,
                                  out)) {
        ADD_FAILURE() << "ffmpeg could not make " << out;
        return false;
    }
    return true;
}

// ---- looking at the explorer ----------------------------------------------------

// Mean difference (0..255 a channel) of two middles (middleOf).
double difference(const QImage& x, const QImage& y)
{
    double sum = 0;
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 16; ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (16 * 12 * 3);
}

// The row of the category tree whose title is title (rows carry their
// titles as accessible names).
QPointer<QWidget> categoryRow(Driver& d, const QString& title)
{
    QPointer<QWidget> tree = d.find(QStringLiteral("LVExplorerCategoryList"));
    QPointer<QWidget> row;
    d.waitFor([&] {
        if (!tree)
            return false;
        for (QWidget* w : tree->findChildren<QWidget*>(QStringLiteral("OVTreeListRow")))
            if (w->isVisible() && w->accessibleName() == title)
                row = w;
        return !row.isNull();
    }, 10000);
    return row;
}

bool selectCategory(Driver& d, const QString& title)
{
    QPointer<QWidget> row = categoryRow(d, title);
    if (!row)
        return false;
    // Left of the row's middle, on its title, away from its delete button.
    d.click(row, QPoint(d.get<int>([&] { return row->width() / 3; }), d.get<int>([&] { return row->height() / 2; })));
    d.pause(150);
    return true;
}

int64_t itemCount(Driver& d, const QPointer<OVImageListView>& list)
{
    return d.get<int64_t>([&]() -> int64_t { return list ? list->currentLayout().count : -1; });
}

// Where item index's picture of that size is drawn, in the list's Qt
// coordinates; empty when it is not drawn.
QRect pictureRect(Driver& d, const QPointer<OVImageListView>& list, int64_t index, QSize picture)
{
    return d.get<QRect>([&] {
        if (!list)
            return QRect();
        const auto r = list->currentLayout().drawnImageRect(COVSizeEx(picture.width(), picture.height()), index,
                                                            list->getDrawImageMode());
        return r ? OVFlipRect(*r, list->height()).toAlignedRect() : QRect();
    });
}

// A real turn of the mouse wheel at a screen point: button 4 up, 5 down,
// 6 left, 7 right (a sideways wheel or swipe).
void wheel(Driver& d, QPoint at, unsigned button)
{
    d.xDisplay().clickAt(at.x(), at.y(), button);
}

// Brings item index's picture into the list's visible part with the mouse
// wheel (the list is hardly higher than an item, so the item's title may
// stay out of sight).
void wheelTo(Driver& d, const QPointer<OVImageListView>& list, int64_t index)
{
    for (int step = 0; step < 60; ++step) {
        // 0 in sight, -1 further down, 1 further up.
        const int where = d.get<int>([&] {
            if (!list)
                return 0;
            const auto r = list->currentLayout().drawnImageRect(COVSizeEx(kPhotoWidth, kPhotoHeight), index,
                                                                list->getDrawImageMode());
            if (!r)
                return 0;
            const QRect picture = OVFlipRect(*r, list->height()).toAlignedRect();
            const QRect visible = list->visibleRegion().boundingRect();
            if (visible.contains(picture))
                return 0;
            return picture.center().y() > visible.center().y() ? -1 : 1;
        });
        if (where == 0)
            return;
        // A turn of the mouse wheel over the list's visible middle.
        const QPoint at = d.get<QPoint>([&] {
            return list->mapToGlobal(list->visibleRegion().boundingRect().center());
        });
        wheel(d, at, where < 0 ? 5 : 4);
        d.pause(60);
    }
}

// Scrolls the list to its end, the last titles in sight, for a picture.
void wheelToEnd(Driver& d, const QPointer<OVImageListView>& list)
{
    wheelTo(d, list, d.get<int64_t>([&]() -> int64_t { return list ? list->currentLayout().count - 1 : 0; }));
    const QPoint at = d.get<QPoint>([&] { return list->mapToGlobal(list->visibleRegion().boundingRect().center()); });
    for (int turn = 0; turn < 3; ++turn) {
        wheel(d, at, 5);
        d.pause(60);
    }
}

// Whether item index shows photo i of photos, upright: brought into view,
// the middle of its picture is nearest to that photo's look of all, and
// close to it. What it shows otherwise is described in why.
bool itemShowsPhoto(Driver& d, const QPointer<OVImageListView>& list, int64_t index, const QStringList& photos,
                    int i, std::string* why)
{
    wheelTo(d, list, index);
    const QRect r = pictureRect(d, list, index, QSize(kPhotoWidth, kPhotoHeight));
    const QImage shown = d.grab(QPointer<QWidget>(list.data()));
    if (r.isEmpty() || !shown.rect().contains(r)) {
        *why = "item " + std::to_string(index) + " is not drawn where it should be";
        return false;
    }
    const QImage middle = middleOf(shown.copy(r));
    const double own = difference(middle, lookOf(photos[i]));
    for (int j = 0; j < photos.size(); ++j)
        if (j != i && difference(middle, lookOf(photos[j])) <= own) {
            *why = "item " + std::to_string(index) + " looks more like " + photos[j].toStdString();
            return false;
        }
    if (own > 24) {
        *why = "item " + std::to_string(index) + " (" + photos[i].toStdString() + ") is not its photo yet (difference " +
               std::to_string(own) + ")";
        return false;
    }
    return true;
}

QString resourceFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vozuvad Zidorazi/Resource");
}

// Imports files through the add button's open panel into the selected
// category; the list's count afterwards, or -1. With a broken file among
// them, the copy sheet stays open on its failure until its Close button is
// clicked, and is pictured then; without one it closes by itself.
int64_t importFiles(Driver& d, const QPointer<OVImageListView>& list, const QStringList& files,
                    const QString& broken = QString(), const QString& sheetShot = QString())
{
    const int64_t before = itemCount(d, list);
    d.click(QStringLiteral("LVExplorerAddButton"));
    d.answerFileDialog(broken.isEmpty() ? files : files + QStringList{broken});
    if (!broken.isEmpty()) {
        QPointer<QWidget> sheet = d.find(QStringLiteral("LVFileCopyWindow"));
        EXPECT_TRUE(sheet) << "no copy sheet";
        QPointer<QWidget> close = sheet ? d.findIn(sheet, QStringLiteral("LVFileCopyCloseButton"), 120000) : nullptr;
        EXPECT_TRUE(close) << "the copy sheet does not offer Close after a failed file";
        if (!close)
            return -1;
        d.shot(sheet, sheetShot);
        d.click(close);
        EXPECT_TRUE(d.waitFor([&] { return !sheet || !sheet->isVisible(); }, 10000)) << "Close left the sheet open";
    }
    const bool done = d.waitFor([&] {
        QWidget* sheet = d.find(QStringLiteral("LVFileCopyWindow"), 0);
        return !sheet && list && list->currentLayout().count == before + files.size();
    }, 120000);
    if (!done)
        return -1;
    // The copies lie in the resource folder, whole; nothing of the broken one.
    for (const QString& file : files) {
        const QFileInfo copy(resourceFolder() + u'/' + QFileInfo(file).fileName());
        EXPECT_TRUE(copy.exists() && copy.size() == QFileInfo(file).size()) << copy.filePath().toStdString();
    }
    if (!broken.isEmpty()) {
        EXPECT_FALSE(QFileInfo::exists(resourceFolder() + u'/' + QFileInfo(broken).fileName()));
    }
    return itemCount(d, list);
}


// ---- the storyboard ---------------------------------------------------------------

// "HH:MM:SS.mmm" as the storyboard's music list shows times, in ms.
long long msOfText(const QString& text)
{
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[:.]")));
    if (parts.size() != 4)
        return 0;
    return ((parts[0].toLongLong() * 60 + parts[1].toLongLong()) * 60 + parts[2].toLongLong()) * 1000 +
           parts[3].toLongLong();
}

QPointer<QWidget> slideCell(Driver& d, int number, int ms = 30000)
{
    return d.find(QStringLiteral("LVSceneSlide%1").arg(number), ms);
}

int slideCount(Driver& d)
{
    int n = 0;
    while (d.get<bool>([&] {
        const QString name = QStringLiteral("LVSceneSlide%1").arg(n + 1);
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == name && w->isVisible())
                return true;
        return false;
    }))
        ++n;
    return n;
}

// A cell's duration fields as they show, in ms: slide, then transition.
std::pair<long long, long long> cellTimes(Driver& d, const QPointer<QWidget>& cell)
{
    QPointer<OVTimeEditView> slide(static_cast<OVTimeEditView*>(d.findIn(cell, "LVSceneSlideDuration", 5000).data()));
    QPointer<OVTimeEditView> transition(
        static_cast<OVTimeEditView*>(d.findIn(cell, "LVSceneTransitionDuration", 5000).data()));
    return d.get<std::pair<long long, long long>>([&] {
        return std::make_pair(slide ? slide->getValue() : -1LL, transition ? transition->getValue() : -1LL);
    });
}

// The middle of a part of a storyboard cell, in the cell's Qt coordinates.
QPoint cellPart(Driver& d, const QPointer<QWidget>& cell, COVRectEx ovscene::CellLayout::*part)
{
    return d.get<QPoint>([&] {
        const ovscene::CellLayout l = ovscene::cellLayout(cell->width(), cell->height());
        return OVFlipRect(l.*part, cell->height()).center().toPoint();
    });
}

// Whether the whole of slide number's cell is in the storyboard's sight.
bool slideInSight(Driver& d, int number)
{
    QPointer<QWidget> cell = slideCell(d, number, 5000);
    return d.get<bool>([&] { return cell && cell->visibleRegion().boundingRect() == cell->rect(); });
}

bool soonInSight(Driver& d, int number)
{
    // The strip scrolls on the application's thread, for as long as it works.
    return zido::test::waitWhileWorking(
        [&] {
            if (slideInSight(d, number))
                return true;
            d.pause(50);
            return false;
        },
        std::chrono::milliseconds(2000));
}

// Turns the wheel (button) over the storyboard's middle until slide number
// is in sight; false when it never comes. The bound allows a long show (the
// journey's benchmark imports sixty photos).
bool wheelStripTo(Driver& d, const QPointer<QWidget>& strip, int number, unsigned button)
{
    for (int turn = 0; turn < 600; ++turn) {
        if (slideInSight(d, number))
            return true;
        const QPoint at = d.get<QPoint>([&] {
            return strip ? strip->mapToGlobal(strip->visibleRegion().boundingRect().center()) : QPoint();
        });
        wheel(d, at, button);
        d.pause(60);
    }
    return slideInSight(d, number);
}

// Twelve slides run past the storyboard's right edge at the journey's
// window size: its scroller shows above the music list, and the wheel
// (turned down, or sideways) and the scroller's knob bring the last slide
// into view. The strip is left at its start.
void scrollStripToTheEnd(Driver& d, const QPointer<QWidget>& strip, int last)
{
    ASSERT_FALSE(slideInSight(d, last)) << "the strip is not longer than its view";
    QPointer<QWidget> scroller = d.find(QStringLiteral("LVSceneStripScroller"), 5000);
    ASSERT_TRUE(scroller) << "the storyboard shows no scroller";
    QPointer<QWidget> music = d.find(QStringLiteral("LVSceneMusicList"), 5000);
    const bool uncovered = d.get<bool>([&] {
        const QRect bar(scroller->mapToGlobal(QPoint(0, 0)), scroller->size());
        const QRect list(music->mapToGlobal(QPoint(0, 0)), music->size());
        return !bar.intersects(list) && scroller->visibleRegion().boundingRect() == scroller->rect();
    });
    EXPECT_TRUE(uncovered) << "the scroller is covered";

    EXPECT_TRUE(wheelStripTo(d, strip, last, 5)) << "the wheel turned down does not bring the last slide";
    d.shot(strip, QStringLiteral("storyboard-wheel-end"));
    EXPECT_TRUE(wheelStripTo(d, strip, 1, 6)) << "the wheel turned left does not bring the first slide back";
    EXPECT_TRUE(wheelStripTo(d, strip, last, 7)) << "the wheel turned right does not bring the last slide";
    EXPECT_TRUE(wheelStripTo(d, strip, 1, 4)) << "the wheel turned up does not bring the first slide back";

    // The knob dragged to the scroller's right end, then back.
    const auto knob = [&] {
        return d.get<QRect>([&] {
            auto* bar = qobject_cast<LVScroller*>(scroller.data());
            return bar ? bar->knobRect() : QRect();
        });
    };
    const int width = d.get<int>([&] { return scroller->width(); });
    d.drag(scroller, knob().center(), scroller, QPoint(width - 2, knob().center().y()));
    EXPECT_TRUE(soonInSight(d, last)) << "the scroller does not bring the last slide";
    d.shot(strip, QStringLiteral("storyboard-scroller-end"));
    d.drag(scroller, knob().center(), scroller, QPoint(1, knob().center().y()));
    EXPECT_TRUE(soonInSight(d, 1)) << "the scroller does not bring the first slide back";
}

// Selects the items first..last of the explorer's list: a click on the
// first, a shift-click on the last.
void selectItems(Driver& d, const QPointer<OVImageListView>& list, int64_t first, int64_t last, QSize picture)
{
    wheelTo(d, list, first);
    d.click(QPointer<QWidget>(list.data()), pictureRect(d, list, first, picture).center());
    d.pause(150);
    if (last != first) {
        wheelTo(d, list, last);
        d.click(QPointer<QWidget>(list.data()), pictureRect(d, list, last, picture).center(), Qt::ShiftModifier);
        d.pause(150);
    }
}

// The saved project's slides: picture slides with the colour slide
// 4th at colourStartMs, a transition after the first, the second 6 s long,
// and one music slide.
void expectSavedStoryboard(const JourneyState& s, long long colourStartMs, int photos)
{
    QFile file(s.projectPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QList<QXmlStreamAttributes> slides;
    int audio = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Slide"))
            continue;
        if (xml.attributes().value("type") == QLatin1String("audio"))
            ++audio;
        else
            slides << xml.attributes();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    ASSERT_EQ(slides.size(), photos + 1);
    EXPECT_EQ(audio, 1);
    const QXmlStreamAttributes& colour = slides[3];
    EXPECT_EQ(colour.value("type"), QLatin1String("color"));
    EXPECT_EQ(colour.value("Begin_time").toLongLong(), colourStartMs);
    EXPECT_EQ(QColor::fromRgbF(colour.value("lv_color_r_lab").toFloat(), colour.value("lv_color_g_lab").toFloat(),
                               colour.value("lv_color_b_lab").toFloat())
                  .name(),
              s.colourSlideColour.name());
    EXPECT_FALSE(slides[0].value("transitionID").isEmpty());
    EXPECT_GT(slides[0].value("TSKeepTime").toLongLong(), 0);
    EXPECT_EQ(slides[1].value("keep_time").toLongLong() % 60000 / 1000, 6);
    for (int i = 0; i < slides.size(); ++i) {
        if (i != 3) {
            EXPECT_EQ(slides[i].value("type"), QLatin1String("pic")) << "slide " << i + 1;
        }
    }
}

} // namespace

void makeJourneyMedia(JourneyState& s)
{
    const QString folder = s.root + QStringLiteral("/media");
    ASSERT_TRUE(QDir().mkpath(folder));
    const int n = std::max(2, s.photoCount);
    QStringList photos;
    for (int i = 0; i < n; ++i)
        photos << folder + (i == n - 1 ? QStringLiteral("/photo%1.png") : QStringLiteral("/photo%1.jpg"))
                               .arg(i + 1, 2, 10, QLatin1Char('0'));
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> workers;
    const int threads = std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4);
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < n; i = next++)
                if (!writePhoto(i, photos[i], i == n - 1, i == kExifIndex))
                    ++failed;
        });
    // The music meanwhile: a chord with a slow swell as MP3, a melody as WAV.
    const QString mp3 = folder + QStringLiteral("/morning.mp3");
    const QString wav = folder + QStringLiteral("/evening.wav");
    const bool mp3Made = runFfmpeg({"-f", "lavfi", "-i",
                                    "aevalsrc=0.25*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*0.25*t))+0.2*sin(2*PI*277.2*t)+"
                                    "0.15*sin(2*PI*329.6*t):s=44100:d=24:c=stereo",
                                    "-c:a", "libmp3lame", "-b:a", "160k", mp3});
    const bool wavMade = runFfmpeg({"-f", "lavfi", "-i",
                                    "aevalsrc=0.3*sin(2*PI*(330+110*floor(mod(t*2\\,4)))*t)*exp(-3*mod(t\\,0.5)):"
                                    "s=44100:d=30:c=stereo",
                                    "-c:a", "pcm_s16le", wav});
    for (std::thread& w : workers)
        w.join();
    ASSERT_EQ(failed.load(), 0) << "photos could not be written";
    ASSERT_TRUE(mp3Made && wavMade);
    s.photos = photos;
    s.music = QStringList{mp3, wav};
}

void importThroughExplorer(Driver& d, JourneyState& s)
{
    ASSERT_FALSE(s.photos.isEmpty()) << "no media was made";
    QPointer<OVImageListView> list = d.find<OVImageListView>(QStringLiteral("LVExplorerList"));
    ASSERT_TRUE(list) << "the explorer's list is not shown";

    // Photos into My Pictures.
    ASSERT_TRUE(selectCategory(d, QStringLiteral("My Pictures"))) << "no My Pictures category";
    const int64_t picturesBefore = itemCount(d, list);
    // With them a file that only looks like a picture by its name.
    const QString broken = s.root + QStringLiteral("/media/broken.jpg");
    ASSERT_TRUE(writeBytes(broken, QByteArray("not a picture\n")));
    QElapsedTimer importing;
    importing.start();
    const int64_t pictures = importFiles(d, list, s.photos, broken, QStringLiteral("import-sheet"));
    ASSERT_EQ(pictures, picturesBefore + s.photos.size()) << "the photos did not all arrive in the list";

    // Each item shows its own photo, upright, from the thumbnail service;
    // each is waited for while the program still works on it.
    std::string why;
    bool shown = true;
    for (int i = 0; i < s.photos.size() && shown; ++i)
        shown = zido::test::waitWhileWorking(
            [&] {
                if (itemShowsPhoto(d, list, picturesBefore + i, s.photos, i, &why))
                    return true;
                d.pause(100);
                return false;
            },
            std::chrono::milliseconds(30000));
    EXPECT_TRUE(shown) << why;
    // For the benchmark: the click on the add button until every item showed
    // its photo (the list makes pictures for what it shows, so this includes
    // scrolling through it).
    if (shown)
        s.importSeconds = importing.elapsed() / 1000.0;
    wheelTo(d, list, picturesBefore);
    d.shot(QPointer<QWidget>(list.data()), QStringLiteral("explorer-pictures"));
    wheelToEnd(d, list);
    d.shot(QPointer<QWidget>(list.data()), QStringLiteral("explorer-pictures-end"));

    // Music into My Music.
    ASSERT_TRUE(selectCategory(d, QStringLiteral("My Music"))) << "no My Music category";
    const int64_t musicBefore = itemCount(d, list);
    const int64_t music = importFiles(d, list, s.music);
    ASSERT_EQ(music, musicBefore + s.music.size()) << "the music did not arrive in the list";
    wheelToEnd(d, list);
    d.shot(QPointer<QWidget>(list.data()), QStringLiteral("explorer-music"));
}

void buildStoryboard(Driver& d, JourneyState& s)
{
    const QSize photoSize(kPhotoWidth, kPhotoHeight);
    QPointer<OVImageListView> list = d.find<OVImageListView>(QStringLiteral("LVExplorerList"));
    QPointer<QWidget> strip = d.find(QStringLiteral("LVSceneStrip"));
    ASSERT_TRUE(list && strip) << "the explorer's list or the storyboard is not shown";

    // The photos, selected in My Pictures, dragged onto the storyboard.
    ASSERT_TRUE(selectCategory(d, QStringLiteral("My Pictures")));
    const int64_t count = itemCount(d, list);
    const int64_t first = count - s.photos.size();
    ASSERT_GE(first, 0);
    selectItems(d, list, first, count - 1, photoSize);
    wheelTo(d, list, first);
    d.drag(QPointer<QWidget>(list.data()), pictureRect(d, list, first, photoSize).center(), strip,
           QPoint(30, d.get<int>([&] { return strip->height() / 2; })));
    const int photos = int(s.photos.size());
    ASSERT_TRUE(d.waitFor([&] { return slideCell(d, photos, 0) != nullptr; }, 30000))
        << "the dropped photos did not become slides";
    ASSERT_EQ(slideCount(d), photos);

    // The slides the strip shows without scrolling show their photos, the
    // one stored on its side upright.
    for (int number : {1, kExifIndex + 1, photos}) {
        QPointer<QWidget> cell = slideCell(d, number);
        if (d.get<bool>([&] { return cell->visibleRegion().boundingRect() != cell->rect(); }))
            continue;
        double gap = 0;
        const bool same = zido::test::waitWhileWorking(
            [&] {
                const QRect r = d.get<QRect>([&] {
                    const ovscene::CellLayout l = ovscene::cellLayout(cell->width(), cell->height());
                    const COVRectEx area = ovscene::pictureArea(l.pictureBox);
                    return OVFlipRect(ovscene::fitPicture(QSizeF(photoSize), area), cell->height()).toRect();
                });
                gap = difference(middleOf(d.grab(cell).copy(r)), lookOf(s.photos[number - 1]));
                if (gap < 24)
                    return true;
                d.pause(100);
                return false;
            },
            std::chrono::milliseconds(10000));
        EXPECT_TRUE(same) << "slide " << number << " does not show its photo (difference " << gap << ")";
    }
    scrollStripToTheEnd(d, strip, photos);
    if (::testing::Test::HasFailure())
        return;

    // A colour slide before the 4th slide: the 4th selected, the button, the
    // colour typed into the colour panel's HTML field.
    QPointer<QWidget> fourth = slideCell(d, 4);
    d.click(fourth, cellPart(d, fourth, &ovscene::CellLayout::pictureBox));
    d.pause(300);
    d.click(QStringLiteral("LVAddColourSlideButton"));
    QPointer<QWidget> panel = d.modalWindow();
    ASSERT_TRUE(panel) << "no colour panel";
    const QColor colour(0x1e, 0x6e, 0x8c);
    QPointer<QWidget> html = d.get<QWidget*>([&]() -> QWidget* {
        for (QLineEdit* e : panel->findChildren<QLineEdit*>())
            if (e->isVisible() && e->text().startsWith(u'#'))
                return e;
        return nullptr;
    });
    ASSERT_TRUE(html) << "the colour panel has no HTML field";
    // Typed again should the panel still be settling on its first colour.
    const auto panelShows = [&] {
        auto* dialog = qobject_cast<QColorDialog*>(panel.data());
        return dialog && dialog->currentColor().rgb() == colour.rgb();
    };
    for (int attempt = 0; attempt < 5 && !d.get<bool>(panelShows); ++attempt) {
        d.click(html);
        d.key(html, Qt::Key_A, Qt::ControlModifier);
        d.type(html, colour.name());
        d.waitFor(panelShows, 2000);
    }
    ASSERT_TRUE(d.get<bool>(panelShows)) << "the colour panel did not take " << colour.name().toStdString();
    d.shot(panel, QStringLiteral("colour-panel"));
    d.key(html, Qt::Key_Return);
    ASSERT_TRUE(d.waitFor([&] { return !panel || !panel->isVisible(); }, 10000)) << "the colour panel stays open";
    ASSERT_TRUE(d.waitFor([&] { return slideCell(d, photos + 1, 0) != nullptr; }, 10000))
        << "no colour slide was added";
    {
        QPointer<QWidget> cell = slideCell(d, 4);
        const QRect r = d.get<QRect>([&] {
            const ovscene::CellLayout l = ovscene::cellLayout(cell->width(), cell->height());
            return OVFlipRect(ovscene::pictureArea(l.pictureBox), cell->height()).toRect();
        });
        d.pause(300);
        const QImage shown = d.grab(cell).copy(r.adjusted(r.width() / 3, r.height() / 3, -r.width() / 3,
                                                           -r.height() / 3));
        const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        EXPECT_LE(std::abs(middle.red() - colour.red()) + std::abs(middle.green() - colour.green()) +
                      std::abs(middle.blue() - colour.blue()), 24)
            << "the 4th slide shows " << middle.name().toStdString();
    }
    s.colourSlideColour = colour;

    // A transition after the first slide, dragged from the Transitions category.
    ASSERT_TRUE(selectCategory(d, QStringLiteral("Effects")));
    ASSERT_TRUE(selectCategory(d, QStringLiteral("Transitions")));
    ASSERT_TRUE(d.waitFor([&] { return list && list->currentLayout().count > 2; }, 10000)) << "no transitions listed";
    const QPoint transitionAt = d.get<QPoint>([&] {
        return OVFlipRect(list->getItemRect(2), list->height()).center().toPoint();
    });
    d.click(QPointer<QWidget>(list.data()), transitionAt);
    d.pause(200);
    QPointer<QWidget> firstCell = slideCell(d, 1);
    d.drag(QPointer<QWidget>(list.data()), transitionAt, firstCell,
           cellPart(d, firstCell, &ovscene::CellLayout::transitionBox));
    ASSERT_TRUE(d.waitFor([&] {
        QWidget* field = firstCell ? firstCell->findChild<QWidget*>("LVSceneTransitionDuration") : nullptr;
        return field && static_cast<OVTimeEditView*>(field)->getValue() > 0;
    }, 10000)) << "the first slide got no transition";

    // Durations typed where a user types them: a click in a group of a
    // duration field gives that group the keyboard. The second slide: 6 s.
    QPointer<QWidget> second = slideCell(d, 2);
    QPointer<QWidget> secondField = d.findIn(second, QStringLiteral("LVSceneSlideDuration"));
    QPointer<QWidget> seconds = d.findIn(secondField, QStringLiteral("OVTimeEditSeconds"));
    ASSERT_TRUE(seconds);
    const auto fieldValue = [&](const QPointer<QWidget>& field) {
        return d.get<long long>([&] { return field ? static_cast<OVTimeEditView*>(field.data())->getValue() : -1; });
    };
    const auto fieldCommitted = [&](const QPointer<QWidget>& field, long long wanted) {
        return d.waitFor([&] { return field && static_cast<OVTimeEditView*>(field.data())->getValue() == wanted &&
                                      !static_cast<OVTimeEditView*>(field.data())->isCurEdit(); },
                         10000);
    };
    const long long before = fieldValue(secondField);
    d.click(seconds);
    d.pause(150);
    ASSERT_TRUE(d.type(seconds, QStringLiteral("6"))) << "a click on the seconds did not give them the keyboard";
    const long long wanted = before - (before / 1000 % 60) * 1000 + 6000;
    EXPECT_TRUE(fieldCommitted(secondField, wanted)) << "the second slide's duration did not become " << wanted << " ms";

    // The first slide's transition: 500 typed into its milliseconds.
    QPointer<QWidget> transitionField = d.findIn(firstCell, QStringLiteral("LVSceneTransitionDuration"));
    QPointer<QWidget> milliseconds = d.findIn(transitionField, QStringLiteral("OVTimeEditMilliseconds"));
    ASSERT_TRUE(milliseconds);
    const long long transitionBefore = fieldValue(transitionField);
    d.click(milliseconds);
    d.pause(150);
    ASSERT_TRUE(d.type(milliseconds, QStringLiteral("500")));
    const long long transitionWanted = transitionBefore - transitionBefore % 1000 + 500;
    EXPECT_TRUE(fieldCommitted(transitionField, transitionWanted))
        << "the transition's duration did not become " << transitionWanted << " ms";

    // Delete and Backspace in a field: the field ignores them, the slide stays.
    const int slidesBefore = slideCount(d);
    d.click(seconds);
    d.pause(150);
    d.key(seconds, Qt::Key_Delete);
    d.key(seconds, Qt::Key_Backspace);
    d.pause(500);
    EXPECT_EQ(slideCount(d), slidesBefore) << "a Delete in a duration field removed a slide";
    EXPECT_EQ(fieldValue(secondField), wanted);
    d.shot(strip, QStringLiteral("storyboard-durations-typed"));

    // Music: the first imported tune dragged onto the storyboard's music list.
    ASSERT_TRUE(selectCategory(d, QStringLiteral("My Music")));
    const int64_t tunes = itemCount(d, list);
    const int64_t tune = tunes - s.music.size();
    ASSERT_GE(tune, 0);
    const QPoint tuneAt = d.get<QPoint>([&] {
        return OVFlipRect(list->getItemRect(tune), list->height()).center().toPoint();
    });
    wheelTo(d, list, tune);
    d.click(QPointer<QWidget>(list.data()), tuneAt);
    d.pause(200);
    QPointer<QWidget> musicList = d.find(QStringLiteral("LVSceneMusicList"));
    ASSERT_TRUE(musicList);
    d.drag(QPointer<QWidget>(list.data()), tuneAt, musicList,
           d.get<QPoint>([&] { return musicList->rect().center(); }));
    const QString tuneName = QFileInfo(s.music.first()).completeBaseName();
    EXPECT_TRUE(d.waitFor([&] {
        auto* table = qobject_cast<QTableView*>(musicList.data());
        QAbstractItemModel* model = table ? table->model() : nullptr;
        if (!model || model->rowCount() != 1)
            return false;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->index(0, c).data().toString().contains(tuneName))
                return true;
        return false;
    }, 10000)) << "the music list does not show " << tuneName.toStdString();

    // What the storyboard's fields show: the colour slide's start and the
    // show's length, slides and transitions one after another.
    long long start = 0, total = 0;
    const int slides = slideCount(d);
    EXPECT_EQ(slides, photos + 1);
    for (int number = 1; number <= slides; ++number) {
        const auto [slide, transition] = cellTimes(d, slideCell(d, number));
        if (number == 4)
            start = total;
        total += slide + transition;
    }
    // The show lasts as long as its pictures or its music, whichever ends
    // last: the music list shows each tune's start and duration.
    const long long musicEnd = d.get<long long>([&] {
        auto* table = qobject_cast<QTableView*>(musicList.data());
        QAbstractItemModel* model = table ? table->model() : nullptr;
        long long end = 0;
        if (!model)
            return end;
        int startColumn = -1, durationColumn = -1;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString head = model->headerData(c, Qt::Horizontal).toString();
            if (head == QLatin1String("Start"))
                startColumn = c;
            else if (head == QLatin1String("Duration"))
                durationColumn = c;
        }
        if (startColumn < 0 || durationColumn < 0)
            return end;
        for (int r = 0; r < model->rowCount(); ++r)
            end = std::max(end, msOfText(model->index(r, startColumn).data().toString()) +
                                    msOfText(model->index(r, durationColumn).data().toString()));
        return end;
    });
    EXPECT_GT(musicEnd, 0) << "the music list shows no start and duration";
    s.colourSlideStart = start / 1000.0;
    s.showDuration = std::max(total, musicEnd) / 1000.0;
    d.shot(strip, QStringLiteral("storyboard"));

    // Saved, the project holds what the storyboard shows.
    ASSERT_FALSE(s.projectPath.isEmpty());
    const QDateTime unsaved = QFileInfo(s.projectPath).lastModified();
    d.menu(QStringLiteral("LV_M_CT_MENU_FILE"), QStringLiteral("LV_M_CT_ITEM_SAVE"));
    ASSERT_TRUE(d.waitFor([&] { return QFileInfo(s.projectPath).lastModified() != unsaved; }, 10000))
        << "Save wrote nothing to " << s.projectPath.toStdString();
    expectSavedStoryboard(s, start, photos);
}

} // namespace journey
