/*
 * Drives the preview pane mostly against a fake player that logs the calls it gets and sends back
 * position and end messages on demand. Those messages are queued, so a test sees their effect only
 * after it has run the event loop. Loading a source queues a position of 0 and empties the target,
 * so the order of loading, processing events and setting the target decides what a test's report
 * list holds. Times are in ticks of 100 ns, so 20000000 is 2 s. The slideshow test uses a real
 * player instead, since it needs the view that player creates.
 */
#include "FakePlayer.h"
#include "LVEditGuard.h"
#include "LVPreview.h"
#include "LVPreviewControl.h"

#include "OVUITestSupport.h"
#include "SlideshowFixture.h"
#include "testing/OVFakeSource.h"

#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A control with its fake player and a recorder for reported times. The callbacks capture this, so
// the fixture has to stay where it was built.
struct Fixture {
    std::unique_ptr<LVPreviewControl> control = std::make_unique<LVPreviewControl>();
    // Borrowed: the control deletes the player, so this pointer dangles once the control is reset.
    edtest::FakePlayer* player = nullptr;
    QObject target;
    std::vector<qint64> reports;

    Fixture()
    {
        // The creator has to be in place before initPlayerWindow, which calls it and so fills in
        // the player pointer.
        control->setPlayerCreator([this](const OVPlayerParam& param) {
            player = new edtest::FakePlayer(param);
            return player;
        });
        control->m_viewPreview()->resize(400, 300);
        control->initPlayerWindow();
    }
    // Call this after setDecode, because loading sets the target back to null and the reports
    // would go nowhere.
    void listen()
    {
        control->setTarget(&target);
        control->setAction([this](qint64 t) { reports.push_back(t); });
    }
    // Play, Pause, Stop as "enabled and on" flags.
    std::vector<bool> buttons() const
    {
        std::vector<bool> b;
        for (QAbstractButton* button : {control->playButton(), control->pauseButton(), control->stopButton()}) {
            // A button is expected to be on exactly when it is enabled, so one flag per button
            // describes the whole row.
            EXPECT_EQ(button->isEnabled(), button->isChecked());
            b.push_back(button->isEnabled() && button->isChecked());
        }
        return b;
    }
};

// The caller owns the returned source. Sound and picture get the same length, so that length is
// also the slider's range.
OVFakeSource* sourceOf(int64_t ticks)
{
    OVFakeSourceConfig config;
    config.videoLength = ticks;
    config.audioLength = ticks;
    return new OVFakeSource(config);
}

} // namespace

// Tests and screen readers find the pane's controls by their names.
TEST(LVPreviewControl, ControlsAreNamedForTestsAndScreenReaders)
{
    Fixture f;
    const std::pair<const char*, const char*> expected[] = {
        {"LVPreviewPicture", "Preview"}, {"LVPreviewPlayButton", "Play"}, {"LVPreviewPauseButton", "Pause"},
        {"LVPreviewStopButton", "Stop"}, {"LVPreviewSlider", "Position"}, {"LVPreviewTimeText", "Time"},
    };
    for (const auto& [name, accessible] : expected) {
        const QList<QWidget*> found = f.control->m_viewPreview()->findChildren<QWidget*>(QString::fromLatin1(name));
        // Exactly one match is required: a second widget of the same name would make a lookup by
        // name ambiguous, and with none the front() below would be undefined.
        ASSERT_EQ(found.size(), 1) << name;
        EXPECT_EQ(found.front()->accessibleName(), QString::fromLatin1(accessible)) << name;
    }
}

