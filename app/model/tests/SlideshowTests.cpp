/*
 * Checks a slideshow as a model and as a decoder: where slides start, how edits move them, and
 * which picture and sound frames are then pulled. Slides from the fixture go into a show,
 * StartDecoder or SeekMediaFile sets the position, and frames are pulled until null. Model times
 * are in milliseconds while frame stamps, seeks and lengths are in ticks, 10,000 to the
 * millisecond, so 40 ms between pictures is 400,000 ticks. Later tests cover edits made while
 * another thread or another renderer reads the show, and shows whose slides add up past the
 * longest time allowed.
 */
#include "AudioOpenAhead.h"
#include "CLVSlideshow.h"
#include "SlideshowFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace modeltest;

namespace {

// Reads the begin times in milliseconds in track order, so one vector comparison checks both the
// order of the slides and their recomputed starts.
std::vector<int64_t> starts(CLVSlideshow& show)
{
    std::vector<int64_t> out;
    for (int i = 0; i < show.getSlideCountByTrackType(LV_TRACK_VIDEO); ++i)
        out.push_back(show.getSlideByIndex(i, LV_TRACK_VIDEO)->getBeginTime().getTime());
    return out;
}

// Pulls until the decoder returns null and keeps only the stamps, since the frames stay the
// decoder's and are not freed here. The cap stops a show that never ends: the loop breaks once the
// size exceeds max, so max = 100 returns at most 101 stamps.
std::vector<int64_t> pullAll(CLVSlideshow& show, size_t max = 5000)
{
    std::vector<int64_t> stamps;
    while (COVVideoFrame* f = show.GetNextVideoFrame()) {
        stamps.push_back(f->GetTimestamp());
        if (stamps.size() > max)
            break;
    }
    return stamps;
}

// A slide starts where the one before it ends, transition included. With a = 2000 + 1000, b = 3000
// and c = 1000 the starts are 0, 3000 and 6000. The steps run on one show, so each expectation
// builds on the edits before it.
TEST(CLVSlideshowTiming, StartsFollowTheOrderAfterEveryChange)
{
    SlideshowFixture fx;
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    show.addSlide(fx.pictureSlide("a", 2000, "1001", 1000), LV_TRACK_VIDEO);
    show.addSlide(fx.pictureSlide("b", 3000), LV_TRACK_VIDEO);
    show.addSlide(fx.pictureSlide("c", 1000), LV_TRACK_VIDEO);
    // Keeps a pointer to slide a, which is followed through the later inserts and moves; its index
    // changes but the object must stay the same one.
    auto* first = static_cast<CLVPictrueSlide*>(show.getSlideByIndex(0, LV_TRACK_VIDEO));
    struct Step {
        const char* name;
        std::function<bool()> edit;
        std::vector<int64_t> expected;
    };
    const std::vector<Step> steps = {
        {"initial", [] { return true; }, {0, 3000, 6000}},
        {"insert front", [&] { return show.InsertSlide(fx.pictureSlide("d", 500), 0, LV_TRACK_VIDEO); }, {0, 500, 3500, 6500}},
        {"move last to front", [&] { return show.moveSlideToIndex(3, 0, LV_TRACK_VIDEO); }, {0, 1000, 1500, 4500}},
        {"delete second", [&] { return show.removeSlideByIndex(1, LV_TRACK_VIDEO); }, {0, 1000, 4000}},
        {"insert at count appends", [&] { return show.InsertSlide(fx.pictureSlide("e", 100), 3, LV_TRACK_VIDEO); },
         {0, 1000, 4000, 7000}},
    };
    // By name the order goes a b c, d a b c, c d a b, c a b, and finally c a b e.
    for (const auto& s : steps) {
        EXPECT_TRUE(s.edit()) << s.name;
        EXPECT_EQ(starts(show), s.expected) << s.name;
    }
    // Slide a now begins at 1000 and shows for 2000, so its transition must have moved along with
    // it to 3000.
    EXPECT_EQ(first->getTsBeginTime().getTime(), 3000);
    // The last slide, e, begins at 7000 and keeps 100, which gives 7100 for the track.
    EXPECT_EQ(show.getTrackKeepTime(LV_TRACK_VIDEO).getTime(), 7100);
    auto* extra = fx.pictureSlide("x", 100);
    // The track holds four slides, so 4 would be the last index that appends and 6 is refused. A
    // refused slide is not taken over by the show, which is why the test deletes it itself.
    EXPECT_FALSE(show.InsertSlide(extra, 6, LV_TRACK_VIDEO));
    delete extra;
    EXPECT_FALSE(show.removeSlideByIndex(9, LV_TRACK_VIDEO));
    // Slide b begins at 4000, yet that exact time still belongs to index 1, the slide whose
    // transition ends there. One millisecond later the answer is index 2.
    EXPECT_EQ(show.getTransitionInsetIndexByTime(LVTime(4000)), 1);
    EXPECT_EQ(show.getTransitionInsetIndexByTime(LVTime(4001)), 2);
}

// A clip goes to the lowest lane that is free at its begin time. Each pair is begin and keep time,
// not begin and end.
TEST(CLVSlideshowTiming, MusicLanes)
{
    struct Case {
        std::vector<std::pair<int64_t, int64_t>> clips;
        std::vector<int> lanes;
        int count;
    };
    // In the first case the clips span 0-5000, 4000-8000 and 5000-6000: the second overlaps the
    // first and takes lane 1, while the third begins exactly as the first ends and may reuse lane
    // 0. In the second case all three overlap between 2000 and 3000, so three lanes are needed.
    // Without clips the count is still 1.
    const Case cases[] = {
        {{{0, 5000}, {4000, 4000}, {5000, 1000}}, {0, 1, 0}, 2},
        {{{0, 10000}, {1000, 2000}, {2000, 2000}}, {0, 1, 2}, 3},
        {{}, {}, 1},
    };
    for (const auto& c : cases) {
        SlideshowFixture fx;
        CLVSlideshow show;
        for (const auto& [b, k] : c.clips)
            show.addSlide(fx.musicSlide("m", b, k), LV_TRACK_AUDIO);
        std::vector<int> lanes;
        // The cast holds because this track was given music slides only.
        for (int i = 0; i < show.getSlideCountByTrackType(LV_TRACK_AUDIO); ++i)
            lanes.push_back(static_cast<CLVMusicSlide*>(show.getSlideByIndex(i, LV_TRACK_AUDIO))->getTrackIndex());
        EXPECT_EQ(lanes, c.lanes);
        EXPECT_EQ(show.getAudioTrackCount(), c.count);
    }
}

TEST(CLVSlideshowRendering, TwoSlidesGiveStrictlyGrowingStampsAndRewind)
{
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    fx.addPicture("b", Qt::blue);
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    show.addSlide(fx.pictureSlide("a", 2000), LV_TRACK_VIDEO);
    show.addSlide(fx.pictureSlide("b", 2000), LV_TRACK_VIDEO);
    ASSERT_TRUE(show.StartDecoder());
    const auto stamps = pullAll(show);
    // The show lasts 4000 ms, or 40,000,000 ticks. Steps of 400,000 make 100 intervals, and the
    // frame at the very end is delivered too, hence 101.
    ASSERT_EQ(stamps.size(), 101u);
    for (size_t i = 0; i < stamps.size(); ++i)
        EXPECT_EQ(stamps[i], int64_t(i) * 400000);
    // The next pull starts again at 0.
    COVVideoFrame* again = show.GetNextVideoFrame();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetTimestamp(), 0);

