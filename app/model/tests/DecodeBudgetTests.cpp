// The one memory budget of every picture decode: the rule itself, the
// preview's pictures beside a decode larger than it, and twelve large
// progressive photos thumbnailed and checked at once on many workers.
#include "LVDecodeBudget.h"
#include "LVPictureWhole.h"
#include "LVThumbnailService.h"
#include "LargePhotos.h"
#include "ModelTestSupport.h"
#include "SlideshowFixture.h"
#include "TestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Waits (on the budget's own state) until `count` reservations are in line.
void untilWaiting(const LVDecodeBudget& budget, int count)
{
    while (budget.waiting() != count)
        std::this_thread::yield();
}

// A reservation on a thread of its own, held until let go; a foreground
// one is a picture a preview or an export needs next.
struct Reserver {
    Reserver(LVDecodeBudget& budget, long long bytes, std::atomic<bool>* stop = nullptr, bool foreground = false)
        : thread([this, &budget, bytes, stop, foreground] {
              std::optional<LVDecodeBudget::Foreground> next;
              if (foreground)
                  next.emplace();
              held = budget.reserve(bytes, stop ? std::function<bool()>([stop] { return stop->load(); })
                                                : std::function<bool()>());
              answered = true;
              while (held && !letGo)
                  std::this_thread::yield();
              if (held)
                  budget.release(bytes);
          })
    {
    }
    ~Reserver()
    {
        letGo = true;
        thread.join();
    }
    void until() const
    {
        while (!answered)
            std::this_thread::yield();
    }
    std::atomic<bool> answered{false};
    std::atomic<bool> held{false};
    std::atomic<bool> letGo{false};
    std::thread thread;
};

// Reserves on this thread, answering its stop with "yes" from the second
// time it is asked: true when held at its first look, without waiting.
bool servedAtOnce(LVDecodeBudget& budget, long long bytes)
{
    int asked = 0;
    return budget.reserve(bytes, [&asked] { return ++asked > 1; });
}

} // namespace

// What fits runs side by side; what does not waits its turn, first come
// first served, so a large reservation is not passed by small ones; a stop
// ends a wait with nothing held.
TEST(DecodeBudget, ReservationsWaitInLine)
{
    LVDecodeBudget budget(100);
    ASSERT_TRUE(budget.reserve(60, {}));
    auto fifty = std::make_unique<Reserver>(budget, 50);
    untilWaiting(budget, 1);
    // Ten would fit beside the sixty, but the fifty came first.
    auto ten = std::make_unique<Reserver>(budget, 10);
    untilWaiting(budget, 2);
    EXPECT_EQ(budget.held(), 60);
    budget.release(60);
    fifty->until();
    ten->until();
    EXPECT_TRUE(fifty->held && ten->held);
    EXPECT_EQ(budget.held(), 60);
    fifty.reset();
    ten.reset();

    // A stopped wait holds nothing and lets the one behind it go.
    ASSERT_TRUE(budget.reserve(90, {}));
    std::atomic<bool> stop{false};
    auto stopped = std::make_unique<Reserver>(budget, 50, &stop);
    untilWaiting(budget, 1);
    auto behind = std::make_unique<Reserver>(budget, 5);
    untilWaiting(budget, 2);
    stop = true;
    budget.wakeWaiters();
    stopped->until();
    behind->until();
    EXPECT_FALSE(stopped->held);
    EXPECT_TRUE(behind->held);
    EXPECT_EQ(budget.held(), 95);
    budget.release(90);
    // A raised stop is an answer even for nothing to hold.
    EXPECT_FALSE(budget.reserve(0, [] { return true; }));
}

// The pictures a preview or an export needs next go before the others
// waiting, in the order they came among themselves; the ones they passed
// still come once they have ended.
TEST(DecodeBudget, ThePicturesNeededNextGoBeforeTheOthersWaiting)
{
    LVDecodeBudget budget(100);
    ASSERT_TRUE(budget.reserve(60, {}));
    auto thumbnail = std::make_unique<Reserver>(budget, 50);
    untilWaiting(budget, 1);
    {
        const LVDecodeBudget::Foreground next;
        EXPECT_TRUE(servedAtOnce(budget, 10));
    }
    // Without the mark, in line behind the fifty.
    EXPECT_FALSE(servedAtOnce(budget, 10));

    // Among themselves first come first served: the five fits, the thirty-five came first.
    std::atomic<bool> stop{false};
    auto first = std::make_unique<Reserver>(budget, 35, &stop, true);
    untilWaiting(budget, 2);
    auto second = std::make_unique<Reserver>(budget, 5, nullptr, true);
    untilWaiting(budget, 3);
    EXPECT_EQ(budget.held(), 70);
    // The first one's wait stopped: the one behind it among them goes.
    stop = true;
    budget.wakeWaiters();
    first->until();
    second->until();
    EXPECT_FALSE(first->held);
    EXPECT_TRUE(second->held);
    EXPECT_EQ(budget.held(), 75);
    EXPECT_FALSE(thumbnail->answered);

    second.reset();
    budget.release(10);
    budget.release(60);
    thumbnail->until();
    EXPECT_TRUE(thumbnail->held);
}

