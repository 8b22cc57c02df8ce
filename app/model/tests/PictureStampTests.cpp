// What is remembered of a picture file (its check's verdict, its thumbnails,
// its pictures ahead) answers only for the file as it was: any change of its
// whole stamp makes each again, and one state is walked once however many
// threads ask for it at the same time.
#include "CLVPictrueSlide.h"
#include "FileResource.h"
#include "LVPictureWhole.h"
#include "LVSlidePicturesAhead.h"
#include "LVThumbnailService.h"
#include "SlideshowFixture.h"

#include <QBuffer>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace modeltest;

namespace {

// An uncompressed bitmap: its byte size follows its pixel size alone.
std::string bitmap(QColor colour, int w, int h)
{
    // Two pictures of the same width and height have the same byte size whatever their colour, so
    // red and blue at 64 x 48 differ in content only, while 64 x 40 has eight rows fewer and a
    // smaller file.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes.toStdString();
}

// Rewrites the file in place (the same inode).
void rewrite(const std::string& path, const std::string& bytes)
{
    // Truncating keeps the inode. The stream is flushed and closed on return, so a setModified
    // call that follows is the last to touch the modification time.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void setModified(const std::string& path, timespec when)
{
    // The first entry is the access time, the second the modification time.
    const timespec times[2] = {when, when};
    // A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct stat statOf(const std::string& path)
{
    // EXPECT, because ASSERT needs a function returning void. If stat fails, the caller gets the
    // zeroed struct.
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st;
}

// Counts the check's walks of one file.
struct WalkCounter {
    // The observer captures this, so the destructor takes it out before the members it uses are
    // gone.
    explicit WalkCounter(std::string path)
        : path(std::move(path))
    {
        LVSetPictureCheckObserver([this](const char* p, bool walks) {
            // Reports of a wait (walks is false) and of other files are left out. The member needs
            // this-> because the constructor's parameter has the same name and has been moved
            // from.
            if (walks && this->path == p) {
                std::lock_guard<std::mutex> lock(mutex);
                ++count;
            }
        });
    }
    ~WalkCounter() { LVSetPictureCheckObserver(nullptr); }
    int walks()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return count;
    }
    std::string path;
    std::mutex mutex;
    int count = 0;
};

QRgb centre(const QImage& img)
{
    // The mask drops alpha, so opaque red compares as 0xFF0000. A null picture gives 0, which
    // matches neither red nor blue and so fails the colour checks.
    return img.isNull() ? 0 : img.pixel(img.width() / 2, img.height() / 2) & 0xFFFFFF;
}

QImage thumbnail(LVThumbnailService& service, const std::string& path)
{
    // The picture lands in got either as the return value or through the callback. The callback
    // writes to a local, so the service must be idle before this function returns.
    QImage got = service.request(LVThumbnailSubject::file(path), 128, nullptr, [&got](const QImage& img) { got = img; });
    service.waitForIdle();
    return got;
}

} // namespace

TEST(PictureStamps, ConcurrentFirstChecksOfOneFileWalkItOnce)
{
    const std::string dir = zido::test::makeTempFolder("stamps");
    const std::string path = writePicture(dir, "shared.png", 320, 240, Qt::red);
    constexpr int kThreads = 6;
    std::mutex mutex;
    std::condition_variable changed;
    int walks = 0, waits = 0;
    bool release = false;
    // A walker is held until every thread has either walked or waited.
    LVSetPictureCheckObserver([&](const char* p, bool walking) {
        // Checks of other files pass through uncounted and are never held.
        if (path != p)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        ++(walking ? walks : waits);
        changed.notify_all();
        // Waiting gives up the mutex, so the other threads can still report. Without this hold the
        // first walk could end early, and a later thread might find the verdict remembered and
        // report nothing.
        if (walking)
            changed.wait(lock, [&] { return release; });
    });
    // Sized before the threads start: each one writes only its own element, so no lock is needed
    // and nothing is reallocated.
    std::vector<LVPictureFileCheck> checks(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { checks[i] = LVCheckPictureFileOnce(path.c_str()); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Six reports are expected, one walk and five waits. If two threads walked, both would be
        // held and the sum would still reach six, so the test fails on the count below instead of
        // hanging here.
        changed.wait(lock, [&] { return walks + waits == kThreads; });
        release = true;
        changed.notify_all();
    }
    for (std::thread& t : threads)
        t.join();
    // The observer refers to locals of this test, so it is removed before they go; the joined
    // threads also let the counts be read without the lock.
    LVSetPictureCheckObserver(nullptr);
    EXPECT_EQ(walks, 1);
    EXPECT_EQ(waits, kThreads - 1);
    for (const LVPictureFileCheck& check : checks) {
        EXPECT_EQ(check.state, LVPictureWholeness::Whole);
        EXPECT_STREQ(check.format, "png");
        EXPECT_TRUE(check.structureChecked);
    }
    // Remembered afterwards: no walk, no wait.
    walks = waits = 0;
    WalkCounter counter(path);
    EXPECT_EQ(LVCheckPictureFileOnce(path.c_str()).state, LVPictureWholeness::Whole);
    EXPECT_EQ(counter.walks(), 0);
}

TEST(PictureStamps, EveryChangeOfAFilesStampMakesItsVerdictThumbnailAndPictureAheadAgain)
{
    // Half a second past the full second leaves room to add 0.2 s (500000000 + 200000000 =
    // 700000000 ns) without reaching the next second.
    const timespec kThen{1600000000, 500000000};
    // One way to change the file: apply makes the change, and holds proves from the stat before
    // and after that just the intended parts of the stamp differ, as a round would otherwise prove
    // nothing.
    struct Change {
        const char* what;
        std::function<void(const std::string& path)> apply;
        std::function<void(const struct stat& before, const struct stat& after)> holds;
    };
    const Change changes[] = {
        {"its size alone, the modification time kept to the nanosecond",
         [&](const std::string& path) {
             rewrite(path, bitmap(Qt::blue, 64, 40));
             setModified(path, kThen);
         },
         [](const struct stat& before, const struct stat& after) {
             EXPECT_NE(after.st_size, before.st_size);
             EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
             EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
         }},
        {"its bytes at the same size, modified within the same second",
         [&](const std::string& path) {
             rewrite(path, bitmap(Qt::blue, 64, 48));
             setModified(path, timespec{kThen.tv_sec, kThen.tv_nsec + 200000000});
         },
         [](const struct stat& before, const struct stat& after) {
             EXPECT_EQ(after.st_size, before.st_size);
             EXPECT_EQ(after.st_ino, before.st_ino);
             EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
             EXPECT_NE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
         }},
        {"another file of the same size and time renamed over it",
         [&](const std::string& path) {
             // Written beside the old file while that still exists, so the two must have different
             // inodes; the rename then puts the new inode under the old path.
             const std::string other = path + ".new";
             rewrite(other, bitmap(Qt::blue, 64, 48));
             setModified(other, kThen);
             ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
         },
         [](const struct stat& before, const struct stat& after) {
             EXPECT_NE(after.st_ino, before.st_ino);
             EXPECT_EQ(after.st_size, before.st_size);
             EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
             EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        SlideshowFixture fx;
        const std::string path = fx.folder + "/photo.bmp";
        rewrite(path, bitmap(Qt::red, 64, 48));
        setModified(path, kThen);
        addFileResource<CLVPictrueRcContext>(fx.library, LV_RESOURCE_PICTURE, "photo", path);
        COVList track;
        track.AddObject(fx.pictureSlide("photo", 400));
        LVPictureSizes sizes;
        sizes.decode = sizes.frame = QSize(64, 48);
        LVSlidePicturesAhead ahead;
        LVThumbnailService service(fx.folder + "/thumbnails");
        // Installed before the first check so that its walk is counted, and declared last so that
        // the observer is removed before the service and the pictures ahead are destroyed.
        WalkCounter counter(path);

        EXPECT_EQ(LVCheckPictureFileOnce(path.c_str()).state, LVPictureWholeness::Whole);
        EXPECT_EQ(centre(thumbnail(service, path)), 0xFF0000u);
        EXPECT_EQ(centre(ahead.request(track, &fx.library, 0, sizes).get()), 0xFF0000u);
        // One walk answers every user of one state.
        EXPECT_EQ(counter.walks(), 1);

        // Taken before the change, which overwrites or replaces the file.
        const struct stat before = statOf(path);
        change.apply(path);
        change.holds(before, statOf(path));

        EXPECT_EQ(LVCheckPictureFileOnce(path.c_str()).state, LVPictureWholeness::Whole);
        // Both states are whole, so the verdict cannot tell them apart; the running total can: 1
        // would mean the old verdict was reused, 2 is one walk for each state.
        EXPECT_EQ(counter.walks(), 2) << "the verdict of the earlier state answered";
        EXPECT_EQ(centre(thumbnail(service, path)), 0x0000FFu) << "the earlier thumbnail was shown";
        EXPECT_EQ(centre(ahead.request(track, &fx.library, 0, sizes).get()), 0x0000FFu)
            << "the earlier picture ahead was shown";
        // The next start reads the new thumbnail from the disk cache.
        LVThumbnailService next(fx.folder + "/thumbnails");
        // A new service on the same folder has to give blue as well, so the red thumbnail stored
        // for the earlier state must not answer; the total staying at 2 shows that this needs no
        // further walk.
        EXPECT_EQ(centre(thumbnail(next, path)), 0x0000FFu);
        EXPECT_EQ(counter.walks(), 2);
    }
}
