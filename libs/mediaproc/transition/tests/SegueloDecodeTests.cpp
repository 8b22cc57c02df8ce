/*
 * Pulls frames from a transition source the way a player would and checks stamps, pictures, silent
 * audio, seeking, cloning and independence between sources. Times are in ticks of 10000000 a
 * second, so one frame at 25 a second lasts 400000. A stream ends with one null frame, after which
 * the next pull starts over. Frames come back as plain pointers that the source owns, so the tests
 * never delete them.
 */
#include "CSeguelo.h"
#include "CSegueloDecode.h"
#include "CSegueloFactory.h"
#include "CSegueloFrame.h"
#include "SegueloTestPictures.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Time stamps of every video frame until the null that ends the stream.
std::vector<int64_t> stamps(CSegueloDecode& source, int limit = 1000)
{
    // A source that never returned null would loop for ever, so the loop gives up once it holds
    // more than limit stamps; a longer list then fails the caller's comparison.
    std::vector<int64_t> out;
    while (COVVideoFrame* f = source.GetNextVideoFrame()) {
        out.push_back(f->GetTimestamp());
        if (static_cast<int>(out.size()) > limit)
            break;
    }
    return out;
}

// Includes last when it is a multiple of step: every(400000, 20000000) gives 20000000 / 400000 + 1
// = 51 stamps.
std::vector<int64_t> every(int64_t step, int64_t last)
{
    std::vector<int64_t> out;
    for (int64_t t = 0; t <= last; t += step)
        out.push_back(t);
    return out;
}

// Covers the picture only, not the time stamp; the stride is passed because rows may be longer
// than the visible width.
uint64_t hashOf(COVVideoFrame* f)
{
    return seguelo_test::rgbHash(f->GetPanelData(0), f->GetFrameWidth(), f->GetFrameHeight(), f->GetLineSize());
}

} // namespace

TEST(CSegueloDecode, PlaysFiftyOneFramesThenEndsAndRewinds)
{
    CSegueloDecode source(0);
    EXPECT_EQ(source.getTransitionParam()->getTransitionLength(), 51);
    EXPECT_EQ(stamps(source), every(400000, 20000000));
    // The null that ended the stream inside stamps() has already rewound the source, so no seek is
    // needed here.
    COVVideoFrame* again = source.GetNextVideoFrame();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetTimestamp(), 0);
}

TEST(CSegueloDecode, FrameCountsAndStampsFollowLengthAndRate)
{
    // The frame count is the number of whole steps in the length plus one, but the stream also
    // stops exactly on the length. For 11000000 that is 27 whole steps, so 28 frames, yet 29
    // stamps: 0 to 10800000 and then 11000000. Likewise 300000 counts one frame but gives two
    // stamps. A negative length acts as 0.
    struct Case {
        int64_t length;
        int64_t frames;
        std::vector<int64_t> expected;
    } cases[] = {
        {10000000, 26, every(400000, 10000000)},
        {11000000, 28, [] { auto v = every(400000, 10800000); v.push_back(11000000); return v; }()},
        {0, 1, {0}},
        {300000, 1, {0, 300000}},
        {400000, 2, {0, 400000}},
        {800000, 3, {0, 400000, 800000}},
        {-5, 1, {0}},
    };
    for (const Case& c : cases) {
        CSegueloDecode source("Down", seguelo_test::pictureA(), seguelo_test::pictureB());
        source.setLength(c.length);
        source.setFramerate(25.0);
        EXPECT_EQ(source.getTransitionParam()->getTransitionLength(), c.frames) << c.length;
        EXPECT_EQ(stamps(source), c.expected) << c.length;
    }
}