// A reservation larger than the whole budget (a 200 MP photo's thumbnail)
// is held beside the budget: a few-MB picture asked for while one is held,
// or while one waits for the one before it, is served at once, and so is
// the large one itself while the budget is full. One such at a time, so
// what is held never passes the largest plus the budget.
TEST(DecodeBudget, ALargerReservationIsHeldBesideTheBudget)
{
    struct Case {
        const char* name;
        long long withinHeld; // held within the budget before
        bool largeWaiting;    // a second large one waits for the first
    };
    const Case cases[] = {
        {"a large one held", 0, false},
        {"a large one held beside a full budget", 97, false},
        {"a large one held and another waiting", 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LVDecodeBudget budget(100);
        ASSERT_TRUE(c.withinHeld == 0 || budget.reserve(c.withinHeld, {}));
        ASSERT_TRUE(servedAtOnce(budget, 150));
        std::unique_ptr<Reserver> second;
        if (c.largeWaiting) {
            second = std::make_unique<Reserver>(budget, 180);
            untilWaiting(budget, 1);
        }
        EXPECT_TRUE(servedAtOnce(budget, 3));
        EXPECT_EQ(budget.held(), c.withinHeld + 150 + 3);
        budget.release(3);
        if (second) {
            // The second goes once the first has ended, not before.
            EXPECT_FALSE(second->answered);
            EXPECT_EQ(budget.waiting(), 1);
            budget.release(150);
            second->until();
            EXPECT_TRUE(second->held);
            EXPECT_EQ(budget.held(), c.withinHeld + 180);
            second.reset();
        } else {
            budget.release(150);
        }
        budget.release(c.withinHeld);
        EXPECT_EQ(budget.held(), 0);
        EXPECT_LE(budget.peak(), 180 + budget.budget());
    }
}

// Many workers asking at once, small and large: never two large ones held,
// never more than the budget within it; a quit ends the large ones' waits
// too, with nothing held.
TEST(DecodeBudget, ManyWorkersStayWithinTheLargestPlusTheBudget)
{
    LVDecodeBudget budget(100);
    std::atomic<int> largeAtOnce{0}, mostLargeAtOnce{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < 200; ++i) {
                const long long bytes = (w + i) % 5 == 0 ? 120 + (i % 3) * 40 : 10 + (w * 7 + i) % 60;
                ASSERT_TRUE(budget.reserve(bytes, {}));
                if (bytes > 100) {
                    const int now = ++largeAtOnce;
                    int most = mostLargeAtOnce;
                    while (now > most && !mostLargeAtOnce.compare_exchange_weak(most, now)) {
                    }
                    --largeAtOnce;
                }
                budget.release(bytes);
            }
        });
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(mostLargeAtOnce.load(), 1);
    EXPECT_EQ(budget.held(), 0);
    EXPECT_LE(budget.peak(), 200 + budget.budget());

    // The quit: a large one waiting ends with nothing held and the next goes.
    ASSERT_TRUE(budget.reserve(150, {}));
    std::atomic<bool> quit{false};
    auto stopped = std::make_unique<Reserver>(budget, 150, &quit);
    untilWaiting(budget, 1);
    auto behind = std::make_unique<Reserver>(budget, 160);
    untilWaiting(budget, 2);
    quit = true;
    budget.wakeWaiters();
    stopped->until();
    EXPECT_FALSE(stopped->held);
    EXPECT_EQ(budget.waiting(), 1);
    budget.release(150);
    behind->until();
    EXPECT_TRUE(behind->held);
}

