// The storyboard edited while the real preview plays the slideshow: every
// edit is guarded, no preview call runs under a guard, and frames keep coming.
#include "EditorsHost.h"
#include "ILVAudioClipEditor.h"
#include "LVPreviewControl.h"
#include "LVSceneControl.h"

#include "OVUITestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Takes the place of the modal clip editor: it returns at once, leaving a cut of 1 s to 4 s in the
// context. Cuts are in ticks of 100 ns, so 10000000 is one second.
struct CuttingAudioEditor : ILVAudioClipEditor {
    void StartEdit(IOVDecoderInterface*, COVAudioEditContext* context) override
    {
        context->setCutEnd(40000000);
        context->setCutStart(10000000);
    }
};

// Fails the test (and ends the process) if the edits hang.
struct Watchdog {
    // Declared before the thread because members are initialised in this order and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> done{false};
    std::thread thread;
    explicit Watchdog(int seconds)
        : thread([this, seconds] {
              for (int i = 0; i < seconds * 10 && !done; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              // Aborts the process because a hung main thread would not get back to the test to
              // report a failure.
              if (!done) {
                  std::fprintf(stderr, "watchdog: the edits hang\n");
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        // The flag has to be set before the join; the thread then leaves after at most one 100 ms
        // sleep, not after the full time.
        done = true;
        thread.join();
    }
};

} // namespace

TEST(LVScenePlaying, EditsWhileThePreviewPlays)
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
    CuttingAudioEditor audio;
    LVSceneControl control(&p.host, nullptr, &audio);

    // Declared last of the helpers, so it is destroyed first and covers the edits and clearDecode,
    // but not the teardown of the control and preview.
    Watchdog watchdog(60);
    preview.setDecode(p.show);
    preview.clickPlay();
    COVPlayerControl* player = preview.player();
    QElapsedTimer t;
    t.start();
    int round = 0;
    while (t.elapsed() < 5000) {
        // Read again each round because cases 0 and 2 change the count, and the indices below are
        // taken modulo n.
        const int n = p.show->getSlideCountByTrackType(LV_TRACK_VIDEO);
        switch (round % 7) {
        case 0: {
            auto d = p.drag(OVDragTypeVideo, {"p1", "p2"});
            // Modulo n + 1 also allows slot n, behind the last slide.
            control.OVSceneDelegate_InsetItem(d.get(), round % (n + 1), 0, nullptr);
            break;
        }
        case 1:
            control.OVSceneDelegate_SingleSelect(round % n, nullptr, 0);
            control.OVSceneDelegate_ItemChangeInsert((round * 3) % (n + 1), nullptr, 0);
            break;
        case 2:
            control.OVSceneDelegate_RemoveVideoItem(round % n, nullptr);
            break;
        case 3:
            // The product is reduced before the addition, so durations run from 500 to 2499 ms;
            // round 3 gives 500 + 111 = 611.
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
        for (int i = 0; i < 5; ++i)
            ovtest::processEvents();
        ++round;
    }
    preview.clickPlay();
    const int64_t before = player->GetFramesShown();
    QElapsedTimer more;
    more.start();
    // Ends early at the fourth new frame, or gives up after 3 s and lets the check below fail.
    while (player->GetFramesShown() <= before + 3 && more.elapsed() < 3000)
        ovtest::processEvents();
    EXPECT_GT(player->GetFramesShown(), before + 3);
    // At least 21 rounds means that each of the seven cases ran three times.
    EXPECT_GT(round, 20);
    preview.clearDecode();
}
