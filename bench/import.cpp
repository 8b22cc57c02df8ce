// Wall time of importing camera photos (grainy 12-megapixel JPEGs of 4 to 5
// MB, as a camera or phone writes them) into a user category through the
// import run (checks on its workers, the gate, the copier's threads, filing
// when the sheet closes), against the same copy as the import's: each file
// read and written 1 MiB at a time and synced to the disk (fsync) before it
// counts as copied, on four threads as the copier's pool has; a plain copy,
// one file after another as `cp` makes it and never synced, is printed
// beside it (its time depends on how much of the writing the kernel still
// holds when the clock stops).
//
// Both sides pay the same costs: each figure is taken in a fresh process of
// this program (the application's libraries loaded, a QApplication made, the
// clock started when the work starts), with the same files, the destination
// on the same file system, and the page cache treated alike: "cold" drops the
// photos from the cache before each figure, "warm" reads them all first. The
// order of the two sides alternates. The import's figure also gives the main
// thread's longest stall (an event-loop heartbeat) with the main thread's own
// processor time in it. The photos are made once into
// $TMPDIR/zido-bench-camera-photos and reused.
//
// Then the same for large photos: grainy 45-megapixel (8256 x 5504)
// progressive JPEGs with full-size colour (4:4:4), made once into
// $TMPDIR/zido-bench-large-photos.
// Usage: bench_import [count [large count]]   (300 and 20 by default; 0 leaves a part out)
//        bench_import --small [count...]   (per-file cost of small files; see import_small.cpp)
#include "BenchApp.h"
#include "BenchPhotoShow.h"
#include "LVExplorerModel.h"
#include "LVImportRun.h"

#include <QLabel>
#include <QPushButton>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>

namespace {

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double a = 0, b = 0, c = 0;
    in >> a >> b >> c;
    char text[96];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f on %u processors", a, b, c, std::thread::hardware_concurrency());
    return text;
}

QStringList photoList(const QString& folder, int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << QDir(folder).filePath(QString("photo%1.jpg").arg(i));
    return files;
}

