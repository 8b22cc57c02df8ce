/*
 * Drives the thumbnail service with real picture files in temporary folders and checks what comes
 * back, how often a file was decoded and what is left in the disk cache. A request answers with
 * either the picture or a placeholder, and a picture made later comes through the callback, so the
 * tests ask, wait for the service to go idle and then look at both. Building a second service on
 * the same cache folder stands for a new program start: its memory is empty, so whatever it knows
 * came from disk. The decode observer is set on the class, not on an instance, so it sees the
 * decodes of all services in a test and has to be cleared before the objects it refers to are
 * gone.
 */
#include "CLVColorSlide.h"
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CRetouvoClipingOrder.h"
#include "LVResourceSupport.h"
#include "LVThumbnailService.h"
#include "ExifFixture.h"
#include "ModelTestSupport.h"
#include "FolderListing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <utime.h>

namespace {

// Records every decode and the threads it ran on while alive.
struct DecodeRecorder {
    // The observer keeps a pointer to this object and there is one observer for the class, so the
    // recorder must stay where it was built and two must not live at once. Tests declare it before
    // the services, so it is destroyed after them.
    DecodeRecorder()
    {
        LVThumbnailService::setDecodeObserver([this](const std::string& path) {
            std::lock_guard<std::mutex> lock(mutex);
            paths.push_back(path);
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                onMainThread = true;
        });
    }
    ~DecodeRecorder() { LVThumbnailService::setDecodeObserver(nullptr); }
    // Takes the lock because decodes are reported on the threads that make them, and a worker may
    // be adding a path meanwhile.
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return paths.size();
    }
    std::mutex mutex;
    std::vector<std::string> paths;
    std::atomic<bool> onMainThread{false};
};

// Requests and waits for the callback; the returned picture when it was final.
struct Result {
    // What request() returned at once: the picture when memory had it, otherwise the placeholder.
    QImage immediate;
    QImage delivered;
    int calls = 0;
};

// The callback writes into a local by reference, so the wait must come before the return: a
// callback that ran later would write to a dead object. A result with calls == 0 means that the
// immediate picture was final or that none could be made.
Result fetch(LVThumbnailService& service, const LVThumbnailSubject& what, int size)
{
    Result r;
    QObject requester;
    r.immediate = service.request(what, size, &requester, [&r](const QImage& img) {
        r.delivered = img;
        ++r.calls;
    });
    service.waitForIdle();
    return r;
}

QRgb centre(const QImage& img)
{
    // The mask drops the alpha byte, so opaque red, 0xFFFF0000 as a QRgb, compares equal to
    // 0xFF0000.
    return img.pixel(img.width() / 2, img.height() / 2) & 0xFFFFFF;
}

// Sets the time in whole seconds, the unit the cache's Thumb::MTime tag uses. Two writes within
// one second could otherwise look like the same file. A failing ASSERT leaves just this helper;
// the calling test runs on with the failure recorded.
void setMtime(const std::string& path, long long t)
{
    struct utimbuf times {static_cast<time_t>(t), static_cast<time_t>(t)};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

class ThumbnailServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = zido::test::makeTempFolder("pics");
        // Names a folder below the temporary one without making it here, so the cache's own folder
        // creation and its permissions are under test too.
        cacheRoot = zido::test::makeTempFolder("cache") + "/thumbnails";
    }
    std::string dir;
    std::string cacheRoot;
};