    // A seek into the second slide.
    show.SeekMediaFile(30000000);
    COVVideoFrame* f = show.GetNextVideoFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTimestamp(), 30000000);
    EXPECT_EQ(f->ConvertToCGImage().pixelColor(360, 240), QColor(0, 0, 255));
    EXPECT_EQ(show.GetNextVideoFrame()->GetTimestamp(), 30400000);

    // While converting, no frame lies past the length.
    CLVSlideshow::setIsConverted(true);
    show.StartDecoder();
    const auto converting = pullAll(show);
    // The flag is static and so outlives this show. It is put back before the ASSERT below, which
    // would leave the test early on failure and let the flag leak into later tests.
    CLVSlideshow::setIsConverted(false);
    ASSERT_FALSE(converting.empty());
    EXPECT_EQ(converting.back(), 40000000);
    EXPECT_EQ(converting.size(), 101u);
}

TEST(CLVSlideshowRendering, TransitionsColoursAndFrameCounts)
{
    SlideshowFixture fx;
    fx.addPicture("a", QColor(255, 0, 0), 720, 480);
    fx.addPicture("b", QColor(0, 0, 255), 720, 480);
    fx.addPicture("c", QColor(0, 255, 0), 720, 480);
    fx.addBlack();
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    show.addSlide(fx.pictureSlide("a", 2000, "1001", 1000), LV_TRACK_VIDEO);
    show.addSlide(fx.pictureSlide("b", 2000, "1001", 1000), LV_TRACK_VIDEO);
    show.addSlide(fx.pictureSlide("c", 2000, "1001", 1000), LV_TRACK_VIDEO);
    // Three slides of 2000 ms, each with a transition of 1000 ms, give 9000 ms. The last
    // transition counts as well, although no slide follows it.
    EXPECT_EQ(show.GetFileLength(), 90000000);
    show.StartDecoder();
    std::vector<int64_t> stamps;
    QColor midFade;
    while (COVVideoFrame* f = show.GetNextVideoFrame()) {
        if (!stamps.empty()) {
            EXPECT_GT(f->GetTimestamp(), stamps.back());
        }
        stamps.push_back(f->GetTimestamp());
        // The first transition runs from 2 s to 3 s. Its middle, 25,000,000, is not a multiple of
        // 400,000, so the frame before it is sampled, at 48 per cent.
        if (f->GetTimestamp() == 24800000) // nearly half-way through the first cross-fade
            midFade = f->ConvertToCGImage().pixelColor(360, 240);
        // Ends the loop if the decoder never returns null.
        ASSERT_LT(stamps.size(), 1000u);
    }
    EXPECT_EQ(stamps.front(), 0);
    EXPECT_EQ(stamps.back(), 90000000);
    EXPECT_EQ(stamps.size(), 226u); // one frame every 400 000 ticks, 0 to 9 s
    ASSERT_TRUE(midFade.isValid());
    // A linear blend at 48 per cent gives red about 133 and blue about 122. Both lie within 12 of
    // 128, while a frame without any blending would fail.
    EXPECT_NEAR(midFade.red(), 128, 12);
    EXPECT_NEAR(midFade.blue(), 128, 12);

    // A colour slide renders its colour.
    CLVSlideshow colour;
    colour.setRcLibrar(&fx.library);
    auto* slide = new CLVColorSlide;
    slide->setKeepTime(LVTime(1000));
    // Components run from 0 to 1. The green 0.5 becomes 127.5 on the 0-255 scale and is expected
    // as 128, so it has to be rounded and not cut off.
    slide->setColorComponents(1.0, 0.5, 0.0, 1.0);
    colour.addSlide(slide, LV_TRACK_VIDEO);
    colour.StartDecoder();
    COVVideoFrame* f = colour.GetNextVideoFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ConvertToCGImage().pixelColor(10, 10), QColor(255, 128, 0));
}

