// The one memory budget of every picture decode: the rule itself, and twelve
// large progressive photos thumbnailed and checked at once on many workers.
#include "LVDecodeBudget.h"
#include "LVPictureWhole.h"
#include "LVThumbnailService.h"
#include "LargePhotos.h"
#include "ModelTestSupport.h"
#include "TestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// Waits (on the budget's own state) until `count` reservations are in line.
void untilWaiting(const LVDecodeBudget& budget, int count)
{
    while (budget.waiting() != count)
        std::this_thread::yield();
}

// A reservation on a thread of its own, held until let go.
struct Reserver {
    Reserver(LVDecodeBudget& budget, long long bytes, std::atomic<bool>* stop = nullptr)
        : thread([this, &budget, bytes, stop] {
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

} // namespace

// What fits runs side by side; what does not waits its turn, first come
// first served, so a large reservation is not passed by small ones; one
// larger than the whole budget runs alone; a stop ends a wait with nothing held.
TEST(DecodeBudget, ReservationsWaitInLineAndALargeOneRunsAlone)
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

    // Larger than the budget: waits for the others to end, then holds alone.
    auto huge = std::make_unique<Reserver>(budget, 150);
    untilWaiting(budget, 1);
    auto small = std::make_unique<Reserver>(budget, 1);
    untilWaiting(budget, 2);
    fifty.reset();
    ten.reset();
    huge->until();
    EXPECT_TRUE(huge->held);
    untilWaiting(budget, 1);
    EXPECT_EQ(budget.held(), 150);
    huge.reset();
    small->until();
    EXPECT_TRUE(small->held);
    small.reset();
    EXPECT_EQ(budget.peak(), 150);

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