TEST_F(ThumbnailServiceTest, ColdThenWarmFromMemoryThenWarmFromDisk)
{
    DecodeRecorder rec;
    const std::string path = modeltest::writePicture(dir, "red.png", 800, 600, Qt::red);
    {
        LVThumbnailService service(cacheRoot);
        // 800 x 600 asked at 200 is scaled by 200 / 800, which gives 200 x 150. The placeholder
        // comes back first and the picture follows in exactly one callback.
        const Result cold = fetch(service, LVThumbnailSubject::file(path), 200);
        EXPECT_TRUE(service.isPlaceholder(cold.immediate));
        ASSERT_EQ(cold.calls, 1);
        EXPECT_EQ(cold.delivered.size(), QSize(200, 150));
        EXPECT_EQ(centre(cold.delivered), 0xFF0000u);
        EXPECT_EQ(rec.count(), 1u);

        // The same request again is answered from memory: the picture is the return value and the
        // callback is not called, so a caller has to use both ways.
        const Result warm = fetch(service, LVThumbnailSubject::file(path), 200);
        EXPECT_FALSE(service.isPlaceholder(warm.immediate));
        EXPECT_EQ(warm.immediate.size(), QSize(200, 150));
        EXPECT_EQ(warm.calls, 0);
        EXPECT_EQ(rec.count(), 1u);
    }
    // The cache file follows the standard: large/ for 200 pixels, tagged, private.
    LVThumbnailDiskCache disk(cacheRoot);
    // The request was for 200 pixels, but the stored file is the 256 size of the cache: 800 x 600
    // becomes 256 x 192 there, and the 200 x 150 picture is not what is kept on disk.
    const std::string cached = disk.pathFor(path, 256);
    ASSERT_NE(cached.find("/large/"), std::string::npos);
    QImage png(QString::fromStdString(cached));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(256, 192));
    EXPECT_EQ(png.text("Thumb::URI").toStdString(), "file://" + path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The tag holds the source picture's time, not the cache file's. It must be compared before st
    // is filled again for the cache file below.
    EXPECT_EQ(png.text("Thumb::MTime"), QString::number(static_cast<long long>(st.st_mtime)));
    ASSERT_EQ(::stat(cached.c_str(), &st), 0);
    // 0777 leaves the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((cacheRoot + "/large").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Another instance reads what the first wrote, without decoding.
    LVThumbnailService second(cacheRoot);
    const Result fromDisk = fetch(second, LVThumbnailSubject::file(path), 200);
    // A picture found on disk still comes through the callback, unlike one found in memory. The
    // decode count staying at 1 tells it from a new decode.
    ASSERT_EQ(fromDisk.calls, 1);
    EXPECT_EQ(fromDisk.delivered.size(), QSize(200, 150));
    EXPECT_EQ(rec.count(), 1u);
    EXPECT_FALSE(rec.onMainThread);
}

TEST_F(ThumbnailServiceTest, ChangedFileOrForeignCacheFileMakesANewThumbnail)
{
    DecodeRecorder rec;
    const std::string path = modeltest::writePicture(dir, "pic.png", 400, 300, Qt::red);
    // Fixed times 100 seconds apart make the second version differ in its time however fast the
    // test runs. Name and pixel size stay the same, so neither can give the change away.
    setMtime(path, 1000000000);
    {
        LVThumbnailService service(cacheRoot);
        EXPECT_EQ(centre(fetch(service, LVThumbnailSubject::file(path), 128).delivered), 0xFF0000u);
    }
    modeltest::writePicture(dir, "pic.png", 400, 300, Qt::blue);
    setMtime(path, 1000000100);
    {
        // A new service has no picture in memory, so the blue result shows that the red file on
        // disk was turned down because the source had changed.
        LVThumbnailService service(cacheRoot);
        EXPECT_EQ(centre(fetch(service, LVThumbnailSubject::file(path), 128).delivered), 0x0000FFu);
    }
    EXPECT_EQ(rec.count(), 2u);

    // A PNG at the cache's name without our chunks is not trusted.
    const std::string cached = LVThumbnailDiskCache(cacheRoot).pathFor(path, 128);
    // 128 x 96 is the size a real thumbnail of the 400 x 300 picture has, so the size cannot be
    // the reason for refusing it. Green is in neither version of the source: it would show up if
    // the file were used.
    QImage foreign(128, 96, QImage::Format_RGB32);
    foreign.fill(Qt::green);
    ASSERT_TRUE(foreign.save(QString::fromStdString(cached)));
    LVThumbnailService service(cacheRoot);
    EXPECT_EQ(centre(fetch(service, LVThumbnailSubject::file(path), 128).delivered), 0x0000FFu);
    EXPECT_EQ(rec.count(), 3u);
}

