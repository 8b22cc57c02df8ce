/*
 * Calls the timeline controller's delegate methods directly, as the timeline view would, and
 * checks what they do to the slideshow, the selection, the preview and the need-save flag. Much of
 * it is table driven: a row prepares a fresh project, the log and the flag are cleared, the row's
 * one action runs, and the outcome is compared as text. Unless a test asks otherwise, the project
 * holds five pictures of 2000 ms, so slide n starts at n times 2000 ms. A strip entry reads
 * id:duration@start, with +transition:duration where there is one, and a music entry reads
 * id:start:duration. Clip times are in milliseconds, while cut points and seek positions are in
 * ticks.
 */
#include "CRetouvoFlipOrder.h"
#include "EditorsHost.h"
#include "ILVAudioClipEditor.h"
#include "ILVPhotoEditor.h"
#include "LVThumbnailService.h"
#include "LVTimeLineControl.h"

#include "OVUITestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using edtest::Project;
// Ticks in one millisecond, so a cut of 10000000 ticks lies 1000 ms into the sound.
constexpr int64_t kMs = 10000; // ticks

// Behaves like a clip editor closed with OK: it writes the preset cut into the clip's context and
// returns at once. Both values are in ticks and start at 0, so a test that opens it must set them
// first.
struct OkAudioEditor : ILVAudioClipEditor {
    int64_t cutStart = 0, cutEnd = 0;
    void StartEdit(IOVDecoderInterface*, COVAudioEditContext* context) override
    {
        context->setCutEnd(cutEnd);
        context->setCutStart(cutStart);
    }
};

// Counts its runs and notes, during the call, whether the slideshow was locked at that moment;
// after the call it would be too late to see. Without a slideshow set, guarded stays false.
struct StubPhotoEditor : ILVPhotoEditor {
    int runs = 0;
    bool guarded = false;
    CLVSlideshow* show = nullptr;
    void startWithImage(const QImage&, CRetouvoContext*) override
    {
        ++runs;
        guarded = show && edtest::lockedElsewhere(*show);
    }
};

// The index counts within the audio track alone. The result is null when the slide there is of
// another type, so callers must know what they placed.
CLVMusicSlide* music(Project& p, int i)
{
    return dynamic_cast<CLVMusicSlide*>(p.show->getSlideByIndex(i, LV_TRACK_AUDIO));
}

CLVPictrueSlide* picture(Project& p, int i)
{
    return dynamic_cast<CLVPictrueSlide*>(p.show->getSlideByIndex(i, LV_TRACK_VIDEO));
}

// Mind the units: begin and duration are in milliseconds, the cut in ticks. With 1000, 3000,
// 10000000 and 40000000 the clip starts at 1 s, lasts 3 s and plays the sound from 1 s to 4 s. A
// cut end of -1 means up to the end of the sound.
void addMusicClip(Project& p, const char* id, int64_t beginMs, int64_t keepMs, int64_t cutStartTicks,
                  int64_t cutEndTicks)
{
    p.addMusicClip(id, beginMs, keepMs, cutStartTicks, cutEndTicks);
}

struct Row {
    // More than a label: names beginning with "end of" or "a seek" tell the loop not to expect a
    // need-save mark, so renaming a row can change what it checks.
    const char* name;
    std::function<void(Project&, LVTimeLineControl&)> setup;
    std::function<bool(Project&, LVTimeLineControl&)> act;
    bool result;
    const char* strip;      // null: not checked
    const char* musicTrack; // null: not checked
    // The video selection expected after the action; it is compared in every row, so an empty list
    // means that nothing may be selected.
    std::vector<int> selected;
    // The complete list of preview calls the action may make, in order. An empty list demands that
    // the preview is left alone.
    QStringList log;
};

// What a reload of the preview looks like in the log: the slideshow is taken out and put in again,
// then the preview is pointed back at the timeline.
const QStringList kReload{"clearDecode", "setDecode", "setTarget", "setAction"};

} // namespace

// An insert index is decided by the middle of the slide under the time: 999 ms is in the first
// half of slide 0 and gives 0, 1000 ms gives 1. Slide 2 covers 4000 to 6000 ms, so 5500 ms gives
// 3. Times at or past the end give 5, which appends.
TEST(LVTimeLineControl, InsertIndexByTime)
{
    Project p;
    LVTimeLineControl control(&p.host, nullptr, nullptr);
    struct Case {
        int64_t ms;
        int64_t index;
    };
    for (const Case& c : {Case{-1, -1}, Case{0, 0}, Case{999, 0}, Case{1000, 1}, Case{5500, 3}, Case{9999, 5},
                          Case{10000, 5}, Case{20000, 5}}) {
        // The row with -1 selects a default-constructed time and expects 0; the index written in
        // that row isn't used.
        if (c.ms < 0)
            EXPECT_EQ(control.getVideoSlideInsertIndexByTime(LVTime()), 0);
        else
            EXPECT_EQ(control.getVideoSlideInsertIndexByTime(LVTime(c.ms)), c.index) << c.ms;
    }
}