TEST(LVPreviewControl, ButtonTableFollowsTheStates)
{
    Fixture f;
    std::unique_ptr<OVFakeSource> source(sourceOf(20000000));
    using B = std::vector<bool>;
    EXPECT_EQ(f.buttons(), (B{false, false, false}));
    EXPECT_EQ(f.player->param().window, f.control->viewShow());
    EXPECT_EQ(f.player->param().user, f.control.get());

    struct Step {
        const char* name;
        std::function<void()> act;
        B expected;
    };
    // The steps run in order on one control, each starting from the state the last one left. Two
    // of them are calls that must do nothing, which the player's log at the end confirms by having
    // no entry for them.
    const std::vector<Step> steps = {
        {"load", [&] { f.control->setDecode(source.get()); }, {true, false, false}},
        {"pause while stopped does nothing", [&] { f.control->pause(); }, {true, false, false}},
        {"play", [&] { f.control->clickPlay(); }, {false, true, true}},
        {"pause", [&] { f.control->clickPause(); }, {true, false, true}},
        {"stop while paused", [&] { f.control->clickStop(); }, {true, false, false}},
        {"stop while stopped does nothing", [&] { f.control->stop(); }, {true, false, false}},
        {"play again", [&] { f.control->clickPlay(); }, {false, true, true}},
        {"end of play",
         [&] {
             // The fake is put into the stopped state by hand before it reports the end. The
             // buttons follow once the queued message has been handled.
             f.player->state = OV_PLAYER_STATE_STOPPED;
             f.player->report(OV_PLAYER_MSG_END);
             ovtest::processEvents();
         }, {true, false, false}},
        {"seek while stopped pauses, stop unchanged", [&] { f.control->seekTime(5); }, {true, false, false}},
        {"unload", [&] { f.control->clearDecode(); }, {false, false, false}},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(f.buttons(), s.expected) << s.name;
    }
    // Loading accounts for the first three entries. The end of play adds none, since the player
    // stopped by itself, and the seek while stopped adds both Seek 5 and Pause.
    EXPECT_EQ(f.player->log.join(","),
              "UnLoad,SetPlaySource,Seek 0,Play,Pause,Stop,Play,Seek 5,Pause,UnLoad");
}

TEST(LVPreviewControl, LoadingSetsRangeTextAndEmptiesTheTarget)
{
    Fixture f;
    std::unique_ptr<OVFakeSource> source(sourceOf(835000000));
    f.listen();
    f.control->setDecode(source.get());
    // The target set by listen() is already gone here, which is why the position 0 delivered
    // further down reaches nobody.
    EXPECT_EQ(f.control->getTarget(), nullptr);
    EXPECT_EQ(f.control->getDecode(), source.get());
    EXPECT_EQ(f.control->slider()->getMaxValue(), 835000000);
    EXPECT_EQ(f.control->slider()->getMinValue(), 0);
    ovtest::processEvents();
    // 835000000 ticks are 83.5 s; the half second is cut off, not rounded up, which gives
    // 00:01:23.
    EXPECT_EQ(f.control->timeText()->text(), "00:00:00 / 00:01:23");
    EXPECT_TRUE(f.reports.empty()); // nobody set a target after loading

    // A caller that sets the target right after loading gets the position 0.
    f.control->setDecode(source.get());
    f.listen();
    ovtest::processEvents();
    EXPECT_EQ(f.reports, (std::vector<qint64>{0}));

    std::unique_ptr<OVFakeSource> empty(sourceOf(0));
    f.control->setDecode(empty.get());
    // An empty source gives a maximum of 1, so the slider's range never shrinks to nothing. A null
    // source is treated alike and is still passed on to the player.
    EXPECT_EQ(f.control->slider()->getMaxValue(), 1);
    f.control->setDecode(nullptr);
    EXPECT_EQ(f.control->slider()->getMaxValue(), 1);
    EXPECT_EQ(f.control->getDecode(), nullptr);
    EXPECT_EQ(f.player->log.count("SetPlaySource null"), 1);
}

TEST(LVPreviewControl, TimeTextAndProcess)
{
    struct Case {
        int64_t ticks;
        const char* text;
    };
    // Whole seconds are cut down from the ticks: 37000000000 is 3700 s, or 1 h 1 min 40 s, and
    // 9999999 is one tick short of a second and shows as zero. Hours do not wrap at a day, as
    // 30:00:00 shows.
    for (const Case& c : {Case{0, "00:00:00"}, Case{37000000000, "01:01:40"}, Case{835000000, "00:01:23"},
                          Case{360000000000 * 3, "30:00:00"}, Case{9999999, "00:00:00"}})
        EXPECT_EQ(LVPreviewControl::timeConverterString(c.ticks), c.text) << c.ticks;

    Fixture f;
    std::unique_ptr<OVFakeSource> source(sourceOf(835000000));
    f.control->setDecode(source.get());
    f.control->performAfterSlide(1234567);
    // The position is cut down to whole milliseconds of 10000 ticks: 1234567 holds 123 of them,
    // hence 1230000.
    EXPECT_EQ(f.control->getProcess(), 1230000);
}