TEST_F(ThumbnailServiceTest, EverySizeOfOnePhotoAskedAtOnceComesFromOneDecodeAndTheNextStartDecodesNothing)
{
    DecodeRecorder rec;
    const std::string path = modeltest::writePicture(dir, "photo.png", 1500, 1000, Qt::red);
    // The explorer's tile, the storyboard cell, the time line, the
    // thumbnail chooser and a tab, as a project's first window asks.
    const int wants[] = {135, 128, 128, 128, 40};
    // Asks for all sizes before waiting for any, so the requests are pending together. The
    // pictures land in got, which outlives the wait at the end.
    auto askAll = [&](LVThumbnailService& service) {
        std::vector<QImage> got(std::size(wants));
        // A QObject can be neither copied nor moved, so the vector is built at its full length and
        // must not grow.
        std::vector<QObject> owners(std::size(wants));
        for (size_t i = 0; i < got.size(); ++i) {
            const QImage now = service.request(LVThumbnailSubject::file(path), wants[i], &owners[i],
                                               [&got, i](const QImage& img) { got[i] = img; });
            // A picture served at once makes no callback and has to be stored here; a placeholder
            // must not be, or it would pass for a result.
            if (!service.isPlaceholder(now))
                got[i] = now;
        }
        service.waitForIdle();
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(wants[i]);
            EXPECT_EQ(got[i].width(), wants[i]);
            // The photo is 3:2, so 128 wide gives 85.33 high. The tolerance of 1 accepts rounding
            // either way, 85 or 86.
            EXPECT_NEAR(got[i].height(), wants[i] * 2 / 3.0, 1.0);
            EXPECT_EQ(centre(got[i]), 0xFF0000u);
        }
    };
    {
        LVThumbnailService service(cacheRoot);
        askAll(service);
        EXPECT_EQ(rec.count(), 1u);
    }
    // Same cache folder, empty memory: all five sizes have to come from what the first service
    // stored.
    LVThumbnailService next(cacheRoot);
    askAll(next);
    EXPECT_EQ(rec.count(), 1u) << "the next start decoded the photo again";
    EXPECT_FALSE(rec.onMainThread);
}

TEST_F(ThumbnailServiceTest, SizesAskedWhileTheDecodeRunsAreMadeFromWhatItStored)
{
    const std::string path = modeltest::writePicture(dir, "photo.png", 1500, 1000, Qt::blue);
    std::mutex mutex;
    std::condition_variable changed;
    int decodes = 0;
    bool release = false;
    // Holds the worker inside its decode until release is set. The wait gives up the mutex, so the
    // test thread can read decodes and set release meanwhile. Once set, release stays true: a
    // second decode would not hang but be counted, and fail the check below.
    LVThumbnailService::setDecodeObserver([&](const std::string&) {
        std::unique_lock<std::mutex> lock(mutex);
        ++decodes;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    LVThumbnailService service(cacheRoot);
    QImage cell, tab;
    service.request(LVThumbnailSubject::file(path), 128, nullptr, [&cell](const QImage& img) { cell = img; });
    {
        // Without this wait the 40 pixel request could arrive before the decode had started and
        // simply join the first one, which is a different case.
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return decodes == 1; });
    }
    service.request(LVThumbnailSubject::file(path), 40, nullptr, [&tab](const QImage& img) { tab = img; });
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
        changed.notify_all();
    }
    service.waitForIdle();
    // The observer refers to locals of this test, so it is cleared once the service is idle and
    // before they go out of scope. The idle service is also why decodes can be read without the
    // lock.
    LVThumbnailService::setDecodeObserver(nullptr);
    EXPECT_EQ(decodes, 1);
    EXPECT_EQ(cell.width(), 128);
    EXPECT_EQ(tab.width(), 40);
    EXPECT_EQ(centre(tab), 0x0000FFu);
}