// Each row pins down one edit completely. Trims, moves and boundary drags leave the preview log
// empty, because they arrive repeatedly while the mouse moves; the reload belongs to the "end of"
// calls, which then seek to the item's start, such as 40000000 ticks for slide 2 at 4000 ms. A
// seek to 10000 ms, exactly the length, is accepted, and 10001 ms is refused, though the slideshow
// has been loaded by then in both cases.
TEST(LVTimeLineControl, EditsFollowTheirSteps)
{
    auto none = [](Project&, LVTimeLineControl&) {};
    const std::vector<Row> rows = {
        {"three pictures on the second half of slide 2",
         [](Project&, LVTimeLineControl& c) { c.OVTA_Delegate_ItemSingeSelect(3, 0, nullptr); },
         [](Project& p, LVTimeLineControl& c) {
             // 5500 ms lies in the second half of slide 2, so the three pictures take indexes 3 to
             // 5. The slide selected before at index 3 moves to 6, and the selection has to move
             // with it.
             auto d = p.drag(OVDragTypeVideo, {"p5", "p6", "p7"});
             return c.OVTA_Delegate_EndDragIn(LVTime(5500), 0, d.get(), nullptr);
         },
         true,
         "p0:2000@0 p1:2000@2000 p2:2000@4000 p5:2000@6000 p6:2000@8000 p7:2000@10000 p3:2000@12000 "
         "p4:2000@14000",
         nullptr, {6},
         QStringList{"setTarget", "setAction"} + kReload + QStringList{"stop", "thumbnail", "upDateSelect"}},
        {"pictures past the end are appended", none,
         [](Project& p, LVTimeLineControl& c) {
             // 60000 ms is far beyond the 10000 ms strip; the picture goes to the end and leaves
             // no gap.
             auto d = p.drag(OVDragTypeVideo, {"p5"});
             return c.OVTA_Delegate_EndDragIn(LVTime(60000), 0, d.get(), nullptr);
         },
         true, "p0:2000@0 p1:2000@2000 p2:2000@4000 p3:2000@6000 p4:2000@8000 p5:2000@10000", nullptr, {},
         QStringList{"setTarget", "setAction"} + kReload + QStringList{"stop", "thumbnail", "upDateSelect"}},
        {"music of 30 s and 45 s at 10 s", none,
         [](Project& p, LVTimeLineControl& c) {
             // Clips dropped together are laid end to end: the first runs from 10000 ms for 30000
             // ms, so the second begins at 40000 ms.
             auto d = p.drag(OVDragTypeAudio, {"m30", "m45"});
             return c.OVTA_Delegate_EndDragIn(LVTime(10000), 1, d.get(), nullptr);
         },
         true, nullptr, "m30:10000:30000 m45:40000:45000", {},
         QStringList{"setTarget", "setAction"} + kReload + QStringList{"stop", "upDateSelect"}},
        {"music at 0 inserts nothing", none,
         [](Project& p, LVTimeLineControl& c) {
             // The drop is refused, yet the preview's target and action are set first, which is
             // why the log isn't empty although the answer is false.
             auto d = p.drag(OVDragTypeAudio, {"m30"});
             return c.OVTA_Delegate_EndDragIn(LVTime(0), 1, d.get(), nullptr);
         },
         false, nullptr, "", {}, {"setTarget", "setAction"}},
        {"a transition on slide 1", none,
         [](Project& p, LVTimeLineControl& c) {
             // 2500 ms falls on slide 1. The transition adds its own 1000 ms after the picture, so
             // slide 2 moves from 4000 to 5000 ms, and the seek to 40000000 ticks lands at 4000
             // ms, where the transition begins.
             auto d = p.drag(OVDragTypeEffects, {"1001"});
             return c.OVTA_Delegate_EndDragIn(LVTime(2500), 0, d.get(), nullptr);
         },
         true, "p0:2000@0 p1:2000@2000+1001:1000 p2:2000@5000 p3:2000@7000 p4:2000@9000", nullptr, {},
         QStringList{"setTarget", "setAction"} + kReload +
             QStringList{"pause", "seekTime 40000000", "upDateSelect"}},
        {"picture end shortened by more than it has", none,
         [](Project&, LVTimeLineControl& c) {
             // The arguments are the amount, true to lengthen or false to shorten, 1 for the end
             // or 0 for the start, the item index, and the track type, 0 for video. Taking 2500 ms
             // from a 2000 ms picture stops at 100 ms, and the following slides close up, slide 2
             // to 2100 ms.
             return c.OVTA_Delegate_ItemCutTime(LVTime(2500), false, 1, 1, 0, nullptr);
         },
         true, "p0:2000@0 p1:100@2000 p2:2000@2100 p3:2000@4100 p4:2000@6100", nullptr, {}, {}},
        {"picture end lengthened", none,
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_ItemCutTime(LVTime(500), true, 1, 0, 0, nullptr); },
         true, "p0:2500@0 p1:2000@2500 p2:2000@4500 p3:2000@6500 p4:2000@8500", nullptr, {}, {}},
        {"music start shortened by more than it has",
         [](Project& p, LVTimeLineControl&) { addMusicClip(p, "m7", 1000, 3000, 10000000, 40000000); },
         [](Project&, LVTimeLineControl& c) {
             // Trimming the start keeps the end in place. The clip ends at 4000 ms and can't
             // become shorter than 100 ms, so the start stops at 3900 ms.
             return c.OVTA_Delegate_ItemCutTime(LVTime(5000), false, 0, 0, 1, nullptr);
         },
         true, nullptr, "m7:3900:100", {}, {}},
        {"music end shortened by more than it has",
         [](Project& p, LVTimeLineControl&) { addMusicClip(p, "m7", 1000, 3000, 10000000, 40000000); },
         [](Project&, LVTimeLineControl& c) {
             // The same amount taken from the end leaves the start at 1000 ms and only the
             // duration falls to 100 ms.
             return c.OVTA_Delegate_ItemCutTime(LVTime(5000), false, 1, 0, 1, nullptr);
         },
         true, nullptr, "m7:1000:100", {}, {}},
        {"music end lengthened past the source",
         [](Project& p, LVTimeLineControl&) { addMusicClip(p, "m7", 1000, 3000, 10000000, 40000000); },
         [](Project&, LVTimeLineControl& c) {
             // The sound lasts 7000 ms and the cut begins 1000 ms into it, so 6000 ms is all that
             // can be played, although 3000 plus 9000 was asked for.
             return c.OVTA_Delegate_ItemCutTime(LVTime(9000), true, 1, 0, 1, nullptr);
         },
         true, nullptr, "m7:1000:6000", {}, {}},
        {"music start lengthened past the source start",
         [](Project& p, LVTimeLineControl&) { addMusicClip(p, "m7", 5000, 3000, 10000000, 40000000); },
         [](Project&, LVTimeLineControl& c) {
             // Only 1000 ms of sound lie before the cut start, so the start moves from 5000 to
             // 4000 ms and the clip grows by those 1000 ms, not by 4000.
             return c.OVTA_Delegate_ItemCutTime(LVTime(4000), true, 0, 0, 1, nullptr);
         },
         true, nullptr, "m7:4000:4000", {}, {}},
        {"music start lengthened before 0",
         [](Project& p, LVTimeLineControl&) { addMusicClip(p, "m7", 500, 3000, 10000000, 40000000); },
         [](Project&, LVTimeLineControl& c) {
             // Here the timeline is the tighter limit: the sound could give 1000 ms and 800 are
             // asked for, but the clip starts at 500 ms and stops at 0, which makes 3500 ms.
             return c.OVTA_Delegate_ItemCutTime(LVTime(800), true, 0, 0, 1, nullptr);
         },
         true, nullptr, "m7:0:3500", {}, {}},
        {"cut end to the end, start shortened by 500 ms",
         [](Project& p, LVTimeLineControl&) { addMusicClip(p, "m7", 1000, 7000, 0, -1); },
         [](Project&, LVTimeLineControl& c) {
             // The open cut end must not be taken for a position when the length is worked out:
             // the start moves by 500 ms and 6500 of the 7000 ms remain.
             return c.OVTA_Delegate_ItemCutTime(LVTime(500), false, 0, 0, 1, nullptr);
         },
         true, nullptr, "m7:1500:6500", {}, {}},
        {"music moved earlier past 0",
         [](Project& p, LVTimeLineControl&) { addMusicClip(p, "m7", 1000, 3000, 0, 30000000); },
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_AudioItemMove(0, LVTime(1500), false, nullptr); },
         true, nullptr, "m7:0:3000", {}, {}},
        {"music already at 0 moved earlier",
         [](Project& p, LVTimeLineControl&) { addMusicClip(p, "m7", 0, 3000, 0, 30000000); },
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_AudioItemMove(0, LVTime(1500), false, nullptr); },
         false, nullptr, "m7:0:3000", {}, {}},
        {"boundary right past the transition",
         [](Project& p, LVTimeLineControl&) {
             picture(p, 1)->setTransitionID("1001");
             picture(p, 1)->setTsKeepTime(LVTime(1000));
             // The setters change slide 1 only; the start times of the slides after it are worked
             // out again here, since the transition pushes them back by 1000 ms. Moving the
             // boundary then shares out the fixed 3000 ms of picture and transition: to the right
             // it stops with 2900 for the picture and 100 for the transition.
             p.show->resetVideoStartTime();
         },
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_VideoAdjust(LVTime(5000), true, 1, nullptr); },
         true, "p0:2000@0 p1:2900@2000+1001:100 p2:2000@5000 p3:2000@7000 p4:2000@9000", nullptr, {}, {}},
        {"boundary left past the slide",
         [](Project& p, LVTimeLineControl&) {
             picture(p, 1)->setTransitionID("1001");
             picture(p, 1)->setTsKeepTime(LVTime(1000));
             // In the other direction the picture keeps the 100 ms minimum and the transition
             // takes the remaining 2900. Slide 2 stays at 5000 ms in both rows.
             p.show->resetVideoStartTime();
         },
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_VideoAdjust(LVTime(5000), false, 1, nullptr); },
         true, "p0:2000@0 p1:100@2000+1001:2900 p2:2000@5000 p3:2000@7000 p4:2000@9000", nullptr, {}, {}},
        {"boundary of a slide without a transition", none,
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_VideoAdjust(LVTime(500), true, 1, nullptr); },
         false, "p0:2000@0 p1:2000@2000 p2:2000@4000 p3:2000@6000 p4:2000@8000", nullptr, {}, {}},
        {"reorder of 1 and 3 to 0",
         [](Project&, LVTimeLineControl& c) {
             // Slide 3 is selected before slide 1, yet the result has p1 ahead of p3: moved slides
             // keep their order on the strip, not the order of selection. Afterwards the selection
             // covers their new places, 0 and 1.
             c.OVTA_Delegate_ItemSingeSelect(3, 0, nullptr);
             // The selector is handed out as const, and the cast is the test's way to get a
             // selection of two slides without simulating key presses.
             const_cast<COVSelector&>(c.videoSelector()).addSelect(1);
         },
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_ItemChangeInsert(0, 0, nullptr); }, true,
         "p1:2000@0 p3:2000@2000 p0:2000@4000 p2:2000@6000 p4:2000@8000", nullptr, {0, 1},
         kReload + QStringList{"pause", "seekTime 0", "thumbnail"}},
        {"removal of the selection",
         [](Project&, LVTimeLineControl& c) { c.OVTA_Delegate_ItemSingeSelect(2, 0, nullptr); },
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_RemoveSelectItem(nullptr); }, true,
         "p0:2000@0 p1:2000@2000 p3:2000@4000 p4:2000@6000", nullptr, {}, kReload + QStringList{"stop", "thumbnail"}},
        {"removal with nothing selected", none,
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_RemoveSelectItem(nullptr); }, false,
         "p0:2000@0 p1:2000@2000 p2:2000@4000 p3:2000@6000 p4:2000@8000", nullptr, {}, {}},
        {"end of a picture trim", none,
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_itemCutEnd(2, 0, nullptr); }, true, nullptr,
         nullptr, {}, kReload + QStringList{"seekTime 40000000"}},
        {"end of a music move",
         [](Project& p, LVTimeLineControl&) { addMusicClip(p, "m7", 1000, 3000, 0, 30000000); },
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_itemMoveEnd(0, 1, nullptr); }, true, nullptr,
         nullptr, {}, kReload + QStringList{"seekTime 10000000"}},
        {"a seek to exactly the length", none,
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_WillSeekTime(LVTime(10000), nullptr); }, true,
         nullptr, nullptr, {},
         {"clearDecode", "setDecode", "upDateSelect", "setTarget", "setAction", "seekTime 100000000"}},
        {"a seek 1 ms past the length", none,
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_WillSeekTime(LVTime(10001), nullptr); }, false,
         nullptr, nullptr, {}, {"clearDecode", "setDecode", "upDateSelect", "setTarget", "setAction"}},
    };
    for (const Row& row : rows) {
        // A fresh project for each row keeps the rows independent, so they can be reordered or
        // removed freely. The two long sounds are added in each, though only one group of rows
        // drops them.
        Project p;
        p.fx.addMusic("m30", 30, 1000);
        p.fx.addMusic("m45", 45, 1000);
        LVTimeLineControl control(&p.host, nullptr, nullptr);
        row.setup(p, control);
        // The setup may have selected slides, which reaches the preview, so the log and the flag
        // are cleared between the setup and the action.
        p.host.preview.log.clear();
        p.host.manager.setNeedSave(false);
        EXPECT_EQ(row.act(p, control), row.result) << row.name;
        if (row.strip) {
            EXPECT_EQ(p.strip(), row.strip) << row.name;
        }
        if (row.musicTrack) {
            EXPECT_EQ(p.music(), row.musicTrack) << row.name;
        }
        EXPECT_EQ(control.videoSelector().allocArray(), row.selected) << row.name;
        EXPECT_EQ(p.host.preview.log, row.log) << row.name;
        const std::string name = row.name;
        // rfind with position 0 tests for a prefix. A successful edit must mark the project, while
        // finishing a drag and seeking must not; a refused action marks nothing either.
        const bool marks = row.result && name.rfind("end of", 0) != 0 && name.rfind("a seek", 0) != 0;
        EXPECT_EQ(p.host.manager.getNeedSave(), marks) << row.name;
    }
}

