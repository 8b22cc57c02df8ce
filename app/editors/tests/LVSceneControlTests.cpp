/*
 * Calls the storyboard controller the way its scene view would and checks the slideshow, the
 * selection, the project's need-save flag and the calls made on a recording preview. An edit takes
 * the slideshow out of the preview, changes it, puts it back and then either stops or pauses and
 * seeks, and the log pins that order. A refused call must leave the log empty and the flag clear.
 * Slide times are in milliseconds, while the preview's seek times are in ticks of 100 ns, so 2000
 * becomes 20000000. Since the log and the flag build up over a test, they are reset before the
 * action under test.
 */
#include "EditorsHost.h"
#include "ILVAudioClipEditor.h"
#include "ILVPhotoEditor.h"
#include "LVSceneControl.h"
#include "OVSceneGeometry.h"
#include "OVSceneVideoItemView.h"
#include "OVSceneVideoView.h"
#include "OVSceneView.h"

#include "CLVPictrueRcContext.h"
#include "FileResource.h"
#include "LVThumbnailService.h"
#include "LargePhotos.h"

#include <OVUI/OVUIGeometry.h>

#include "OVUITestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using edtest::Project;

std::vector<int> selection(const COVSelector& s)
{
    return s.allocArray();
}

// Returns at once, as if the user had closed the editor without a change, so an edit with it must
// leave the project unmarked.
struct StubPhotoEditor : ILVPhotoEditor {
    int runs = 0;
    // Optional hook that runs while the controller believes the editor is open. Calling an empty
    // std::function throws, hence the test before the call.
    std::function<void()> during;
    void startWithImage(const QImage&, CRetouvoContext*) override
    {
        ++runs;
        if (during)
            during();
    }
};

// Stands in for a user who cuts a clip: it writes the two times into the context and returns. The
// controller takes the result from that context, as nothing else comes back.
struct StubAudioEditor : ILVAudioClipEditor {
    int runs = 0;
    // In ticks of 100 ns, unlike the clip lengths in milliseconds that the tests compare.
    int64_t cutStart = 0, cutEnd = 0;
    void StartEdit(IOVDecoderInterface*, COVAudioEditContext* context) override
    {
        ++runs;
        context->setCutEnd(cutEnd);
        context->setCutStart(cutStart);
    }
};

// One edit with its expected outcome. The setup brings the project into its starting state, and
// only what act does after it is compared with the log and the need-save flag.
struct Row {
    const char* name;
    std::function<void(Project&, LVSceneControl&)> setup;
    std::function<bool(Project&, LVSceneControl&)> act;
    bool result;
    // Slides as id:duration@start, with +id:duration for a transition. In "p1:2000@2000+1001:1000
    // p2:2000@5000" slide p1 starts at 2000 and lasts 2000, and its transition adds 1000, so p2
    // starts at 5000.
    const char* strip;
    std::vector<int> selected;
    QStringList log;
};

} // namespace