TEST_F(ThumbnailServiceTest, UnreadableFilesEndInTheFailFolderAndAreNotRetried)
{
    DecodeRecorder rec;
    const std::string corrupt = dir + "/corrupt.jpg";
    // Opens with the bytes of a JPEG start, so the content looks like a picture, but no valid
    // segment follows. The length of 26 is the literal's 25 characters and its closing zero.
    ASSERT_TRUE(zido::test::writeFile(corrupt, std::string("\xFF\xD8\xFF\xE0 not really a picture", 26)));
    // A bitmap header that claims 20000 x 20000 pixels and holds none.
    std::string bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    // BMP fields are little-endian: 20000 is 0x4E20 and is stored as 20 4E 00 00.
    auto put32 = [&bmp](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // File size and pixel offset are both 54, the 14-byte file header and the 40-byte info header,
    // so the file ends where its pixels should begin. At 24 bits the claimed size would need about
    // 1.2 GB.
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 20000);
    put32(22, 20000);
    bmp[26] = 1;
    bmp[28] = 24;
    const std::string huge = dir + "/huge.bmp";
    ASSERT_TRUE(zido::test::writeFile(huge, bmp));

    for (const std::string& path : {corrupt, huge}) {
        SCOPED_TRACE(path);
        // The recorder counts over both files, so each round compares with the count at its start.
        const size_t before = rec.count();
        {
            LVThumbnailService service(cacheRoot);
            const Result first = fetch(service, LVThumbnailSubject::file(path), 128);
            EXPECT_EQ(first.calls, 0);
            EXPECT_TRUE(service.hasFailed(LVThumbnailSubject::file(path)));
            // The first try does count as a decode. The request after it must end with no callback
            // and no further decode.
            EXPECT_EQ(rec.count(), before + 1);
            const Result again = fetch(service, LVThumbnailSubject::file(path), 128);
            EXPECT_TRUE(service.isPlaceholder(again.immediate));
            EXPECT_EQ(again.calls, 0);
        }
        EXPECT_TRUE(LVThumbnailDiskCache(cacheRoot).isMarkedFailed(path, LVThumbnailSubject::file(path).stamp()));
        // A later run remembers it too.
        LVThumbnailService later(cacheRoot);
        // This service never saw the failure itself, so it has to find the mark on disk.
        EXPECT_EQ(fetch(later, LVThumbnailSubject::file(path), 128).calls, 0);
        EXPECT_EQ(rec.count(), before + 1);
    }
}

TEST_F(ThumbnailServiceTest, HostilePngsAreRefusedQuicklyWithLittleMemoryAndEndInTheFailFolder)
{
    for (const modeltest::HostilePicture& p : modeltest::writeHostilePngs(dir)) {
        SCOPED_TRACE(p.what);
        modeltest::LogCapture log;
        // A peak does not fall again, so the difference shows growth above what the process had
        // already reached; a picture that stays below that counts as 0.
        const long peakBefore = modeltest::peakMegabytes();
        QElapsedTimer clock;
        clock.start();
        {
            LVThumbnailService service(cacheRoot);
            const Result first = fetch(service, LVThumbnailSubject::file(p.path), 128);
            EXPECT_EQ(first.calls, 0);
            EXPECT_TRUE(service.hasFailed(LVThumbnailSubject::file(p.path)));
        }
        const qint64 ms = clock.elapsed();
        const long grown = modeltest::peakMegabytes() - peakBefore;
        std::printf("thumbnail of a PNG with a %s: refused in %lld ms, peak memory grew by %ld MB\n", p.what.c_str(),
                    static_cast<long long>(ms), grown);
        // The decoders never get to allocate what the file claims.
        EXPECT_LT(grown, 100);
        EXPECT_TRUE(LVThumbnailDiskCache(cacheRoot).isMarkedFailed(p.path, LVThumbnailSubject::file(p.path).stamp()));
        EXPECT_TRUE(log.contains(p.path)) << "a log line names the file";
        EXPECT_TRUE(LVLoadCGImage(p.path.c_str()).isNull());
        // A size may be reported only for pictures whose description contains "pixels"; for the
        // others it must be invalid. The wording of the descriptions is therefore part of this
        // check.
        EXPECT_FALSE(LVPictureFileSize(p.path.c_str()).isValid() && p.what.find("pixels") == std::string::npos);
    }
    // A sound picture passes the same check.
    const std::string good = modeltest::writePicture(dir, "good.png", 40, 30, Qt::green);
    EXPECT_TRUE(LVPictureFileChunksFit(good.c_str()));
    EXPECT_EQ(LVPictureFileSize(good.c_str()), QSize(40, 30));
}

TEST_F(ThumbnailServiceTest, CallbackAfterItsRequesterIsDeletedDoesNothing)
{
    const std::string path = modeltest::writePicture(dir, "a.png", 300, 200, Qt::red);
    LVThumbnailService service(cacheRoot);
    int calls = 0;
    auto* requester = new QObject;
    service.request(LVThumbnailSubject::file(path), 64, requester, [&calls](const QImage&) { ++calls; });
    // Deleted before the wait, so the request is already under way while its receiver is gone.
    delete requester;
    service.waitForIdle();
    EXPECT_EQ(calls, 0);
    // The picture was still made and kept.
    EXPECT_FALSE(service.isPlaceholder(service.request(LVThumbnailSubject::file(path), 64, nullptr, nullptr)));
}

