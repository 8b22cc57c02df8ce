// The explorer's thumbnail list over a user category of 300 photos of 12
// megapixels: time to the first paint (placeholders), until every visible
// thumbnail has arrived from the thumbnail service (cold, then warm from its
// disk cache), one scroll through the category, and the peak memory.
// Usage: bench_explorer [count]
#include "BenchMemory.h"
#include "BenchPhotoShow.h"
#include "LVExplorerModel.h"
#include "LVThumbnailService.h"
#include "OVImageListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Builds a throwaway photo library in a temporary home, shows it in a real list widget and times
// the painting. Painting is forced by grabbing the window, while finished thumbnails come in as
// the event loop is pumped, so the waiting helper alternates the two until no visible item has a
// placeholder. The cold pass has to come first, because it fills the disk cache that the warm pass
// reads once the memory cache is cleared. The scroll then runs on whatever both passes left
// behind.
bool shown(OVImageListView& list, int64_t i)
{
    const COVRectEx b = list.getItemRect(i), r = list.getCurShowRect();
    // Only vertical overlap counts, and touching edges do not: with a visible part from 0 to 300,
    // an item starting at 300 is out.
    return b.y + b.h > r.y && b.y < r.y + r.h;
}

// Whether every item in the visible part of the list has its picture.
bool visibleArrived(LVExplorerModel& model, OVImageListView& list)
{
    const int64_t count = model.OVILV_DataSource_SourceCount(&list);
    // Visibility is tested first, so items outside the view are never asked for their picture. An
    // empty category counts as arrived.
    for (int64_t i = 0; i < count; ++i)
        if (shown(list, i) && LVThumbnailService::shared().isPlaceholder(model.OVILV_DataSource_SourceImageAtIndex(i, &list)))
            return false;
    return true;
}

double untilVisible(LVExplorerModel& model, OVImageListView& list, QWidget& window)
{
    QElapsedTimer clock;
    clock.start();
    // Gives up after 120 s, so a result near 120000 ms means that thumbnails were still missing.
    while (!visibleArrived(model, list) && clock.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        window.grab();
    }
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Declared first so that it is destroyed last, after everything that may use the directories.
    // The variables must be set before the application and the model look up their paths.
    QTemporaryDir sandbox;
    const QString root = sandbox.path();
    ::setenv("XDG_DATA_HOME", (root + "/data").toUtf8().constData(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/cache").toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").toUtf8().constData(), 1);
    ::setenv("HOME", (root + "/home").toUtf8().constData(), 1);
    // Qt picks its platform when the application is constructed; a value already in the
    // environment wins.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Text that is not a number is read as 0 and raised to 1.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    LVExplorerModel model;
    const std::string folder = model.getResourceDir();
    QDir().mkpath(QString::fromStdString(folder));
    std::fprintf(stderr, "writing %d photos...\n", count);
    CLVResourceCategory category(LV_STATE_USER);
    category.setID("bench");
    category.setName("Bench");
    category.setGroupIndex(LV_GROUP_MYPRIVATE);
    model.getRcLibrary()->addCategory(&category);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("photo%1.jpg").arg(i);
        const QString path = QString::fromStdString(folder) + "/" + name;
        // Only the first 12 photos are generated; later ones are copies under their own names, so
        // photo 12 repeats photo 0 and photo 299 repeats photo 11. The source always exists by
        // then.
        if (i < 12)
            bench::writePhoto(path, i);
        else
            QFile::copy(QString::fromStdString(folder) + QStringLiteral("/photo%1.jpg").arg(i % 12), path);
        auto* r = new CLVResource(LV_STATE_USER, LV_RESOURCE_PICTURE);
        r->setID(("b" + std::to_string(i)).c_str());
        r->setCategoryID("bench");
        auto* c = new CLVPictrueRcContext;
        // Just the file name is stored, without the folder the photo was written to.
        c->setPath(name.toUtf8().constData());
        c->setName(name.toUtf8().constData());
        r->setContext(c);
        model.getRcLibrary()->addResource(r);
    }
    // Selects the last category of the group, so it has to follow the adding above.
    model.setCategorySelect(LV_GROUP_MYPRIVATE, model.getRcLibrary()->getCategoryCountByGroup(LV_GROUP_MYPRIVATE) - 1);

    QWidget window;
    window.resize(674, 300);
    // Declared after its parent window and the model, so it is destroyed before both; in the
    // opposite order the window would delete a stack object.
    OVImageListView list(&window);
    list.setListType(1);
    list.setHasTitle(true);
    list.setShowImageSize(COVSizeEx(135, 108));
    list.setItemHorizontalSpace(12);
    list.setItemVerticalSpace(12);
    list.setImageListViewFrame(QRect(0, 0, 674, 300));
    list.setDataSource(&model);
    window.show();

    QElapsedTimer clock;
    clock.start();
    window.grab();
    const double firstPaint = clock.nsecsElapsed() / 1e6;
    // Runs on its own clock, so the first paint is not included in this figure.
    const double cold = untilVisible(model, list, window);

    // Waiting first keeps late cold work from refilling the memory cache after it is cleared, or
    // from slowing the warm pass.
    LVThumbnailService::shared().waitForIdle();
    LVThumbnailService::shared().clearMemory();
    // Back to the top, so that the warm pass waits for the same items as the cold one.
    list.moveScrollToHead();
    clock.restart();
    window.grab();
    const double firstPaintWarm = clock.nsecsElapsed() / 1e6;
    const double warm = untilVisible(model, list, window);

    clock.restart();
    // Four boxes of 135 with gaps of 12 fit in the width of 674, so each step is one row: 75
    // paints for 300 photos. No events are processed between them.
    for (int64_t i = 0; i < count; i += 4) {
        list.moveScrollToShowItem(i, 0);
        window.grab();
    }
    const double scroll = clock.nsecsElapsed() / 1e6;

    std::printf("explorer list over %d photos of 12 MP (135 x 108 boxes, 674 x 300 list)\n", count);
    std::printf("first paint (placeholders), cold:    %.1f ms\n", firstPaint);
    std::printf("visible thumbnails arrived, cold:    %.0f ms\n", cold);
    std::printf("first paint, warm (disk cache):      %.1f ms\n", firstPaintWarm);
    std::printf("visible thumbnails arrived, warm:    %.0f ms\n", warm);
    std::printf("one scroll through (a paint a row):  %.0f ms\n", scroll);
    std::printf("peak resident memory:                %ld MB\n", bench::peakMemoryMb());
    // Work still queued reports to the main loop: finish it while the application exists.
    LVThumbnailService::shared().waitForIdle();
    return 0;
}