TEST(CLVSlideshowRendering, MissingPicturesShowBlackForTheirTimeAndSeekPastTheEndEnds)
{
    // The capture is made before the show is rendered so that the message about the missing
    // picture is caught.
    LogCapture log;
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    show.addSlide(fx.pictureSlide("a", 1000), LV_TRACK_VIDEO);
    // No picture named "gone" is registered. The slide must still take up its 1000 ms and its
    // transition of 1000 ms, which brings the show to 4000 ms in all.
    show.addSlide(fx.pictureSlide("gone", 1000, "1001", 1000), LV_TRACK_VIDEO);
    show.addSlide(fx.pictureSlide("a", 1000), LV_TRACK_VIDEO);
    show.StartDecoder();
    const auto stamps = pullAll(show);
    ASSERT_FALSE(stamps.empty());
    EXPECT_EQ(stamps.back(), 40000000) << "the video must not end early";
    EXPECT_TRUE(log.contains("has no picture"));

    // 1.5 s falls inside the slide without a picture, which runs from 1 s to 2 s before its
    // transition starts.
    show.SeekMediaFile(15000000);
    COVVideoFrame* f = show.GetNextVideoFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ConvertToCGImage().pixelColor(360, 240), QColor(0, 0, 0));

    show.SeekMediaFile(90000000); // past the end: nothing stale follows
    EXPECT_EQ(show.GetNextVideoFrame(), nullptr);
}

