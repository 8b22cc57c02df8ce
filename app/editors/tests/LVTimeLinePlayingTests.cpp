// The timeline edited while the real preview plays the slideshow: every edit
// is guarded, no preview call runs under a guard, and frames keep coming.
#include "EditorsHost.h"
#include "ILVPhotoEditor.h"
#include "LVPreviewControl.h"
#include "LVTimeLineControl.h"

#include "OVUITestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Edits the slide from inside the call that opens the photo editor, so the change arrives while
// the timeline control is still busy with the double click.
struct TouchingPhotoEditor : ILVPhotoEditor {
    CLVSlideshow* show = nullptr;
    int runs = 0;
    void startWithImage(const QImage&, CRetouvoContext*) override
    {
        // Counted first, so each run sets a keep time of its own: 1501 ms, then 1502, and no run
        // repeats the last one.
        ++runs;
        // Changes the slide in place, as the editor does, while the worker cannot pull.
        show->getSlideByIndex(0, LV_TRACK_VIDEO)->setKeepTime(LVTime(1500 + runs));
    }
};

} // namespace

TEST(LVTimeLinePlaying, EditsWhileThePreviewPlays)
{
    edtest::Project p(10);
    p.show->addSlide(p.fx.musicSlide("m5", 0, 5000), LV_TRACK_AUDIO);
    p.show->addSlide(p.fx.musicSlide("m7", 5000, 7000), LV_TRACK_AUDIO);
    p.show->resetAudioTrack();

    LVPreviewControl preview;
    preview.setPlayerCreator([](const OVPlayerParam& param) {
        OVPlayerOptions options;
        options.silentOutput = true;
        return COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param, options);
    });
    preview.m_viewPreview()->resize(360, 280);
    preview.initPlayerWindow();
    p.host.realPreview = &preview;
    TouchingPhotoEditor photo;
    photo.show = p.show;
    LVTimeLineControl control(&p.host, &photo, nullptr);

    // Fails loudly instead of hanging.
    std::atomic<bool> done{false};
    // Gives the test 600 waits of 100 ms, about a minute, then aborts the process, since a thread
    // stuck in an edit cannot be stopped from here. It reads done by reference and so must be
    // joined before done goes away.
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) {
            std::fprintf(stderr, "watchdog: the timeline edits hang\n");
            std::abort();
        }
    });

    preview.setDecode(p.show);
    control.setPreviewTargetAndAction();
    preview.clickPlay();
    COVPlayerControl* player = preview.player();
    QElapsedTimer t;
    t.start();
    int round = 0;
    while (t.elapsed() < 5000) {
        // Counted anew each round, since the edits can change the slide counts and the cases below
        // take their indexes modulo n.
        const int n = p.show->getSlideCountByTrackType(LV_TRACK_VIDEO);
        const int m = p.show->getSlideCountByTrackType(LV_TRACK_AUDIO);
        // Nine is odd, so round % 2 flips from one visit of a case to the next: case 0 runs in
        // rounds 0, 9 and 18 with true, false, true.
        switch (round % 9) {
        case 0:
            control.OVTA_Delegate_ItemCutTime(LVTime(300), round % 2 == 0, 1, round % n, 0, nullptr);
            control.OVTA_Delegate_itemCutEnd(round % n, 0, nullptr);
            break;
        case 1:
            if (m > 0) {
                control.OVTA_Delegate_ItemCutTime(LVTime(400), round % 2 == 0, round % 2, 0, 1, nullptr);
                control.OVTA_Delegate_itemCutEnd(0, 1, nullptr);
            }
            break;
        case 2:
            if (m > 0) {
                // m - 1 is the last music slide; the check on m keeps it from becoming -1.
                control.OVTA_Delegate_AudioItemMove(m - 1, LVTime(700), round % 2 == 0, nullptr);
                control.OVTA_Delegate_itemMoveEnd(m - 1, 1, nullptr);
            }
            break;
        case 3: {
            auto d = p.drag(OVDragTypeEffects, {"1001"});
            control.OVTA_Delegate_EndDragIn(LVTime(1000 + round * 10), 0, d.get(), nullptr);
            control.OVTA_Delegate_VideoAdjust(LVTime(200), round % 2 == 0, 0, nullptr);
            break;
        }
        case 4: {
            auto d = p.drag(OVDragTypeVideo, {"p3"});
            control.OVTA_Delegate_EndDragIn(LVTime(round * 100), 0, d.get(), nullptr);
            break;
        }
        case 5:
            control.OVTA_Delegate_ItemSingeSelect(round % n, 0, nullptr);
            // n slides have n + 1 slots, the last one behind the last slide. With n = 10, round 5
            // selects slide 5 and names slot 15 % 11 = 4.
            control.OVTA_Delegate_ItemChangeInsert((round * 3) % (n + 1), 0, nullptr);
            break;
        case 6:
            control.OVTA_Delegate_ItemSingeSelect(round % n, 0, nullptr);
            control.OVTA_Delegate_RemoveSelectItem(nullptr);
            break;
        case 7:
            control.OVTA_Delegate_ItemDoubleClick(0, 0, nullptr);
            break;
        default:
            preview.clickPlay();
            break;
        }
        for (int i = 0; i < 5; ++i)
            ovtest::processEvents();
        ++round;
    }
    preview.clickPlay();
    // Counted only after the last edit and click, so frames shown during the edits do not help:
    // the fourth new frame ends the wait, or 3 s do.
    const int64_t before = player->GetFramesShown();
    QElapsedTimer more;
    more.start();
    while (player->GetFramesShown() <= before + 3 && more.elapsed() < 3000)
        ovtest::processEvents();
    done = true;
    watchdog.join();
    EXPECT_GT(player->GetFramesShown(), before + 3);
    EXPECT_GT(photo.runs, 0);
    // More than 20 rounds means each of the nine cases came up at least twice.
    EXPECT_GT(round, 20);
    preview.clearDecode();
}