TEST(CSegueloDecode, ShortTransitionShowsB)
{
    const CSegueloFrame b(seguelo_test::pictureB(), false);
    // Both lengths hold less than one step of 400000, so the transition counts a single frame.
    // With length - 1 = 0 there is no way to place a position between A and B, and the kernels
    // choose B.
    for (int64_t length : {int64_t(0), int64_t(300000)}) {
        for (const char* name : {"Fade-in & Fade-out", "Down", "Ripple"}) {
            CSegueloDecode source(name, seguelo_test::pictureA(), seguelo_test::pictureB());
            source.setLength(length);
            COVVideoFrame* f = source.GetNextVideoFrame();
            ASSERT_TRUE(f);
            EXPECT_TRUE(seguelo_test::sameRgb(CSegueloFrame(f, true), b)) << name << " " << length;
        }
    }
    // The last frame of a one-second fade is B.
    CSegueloDecode fade("Fade-in & Fade-out", seguelo_test::pictureA(), seguelo_test::pictureB());
    // One second makes 26 frames, so the last position is 25 = length - 1, where the fade copies B
    // instead of mixing.
    fade.setLength(10000000);
    COVVideoFrame* last = nullptr;
    // last is read after the pull that returned null, so ending the stream must leave the previous
    // frame's pixels in place.
    while (COVVideoFrame* f = fade.GetNextVideoFrame())
        last = f;
    ASSERT_TRUE(last);
    EXPECT_TRUE(seguelo_test::sameRgb(CSegueloFrame(last, true), b));
}

TEST(CSegueloDecode, SeekMovesTheNextFrame)
{
    CSegueloDecode source(3);
    // 8000000 is step 20 of the default 50, a whole number of frames, so the stamp comes back
    // unchanged.
    ASSERT_TRUE(source.SeekMediaFile(8000000));
    EXPECT_EQ(source.GetNextVideoFrame()->GetTimestamp(), 8000000);
    EXPECT_EQ(source.GetNextVideoFrame()->GetTimestamp(), 8400000);

    // A seek to 0 clears the step, so 0 comes twice; a new source gives it once.
    source.SeekMediaFile(0);
    EXPECT_EQ(source.GetNextVideoFrame()->GetTimestamp(), 0);
    EXPECT_EQ(source.GetNextVideoFrame()->GetTimestamp(), 0);
    EXPECT_EQ(source.GetNextVideoFrame()->GetTimestamp(), 400000);

    CSegueloDecode fresh(3);
    EXPECT_EQ(fresh.GetNextVideoFrame()->GetTimestamp(), 0);
    EXPECT_EQ(fresh.GetNextVideoFrame()->GetTimestamp(), 400000);
    // A seek past the end ends the stream; the next pull starts again.
    fresh.SeekMediaFile(90000000);
    EXPECT_EQ(fresh.GetNextVideoFrame(), nullptr);
    COVVideoFrame* first = fresh.GetNextVideoFrame();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetTimestamp(), 0);
}

// Each source without pictures counts positions in its own frames, so a
// shorter one still ends on the demo picture B while a default one is mid-way.
TEST(CSegueloDecode, DemoSourcesKeepTheirOwnLength)
{
    std::unique_ptr<CSegueloParam> demo(CSegueloFactory::GetTransitionFactory()->getDemoTransitionParam(nullptr, nullptr));
    ASSERT_TRUE(demo);
    // Copied before the record's frames are deleted, because the comparisons below still need the
    // picture.
    const CSegueloFrame demoB(*demo->getFrameB());
    delete demo->getFrameA();
    delete demo->getFrameB();
    delete demo->getOutFrame();

    CSegueloDecode full(0), shorter(0);
    shorter.setLength(10000000);
    COVVideoFrame* lastOfShorter = nullptr;
    COVVideoFrame* twentySixthOfFull = nullptr;
    // The two sources are pulled in turn, so a length or position shared between them would show.
    // On the 26th pull both are at 25 x 400000 = 10000000, which is the end for the shorter one
    // but only position 25 of 50 for the full one.
    for (int i = 0; i < 26; ++i) {
        twentySixthOfFull = full.GetNextVideoFrame();
        lastOfShorter = shorter.GetNextVideoFrame();
    }
    ASSERT_TRUE(lastOfShorter && twentySixthOfFull);
    EXPECT_EQ(lastOfShorter->GetTimestamp(), 10000000);
    EXPECT_TRUE(seguelo_test::sameRgb(CSegueloFrame(lastOfShorter, true), demoB));
    EXPECT_FALSE(seguelo_test::sameRgb(CSegueloFrame(twentySixthOfFull, true), demoB));
    EXPECT_EQ(shorter.GetNextVideoFrame(), nullptr);
}