TEST(CLVSlideshowRendering, OverlappingMusicMixesToTheLouderClip)
{
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    fx.addMusic("quiet", 3.0, 1000);
    fx.addMusic("loud", 3.0, 3000);
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    show.addSlide(fx.pictureSlide("a", 1000), LV_TRACK_VIDEO);
    show.addSlide(fx.musicSlide("quiet", 0, 3000), LV_TRACK_AUDIO);
    // The loud clip plays from 1 s to 3 s over the quiet one, so the first second carries only the
    // amplitude 1000 and the rest carries both.
    show.addSlide(fx.musicSlide("loud", 1000, 2000), LV_TRACK_AUDIO);
    show.StartDecoder();
    OVWaitForAudioOpens(); // the preview's songs are opened on a worker
    EXPECT_EQ(show.GetFileLength(), 30000000);
    int frames = 0;
    int16_t early = 0, overlap = 0;
    while (COVAudioFrame* a = show.GetNextAudioFrame()) {
        const auto* s = reinterpret_cast<const int16_t*>(a->GetDataPointer());
        ++frames;
        // The second frame begins about 26 ms in, long before the loud clip starts.
        if (frames == 2)
            early = s[100];
        // A frame holds 1152 samples at 44,100 Hz, about 26.12 ms, so frame 80 begins at 79 ×
        // 26.12, roughly 2064 ms.
        if (frames == 80) // about 2.1 s: both clips play
            overlap = s[100];
        ASSERT_LT(frames, 1000);
    }
    // Frame 115 begins at about 2978 ms, still inside the show, while a 116th would begin at about
    // 3004 ms.
    EXPECT_EQ(frames, 115); // frames while the mix time stays within 3 s
    EXPECT_EQ(early, 1000);
    // The expected value is 3000 and not the sum 4000: the mix takes the louder sample.
    EXPECT_EQ(overlap, 3000);
    // This differs from the pictures, where the pull after the null starts again at 0.
    EXPECT_EQ(show.GetNextAudioFrame(), nullptr); // audio stays ended until a seek
}

TEST(CLVSlideshowModel, ThumbnailRulesAndDeletedColourSlides)
{
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    // An empty show still names a thumbnail, the black one.
    EXPECT_STREQ(show.getThumbnailID(), "black_id");
    auto* colour = new CLVColorSlide;
    colour->setKeepTime(LVTime(1000));
    colour->setColorComponents(0, 1, 0, 1);
    show.addSlide(colour, LV_TRACK_VIDEO);
    show.addSlide(fx.pictureSlide("a", 1000), LV_TRACK_VIDEO);
    // Colour slides share one fixed ID, so the colour itself has to be fetched through
    // getThumbnailColorSlide.
    EXPECT_STREQ(show.getThumbnailID(), "lv_color_resource_id");
    EXPECT_EQ(show.getThumbnailColorSlide(), colour);
    EXPECT_EQ(show.getThumbnail().pixelColor(0, 0), QColor(0, 255, 0));
    show.removeSlideByIndex(0, LV_TRACK_VIDEO);
    // Once the slide is removed the show must not go on handing out a pointer to it. The local
    // pointer is not used after this point either.
    EXPECT_EQ(show.getThumbnailColorSlide(), nullptr);
    EXPECT_STREQ(show.getThumbnailID(), "a");

    // updateSlide drops slides of deleted resources and their fixed thumbnail.
    show.setThumbnailIsFixity(true);
    fx.library.removeResource("a");
    EXPECT_TRUE(show.updateSlide());
    EXPECT_EQ(show.getSlideCountByTrackType(LV_TRACK_VIDEO), 0);
    EXPECT_FALSE(show.getThumbnailIsFixity());
    std::unique_ptr<IOVDecoderInterface> clone(show.Clone());
    EXPECT_EQ(clone->GetFileLength(), 0);
}

