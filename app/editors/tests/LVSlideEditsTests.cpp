// The edit layer on its own: the storyboard's and the timeline's edit cases,
// with what each leaves in the document (begin times included).
#include "COVSelector.h"
#include "EditorsHost.h"
#include "FileResource.h"
#include "LVEditGuard.h"
#include "LVMeasureLandings.h"
#include "LVSlideEdits.h"
#include "tests/CodecFixtures.h"

#include "OVCodecs/OVMediaHead.h"
#include "OVCodecs/OVSoundMeasure.h"
#include "OVUITestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using edtest::Project;
namespace E = LVSlideEdits;

// The strip reads id:duration@begin in ms, with +effect:duration behind a slide that has a
// transition. Each begin is the previous begin plus that slide's duration and transition, so
// p1:2000@2000+1001:1000 puts p2 at 5000.
const char* const kFive = "p0:2000@0 p1:2000@2000 p2:2000@4000 p3:2000@6000 p4:2000@8000";

// Keeps the order of the ids, which is the order in which the inserts lay the slides or clips on
// the track.
std::vector<CLVResource*> resources(Project& p, const std::vector<const char*>& ids)
{
    std::vector<CLVResource*> list;
    for (const char* id : ids)
        list.push_back(p.resource(id));
    return list;
}

// Writes the two fields on the slide itself, so the begin times behind it have to be laid out
// again here: 1000 ms on slide 1 moves p2 from 4000 to 5000.
void transitionOn1(Project& p, const char* id, int64_t ms)
{
    auto* s = E::pictureAt(p.show, 1);
    s->setTransitionID(id);
    s->setTsKeepTime(LVTime(ms));
    p.show->resetVideoStartTime();
}

// One edit case: setup prepares a fresh project and selection, act runs the edit, and the
// remaining fields say what must be left. Acts whose edit returns nothing yield true through a
// comma expression, so their result says only that the call came back.
struct Row {
    const char* name;
    std::function<void(Project&, COVSelector&)> setup;
    std::function<bool(Project&, COVSelector&)> act;
    bool result;
    const char* strip;      // null: not checked
    // An empty string is a real expectation, that the track holds no clip; only null skips the
    // check.
    const char* musicTrack; // null: not checked
    // Compared in every row and in order, so an empty list demands that nothing is selected.
    std::vector<int> selected;
};

} // namespace

