// The storyboard and the timeline edited while the real preview plays the
// slideshow: every edit is guarded, no preview call runs under a guard, and
// frames keep coming.
#include "EditorsHost.h"
#include "ILVAudioClipEditor.h"
#include "ILVPhotoEditor.h"
#include "LVPreview.h"
#include "LVPreviewControl.h"
#include "LVSceneControl.h"
#include "LVTimeLineControl.h"

#include "OVUITestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Makes its cut as soon as it is opened and returns, so the edit needs no user.
struct CuttingAudioEditor : ILVAudioClipEditor {
    void StartEdit(IOVDecoderInterface*, COVAudioEditContext* context) override
    {
        context->setCutEnd(40000000);
        context->setCutStart(10000000);
    }
};

struct TouchingPhotoEditor : ILVPhotoEditor {
    CLVSlideshow* show = nullptr;
    int runs = 0;
    void startWithImage(const QImage&, CRetouvoContext*) override
    {
        // Counting first gives each run a different keep time, 1501, then 1502, so every run
        // really changes the slide. The count also lets the test prove that the editor was opened.
        ++runs;
        // Changes the slide in place, as the editor does, while the worker cannot pull.
        show->getSlideByIndex(0, LV_TRACK_VIDEO)->setKeepTime(LVTime(1500 + runs));
    }
};

// Ten slides and two music clips in the real preview, playing.
struct PlayingShow {
    // Declared before the preview, so it is destroyed after it and the slideshow outlives the
    // preview that plays it.
    edtest::Project p{10};
    LVPreviewControl preview;

    PlayingShow()
    {
        // The clips lie end to end: m5 covers 0 to 5000 and m7 5000 to 12000.
        p.show->addSlide(p.fx.musicSlide("m5", 0, 5000), LV_TRACK_AUDIO);
        p.show->addSlide(p.fx.musicSlide("m7", 5000, 7000), LV_TRACK_AUDIO);
        p.show->resetAudioTrack();
        // Has to be set before the preview makes its player, or the silent output would not apply.
        preview.setPlayerCreator([](const OVPlayerParam& param) {
            OVPlayerOptions options;
            options.silentOutput = true;
            return COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param, options);
        });
        preview.m_viewPreview()->resize(360, 280);
        preview.initPlayerWindow();
        // From here on the host hands out this preview instead of the logging fake, so the
        // controls under test act on the one that plays.
        p.host.realPreview = &preview;
    }

    // Plays the show and runs edit(round) for five seconds with events in
    // between, then checks that frames keep coming; the process ends should
    // the edits hang. Returns the number of rounds.
    int editWhilePlaying(const std::function<void()>& toPreview, const std::function<void(int)>& edit)
    {
        // Atomic because the watchdog thread reads it while the test thread writes it.
        std::atomic<bool> done{false};
        std::thread watchdog([&] {
            // 600 waits of 100 ms give a minute, well above the five seconds of edits and the wait
            // of up to twenty for frames. Polling in short steps lets the join return soon after
            // done is set.
            for (int i = 0; i < 600 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done) {
                std::fprintf(stderr, "watchdog: the edits hang\n");
                std::abort();
            }
        });
        preview.setDecode(p.show);
        if (toPreview)
            toPreview();
        preview.clickPlay();
        COVPlayerControl* player = preview.player();
        QElapsedTimer t;
        t.start();
        int round = 0;
        // Bounded by time and not by count, so the number of rounds depends on the machine and is
        // returned for the tests to check.
        for (; t.elapsed() < 5000; ++round) {
            edit(round);
            for (int i = 0; i < 5; ++i)
                ovtest::processEvents();
        }
        preview.clickPlay();
        // Read after the last edit, so frames shown during the edits do not count towards the
        // check.
        const int64_t before = player->GetFramesShown();
        ovtest::waitUntil([&] { return player->GetFramesShown() > before + 3; }, 20000);
        // Set before the join, which would otherwise wait until the watchdog aborts the process.
        done = true;
        watchdog.join();
        // The wait above gives no verdict of its own; a preview that has stalled is reported here.
        EXPECT_GT(player->GetFramesShown(), before + 3);
        preview.clearDecode();
        return round;
    }
};

} // namespace