TEST(LVPreviewControl, SeekPausesAndReportsOnlyWhenNotPlaying)
{
    Fixture f;
    std::unique_ptr<OVFakeSource> source(sourceOf(835000000));
    f.control->setDecode(source.get());
    // Handles the position 0 queued by the load while there is no target yet. Without this it
    // would arrive later as an extra first report.
    ovtest::processEvents();
    f.listen();
    f.player->log.clear();

    f.control->seekTime(20000000);
    EXPECT_EQ(f.player->log.join(","), "Seek 20000000,Pause");
    EXPECT_EQ(f.reports, (std::vector<qint64>{20000000}));
    EXPECT_EQ(f.control->slider()->getKnobValue(), 20000000);

    // While playing, a seek neither pauses nor reports; the target hears of the new place through
    // the player's own position messages.
    f.control->clickPlay();
    f.player->log.clear();
    f.control->seekTime(30000000);
    EXPECT_EQ(f.player->log.join(","), "Seek 30000000");
    EXPECT_EQ(f.reports.size(), 1u);

    // Paused again, so a seek that worked would pause and report as in the first case. Only the
    // failure can explain the missing entries.
    f.control->pause();
    f.player->seekSucceeds = false;
    f.player->log.clear();
    f.control->seekTime(40000000);
    EXPECT_EQ(f.player->log.join(","), "Seek 40000000"); // failed: no pause, no report
    EXPECT_EQ(f.reports.size(), 1u);
}

TEST(LVPreviewControl, HeldKnobDropsReportsAndTheReleaseSeeksOnce)
{
    Fixture f;
    std::unique_ptr<OVFakeSource> source(sourceOf(835000000));
    f.control->setDecode(source.get());
    ovtest::processEvents();
    f.listen();
    f.control->clickPlay();
    f.player->log.clear();

    OVSliderEdt* slider = f.control->slider();
    slider->resize(300, 20);
    const OVSliderEdtGeometry g = slider->geometry();
    const double y = g.H / 2;
    // The press has to land on the knob where it stands now, so its x is worked out from the
    // slider's own geometry and current value.
    slider->mouseDownAt(COVPointEx(g.Kw / 2 + g.pos(slider->getKnobValue(), g.W - g.Kw), y));
    EXPECT_TRUE(f.control->isKnobHeld());
    f.player->report(OV_PLAYER_MSG_POSITION, 50000000);
    // The message has to be handled before the release: it is dropped because the knob is held at
    // the moment of delivery, not at the moment of sending.
    ovtest::processEvents();
    EXPECT_TRUE(f.reports.empty());
    slider->mouseDraggedAt(COVPointEx(150, y));
    EXPECT_EQ(f.player->log.filter("Seek").size(), 0);
    slider->mouseUpAt(COVPointEx(150, y));
    EXPECT_FALSE(f.control->isKnobHeld());
    EXPECT_EQ(f.player->log.filter("Seek").size(), 1);
    // The release point's value depends on the slider's geometry, so the seek is compared with
    // what the knob shows and not with a fixed number.
    EXPECT_EQ(f.player->log.filter("Seek")[0], QStringLiteral("Seek %1").arg(slider->getKnobValue()));
    f.player->report(OV_PLAYER_MSG_POSITION, 60000000);
    ovtest::processEvents();
    EXPECT_EQ(f.reports, (std::vector<qint64>{60000000}));
}