TEST(LVSceneControl, EditsFollowTheirSteps)
{
    auto none = [](Project&, LVSceneControl&) {};
    auto select1 = [](Project&, LVSceneControl& c) {
        c.OVSceneDelegate_SingleSelect(1, nullptr, 0);
    };
    const QStringList reloadStop{"clearDecode", "setDecode", "stop"};
    // Edits that put in photos or music end with stop, while edits tied to a place end with pause
    // and a seek there. For a reorder the target slot is counted before the slide is taken out:
    // slide 1 moved to slot 4 ends up at index 3, between p3 and p4. The selection goes with it,
    // and the seek goes to its new start, 6000 ms or 60000000 ticks.
    const std::vector<Row> rows = {
        {"three photos at slot 2 of five", none,
         [](Project& p, LVSceneControl& c) {
             // The dragged photos keep their order and take slots 2, 3 and 4, so p2 moves from
             // 4000 to 10000.
             auto d = p.drag(OVDragTypeVideo, {"p5", "p6", "p7"});
             return *c.OVSceneDelegate_InsetItem(d.get(), 2, 0, nullptr);
         },
         true, "p0:2000@0 p1:2000@2000 p5:2000@4000 p6:2000@6000 p7:2000@8000 p2:2000@10000 p3:2000@12000 p4:2000@14000",
         {}, {"clearDecode", "setDecode", "stop", "thumbnail", "upDateSelect"}},
        {"selection shifts behind inserted photos", [](Project&, LVSceneControl& c) {
             // Slide p3 is selected. Two photos put in at slot 2 push it from index 3 to 5, and
             // the selection has to follow the slide and not stay on the number.
             c.OVSceneDelegate_SingleSelect(3, nullptr, 0);
         },
         [](Project& p, LVSceneControl& c) {
             auto d = p.drag(OVDragTypeVideo, {"p5", "p6"});
             return *c.OVSceneDelegate_InsetItem(d.get(), 2, 0, nullptr);
         },
         true, "p0:2000@0 p1:2000@2000 p5:2000@4000 p6:2000@6000 p2:2000@8000 p3:2000@10000 p4:2000@12000", {5},
         {"clearDecode", "setDecode", "stop", "thumbnail", "upDateSelect"}},
        {"a slot past the end appends", none,
         [](Project& p, LVSceneControl& c) {
             // With five slides a slot of 9 is cut down to the end: p5 becomes index 5 and starts
             // at 10000.
             auto d = p.drag(OVDragTypeVideo, {"p5"});
             return *c.OVSceneDelegate_InsetItem(d.get(), 9, 0, nullptr);
         },
         true, "p0:2000@0 p1:2000@2000 p2:2000@4000 p3:2000@6000 p4:2000@8000 p5:2000@10000", {},
         {"clearDecode", "setDecode", "stop", "thumbnail", "upDateSelect"}},
        {"a transition on slide 1", none,
         [](Project& p, LVSceneControl& c) {
             // The transition plays after its slide, so p2 starts at 5000 and not 4000. The seek
             // goes to 4000 ms, where p1 ends and the transition begins, and not to the start of
             // p1.
             auto d = p.drag(OVDragTypeEffects, {"1001"});
             return *c.OVSceneDelegate_InsetItem(d.get(), 1, 0, nullptr);
         },
         true, "p0:2000@0 p1:2000@2000+1001:1000 p2:2000@5000 p3:2000@7000 p4:2000@9000", {},
         {"clearDecode", "setDecode", "pause", "seekTime 40000000", "thumbnail", "upDateSelect"}},
        {"empty effect removes it", [](Project& p, LVSceneControl&) {
             auto* s = dynamic_cast<CLVPictrueSlide*>(p.show->getSlideByIndex(1, LV_TRACK_VIDEO));
             s->setTransitionID("1002");
             s->setTsKeepTime(LVTime(1500));
             // The transition was set directly on the slide, past the controller, so the start
             // times of the slides behind it have to be worked out again.
             p.show->resetVideoStartTime();
         },
         [](Project& p, LVSceneControl& c) {
             // Removing the transition takes its 1500 ms out again, so p2 is back at 4000. With no
             // transition left to show, the seek goes to the start of p1, 2000 ms.
             auto d = p.drag(OVDragTypeEffects, {LV_EMPTY_EFFECT_ID});
             return *c.OVSceneDelegate_InsetItem(d.get(), 1, 0, nullptr);
         },
         true, "p0:2000@0 p1:2000@2000 p2:2000@4000 p3:2000@6000 p4:2000@8000", {},
         {"clearDecode", "setDecode", "pause", "seekTime 20000000", "thumbnail", "upDateSelect"}},
        {"a transition past the end", none,
         [](Project& p, LVSceneControl& c) {
             // A transition needs a slide to belong to, so slot 5 of slides 0 to 4 is refused,
             // where a photo would have been appended. The preview is not touched.
             auto d = p.drag(OVDragTypeEffects, {"1001"});
             return *c.OVSceneDelegate_InsetItem(d.get(), 5, 0, nullptr);
         },
         false, "p0:2000@0 p1:2000@2000 p2:2000@4000 p3:2000@6000 p4:2000@8000", {}, {}},
        {"music on any row is appended", none,
         [](Project& p, LVSceneControl& c) {
             // The drop names slot 0 of row 1, but music goes to the end of its own track, so the
             // strip and its start times stay as they were.
             auto d = p.drag(OVDragTypeAudio, {"m5", "m7"});
             return *c.OVSceneDelegate_InsetItem(d.get(), 0, 1, nullptr);
         },
         true, "p0:2000@0 p1:2000@2000 p2:2000@4000 p3:2000@6000 p4:2000@8000", {},
         {"clearDecode", "setDecode", "stop", "thumbnail", "upDateSelect"}},
        {"reorder of slide 1 to slot 4", select1,
         [](Project&, LVSceneControl& c) { return *c.OVSceneDelegate_ItemChangeInsert(4, nullptr, 0); }, true,
         "p0:2000@0 p2:2000@2000 p3:2000@4000 p1:2000@6000 p4:2000@8000", {3},
         {"clearDecode", "setDecode", "pause", "seekTime 60000000", "thumbnail"}},
        {"reorder of slide 1 to slot 0", select1,
         [](Project&, LVSceneControl& c) { return *c.OVSceneDelegate_ItemChangeInsert(0, nullptr, 0); }, true,
         "p1:2000@0 p0:2000@2000 p2:2000@4000 p3:2000@6000 p4:2000@8000", {0},
         {"clearDecode", "setDecode", "pause", "seekTime 0", "thumbnail"}},
        {"remove a slide keeps the selection on its item", [](Project&, LVSceneControl& c) {
             // Slide p3 is selected and p1 is removed in front of it, so the selection drops from
             // 3 to 2. The seek goes to p3's new start at 4000 ms.
             c.OVSceneDelegate_SingleSelect(3, nullptr, 0);
         },
         [](Project&, LVSceneControl& c) { return *c.OVSceneDelegate_RemoveVideoItem(1, nullptr); }, true,
         "p0:2000@0 p2:2000@2000 p3:2000@4000 p4:2000@6000", {2},
         {"clearDecode", "setDecode", "pause", "seekTime 40000000", "thumbnail"}},
        {"Delete with an empty strip selection", none,
         [](Project&, LVSceneControl& c) { return *c.OVSceneDelegate_RemoveSelectItem(nullptr, 0); }, true,
         "p0:2000@0 p1:2000@2000 p2:2000@4000 p3:2000@6000 p4:2000@8000", {},
         {"clearDecode", "setDecode", "thumbnail"}},
        {"Delete removes the selected slide", select1,
         [](Project&, LVSceneControl& c) { return *c.OVSceneDelegate_RemoveSelectItem(nullptr, 0); }, true,
         "p0:2000@0 p2:2000@2000 p3:2000@4000 p4:2000@6000", {}, {"clearDecode", "setDecode", "thumbnail"}},
        {"a duration of 0 is refused", none,
         [](Project&, LVSceneControl& c) { return *c.OVSceneDelegate_ChangVideoKeepTime(0, 2, nullptr); }, false,
         "p0:2000@0 p1:2000@2000 p2:2000@4000 p3:2000@6000 p4:2000@8000", {}, {}},
        {"a new duration", none,
         [](Project&, LVSceneControl& c) { return *c.OVSceneDelegate_ChangVideoKeepTime(3500, 1, nullptr); }, true,
         "p0:2000@0 p1:3500@2000 p2:2000@5500 p3:2000@7500 p4:2000@9500", {},
         {"clearDecode", "setDecode", "pause", "seekTime 20000000"}},
        {"a transition duration without a transition is refused", none,
         [](Project&, LVSceneControl& c) { return *c.OVSceneDelegate_ChangTransitionKeepTime(800, 1, nullptr); },
         false, "p0:2000@0 p1:2000@2000 p2:2000@4000 p3:2000@6000 p4:2000@8000", {}, {}},
    };
    // Each row gets its own project and controller, so no row depends on the one before.
    for (const Row& row : rows) {
        Project p;
        LVSceneControl control(&p.host, nullptr, nullptr);
        row.setup(p, control);
        // The setup may have selected a slide, which itself loads the preview and seeks. The log
        // and the flag are reset here so that they hold only what act causes.
        p.host.preview.log.clear();
        p.host.manager.setNeedSave(false);
        const bool result = row.act(p, control);
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_EQ(p.strip(), row.strip) << row.name;
        EXPECT_EQ(selection(control.videoSelector()), row.selected) << row.name;
        EXPECT_EQ(p.host.preview.log, row.log) << row.name;
        // Delete with nothing selected reloads the preview but changes nothing.
        const bool changed =
            !row.log.isEmpty() && row.result && std::string(row.name) != "Delete with an empty strip selection";
        // An edit that returned true and reached the preview must mark the project, and a refused
        // one must not. The exception is found by the row's name, so renaming that row means
        // changing the string here too.
        EXPECT_EQ(p.host.manager.getNeedSave(), changed) << row.name;
    }
}

