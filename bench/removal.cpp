// Removing selected photos from a large library through the explorer's
// model, as Delete on a selection does, and quitting soon after a change.
// Each figure is taken in a fresh process of this program, on a library of
// N photos (each its own file, hard links of one small photo) read at the
// model's start: k of them in the selected category "bench", the rest in
// "seed".
//   remove: k of N selected and removed; the main thread's longest stall
//           from the removal until its write has gone and the files are
//           deleted, its own processor time in it, and the removal call's
//           own processor time; then one drawing of the remaining
//           category's first 100 items (count and item per item).
//   quit:   50 photos removed, the model destroyed (the quit) 0, 0.2 and
//           1.5 s later: the quit's time and whether the run's changes were
//           kept aside for a later write (as when another run holds the
//           library), against the library file holding them.
// The goal line: 5 000 of 20 000 removed within about 100 ms of the main
// thread's own work in its longest stall; every quit without a kept file.
// Usage: bench_removal [--into N] [--rounds R] [k...]   (20000; 3; 1000 5000)
#include "BenchApp.h"
#include "LVExplorerModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// The removal as this build's explorer makes it: one batch call where the
// model has it, else one removal after another in a batch of the library.
#if __has_include("LVEntryFileNames.h") || __has_include("LVLibraryFolder.h")
#define ZIDO_REMOVES_IN_ONE_CALL 1
#endif

namespace {

QString resourceFolder(const QTemporaryDir& home)
{
    return home.filePath(".local/share/Vozuvad Zidorazi/Resource");
}

// N photos, the first k in "bench", each its own name (a hard link of one photo).
bool writeLibrary(const QTemporaryDir& home, int n, int k)
{
    const QString folder = resourceFolder(home);
    QDir().mkpath(folder);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    const QString first = folder + "/p0.jpg";
    if (!picture.save(first, "JPEG", 80))
        return false;
    for (int i = 1; i < n; ++i)
        if (::link(first.toUtf8().constData(), (folder + QString("/p%1.jpg").arg(i)).toUtf8().constData()) != 0)
            return false;
    QFile file(folder + "/lvResourceConfig.xml");
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "<?xml version=\"1.0\"?>\n<VozudodivResource version=\"2.0\">";
    for (int i = 0; i < n; ++i)
        text += QByteArray("<Resource id=\"p") + QByteArray::number(i) + "\" c_id=\"" + (i < k ? "bench" : "seed")
            + "\" type=\"pic\"><ResourceContext name=\"p" + QByteArray::number(i) + "\" path=\"p"
            + QByteArray::number(i) + ".jpg\"/></Resource>";
    text += "<Category id=\"seed\" name=\"Seed\" group_index=\"3\"/>"
            "<Category id=\"bench\" name=\"Bench\" group_index=\"3\"/></VozudodivResource>\n";
    return file.write(text) == text.size() && file.flush();
}

bool selectCategory(LVExplorerModel& model, const char* id)
{
    CLVRcLibrary* library = model.getRcLibrary();
    const CLVResourceCategory* wanted = library->getCategoryByID(id);
    for (int i = 0; wanted && i < library->getCategoryCountByGroup(LV_GROUP_MYPRIVATE); ++i)
        if (library->getCategoryByIndex_group(i, LV_GROUP_MYPRIVATE) == wanted) {
            model.setCategorySelect(LV_GROUP_MYPRIVATE, i);
            return true;
        }
    return false;
}

// The first k of the selected category, as Delete on them removes them.
void removeFirst(LVExplorerModel& model, int k)
{
#ifdef ZIDO_REMOVES_IN_ONE_CALL
    std::vector<int64_t> indexes(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i)
        indexes[size_t(i)] = i;
    model.removeResourcesByIndex(indexes);
#else
    CLVRcLibrary::Batch batch(*model.getRcLibrary());
    for (int i = 0; i < k; ++i)
        model.removeResourceByIndex(0);
#endif
}

int pendingFiles(const QTemporaryDir& home)
{
    return int(QDir(resourceFolder(home)).entryList({".lvResourceConfig.pending-*"}, QDir::Files | QDir::Hidden).size());
}

// Prints "figure <k> <stall ms> <stall cpu ms> <call cpu ms> <until written ms> <draw ms> <left>".
int removeFigure(int argc, char** argv, int n, int k)
{
    QTemporaryDir home;
    bench::usePrivateHome(home);
    QApplication app(argc, argv);
    if (!writeLibrary(home, n, k))
        return 4;
    LVExplorerModel model;
    CLVRcLibrary* library = model.getRcLibrary();
    if (library->getResourceCountByCategoryID("bench") != k || !selectCategory(model, "bench"))
        return 5;
    model.OVILV_DataSource_SourceCount(nullptr); // the grid shown before the removal
    bench::Heartbeat heartbeat(2);
    heartbeat.start();
    QElapsedTimer clock;
    clock.start();
    const double cpu = bench::Heartbeat::threadCpuMs();
    removeFirst(model, k);
    const double callCpu = bench::Heartbeat::threadCpuMs() - cpu;
    while (library->writePending() || QFile::exists(resourceFolder(home) + "/p0.jpg"))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double written = clock.nsecsElapsed() / 1e6;
    const double stall = heartbeat.longestMs();
    const double stallCpu = heartbeat.longestCpuMs();
    // One drawing of the other category's first items: a count and an item for each.
    if (!selectCategory(model, "seed"))
        return 5;
    QElapsedTimer draw;
    draw.start();
    for (int64_t i = 0; i < 100; ++i)
        if (i < model.OVILV_DataSource_SourceCount(nullptr) && !model.getCurCategoryResource(i))
            return 6;
    const double drawMs = draw.nsecsElapsed() / 1e6;
    const int left = library->getResourceCountByCategoryID("seed") + library->getResourceCountByCategoryID("bench");
    std::printf("figure %d %.1f %.1f %.1f %.0f %.3f %d\n", k, stall, stallCpu, callCpu, written, drawMs, left);
    return left == n - k ? 0 : 2;
}

// Prints "quit <ms> <kept files> <held in the file>".
int quitFigure(int argc, char** argv, int n, int delayMs)
{
    QTemporaryDir home;
    bench::usePrivateHome(home);
    QApplication app(argc, argv);
    if (!writeLibrary(home, n, 50))
        return 4;
    auto model = std::make_unique<LVExplorerModel>();
    if (!selectCategory(*model, "bench"))
        return 5;
    removeFirst(*model, 50);
    bench::runEvents(delayMs, 5);
    // The quit: the model goes as the application's end takes it.
    QElapsedTimer clock;
    clock.start();
    model.reset();
    const double quitMs = clock.nsecsElapsed() / 1e6;
    const int kept = pendingFiles(home);
    // What the next start reads, kept changes made first.
    LVExplorerModel next;
    const bool held = next.getRcLibrary()->getResourceCountByCategoryID("bench") == 0;
    std::printf("quit %.0f %d %d\n", quitMs, kept, held ? 1 : 0);
    return 0;
}

QStringList childLines(const QStringList& args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s failed (exit %d)\n", qPrintable(args.join(' ')), child.exitCode());
        return {};
    }
    return QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::string(argv[1]) == "--figure")
        return removeFigure(1, argv, std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc >= 4 && std::string(argv[1]) == "--quit-figure")
        return quitFigure(1, argv, std::atoi(argv[2]), std::atoi(argv[3]));

    QCoreApplication app(argc, argv);
    int n = 20000, rounds = 3;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--into" && i + 1 < argc)
            n = std::max(1, std::atoi(argv[++i]));
        else if (std::string(argv[i]) == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            counts.push_back(std::max(1, std::atoi(argv[i])));
    }
    if (counts.empty())
        counts = {1000, 5000};