TEST(LVSlideEdits, EditsLeaveTheDocumentConsistent)
{
    auto none = [](Project&, COVSelector&) {};
    auto select = [](std::vector<int> indices) {
        // The indices are captured by value because the returned function runs long after the call
        // to select has ended. They are added in the order given, so select({3, 1}) picks slide 3
        // first.
        return [indices](Project&, COVSelector& s) {
            for (int i : indices)
                s.addSelect(i);
        };
    };
    // Begin and keep are in ms, the cuts in ticks, and a cut end of -1 plays to the end of the
    // source. An edit of the start moves the begin and the cut start together and leaves the
    // clip's end in place: m7(5000, 3000, 10000000, 40000000) lengthened by 4000 has only 1 s of
    // song before its cut, so it becomes 4000:4000 and still ends at 8000. At the other end, the 7
    // s source leaves 6000 ms behind a cut start of 1 s.
    auto m7 = [](int64_t begin, int64_t keep, int64_t cutStart, int64_t cutEnd) {
        return [=](Project& p, COVSelector&) { p.addMusicClip("m7", begin, keep, cutStart, cutEnd); };
    };
    // Several results come from a limit and not from the amount asked for. Shortening p1 by 2500
    // stops at 100 ms. Moving its transition boundary 5000 ms to the right shares the same 3000 ms
    // as 2900 for the slide and 100 for the transition, so p2 stays at 5000; to the left it
    // becomes 100 and 2900. Music keeps at least 100 ms too, and a move to before 0 stops at 0. A
    // refused edit returns false and leaves the track as it was.
    const std::vector<Row> rows = {
        // Pictures.
        {"three pictures at slot 2 of five", none,
         [](Project& p, COVSelector& s) { return E::insertPictures(p.show, resources(p, {"p5", "p6", "p7"}), 2, s) == 3; },
         true, "p0:2000@0 p1:2000@2000 p5:2000@4000 p6:2000@6000 p7:2000@8000 p2:2000@10000 p3:2000@12000 p4:2000@14000",
         nullptr, {}},
        {"the selection shifts behind inserted pictures", select({3}),
         [](Project& p, COVSelector& s) { return E::insertPictures(p.show, resources(p, {"p5", "p6"}), 2, s) == 2; },
         true, "p0:2000@0 p1:2000@2000 p5:2000@4000 p6:2000@6000 p2:2000@8000 p3:2000@10000 p4:2000@12000", nullptr,
         {5}},
        {"a slot past the end appends", none,
         [](Project& p, COVSelector& s) { return E::insertPictures(p.show, resources(p, {"p5"}), 9, s) == 1; }, true,
         "p0:2000@0 p1:2000@2000 p2:2000@4000 p3:2000@6000 p4:2000@8000 p5:2000@10000", nullptr, {}},
        {"a colour slide at the end", none,
         [](Project& p, COVSelector&) { return E::insertColour(p.show, QColor(1, 2, 3, 40), 5) != nullptr; }, true,
         nullptr, nullptr, {}},
        {"a colour slide past the end is refused", none,
         [](Project& p, COVSelector&) { return E::insertColour(p.show, Qt::red, 6) != nullptr; }, false, kFive,
         nullptr, {}},
        // Transitions and durations.
        {"a transition on slide 1", none, [](Project& p, COVSelector&) { return E::setTransition(p.show, 1, "1001"); },
         true, "p0:2000@0 p1:2000@2000+1001:1000 p2:2000@5000 p3:2000@7000 p4:2000@9000", nullptr, {}},
        {"the empty effect removes it", [](Project& p, COVSelector&) { transitionOn1(p, "1002", 1500); },
         [](Project& p, COVSelector&) { return E::setTransition(p.show, 1, LV_EMPTY_EFFECT_ID); }, true, kFive,
         nullptr, {}},
        {"a transition past the end", none,
         [](Project& p, COVSelector&) { return E::setTransition(p.show, 5, "1001"); }, false, kFive, nullptr, {}},
        {"a duration of 0 is refused", none,
         [](Project& p, COVSelector&) { return E::setSlideDuration(p.show, 2, 0); }, false, kFive, nullptr, {}},
        {"a new duration", none, [](Project& p, COVSelector&) { return E::setSlideDuration(p.show, 1, 3500); }, true,
         "p0:2000@0 p1:3500@2000 p2:2000@5500 p3:2000@7500 p4:2000@9500", nullptr, {}},
        {"a transition duration without a transition is refused", none,
         [](Project& p, COVSelector&) { return E::setTransitionDuration(p.show, 1, 800); }, false, kFive, nullptr, {}},
        {"a new transition duration", [](Project& p, COVSelector&) { transitionOn1(p, "1001", 1000); },
         [](Project& p, COVSelector&) { return E::setTransitionDuration(p.show, 1, 800); }, true,
         "p0:2000@0 p1:2000@2000+1001:800 p2:2000@4800 p3:2000@6800 p4:2000@8800", nullptr, {}},
        {"picture end shortened by more than it has", none,
         [](Project& p, COVSelector&) { return E::trimPicture(p.show, 1, 2500, false, 1); }, true,
         "p0:2000@0 p1:100@2000 p2:2000@2100 p3:2000@4100 p4:2000@6100", nullptr, {}},
        {"picture end lengthened", none,
         [](Project& p, COVSelector&) { return E::trimPicture(p.show, 0, 500, true, 1); }, true,
         "p0:2500@0 p1:2000@2500 p2:2000@4500 p3:2000@6500 p4:2000@8500", nullptr, {}},
        {"boundary right past the transition", [](Project& p, COVSelector&) { transitionOn1(p, "1001", 1000); },
         [](Project& p, COVSelector&) { return E::moveTransitionStart(p.show, 1, 5000, true); }, true,
         "p0:2000@0 p1:2900@2000+1001:100 p2:2000@5000 p3:2000@7000 p4:2000@9000", nullptr, {}},
        {"boundary left past the slide", [](Project& p, COVSelector&) { transitionOn1(p, "1001", 1000); },
         [](Project& p, COVSelector&) { return E::moveTransitionStart(p.show, 1, 5000, false); }, true,
         "p0:2000@0 p1:100@2000+1001:2900 p2:2000@5000 p3:2000@7000 p4:2000@9000", nullptr, {}},
        {"boundary of a slide without a transition", none,
         [](Project& p, COVSelector&) { return E::moveTransitionStart(p.show, 1, 500, true); }, false, kFive, nullptr,
         {}},
        // Reorder and removal.
        {"reorder of slide 1 to slot 4", select({1}),
         [](Project& p, COVSelector& s) { return LVMoveSelectedSlides(p.show, s, 4), true; }, true,
         "p0:2000@0 p2:2000@2000 p3:2000@4000 p1:2000@6000 p4:2000@8000", nullptr, {3}},
        {"reorder of slide 1 to slot 0", select({1}),
         [](Project& p, COVSelector& s) { return LVMoveSelectedSlides(p.show, s, 0), true; }, true,
         "p1:2000@0 p0:2000@2000 p2:2000@4000 p3:2000@6000 p4:2000@8000", nullptr, {0}},
        {"reorder of 3 and 1 to 0", select({3, 1}),
         [](Project& p, COVSelector& s) { return LVMoveSelectedSlides(p.show, s, 0), true; }, true,
         "p1:2000@0 p3:2000@2000 p0:2000@4000 p2:2000@6000 p4:2000@8000", nullptr, {0, 1}},
        {"removal keeps the selection on its item", select({3}),
         [](Project& p, COVSelector& s) { return E::removeSlide(p.show, 1, LV_TRACK_VIDEO, s); }, true,
         "p0:2000@0 p2:2000@2000 p3:2000@4000 p4:2000@6000", nullptr, {2}},
        {"removal of the selection", select({2}),
         [](Project& p, COVSelector& s) { return E::deleteSelection(p.show, LV_TRACK_VIDEO, s), true; }, true,
         "p0:2000@0 p1:2000@2000 p3:2000@4000 p4:2000@6000", nullptr, {}},
        {"removal with nothing selected", none,
         [](Project& p, COVSelector& s) { return E::deleteSelection(p.show, LV_TRACK_VIDEO, s), true; }, true, kFive,
         nullptr, {}},
        // Music.
        {"music of 30 s and 45 s at 10 s",
         [](Project& p, COVSelector&) {
             // Different lengths show that the second clip starts at the end of the first: 10000 +
             // 30000 = 40000.
             p.fx.addMusic("m30", 30, 1000);
             p.fx.addMusic("m45", 45, 1000);
         },
         [](Project& p, COVSelector&) { return E::insertMusicClips(p.show, resources(p, {"m30", "m45"}), LVTime(10000)) == 2; },
         true, nullptr, "m30:10000:30000 m45:40000:45000", {}},
        {"appended music follows the track's end", m7(1000, 3000, 0, 30000000),
         [](Project& p, COVSelector&) {
             // The insert time is the track's end before the insert, 1000 + 3000 = 4000, so m5
             // joins m7 without a gap.
             return E::insertMusicClips(p.show, resources(p, {"m5"}), p.show->getTrackKeepTime(LV_TRACK_AUDIO)) == 1;
         },
         true, nullptr, "m7:1000:3000 m5:4000:5000", {}},
        {"music start shortened by more than it has", m7(1000, 3000, 10000000, 40000000),
         [](Project& p, COVSelector&) { return E::cutMusic(p.show, 0, 5000, false, 0); }, true, nullptr,
         "m7:3900:100", {}},
        {"music end shortened by more than it has", m7(1000, 3000, 10000000, 40000000),
         [](Project& p, COVSelector&) { return E::cutMusic(p.show, 0, 5000, false, 1); }, true, nullptr,
         "m7:1000:100", {}},
        {"music end lengthened past the source", m7(1000, 3000, 10000000, 40000000),
         [](Project& p, COVSelector&) { return E::cutMusic(p.show, 0, 9000, true, 1); }, true, nullptr,
         "m7:1000:6000", {}},
        {"music start lengthened past the source start", m7(5000, 3000, 10000000, 40000000),
         [](Project& p, COVSelector&) { return E::cutMusic(p.show, 0, 4000, true, 0); }, true, nullptr,
         "m7:4000:4000", {}},
        {"music start lengthened before 0", m7(500, 3000, 10000000, 40000000),
         [](Project& p, COVSelector&) { return E::cutMusic(p.show, 0, 800, true, 0); }, true, nullptr, "m7:0:3500",
         {}},
        {"cut end to the end, start shortened by 500 ms", m7(1000, 7000, 0, -1),
         [](Project& p, COVSelector&) { return E::cutMusic(p.show, 0, 500, false, 0); }, true, nullptr,
         "m7:1500:6500", {}},
        {"music moved earlier past 0", m7(1000, 3000, 0, 30000000),
         [](Project& p, COVSelector&) { return E::moveMusic(p.show, 0, 1500, false); }, true, nullptr, "m7:0:3000",
         {}},
        {"music already at 0 moved earlier", m7(0, 3000, 0, 30000000),
         [](Project& p, COVSelector&) { return E::moveMusic(p.show, 0, 1500, false); }, false, nullptr, "m7:0:3000",
         {}},
        {"music moved later", m7(1000, 3000, 0, 30000000),
         [](Project& p, COVSelector&) { return E::moveMusic(p.show, 0, 1500, true); }, true, nullptr, "m7:2500:3000",
         {}},
        {"the clip editor's cut of 2 s .. 6 s", m7(1000, 7000, 20000000, 60000000),
         [](Project& p, COVSelector&) { return E::takeMusicCut(p.show, 0), true; }, true, nullptr, "m7:1000:4000", {}},
        {"removal of a music clip", m7(1000, 3000, 0, 30000000),
         [](Project& p, COVSelector& s) { return E::removeSlide(p.show, 0, LV_TRACK_AUDIO, s); }, true, kFive, "",
         {}},
    };
    for (const Row& row : rows) {
        // A new project and selection for each row, so no row depends on what an earlier one left
        // behind.
        Project p;
        COVSelector selection;
        row.setup(p, selection);
        // EXPECT and not ASSERT, so that one failing row does not hide the results of those after
        // it; the row's name goes with each message.
        EXPECT_EQ(row.act(p, selection), row.result) << row.name;
        if (row.strip) {
            EXPECT_EQ(p.strip(), row.strip) << row.name;
        }
        if (row.musicTrack) {
            EXPECT_EQ(p.music(), row.musicTrack) << row.name;
        }
        // Checked for the music and refused edits as well, which catches an edit that disturbs a
        // selection it has no business with.
        EXPECT_EQ(selection.allocArray(), row.selected) << row.name;
        // An edit has to give its guard back on the refusing paths too, or the show would stay
        // held after it.
        EXPECT_EQ(LVEditGuard::heldCount(), 0) << row.name;
    }
}