TEST(LVSceneControl, MusicDropsEditsAndRemovals)
{
    Project p;
    StubAudioEditor audio;
    LVSceneControl control(&p.host, nullptr, &audio);
    auto d = p.drag(OVDragTypeAudio, {"m5", "m7"});
    EXPECT_TRUE(*control.OVSceneDelegate_InsetItem(d.get(), 3, 1, nullptr));
    // Clips are listed as id:start:length. They lie end to end whatever slot was named, so m7
    // starts at 5000, where m5 ends.
    EXPECT_EQ(p.music(), "m5:0:5000 m7:5000:7000");
    EXPECT_EQ(control.OVScene_numberMusicSource(nullptr), 2);
    EXPECT_EQ(control.OVScene_musicNameByIndex(1, nullptr), "m7");
    EXPECT_EQ(control.OVScene_MusicBeginTime(1, nullptr), 5000);
    EXPECT_EQ(control.OVScene_TrackNumberByIndex(0, nullptr), 1);

    // An edit of the clip to 2 s .. 7 s gives 5000 ms.
    p.host.preview.log.clear();
    audio.cutStart = 20000000;
    audio.cutEnd = 70000000;
    // The last argument, 1, picks the music row, so index 1 is the clip m7 and the audio editor is
    // used.
    EXPECT_TRUE(*control.OVSceneDelegate_DoubleClickItem(1, nullptr, 1));
    EXPECT_EQ(audio.runs, 1);
    EXPECT_EQ(p.music(), "m5:0:5000 m7:5000:5000");
    // The first pause comes before the editor opens. The reload follows once it has closed, and
    // the seek goes to the clip's start, 5000 ms.
    EXPECT_EQ(p.host.preview.log,
              (QStringList{"pause", "clearDecode", "setDecode", "pause", "seekTime 50000000"}));
    EXPECT_TRUE(p.host.manager.getNeedSave());

    p.host.preview.log.clear();
    EXPECT_TRUE(*control.OVSceneDelegate_RemoveMusicItem(0, nullptr));
    EXPECT_EQ(p.show->getSlideCountByTrackType(LV_TRACK_AUDIO), 1);
    EXPECT_EQ(p.host.preview.log, (QStringList{"clearDecode", "setDecode", "stop", "thumbnail"}));

    // A music resource whose sound cannot be read is skipped, not dereferenced.
    p.addUnreadableMusic();
    auto bad = p.drag(OVDragTypeAudio, {"broken"});
    // With no usable clip in the drop nothing is inserted, and the call reports failure.
    EXPECT_FALSE(*control.OVSceneDelegate_InsetItem(bad.get(), 0, 1, nullptr));
    EXPECT_EQ(p.show->getSlideCountByTrackType(LV_TRACK_AUDIO), 1);
}

