// The thumbnail service on photo-like 12-megapixel JPEGs (grain, every one
// distinct, quality 90): cold thumbnails of 256 pixels per second on all
// cores and on one, warm from the disk cache, and the time until the first
// screenful (40) is ready after asking for all of them, beside full-size
// decodes of the same files on the same cores in the same run.
// Then one large progressive 4:4:4 photo asked for at every list size at
// once (explorer tile, storyboard cell, tab, thumbnail chooser): its decodes, checks
// and the time until all have arrived, then the same from a second service
// on the filled disk cache (the next start).
// Arguments: [photos (300)] [adobe], or "large" [megapixels (45)] for the
// large photo alone. With "adobe" the photos carry an Adobe RGB profile, so
// every decode is converted into sRGB. The photos are kept in
// $TMPDIR/zido-bench-photos-exif(-adobe) and $TMPDIR/zido-bench-large-*.jpg
// between runs, since making them takes longer than the measurement.
#include "LVPictureWhole.h"
#include "LVResourceSupport.h"
#include "LVThumbnailService.h"

#include "BenchMemory.h"
#include "BenchPhotoShow.h"
#include "ExifFixture.h"
#include "LargePhotos.h"

#include <QApplication>
#include <QColorSpace>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Requests every path at once in order; total seconds, and when the first
// `screen` had arrived.
double requestAll(LVThumbnailService& service, const std::vector<std::string>& paths, int size, int screen,
                  double* screenful)
{
    QObject requester;
    int arrived = 0;
    *screenful = -1;
    const auto t0 = Clock::now();
    std::vector<bool> done(paths.size(), false);
    int firstDone = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        const QImage now = service.request(LVThumbnailSubject::file(paths[i]), size, &requester,
                                           [&, i](const QImage&) {
                                               done[i] = true;
                                               ++arrived;
                                               while (firstDone < screen && done[firstDone])
                                                   ++firstDone;
                                               if (firstDone >= screen && *screenful < 0)
                                                   *screenful = seconds(t0);
                                           });
        if (!service.isPlaceholder(now)) {
            done[i] = true;
            ++arrived;
        }
    }
    service.waitForIdle();
    if (*screenful < 0)
        *screenful = seconds(t0);
    return seconds(t0);
}

double fullDecodes(const std::vector<std::string>& paths, int threads)
{
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    std::atomic<int> failures{0};
    const auto t0 = Clock::now();
    for (const std::string& p : paths)
        pool.start([&failures, p] {
            if (LVLoadCGImage(p.c_str()).isNull())
                ++failures;
        });
    pool.waitForDone();
    if (failures)
        std::printf("  (%d files did not decode)\n", failures.load());
    return seconds(t0);
}

// The sizes the windows ask one photo at: the explorer's tile at its first
// zoom, the storyboard cell, the time line and the thumbnail chooser, a tab.
constexpr int kListSizes[] = {135, 128, 128, 128, 40};

struct Settled {
    double first = -1; // the first picture arrived
    double all = 0;    // every size arrived
    int decodes = 0;
    int checks = 0; // walks of the picture check
    long peakMb = -1;
};

// Asks for every list size of one photo at once, as a project's first
// window does, and waits until all have arrived.
Settled askEverySize(LVThumbnailService& service, const std::string& path)
{
    std::mutex mutex;
    Settled out;
    LVThumbnailService::setDecodeObserver([&](const std::string&) {
        std::lock_guard<std::mutex> lock(mutex);
        ++out.decodes;
    });
    LVSetPictureCheckObserver([&](const char*, bool walks) {
        std::lock_guard<std::mutex> lock(mutex);
        out.checks += walks;
    });
    bench::resetPeakMemory();
    QObject requester;
    const auto t0 = Clock::now();
    for (int size : kListSizes) {
        const QImage now = service.request(LVThumbnailSubject::file(path), size, &requester, [&](const QImage&) {
            if (out.first < 0)
                out.first = seconds(t0);
        });
        if (!service.isPlaceholder(now) && out.first < 0)
            out.first = seconds(t0);
    }
    service.waitForIdle();
    out.all = seconds(t0);
    out.peakMb = bench::peakMemoryMb();
    LVThumbnailService::setDecodeObserver(nullptr);
    LVSetPictureCheckObserver(nullptr);
    return out;
}

