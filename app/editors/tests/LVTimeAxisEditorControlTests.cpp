/*
 * Drives the storyboard and timeline pane through the calls its buttons make and checks what
 * reaches the slideshow, the preview and the need-save flag. Tests build a project whose host
 * carries the manager and a logging preview, then put a pane on that host. Clicks that ask the
 * user something are queued, so a test clicks first and then runs the event loop before it looks
 * at the result. Where an assertion concerns the log or the saved state, both are reset after the
 * setup so that only the step under test shows. Two tests go further and use a real preview
 * control with a fake player, and the background sound measurement.
 */
#include "EditorsHost.h"
#include "FakePlayer.h"
#include "FileResource.h"
#include "LVAudioEditControl.h"
#include "LVPhotoEditorAdapter.h"
#include "LVPreviewControl.h"
#include "LVSceneControl.h"
#include "LVTimeAxisEditorControl.h"
#include "LVTimeLineControl.h"

#include "OVTimeAxisControl.h"
#include "OVUITestSupport.h"
#include "tests/CodecFixtures.h"

#include <OVCodecs/OVSoundMeasure.h>

#include <CRetouvoContext.h>
#include <RetouvoCtrl.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The pane with the colour panel answered by the test.
class TestPane : public LVTimeAxisEditorControl {
public:
    using LVTimeAxisEditorControl::LVTimeAxisEditorControl;
    std::optional<QColor> answer;
    int asked = 0;

protected:
    std::optional<QColor> askColor() override
    {
        ++asked;
        return answer;
    }
};

} // namespace

// Checks the step tables of both zoom scales. The rows show fine steps up to a knee and coarser
// ones beyond it: units go 1000 to 900 but 1500 to 1000, pixels go 100 to 90 but 150 to 100. Odd
// values near the bottom land on the smallest listed value, as 150 and 99 both give 100.
TEST(LVTimeAxisEditorControl, ZoomSteps)
{
    struct Unit {
        int64_t from;
        bool in;
        int64_t to;
    };
    for (const Unit& c : {Unit{1000, true, 900}, Unit{150, true, 100}, Unit{1500, true, 1000}, Unit{99, false, 100},
                          Unit{5500, false, 6000}, Unit{5600, false, 5600}, Unit{6000, false, 6000},
                          Unit{500, false, 600}}) {
        // Zooming out returns an optional, and value_or turns a refusal into the starting value. A
        // row with equal from and to therefore expects no step: 5500 may go to 6000, but 5600
        // stays, since a full step of 500 would pass 6000.
        const int64_t got = c.in ? LVTimeAxisEditorControl::zoomInUnit(c.from)
                                 : LVTimeAxisEditorControl::zoomOutUnit(c.from).value_or(c.from);
        EXPECT_EQ(got, c.to) << "unit " << c.from << (c.in ? " in" : " out");
    }
    for (const Unit& c : {Unit{100, true, 90}, Unit{15, true, 10}, Unit{150, true, 100}, Unit{9, false, 10},
                          Unit{550, false, 600}, Unit{595, false, 595}, Unit{50, false, 60}}) {
        // The pixel scale follows the same pattern at a tenth of the size: 550 reaches 600, while
        // 595 has no room for a step of 50 and stays.
        const int64_t got = c.in ? LVTimeAxisEditorControl::zoomInPixel(c.from)
                                 : LVTimeAxisEditorControl::zoomOutPixel(c.from).value_or(c.from);
        EXPECT_EQ(got, c.to) << "pixel " << c.from << (c.in ? " in" : " out");
    }
}