TEST_F(ThumbnailServiceTest, ManyRequestsDecodeEachFileOnceOnWorkers)
{
    DecodeRecorder rec;
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i)
        paths.push_back(modeltest::writePicture(dir, "p" + std::to_string(i) + ".png", 160, 120, QColor(i * 20, 0, 0)));
    LVThumbnailService service(cacheRoot);
    std::vector<QObject> owners(12);
    // A plain int, so the count relies on callbacks not running at the same time on several
    // threads.
    int calls = 0;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 12; ++i)
            service.request(LVThumbnailSubject::file(paths[i]), 96, &owners[i], [&calls](const QImage&) { ++calls; });
    service.waitForIdle();
    // A request answered from memory makes no callback, so 24 calls mean that none of the second
    // round was. 12 decodes mean that the second round joined the work of the first.
    EXPECT_EQ(calls, 24);
    EXPECT_EQ(rec.count(), 12u);
    EXPECT_FALSE(rec.onMainThread);
}

TEST_F(ThumbnailServiceTest, UprightByExifOrientationAndNeverEnlarged)
{
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const std::string path = dir + "/turned.jpg";
    QImageWriter writer(QString::fromStdString(path), "jpeg");
    // The JPEG writer stores this as the EXIF orientation and leaves the pixels at 200 x 100. A
    // reader that follows it sees 100 x 200.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(wide));
    LVThumbnailService service(cacheRoot);
    // Upright, the long side is the height: 200 becomes 64 and 100 becomes 32. At 512 the picture
    // is smaller than asked and keeps its 100 x 200.
    EXPECT_EQ(fetch(service, LVThumbnailSubject::file(path), 64).delivered.size(), QSize(32, 64));
    EXPECT_EQ(fetch(service, LVThumbnailSubject::file(path), 512).delivered.size(), QSize(100, 200));
}

TEST_F(ThumbnailServiceTest, SlidesShowTheirEditedPictureAndEveryEditMakesANewOne)
{
    const std::string resourceDir = zido::test::makeTempFolder("Resource");
    // Left half red, right half blue.
    QImage halves(400, 300, QImage::Format_RGB32);
    halves.fill(Qt::red);
    for (int y = 0; y < 300; ++y)
        for (int x = 200; x < 400; ++x)
            halves.setPixel(x, y, qRgb(0, 0, 255));
    ASSERT_TRUE(halves.save(QString::fromStdString(resourceDir + "/halves.png")));
    CLVRcLibrary library;
    auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
    r->setID("pic1");
    auto* ctx = new CLVPictrueRcContext;
    ctx->setPath((resourceDir + "/halves.png").c_str());
    r->setContext(ctx);
    ASSERT_TRUE(library.addResource(r));

    CLVPictrueSlide slide;
    // The slide holds no path; its ID matches the resource's, and through the library that leads
    // to the file.
    slide.setID("pic1");
    LVThumbnailService service(cacheRoot);
    const QImage plain = fetch(service, LVThumbnailSubject::slide(&library, &slide), 100).delivered;
    EXPECT_EQ(plain.size(), QSize(100, 75));

    auto* crop = new CRetouvoClipingOrder;
    // Takes x, y, width and height in the picture's own pixels: the blue right half, 200 x 300.
    // Fitted into 100 that is 66.67 x 100, hence 67 with a tolerance of 1.
    crop->setClipRect(COVRectEx(200, 0, 200, 300));
    slide.getImageContext()->push_backOrder(crop);
    const auto cacheFiles = [this] {
        int n = 0;
        for (const auto& e : zido::test::listFolder(cacheRoot, true))
            n += e.is_regular_file() ? 1 : 0;
        return n;
    };
    // Counted after the unedited slide was fetched, so anything that fetch stored is already
    // included.
    const int filesBefore = cacheFiles();
    const Result cropped = fetch(service, LVThumbnailSubject::slide(&library, &slide), 100);
    // Slide object and size are the same as before. The placeholder shows that the order added to
    // the slide counts as a different picture, so the old one is not returned from memory.
    EXPECT_TRUE(service.isPlaceholder(cropped.immediate));
    ASSERT_EQ(cropped.calls, 1);
    EXPECT_NEAR(cropped.delivered.width(), 67, 1);
    EXPECT_EQ(cropped.delivered.height(), 100);
    EXPECT_EQ(centre(cropped.delivered), 0x0000FFu);
    // Edited pictures stay in memory only.
    EXPECT_EQ(cacheFiles(), filesBefore);

    CLVColorSlide color;
    color.setColor(Qt::green);
    // A colour needs no file, so the picture is the return value and no callback is given. 90 x 60
    // has the 3:2 shape of the 720 x 480 colour image.
    const QImage drawn = service.request(LVThumbnailSubject::slide(&library, &color), 90, nullptr, nullptr);
    EXPECT_FALSE(service.isPlaceholder(drawn));
    EXPECT_EQ(drawn.size(), QSize(90, 60));
    EXPECT_EQ(centre(drawn), 0x00FF00u);

    // The test added just "pic1" to the library, yet "1001" yields a picture, also in 3:2.
    const Result transition = fetch(service, LVThumbnailSubject::resource(&library, "1001"), 120);
    ASSERT_EQ(transition.calls, 1);
    EXPECT_EQ(transition.delivered.size(), QSize(120, 80));
    // QImage copies share their cache key until one is changed, so equal keys mean the very same
    // placeholder and not just one that looks alike.
    EXPECT_EQ(service.request(LVThumbnailSubject::resource(&library, "no such id"), 50, nullptr, nullptr).cacheKey(),
              service.placeholder(50).cacheKey());
}

