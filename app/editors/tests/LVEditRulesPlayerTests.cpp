// The editing rules with the real player on its silent output playing a real
// slideshow: a modal session finds the player paused and the slideshow held.
#include "EditorsTestSupport.h"
#include "LVModalEdit.h"
#include "LVPreviewControl.h"

#include "OVUITestSupport.h"
#include "ProgramRun.h"
#include "SlideshowFixture.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

LVPreviewControl::PlayerCreator silentPlayer()
{
    return [](const OVPlayerParam& param) {
        OVPlayerOptions options;
        options.silentOutput = true;
        return COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param, options);
    };
}

// Runs the event loop until pred holds; past timeoutMs, only while the
// player is still at work.
template <class Pred>
bool waitFor(Pred pred, int timeoutMs = 5000)
{
    return zido::test::waitWhileWorking(pred, std::chrono::milliseconds(timeoutMs), [] { ovtest::processEvents(); });
}

} // namespace

TEST(LVEditRules, ModalSessionRunsPausedAndGuardedThenPlayResumes)
{
    modeltest::SlideshowFixture fx;
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    for (int i = 0; i < 10; ++i) {
        const std::string id = "p" + std::to_string(i);
        fx.addPicture(id.c_str(), QColor::fromHsv(i * 36, 200, 200));
        show.addSlide(fx.pictureSlide(id.c_str(), 1000), LV_TRACK_VIDEO);
    }

    LVPreviewControl preview;
    preview.setPlayerCreator(silentPlayer());
    preview.m_viewPreview()->resize(360, 280);
    preview.m_viewPreview()->show();
    preview.initPlayerWindow();
    COVPlayerControl* player = preview.player();
    ASSERT_NE(player, nullptr);
    preview.setDecode(&show);
    preview.clickPlay();
    const int64_t start = player->GetFramesShown();
    ASSERT_TRUE(waitFor([&] { return player->GetFramesShown() > start + 3; }));

    bool ran = false;
    LVRunModalEdit(&preview, &show, [&] {
        ran = true;
        EXPECT_EQ(player->GetPlayerState(), OV_PLAYER_STATE_PAUSED);
        EXPECT_TRUE(edtest::lockedElsewhere(show));
        // The stub editor changes the slide in place while the worker cannot pull.
        show.getSlideByIndex(3, LV_TRACK_VIDEO)->setKeepTime(LVTime(1500));
    });
    ASSERT_TRUE(ran);
    EXPECT_FALSE(edtest::lockedElsewhere(show));
    EXPECT_TRUE(preview.playButton()->isEnabled());

    preview.clickPlay();
    const int64_t resumed = player->GetFramesShown();
    EXPECT_TRUE(waitFor([&] { return player->GetFramesShown() > resumed + 3; }));
    EXPECT_EQ(player->GetPlayerState(), OV_PLAYER_STATE_PLAYING);
    preview.clearDecode();
}