TEST(LVSceneControl, NoSelectedSlideshowChangesNothing)
{
    // Two ways to have nothing to edit: a slideshow that exists but is not selected, and no
    // slideshow at all. The controller must answer both alike.
    for (bool anySlideshow : {true, false}) {
        Project p(3, false);
        if (!anySlideshow)
            p.host.manager.clearSlideshow();
        LVSceneControl control(&p.host, nullptr, nullptr);
        auto d = p.drag(OVDragTypeVideo, {"p5"});
        EXPECT_EQ(control.OVScene_numberVideoSource(nullptr), 0);
        EXPECT_EQ(control.OVScene_numberMusicSource(nullptr), 0);
        // A slide without a slideshow gives a null image, while a missing transition has a picture
        // of its own, so the two are told apart.
        EXPECT_TRUE(control.OVScene_imageVideoByIndex(0, nullptr).isNull());
        EXPECT_FALSE(control.OVScene_imageTransitionByIndex(0, nullptr).isNull()); // the "None" picture
        EXPECT_TRUE(control.OVScene_musicNameByIndex(0, nullptr).isNull());
        EXPECT_FALSE(*control.OVSceneDelegate_IsSupport(d.get(), 0, nullptr));
        EXPECT_FALSE(*control.OVSceneDelegate_InsetItem(d.get(), 0, 0, nullptr));
        EXPECT_FALSE(*control.OVSceneDelegate_SingleSelect(0, nullptr, 0));
        EXPECT_FALSE(*control.OVSceneDelegate_RemoveSelectItem(nullptr, 0));
        EXPECT_FALSE(*control.OVSceneDelegate_RemoveVideoItem(0, nullptr));
        EXPECT_FALSE(*control.OVSceneDelegate_DoubleClickItem(0, nullptr, 0));
        EXPECT_FALSE(*control.OVSceneDelegate_ChangVideoKeepTime(1000, 0, nullptr));
        // This question depends on the dragged data and not on a slideshow, so the answer is still
        // yes.
        EXPECT_TRUE(*control.OVSceneDelegate_IsTransitionSource(p.drag(OVDragTypeEffects, {"1001"}).get(), nullptr));
        EXPECT_EQ(*control.OVSceneDelegate_GetLastSelect(nullptr, 0), -1);
        // Neither the queries nor the refused edits above may have reached the preview or marked
        // the project.
        EXPECT_TRUE(p.host.preview.log.isEmpty());
        EXPECT_FALSE(p.host.manager.getNeedSave());
    }
}