TEST(LVScenePlaying, EditsWhileThePreviewPlays)
{
    PlayingShow s;
    edtest::Project& p = s.p;
    LVPreviewControl& preview = s.preview;
    CuttingAudioEditor audio;
    LVSceneControl control(&p.host, nullptr, &audio);
    const int rounds = s.editWhilePlaying(nullptr, [&](int round) {
        // Counted anew each round because the edits insert and remove slides. Taking round % n
        // keeps an index on an existing slide, while n + 1 also allows the place after the last.
        const int n = p.show->getSlideCountByTrackType(LV_TRACK_VIDEO);
        switch (round % 7) {
        case 0: {
            auto d = p.drag(OVDragTypeVideo, {"p1", "p2"});
            control.OVSceneDelegate_InsetItem(d.get(), round % (n + 1), 0, nullptr);
            break;
        }
    case 1:
        // The insert call below names only a target place, so the slide to move has to be selected
        // first.
        control.OVSceneDelegate_SingleSelect(round % n, nullptr, 0);
        control.OVSceneDelegate_ItemChangeInsert((round * 3) % (n + 1), nullptr, 0);
        break;
    case 2:
        control.OVSceneDelegate_RemoveVideoItem(round % n, nullptr);
        break;
    case 3:
        // Multiplication and remainder run left to right, so the time stays between 500 and 2499:
        // round 3 gives 611 and round 59 gives 683.
        control.OVSceneDelegate_ChangVideoKeepTime(500 + round * 37 % 2000, round % n, nullptr);
        break;
    case 4: {
        auto d = p.drag(OVDragTypeEffects, {"1001"});
        control.OVSceneDelegate_InsetItem(d.get(), round % n, 0, nullptr);
        break;
    }
    case 5:
        control.OVSceneDelegate_DoubleClickItem(0, nullptr, 1); // music edit through the modal helper
        break;
    default:
        preview.clickPlay();
        break;
    }
    });
    // At least 21 rounds means that each of the seven cases ran three times or more.
    EXPECT_GT(rounds, 20);
}

TEST(LVTimeLinePlaying, EditsWhileThePreviewPlays)
{
    PlayingShow s;
    edtest::Project& p = s.p;
    LVPreviewControl& preview = s.preview;
    TouchingPhotoEditor photo;
    photo.show = p.show;
    LVTimeLineControl control(&p.host, &photo, nullptr);
    // The control is tied to the preview after the show is loaded and before play is clicked.
    const int rounds = s.editWhilePlaying([&] { control.setPreviewTargetAndAction(); }, [&](int round) {
        const int n = p.show->getSlideCountByTrackType(LV_TRACK_VIDEO);
        const int m = p.show->getSlideCountByTrackType(LV_TRACK_AUDIO);
        // Nine is odd, so round % 2 flips each time a case comes up again: case 1 runs in round 1,
        // then in round 10. Both directions of each edit are thus tried.
        switch (round % 9) {
        case 0:
            control.OVTA_Delegate_ItemCutTime(LVTime(300), round % 2 == 0, 1, round % n, 0, nullptr);
            control.OVTA_Delegate_itemCutEnd(round % n, 0, nullptr);
            break;
        case 1:
            // Clip edits need a clip to work on, since index 0 and m - 1 are valid only then.
            if (m > 0) {
                control.OVTA_Delegate_ItemCutTime(LVTime(400), round % 2 == 0, round % 2, 0, 1, nullptr);
                control.OVTA_Delegate_itemCutEnd(0, 1, nullptr);
            }
            break;
        case 2:
            if (m > 0) {
                control.OVTA_Delegate_AudioItemMove(m - 1, LVTime(700), round % 2 == 0, nullptr);
                control.OVTA_Delegate_itemMoveEnd(m - 1, 1, nullptr);
            }
            break;
        case 3: {
            auto d = p.drag(OVDragTypeEffects, {"1001"});
            // Round 3 drops at 1030, within the first slide at its starting length of 2000, and
            // the adjustment below works on slide 0.
            control.OVTA_Delegate_EndDragIn(LVTime(1000 + round * 10), 0, d.get(), nullptr);
            control.OVTA_Delegate_VideoAdjust(LVTime(200), round % 2 == 0, 0, nullptr);
            break;
        }
    case 4: {
        auto d = p.drag(OVDragTypeVideo, {"p3"});
        // The drop place moves along the strip with the rounds: 400 in round 4, 4000 in round 40.
        control.OVTA_Delegate_EndDragIn(LVTime(round * 100), 0, d.get(), nullptr);
        break;
    }
    case 5:
        control.OVTA_Delegate_ItemSingeSelect(round % n, 0, nullptr);
        control.OVTA_Delegate_ItemChangeInsert((round * 3) % (n + 1), 0, nullptr);
        break;
    case 6:
        control.OVTA_Delegate_ItemSingeSelect(round % n, 0, nullptr);
        // Takes no index, so it depends on the selection made just before.
        control.OVTA_Delegate_RemoveSelectItem(nullptr);
        break;
    case 7:
        control.OVTA_Delegate_ItemDoubleClick(0, 0, nullptr);
        break;
    default:
        preview.clickPlay();
        break;
    }
    });
    // Shows that the double click in case 7 reached the photo editor.
    EXPECT_GT(photo.runs, 0);
    EXPECT_GT(rounds, 20);
}