TEST(LVSlideEdits, DefaultsAndRefusals)
{
    Project p(2);
    COVSelector selection;
    // Slot 1 of two pictures, so the track becomes p0, the colour, p1.
    CLVColorSlide* colour = E::insertColour(p.show, QColor(1, 2, 3, 40), 1);
    ASSERT_NE(colour, nullptr);
    // The alpha of 40 is dropped: a QColor built from three values is opaque.
    EXPECT_EQ(colour->getColor(), QColor(1, 2, 3));
    EXPECT_EQ(colour->getKeepTime().getTime(), E::kPictureMs);
    // Slide 2 is now p1, which starts after p0 and the colour slide; the sum holds because the
    // project's pictures last kPictureMs as well.
    EXPECT_EQ(E::beginMs(p.show, 2, LV_TRACK_VIDEO), 2 * E::kPictureMs);
    // Three slides end at index 2, so 3 is the first index without a slide. The answer is -1
    // because 0 is a valid begin time; the empty audio track below gives the same.
    EXPECT_EQ(E::beginMs(p.show, 3, LV_TRACK_VIDEO), -1);
    EXPECT_EQ(E::beginMs(p.show, 0, LV_TRACK_AUDIO), -1);

    // Nothing happens on a missing slideshow, slide or resource.
    EXPECT_EQ(E::insertPicture(nullptr, p.resource("p5"), 0, selection), nullptr);
    EXPECT_EQ(E::insertPictures(nullptr, resources(p, {"p5"}), 0, selection), 0);
    // A default QColor is invalid and is refused, although slot 0 exists.
    EXPECT_EQ(E::insertColour(p.show, QColor(), 0), nullptr);
    EXPECT_EQ(E::insertMusic(p.show, nullptr, LVTime(0)), nullptr);
    EXPECT_FALSE(E::setTransition(nullptr, 0, "1001"));
    EXPECT_FALSE(E::setTransition(p.show, 0, nullptr));
    EXPECT_FALSE(E::trimPicture(p.show, 7, 100, true, 1));
    // The audio track is still empty, so index 0 names no clip for the music edits here.
    EXPECT_FALSE(E::cutMusic(p.show, 0, 100, true, 1));
    EXPECT_FALSE(E::moveMusic(p.show, 0, 100, true));
    // There is no result to compare; the point is that the call returns on an empty track.
    E::takeMusicCut(p.show, 0);
    EXPECT_FALSE(E::removeSlide(nullptr, 0, LV_TRACK_VIDEO, selection));
    EXPECT_EQ(LVEditGuard::heldCount(), 0);
}