TEST(LVSceneControl, DropsOnlyResourcesStillInTheLibrary)
{
    Project p;
    LVSceneControl control(&p.host, nullptr, nullptr);
    // Made while p5 is still in the library, so that the drop further down carries a resource that
    // has since gone.
    auto d = p.drag(OVDragTypeVideo, {"p5"});
    QMimeData foreign;
    // The data has the right type but does not come from the library. The type alone must not be
    // enough for the drop to be accepted.
    foreign.setData(OVDragTypeVideo, QByteArray(8, '\x01'));
    EXPECT_FALSE(*control.OVSceneDelegate_InsetItem(&foreign, 0, 0, nullptr));
    p.fx.library.removeResource("p5"); // deleted while dragged
    EXPECT_FALSE(*control.OVSceneDelegate_InsetItem(d.get(), 0, 0, nullptr));
    EXPECT_EQ(p.show->getSlideCountByTrackType(LV_TRACK_VIDEO), 5);
}

TEST(LVSceneControl, ThumbnailColourSlideRemovedUnfixesTheThumbnail)
{
    Project p(2);
    p.addColourThumbnail();
    LVSceneControl control(&p.host, nullptr, nullptr);
    // The colour slide follows the two photos, so its index is 2. Removing it has to clear the
    // fixed thumbnail as well, which would otherwise outlive its slide.
    EXPECT_TRUE(*control.OVSceneDelegate_RemoveVideoItem(2, nullptr));
    EXPECT_FALSE(p.show->getThumbnailIsFixity());
    EXPECT_TRUE(p.host.preview.log.contains("thumbnail"));
}

TEST(LVSceneControl, PhotoEditingRunsPausedAndGuarded)
{
    Project p;
    StubPhotoEditor photo;
    LVSceneControl control(&p.host, &photo, nullptr);
    // Runs inside the editor call: the slideshow has to be locked against others by then, and the
    // preview paused but not yet moved.
    photo.during = [&] {
        EXPECT_TRUE(edtest::lockedElsewhere(*p.show));
        EXPECT_EQ(p.host.preview.log, QStringList{"pause"});
    };
    EXPECT_TRUE(*control.OVSceneDelegate_DoubleClickItem(2, nullptr, 0));
    EXPECT_EQ(photo.runs, 1);
    // The first pause is made before the editor opens; the second and the seek to slide 2 at 4000
    // ms come after it has closed. With no change there is no reload.
    EXPECT_EQ(p.host.preview.log, (QStringList{"pause", "pause", "seekTime 40000000"}));
    EXPECT_FALSE(p.host.manager.getNeedSave()) << "the editor was closed without a change";

    // Without a photo editor the slide is positioned all the same; nothing
    // changed, so the project is not marked.
    LVSceneControl bare(&p.host, nullptr, nullptr);
    p.host.preview.log.clear();
    p.host.manager.setNeedSave(false);
    EXPECT_TRUE(*bare.OVSceneDelegate_DoubleClickItem(1, nullptr, 0));
    EXPECT_EQ(p.host.preview.log, (QStringList{"pause", "seekTime 20000000"}));
    EXPECT_FALSE(p.host.manager.getNeedSave());

    // The edit button defers the editor past its own action.
    p.host.preview.log.clear();
    EXPECT_TRUE(*control.OVSceneDelegate_EditVideoItem(0, nullptr));
    // The call has already returned true, but the editor has not run yet; it waits for the event
    // loop.
    EXPECT_EQ(photo.runs, 1);
    // The hook's checks run again during this second edit and expect a single pause in the log,
    // which is why the log was cleared beforehand.
    ovtest::processEvents();
    EXPECT_EQ(photo.runs, 2);
}