TEST(LVPreviewControl, EndOfPlayPutsTheKnobAtZeroAndReportsIt)
{
    Fixture f;
    std::unique_ptr<OVFakeSource> source(sourceOf(835000000));
    f.control->setDecode(source.get());
    ovtest::processEvents();
    f.listen();
    f.control->clickPlay();
    // Both messages are queued before any is handled, so this also checks that the end does not
    // overtake the last position.
    f.player->report(OV_PLAYER_MSG_POSITION, 800000000);
    f.player->report(OV_PLAYER_MSG_END);
    f.player->report(10002, 5); // ignored
    ovtest::processEvents();
    EXPECT_EQ(f.reports, (std::vector<qint64>{800000000, 0}));
    EXPECT_EQ(f.control->slider()->getKnobValue(), 0);
    EXPECT_TRUE(f.control->playButton()->isEnabled());
}

TEST(LVPreviewControl, ReportsFromThePlayersThreadArriveInOrder)
{
    Fixture f;
    std::unique_ptr<OVFakeSource> source(sourceOf(835000000));
    f.control->setDecode(source.get());
    ovtest::processEvents();
    f.listen();
    f.player->startReporting(200);
    // Joining first means the 200 messages are queued before the loop runs, so a missing number is
    // a lost report and not a late one.
    f.player->joinReporting();
    ovtest::processEvents();
    std::vector<qint64> expected;
    for (int i = 0; i < 200; ++i)
        expected.push_back(i);
    EXPECT_EQ(f.reports, expected);
}

TEST(LVPreviewControl, ReportsOfAnUnloadedSourceAreDropped)
{
    Fixture f;
    std::unique_ptr<OVFakeSource> a(sourceOf(835000000)), b(sourceOf(835000000));
    f.control->setDecode(a.get());
    ovtest::processEvents();
    f.control->clickPlay();
    // The old source ends and reports a position just before the reload.
    f.player->report(OV_PLAYER_MSG_POSITION, 700000000);
    f.player->report(OV_PLAYER_MSG_END);
    // Nothing was processed since the two messages were sent, so they are still queued when the
    // source changes and must be recognised as belonging to the old load.
    f.control->setDecode(b.get());
    f.listen();
    f.control->clickPlay();
    ovtest::processEvents();
    EXPECT_EQ(f.reports, (std::vector<qint64>{0})); // only the new load's position 0
    // Had the old end been accepted, Play would be enabled again, and the old position would have
    // left the knob at 700000000.
    EXPECT_FALSE(f.control->playButton()->isEnabled()); // still playing: the stale end changed nothing
    EXPECT_EQ(f.control->slider()->getKnobValue(), 0);
}

TEST(LVPreviewControl, DeletedWhileThePlayerReports)
{
    // Declared outside the block because the player's destruction callback writes to it while the
    // fixture is being torn down.
    bool destroyed = false;
    {
        Fixture f;
        std::unique_ptr<OVFakeSource> source(sourceOf(835000000));
        f.control->setDecode(source.get());
        f.listen();
        f.player->onDestroy = [&] { destroyed = true; };
        f.player->startReporting(0, true);
        f.control.reset(); // deletes the player (joining its reports) first
        EXPECT_TRUE(destroyed);
    }
    ovtest::processEvents(); // queued reports die with the control
}

TEST(LVPreviewControl, PlacesThePictureInItsRegion)
{
    EXPECT_EQ(LVPreviewControl::creationRect(400, 300), COVRect(2, 2, 397, 295));
    EXPECT_EQ(LVPreviewControl::placementRect(400, 300), COVRect(1, 0, 384, 300));
    Fixture f;
    f.control->m_viewPreview()->show();
    f.control->viewShow()->resize(320, 240);
    ovtest::processEvents();
    // The placed width is 16 less than the view's, while the height is kept: 400 gives 384 above,
    // and 320 gives 304 here.
    EXPECT_EQ(f.player->lastRect, COVRect(1, 0, 304, 240));
    f.control->setZoomWindowToHidePalyer(true);
    EXPECT_EQ(f.player->log.last(), "Hide");
}