// Looks at the cut itself, not only at where the clip lies, because the two can drift apart: the
// span of the cut in ticks has to match the clip's duration in milliseconds times 10000.
TEST(LVTimeLineControl, MusicCutsStayConsistent)
{
    // The cut follows the start shortening of a clip that plays to the end.
    {
        Project p;
        addMusicClip(p, "m7", 1000, 7000, 0, -1);
        LVTimeLineControl control(&p.host, nullptr, nullptr);
        ASSERT_TRUE(control.OVTA_Delegate_ItemCutTime(LVTime(500), false, 0, 0, 1, nullptr));
        // 500 ms taken from the start are 5000000 ticks further into the sound, and the clip
        // begins 500 ms later, so what is heard at a given time stays the same.
        EXPECT_EQ(music(p, 0)->getMusicContext()->getCutStart(), 5000000);
        EXPECT_EQ(music(p, 0)->getBeginTime().getTime(), 1500);
    }
    // A clip whose resource is gone has no source length: no clamp, the cut stays a span of the duration.
    {
        Project p;
        // The id names no resource in the library, so there is no source length to limit the trim
        // by.
        addMusicClip(p, "gone", 1000, 3000, 10000000, 40000000);
        LVTimeLineControl control(&p.host, nullptr, nullptr);
        ASSERT_TRUE(control.OVTA_Delegate_ItemCutTime(LVTime(2000), true, 1, 0, 1, nullptr));
        const COVAudioEditContext* c = music(p, 0)->getMusicContext();
        // 3000 plus 2000 ms is granted in full.
        EXPECT_EQ(music(p, 0)->getKeepTime().getTime(), 5000);
        EXPECT_EQ(c->getCutEnd() - c->getCutStart(), 5000 * kMs);
        // Asks for more than the 5000 ms there are. The 100 ms minimum holds without a source
        // length too, and the cut must shrink along with the clip.
        ASSERT_TRUE(control.OVTA_Delegate_ItemCutTime(LVTime(9000), false, 0, 0, 1, nullptr));
        EXPECT_GE(c->getCutEnd() - c->getCutStart(), 100 * kMs);
        EXPECT_EQ(c->getCutEnd() - c->getCutStart(), music(p, 0)->getKeepTime().getTime() * kMs);
    }
    // A music resource without readable sound is skipped, not dereferenced.
    {
        Project p;
        CLVResource* broken = p.addUnreadableMusic();
        LVTimeLineControl control(&p.host, nullptr, nullptr);
        EXPECT_EQ(control.insertMusicSlide(broken, LVTime(1000)), nullptr);
        auto d = p.drag(OVDragTypeAudio, {"broken", "m5"});
        // One usable resource is enough for the drop to succeed. The skipped one takes up no time,
        // so m5 starts at the drop time of 1000 ms.
        EXPECT_TRUE(control.OVTA_Delegate_EndDragIn(LVTime(1000), 1, d.get(), nullptr));
        EXPECT_EQ(p.music(), "m5:1000:5000");
    }
}

