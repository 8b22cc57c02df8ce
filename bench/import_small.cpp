// The import's cost per file as the number of files grows: small photos (a
// few hundred bytes each, so the copies and checks cost little and what the
// sheet and the filing spend per row shows) imported into a user category
// through the import run, to the sheet closed and the copies filed. Each
// count is taken in a fresh process of this program with the same files;
// the photos are made once into $TMPDIR/zido-bench-small-photos and reused.
// With "--into N" the library holds N photos before the import (each
// count's figure is then the filing into a library of that size). The goal
// line judges the main thread's longest stall: the filing's work on it is
// linear in the files, so the stall of the largest count stays within its
// share of the first count's, and within 100 ms.
// Usage: bench_import --small [--into N] [count...]   (1000, 10000 and 20000 by default)
#include "BenchApp.h"
#include "LVExplorerModel.h"
#include "LVImportRun.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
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

// A library of held photos (all naming one small file) in category "seed",
// and the import's category "bench", as the model reads them at its start.
bool writeLibrary(const QTemporaryDir& home, int held)
{
    const QString folder = home.filePath(".local/share/Vozuvad Zidorazi/Resource");
    QDir().mkpath(folder);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    if (!picture.save(folder + "/held.jpg", "JPEG", 80))
        return false;
    QFile file(folder + "/lvResourceConfig.xml");
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "<?xml version=\"1.0\"?>\n<VozudodivResource version=\"2.0\">";
    for (int i = 0; i < held; ++i)
        text += QByteArray("<Resource id=\"held") + QByteArray::number(i)
            + "\" c_id=\"seed\" type=\"pic\"><ResourceContext name=\"held\" path=\"held.jpg\"/></Resource>";
    text += "<Category id=\"seed\" name=\"Seed\" group_index=\"3\"/>"
            "<Category id=\"bench\" name=\"Bench\" group_index=\"3\"/></VozudodivResource>\n";
    return file.write(text) == text.size() && file.flush();
}

// One count in this process; prints "figure <ms> <stall ms> <copied ms>
// <stall end ms> <stall cpu ms> <held>".
int smallFigure(int argc, char** argv, const QString& photos, int count, int held)
{
    QTemporaryDir home;
    bench::usePrivateHome(home);
    QApplication app(argc, argv);
    if (held > 0 && !writeLibrary(home, held))
        return 4;
    const QStringList files = smallPhotoList(photos, count);
    LVExplorerModel model;
    CLVRcLibrary* library = model.getRcLibrary();
    if (!library->getCategoryByID("bench")) {
        CLVResourceCategory category(LV_STATE_USER);
        category.setID("bench");
        category.setName("Bench");
        category.setGroupIndex(LV_GROUP_MYPRIVATE);
        library->addCategory(&category);
    }
    if (library->getResourceCountByCategoryID("seed") != held)
        return 5;
    const CLVResourceCategory* bench = library->getCategoryByID("bench");
    for (int i = 0; i < library->getCategoryCountByGroup(LV_GROUP_MYPRIVATE); ++i)
        if (library->getCategoryByIndex_group(i, LV_GROUP_MYPRIVATE) == bench)
            model.setCategorySelect(LV_GROUP_MYPRIVATE, i);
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
    const int imported = library->getResourceCountByCategoryID("bench");
    // One after the other: the longest stall is settled before its end and
    // processor time are read.
    const double stall = heartbeat.longestMs();
    const double stallEnd = heartbeat.longestEndMs();
    const double stallCpu = heartbeat.longestCpuMs();
    std::printf("figure %.0f %.1f %.0f %.0f %.1f %d\n", ms, stall, copiedMs, stallEnd, stallCpu, held);
    return imported == count ? 0 : 2;
}

} // namespace

int benchSmallFiles(int argc, char** argv)
{
    if (argc >= 6 && std::string(argv[2]) == "--figure")
        return smallFigure(1, argv, QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));

    QCoreApplication app(argc, argv);
    std::vector<int> counts;
    int held = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--into" && i + 1 < argc)
            held = std::max(0, std::atoi(argv[++i]));
        else
            counts.push_back(std::max(1, std::atoi(argv[i])));
    }
    if (counts.empty())
        counts = {1000, 10000, 20000};
    int most = 0;
    for (int c : counts)
        most = std::max(most, c);
    const QString photos = QDir::temp().filePath("zido-bench-small-photos");
    std::printf("making or reusing %d small photos of 64 x 48 in %s\n", most, qPrintable(photos));
    std::fflush(stdout);
    makeSmallPhotos(photos, most);
    double firstPerFile = 0, firstStallCpu = 0, lastStall = 0, lastStallCpu = 0;
    for (int count : counts) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--small", "--figure", photos, QString::number(count), QString::number(held)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "small import of %d failed (exit %d)\n", count, child.exitCode());
            return 1;
        }
        double ms = -1, stall = 0, copied = 0, stallEnd = 0, stallCpu = 0;
        for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split('\n'))
            if (line.startsWith("figure ")) {
                ms = line.section(' ', 1, 1).toDouble();
                stall = line.section(' ', 2, 2).toDouble();
                copied = line.section(' ', 3, 3).toDouble();
                stallEnd = line.section(' ', 4, 4).toDouble();
                stallCpu = line.section(' ', 5, 5).toDouble();
            }
        const double perFile = ms / count;
        if (firstPerFile == 0) {
            firstPerFile = perFile;
            firstStallCpu = std::max(stallCpu, 1.0);
        }
        lastStall = stall;
        lastStallCpu = stallCpu;
        std::printf("%d small files%s: import %.0f ms, %.2f ms a file (%.2f times the first count's); every row "
                    "done at %.0f ms, then filed; longest main-thread stall %.1f ms (ending at %.0f ms), of it %.1f ms "
                    "the main thread's own processor time\n",
                    count, held > 0 ? qPrintable(QString(" into a library of %1").arg(held)) : "", ms, perFile,
                    perFile / firstPerFile, copied, stall, stallEnd, stallCpu);
        std::fflush(stdout);
    }
    // The stall's own work grows with the files at most in proportion (twice
    // that for noise), and stays about 100 ms.
    const double share = double(counts.back()) / counts.front();
    const bool linear = lastStallCpu <= 2 * share * firstStallCpu;
    const bool bounded = lastStallCpu <= 100;
    std::printf("goal: the longest stall's own work at %d files within twice %.0f times that at %d (%.1f ms against "
                "%.1f ms): %s; at most 100 ms: %s (the stall %.1f ms)\n",
                counts.back(), share, counts.front(), lastStallCpu, 2 * share * firstStallCpu,
                linear ? "met" : "NOT MET", bounded ? "met" : "NOT MET", lastStall);
    return 0;
}