TEST(LVTimeAxisEditorControl, EditOpensThePaneOwnPhotoEditorAtThePictureScale)
{
    // A picture the model keeps decoded at a quarter of its size.
    edtest::Project p(1);
    // At a quarter of its size this picture is 1100 by 825, which are the numbers checked below
    // for the image the editor shows.
    p.fx.addPicture("big", QColor(200, 100, 50), 4400, 3300);
    p.show->addSlide(p.fx.pictureSlide("big", 2000), LV_TRACK_VIDEO);
    TestPane pane(&p.host);
    auto* editor = dynamic_cast<LVPhotoEditorAdapter*>(pane.photoEditor());
    ASSERT_NE(editor, nullptr);
    // The project starts with one slide at index 0, so the big picture added after it is slide 1,
    // and that is the one the Edit button must open.
    pane.sceneControl()->OVSceneDelegate_SingleSelect(1, nullptr, 0);
    // Cleared after the slide was added, so that the flag checked at the end can come only from
    // the photo edit.
    p.host.manager.setNeedSave(false);

    double scale = 0;
    QSize shown;
    bool modal = false;
    // The edit is queued past the click: act once the window is up.
    QTimer poll;
    // The modal window keeps control inside the event loop until it closes, so the test's actions
    // have to run from a timer. The captured variables carry what was seen in there out to the
    // assertions below.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        RetouvoCtrl* ctrl = editor->controller();
        if (!ctrl->window() || !ctrl->window()->isVisible())
            return;
        // Stopped before anything else happens, so that a later tick can't repeat the edit and add
        // a second order.
        poll.stop();
        // Modality can be read only while the window is open, so it is sampled here and asserted
        // after the loop has returned.
        modal = QApplication::activeModalWidget() == ctrl->window();
        scale = ctrl->pictureScale();
        shown = ctrl->image().size();
        // Rotate, accept, save, then close: the order matters, because the rotation counts for the
        // slide only once it has been accepted and saved into the picture's context. Closing lets
        // the modal edit end.
        ctrl->loadRotateView();
        ctrl->setImagerotate(1);
        ctrl->rotateOk();
        ctrl->saveImageContext();
        ctrl->windowShouldClose();
    });
    poll.start(10);
    pane.clickEdit();
    // Runs the queued edit together with the timer; when this returns, the editor has been opened,
    // used and closed.
    ovtest::processEvents();
    EXPECT_TRUE(modal);
    EXPECT_EQ(scale, 0.25);
    EXPECT_EQ(shown, QSize(1100, 825));
    auto* slide = dynamic_cast<CLVPictrueSlide*>(p.show->getSlideByIndex(1, LV_TRACK_VIDEO));
    ASSERT_NE(slide, nullptr);
    // One order is the single rotation, so the edit reached the slide of the slideshow and was
    // recorded once.
    EXPECT_EQ(slide->getImageContext()->getOrderCount(), 1);
    EXPECT_TRUE(p.host.manager.getNeedSave());
}

// One click moves both scales together, unit time by 100 and pixel time by 10, and the opposite
// click brings both back to the values they had.
TEST(LVTimeAxisEditorControl, ZoomButtonsStepTheTimeline)
{
    edtest::Project p;
    TestPane pane(&p.host);
    pane.timeLineControl()->setUnitTime(LVTime(1000));
    pane.timeLineControl()->setPixcelTime(LVTime(100));
    pane.clickZoomIn();
    EXPECT_EQ(pane.timeLineControl()->getUnitTime().getTime(), 900);
    EXPECT_EQ(pane.timeLineControl()->getPixelTime().getTime(), 90);
    pane.clickZoomOut();
    EXPECT_EQ(pane.timeLineControl()->getUnitTime().getTime(), 1000);
    EXPECT_EQ(pane.timeLineControl()->getPixelTime().getTime(), 100);
}

// The storyboard and the timeline insert through the one edit step: the
// same slide at their insert index, the same follow-up.
TEST(LVTimeAxisEditorControl, ColourSlidesGoToTheInsertIndex)
{
    for (const bool timeline : {false, true}) {
        // With nothing selected the new slide goes to index 0; with slide 3 selected it takes
        // index 3 and pushes the selected one back. Each combination gets a fresh project, since
        // an insert changes the count and the indexes.
        for (int selected : {-1, 3}) {
            edtest::Project p;
            TestPane pane(&p.host);
            if (timeline)
                pane.clickChangeShow();
            // The storyboard and the timeline each keep a selection of their own, so the slide has
            // to be selected in the view that is showing.
            if (selected >= 0 && timeline)
                pane.timeLineControl()->OVTA_Delegate_ItemSingeSelect(selected, 0, nullptr);
            else if (selected >= 0)
                pane.sceneControl()->OVSceneDelegate_SingleSelect(selected, nullptr, 0);
            // Selecting and switching views also talk to the preview; without this the exact log
            // comparison below would include those calls.
            p.host.preview.log.clear();
            p.host.manager.setNeedSave(false);
            pane.answer = QColor(20, 120, 220);
            pane.clickAddSlide();
            // Zero here and one after the event loop prove that the click only queues the question
            // and that it is put once.
            EXPECT_EQ(pane.asked, 0); // queued past the click
            ovtest::processEvents();
            EXPECT_EQ(pane.asked, 1);
            const int at = selected < 0 ? 0 : 3;
            auto* slide = dynamic_cast<CLVColorSlide*>(p.show->getSlideByIndex(at, LV_TRACK_VIDEO));
            ASSERT_NE(slide, nullptr) << timeline << selected;
            EXPECT_EQ(slide->getKeepTime().getTime(), 2000);
            EXPECT_EQ(slide->getColor().rgb(), QColor(20, 120, 220).rgb());
            EXPECT_EQ(p.show->getSlideCountByTrackType(LV_TRACK_VIDEO), 6);
            EXPECT_TRUE(p.host.manager.getNeedSave());
            // The steps are compared as a whole list, so an extra call, a missing one or a changed
            // order fails. A storyboard insert leaves out the two steps that point the preview at
            // the timeline.
            QStringList steps{"clearDecode", "setDecode", "stop", "thumbnail"};
            if (timeline) // the preview reports to the timeline again after the reload
                steps = QStringList{"clearDecode", "setDecode", "setTarget", "setAction", "stop", "thumbnail"};
            EXPECT_EQ(p.host.preview.log, steps) << timeline << selected;
        }
    }
    edtest::Project p;
    TestPane pane(&p.host);
    // Cancelling must leave both the five slides and the saved state as they were. The call goes
    // straight to the insert step, so no event loop is needed.
    pane.answer.reset(); // Cancel
    pane.addColorSlide();
    EXPECT_EQ(p.show->getSlideCountByTrackType(LV_TRACK_VIDEO), 5);
    EXPECT_FALSE(p.host.manager.getNeedSave());
}

