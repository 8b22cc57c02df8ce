/*
 * Checks three pieces of the timeline model by value: the time type with its limits, the slides'
 * times, transitions and IDs, and the rule that fits waiting clips to the length of their sound.
 * Setters that refuse a value return false, and the tests read the value back afterwards to see
 * what was kept. The clip rule changes a list of spans in place and returns how many it changed.
 */
#include "CLVColorSlide.h"
#include "CLVMusicSlide.h"
#include "CLVPictrueSlide.h"
#include "LVClipsWithinSound.h"
#include "LVTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LVTime, TotalsPartsAndRefusals)
{
    struct Case {
        int64_t total;
        int64_t h, m, s, ms;
    };
    // 3723004 is 1 x 3600000 + 2 x 60000 + 3 x 1000 + 4. The last case is 100 hours: hours do not
    // wrap at 24.
    const Case cases[] = {
        {0, 0, 0, 0, 0}, {999, 0, 0, 0, 999}, {3723004, 1, 2, 3, 4}, {86399999, 23, 59, 59, 999},
        {360000000, 100, 0, 0, 0},
    };
    for (const auto& c : cases) {
        LVTime t(c.total);
        EXPECT_EQ(t.getHour(), c.h) << c.total;
        EXPECT_EQ(t.getMinute(), c.m) << c.total;
        EXPECT_EQ(t.getSecond(), c.s) << c.total;
        EXPECT_EQ(t.getMsec(), c.ms) << c.total;
        EXPECT_EQ(t.getTime(), c.total);
    }
    // The constructor turns a negative total into 0, while setTime() and += refuse it and keep the
    // old value: 5000 - 6000 leaves 5000, not 0.
    EXPECT_EQ(LVTime(-1).getTime(), 0);
    LVTime t(5000);
    EXPECT_FALSE(t.setTime(-5));
    EXPECT_EQ(t.getTime(), 5000);
    t += -6000;
    EXPECT_EQ(t.getTime(), 5000);
    t += 250;
    EXPECT_EQ(t.getTime(), 5250);
    EXPECT_FALSE(t.setTime(1, 60, 0, 0)); // minute refused, others stored
    EXPECT_FALSE(t.setMsec(1000));
    // Ticks: 100 ns units, truncating toward zero.
    EXPECT_EQ(LVTime::msToTicks(2000), 20000000);
    EXPECT_EQ(LVTime::ticksToMs(400000), 40);
    // Less than one whole millisecond gives 0 on the negative side too; rounding down would give
    // -1.
    EXPECT_EQ(LVTime::ticksToMs(-9999), 0);
    EXPECT_EQ(LVTime::ticksToMs(-10000), -1);
}

TEST(Slides, TransitionRulesAndKeepTimes)
{
    CLVPictrueSlide s;
    EXPECT_EQ(s.getTransitionID(), nullptr);
    EXPECT_TRUE(s.setKeepTime(LVTime(2000)));
    EXPECT_FALSE(s.setKeepTime(LVTime(0)));
    EXPECT_EQ(s.getKeepTime().getTime(), 2000);
    // The slide's whole time is its keep time plus the transition's: 2000 alone here, 3000 once a
    // transition of 1000 is set.
    EXPECT_EQ(s.getSlideKeepTime().getTime(), 2000);
    EXPECT_FALSE(s.setTsBeginTime(LVTime(100))); // no transition ID yet
    s.setTransitionID("1003");
    EXPECT_TRUE(s.setTsKeepTime(LVTime(1000)));
    EXPECT_EQ(s.getSlideKeepTime().getTime(), 3000);
    s.setTransitionID(nullptr);
    // Clearing a transition leaves this text as the ID, not the null of a new slide, and sets the
    // transition's time back to 0.
    EXPECT_STREQ(s.getTransitionID(), "empty effect");
    EXPECT_EQ(s.getTsKeepTime().getTime(), 0);
    EXPECT_EQ(s.getSlideKeepTime().getTime(), 2000);
    EXPECT_FALSE(s.setTsKeepTime(LVTime(500)));
    // The begin time refused at the start is accepted now, as an ID is present again; the keep
    // time is still refused for the empty effect.
    EXPECT_TRUE(s.setTsBeginTime(LVTime(500)));

    CLVColorSlide a, b;
    // Colour slides share one fixed ID, so the ID cannot tell two of them apart.
    EXPECT_STREQ(a.getID(), b.getID());
    EXPECT_STREQ(a.getID(), "lv_color_resource_id");
    EXPECT_EQ(a.getType(), LV_RESOURCE_COLOR);
    EXPECT_TRUE(a.getColorImage().isNull());
    a.setColorComponents(1.0, 0.5, 0.0, 1.0);
    const QImage img = a.getColorImage();
    ASSERT_EQ(img.size(), QSize(720, 480));
    // 0.5 of 255 is 127.5 and comes out as 128.
    EXPECT_EQ(img.pixelColor(100, 100), QColor(255, 128, 0));

    CLVMusicSlide m;
    EXPECT_EQ(m.getType(), LV_RESOURCE_MUSIC);
    EXPECT_EQ(m.getID(), nullptr);
    EXPECT_EQ(m.getTrackIndex(), 0);
}

} // namespace