TEST(CLVSlideshowThreads, PullingWhileTheMainThreadEdits)
{
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    fx.addPicture("b", Qt::blue);
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    for (int i = 0; i < 6; ++i)
        show.addSlide(fx.pictureSlide(i % 2 ? "a" : "b", 400, "1001", 200), LV_TRACK_VIDEO);
    show.StartDecoder();
    // Both threads touch these two counters, so they are atomic; the show itself is shared without
    // any lock in the consumer.
    std::atomic<bool> stop{false};
    std::atomic<int> pulled{0};
    std::thread consumer([&] {
        while (!stop) {
            // The stamp is read after the pull has returned, possibly while an edit is running, so
            // a frame handed out must stay readable through edits.
            if (COVVideoFrame* f = show.GetNextVideoFrame()) {
                (void)f->GetTimestamp();
            } else {
                // Null means the end was reached; decoding is started again so that pulling goes
                // on for as long as the edits do.
                show.StartDecoder();
            }
            ++pulled;
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Runs at least 200 edits and carries on until the consumer has made 300 pulls, so that a slow
    // consumer really overlaps with the edits. The deadline overrides both conditions.
    for (int i = 0; (i < 200 || pulled < 300) && std::chrono::steady_clock::now() < deadline; ++i) {
        // A round adds one slide and removes one, so the track stays at six slides while its
        // content keeps changing.
        show.addSlide(fx.pictureSlide("a", 400, "1002", 200), LV_TRACK_VIDEO);
        if (show.getSlideCountByTrackType(LV_TRACK_VIDEO) > 3)
            show.removeSlideByIndex(1, LV_TRACK_VIDEO);
        show.moveSlideToIndex(0, 1, LV_TRACK_VIDEO);
        {
            // Here a slide is changed through its pointer, so the lock must cover both the new
            // keep time and the recomputing of the starts. Otherwise the consumer could see a new
            // length beside old start times.
            auto lock = show.editLock();
            static_cast<CLVPictrueSlide*>(show.getSlideByIndex(0, LV_TRACK_VIDEO))->setKeepTime(LVTime(300 + i % 100));
            show.resetVideoStartTime();
        }
    }
    // The consumer must be joined before the show and the fixture go out of scope, as it uses both
    // through references.
    stop = true;
    consumer.join();
    EXPECT_GT(pulled.load(), 0);
}

} // namespace

TEST(CLVSlideshowRendering, AShowEndsAtTheBoundOfATimeWhateverItsSlidesAddUpTo)
{
    // Each time is within the bound, but the first slide and its transition
    // add up past it, and the second slide starts at it.
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    fx.addPicture("b", Qt::blue);
    fx.addBlack();
    const int64_t hours60 = 60LL * 3600 * 1000;
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    // 60 hours of picture plus 60 hours of transition make 120 hours, more than the longest time
    // allowed, so the sum has to be held at the bound.
    show.addSlide(fx.pictureSlide("a", hours60, "1001", hours60), LV_TRACK_VIDEO);
    show.addSlide(fx.pictureSlide("b", hours60), LV_TRACK_VIDEO);
    const int64_t length = LVTime::msToTicks(LVTime::kMaxMs);
    EXPECT_EQ(show.GetFileLength(), length);
    show.StartDecoder();
    // Near the end, in the transition: a second of frames, then the end.
    for (int round = 0; round < 2; ++round) {
        // Starts one second, 10,000,000 ticks, before the end. That leaves at most 25 steps and
        // the end frame, hence 26. The second round shows that a seek works again after the end
        // was reached.
        show.SeekMediaFile(length - 10000000);
        const auto stamps = pullAll(show, 100);
        ASSERT_FALSE(stamps.empty()) << round;
        EXPECT_LE(stamps.size(), 26u) << round;
        EXPECT_EQ(stamps.front(), length - 10000000) << round;
        EXPECT_LE(stamps.back(), length) << round;
    }
}

TEST(CLVSlideshowTiming, ALoadedShowShortensWithItsPictures)
{
    // A load stretches the sound to the show's length; a shorter picture track
    // afterwards gives a shorter show, with music or without.
    for (bool music : {true, false}) {
        SlideshowFixture fx;
        fx.addPicture("a", Qt::red);
        fx.addMusic("m", 2, 1000);
        CLVSlideshow show;
        show.setRcLibrar(&fx.library);
        show.addSlide(fx.pictureSlide("a", 3000), LV_TRACK_VIDEO);
        show.addSlide(fx.pictureSlide("a", 3000), LV_TRACK_VIDEO);
        if (music)
            show.addSlide(fx.musicSlide("m", 0, 2000), LV_TRACK_AUDIO);
        ASSERT_TRUE(show.StartDecoder()) << music;
        EXPECT_EQ(show.GetFileLength(), LVTime::msToTicks(6000)) << music;
        // setKeepTime changes just the slide. resetVideoStartTime must follow before the length is
        // read, here 3000 + 500 = 3500.
        show.getSlideByIndex(1, LV_TRACK_VIDEO)->setKeepTime(LVTime(500));
        show.resetVideoStartTime();
        EXPECT_EQ(show.GetFileLength(), LVTime::msToTicks(3500)) << music;
        ASSERT_TRUE(show.StartDecoder()) << music;
        EXPECT_EQ(show.GetFileLength(), LVTime::msToTicks(3500)) << music;
        // Music longer than the pictures still sets the length.
        show.getSlideByIndex(0, LV_TRACK_VIDEO)->setKeepTime(LVTime(1000));
        // The pictures now add up to 1500 while the music lasts 2000, so the length depends on
        // whether there is music.
        show.getSlideByIndex(1, LV_TRACK_VIDEO)->setKeepTime(LVTime(500));
        show.resetVideoStartTime();
        EXPECT_EQ(show.GetFileLength(), LVTime::msToTicks(music ? 2000 : 1500)) << music;
    }
}

namespace {

// Runs `body` on a thread of its own; a body that has not ended within
// `bound` is a hang, and ends the test program with its name rather than
// leaving it to the suite's time limit.
template <class Body>
double endsWithin(std::chrono::seconds bound, const std::string& name, Body body)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::packaged_task<void()> task(body);
    std::future<void> done = task.get_future();
    // The body runs on its own thread because a hang on the calling thread could not be timed.
    std::thread worker(std::move(task));
    // A stuck thread cannot be joined and still refers to the caller's variables, so returning is
    // not an option and the process is aborted.
    if (done.wait_for(bound) != std::future_status::ready) {
        std::fprintf(stderr, "%s: still running after %lld s\n", name.c_str(), static_cast<long long>(bound.count()));
        std::abort();
    }
    // Joining makes everything the body wrote visible to the caller, which may then read it
    // without a lock.
    worker.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

TEST(CLVSlideshowRendering, SeeksNearTheEndOfShowsAtTheBoundEndAtOnce)
{
    const int64_t hours60 = 60LL * 3600 * 1000;
    const int64_t bound = LVTime::kMaxMs;
    struct Row {
        const char* name;
        std::vector<std::tuple<const char*, int64_t, int64_t>> pictures; // id, keep, transition keep (0: none)
        bool musicAtTheBound;
    };
    // In the second row the first slide and its transition add up to 120 hours, so the three
    // slides after it are all held at the same start. In the last row two seconds of pictures are
    // followed by a long stretch with neither picture nor sound until the bound.
    const Row rows[] = {
        {"a slide at the bound", {{"a", bound, 0}, {"b", 2000, 0}}, false},
        {"slides overlapping after their starts were held at the bound",
         {{"a", hours60, hours60}, {"b", hours60, hours60}, {"a", hours60, 0}, {"b", hours60, 0}}, false},
        {"music at the bound", {{"a", hours60, hours60}, {"b", hours60, hours60}, {"a", hours60, 0}}, true},
        {"music at the bound after a short show", {{"a", 2000, 0}}, true},
    };
    const int64_t length = LVTime::msToTicks(bound);
    const int64_t d = 400000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SlideshowFixture fx;
        fx.addPicture("a", Qt::red);
        fx.addPicture("b", Qt::blue);
        fx.addMusic("m", 1, 1000);
        fx.addBlack();
        CLVSlideshow show;
        show.setRcLibrar(&fx.library);
        // A transition time of 0 passes a null ID, which asks the fixture for a slide without a
        // transition.
        for (const auto& [id, keep, ts] : row.pictures)
            show.addSlide(fx.pictureSlide(id, keep, ts ? "1001" : nullptr, ts), LV_TRACK_VIDEO);
        // The music begins at the bound and would last as long again, yet the length must not grow
        // past the bound.
        if (row.musicAtTheBound)
            show.addSlide(fx.musicSlide("m", bound, bound), LV_TRACK_AUDIO);
        EXPECT_EQ(show.GetFileLength(), length) << "no show is longer than the bound, music included";
        show.StartDecoder();
        // Up to the bound, and where the slides held at it would end.
        const int64_t pastTheBound = LVTime::msToTicks(bound + hours60) - 10000000;
        // The seeks cover one second and one frame before the end, the last tick, the end itself,
        // and two points beyond it.
        for (const int64_t at : {length - 10000000, length - d, length - 1, length, length + 10000000, pastTheBound}) {
            // Filled on the worker thread and read only after endsWithin has joined it.
            std::vector<int64_t> stamps;
            // A hang rendered and dropped frames for hours of show; a seek takes milliseconds.
            endsWithin(std::chrono::seconds(120), std::string(row.name) + ", seek to " + std::to_string(at), [&] {
                show.SeekMediaFile(at);
                stamps = pullAll(show, 100);
            });
            SCOPED_TRACE(at);
            EXPECT_LE(stamps.size(), 26u);
            for (size_t i = 0; i < stamps.size(); ++i) {
                EXPECT_LE(stamps[i], length);
                if (i > 0) {
                    EXPECT_GT(stamps[i], stamps[i - 1]);
                }
            }
            // Only a seek with at least one whole frame step left must deliver a frame at exactly
            // the time asked for. Closer to the end or past it, an empty result is accepted.
            if (at <= length - d) {
                ASSERT_FALSE(stamps.empty());
                EXPECT_EQ(stamps.front(), at);
            }
        }
    }
}

TEST(CLVSlideshowModel, ACopyViewsTheSameTracksAndOutlivesTheOriginal)
{
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    fx.addPicture("b", Qt::blue);
    // Either may go first; what remains reads and renders the tracks.
    for (bool originalFirst : {true, false}) {
        SCOPED_TRACE(originalFirst ? "the original goes first" : "the copy goes first");
        auto original = std::make_unique<CLVSlideshow>();
        original->setRcLibrar(&fx.library);
        original->addSlide(fx.pictureSlide("a", 1000), LV_TRACK_VIDEO);
        // The copy shares the tracks instead of duplicating the slides, so the tracks must live
        // until the last of the two shows has gone.
        auto copy = std::make_unique<CLVSlideshow>(*original);
        // An edit through either is seen by both.
        copy->addSlide(fx.pictureSlide("b", 1000), LV_TRACK_VIDEO);
        EXPECT_EQ(original->getSlideCountByTrackType(LV_TRACK_VIDEO), 2);
        original->addSlide(fx.musicSlide("m", 0, 500), LV_TRACK_AUDIO);
        EXPECT_EQ(copy->getSlideCountByTrackType(LV_TRACK_AUDIO), 1);
        // Binds to the show that stays; the statement below resets the other one.
        std::unique_ptr<CLVSlideshow>& left = originalFirst ? copy : original;
        (originalFirst ? original : copy).reset();
        ASSERT_EQ(left->getSlideCountByTrackType(LV_TRACK_VIDEO), 2);
        EXPECT_STREQ(left->getSlideByIndex(1, LV_TRACK_VIDEO)->getID(), "b");
        EXPECT_EQ(left->getTrackKeepTime(LV_TRACK_VIDEO).getTime(), 2000);
        left->StartDecoder();
        const auto stamps = pullAll(*left);
        ASSERT_FALSE(stamps.empty());
        EXPECT_EQ(stamps.back(), 20000000);
        left->removeSlideByIndex(0, LV_TRACK_VIDEO);
        EXPECT_EQ(left->getSlideCountByTrackType(LV_TRACK_VIDEO), 1);
    }
}

TEST(CLVSlideshowRendering, ASoundFrameLentStaysWhileTheMusicIsEdited)
{
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    fx.addMusic("quiet", 3, 1000);
    fx.addMusic("loud", 3, 20000);
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    show.addSlide(fx.pictureSlide("a", 3000), LV_TRACK_VIDEO);
    show.addSlide(fx.musicSlide("quiet", 0, 3000), LV_TRACK_AUDIO);
    // A renderer with a copy of the music of its own (as a consumer's clone has).
    LVSlideshowRenderer own(show);
    own.StartDecoder();
    OVWaitForAudioOpens();
    COVAudioFrame* lent = nullptr;
    for (int i = 0; i < 5; ++i)
        lent = own.GetNextAudioFrame();
    ASSERT_NE(lent, nullptr);
    // The bytes are copied now, since comparing the lent frame with itself later would not reveal
    // a change.
    const std::vector<unsigned char> bytes(lent->GetDataPointer(), lent->GetDataPointer() + lent->GetDataSize());
    const int64_t stamp = lent->GetTimestamp();
    // The music is edited before the consumer has read its frame.
    {
        // Changing the ID and resetting the audio track belong together under one lock, so that a
        // reader does not meet the new ID with the old track.
        auto lock = show.editLock();
        show.getSlideByIndex(0, LV_TRACK_AUDIO)->setID("loud");
        show.resetAudioTrack();
    }
    EXPECT_EQ(lent->GetTimestamp(), stamp);
    EXPECT_EQ(std::vector<unsigned char>(lent->GetDataPointer(), lent->GetDataPointer() + lent->GetDataSize()), bytes);
    // The edit brought in another song, which has to be open before its samples can be checked.
    OVWaitForAudioOpens();
    // Then the new music, going on from where the sound was.
    COVAudioFrame* next = nullptr;
    for (int i = 0; i < 3; ++i)
        next = own.GetNextAudioFrame();
    ASSERT_NE(next, nullptr);
    // Three frames of 1152 samples on; stamps are the samples' own time, to the tick.
    EXPECT_NEAR(next->GetTimestamp(), stamp + 3 * 1152 * 10000000.0 / 44100, 1.0);
    EXPECT_EQ(reinterpret_cast<const int16_t*>(next->GetDataPointer())[100], 20000);
}

TEST(CLVSlideshowRendering, AFrozenRendererRendersTheShowAsItWasWhenItWasMade)
{
    SlideshowFixture fx;
    fx.addPicture("red", Qt::red);
    fx.addPicture("blue", Qt::blue);
    fx.addMusic("quiet", 3, 1000);
    fx.addMusic("loud", 3, 20000);
    auto show = std::make_unique<CLVSlideshow>();
    show->setRcLibrar(&fx.library);
    show->addSlide(fx.pictureSlide("red", 1000, "1001", 500), LV_TRACK_VIDEO);
    show->addSlide(fx.pictureSlide("red", 1000), LV_TRACK_VIDEO);
    show->addSlide(fx.musicSlide("quiet", 0, 2500), LV_TRACK_AUDIO);
    // Taken before any of the edits, and unlike a plain renderer it must follow none of them.
    std::unique_ptr<LVSlideshowRenderer> frozen = LVSlideshowRenderer::frozen(*show);
    // Every kind of edit, then the show itself goes.
    {
        auto lock = show->editLock();
        show->getSlideByIndex(1, LV_TRACK_VIDEO)->setID("blue");
        show->getSlideByIndex(0, LV_TRACK_VIDEO)->setKeepTime(LVTime(200));
        show->getSlideByIndex(0, LV_TRACK_AUDIO)->setID("loud");
        show->resetVideoStartTime();
        show->resetAudioTrack();
    }
    show->addSlide(fx.pictureSlide("blue", 4000), LV_TRACK_VIDEO);
    // The edited show lasts 200 + 500 + 1000 + 4000 = 5700 ms, which proves that the edits took
    // effect. The frozen one keeps 1000 + 500 + 1000 = 2500 ms.
    EXPECT_EQ(show->GetFileLength(), LVTime::msToTicks(5700));
    show.reset();

    EXPECT_EQ(frozen->GetFileLength(), LVTime::msToTicks(2500));
    frozen->StartDecoder();
    int frames = 0;
    int64_t last = -1;
    while (COVVideoFrame* f = frozen->GetNextVideoFrame()) {
        const QColor c = f->ConvertToCGImage().pixelColor(360, 240);
        // Both slides were red when the copy was made, so even the transition between them stays
        // red. Blue would come from the changed ID or the added slide.
        EXPECT_LT(c.blue(), 40) << "frame at " << f->GetTimestamp();
        last = f->GetTimestamp();
        ++frames;
        ASSERT_LT(frames, 200);
    }
    EXPECT_GT(frames, 60);
    // 2500 ms is not a multiple of 40 ms, so the last frame lies at the end itself and not on the
    // regular step.
    EXPECT_EQ(last, LVTime::msToTicks(2500));
    COVAudioFrame* sound = nullptr;
    for (int i = 0; i < 2; ++i)
        sound = frozen->GetNextAudioFrame();
    ASSERT_NE(sound, nullptr);
    // The sample is the quiet song's 1000; 20,000 would mean that the later change of song had
    // reached the copy.
    EXPECT_EQ(reinterpret_cast<const int16_t*>(sound->GetDataPointer())[100], 1000);
    std::unique_ptr<IOVDecoderInterface> clone(frozen->Clone());
    ASSERT_NE(clone, nullptr) << "a clone keeps the copy alive as well";
    frozen.reset();
    EXPECT_EQ(clone->GetFileLength(), LVTime::msToTicks(2500));
}