TEST(LVTimeAxisEditorControl, SwitchingSetsAndEmptiesThePreviewTarget)
{
    edtest::Project p;
    TestPane pane(&p.host);
    // Qt reports a child as invisible while its window is hidden, so without showing the view the
    // visibility checks on the zoom buttons would prove nothing.
    pane.m_viewTimeAxisEditor()->resize(800, 400);
    pane.m_viewTimeAxisEditor()->show();
    EXPECT_EQ(pane.curShowSubView(), 0);
    EXPECT_FALSE(pane.zoomInButton()->isVisible());
    EXPECT_FALSE(pane.zoomOutButton()->isVisible());
    pane.clickChangeShow();
    EXPECT_EQ(pane.curShowSubView(), 1);
    // The target and the action belong together: entering the timeline sets both, and going back
    // to the storyboard empties both, so the preview doesn't keep reporting to a view that is
    // hidden.
    EXPECT_EQ(p.host.preview.getTarget(), pane.getTimeLineControl());
    EXPECT_TRUE(static_cast<bool>(p.host.preview.action));
    EXPECT_TRUE(pane.zoomInButton()->isVisible());
    pane.clickChangeShow();
    EXPECT_EQ(p.host.preview.getTarget(), nullptr);
    EXPECT_FALSE(static_cast<bool>(p.host.preview.action));
    EXPECT_FALSE(pane.zoomInButton()->isVisible());
    // The pane made the real audio clip dialog and lends it to both editors.
    EXPECT_NE(dynamic_cast<LVAudioEditControl*>(pane.audioEditControl()), nullptr);
}