TEST(LVTimeLineControl, TrackDataSelectionAndPlayHead)
{
    Project p;
    // Three kinds of transition id are prepared: the explicit empty one, one that can't be found,
    // and a real one. Only the last may produce an image further down.
    picture(p, 1)->setTransitionID(LV_EMPTY_EFFECT_ID);
    picture(p, 2)->setTransitionID("no such transition");
    picture(p, 3)->setTransitionID("1001");
    picture(p, 3)->setTsKeepTime(LVTime(1000));
    p.show->resetVideoStartTime();
    LVTimeLineControl control(&p.host, nullptr, nullptr);
    EXPECT_EQ(control.OVTA_Delegate_getTimeTrackCount(nullptr), 2); // no music: one empty lane
    EXPECT_EQ(control.OVTA_Delegate_getTimeTrackTypeForIndex(0, nullptr), 0);
    EXPECT_EQ(control.OVTA_Delegate_getTimeTrackTypeForIndex(2, nullptr), 1);
    EXPECT_EQ(control.OVTA_Delegate_getSourceCountForType(0, nullptr), 5);
    // On the track an item is as long as its picture and transition together, 2000 plus 1000 ms,
    // while the next call gives the picture's part alone. With one transition the whole show lasts
    // 11000 ms.
    EXPECT_EQ(control.OVTA_Delegate_getSourceKeepTimeByIndex(3, 0, nullptr).getTime(), 3000);
    EXPECT_EQ(control.OVTA_Delegate_getVideoKeepTimeByIndex(3, nullptr).getTime(), 2000);
    EXPECT_EQ(control.OVTA_Delegate_getSourceKeepTime(nullptr).getTime(), 11000);
    EXPECT_TRUE(control.OVTA_Delegate_getTransitionImageByIndex(1, nullptr).isNull());
    EXPECT_TRUE(control.OVTA_Delegate_getTransitionImageByIndex(2, nullptr).isNull());
    EXPECT_FALSE(control.OVTA_Delegate_getTransitionImageByIndex(3, nullptr).isNull());
    EXPECT_TRUE(control.OVTA_Delegate_getSourceImageByIndex(0, 1, nullptr).isNull());

    // Pictures: the service's placeholder, then the thumbnail.
    LVThumbnailService& service = LVThumbnailService::shared();
    EXPECT_TRUE(service.isPlaceholder(control.OVTA_Delegate_getSourceImageByIndex(0, 0, nullptr)));
    // Thumbnails are made in the background. Waiting for the service and then running the event
    // loop lets the finished picture arrive before the same question is asked again.
    service.waitForIdle();
    ovtest::processEvents();
    EXPECT_FALSE(service.isPlaceholder(control.OVTA_Delegate_getSourceImageByIndex(0, 0, nullptr)));

    // Selecting while another source is loaded loads this slideshow first.
    int other = 0;
    // The address of a local int serves only as a decoder pointer that differs from this
    // slideshow; nothing may call through it.
    p.host.preview.decode = reinterpret_cast<IOVDecoderInterface*>(&other);
    EXPECT_TRUE(control.OVTA_Delegate_ItemSingeSelect(2, 0, nullptr));
    // The slideshow is loaded before the seek, since a seek sent earlier would go to the other
    // source. 40000000 ticks is 4000 ms, the start of slide 2.
    EXPECT_EQ(p.host.preview.log, (QStringList{"clearDecode", "setDecode", "setTarget", "setAction", "pause",
                                               "seekTime 40000000", "upDateSelect"}));
    EXPECT_TRUE(control.OVTA_Delegate_ItemIsSelect(2, 0, nullptr));
    // The same index on the audio track isn't selected, so the two tracks' selections are kept
    // apart.
    EXPECT_FALSE(control.OVTA_Delegate_ItemIsSelect(2, 1, nullptr));

    // The play head follows the preview only while it reports to this controller.
    p.host.preview.process = 12345678;
    // The preview's position is in ticks: 12345678 divided by 10000 gives 1234 ms, with the
    // remainder dropped.
    EXPECT_EQ(control.OVTA_Delegate_GetSeekTime(nullptr).getTime(), 1234);
    QObject someoneElse;
    p.host.preview.setTarget(&someoneElse);
    EXPECT_EQ(control.OVTA_Delegate_GetSeekTime(nullptr).getTime(), 0);
}