TEST(LVSlideEdits, MusicCutsStayConsistent)
{
    // The cut follows the start shortening of a clip that plays to the end.
    {
        Project p;
        p.addMusicClip("m7", 1000, 7000, 0, -1);
        // Shortening the start by 500 ms has to advance both the begin, from 1000 to 1500, and the
        // cut start, from 0 to 5000000 ticks. If only the begin moved, the clip would play the
        // song from the wrong place.
        ASSERT_TRUE(E::cutMusic(p.show, 0, 500, false, 0));
        EXPECT_EQ(E::musicAt(p.show, 0)->getMusicContext()->getCutStart(), 5000000);
        EXPECT_EQ(E::musicAt(p.show, 0)->getBeginTime().getTime(), 1500);
    }
    // A clip whose resource is gone has no source length: no clamp, the cut stays a span of the duration.
    {
        Project p;
        p.addMusicClip("gone", 1000, 3000, 10000000, 40000000);
        // With no source length to stop at, the 3000 ms clip grows by the full 2000 to 5000, and
        // its cut must grow by the same span.
        ASSERT_TRUE(E::cutMusic(p.show, 0, 2000, true, 1));
        const CLVMusicSlide* clip = E::musicAt(p.show, 0);
        // This pointer is kept over the second cut below, whose checks read the changed cut
        // through it.
        const COVAudioEditContext* c = clip->getMusicContext();
        EXPECT_EQ(clip->getKeepTime().getTime(), 5000);
        EXPECT_EQ(c->getCutEnd() - c->getCutStart(), LVTime::msToTicks(5000));
        // Asks for more than the 5000 ms there are, so the 100 ms minimum applies here even
        // without a source length.
        ASSERT_TRUE(E::cutMusic(p.show, 0, 9000, false, 0));
        EXPECT_GE(c->getCutEnd() - c->getCutStart(), LVTime::msToTicks(100));
        EXPECT_EQ(c->getCutEnd() - c->getCutStart(), LVTime::msToTicks(clip->getKeepTime().getTime()));
    }
    // A music resource without readable sound is passed over, not dereferenced, with a log line.
    {
        Project p;
        CLVResource* broken = p.addUnreadableMusic();
        EXPECT_EQ(E::insertMusic(p.show, broken, LVTime(1000)), nullptr);
        // The broken song takes no room on the track: m5 lands at 1000, the time asked for, and
        // the count covers only the clip that was placed.
        EXPECT_EQ(E::insertMusicClips(p.show, resources(p, {"broken", "m5"}), LVTime(1000)), 1);
        EXPECT_EQ(p.music(), "m5:1000:5000");
    }
}