// Shows loaded one after another faster than their pictures are made: the
// preview ends on the last one chosen, showing its first picture.
TEST(LVPreviewSwitching, QuickLoadsEndOnTheLastShow)
{
    PlayingShow s;
    edtest::Project& p = s.p;
    std::vector<CLVSlideshow*> shows;
    for (int i = 0; i < 4; ++i) {
        auto* show = new CLVSlideshow;
        p.host.manager.addSlideshow(show);
        // shows[i] holds the single picture p(6 + i), so the colour on screen tells which show is
        // displayed.
        show->addSlide(p.fx.pictureSlide(("p" + std::to_string(6 + i)).c_str(), 2000), LV_TRACK_VIDEO);
        shows.push_back(show);
    }
    for (int round = 0; round < 13; ++round) {
        s.preview.clearDecode();
        // The index runs 0, 3, 2, 1 and round again, so no show is chosen twice in a row.
        s.preview.setDecode(shows[size_t(round * 3) % shows.size()]);
        // Events run only every fourth round, so most loads are replaced before the event loop
        // gets a turn.
        if (round % 4 == 0)
            ovtest::processEvents();
    }
    // The last: round 12 chose shows[0], p6; then shows[2], p8.
    s.preview.clearDecode();
    s.preview.setDecode(shows[2]);
    // Loading must be finished before the picture is judged; the events that follow let the view
    // catch up.
    ASSERT_TRUE(s.preview.player()->WaitForIdle(30000));
    ovtest::processEvents();
    EXPECT_EQ(s.preview.getDecode(), shows[2]);
    QWidget* view = s.preview.viewShow()->findChild<QWidget*>(QStringLiteral("OVPlayerView"));
    ASSERT_NE(view, nullptr);
    const QImage shown = view->grab().toImage();
    ovtest::saveRendering(shown, QStringLiteral("preview-after-quick-switches"));
    const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    // p8 was made with hue 8 * 36 = 288.
    const QColor expected = QColor::fromHsv(8 * 36, 200, 220);
    // The allowance of 24 over three channels absorbs small rendering differences but not a wrong
    // show: the nearest hues, p7 and p9, are about 100 away.
    EXPECT_LE(std::abs(centre.red() - expected.red()) + std::abs(centre.green() - expected.green()) +
                  std::abs(centre.blue() - expected.blue()),
              24)
        << centre.name().toStdString() << " for " << expected.name().toStdString();
    s.preview.clearDecode();
}