TEST(LVSceneControl, SelectionAndInsertIndex)
{
    Project p;
    LVSceneControl control(&p.host, nullptr, nullptr);
    // With nothing selected, new items go to the front; with a selection, its index is the place
    // for inserting.
    EXPECT_EQ(control.getCurInsertIndex(), 0);
    EXPECT_TRUE(*control.OVSceneDelegate_SingleSelect(3, nullptr, 0));
    // The first selection also has to load the slideshow into the preview, which is why
    // clearDecode and setDecode stand between the selection update and the seek.
    EXPECT_EQ(p.host.preview.log,
              (QStringList{"upDateSelect", "clearDecode", "setDecode", "pause", "seekTime 60000000"}));
    EXPECT_TRUE(control.isSelect());
    EXPECT_EQ(control.getCurInsertIndex(), 3);
    // The strip holds one selected slide at a time, so adding to the selection and selecting
    // everything are refused.
    EXPECT_FALSE(*control.OVSceneDelegate_AddSelect(1, nullptr, 0));
    EXPECT_FALSE(*control.OVSceneDelegate_SelectAll(nullptr, 0));
    EXPECT_TRUE(*control.OVSceneDelegate_ISSelect(3, nullptr, 0));
    // The selection belongs to the video row; the same index in row 1 is a music clip and is not
    // selected.
    EXPECT_FALSE(*control.OVSceneDelegate_ISSelect(3, nullptr, 1));
    // The preview already shows the slideshow: no reload.
    p.host.preview.log.clear();
    EXPECT_TRUE(*control.OVSceneDelegate_SingleSelect(1, nullptr, 0));
    EXPECT_EQ(p.host.preview.log, (QStringList{"upDateSelect", "pause", "seekTime 20000000"}));
    control.clearSelect();
    EXPECT_FALSE(control.isSelect());
}

TEST(LVSceneControl, PicturesComeFromTheThumbnailService)
{
    Project p(3);
    LVSceneControl control(&p.host, nullptr, nullptr);
    LVThumbnailService& service = LVThumbnailService::shared();
    // The first request only starts the work and gives a placeholder. The real picture is there on
    // a later request, after the service has finished and the event loop has delivered the result.
    EXPECT_TRUE(service.isPlaceholder(control.OVScene_imageVideoByIndex(0, nullptr)));
    service.waitForIdle();
    ovtest::processEvents();
    const QImage picture = control.OVScene_imageVideoByIndex(0, nullptr);
    ASSERT_FALSE(service.isPlaceholder(picture));
    // Compared with a tolerance because the picture has been scaled. The project's photos differ
    // by 36 degrees of hue, so slide 0 is the one with hue 0.
    EXPECT_TRUE(edtest::sameColour(picture.pixelColor(picture.width() / 2, picture.height() / 2),
                                   QColor::fromHsv(0, 200, 220)));
    EXPECT_FALSE(control.OVScene_imageVideoByIndex(9, nullptr).isNull()); // no slide: the "None" picture

    // The strip shows the delivered pictures in the cells' colours.
    control.OVSceneDelegate_SingleSelect(1, nullptr, 0);
    OVSceneView* view = control.m_viewScene();
    view->resize(760, 320);
    view->show();
    // Slide 0 was fetched above; the other two are requested here so that the strip is drawn
    // without placeholders.
    control.OVScene_imageVideoByIndex(1, nullptr);
    control.OVScene_imageVideoByIndex(2, nullptr);
    service.waitForIdle();
    view->setNeedsDisplay();
    ovtest::processEvents();
    ovtest::processEvents();
    const QImage image = ovtest::renderWidget(view, Qt::black);
    ovtest::saveRendering(image, "storyboard_controller_strip");
    const ovscene::CellLayout l = ovscene::cellLayout();
    // The centre is found in a cell's own coordinates and then mapped into the view's for each
    // cell, because the rendering covers the whole view.
    const QPointF centre = OVFlipRect(ovscene::pictureArea(l.pictureBox), 115).center();
    for (int i = 0; i < 3; ++i) {
        const QPoint at = view->videoView()->cellAt(i)->mapTo(view, centre.toPoint());
        EXPECT_TRUE(edtest::sameColour(image.pixelColor(at), QColor::fromHsv(i * 36, 200, 220))) << i;
    }
    // A point of the selected cell outside its picture. It is plain fill and not a scaled photo,
    // so the colour can be compared exactly.
    const QPoint selected = view->videoView()->cellAt(1)->mapTo(view, QPoint(150, 100));
    EXPECT_EQ(image.pixelColor(selected), QColor(233, 172, 43));
}