// One file read and written 1 MiB at a time; synced: on the disk before
// it counts, as the import's copies are.
bool plainCopy(const QString& from, const QString& to, bool synced)
{
    const int in = ::open(from.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.toUtf8().constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    thread_local std::vector<char> piece(1024 * 1024);
    while (ok) {
        const ssize_t got = ::read(in, piece.data(), piece.size());
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = ::write(out, piece.data(), size_t(got)) == got;
    }
    if (in >= 0)
        ::close(in);
    if (ok && synced)
        ok = ::fsync(out) == 0;
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    return ok;
}

// A grainy w x h photo written as a progressive JPEG of full-size colour,
// quality 90 (cjpeg -progressive -sample 1x1).
void writeProgressive444(const QString& path, int seed, int w, int h)
{
    const QImage photo = bench::grainyPhoto(seed, w, h).convertToFormat(QImage::Format_RGB888);
    const QString part = path + ".part";
    std::FILE* out = std::fopen(part.toUtf8().constData(), "wb");
    if (!out)
        return;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    for (int c = 0; c < cinfo.num_components; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(photo.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Only a whole file takes the photo's name: a run stopped half way
    // leaves none behind to be reused.
    if (std::fclose(out) == 0)
        ::rename(part.toUtf8().constData(), path.toUtf8().constData());
}

// One figure, in this process: "plain" or "import". Prints one line
// "figure <ms> <stall ms> <stall cpu ms> <load>".
int runFigure(int argc, char** argv, const QString& kind, const QString& photos, int count)
{
    QTemporaryDir home;
    bench::usePrivateHome(home);
    QApplication app(argc, argv);
    const QStringList files = photoList(photos, count);
    const std::string load = loadAverage();
    if (kind == "plain" || kind == "synced") {
        const QString to = home.filePath("plain");
        QDir().mkpath(to);
        // Synced: four threads take the next file in turn, as the copier's pool does.
        const int threads = kind == "synced" ? 4 : 1;
        std::atomic<int> next{0};
        std::atomic<bool> ok{true};
        QElapsedTimer clock;
        clock.start();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                for (int i = next++; i < int(files.size()) && ok; i = next++)
                    if (!plainCopy(files[i], to + "/" + QFileInfo(files[i]).fileName(), kind == "synced"))
                        ok = false;
            });
        for (std::thread& w : workers)
            w.join();
        if (!ok)
            return 1;
        std::printf("figure %.0f 0 0 0 %s\n", clock.nsecsElapsed() / 1e6, load.c_str());
        return 0;
    }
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
    while (model.isShowAddResourceWindow()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A failure keeps the sheet open for its close button.
        if (run.isDone() && sheet->getIsComplete() && !sheet->closeButton()->isHidden()) {
            std::fprintf(stderr, "import: %s\n", qPrintable(sheet->errorInfoText()->text()));
            for (int row = 0; row < sheet->rowCount(); ++row)
                std::fprintf(stderr, "  row %d %d\n", row, int(sheet->rowState(row)));
            return 3;
        }
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    const double stall = heartbeat.longestMs();
    const int imported = model.getRcLibrary()->getResourceCountByCategoryID("bench");
    std::printf("figure %.0f %.1f %.1f %.0f %s\n", ms, stall, heartbeat.longestCpuMs(), heartbeat.longestEndMs(),
                load.c_str());
    return imported == count ? 0 : 2;
}

// Drops the photos from the page cache (written back first), or reads them
// all into it.
void prepareCache(const QStringList& files, bool warm)
{
    ::sync();
    std::vector<char> piece(1024 * 1024);
    for (const QString& f : files) {
        const int fd = ::open(f.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (warm)
            while (::read(fd, piece.data(), piece.size()) > 0) {
            }
        else
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

struct Figure {
    double ms = -1, stall = 0, stallCpu = 0, stallEnd = 0;
    std::string load;
};

Figure childFigure(const QString& kind, const QString& photos, int count, bool warm)
{
    prepareCache(photoList(photos, count), warm);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--figure", kind, photos, QString::number(count)});
    Figure f;
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s figure failed (exit %d)\n", qPrintable(kind), child.exitCode());
        return f;
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    for (const QString& line : out.split('\n'))
        if (line.startsWith("figure ")) {
            const QStringList parts = line.split(' ');
            f.ms = parts.value(1).toDouble();
            f.stall = parts.value(2).toDouble();
            f.stallCpu = parts.value(3).toDouble();
            f.stallEnd = parts.value(4).toDouble();
            f.load = line.section(' ', 5).toStdString();
        }
    // The figure's writes reach the disk before the next one starts.
    ::sync();
    return f;
}

// The import against the synced copy, cold and warm, each side twice in
// alternating order.
void photoRounds(const QString& photos, int count)
{
    long long bytes = 0;
    for (const QString& f : photoList(photos, count))
        bytes += QFileInfo(f).size();
    std::printf("photos: %d, %.1f MB each on average, %.0f MB in all\n", count, bytes / 1048576.0 / count,
                bytes / 1048576.0);
    std::printf("load at the start: %s\n", loadAverage().c_str());

    for (bool warm : {false, true}) {
        // Alternated: no side always runs first.
        const Figure plainA = childFigure("plain", photos, count, warm);
        const Figure importA = childFigure("import", photos, count, warm);
        const Figure syncedA = childFigure("synced", photos, count, warm);
        const Figure syncedB = childFigure("synced", photos, count, warm);
        const Figure importB = childFigure("import", photos, count, warm);
        const Figure plainB = childFigure("plain", photos, count, warm);
        const char* cache = warm ? "warm" : "cold";
        for (const auto& [plain, import, synced] :
             {std::tuple{plainA, importA, syncedA}, std::tuple{plainB, importB, syncedB}}) {
            std::printf("%s cache: import %.0f ms (%.1f ms a photo); the same copy synced file by file on four "
                        "threads %.0f ms, ratio %.2f; plain copy without syncing %.0f ms, ratio %.2f\n",
                        cache, import.ms, import.ms / count, synced.ms, synced.ms > 0 ? import.ms / synced.ms : 0.0,
                        plain.ms, plain.ms > 0 ? import.ms / plain.ms : 0.0);
            std::printf("    import's longest main-thread stall %.1f ms (ending %.0f ms after the start), of it %.1f ms "
                        "the main thread's own processor time; load %s (import) / %s (synced) / %s (plain)\n",
                        import.stall, import.stallEnd, import.stallCpu, import.load.c_str(), synced.load.c_str(),
                        plain.load.c_str());
        }
    }
}

} // namespace

int benchSmallFiles(int argc, char** argv);

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--small")
        return benchSmallFiles(argc, argv);
    if (argc >= 5 && std::string(argv[1]) == "--figure")
        return runFigure(1, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));

    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(0, std::atoi(argv[1])) : 300;
    const int largeCount = argc > 2 ? std::max(0, std::atoi(argv[2])) : 20;
    if (count > 0) {
        const QString photos = QDir::temp().filePath("zido-bench-camera-photos");
        std::printf("making or reusing %d grainy photos of 4000 x 3000 in %s\n", count, qPrintable(photos));
        std::fflush(stdout);
        bench::makeGrainyPhotos(photos, count);
        photoRounds(photos, count);
    }

    if (largeCount > 0) {
        const QString large = QDir::temp().filePath("zido-bench-large-photos");
        std::printf("making or reusing %d grainy progressive 4:4:4 photos of 8256 x 5504 in %s\n", largeCount,
                    qPrintable(large));
        std::fflush(stdout);
        QDir().mkpath(large);
        // Two at a time: each holds its picture and its coefficients.
        std::atomic<int> next{0};
        std::vector<std::thread> makers;
        for (int t = 0; t < 2; ++t)
            makers.emplace_back([&] {
                for (int i = next++; i < largeCount; i = next++) {
                    const QString path = QDir(large).filePath(QString("photo%1.jpg").arg(i));
                    if (!QFileInfo::exists(path))
                        writeProgressive444(path, 1000 + i, 8256, 5504);
                }
            });
        for (std::thread& m : makers)
            m.join();
        photoRounds(large, largeCount);
    }
    std::printf("load at the end: %s\n", loadAverage().c_str());
    return 0;
}