namespace {

// A CBR MP3 cut in half after its header was written, as a broken download
// leaves it: the header's frame count says 6.03 s, its sound lasts 2.95 s.
bool cutDownload(const std::string& path)
{
    // The complete song is written under a second name, so that path itself only ever holds the
    // cut one.
    const std::string whole = path + ".whole.mp3";
    if (!codecfix::ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=6:r=44100", "-ac", "2", "-c:a", "libmp3lame", "-b:a",
                           "128k"},
                          whole))
        return false;
    QFile in(QString::fromStdString(whole));
    QFile out(QString::fromStdString(path));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    // At a constant bit rate half the bytes hold about half the sound, while the header at the
    // front still counts the frames of the whole song.
    const QByteArray bytes = in.readAll();
    // A short write counts as a failure, since the tests rely on the length that remains. The file
    // is closed when out goes out of scope, before the caller uses the path.
    return out.write(bytes.left(bytes.size() / 2)) == bytes.size() / 2;
}

// Two audio streams of 3 s and 5 s: the file's head tells which one plays.
bool twoStreams(const std::string& path)
{
    // Both inputs are mapped as separate streams of one file and are not mixed, so the file has
    // two sound lengths and the measure alone cannot tell which applies.
    return codecfix::ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=3:r=44100", "-f", "lavfi", "-i",
                             "sine=f=660:d=5:r=44100", "-map", "0:a", "-map", "1:a", "-c:a", "flac"},
                            path);
}

// Runs the main loop until no clip of the show waits: the landings come as
// posted events once the codec library's threads have settled.
bool settled(CLVSlideshow* show)
{
    // The holds must be released before this is called, as the two waits need the readers to
    // finish. Only then is the event loop run, for up to 60 s, to deliver the landings; false
    // means that a clip was still waiting at the end.
    OVWaitForMediaHeads();
    OVWaitForSoundMeasures();
    return ovtest::waitUntil([show] { return !show->musicAwaitsMeasure(); }, 60000);
}

} // namespace