TEST(CSegueloDecode, SilentAudioUntilTheLength)
{
    CSegueloDecode source(1);
    source.setLength(1000000);
    COVAudioFrame* first = source.GetNextAudioFrame();
    ASSERT_TRUE(first);
    // The stamp is taken after the step, so the first frame is not at 0. One step is 4608 bytes at
    // 176400 bytes a second, 0.0261224 s, cut to 261224 ticks.
    EXPECT_EQ(first->GetTimestamp(), 261224);
    ASSERT_EQ(first->GetDataSize(), 4608);
    for (int i = 0; i < 4608; ++i)
        ASSERT_EQ(first->GetDataPointer()[i], 0);
    EXPECT_EQ(first->GetSampleRate(), 44100);
    EXPECT_EQ(first->GetChannel(), 2);
    EXPECT_EQ(first->GetSampleFormat(), 1);
    // Frames continue while the time before the step is within the length.
    std::vector<int64_t> got{first->GetTimestamp()};
    while (COVAudioFrame* f = source.GetNextAudioFrame())
        got.push_back(f->GetTimestamp());
    // The step is added as a whole number, so each stamp is an exact multiple of 261224. The
    // fourth frame starts from 783672, still within 1000000, and so is stamped 1044896, past the
    // length; the pull after it gives null.
    EXPECT_EQ(got, (std::vector<int64_t>{261224, 522448, 783672, 1044896}));
    // As with video, the null rewinds the stream, so the first stamp comes round again.
    EXPECT_EQ(source.GetNextAudioFrame()->GetTimestamp(), 261224);
}

TEST(CSegueloDecode, AnswersTheMediaQuestions)
{
    CSegueloDecode source(0);
    EXPECT_EQ(source.GetVideoFrameDuration(), 400000);
    EXPECT_EQ(source.GetVideoFrameDen(), 25);
    EXPECT_EQ(source.GetVideoFrameNum(), 1);
    // Compares doubles exactly, so a change in how the value is rounded fails here.
    EXPECT_EQ(source.GetVideoTimebase(), 1.1111111234640703e-05);
    EXPECT_EQ(source.GetAudioBitrate(), 176400);
    EXPECT_EQ(source.GetVideoCodecWidth(), 720);
    EXPECT_EQ(source.GetVideoCodecHeight(), 480);
    EXPECT_EQ(source.GetFileLength(), 20000000);
    EXPECT_EQ(source.GetVideoTimeStamp(2), 20000000);
    EXPECT_EQ(source.GetSubtitleStreamIndex(), -1);
    EXPECT_STREQ(source.GetFileName(), "default");
    EXPECT_EQ(source.GetVideoStreamName(0), nullptr);
    // A rate that is not a positive number would divide by zero: refused.
    for (double bad : {0.0, -25.0, std::numeric_limits<double>::quiet_NaN()}) {
        // Not a number is false in every ordered comparison, so a guard written as rate <= 0 would
        // let it through; the test has to be that the rate is greater than 0. A refused rate must
        // leave both the old rate and the frame count alone.
        source.setFramerate(bad);
        EXPECT_EQ(source.GetVideoFrameRate(), 25.0);
        EXPECT_EQ(source.getTransitionParam()->getTransitionLength(), 51);
    }
    source.setFramerate(30.0);
    // Two seconds at 30 a second are 60 steps, so 61 frames: a new rate recounts the frames
    // without another setLength.
    EXPECT_EQ(source.getTransitionParam()->getTransitionLength(), 61);
}

TEST(CSegueloDecode, UnknownTransitionGivesNoVideo)
{
    // A source without a transition is still a usable object: video ends at once, while audio and
    // seeking keep working because they need no transition.
    CSegueloDecode byName("Left in-Right out");
    EXPECT_EQ(byName.getTransition(), nullptr);
    EXPECT_EQ(byName.GetNextVideoFrame(), nullptr);
    EXPECT_TRUE(byName.GetNextAudioFrame());
    CSegueloDecode byIndex(12, seguelo_test::pictureA(), seguelo_test::pictureB());
    EXPECT_EQ(byIndex.GetNextVideoFrame(), nullptr);
    EXPECT_TRUE(byIndex.SeekMediaFile(4000000));
}