// Photos of any size the preview shows have their cell picture: the size
// rule is the drawn thumbnail's, not the file's (a 108 MP photo, 12 000
// pixels wide, was a black cell).
TEST(LVSceneControl, PhotosOfEverySizeHaveTheirCellPicture)
{
    Project p(0);
    const std::string phone = p.fx.folder + "/phone-108mp.jpg";
    ASSERT_TRUE(modeltest::writeLargeJpeg(phone, 12000, 9000));
    modeltest::addFileResource<CLVPictrueRcContext>(p.fx.library, LV_RESOURCE_PICTURE, "phone", phone, "test");
    // An extreme shape: scaled to 128 wide, a height of 2 would come to about 0.03 pixels, yet the
    // picture must not end up empty.
    p.fx.addPicture("strip", QColor::fromHsv(0, 200, 220), 10001, 2);
    p.fx.addPicture("plain", QColor::fromHsv(144, 200, 220), 640, 480);
    struct Row {
        const char* id;
        QPointF at;    // where in the picture, as fractions of its size
        QColor colour; // what is there
    };
    // The fractions aim at the middle of a band, away from its edges. In a picture of 128 x 96 the
    // two phone samples lie at (8, 24) and (120, 72), which also shows that the photo is neither
    // cropped nor turned.
    const Row rows[] = {
        {"phone", {1.0 / 16, 0.25}, QColor(40, 200, 90)},      // the first band, upper half
        {"phone", {15.0 / 16, 0.75}, QColor(235, 60, 180)},    // the last band, lower half
        {"strip", {0.5, 0.5}, QColor::fromHsv(0, 200, 220)},
        {"plain", {0.5, 0.5}, QColor::fromHsv(144, 200, 220)},
    };
    // The order here sets the slide indices that the loop over the rows relies on.
    for (const char* id : {"phone", "strip", "plain"})
        p.show->addSlide(p.fx.pictureSlide(id, 2000), LV_TRACK_VIDEO);
    LVSceneControl control(&p.host, nullptr, nullptr);
    LVThumbnailService& service = LVThumbnailService::shared();
    // Requests the three pictures together, so a single wait is enough for them.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(service.isPlaceholder(control.OVScene_imageVideoByIndex(i, nullptr))) << i;
    service.waitForIdle();
    ovtest::processEvents();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const int index = std::string(row.id) == "phone" ? 0 : std::string(row.id) == "strip" ? 1 : 2;
        const QImage picture = control.OVScene_imageVideoByIndex(index, nullptr);
        ASSERT_FALSE(picture.isNull());
        ASSERT_FALSE(service.isPlaceholder(picture));
        // The longer side is at most 128, so the 12000-pixel photo really was scaled down and not
        // passed on whole.
        EXPECT_LE(std::max(picture.width(), picture.height()), 128);
        const QColor seen = picture.pixelColor(int(row.at.x() * picture.width()), int(row.at.y() * picture.height()));
        // The three channel differences are added up and may reach 24, about 8 per channel, as
        // JPEG coding and scaling shift colours slightly. The two phone colours are much further
        // apart than that, so they cannot be mixed up.
        EXPECT_LE(std::abs(seen.red() - row.colour.red()) + std::abs(seen.green() - row.colour.green())
                      + std::abs(seen.blue() - row.colour.blue()),
                  24)
            << seen.name().toStdString() << " where " << row.colour.name().toStdString() << " was";
    }
}