TEST(LVPreviewControl, SlideshowsRenderAtThePlayerViewsSizeInDevicePixels)
{
    struct Row {
        QSize view;
        qreal ratio;
        QSize frames;
    };
    // The frame is the largest 3:2 area that fits the view, counted in device pixels. A view of
    // 384 x 300 at ratio 2 has 768 x 600 of them; the width limits, and 768 / 1.5 gives 512. A
    // view without width gives an invalid size.
    const Row rows[] = {
        {{400, 300}, 1.0, {400, 267}}, // wider than tall: bars above and below
        {{600, 300}, 1.0, {450, 300}}, // bars beside
        {{384, 300}, 2.0, {768, 512}},
        {{300, 200}, 1.5, {450, 300}},
        {{0, 300}, 1.0, {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(LVPreviewControl::frameSizeForView(r.view, r.ratio), r.frames) << r.view.width() << "x" << r.view.height();

    modeltest::SlideshowFixture fx;
    fx.addPicture("red", Qt::red, 96, 64);
    // Declared before the preview and so destroyed after it, because the preview holds a plain
    // pointer to the show.
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    show.addSlide(fx.pictureSlide("red", 1000), LV_TRACK_VIDEO);
    LVPreviewControl preview;
    preview.setPlayerCreator([](const OVPlayerParam& param) {
        OVPlayerOptions options;
        options.silentOutput = true;
        return COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param, options);
    });
    preview.m_viewPreview()->resize(500, 400);
    preview.m_viewPreview()->show();
    ovtest::processEvents();
    preview.initPlayerWindow();
    auto* view = preview.viewShow()->findChild<QWidget*>("OVPlayerView");
    ASSERT_NE(view, nullptr);
    auto frames = [&] { return QSize(show.GetVideoCodecWidth(), show.GetVideoCodecHeight()); };
    // Computed from the live view at each call, so the comparison holds after a resize and at the
    // screen's own pixel ratio.
    auto expected = [&] { return LVPreviewControl::frameSizeForView(view->size(), view->devicePixelRatio()); };

    preview.setDecode(&show);
    EXPECT_EQ(frames(), expected()) << "set on loading";
    EXPECT_NE(frames(), QSize(720, 480));
    const QSize before = frames();
    preview.m_viewPreview()->resize(800, 500);
    // The new size reaches the show some time after the resize, so the test polls for it, for up
    // to 5 s.
    EXPECT_TRUE(ovtest::waitUntil([&] { return frames() != before; }, 5000));
    EXPECT_EQ(frames(), expected()) << "follows the view";
    // This view is wider than 3:2, so at a pixel ratio of 1 its height limits the frame, as in the
    // 600 x 300 row.
    EXPECT_EQ(frames().height(), view->height());

    // An export sizes the show meanwhile; the view's size comes back after it.
    preview.clearDecode();
    show.setFrameSize(QSize(1280, 720));
    preview.m_viewPreview()->resize(640, 480);
    // That nothing happens cannot be polled for, so the loop runs for a fixed time in which a
    // resize would have taken effect.
    ovtest::settle(300);
    EXPECT_EQ(frames(), QSize(1280, 720)) << "an unloaded show is left alone";
    show.resetFrameSize();
    preview.setDecode(&show);
    EXPECT_EQ(frames(), expected());

    // Other sources are shown as they are; the show, not loaded, keeps its size.
    const QSize kept = frames();
    std::unique_ptr<OVFakeSource> other(sourceOf(10000000));
    preview.setDecode(other.get());
    preview.m_viewPreview()->resize(500, 400);
    ovtest::settle(300);
    EXPECT_EQ(frames(), kept);
    // The other source is destroyed before the preview, being declared later, so the preview has
    // to let go of it here.
    preview.clearDecode();
}

TEST(LVPreviewControlDeathTest, OperationUnderAnEditGuardAborts)
{
    // The threadsafe style runs the test binary afresh for the child process, instead of only
    // forking one that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The fixture is built inside the statement, so it exists in the child that dies. The abort
    // comes although nothing is loaded and stop() would otherwise do nothing.
    EXPECT_DEATH(
        {
            Fixture f;
            LVEditGuard guard(nullptr);
            f.control->stop();
        },
        "preview operation stop called while a slideshow edit is held");
}
