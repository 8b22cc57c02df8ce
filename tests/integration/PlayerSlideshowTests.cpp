// A real slideshow played through the player on the silent output.
#include "RADavederuz/COVPlayerControlFactory.h"
#include "ProgramRun.h"
#include "SlideshowFixture.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace modeltest;

namespace {

struct Reports {
    std::atomic<int> ends{0};
    std::atomic<int> positions{0};
    std::atomic<int64_t> last{-1};
    std::atomic<bool> backwards{false};
};

void onProgress(OVPlayerMessage* m, void* user)
{
    auto* r = static_cast<Reports*>(user);
    if (m->code == OV_PLAYER_MSG_END)
        ++r->ends;
    if (m->code == OV_PLAYER_MSG_POSITION) {
        if (m->value < r->last)
            r->backwards = true;
        r->last = m->value;
        ++r->positions;
    }
}

TEST(PlayerWithSlideshow, PlaysAThreeSecondSlideshowToItsEnd)
{
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red, 720, 480);
    fx.addPicture("b", Qt::blue, 720, 480);
    fx.addMusic("m", 3.0, 800);
    fx.addBlack();
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    show.addSlide(fx.pictureSlide("a", 1000, "1001", 500), LV_TRACK_VIDEO);
    show.addSlide(fx.pictureSlide("b", 1500), LV_TRACK_VIDEO);
    show.addSlide(fx.musicSlide("m", 0, 3000), LV_TRACK_AUDIO);
    ASSERT_EQ(show.GetFileLength(), 30000000);

    QWidget window;
    window.resize(360, 240);
    Reports reports;
    OVPlayerParam param{};
    param.window = &window;
    param.rect = COVRect(0, 0, 360, 240);
    param.progress = onProgress;
    param.user = &reports;
    OVPlayerOptions options;
    options.silentOutput = true;
    std::unique_ptr<COVPlayerControl> player(
        COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param, options));
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->SetPlaySource(&show, nullptr));
    ASSERT_TRUE(player->Play());
    zido::test::waitOnWorkers([&] { return reports.ends != 0; }, zido::test::kProgramStall,
                              [] { QApplication::processEvents(); });
    ASSERT_EQ(reports.ends.load(), 1);
    // Every frame of the show comes through; on a loaded machine many are too
    // late to show (a sanitized build beside two other runs and sixteen busy
    // loops dropped 43 of 75), and timing is the player benchmark's job, not
    // this test's: a frame shown for every second of the show is held.
    EXPECT_NEAR(static_cast<double>(player->GetFramesShown() + player->GetFramesDropped()), 75.0, 2.0);
    EXPECT_GE(player->GetFramesShown(), 3);
    EXPECT_FALSE(reports.backwards.load());
    // Positions come while it plays, at most one per 40 ms of the clock; a
    // loaded machine wakes the player less often (a sanitized build beside
    // two parallel suites gave 16), so only their coming and order are held.
    EXPECT_GE(reports.positions.load(), 5);
    EXPECT_LE(reports.last.load(), 30000000);
    ASSERT_TRUE(player->UnLoad());
    // After the player let go, the slideshow can be edited and played again.
    show.removeSlideByIndex(1, LV_TRACK_VIDEO);
    EXPECT_EQ(show.GetVideoLength(), 15000000);
}

} // namespace