// Covers two states: a slideshow that exists but isn't selected, and none at all. Counts and
// lengths come back as 0, texts and images as null, indexes as -1 and edits as false, so the view
// can keep asking without checking first.
TEST(LVTimeLineControl, NoSelectedSlideshowAnswersEmpty)
{
    for (bool anySlideshow : {true, false}) {
        Project p(3, false);
        if (!anySlideshow)
            p.host.manager.clearSlideshow();
        LVTimeLineControl control(&p.host, nullptr, nullptr);
        auto d = p.drag(OVDragTypeVideo, {"p5"});
        EXPECT_EQ(control.OVTA_Delegate_getTimeTrackCount(nullptr), 0);
        EXPECT_EQ(control.OVTA_Delegate_getSourceCountForType(0, nullptr), 0);
        EXPECT_EQ(control.OVTA_Delegate_getSourceKeepTime(nullptr).getTime(), 0);
        EXPECT_TRUE(control.OVTA_Delegate_getSourceStringByIndex(0, 0, nullptr).isNull());
        EXPECT_TRUE(control.OVTA_Delegate_getSourceImageByIndex(0, 0, nullptr).isNull());
        EXPECT_EQ(control.OVTA_Delegate_getVideoIndexByTime(LVTime(10), nullptr), -1);
        EXPECT_EQ(control.getVideoSlideInsertIndexByTime(LVTime(10)), -1);
        EXPECT_FALSE(control.OVTA_Delegate_ItemSingeSelect(0, 0, nullptr));
        EXPECT_FALSE(control.OVTA_Delegate_WillSeekTime(LVTime(0), nullptr));
        EXPECT_FALSE(control.OVTA_Delegate_EndDragIn(LVTime(0), 0, d.get(), nullptr));
        EXPECT_FALSE(control.OVTA_Delegate_RemoveSelectItem(nullptr));
        EXPECT_FALSE(control.OVTA_Delegate_ItemCutTime(LVTime(10), true, 1, 0, 0, nullptr));
        EXPECT_FALSE(control.OVTA_Delegate_ItemDoubleClick(0, 0, nullptr));
        // Refused edits must not leave the project marked as changed.
        EXPECT_FALSE(p.host.manager.getNeedSave());
    }
}