// A clip placed before its song's measure (or head) came holds the
// container's length, or a 1 s stand-in; the model brings it within the
// sound when the measure lands, by itself (the views only redraw): an end
// left as placed becomes the sound's end, a trimmed end stays inside the
// sound or is pulled back to its end, a start trim stays, clips that stood
// end to end with it stay joined, and a project saved meanwhile takes the
// same when opened again. The songs: a cut download whose header over-states
// (6.03 s for 2.95 s), a VBR MP3 without a header that under-states (4.5 s
// for 12 s), a song of two streams.
TEST(LVSlideEdits, ClipsWaitingForTheirMeasureComeWithinTheirSound)
{
    enum Song { Cut, Vbr, TwoStreams };
    // One song and one way of editing it while it waits. The loop below writes the file, sets the
    // holds, places the clip, reopens the project if asked, releases the holds and compares the
    // settled track with expected.
    struct Case {
        const char* name;
        Song song;
        bool headFirst;    // the head is read before the drop (else it is held too)
        bool measureFirst; // the measure lands before the drop, the head after
        // Places the song (and m5) at 1000 ms, then edits meanwhile.
        std::function<void(Project&, CLVResource* song)> place;
        bool reopen; // saved and opened again before the measure lands
        // The music track once settled, from the placed length P and the sound S (ms).
        std::function<std::string(int64_t P, int64_t S)> expected;
    };
    // A failed ASSERT in these lambdas leaves only the lambda, and the case goes on to its own
    // checks.
    const auto oneDrop = [](Project& p, CLVResource* song) {
        ASSERT_EQ(E::insertMusicClips(p.show, {song, p.resource("m5")}, LVTime(1000)), 2);
    };
    const auto alone = [](Project& p, CLVResource* song) {
        ASSERT_NE(E::insertMusic(p.show, song, LVTime(1000)), nullptr);
    };
    // The neighbour follows the corrected end: a sound of 2950 ms gives song:1000:2950 and m5 at
    // 3950.
    const auto joined = [](int64_t, int64_t S) {
        return "song:1000:" + std::to_string(S) + " m5:" + std::to_string(1000 + S) + ":5000";
    };
    const Case cases[] = {
        {"over-stated, left as placed, joined in one drop", Cut, true, false, oneDrop, false, joined},
        {"over-stated, end trimmed past the sound", Cut, true, false,
         [&](Project& p, CLVResource* song) {
             oneDrop(p, song);
             // The trim takes about 6030 ms down to 5530, still beyond the 2950 ms of sound, so
             // the end is pulled back to the sound's end. It also opened a gap before m5, which
             // therefore stays at 1000 + P.
             ASSERT_TRUE(E::cutMusic(p.show, 0, 500, false, 1));
         },
         false,
         [](int64_t P, int64_t S) {
             return "song:1000:" + std::to_string(S) + " m5:" + std::to_string(1000 + P) + ":5000";
         }},
        {"over-stated, start trimmed", Cut, true, false,
         [&](Project& p, CLVResource* song) {
             oneDrop(p, song);
             // The start moves to 1500 and the cut begins 500 ms into the song, but the end is as
             // placed and still touches m5. The clip becomes S - 500 long and m5 follows it to
             // 1000 + S.
             ASSERT_TRUE(E::cutMusic(p.show, 0, 500, false, 0));
         },
         false,
         [](int64_t, int64_t S) {
             return "song:1500:" + std::to_string(S - 500) + " m5:" + std::to_string(1000 + S) + ":5000";
         }},
        {"under-stated, end trimmed inside the sound", Vbr, true, false,
         [&](Project& p, CLVResource* song) {
             oneDrop(p, song);
             // About 4500 ms trimmed to 4000 lies inside the 12 s of sound, so the landing has
             // nothing to correct and both clips stay.
             ASSERT_TRUE(E::cutMusic(p.show, 0, 500, false, 1));
         },
         false,
         [](int64_t P, int64_t) {
             return "song:1000:" + std::to_string(P - 500) + " m5:" + std::to_string(1000 + P) + ":5000";
         }},
        {"under-stated, moved off its neighbour", Vbr, true, false,
         [&](Project& p, CLVResource* song) {
             oneDrop(p, song);
             // The song now starts at 2000 and its end no longer meets the start of m5 at 1000 +
             // P. It grows to its full sound without pushing m5 along.
             ASSERT_TRUE(E::moveMusic(p.show, 0, 1000, true));
         },
         false,
         [](int64_t P, int64_t S) {
             return "song:2000:" + std::to_string(S) + " m5:" + std::to_string(1000 + P) + ":5000";
         }},
        {"over-stated, end to end in two drops", Cut, true, false,
         [&](Project& p, CLVResource* song) {
             alone(p, song);
             // The second drop reads the track's end while the song still has its placed length,
             // so the clips touch at 1000 + P and count as joined although they came separately.
             ASSERT_NE(E::insertMusic(p.show, p.resource("m5"), p.show->getTrackKeepTime(LV_TRACK_AUDIO)), nullptr);
         },
         false, joined},
        {"over-stated, saved and reopened", Cut, true, false, oneDrop, true, joined},
        {"a stand-in before the head, saved and reopened", Vbr, false, false, alone, true,
         [](int64_t, int64_t S) { return "song:1000:" + std::to_string(S); }},
        {"two streams, the measure before the head", TwoStreams, false, true, alone, false,
         [](int64_t, int64_t S) { return "song:1000:" + std::to_string(S); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p(1);
        // The number gives each case its own file name: heads and measures are looked up by path,
        // and one known from an earlier case would leave nothing to wait for.
        const std::string path =
            p.fx.folder + "/song" + std::to_string(n++) + (c.song == TwoStreams ? ".mka" : ".mp3");
        ASSERT_TRUE(c.song == Cut ? cutDownload(path) : c.song == Vbr ? codecfix::vbrWithoutHeader(path)
                                                                       : twoStreams(path));
        if (c.measureFirst) {
            // Measured directly, before the holds are set, so that the clip waits only for the
            // head that tells which stream plays.
            ASSERT_TRUE(OVMeasureSound(path.c_str()).valid);
        }
        // Let go however the row ends: a later wait for the measures must not hang.
        struct Release {
            // A failed ASSERT returns from the test, and a destructor covers those exits too.
            // Declared after p, it runs before the project is destroyed.
            ~Release()
            {
                OVHoldSoundMeasures(false);
                OVHoldMediaHeads(false);
            }
        } release;
        // Set before the resource is added, so that no background result can arrive by chance
        // before the clip is placed.
        OVHoldSoundMeasures(true);
        OVHoldMediaHeads(!c.headFirst);
        modeltest::addFileResource<CLVMusicRcContext>(p.fx.library, LV_RESOURCE_MUSIC, "song", path, "music");
        CLVResource* song = p.resource("song");
        ASSERT_NE(song->getResourceObject(), nullptr);
        if (c.headFirst) {
            OVWaitForMediaHeads();
            ASSERT_TRUE(OVKnownMediaHead(path.c_str()));
        }
        c.place(p, song);
        // The end given at placing, in ticks, is kept apart from the current cut. It still reads
        // about 6030 ms for the cut download after a trim, which is how the landing can tell an
        // untouched end from a trimmed one.
        const int64_t placed = E::musicAt(p.show, 0)->placedCutEnd();
        ASSERT_TRUE(E::musicAt(p.show, 0)->lengthAwaitsMeasure());
        if (c.song == Cut) {
            EXPECT_NEAR(LVTime::ticksToMs(placed), 6030, 30) << "what the header says";
        }
        if (!c.headFirst) {
            EXPECT_EQ(LVTime::ticksToMs(placed), 1000) << "the stand-in";
        }
        // Lets events posted by the edits run out before the track is recorded, so that later
        // differences come from the landing alone.
        ovtest::processEvents();
        const std::string before = p.music();
        // Cleared after the edits have set it, so the flag checked at the end speaks only of what
        // the landing did.
        p.host.manager.setNeedSave(false);

        CLVSlideshowManager reopened;
        reopened.setResourceLibrary(&p.fx.library);
        CLVSlideshow* show = p.show;
        CLVSlideshowManager* project = &p.host.manager;
        if (c.reopen) {
            const std::string document = p.fx.folder + "/waiting.lvk";
            ASSERT_TRUE(p.host.manager.saveToXml(document.c_str()));
            ASSERT_TRUE(reopened.loadOfXml(document.c_str()));
            // From here on the reopened document is the one under test, so its own show and
            // manager replace the project's.
            show = reopened.getSlideshowByIndex(0);
            project = &reopened;
            ASSERT_TRUE(show->musicAwaitsMeasure()) << "the document keeps the clip waiting";
            EXPECT_EQ(static_cast<CLVMusicSlide*>(show->getSlideByIndex(0, LV_TRACK_AUDIO))->placedCutEnd(), placed);
        }
        EXPECT_EQ(p.music(), before) << "nothing moves while the measure is held";
        OVHoldSoundMeasures(false);
        OVHoldMediaHeads(false);
        ASSERT_TRUE(settled(show));

        // The sound the clip plays, as its decoder says once it has the
        // file's head: one of the file's measured lengths.
        const int64_t sound = show->getAudioItemSourceTime(0);
        OVSoundMeasure measure;
        ASSERT_TRUE(OVKnownSound(path.c_str(), &measure));
        EXPECT_TRUE(std::any_of(measure.lengths.begin(), measure.lengths.end(),
                                [sound](const auto& s) { return s.second == sound; }));
        const int64_t P = LVTime::ticksToMs(placed), S = LVTime::ticksToMs(sound);
        ASSERT_GT(std::abs(S - P), 500) << "the placed length should be off";
        if (c.song == Cut) {
            EXPECT_NEAR(S, 2950, 30);
        }
        const auto* clip = static_cast<CLVMusicSlide*>(show->getSlideByIndex(0, LV_TRACK_AUDIO));
        const COVAudioEditContext* cut = clip->getMusicContext();
        // Built from show and not taken from p.music(), because after a reopen the clips belong to
        // another document. The format has to match that of p.music(), as the two strings are
        // compared below.
        std::string music;
        for (int i = 0; i < show->getSlideCountByTrackType(LV_TRACK_AUDIO); ++i) {
            const CLVSlide* s = show->getSlideByIndex(i, LV_TRACK_AUDIO);
            music += (i ? " " : "") + std::string(s->getID()) + ":" + std::to_string(s->getBeginTime().getTime()) +
                     ":" + std::to_string(s->getKeepTime().getTime());
        }
        std::printf("[ within ] %s: placed %.3f s, sound %.3f s; track before \"%s\", after \"%s\"\n", c.name,
                    P / 1000.0, S / 1000.0, before.c_str(), music.c_str());
        EXPECT_EQ(music, c.expected(P, S));
        // Inside its sound, its duration that of its cut.
        EXPECT_LE(cut->getCutEnd(), sound);
        EXPECT_GE(cut->getCutStart(), 0);
        // The duration in ms and the cut in ticks are stored separately, so a landing that updated
        // only one of them would show here.
        EXPECT_EQ(clip->getKeepTime().getTime(), LVTime::ticksToMs(cut->getCutEnd() - cut->getCutStart()));
        // Marked unsaved when a clip moved, as after any edit.
        EXPECT_EQ(project->getNeedSave(), music != before);
        // The mark has to be gone from the saved form too, or the clip would wait again when the
        // document is opened.
        EXPECT_EQ(E::documentText(clip).find("awaits_measure"), std::string::npos);
    }
}

// A measure that lands while an edit holds the show (a modal clip editor
// runs the event loop inside its guard) changes nothing under the edit; the
// project follows it once the edit is over.
TEST(LVSlideEdits, AMeasureLandingDuringAnEditIsFollowedAfterIt)
{
    Project p(1);
    const std::string path = p.fx.folder + "/during.mp3";
    ASSERT_TRUE(codecfix::vbrWithoutHeader(path));
    struct Release {
        ~Release() { OVHoldSoundMeasures(false); }
    } release;
    OVHoldSoundMeasures(true);
    modeltest::addFileResource<CLVMusicRcContext>(p.fx.library, LV_RESOURCE_MUSIC, "during", path, "music");
    ASSERT_NE(p.resource("during")->getResourceObject(), nullptr);
    // Heads are not held in this test, so the clip gets the length from the container and only the
    // measure is outstanding.
    OVWaitForMediaHeads();
    ASSERT_NE(E::insertMusic(p.show, p.resource("during"), LVTime(1000)), nullptr);
    const std::string placed = p.music();
    {
        // Stands for the open edit; the closing brace of this block ends it.
        LVEditGuard edit(p.show);
        OVHoldSoundMeasures(false);
        OVWaitForSoundMeasures();
        // The watcher has handed the landing over once it waits for nothing.
        ASSERT_TRUE(ovtest::waitUntil([] { return LVMeasureLandings::shared().waitingCount() == 0; }, 60000));
        // A waiting count of 0 says only that the landing was handed over. Running the events
        // gives it the chance to reach the show while the guard is held, which is the moment being
        // tested.
        ovtest::processEvents();
        EXPECT_EQ(p.music(), placed) << "nothing changes under the edit";
        // The clip must go on waiting, otherwise the landing would be lost and not just put off.
        EXPECT_TRUE(p.show->musicAwaitsMeasure());
    }
    // The guard is gone, but the change still comes through the event loop, so it has to be waited
    // for.
    EXPECT_TRUE(ovtest::waitUntil([&] { return !p.show->musicAwaitsMeasure(); }, 60000));
    EXPECT_NE(p.music(), placed);
    EXPECT_TRUE(p.host.manager.getNeedSave());
}

// A song dropped before the head reader got to it (just imported) is placed
// with a stand-in length rather than refused, reading nothing of the file,
// and takes its sound's length once its measure lands.
TEST(LVSlideEdits, ASongPlacedBeforeItsHeadIsReadIsTakenAndFollowsItsSound)
{
    Project p(1);
    const std::string path = p.fx.folder + "/fresh.mp3";
    ASSERT_TRUE(codecfix::vbrWithoutHeader(path));
    OVHoldMediaHeads(true);
    OVHoldSoundMeasures(true);
    modeltest::addFileResource<CLVMusicRcContext>(p.fx.library, LV_RESOURCE_MUSIC, "fresh", path, "music");
    // Counted after the resource is added, so that the comparison covers the insert alone.
    const uint64_t opens = OVContainerOpenCount();
    // The result is kept and asserted only after both holds are released, since a failed ASSERT
    // here would return with them still set and block later waits.
    const int placed = E::insertMusicClips(p.show, resources(p, {"fresh"}), LVTime(1000));
    EXPECT_EQ(OVContainerOpenCount(), opens) << "the insert read nothing of the file";
    EXPECT_TRUE(p.show->musicAwaitsMeasure());
    OVHoldMediaHeads(false);
    OVHoldSoundMeasures(false);
    ASSERT_EQ(placed, 1);
    OVWaitForMediaHeads();
    OVWaitForSoundMeasures();
    OVSoundMeasure sound;
    ASSERT_TRUE(OVKnownSound(path.c_str(), &sound));
    // The first length will do for a song with a single stream; the file with two streams above
    // has to be searched.
    const int64_t soundTicks = sound.lengths.begin()->second;
    // Called directly and not left to the event loop, so the count of 1 shows that this call
    // itself brought the clip to its sound.
    EXPECT_EQ(p.show->followMeasuredMusic(), 1);
    EXPECT_FALSE(p.show->musicAwaitsMeasure());
    EXPECT_EQ(p.music(), "fresh:1000:" + std::to_string(LVTime::ticksToMs(soundTicks)));
    // The track text is rounded to ms, so the cut end is compared in ticks as well, where it must
    // match the measure exactly.
    EXPECT_EQ(E::musicAt(p.show, 0)->getMusicContext()->getCutEnd(), soundTicks);
    EXPECT_EQ(p.show->getAudioItemSourceTime(0), soundTicks);
}