// The rule that brings waiting clips within their sound, on tracks the
// editors' tests do not reach: chains of joined clips where more than one
// waits, a shrinking clip in the middle, two clips ending at one time, a
// start trimmed past the sound. Times in ms, sounds and cuts in ticks.
TEST(LVClipsWithinSound, JoinedChainsMoveAsOne)
{
    const int64_t s = OV_TICKS_PER_MS;
    // A clip whose length is still provisional. A sound of 0 means that its length is not known
    // yet.
    const auto waiting = [s](int64_t begin, int64_t keep, int64_t sound) {
        return LVClipSpan{begin, keep, 0, keep * s, true, keep * s, sound * s};
    };
    const auto placed = [s](int64_t begin, int64_t keep) { return LVClipSpan{begin, keep, 0, keep * s, false, -1, 0}; };
    struct Case {
        const char* name;
        std::vector<LVClipSpan> clips;
        const char* after; // begin:keep per clip, in the clips' order
        int changed;
    };
    // In the first case the first clip grows from 1000 to its sound's 3000, so its end moves from
    // 2000 to 4000. The clip that began at the old end follows to 4000 and ends at 9000, where the
    // last one now begins and grows to 4000. The expected count includes clips that were just
    // moved.
    const Case cases[] = {
        {"a chain of three, the first and the last waiting",
         {waiting(1000, 1000, 3000), placed(2000, 5000), waiting(7000, 1000, 4000)}, "1000:3000 4000:5000 9000:4000", 3},
        {"the middle one shrinks", {placed(0, 2000), waiting(2000, 6034, 2950), placed(8034, 5000)},
         "0:2000 2000:2950 4950:5000", 2},
        {"its measure not known yet: nothing moves", {waiting(0, 1000, 0), placed(1000, 5000)}, "0:1000 1000:5000", 0},
        {"two ended at one time, the one that moved leads",
         {placed(0, 5000), waiting(1000, 4000, 6000), placed(5000, 1000)}, "0:5000 1000:6000 7000:1000", 2},
        {"clips in any order on the track", {placed(4000, 1000), waiting(1000, 3000, 2000)}, "3000:1000 1000:2000", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LVClipSpan> clips = c.clips;
        EXPECT_EQ(LVBringClipsWithinSound(clips), c.changed);
        std::string after;
        for (const LVClipSpan& clip : clips) {
            after += (after.empty() ? "" : " ") + std::to_string(clip.beginMs) + ":" + std::to_string(clip.keepMs);
            // The flag is cleared once the sound is known and stays while it is 0. The index comes
            // from the element's address, so the loop must go by reference.
            EXPECT_EQ(clip.waits, c.clips[&clip - clips.data()].waits && clip.sound == 0);
        }
        EXPECT_EQ(after, c.after);
    }
    // A start trimmed past the sound keeps the shortest clip at the sound's end.
    std::vector<LVClipSpan> late = {{1000, 2000, 4000 * s, 6000 * s, true, 6000 * s, 2950 * s}};
    EXPECT_EQ(LVBringClipsWithinSound(late), 1);
    // The cut of 4000 to 6000 lies wholly behind the sound's 2950. Its end is pulled back to 2950
    // and its start to 100 ms before that, while the clip's place on the track stays at 1000.
    EXPECT_EQ(late[0].cutStart, 2850 * s);
    EXPECT_EQ(late[0].cutEnd, 2950 * s);
    EXPECT_EQ(late[0].keepMs, 100);
    EXPECT_EQ(late[0].beginMs, 1000);
}