TEST(LVTimeLineControl, DragsAndEditors)
{
    Project p;
    // The clip plays the whole sound, 0 to 7000 ms, so the cut the audio editor sets below is sure
    // to differ from it.
    addMusicClip(p, "m7", 1000, 7000, 0, 70000000);
    StubPhotoEditor photo;
    photo.show = p.show;
    OkAudioEditor audio;
    audio.cutStart = 20000000;
    audio.cutEnd = 60000000;
    LVTimeLineControl control(&p.host, &photo, &audio);
    auto pictures = p.drag(OVDragTypeVideo, {"p5"});
    auto effects = p.drag(OVDragTypeEffects, {"1001"});
    // The track type decides what may land: pictures are welcome on type 0 and refused on type 1.
    // A transition needs a slide beneath it, so it is taken at 2000 ms and refused at 60000 ms.
    EXPECT_TRUE(control.OVTA_Delegate_WillDragIn(LVTime(100), 0, pictures.get(), nullptr));
    EXPECT_FALSE(control.OVTA_Delegate_WillDragIn(LVTime(100), 1, pictures.get(), nullptr));
    EXPECT_TRUE(control.OVTA_Delegate_WillDragIn(LVTime(2000), 0, effects.get(), nullptr));
    // Depends on the call just before it: that drag carried a transition, and this query reports
    // on the latest drag.
    EXPECT_TRUE(control.OVTA_Delegate_curIsDragTransition(nullptr));
    EXPECT_FALSE(control.OVTA_Delegate_WillDragIn(LVTime(60000), 0, effects.get(), nullptr));
    QMimeData foreign;
    // The MIME type is the right one but the payload is just eight equal bytes, so judging by the
    // type alone isn't enough; both the hover and the drop have to refuse it.
    foreign.setData(OVDragTypeVideo, QByteArray(8, '\x01'));
    EXPECT_FALSE(control.OVTA_Delegate_WillDragIn(LVTime(100), 0, &foreign, nullptr));
    EXPECT_FALSE(control.OVTA_Delegate_EndDragIn(LVTime(100), 0, &foreign, nullptr));

    // The photo editor runs paused and guarded; then pause, seek, changed.
    p.host.preview.log.clear();
    EXPECT_TRUE(control.OVTA_Delegate_ItemDoubleClick(1, 0, nullptr));
    EXPECT_EQ(photo.runs, 1);
    EXPECT_TRUE(photo.guarded);
    // The first pause comes before the editor opens, the second with the seek after it has closed.
    // 20000000 ticks is 2000 ms, the start of slide 1.
    EXPECT_EQ(p.host.preview.log, (QStringList{"pause", "pause", "seekTime 20000000"}));

    // A music double click with OK sets the clip's duration to the new cut.
    p.host.preview.log.clear();
    EXPECT_TRUE(control.OVTA_Delegate_ItemDoubleClick(0, 1, nullptr));
    // The cut runs from 2000 to 6000 ms of the sound, so the clip's duration becomes 4000 ms.
    EXPECT_EQ(music(p, 0)->getKeepTime().getTime(), 4000);
    // Unlike a picture edit, a changed cut alters the length of the clip, so the preview is
    // reloaded; it then seeks to the clip's start at 1000 ms.
    EXPECT_EQ(p.host.preview.log, QStringList{"pause"} + kReload + QStringList{"seekTime 10000000"});
    EXPECT_TRUE(p.host.manager.getNeedSave());
}

