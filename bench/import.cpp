// Wall time of importing 100 photos of 12 megapixels into a user category
// through the import run (validation on the worker, the gate, the copier's
// threads, filing when the sheet closes), beside a plain copy of the same
// files in the same run, and the main thread's longest stall (an event-loop
// heartbeat) from the start of the import to the sheet's close. Usage:
// bench_import [count]
#include "BenchApp.h"
#include "BenchPhotoShow.h"
#include "LVExplorerModel.h"
#include "LVImportRun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QTemporaryDir sandbox;
    const QString root = sandbox.path();
    ::setenv("XDG_DATA_HOME", (root + "/data").toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").toUtf8().constData(), 1);
    ::setenv("HOME", (root + "/home").toUtf8().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;

    const QString photos = root + "/photos";
    QDir().mkpath(photos);
    QStringList files;
    std::fprintf(stderr, "writing %d photos...\n", count);
    for (int i = 0; i < count; ++i) {
        const QString path = photos + QStringLiteral("/photo%1.jpg").arg(i, 3, 10, QChar('0'));
        bench::writePhoto(path, i);
        files << path;
    }

    // Plain copy of the same files, as the floor.
    QDir().mkpath(root + "/plain");
    QElapsedTimer clock;
    clock.start();
    for (const QString& f : files)
        QFile::copy(f, root + "/plain/" + QFileInfo(f).fileName());
    const double plainMs = clock.nsecsElapsed() / 1e6;

    LVExplorerModel model;
    CLVResourceCategory category(LV_STATE_USER);
    category.setID("bench");
    category.setName("Bench");
    category.setGroupIndex(LV_GROUP_MYPRIVATE);
    model.getRcLibrary()->addCategory(&category);
    model.setCategorySelect(LV_GROUP_MYPRIVATE, model.getRcLibrary()->getCategoryCountByGroup(LV_GROUP_MYPRIVATE) - 1);
    QObject context;
    bench::Heartbeat heartbeat(2);
    clock.restart();
    heartbeat.start();
    model.showAddResourceWindow(nullptr);
    LVImportRun run(&model, &context, files, 0, {}, {});
    run.start();
    while (model.isShowAddResourceWindow())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double importMs = clock.nsecsElapsed() / 1e6;
    const double stallMs = heartbeat.longestMs();
    const int imported = model.getRcLibrary()->getResourceCountByCategoryID("bench");

    std::printf("import of %d photos (12 MP JPEG): %.0f ms (%.1f ms each), %d resources\n", count, importMs,
                importMs / count, imported);
    std::printf("plain copy of the same files:    %.0f ms\n", plainMs);
    std::printf("ratio import / plain copy:       %.2f\n", plainMs > 0 ? importMs / plainMs : 0.0);
    std::printf("longest main-thread stall: %.1f ms, ending %.0f ms after the start, %.1f ms of it the main thread's "
                "own processor time\n",
                stallMs, heartbeat.longestEndMs(), heartbeat.longestCpuMs());
    return imported == count ? 0 : 1;
}