TEST(CSegueloDecode, PicturesAreFittedAndNullPicturesChangeNothing)
{
    // Twice as wide as high, so it fits 720 x 480 as 720 x 360 with bars of (480 - 360) / 2 = 60
    // rows above and below. Row 30 therefore lies in the black bar and row 240 in the red picture.
    QImage wide(1000, 500, QImage::Format_RGB32);
    wide.fill(QColor(255, 0, 0));
    CSegueloDecode source("Fade-in & Fade-out", wide, seguelo_test::pictureB());
    CSegueloFrame* a = source.getTransitionParam()->getFrameA();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getPixelPoint(360, 30)[0], 0);
    EXPECT_EQ(a->getPixelPoint(360, 240)[0], 255);
    // One null picture refuses the pair as a whole; the same frame A pointer afterwards shows that
    // nothing was replaced.
    EXPECT_FALSE(source.setImageAB(QImage(), seguelo_test::pictureB()));
    EXPECT_EQ(source.getTransitionParam()->getFrameA(), a);
    // At position 0 the fade copies A, so the red of the fitted picture must come through unmixed.
    COVVideoFrame* first = source.GetNextVideoFrame();
    EXPECT_EQ(CSegueloFrame(first, true).getPixelPoint(360, 240)[0], 255);

    // A null picture leaves the source on the demo pictures.
    CSegueloDecode demo("Dissolve", QImage(), seguelo_test::pictureB());
    EXPECT_EQ(demo.getTransitionParam()->getFrameA(), nullptr);
    EXPECT_TRUE(demo.GetNextVideoFrame());
}

TEST(CSegueloDecode, CloneKeepsTransitionLengthAndRate)
{
    CSegueloDecode source("Ripple", seguelo_test::pictureA(), seguelo_test::pictureB());
    source.setLength(10000000);
    source.setFramerate(30.0);
    // The caller owns the clone and deletes it through the interface; the cast is only there to
    // reach the getters of the concrete class.
    std::unique_ptr<IOVDecoderInterface> copy(source.Clone());
    auto* clone = dynamic_cast<CSegueloDecode*>(copy.get());
    ASSERT_TRUE(clone);
    EXPECT_NE(clone->getTransition(), source.getTransition());
    EXPECT_STREQ(clone->getTransition()->getTransitionName(), "Ripple");
    EXPECT_EQ(clone->GetFileLength(), 10000000);
    EXPECT_EQ(clone->GetVideoFrameRate(), 30.0);
    // One second at 30 a second gives 30 + 1 frames, so both the length and the rate have to reach
    // the clone's parameters.
    EXPECT_EQ(clone->getTransitionParam()->getTransitionLength(), 31);
    EXPECT_EQ(clone->getTransitionParam()->getFrameA(), nullptr); // demo pictures
    EXPECT_TRUE(clone->GetNextVideoFrame());
}

// Sources own their output and audio frames: two of them rendering at once
// on two threads give exactly the frames that one gives alone.
TEST(CSegueloDecode, SourcesOnTwoThreadsRenderLikeOne)
{
    // Builds a fresh source on each call and plays it to the end, so runs share nothing but what
    // the library itself shares.
    auto render = [](int index, bool pictures) {
        std::unique_ptr<CSegueloDecode> source(
            pictures ? new CSegueloDecode(index, seguelo_test::pictureA(), seguelo_test::pictureB())
                     : new CSegueloDecode(index));
        std::vector<uint64_t> hashes;
        while (COVVideoFrame* f = source->GetNextVideoFrame())
            hashes.push_back(hashOf(f) ^ static_cast<uint64_t>(f->GetTimestamp()));
        while (COVAudioFrame* f = source->GetNextAudioFrame())
            hashes.push_back(static_cast<uint64_t>(f->GetTimestamp()));
        return hashes;
    };
    // Without pictures both threads read the demo pictures; with them each source has its own pair
    // set.
    for (bool pictures : {false, true}) {
        const std::vector<uint64_t> alone5 = render(5, pictures), alone8 = render(8, pictures);
        std::vector<uint64_t> t5, t8;
        // Each thread fills its own vector, which is read only after both joins, so the test
        // itself adds no race.
        std::thread first([&] { t5 = render(5, pictures); });
        std::thread second([&] { t8 = render(8, pictures); });
        first.join();
        second.join();
        EXPECT_EQ(t5, alone5);
        EXPECT_EQ(t8, alone8);
    }
    // Nor do two sources hand out the same frame objects.
    CSegueloDecode x(0), y(0);
    EXPECT_NE(x.GetNextVideoFrame(), y.GetNextVideoFrame());
    EXPECT_NE(x.GetNextAudioFrame(), y.GetNextAudioFrame());
}