TEST(LVTimeLineControl, ThumbnailColourSlideRemovedUnfixesTheThumbnail)
{
    Project p(2);
    p.addColourThumbnail();
    LVTimeLineControl control(&p.host, nullptr, nullptr);
    // The colour slide that serves as the thumbnail comes after the two pictures, at index 2. Once
    // it is removed, the thumbnail may no longer be held fixed to it.
    control.OVTA_Delegate_ItemSingeSelect(2, 0, nullptr);
    EXPECT_TRUE(control.OVTA_Delegate_RemoveSelectItem(nullptr));
    EXPECT_FALSE(p.show->getThumbnailIsFixity());
    EXPECT_EQ(p.show->getSlideCountByTrackType(LV_TRACK_VIDEO), 2);
}

// The answer and the need-save mark are independent: a trim of a picture's start is accepted with
// true although nothing moves, and must leave the project saved. Each row states both, and the
// mark is held against a real comparison of the project before and after.
TEST(LVTimeLineControl, AnEditThatChangesNothingLeavesTheProjectSaved)
{
    struct Case {
        const char* name;
        std::function<void(Project&, LVTimeLineControl&)> setup;
        std::function<bool(Project&, LVTimeLineControl&)> act;
        bool answer;
        bool changes; // the document differs afterwards, and only then is the project marked
    };
    auto none = [](Project&, LVTimeLineControl&) {};
    // Declared ahead of the table because one row's action captures it by reference; the photo
    // editor built in the loop reads the same variable through a pointer.
    bool flipOnEdit = false; // the photo editor below adds a flip
    auto withTransition = [](int64_t ms) {
        // The duration is captured by value, since the parameter of the outer lambda no longer
        // exists when the returned setup runs.
        return [ms](Project& p, LVTimeLineControl&) {
            picture(p, 1)->setTransitionID("1001");
            picture(p, 1)->setTsKeepTime(LVTime(ms));
            p.show->resetVideoStartTime();
        };
    };
    const Case cases[] = {
        {"a picture's start trimmed later", none,
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_ItemCutTime(LVTime(500), false, 0, 1, 0, nullptr); },
         true, false},
        {"a picture's start trimmed earlier", none,
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_ItemCutTime(LVTime(500), true, 0, 1, 0, nullptr); },
         true, false},
        {"a 100 ms picture's end shortened",
         [](Project& p, LVTimeLineControl&) {
             // 100 ms is the shortest a picture may be, so the attempt to take off another 50 ms
             // leaves it unchanged.
             picture(p, 1)->setKeepTime(LVTime(100));
             p.show->resetVideoStartTime();
         },
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_ItemCutTime(LVTime(50), false, 1, 1, 0, nullptr); },
         true, false},
        {"a picture's end lengthened", none,
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_ItemCutTime(LVTime(50), true, 1, 1, 0, nullptr); },
         true, true},
        {"music start lengthened at the source's start",
         [](Project& p, LVTimeLineControl&) { addMusicClip(p, "m7", 1000, 3000, 0, 30000000); },
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_ItemCutTime(LVTime(500), true, 0, 0, 1, nullptr); },
         false, false},
        {"music start lengthened at 0",
         [](Project& p, LVTimeLineControl&) { addMusicClip(p, "m7", 0, 3000, 10000000, 40000000); },
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_ItemCutTime(LVTime(500), true, 0, 0, 1, nullptr); },
         false, false},
        {"music end lengthened at the source's end",
         [](Project& p, LVTimeLineControl&) { addMusicClip(p, "m7", 1000, 7000, 0, 70000000); },
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_ItemCutTime(LVTime(500), true, 1, 0, 1, nullptr); },
         false, false},
        {"music already at 0 moved earlier",
         [](Project& p, LVTimeLineControl&) { addMusicClip(p, "m7", 0, 3000, 0, 30000000); },
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_AudioItemMove(0, LVTime(500), false, nullptr); },
         false, false},
        {"a 100 ms transition's start moved later", withTransition(100),
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_VideoAdjust(LVTime(500), true, 1, nullptr); },
         false, false},
        {"a transition dropped on the slide that has it", withTransition(1000),
         [](Project& p, LVTimeLineControl& c) {
             // The slide already has this very transition, so the drop is refused; the next row
             // drops a different id on it and counts as a change.
             auto d = p.drag(OVDragTypeEffects, {"1001"});
             return c.OVTA_Delegate_EndDragIn(LVTime(2500), 0, d.get(), nullptr);
         },
         false, false},
        {"another transition dropped on it", withTransition(1000),
         [](Project& p, LVTimeLineControl& c) {
             auto d = p.drag(OVDragTypeEffects, {"1002"});
             return c.OVTA_Delegate_EndDragIn(LVTime(2500), 0, d.get(), nullptr);
         },
         true, true},
        {"a slide moved to where it is",
         [](Project&, LVTimeLineControl& c) { c.OVTA_Delegate_ItemSingeSelect(2, 0, nullptr); },
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_ItemChangeInsert(3, 0, nullptr); }, true, false},
        {"a seek", none, [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_WillSeekTime(LVTime(3000), nullptr); },
         true, false},
        {"the photo editor closed without a change", none,
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_ItemDoubleClick(1, 0, nullptr); }, true, false},
        {"the photo editor closed after a flip", none,
         [&flipOnEdit](Project&, LVTimeLineControl& c) {
             // Raised in the action and not in the setup, just before the double click that makes
             // the editor read it.
             flipOnEdit = true;
             return c.OVTA_Delegate_ItemDoubleClick(1, 0, nullptr);
         },
         true, true},
        {"the clip editor closed on the cut it had",
         [](Project& p, LVTimeLineControl&) { addMusicClip(p, "m7", 1000, 3000, 10000000, 40000000); },
         [](Project&, LVTimeLineControl& c) { return c.OVTA_Delegate_ItemDoubleClick(0, 1, nullptr); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        flipOnEdit = false;
        struct FlippingEditor : ILVPhotoEditor {
            // A local class can't use the variables of the function around it, so the flag is
            // passed in as a pointer.
            bool* flip = nullptr;
            void startWithImage(const QImage&, CRetouvoContext* context) override
            {
                if (*flip) {
                    auto* order = new CRetouvoFlipOrder;
                    order->setFlipType(7);
                    context->push_backOrder(order);
                }
            }
        } photo;
        photo.flip = &flipOnEdit;
        OkAudioEditor audio; // gives the clip the cut of the rows that open it
        // Exactly the cut of the clip in the row that opens this editor, 1000 to 4000 ms. Other
        // values would turn that row into a real change.
        audio.cutStart = 10000000;
        audio.cutEnd = 40000000;
        LVTimeLineControl control(&p.host, &photo, &audio);
        c.setup(p, control);
        p.host.manager.setNeedSave(false);
        // Neither the strip nor the music text shows edits to a picture itself, so the number of
        // orders per slide is added: a flip on slide 1 turns 00000 into 01000. It assumes that the
        // video track holds pictures only; a row that adds a colour slide would get null from the
        // helper.
        auto orders = [&p] {
            std::string text;
            for (int i = 0; i < p.show->getSlideCountByTrackType(LV_TRACK_VIDEO); ++i)
                text += std::to_string(picture(p, i)->getImageContext()->getOrderCount());
            return text;
        };
        const std::string before = p.strip() + " | " + p.music() + " | " + orders();
        EXPECT_EQ(c.act(p, control), c.answer);
        const std::string after = p.strip() + " | " + p.music() + " | " + orders();
        // Checks the row's own claim first: if the comparison disagrees with the expected change,
        // the table is wrong or the edit is, and the flag check alone couldn't show which.
        EXPECT_EQ(after != before, c.changes) << before << " -> " << after;
        EXPECT_EQ(p.host.manager.getNeedSave(), c.changes);
    }
}