// While the timeline shows, its play line follows the preview's positions
// after every kind of edit: each reloads the preview through the editors'
// one after-edit step, which points the preview back at the timeline.
TEST(LVTimeAxisEditorControl, PlayLineFollowsPlaybackAfterEachEdit)
{
    edtest::Project p(4);
    LVPreviewControl preview;
    edtest::FakePlayer* player = nullptr;
    // The lambda stores each player it creates, so the test reports positions through the newest
    // one even if the preview makes another. The creator must be set before initPlayerWindow,
    // which is where the first player is expected.
    preview.setPlayerCreator([&](const OVPlayerParam& param) { return player = new edtest::FakePlayer(param); });
    preview.m_viewPreview()->resize(360, 280);
    preview.initPlayerWindow();
    ASSERT_NE(player, nullptr);
    p.host.realPreview = &preview;
    TestPane pane(&p.host);
    pane.m_viewTimeAxisEditor()->resize(900, 400);
    pane.m_viewTimeAxisEditor()->show();
    preview.setDecode(p.show);
    pane.clickChangeShow();
    LVTimeLineControl* timeline = pane.timeLineControl();
    OVTimeAxisPlayLineView* line = timeline->timeAxisControl()->playLineView();
    const int64_t at = 3 * LVTime::msToTicks(1000);
    // Sends a position as a player would, lets the event loop deliver it, and reads where the line
    // was drawn. The position is in ticks, not milliseconds.
    auto playTo = [&](int64_t ticks) {
        player->report(OV_PLAYER_MSG_POSITION, ticks);
        ovtest::processEvents();
        return line->lineX();
    };
    const int startX = playTo(0);
    const int expectedX = playTo(at);
    // Without this check a line that stays put would satisfy every equality in the loop below.
    ASSERT_GT(expectedX, startX);

    // The edits run one after another on the same project, so each works on the strip its
    // predecessor left, and reordering the rows changes which slide a time or an index hits.
    const struct {
        const char* name;
        std::function<bool()> edit;
    } edits[] = {
        {"colour slide", [&] { return pane.insertColorSlide(QColor(200, 40, 40)); }},
        {"picture",
         [&] {
             auto d = p.drag(OVDragTypeVideo, {"p6"});
             return timeline->OVTA_Delegate_EndDragIn(LVTime(1000), 0, d.get(), nullptr);
         }},
        {"music",
         [&] {
             auto d = p.drag(OVDragTypeAudio, {"m5"});
             return timeline->OVTA_Delegate_EndDragIn(LVTime(1000), 1, d.get(), nullptr);
         }},
        {"transition",
         [&] {
             auto d = p.drag(OVDragTypeEffects, {"1001"});
             return timeline->OVTA_Delegate_EndDragIn(LVTime(2500), 0, d.get(), nullptr);
         }},
        {"removal", [&] { return timeline->OVTA_Delegate_RemoveItem(1, LV_TRACK_VIDEO, nullptr); }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        // The strip and the music are compared as text before and after, so an edit that answers
        // true without changing anything can't pass as an edit.
        const std::string before = p.strip() + "|" + p.music();
        ASSERT_TRUE(e.edit());
        EXPECT_NE(p.strip() + "|" + p.music(), before);
        ovtest::processEvents();
        EXPECT_EQ(preview.getTarget(), timeline);
        // Going back to the start first matters: otherwise the line could still stand at the
        // expected place from the previous round although it no longer follows the preview.
        EXPECT_EQ(playTo(0), startX);
        EXPECT_EQ(playTo(at), expectedX);
    }
    // The preview is declared after the project and so destroyed before it; clearing the pointer
    // keeps the host from holding the address of a control that is gone.
    p.host.realPreview = nullptr;
}

// Screen readers and the journey test find the editors' controls by name:
// each has an object name and the user's word for it; slides are numbered.
TEST(LVTimeAxisEditorControl, ControlsCarryNamesAndTheUsersWords)
{
    edtest::Project p(2);
    TestPane pane(&p.host);
    QWidget* view = pane.m_viewTimeAxisEditor();
    view->resize(900, 400);
    view->show();
    pane.refresh();
    ovtest::processEvents();
    pane.clickChangeShow(); // the timeline lays out its items too
    ovtest::processEvents();
    const struct {
        const char* objectName;
        const char* accessibleName;
    } controls[] = {
        {"LVAddColourSlideButton", "Add Colour Slide"},
        {"LVStoryboardTimelineButton", "Storyboard"},
        {"LVEditSlideButton", "Edit"},
        {"LVTimeLineZoomInButton", "Zoom In"},
        {"LVTimeLineZoomOutButton", "Zoom Out"},
        {"LVSceneStrip", "Slides"},
        {"LVSceneMusicList", "Music"},
        {"LVSceneMusicEditButton", "Edit Music"},
        {"LVSceneMusicDeleteButton", "Delete Music"},
        {"LVSceneSlide1", "Slide 1"},
        {"LVSceneSlide2", "Slide 2"},
        {"LVTimeLineView", "Timeline"},
        {"LVTimeLineRuler", "Time Ruler"},
        {"LVTimeLinePlayHead", "Play Head"},
        {"LVTimeLineSlide1", "Slide 1"},
        {"LVTimeLineSlide2", "Slide 2"},
    };
    for (const auto& c : controls) {
        // Exactly one match is required, since a lookup by name would be ambiguous with two.
        // Passing here also proves that the second slide's cell exists, which the lookup after
        // this loop relies on.
        const QList<QWidget*> found = view->findChildren<QWidget*>(QString::fromLatin1(c.objectName));
        ASSERT_EQ(found.size(), 1) << c.objectName;
        EXPECT_EQ(found.first()->accessibleName().toStdString(), c.accessibleName) << c.objectName;
    }
    // Inside each storyboard cell: its buttons, its two fields and their groups.
    QWidget* cell = view->findChild<QWidget*>(QStringLiteral("LVSceneSlide2"));
    const struct {
        const char* objectName;
        const char* accessibleName;
    } parts[] = {
        {"LVSceneSlideEditButton", "Edit"},         {"LVSceneSlideDeleteButton", "Delete"},
        {"LVSceneSlideDuration", "Slide Duration"}, {"LVSceneTransitionDuration", "Transition Duration"},
    };
    for (const auto& c : parts) {
        // These names are the same in each storyboard cell, so the search starts at one cell
        // instead of at the whole view.
        QWidget* w = cell->findChild<QWidget*>(QString::fromLatin1(c.objectName));
        ASSERT_NE(w, nullptr) << c.objectName;
        EXPECT_EQ(w->accessibleName().toStdString(), c.accessibleName) << c.objectName;
    }
    QWidget* field = cell->findChild<QWidget*>(QStringLiteral("LVSceneSlideDuration"));
    for (const char* group : {"OVTimeEditHours", "OVTimeEditMinutes", "OVTimeEditSeconds", "OVTimeEditMilliseconds"}) {
        QWidget* w = field->findChild<QWidget*>(QString::fromLatin1(group));
        ASSERT_NE(w, nullptr) << group;
        // Only the presence of a name is checked here, not its wording.
        EXPECT_FALSE(w->accessibleName().isEmpty()) << group;
    }
}

// A song dropped on the timeline before its measure holds the container's
// length (4.5 s for this VBR MP3 without a header); when the measure lands
// the pane brings the clip to the sound's 12 s by itself: the timeline
// draws it so, the preview takes the show afresh, the project needs saving.
TEST(LVTimeAxisEditorControl, ASongDroppedBeforeItsMeasureTakesItWhenItLands)
{
    edtest::Project p(1);
    const std::string path = p.fx.folder + "/dropped.mp3";
    ASSERT_TRUE(codecfix::vbrWithoutHeader(path));
    modeltest::addFileResource<CLVMusicRcContext>(p.fx.library, LV_RESOURCE_MUSIC, "dropped", path, "music");
    TestPane pane(&p.host);
    LVTimeLineControl* timeline = pane.timeLineControl();
    // Measuring is held back before the drop, so that the clip is certain to be placed with the
    // container's length and not with a measure that happened to finish early.
    OVHoldSoundMeasures(true);
    const auto drag = p.drag(OVDragTypeAudio, {"dropped"});
    ASSERT_TRUE(timeline->OVTA_Delegate_EndDragIn(LVTime(1000), 1, drag.get(), nullptr));
    // Asks the timeline for the length it would draw for the first item (index 0) of the audio
    // track (type 1), in milliseconds.
    const auto drawn = [&] { return timeline->OVTA_Delegate_getSourceKeepTimeByIndex(0, 1, nullptr).getTime(); };
    const int64_t placed = drawn();
    // The drop itself marked the project and reloaded the preview. Both traces are wiped, so that
    // what is found at the end comes from the measure.
    p.host.manager.setNeedSave(false);
    p.host.preview.log.clear();
    ovtest::processEvents();
    EXPECT_EQ(drawn(), placed) << "nothing to follow while the measure is held";
    OVHoldSoundMeasures(false);
    OVWaitForSoundMeasures();
    OVSoundMeasure sound;
    ASSERT_TRUE(OVKnownSound(path.c_str(), &sound));
    // The measured length is in ticks and is converted, so that it can be compared with the drawn
    // length in milliseconds.
    const int64_t soundMs = LVTime::ticksToMs(sound.lengths.begin()->second);
    // If the placed length were already close to the measured one, the test could not tell
    // following the measure from doing nothing.
    ASSERT_GT(std::abs(soundMs - placed), 1000) << "the guess should be off";
    // The measure is in; the pane's next look at the measures follows it.
    EXPECT_TRUE(ovtest::waitUntil([&] { return drawn() != placed; }, 60000));
    std::printf("[ follow ] placed at %.3f s, sound %.3f s, drawn after the measure %.3f s\n", placed / 1000.0,
                soundMs / 1000.0, drawn() / 1000.0);
    EXPECT_EQ(drawn(), soundMs);
    // The text reads id, begin and duration: the clip keeps its start at 1000 ms and only its
    // length changes.
    EXPECT_EQ(p.music(), "dropped:1000:" + std::to_string(soundMs));
    EXPECT_TRUE(p.host.manager.getNeedSave());
    EXPECT_TRUE(p.host.preview.log.contains("setDecode")) << p.host.preview.log.join(", ").toStdString();
}