int largePhoto(int megapixels)
{
    // 3:2, within the megapixels (200 is the most a picture may have).
    const int width = int(std::sqrt(megapixels * 1e6 * 3 / 2)), height = int(megapixels * 1e6 / width);
    const std::string path =
        QDir::temp().filePath(QString("zido-bench-large-%1mp.jpg").arg(megapixels)).toStdString();
    QFileInfo made(QString::fromStdString(path));
    if (!made.exists()) {
        std::printf("making a %d x %d progressive 4:4:4 photo in %s ...\n", width, height, path.c_str());
        modeltest::LargeJpegCoding coding;
        coding.progressive = coding.fullChroma = coding.shaded = true;
        if (!modeltest::writeLargeJpeg(path + ".part", width, height, coding)
            || std::rename((path + ".part").c_str(), path.c_str()) != 0) {
            std::printf("cannot write %s\n", path.c_str());
            return 1;
        }
    }
    QTemporaryDir cache;
    const std::string root = cache.filePath("thumbnails").toStdString();
    std::printf("one %d MP progressive 4:4:4 photo, sizes 135, 128 x 3, 40 asked at once:\n", megapixels);
    {
        LVThumbnailService service(root);
        const Settled cold = askEverySize(service, path);
        if (cold.first < 0) {
            std::printf("  the photo was not decoded (see the log)\n");
            return 1;
        }
        std::printf("  first start: %d decodes, %d checks, first picture after %.2f s, all after %.2f s, peak %ld MB\n",
                    cold.decodes, cold.checks, cold.first, cold.all, cold.peakMb);
    }
    {
        LVThumbnailService service(root);
        const Settled warm = askEverySize(service, path);
        std::printf("  next start:  %d decodes, %d checks, first picture after %.3f s, all after %.3f s\n",
                    warm.decodes, warm.checks, warm.first, warm.all);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "large") == 0)
        return largePhoto(argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 200) : 45);
    const int count = argc > 1 ? std::max(40, std::atoi(argv[1])) : 300;
    const bool adobe = argc > 2 && std::strcmp(argv[2], "adobe") == 0;
    const QString store = QDir::temp().filePath(adobe ? "zido-bench-photos-exif-adobe" : "zido-bench-photos-exif");
    std::printf("making %d photos of 4000 x 3000 in %s ...\n", count, store.toUtf8().constData());
    // As cameras write them: with a 160 x 120 thumbnail in the EXIF block.
    const std::vector<std::string> paths =
        bench::makeGrainyPhotos(store, count, 4000, 3000, [adobe](const QString& path, int seed, int w, int h) {
            QImage photo = bench::grainyPhoto(seed, w, h);
            if (adobe)
                photo.setColorSpace(QColorSpace::AdobeRgb);
            exiffix::writeJpegWithThumbnail(path, photo, photo.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 1);
        });
    const int cores = std::max(1, QThread::idealThreadCount());

    QTemporaryDir cache;
    const std::vector<std::string> some(paths.begin(), paths.begin() + std::min<size_t>(paths.size(), 40));

    const double full = fullDecodes(paths, std::max(1, cores - 1));
    std::printf("full-size decode, %d workers:   %7.1f photos/s\n", cores - 1, count / full);
    const double fullOne = fullDecodes(some, 1);
    std::printf("full-size decode, 1 worker:     %7.1f photos/s\n", some.size() / fullOne);

    double screenful = 0;
    {
        LVThumbnailService service(cache.filePath("all").toStdString());
        const double cold = requestAll(service, paths, 256, 40, &screenful);
        std::printf("cold 256 px, %d workers:        %7.1f photos/s (%.1f x full size), first 40 after %.3f s\n",
                    service.workerCount(), count / cold, full / cold, screenful);
    }
    {
        LVThumbnailService service(cache.filePath("all").toStdString());
        const double warm = requestAll(service, paths, 256, 40, &screenful);
        std::printf("warm from disk, %d workers:     %7.1f photos/s, first 40 after %.3f s\n", service.workerCount(),
                    count / warm, screenful);
    }
    {
        LVThumbnailService service(cache.filePath("one").toStdString());
        service.setWorkerCount(1);
        const double cold = requestAll(service, some, 256, 40, &screenful);
        std::printf("cold 256 px, 1 worker:          %7.1f photos/s (%.1f x full size)\n", some.size() / cold,
                    fullOne / cold);
    }
    {
        LVThumbnailService service(cache.filePath("small").toStdString());
        const double cold = requestAll(service, paths, 128, 40, &screenful);
        std::printf("cold 128 px (EXIF thumbnail), %d workers: %7.1f photos/s (%.1f x full size)\n",
                    service.workerCount(), count / cold, full / cold);
    }
    return largePhoto(45);
}