#ifdef ZIDO_REMOVES_IN_ONE_CALL
    std::printf("removal in one call of the model\n");
#else
    std::printf("removal one photo after another (this build's Delete)\n");
#endif
    double lastStallCpu = -1;
    for (int k : counts) {
        for (const QString& line : childLines({"--figure", QString::number(n), QString::number(k)})) {
            if (!line.startsWith("figure "))
                continue;
            const QStringList f = line.split(' ');
            lastStallCpu = f[3].toDouble();
            std::printf("remove %d of %d selected: longest main-thread stall %s ms, of it %s ms its own processor "
                        "time; the removal call %s ms of processor time; written and files deleted at %s ms; one "
                        "drawing of 100 items %s ms\n",
                        k, n, qPrintable(f[2]), qPrintable(f[3]), qPrintable(f[4]), qPrintable(f[5]),
                        qPrintable(f[6]));
            std::fflush(stdout);
        }
    }
    int keptTotal = 0, quits = 0;
    for (int delay : {0, 200, 1500}) {
        for (int r = 0; r < rounds; ++r) {
            for (const QString& line : childLines({"--quit-figure", QString::number(n), QString::number(delay)})) {
                if (!line.startsWith("quit "))
                    continue;
                const QStringList f = line.split(' ');
                keptTotal += f[2].toInt();
                ++quits;
                std::printf("quit %.1f s after removing 50 of %d: %s ms, %s kept aside, the removal %s the next "
                            "start\n",
                            delay / 1000.0, n, qPrintable(f[1]), f[2] == "0" ? "nothing" : "changes",
                            f[3] == "1" ? "shown at" : "NOT shown at");
                std::fflush(stdout);
            }
        }
    }
    std::printf("goal: the largest removal's own work in its longest stall about 100 ms (%.1f ms): %s; quits with "
                "changes kept aside: %d of %d\n",
                lastStallCpu, lastStallCpu <= 100 ? "met" : "NOT MET", keptTotal, quits);
    return 0;
}
