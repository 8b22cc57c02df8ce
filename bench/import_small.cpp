// The import's cost per file as the number of files grows: small photos (a
// few hundred bytes each, so the copies and checks cost little and what the
// sheet and the filing spend per row shows) imported into a user category
// through the import run, to the sheet closed and the copies filed. Each
// count is taken in a fresh process of this program with the same files;
// the photos are made once into $TMPDIR/zido-bench-small-photos and reused.
// Usage: bench_import --small [count...]   (1000 and 10000 by default)
#include "BenchApp.h"
#include "LVExplorerModel.h"
#include "LVImportRun.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

QStringList smallPhotoList(const QString& folder, int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << QDir(folder).filePath(QString("small%1.jpg").arg(i));
    return files;
}

void makeSmallPhotos(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QImage picture(64, 48, QImage::Format_RGB32);
    const QStringList files = smallPhotoList(folder, count);
    for (int i = 0; i < count; ++i) {
        if (QFileInfo::exists(files[i]))
            continue;
        picture.fill(QColor::fromRgb(0x204060 + i * 97));
        picture.save(files[i], "JPEG", 80);
    }
}

// One count in this process; prints "figure <ms> <stall ms>".
int smallFigure(int argc, char** argv, const QString& photos, int count)
{
    QTemporaryDir home;
    bench::usePrivateHome(home);
    QApplication app(argc, argv);
    const QStringList files = smallPhotoList(photos, count);
    LVExplorerModel model;
    CLVResourceCategory category(LV_STATE_USER);
    category.setID("bench");
    category.setName("Bench");
    category.setGroupIndex(LV_GROUP_MYPRIVATE);
    model.getRcLibrary()->addCategory(&category);
    model.setCategorySelect(LV_GROUP_MYPRIVATE, model.getRcLibrary()->getCategoryCountByGroup(LV_GROUP_MYPRIVATE) - 1);
    QObject context;
    bench::Heartbeat heartbeat(2);
    QElapsedTimer clock;
    clock.start();
    heartbeat.start();
    model.showAddResourceWindow(nullptr);
    LVImportRun run(&model, &context, files, 0, {}, {});
    run.start();
    LVAddResourceControl* sheet = model.addResourceControl();
    double copiedMs = -1;
    while (model.isShowAddResourceWindow()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (copiedMs < 0 && run.isDone() && sheet->getIsComplete())
            copiedMs = clock.nsecsElapsed() / 1e6;
        if (run.isDone() && sheet->getIsComplete() && !sheet->closeButton()->isHidden()) {
            std::fprintf(stderr, "small import: %s\n", qPrintable(sheet->errorInfoText()->text()));
            return 3;
        }
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    const int imported = model.getRcLibrary()->getResourceCountByCategoryID("bench");
    std::printf("figure %.0f %.1f %.0f %.0f\n", ms, heartbeat.longestMs(), copiedMs, heartbeat.longestEndMs());
    return imported == count ? 0 : 2;
}

} // namespace

int benchSmallFiles(int argc, char** argv)
{
    if (argc >= 5 && std::string(argv[2]) == "--figure")
        return smallFigure(1, argv, QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));

    QCoreApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::max(1, std::atoi(argv[i])));
    if (counts.empty())
        counts = {1000, 10000};
    int most = 0;
    for (int c : counts)
        most = std::max(most, c);
    const QString photos = QDir::temp().filePath("zido-bench-small-photos");
    std::printf("making or reusing %d small photos of 64 x 48 in %s\n", most, qPrintable(photos));
    std::fflush(stdout);
    makeSmallPhotos(photos, most);
    double firstPerFile = 0;
    for (int count : counts) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--small", "--figure", photos, QString::number(count)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "small import of %d failed (exit %d)\n", count, child.exitCode());
            return 1;
        }
        double ms = -1, stall = 0, copied = 0, stallEnd = 0;
        for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split('\n'))
            if (line.startsWith("figure ")) {
                ms = line.section(' ', 1, 1).toDouble();
                stall = line.section(' ', 2, 2).toDouble();
                copied = line.section(' ', 3, 3).toDouble();
                stallEnd = line.section(' ', 4, 4).toDouble();
            }
        const double perFile = ms / count;
        if (firstPerFile == 0)
            firstPerFile = perFile;
        std::printf("%d small files: import %.0f ms, %.2f ms a file (%.2f times the first count's); every row "
                    "done at %.0f ms, then filed; longest main-thread stall %.1f ms (ending at %.0f ms)\n",
                    count, ms, perFile, perFile / firstPerFile, copied, stall, stallEnd);
        std::fflush(stdout);
    }
    return 0;
}