TEST_F(ThumbnailServiceTest, MemoryStaysWithinItsBudget)
{
    LVThumbnailService service(cacheRoot);
    // Room for three thumbnails of 100 x 75 at 4 bytes a pixel, 90000 bytes. Six are made, which
    // would need 180000, so older ones have to go.
    service.setMemoryBudget(3 * 100 * 75 * 4);
    for (int i = 0; i < 6; ++i) {
        const std::string path = modeltest::writePicture(dir, "m" + std::to_string(i) + ".png", 400, 300, Qt::red);
        fetch(service, LVThumbnailSubject::file(path), 100);
        EXPECT_LE(service.memoryBytes(), 3 * 100 * 75 * 4);
    }
    // Without this a service that keeps nothing would pass as well.
    EXPECT_GT(service.memoryBytes(), 0);
}

} // namespace

namespace {

TEST_F(ThumbnailServiceTest, EmbeddedExifThumbnailIsUsedUprightWhenLargeEnough)
{
    DecodeRecorder rec;
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(Qt::red);
    QImage small(160, 120, QImage::Format_RGB32);
    small.fill(Qt::green);
    const std::string path = dir + "/camera.jpg";
    // Orientation 6 means a quarter turn clockwise for display, so the 1600 x 1200 photo stands
    // 1200 x 1600 and fits 128 as 96 x 128. The photo is red and its embedded thumbnail green, so
    // the colour tells which one was used.
    ASSERT_TRUE(exiffix::writeJpegWithThumbnail(QString::fromStdString(path), photo, small, 6));
    LVThumbnailService service(cacheRoot);
    const QImage thumb = fetch(service, LVThumbnailSubject::file(path), 128).delivered;
    EXPECT_EQ(thumb.size(), QSize(96, 128));
    // JPEG shifts colours slightly; dropping the low four bits of each channel lets 0x01FE00 still
    // count as 0x00F000.
    EXPECT_EQ(centre(thumb) & 0xF0F0F0, 0x00F000u);
    // Too small for 256 pixels: the photo itself is decoded, upright too.
    const QImage large = fetch(service, LVThumbnailSubject::file(path), 256).delivered;
    EXPECT_EQ(large.size(), QSize(192, 256));
    EXPECT_EQ(centre(large) & 0xF0F0F0, 0xF00000u);
    // A stored thumbnail of another shape (letterboxed) is not used.
    const std::string wide = dir + "/wide.jpg";
    // 160 x 90 is 16:9 while the photo is 4:3. It is large enough for 128 pixels, so the shape is
    // what rules it out and the red photo must appear.
    ASSERT_TRUE(exiffix::writeJpegWithThumbnail(QString::fromStdString(wide), photo, QImage(small).scaled(160, 90), 1));
    EXPECT_EQ(centre(fetch(service, LVThumbnailSubject::file(wide), 128).delivered) & 0xF0F0F0, 0xF00000u);
}

} // namespace