// The playing preview's next picture while a decode larger than the budget
// (a 200 MP photo's thumbnail) holds its memory, while another such waits
// for it, and while a thumbnail's decode within the budget waits in front of
// it: the slideshow's frame comes, and no reservation waited.
TEST(DecodeBudget, ThePreviewsPicturesAreNotMadeToWaitForALargeDecode)
{
    LVDecodeBudget& budget = LVDecodeBudget::shared();
    const long long large = budget.budget() * 3, thumbnail = budget.budget() * 7 / 10;
    struct Case {
        const char* name;
        long long held, waiting; // a background decode's, another's waiting (0: none)
    };
    const Case cases[] = {
        {"a large decode held", large, 0},
        {"a large decode held and another waiting", large, large},
        {"a 44 MP photo's thumbnail held and another waiting in front", thumbnail, thumbnail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modeltest::SlideshowFixture fx;
        fx.addPicture("a", Qt::red, 640, 480);
        fx.addPicture("b", Qt::blue, 640, 480);
        CLVSlideshow show;
        show.setRcLibrar(&fx.library);
        show.addSlide(fx.pictureSlide("a", 400, "1001", 200), LV_TRACK_VIDEO);
        show.addSlide(fx.pictureSlide("b", 400), LV_TRACK_VIDEO);

        auto held = std::make_unique<Reserver>(budget, c.held);
        held->until();
        ASSERT_TRUE(held->held);
        std::unique_ptr<Reserver> waiting;
        if (c.waiting > 0) {
            waiting = std::make_unique<Reserver>(budget, c.waiting);
            untilWaiting(budget, 1);
        }
        const int waitingBefore = budget.waiting();
        std::atomic<bool> framed{false}, answered{false};
        std::thread preview([&] {
            show.StartDecoder();
            framed = show.GetNextVideoFrame() != nullptr;
            answered = true;
        });
        // Either the frame comes or one of its pictures waits for memory.
        while (!answered && budget.waiting() == waitingBefore)
            std::this_thread::yield();
        EXPECT_TRUE(framed);
        EXPECT_EQ(budget.waiting(), waitingBefore);
        held.reset();
        waiting.reset();
        preview.join();
    }
}

// Twelve 44-megapixel progressive photos of full-size colour (265 MB of
// coefficients each), thumbnailed on sixteen workers while four import
// checks read them through: the decodes never hold more than the budget.
TEST(DecodeBudget, TwelveLargeProgressivePhotosStayWithinTheBudget)
{
    const std::string folder = zido::test::makeTempFolder("budget-photos");
    modeltest::LargeJpegCoding coding;
    coding.progressive = coding.fullChroma = coding.shaded = true;
    std::vector<std::string> photos;
    for (int i = 0; i < 12; ++i)
        photos.push_back(folder + "/photo" + std::to_string(i) + ".jpg");
    ASSERT_TRUE(modeltest::writeLargeJpeg(photos[0], 7680, 5760, coding));
    for (size_t i = 1; i < photos.size(); ++i)
        std::filesystem::copy_file(photos[0], photos[i]);

    LVThumbnailService service(zido::test::makeTempFolder("budget-thumbnails"));
    service.setWorkerCount(16);
    LVDecodeBudget& budget = LVDecodeBudget::shared();
    ASSERT_TRUE(modeltest::resetPeakMemory());
    const long startMB = modeltest::peakMegabytes();
    budget.resetPeak();

    QObject requester;
    int delivered = 0;
    for (const std::string& photo : photos)
        service.request(LVThumbnailSubject::file(photo), 128, &requester, [&delivered](const QImage& picture) {
            delivered += picture.isNull() ? 0 : 1;
        });
    std::atomic<int> whole{0};
    std::vector<std::thread> checks;
    for (int t = 0; t < 4; ++t)
        checks.emplace_back([&, t] {
            for (size_t i = size_t(t); i < photos.size(); i += 4)
                whole += LVCheckPictureFile(photos[i].c_str()).state == LVPictureWholeness::Whole ? 1 : 0;
        });
    service.waitForIdle();
    for (std::thread& check : checks)
        check.join();

    std::printf("twelve 44 MP progressive 4:4:4 photos on 16 thumbnail workers and 4 checks: decodes held at most "
                "%lld MB (budget %lld MB); peak resident %ld MB, %ld MB above the start\n",
                budget.peak() >> 20, budget.budget() >> 20, modeltest::peakMegabytes(),
                modeltest::peakMegabytes() - startMB);
    EXPECT_EQ(delivered, 12);
    EXPECT_EQ(whole.load(), 12);
    // A photo's coefficients were held, never two at once.
    EXPECT_GT(budget.peak(), 250LL << 20);
    EXPECT_LE(budget.peak(), budget.budget());
}
