/*
 * Renders small slideshows and checks the frames that come out: the size pictures are decoded at,
 * edits, fades, fitting, frame times, and how many decoded pictures are held in advance. The
 * helpers build pictures, crops, captions and ready-made shows; a test then sets a size, calls
 * StartDecoder and pulls frames until one comes back null. SlideshowFixture holds the resource
 * library that shows point to, so it has to outlive them. Some tests block the decode hook to look
 * at the workers in mid-decode, and others compare a preview with an export renderer made from the
 * same show. Pull loops carry frame limits so that an endless show ends in a failure.
 */
#include "AudioOpenAhead.h"
#include "CLVSlideshow.h"
#include "CLVSlideshowManager.h"
#include "CRetouvoClipingOrder.h"
#include "CRetouvoRotationOrder.h"
#include "CRetouvoTextOrder.h"
#include "LVPicturesAhead.h"
#include "LVResourceSupport.h"
#include "Retouvo.h"
#include "SlideshowFixture.h"

#include <QImageWriter>
#include <QThread>
#include <QPainter>
#include <QRandomGenerator>

#include "ImageCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

using namespace modeltest;

namespace {

// The rectangle is in pixels of the full-size picture, whatever size it is later decoded at. The
// order is allocated here and not deleted; the callers pass it straight to push_backOrder.
CRetouvoClipingOrder* crop(double x, double y, double w, double h)
{
    auto* c = new CRetouvoClipingOrder;
    c->setClipRect({x, y, w, h});
    return c;
}

// A white Helvetica caption.
CRetouvoTextOrder* caption(const char* text, int pointSize, COVRectEx where)
{
    auto* order = new CRetouvoTextOrder;
    CMyOVFont font;
    font.font.setName("Helvetica");
    // Full value in all four bytes gives opaque white whichever order the channels are stored in.
    font.font.color = 0xFFFFFFFF;
    font.pointSize = pointSize;
    order->setTextFont(font);
    order->setTextLocation(where, 3);
    order->setTextStr(text);
    return order;
}

// A JPEG with detail everywhere (noise over colour bands), as a camera writes.
std::string writeDetailedJpeg(const std::string& folder, const std::string& name, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The fixed seed gives the same noise on each run, so the pixel difference measured later does
    // not vary between runs.
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(40));
            // The noise n is 0 to 39. Red and green can pass 255 and wrap: at x = 3999 of 4000 the
            // ramp is 254, and with n = 39 the sum 293 becomes 37. Blue needs no mask, since it
            // reaches 150 + 39 = 189 at most.
            row[x] = qRgb((x * 255 / w + n) & 0xFF, (y * 255 / h + n) & 0xFF, ((x / 16 + y / 16) % 2) * 150 + n);
        }
    }
    const std::string path = folder + "/" + name;
    QImageWriter writer(QString::fromStdString(path), "jpeg");
    writer.setQuality(90);
    EXPECT_TRUE(writer.write(img));
    return path;
}

// A picture resource "id" backed by a file the picture is saved to.
void addFileResource(SlideshowFixture& fx, const char* id, const QImage& picture, const char* fileName)
{
    // With a null format, Qt picks the file type from the name's suffix. The value 95 is therefore
    // a JPEG quality for "halves.jpg", while a ".png" name keeps the pixels exact, which the tests
    // on fine detail and fitted edges rely on.
    const std::string path = fx.folder + "/" + fileName;
    EXPECT_TRUE(picture.save(QString::fromStdString(path), nullptr, 95));
    auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
    r->setID(id);
    auto* c = new CLVPictrueRcContext;
    c->setPath(path.c_str());
    r->setContext(c);
    fx.library.addResource(r);
}

// In these rows the reduction is the largest of 1, 2, 4 and 8 that still leaves at least as many
// pixels as the fitted picture needs. 4000 x 3000 fits 720 x 576 as 720 x 540, a ratio of 5.6,
// giving 4; a 2000 x 1500 crop has a ratio of 2.8, giving 2. The thumbnail's ratio is about 31 and
// still gives 8, and a picture smaller than its frame gives 1.
TEST(SlidePictures, DecodeReductionFollowsTheFrameAndTheCrop)
{
    struct Row {
        const char* name;
        QSize picture;
        QRect crop; // empty: none
        bool turn;
        QSize frame;
        int reduction;
    };
    const Row rows[] = {
        {"uncropped 12 MP to DVD", {4000, 3000}, {}, false, {720, 576}, 4},
        {"uncropped 12 MP to 1080p", {4000, 3000}, {}, false, {1920, 1080}, 2},
        {"quarter crop to 1080p", {4000, 3000}, {1000, 750, 2000, 1500}, false, {1920, 1080}, 1},
        {"quarter crop to DVD", {4000, 3000}, {1000, 750, 2000, 1500}, false, {720, 576}, 2},
        {"small region to DVD", {4000, 3000}, {0, 0, 500, 375}, false, {720, 576}, 1},
        {"thumbnail", {4000, 3000}, {}, false, {128, 128}, 8},
        {"turned portrait crop", {4000, 3000}, {0, 0, 1500, 3000}, true, {720, 480}, 4},
        {"picture smaller than the frame", {640, 480}, {}, false, {1920, 1080}, 1},
    };
    for (const Row& r : rows) {
        CRetouvoContext edits;
        // The turn goes in before the crop, so the 1500 x 3000 crop applies to a picture already
        // standing 3000 x 4000. It fits 720 x 480 as 240 x 480, a ratio of 6.25, giving 4.
        if (r.turn) {
            auto* t = new CRetouvoRotationOrder;
            t->setAngle(90);
            edits.push_backOrder(t);
        }
        if (!r.crop.isEmpty())
            edits.push_backOrder(crop(r.crop.x(), r.crop.y(), r.crop.width(), r.crop.height()));
        EXPECT_EQ(LVReductionForFrame(r.picture, &edits, r.frame), r.reduction) << r.name;
    }
}

// Renders the same edits two ways: from a decode chosen for the frame, and from the full picture
// that is edited first and scaled last. By the table in the previous test the rows cover
// reductions of 1 and 4, so both the crop alone and the reduced decode are compared with the
// full-size result.
TEST(SlidePictures, FrameFromAQuarterCropMatchesTheFullSizeRender)
{
    const std::string folder = zido::test::makeTempFolder("detail");
    const std::string path = writeDetailedJpeg(folder, "photo.jpg", 4000, 3000);
    struct Row {
        QRect crop;
        QSize frame;
    };
    for (const Row& r : {Row{{1000, 750, 2000, 1500}, {1920, 1080}}, Row{{}, {720, 576}}}) {
        CRetouvoContext edits;
        if (!r.crop.isEmpty())
            edits.push_backOrder(crop(r.crop.x(), r.crop.y(), r.crop.width(), r.crop.height()));
        const QImage byNeed = LVRenderEditedPicture(path, &edits, r.frame, r.frame);
        const QImage full = Retouvo_CreateImageByContext(LVLoadCGImage(path.c_str()), &edits, nullptr)
                                .scaled(r.frame, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The sizes must agree before pixels are compared: 1440 x 1080 for the cropped row and 720
        // x 540 for the other.
        ASSERT_EQ(byNeed.size(), full.size());
        // The two paths scale in a different order, so noisy detail differs slightly. A mean of 4
        // levels allows for that but not for a shifted or wrongly sized crop.
        EXPECT_LT(zido::test::meanPixelDifference(byNeed, full), 4.0) << r.frame.width();
    }
}

// 4096 x 3072, left half red and right half blue; the slide keeps the right half.
struct HalvesShow {
    HalvesShow()
    {
        QImage halves(4096, 3072, QImage::Format_RGB32);
        halves.fill(Qt::red);
        // The painter is a temporary that ends with this statement, so the painting is finished
        // before the picture is saved on the next line.
        QPainter(&halves).fillRect(2048, 0, 2048, 3072, Qt::blue);
        addFileResource(fx, "halves", halves, "halves.jpg");
        show.setRcLibrar(&fx.library);
        CLVPictrueSlide* slide = fx.pictureSlide("halves", 1000);
        // The crop goes in first, then the caption, both in full-size pixels. The caption box,
        // 1500 wide from 100, fits inside the 2048 columns that the crop keeps.
        slide->getImageContext()->push_backOrder(crop(2048, 0, 2048, 3072));
        // A caption as tall as a tenth of the whole picture.
        slide->getImageContext()->push_backOrder(caption("I", 300, {100, 100, 1500, 400}));
        show.addSlide(slide, LV_TRACK_VIDEO);
    }
    // Declared before the show, so it is destroyed after it; the show holds a pointer to this
    // fixture's library.
    SlideshowFixture fx;
    CLVSlideshow show;
};

TEST(SlidePictures, StoredCropMeansTheSameAtEveryDecodeSize)
{
    HalvesShow h;
    // Negative means no size has been measured yet, so the first pass only records its ink.
    int previousInk = -1;
    for (QSize frame : {QSize(256, 192), QSize(720, 576), QSize(1920, 1080), QSize(4096, 3072)}) {
        SCOPED_TRACE(frame.width());
        h.show.setFrameSize(frame);
        h.show.StartDecoder();
        COVVideoFrame* f = h.show.GetNextVideoFrame();
        ASSERT_NE(f, nullptr);
        const QImage frameImage = f->ConvertToCGImage();
        ASSERT_EQ(frameImage.size(), frame);
        // The right half fills the height, centred; black beside it.
        const int w = frame.height() * 2 / 3, left = (frame.width() - w) / 2, margin = std::max(3, frame.width() / 72);
        // At 720 x 576 the kept half is 384 wide and starts at 168; with a margin of 10 the
        // samples fall at 158 and 562. The margin grows with the frame to stay clear of the
        // blurred edge and is at least 3 for the smallest one.
        EXPECT_EQ(frameImage.pixel(left - margin, frame.height() / 2) & 0xFFFFFF, 0u);
        EXPECT_EQ(frameImage.pixel(left + w + margin, frame.height() / 2) & 0xFFFFFF, 0u);
        // Compared as the 320 x 480 picture of a 720 x 480 frame.
        const QImage out = frameImage.copy(left, 0, w, frame.height()).scaled(320, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The mask keeps the top four bits of each channel, so JPEG rounding up to 15 levels
        // passes: blue from 240, red and green below 16. Row 240 is half-way down, which the
        // caption does not reach. A crop taken at the wrong scale would bring red in at x = 5.
        for (int x : {5, 160, 315})
            EXPECT_EQ(out.pixel(x, 240) & 0xF0F0F0, 0x0000F0u) << x;
        // The caption's area is counted in bright pixels. Plain blue has a grey value of 39 and
        // white has 255, so 140 lies close to the middle, 147, and a blurred edge adds about as
        // much as it takes away.
        int ink = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                ink += qGray(out.pixel(x, y)) > 140 ? 1 : 0; // half-way: blur keeps the area
        // Makes sure there is a caption at all; without it, zero ink at each size would pass the
        // comparison below.
        EXPECT_GT(ink, 100);
        // Each size is compared with the one before it, not with the first.
        if (previousInk >= 0) {
            EXPECT_NEAR(ink, previousInk, previousInk * 0.25) << "the caption keeps its size";
        }
        previousInk = ink;
    }
}

// Blocks every picture decode until released.
struct SlowDecodes {
    // The state is kept apart from SlowDecodes and shared with the hook, so that it can outlive
    // the object that installed it.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int started = 0;
        bool released = false;
    };
    SlowDecodes()
    {
        // The hook holds the state: a queued decode that took the hook just
        // before it was taken away runs it after this object has gone.
        CLVSlideshow::setAheadDecodeHook([state = state](const std::string&) {
            // A decode counts itself before it waits, and waiting gives up the mutex. Several
            // workers can therefore be blocked here at once, which is what lets a test count how
            // many decode together.
            std::unique_lock<std::mutex> lock(state->mutex);
            ++state->started;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->released; });
        });
    }
    // Blocked decodes are let go before the hook is removed; removing the hook alone would not
    // wake a decode that is already waiting in it.
    ~SlowDecodes()
    {
        release();
        CLVSlideshow::setAheadDecodeHook(nullptr);
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Returns false after 20 seconds without a decode, so that a show that never starts one ends
    // in a failed check and not an endless wait.
    bool waitStarted()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [this] { return started > 0; });
    }
    // Has to stay the first member. The references below bind to what it points at, in declaration
    // order, and they are all in place before the constructor body hands the state to the hook.
    std::shared_ptr<State> state = std::make_shared<State>();
    std::mutex& mutex = state->mutex;
    std::condition_variable& changed = state->changed;
    int& started = state->started;
    bool& released = state->released;
};

TEST(SlidePictures, PullWaitingForAPictureDoesNotHoldTheSlideshowsLock)
{
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    fx.addPicture("b", Qt::blue);
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    show.addSlide(fx.pictureSlide("a", 400), LV_TRACK_VIDEO);
    show.addSlide(fx.pictureSlide("b", 400), LV_TRACK_VIDEO);
    // Declared after the show so that it is destroyed first: blocked decodes are released before
    // the show is taken down.
    SlowDecodes slow;
    // Atomic because the pulling thread writes it while the test thread reads it.
    std::atomic<bool> gotFrame{false};
    std::thread puller([&] {
        show.StartDecoder(); // waits for the first picture, outside the lock
        gotFrame = show.GetNextVideoFrame() != nullptr;
    });
    // From here on a decode is known to be stuck, so the calls below really do run while a pull is
    // waiting.
    ASSERT_TRUE(slow.waitStarted());
    // Edits and audio go on while the decode is stuck.
    const auto t0 = std::chrono::steady_clock::now();
    // The decode is released only after these calls. If the pull kept the show's lock while
    // waiting, they could not get through.
    EXPECT_TRUE(show.setName("edited meanwhile"));
    show.addSlide(fx.pictureSlide("a", 400), LV_TRACK_VIDEO);
    EXPECT_NE(show.GetNextAudioFrame(), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    // Still no frame, which proves that the edits and the audio went through while the pull was
    // waiting.
    EXPECT_FALSE(gotFrame);
    slow.release();
    // Joining first makes sure the puller has stored its result before the flag is read for the
    // last time. The slide added meanwhile must not have cost it the frame.
    puller.join();
    EXPECT_TRUE(gotFrame);
}

// Pictures decoded in advance must not survive a change to the show. The count is checked after an
// added slide, the pixels after a slide's own picture changes, and the count again once the show
// has run out.
TEST(SlidePictures, PicturesAheadAreDroppedOnEditsAndAtTheEnd)
{
    SlideshowFixture fx;
    for (const char* id : {"a", "b", "c", "d"})
        fx.addPicture(id, Qt::red);
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    for (const char* id : {"a", "b", "c", "d"})
        show.addSlide(fx.pictureSlide(id, 400, "1001", 200), LV_TRACK_VIDEO);
    show.StartDecoder();
    ASSERT_NE(show.GetNextVideoFrame(), nullptr);
    EXPECT_GE(show.picturesAheadCount(), 2); // the slide and its transition's pair at least
    show.addSlide(fx.pictureSlide("a", 400), LV_TRACK_VIDEO);
    EXPECT_EQ(show.picturesAheadCount(), 0);

    // An edit of a slide's picture is never shown stale.
    auto* first = static_cast<CLVPictrueSlide*>(show.getSlideByIndex(0, LV_TRACK_VIDEO));
    fx.addPicture("blue", Qt::blue);
    show.StartDecoder();
    ASSERT_NE(show.GetNextVideoFrame(), nullptr);
    {
        // The slide is changed directly and not through the show, so the test takes the show's
        // edit lock itself. The braces end the lock before decoding starts again.
        auto lock = show.editLock();
        first->setID("blue");
    }
    show.StartDecoder();
    COVVideoFrame* f = show.GetNextVideoFrame();
    ASSERT_NE(f, nullptr);
    // The middle of the default 720 x 480 frame. Red here would mean that the picture decoded
    // before the edit was used again.
    EXPECT_EQ(f->ConvertToCGImage().pixelColor(360, 240), QColor(0, 0, 255));

    // Pulls the rest of the show, because the pictures held are expected to be gone only once the
    // last frame has been handed out.
    while (show.GetNextVideoFrame()) {
    }
    EXPECT_EQ(show.picturesAheadCount(), 0);
}

TEST(SlidePictures, AheadPlanGivesAnExportTheCoresTheEncoderLeavesAndSeveralPicturesAhead)
{
    struct Case {
        bool exporting;
        int width, height, cores;
        // Zero pictures does not mean that nothing is decoded in advance: the preview goes by
        // time, two seconds, and not by a number of slides.
        int workers, pictures;
    };
    // A third of the cores is taken in whole numbers: 8 gives 2 and 24 gives 8. Half of 2 cores
    // would be 1, yet the row expects 2, as does the one with the core count unknown. The 8 MB is
    // 1920 x 1080 x 4 bytes.
    const Case cases[] = {
        {false, 720, 480, 8, 2, 0},   // the preview: a third of the cores, two seconds ahead
        {false, 1920, 1080, 24, 8, 0},
        {true, 720, 576, 8, 4, 5},    // standard definition: half the cores, five slides ahead
        {true, 720, 480, 2, 2, 5},
        {true, 1920, 1080, 8, 2, 2},  // the encoder spreads over the cores; each picture is 8 MB
        {true, 720, 480, 0, 2, 5},    // cores unknown
    };
    for (const Case& c : cases) {
        const LVAheadPlan plan = LVAheadPlanFor(c.exporting, c.width, c.height, c.cores);
        EXPECT_EQ(plan.workers, c.workers) << c.exporting << " " << c.width << "x" << c.height << " on " << c.cores;
        EXPECT_EQ(plan.pictures, c.pictures) << c.exporting << " " << c.width << "x" << c.height << " on " << c.cores;
    }
}

TEST(SlidePictures, AnExportDecodesItsPlansNumberOfSlidesAheadOnItsWorkersAtOnce)
{
    SlideshowFixture fx;
    const char* ids[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    for (const char* id : ids)
        fx.addPicture(id, Qt::red);
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    for (const char* id : ids)
        show.addSlide(fx.pictureSlide(id, 2000, "1001", 1000), LV_TRACK_VIDEO);

    // The preview: the slide and what starts within two seconds after it.
    show.StartDecoder();
    ASSERT_NE(show.GetNextVideoFrame(), nullptr);
    EXPECT_EQ(show.picturesAheadCount(), 2);

    // The plan depends on the machine, so the expected counts are worked out from its core count
    // and not written as fixed numbers.
    const LVAheadPlan plan = LVAheadPlanFor(true, 720, 576, QThread::idealThreadCount());
    {
        // Installed only after the preview's frame has been pulled, since that pull would
        // otherwise block as well. The inner scope removes the hook before the later pulls.
        SlowDecodes slow;
        show.setFrameSize(QSize(720, 576));
        // The pull runs on its own thread because it waits for the first picture, which stays
        // blocked until this thread has counted the decodes.
        std::thread puller([&] {
            show.StartDecoder();
            show.GetNextVideoFrame();
        });
        // Every worker of the export's pool decodes at the same time.
        {
            std::unique_lock<std::mutex> lock(slow.mutex);
            // There can be no more decodes at once than there are pictures to fetch: with 8
            // workers and 5 pictures ahead only 6 are wanted, the slide shown and those 5. The
            // smaller number is the one to wait for.
            EXPECT_TRUE(slow.changed.wait_for(lock, std::chrono::seconds(20),
                                              [&] { return slow.started >= std::min(plan.workers, plan.pictures + 1); }))
                << slow.started << " decodes at once";
        }
        // Called after the scope above has closed, because release() takes the same mutex and a
        // std::mutex cannot be locked twice by one thread.
        slow.release();
        puller.join();
    }
    // The slide being shown counts too, hence one more than the plan's pictures.
    EXPECT_EQ(show.picturesAheadCount(), plan.pictures + 1);
    // Further on, the count holds, and slides shown are let go.
    for (int n = 0; n < 25 * 7; ++n)
        ASSERT_NE(show.GetNextVideoFrame(), nullptr);
    // 175 frames at 25 a second move the show on by 7 seconds, past the first slides but with
    // enough of the twelve left to fill the plan. A larger count would mean that slides already
    // shown are kept.
    EXPECT_EQ(show.picturesAheadCount(), plan.pictures + 1);

    // Giving up the set size brings back the preview's rule, so the count falls to 2 again.
    show.resetFrameSize();
    show.StartDecoder();
    ASSERT_NE(show.GetNextVideoFrame(), nullptr);
    EXPECT_EQ(show.picturesAheadCount(), 2);
}

// Slides that show no frame of their own (a damaged document's slides have
// no length; one of 1 ms ends inside its first frame) still move the
// pictures ahead on: the held pictures stay as many as for long slides,
// whatever the show's length, in the preview and in an export.
TEST(SlidePictures, PicturesHeldStayBoundedThroughSlidesOfNoLength)
{
    struct Case {
        const char* name;
        // A tsMs of 0 also leaves out the transition's ID, so that slide has no transition at all.
        int64_t keepMs, tsMs;
        bool exporting;
    };
    const Case cases[] = {
        {"no length, fades, preview", 0, 200, false},
        {"no length, fades, export", 0, 200, true},
        {"1 ms, fades, export", 1, 200, true},
        {"one frame, fades, export", 40, 200, true},
        {"no length, no fade, export", 0, 0, true},
    };
    // Far more slides than the bound below, so a count that grows with each slide passed is sure
    // to exceed it.
    constexpr int kSlides = 30;
    SlideshowFixture fx;
    std::vector<std::string> ids;
    for (int i = 0; i < kSlides; ++i) {
        ids.push_back("p" + std::to_string(i));
        // Hues 12 degrees apart run from 0 to 348, giving each slide a colour of its own.
        fx.addPicture(ids.back().c_str(), QColor::fromHsv(i * 12, 200, 200));
    }
    const LVAheadPlan plan = LVAheadPlanFor(true, 720, 576, QThread::idealThreadCount());
    // With 5 pictures ahead this is max(8, 6) + 1 = 9. One bound serves the preview and the export
    // cases alike.
    const int bound = std::max(8, plan.pictures + 1) + 1;
    for (const Case& c : cases) {
        CLVSlideshow show;
        show.setRcLibrar(&fx.library);
        for (const std::string& id : ids) {
            CLVPictrueSlide* slide = fx.pictureSlide(id.c_str(), c.keepMs, c.tsMs > 0 ? "1001" : nullptr, c.tsMs);
            // A slide whose length could not be read keeps none.
            ASSERT_EQ(slide->getKeepTime().getTime(), c.keepMs) << c.name;
            show.addSlide(slide, LV_TRACK_VIDEO);
        }
        // Declared after the show, so the renderer goes first at the end of each case. It stays
        // null for the preview cases, where the show itself is the source.
        std::unique_ptr<LVSlideshowRenderer> exporting;
        IOVDecoderInterface* source = &show;
        if (c.exporting) {
            exporting = LVSlideshowRenderer::frozen(show);
            exporting->setFrameSize(QSize(720, 576), 16.0 / 9.0);
            source = exporting.get();
        }
        // The show and the renderer each report their own pictures, so the count has to come from
        // the one that is being pulled.
        const auto held = [&] { return exporting ? exporting->picturesAheadCount() : show.picturesAheadCount(); };
        source->StartDecoder();
        int frames = 0, most = 0;
        while (COVVideoFrame* f = source->GetNextVideoFrame()) {
            f->SignalSemaSucceed();
            most = std::max(most, held());
            // A slide without length must not keep the show at the same place; the limit turns
            // such an endless loop into a failure.
            ASSERT_LT(++frames, 10000) << c.name;
        }
        // With fades, the transitions give frames even where the slides give none, so more frames
        // than slides must come. Without length or fade nothing is required of the frame count.
        if (c.tsMs > 0) {
            EXPECT_GT(frames, kSlides) << c.name;
        }
        EXPECT_LE(most, bound) << c.name << ": pictures held grow with the slides shown";
        EXPECT_EQ(held(), 0) << c.name;
    }
}

TEST(SlidePictures, BlackTailWhileMusicOutlastsThePicturesAndTheDvdFlagOnAnEmptyTrack)
{
    SlideshowFixture fx;
    fx.addPicture("a", Qt::red);
    fx.addMusic("song", 2.0, 1000);
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    show.addSlide(fx.pictureSlide("a", 1000), LV_TRACK_VIDEO);
    show.addSlide(fx.musicSlide("song", 0, 2000), LV_TRACK_AUDIO);
    show.StartDecoder();
    int red = 0, black = 0;
    // Starts below zero so that the first stamp, 0, already counts as an advance.
    int64_t last = -1;
    while (COVVideoFrame* f = show.GetNextVideoFrame()) {
        const QColor c = f->ConvertToCGImage().pixelColor(360, 240);
        if (c == QColor(255, 0, 0))
            ++red;
        else if (c == QColor(0, 0, 0))
            ++black;
        EXPECT_GT(f->GetTimestamp(), last);
        last = f->GetTimestamp();
        ASSERT_LT(red + black, 200);
    }
    // Frames come every 40 ms. Those from 0 to 1000 ms, both ends included, are 26; those from
    // 1040 to 2000 ms are 25. The last stamp, 2 seconds, is 20000000 in units of 100 ns.
    EXPECT_EQ(red, 26);   // 0 to 1 s
    EXPECT_EQ(black, 25); // after the last picture, up to the music's end
    EXPECT_EQ(last, 20000000);

    // With no picture at all, only DVD making gets frames (black for the music's length).
    CLVSlideshow music;
    music.setRcLibrar(&fx.library);
    music.addSlide(fx.musicSlide("song", 0, 2000), LV_TRACK_AUDIO);
    music.StartDecoder();
    EXPECT_EQ(music.GetNextVideoFrame(), nullptr);
    // The flag is static, so it applies to every show in the process and is cleared again below,
    // before other tests run. Decoding is started anew after the change.
    CLVSlideshow::setIsDVDCreate(true);
    music.StartDecoder();
    int frames = 0;
    while (COVVideoFrame* f = music.GetNextVideoFrame()) {
        EXPECT_EQ(f->ConvertToCGImage().pixelColor(10, 10), QColor(0, 0, 0));
        ASSERT_LT(++frames, 200);
    }
    CLVSlideshow::setIsDVDCreate(false);
    // Two seconds at 40 ms a frame with both ends counted, the same total as 26 + 25 above.
    EXPECT_EQ(frames, 51);
}

TEST(SlidePictures, ResourceUseGuardsTheExplorersDelete)
{
    SlideshowFixture fx;
    fx.addPicture("shown", Qt::red);
    fx.addPicture("cover", Qt::blue);
    fx.addPicture("unused", Qt::green);
    fx.addMusic("song", 1.0, 100);
    fx.addMusic("silent", 1.0, 100);
    // Both shows are created with new, handed to the manager, and not deleted here.
    auto* show = new CLVSlideshow;
    show->setRcLibrar(&fx.library);
    show->addSlide(fx.pictureSlide("shown", 1000), LV_TRACK_VIDEO);
    show->addSlide(fx.musicSlide("song", 0, 1000), LV_TRACK_AUDIO);
    auto* second = new CLVSlideshow;
    second->setRcLibrar(&fx.library);
    // This show has no slides and uses the picture as its thumbnail alone. That is enough for the
    // project to count it as used, while the first show does not.
    second->setThumbnailID("cover");
    CLVSlideshowManager manager;
    manager.setResourceLibrary(&fx.library);
    manager.addSlideshow(show);
    manager.addSlideshow(second);
    struct Row {
        const char* id;
        bool byFirst;
        bool byProject;
    };
    for (const Row& r : {Row{"shown", true, true}, Row{"cover", false, true}, Row{"unused", false, false},
                         Row{"song", true, true}, Row{"silent", false, false}}) {
        const CLVResource* res = fx.library.getResourceByID(r.id);
        ASSERT_NE(res, nullptr) << r.id;
        EXPECT_EQ(show->isUseResource(res), r.byFirst) << r.id;
        EXPECT_EQ(manager.isUseTheResource(res), r.byProject) << r.id;
    }
    // A music resource never counts as a picture of the same ID, nor the reverse.
    EXPECT_FALSE(show->isUseResource(nullptr));
    EXPECT_FALSE(manager.isUseTheResource(nullptr));
}

} // namespace

namespace {

// Mean grey-level step between neighbours in a row: high for fine detail.
double detail(const QImage& img, const QRect& area)
{
    // A row's last pixel has no right-hand neighbour inside the area, so x stops one short of it
    // and x + 1 never leaves the area. A black and white checkerboard scores 255 and a flat colour
    // 0.
    double sum = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x < area.right(); ++x, ++n)
            sum += std::abs(qGray(img.pixel(x, y)) - qGray(img.pixel(x + 1, y)));
    // An area one pixel wide has no pairs, and the result is then 0 and not a division by zero.
    return n ? sum / n : 0;
}

} // namespace

TEST(SlidePictures, FrameAtTheRenderersSizeKeepsDetailThatASmallFrameScaledUpLoses)
{
    // Grey with a 1-pixel checkerboard in the middle, the frame's own size.
    QImage picture(1920, 1080, QImage::Format_RGB32);
    // The grey surround gives a plain background, and the 200 x 200 patch is centred in the frame:
    // 860 + 100 = 960 and 440 + 100 = 540.
    picture.fill(QColor(128, 128, 128));
    const QRect fine(860, 440, 200, 200);
    for (int y = fine.top(); y <= fine.bottom(); ++y)
        for (int x = fine.left(); x <= fine.right(); ++x)
            picture.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
    SlideshowFixture fx;
    addFileResource(fx, "fine", picture, "fine.png");
    CLVSlideshow show;
    show.setRcLibrar(&fx.library);
    show.addSlide(fx.pictureSlide("fine", 400), LV_TRACK_VIDEO);

    show.StartDecoder();
    COVVideoFrame* f = show.GetNextVideoFrame();
    ASSERT_NE(f, nullptr);
    // Kept as an image of its own, because f is reused for the larger frame.
    const QImage small = f->ConvertToCGImage();
    EXPECT_EQ(small.size(), QSize(720, 480)) << "unless set";

    show.setFrameSize(QSize(1920, 1080));
    EXPECT_EQ(show.GetVideoCodecWidth(), 1920);
    EXPECT_EQ(show.GetVideoCodecHeight(), 1080);
    show.StartDecoder();
    f = show.GetNextVideoFrame();
    ASSERT_NE(f, nullptr);
    const QImage hd = f->ConvertToCGImage();
    ASSERT_EQ(hd.size(), QSize(1920, 1080));

    const QImage direct = picture.scaled(1920, 1080, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The 3:2 frame is stretched to 16:9 regardless of shape, since just the detail in the middle
    // is measured. Going from 1920 to 720 columns averages neighbouring black and white pixels,
    // and enlarging cannot bring them back.
    const QImage scaledUp = small.scaled(1920, 1080, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Checks the yardstick first: the picture at its own size must keep its sharp steps, or the
    // two ratios below would say little.
    EXPECT_GT(detail(direct, fine), 200.0);
    EXPECT_GT(detail(hd, fine), 0.95 * detail(direct, fine));
    EXPECT_LT(detail(scaledUp, fine), 0.2 * detail(direct, fine));
    EXPECT_LT(zido::test::meanPixelDifference(hd, direct), 1.0);
}

namespace {

// Red colour slide, a cross-fade, a blue 4:3 picture; music beyond them.
struct FadeShow {
    // The pictures take 400 + 320 + 400 = 1120 ms and the music 1600 ms, so about 480 ms of black
    // follow. At 40 ms a frame that gives 41 frames in all, which the tests below rely on when
    // they pick frames by number.
    FadeShow()
    {
        fx.addPicture("blue", Qt::blue);
        fx.addMusic("song", 1.6, 1000);
        show.setRcLibrar(&fx.library);
        auto* colour = new CLVColorSlide;
        colour->setKeepTime(LVTime(400));
        colour->setColor(Qt::red);
        colour->setTransitionID("1001");
        colour->setTsKeepTime(LVTime(320));
        show.addSlide(colour, LV_TRACK_VIDEO);
        show.addSlide(fx.pictureSlide("blue", 400), LV_TRACK_VIDEO);
        show.addSlide(fx.musicSlide("song", 0, 1600), LV_TRACK_AUDIO);
    }
    // Declared first so that the library outlives the show that points to it.
    SlideshowFixture fx;
    CLVSlideshow show;
};

struct Seen {
    QSize size;
    int64_t stamp;
    QColor centre, corner; // corner: 5 pixels in from the upper left
};

Seen seen(COVVideoFrame* f)
{
    const QImage img = f->ConvertToCGImage();
    return {img.size(), f->GetTimestamp(), img.pixelColor(img.width() / 2, img.height() / 2), img.pixelColor(5, 5)};
}

// Compares channel by channel; three levels allow for rounding in scaling and blending without
// taking a fading colour for a pure one, apart from the very ends of a fade.
bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(SlidePictures, ColourSlidesAndCrossFadesFillTheFrameAtEverySize)
{
    std::vector<int64_t> firstStamps;
    // The empty size stands for a show whose size was never set and must give 720 x 480. Its
    // stamps come first and become the reference for the other sizes.
    for (QSize size : {QSize(), QSize(1920, 1080), QSize(1280, 720), QSize(720, 576)}) {
        SCOPED_TRACE(size.width());
        FadeShow s;
        if (!size.isEmpty())
            s.show.setFrameSize(size);
        const QSize expected = size.isEmpty() ? QSize(720, 480) : size;
        s.show.StartDecoder();
        std::vector<int64_t> stamps;
        int red = 0, blue = 0, mixed = 0, black = 0;
        while (COVVideoFrame* f = s.show.GetNextVideoFrame()) {
            const Seen v = seen(f);
            ASSERT_EQ(v.size, expected);
            ASSERT_LT(stamps.size(), 100u);
            stamps.push_back(v.stamp);
            if (near(v.centre, Qt::red)) {
                ++red;
                EXPECT_TRUE(near(v.corner, Qt::red)) << "the colour fills the frame";
            } else if (near(v.centre, Qt::blue)) {
                ++blue;
                // The corner sample lies in a bar at each size: the bars are 40 pixels wide at 720
                // x 480, 160 at 1280 x 720 and 240 at 1920 x 1080, and 18 high at 720 x 576.
                EXPECT_TRUE(near(v.corner, Qt::black)) << "the 4:3 picture stands between bars";
            } else if (near(v.centre, Qt::black)) {
                ++black;
            } else {
                ++mixed;
                // Red fades out everywhere, blue in where the picture is.
                EXPECT_EQ(v.centre.green(), 0);
                // The two weights add up to one: a quarter of the way through, red is about 191
                // and blue 64. The corner fades from red to the black bar, so its red follows the
                // centre's while its blue stays 0.
                EXPECT_NEAR(v.centre.red() + v.centre.blue(), 255, 4);
                EXPECT_NEAR(v.corner.red(), v.centre.red(), 3);
                EXPECT_EQ(v.corner.blue(), 0);
            }
        }
        EXPECT_GE(red, 8);
        EXPECT_GE(mixed, 5);
        EXPECT_GE(blue, 8);
        EXPECT_GE(black, 5) << "the black tail while the music lasts";
        if (firstStamps.empty())
            firstStamps = stamps;
        EXPECT_EQ(stamps, firstStamps) << "the same frames at every size";
    }
}

TEST(SlidePictures, SizeSetAfterFramesWerePulledTakesEffectAtTheNextFrame)
{
    // The whole show rendered at 1280 x 720 from the start. Frames pulled after a change of size
    // must match it frame by frame.
    std::vector<Seen> reference;
    {
        FadeShow s;
        s.show.setFrameSize(QSize(1280, 720));
        s.show.StartDecoder();
        while (COVVideoFrame* f = s.show.GetNextVideoFrame()) {
            reference.push_back(seen(f));
            ASSERT_LT(reference.size(), 100u);
        }
    }
    // Guarantees that the frame numbers below exist and fall where the comment says: at 40 ms a
    // frame, 12 is at 480 ms in the fade and 22 at 880 ms in the picture.
    ASSERT_GT(reference.size(), 35u);
    // In the colour slide, in the cross-fade, in the picture, in the black tail.
    for (size_t k : {size_t(3), size_t(12), size_t(14), size_t(22), reference.size() - 3}) {
        SCOPED_TRACE(k);
        FadeShow s;
        s.show.StartDecoder();
        // Declared outside the loop because the count carries on across the change of size.
        size_t i = 0;
        for (; i < k; ++i) {
            COVVideoFrame* f = s.show.GetNextVideoFrame();
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(seen(f).size, QSize(720, 480));
            EXPECT_EQ(f->GetTimestamp(), reference[i].stamp);
        }
        // StartDecoder is deliberately not called again: the show has to go on from frame k at the
        // new size.
        s.show.setFrameSize(QSize(1280, 720));
        while (COVVideoFrame* f = s.show.GetNextVideoFrame()) {
            // Checked before reference[i] is read, so a show that runs too long fails here and
            // does not read past the end.
            ASSERT_LT(i, reference.size());
            const Seen v = seen(f);
            EXPECT_EQ(v.size, QSize(1280, 720)) << i;
            EXPECT_EQ(v.stamp, reference[i].stamp) << i;
            EXPECT_TRUE(near(v.centre, reference[i].centre)) << i;
            EXPECT_TRUE(near(v.corner, reference[i].corner)) << i;
            ++i;
        }
        EXPECT_EQ(i, reference.size()) << "no frame lost or repeated";
    }
}

TEST(SlidePictures, AnExportsSizeHoldsUntilResetThenThePreviewsViewSizeComesBack)
{
    FadeShow s;
    s.show.StartDecoder();
    struct Step {
        const char* name;
        std::function<void(CLVSlideshow&)> act;
        // Two sizes are tracked: the size of the frames handed out, and the size pictures are
        // decoded for. They differ while nothing is set, 720 x 480 against 1920 x 1080, and are
        // equal once a view or an export size applies.
        QSize frames, decodeFor;
    };
    // The steps act on one show in turn, so their order matters. A view size given during an
    // export is remembered but has no effect until the reset: 600 x 400 appears only at "the
    // export done".
    const Step steps[] = {
        {"nothing set", [](CLVSlideshow&) {}, {720, 480}, {1920, 1080}},
        {"the preview's view", [](CLVSlideshow& s) { s.setViewFrameSize({900, 600}); }, {900, 600}, {900, 600}},
        {"an export", [](CLVSlideshow& s) { s.setFrameSize({1280, 720}); }, {1280, 720}, {1280, 720}},
        {"the view resized during the export",
         [](CLVSlideshow& s) { s.setViewFrameSize({600, 400}); }, {1280, 720}, {1280, 720}},
        {"the export done", [](CLVSlideshow& s) { s.resetFrameSize(); }, {600, 400}, {600, 400}},
        {"an export as the source", [](CLVSlideshow& s) { s.setStandardFrameSize(); }, {720, 480}, {1920, 1080}},
        {"that export done", [](CLVSlideshow& s) { s.resetFrameSize(); }, {600, 400}, {600, 400}},
        {"the view forgotten", [](CLVSlideshow& s) { s.setViewFrameSize({}); }, {720, 480}, {1920, 1080}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(s.show);
        EXPECT_EQ(QSize(s.show.GetVideoCodecWidth(), s.show.GetVideoCodecHeight()), step.frames);
        EXPECT_EQ(s.show.getFrameSize(), step.decodeFor);
        // Each step takes the next frame of the same run. Eight steps need just eight frames, well
        // inside the show.
        COVVideoFrame* f = s.show.GetNextVideoFrame();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(seen(f).size, step.frames) << "at the next frame";
    }
}

namespace {

// What a consumer was handed: each frame's size, stamp and pixels, each
// sound frame's stamp and samples.
struct Rendered {
    std::vector<std::tuple<QSize, int64_t, size_t>> frames;
    std::vector<std::pair<int64_t, size_t>> sound;
    // Compares the number, order, sizes, stamps and hashes of both lists, so a lost, repeated or
    // altered frame makes two renders unequal.
    bool operator==(const Rendered&) const = default;
};

// Hashes are kept instead of pixels to save memory. std::hash is only required to agree within one
// run of the program, so these values are not to be stored as expected results.
size_t hashOf(const void* data, size_t size)
{
    return std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size));
}

// Takes the next video frame and the next sound frame; false when both are over.
bool pullOne(IOVDecoderInterface& source, Rendered& into)
{
    // Video and sound are each asked for on every call, so the longer one goes on after the other
    // has ended.
    bool any = false;
    if (COVVideoFrame* f = source.GetNextVideoFrame()) {
        const QImage img = f->ConvertToCGImage();
        into.frames.emplace_back(img.size(), f->GetTimestamp(), hashOf(img.constBits(), size_t(img.sizeInBytes())));
        any = true;
    }
    if (COVAudioFrame* a = source.GetNextAudioFrame()) {
        into.sound.emplace_back(a->GetTimestamp(), hashOf(a->GetDataPointer(), size_t(a->GetDataSize())));
        any = true;
    }
    return any;
}

Rendered renderAlone(IOVDecoderInterface& source)
{
    Rendered r;
    source.StartDecoder();
    OVWaitForAudioOpens(); // the preview's songs are opened on a worker
    // The pull comes before the limit is tested, so a show that never ends stops at 200 frames.
    while (pullOne(source, r) && r.frames.size() < 200) {
    }
    return r;
}

} // namespace

TEST(SlidePictures, AnExportsRendererAndThePreviewRenderTheirOwnSizesFromOneShowInTurn)
{
    const QSize view(900, 600), output(1280, 720);
    // Each reference is rendered from a fresh show with nothing else pulling from it, so the
    // interleaved run can be held against results that no other consumer could have touched.
    Rendered previewAlone, exportAlone, cloneAlone;
    {
        FadeShow s;
        s.show.setViewFrameSize(view);
        previewAlone = renderAlone(s.show);
    }
    {
        FadeShow s;
        LVSlideshowRenderer exporting(s.show);
        exporting.setFrameSize(output);
        exportAlone = renderAlone(exporting);
        // Clone returns a plain pointer that the caller has to delete. It is taken after the
        // renderer has run to its end, and the clone must still render the whole show.
        std::unique_ptr<IOVDecoderInterface> clone(exporting.Clone());
        ASSERT_NE(clone, nullptr);
        cloneAlone = renderAlone(*clone);
    }
    // Rules out a match between two empty or very short renders.
    ASSERT_GT(previewAlone.frames.size(), 30u);
    ASSERT_GT(previewAlone.sound.size(), 30u);
    EXPECT_EQ(std::get<0>(previewAlone.frames.front()), view);
    EXPECT_EQ(std::get<0>(exportAlone.frames.front()), output);
    EXPECT_EQ(cloneAlone, exportAlone) << "a clone renders as the renderer it was made from";

    // Both at once, a frame and a sound frame each in turn, from one show.
    FadeShow s;
    s.show.setViewFrameSize(view);
    LVSlideshowRenderer exporting(s.show);
    exporting.setFrameSize(output);
    // Setting the renderer's size must leave the show's own size alone.
    EXPECT_EQ(QSize(s.show.GetVideoCodecWidth(), s.show.GetVideoCodecHeight()), view);
    EXPECT_EQ(s.show.getFrameSize(), view) << "the preview's pictures are decoded for its view";
    EXPECT_EQ(exporting.getFrameSize(), output);
    Rendered preview, exported;
    s.show.StartDecoder();
    exporting.StartDecoder();
    OVWaitForAudioOpens();
    for (bool more = true; more && exported.frames.size() < 200;) {
        more = pullOne(s.show, preview);
        // The pull stands to the left of || so that it always runs; the other way round, the
        // renderer would be skipped whenever the preview still had something to give.
        more = pullOne(exporting, exported) || more;
        // The preview's view changing meanwhile is the preview's alone.
        if (preview.frames.size() == 10)
            s.show.setViewFrameSize(view);
    }
    // Position, size and sound must be kept apart for the two consumers. If pulling one moved the
    // other on, frames would be missing from one of these lists.
    EXPECT_EQ(preview, previewAlone);
    EXPECT_EQ(exported, exportAlone);
    EXPECT_EQ(QSize(s.show.GetVideoCodecWidth(), s.show.GetVideoCodecHeight()), view);
    EXPECT_EQ(QSize(exporting.GetVideoCodecWidth(), exporting.GetVideoCodecHeight()), output);
}

TEST(SlidePictures, ARendererOutlivingItsShowRendersNothing)
{
    // Held by pointer so that the show can be destroyed while the renderer still exists.
    auto s = std::make_unique<FadeShow>();
    LVSlideshowRenderer exporting(s->show);
    exporting.setFrameSize(QSize(1280, 720));
    exporting.StartDecoder();
    ASSERT_NE(exporting.GetNextVideoFrame(), nullptr);
    // From here the renderer has no show. Pulls and Clone must give null and the length 0, while a
    // seek still reports success but brings no frame back.
    s.reset();
    EXPECT_EQ(exporting.GetNextVideoFrame(), nullptr);
    EXPECT_EQ(exporting.GetVideoLength(), 0);
    EXPECT_TRUE(exporting.SeekMediaFile(0));
    EXPECT_EQ(exporting.GetNextVideoFrame(), nullptr);
    EXPECT_EQ(exporting.Clone(), nullptr);
}

namespace {

// The box of the bright pixels of a frame (pictures are white on black).
QRect brightBox(const QImage& frame)
{
    // Starts as a null rectangle, which leaves the first union equal to the pixel's own square. It
    // stays null if nothing is bright, and its zero size then fails the checks. Testing red alone
    // is enough for white on black.
    QRect box;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qRed(frame.pixel(x, y)) > 127)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(SlidePictures, PicturesAreFittedByTheShapeTheFrameIsShownAt)
{
    // A 3:2 photo cross-fading into another 3:2 one (a small picture, made
    // larger), then a 4:3 photo.
    SlideshowFixture fx;
    QImage wide(1500, 1000, QImage::Format_RGB32);
    wide.fill(Qt::white);
    addFileResource(fx, "wide", wide, "wide.png");
    // 96 x 64 is 3:2 as well, so once enlarged it must fill the same box as the wide photo, and
    // the box should not change during the fade.
    fx.addPicture("small", Qt::white, 96, 64);
    QImage narrow(1600, 1200, QImage::Format_RGB32);
    narrow.fill(Qt::white);
    addFileResource(fx, "narrow", narrow, "narrow.png");

    struct Row {
        QSize frame;
        double displayAspect; // 0: square pixels
        QSizeF wide, narrow;  // the fitted pictures in frame pixels
    };
    // A pixel's shape is the display aspect divided by width over height: for NTSC 4:3, 1.333 /
    // 1.5 = 8/9. The 3:2 photo then spans 720 pixels, worth 640 square ones, and is 640 / 1.5 =
    // 426.7 high. For NTSC 16:9 the height limits it: 720 square pixels wide, divided by 32/27,
    // gives 607.5.
    const Row rows[] = {
        {{720, 480}, 0, {720, 480}, {640, 480}},
        {{1280, 720}, 0, {1080, 720}, {960, 720}},
        {{1920, 1080}, 16.0 / 9.0, {1620, 1080}, {1440, 1080}},
        {{720, 480}, 4.0 / 3.0, {720, 426.7}, {720, 480}},  // NTSC 4:3: pixels 8/9 wide
        {{720, 480}, 16.0 / 9.0, {607.5, 480}, {540, 480}}, // NTSC 16:9: 32/27
        {{720, 576}, 4.0 / 3.0, {720, 512}, {720, 576}},    // PAL 4:3: 16/15
        {{720, 576}, 16.0 / 9.0, {607.5, 576}, {540, 576}}, // PAL 16:9: 64/45
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.frame.width() << "x" << r.frame.height() << " shown at " << r.displayAspect);
        CLVSlideshow show;
        show.setRcLibrar(&fx.library);
        show.addSlide(fx.pictureSlide("wide", 400, "1001", 200), LV_TRACK_VIDEO);
        show.addSlide(fx.pictureSlide("small", 400), LV_TRACK_VIDEO);
        show.addSlide(fx.pictureSlide("narrow", 400), LV_TRACK_VIDEO);
        show.setFrameSize(r.frame, r.displayAspect);
        // Slide times are in milliseconds and stamps in units of 100 ns, hence the factor of
        // 10000. The 100 is half of the 200 ms transition.
        const int64_t fadeMiddle = (static_cast<CLVPictrueSlide*>(show.getSlideByIndex(0, LV_TRACK_VIDEO))->getTsBeginTime().getTime() + 100) * 10000;
        const int64_t narrowFrom = show.getSlideByIndex(2, LV_TRACK_VIDEO)->getBeginTime().getTime() * 10000;
        show.StartDecoder();
        QRect first, fade, last;
        int64_t fadeStamp = -1;
        while (COVVideoFrame* f = show.GetNextVideoFrame()) {
            const int64_t t = f->GetTimestamp();
            // True for a single frame, the first at or past the middle of the fade, because
            // fadeStamp is set as soon as that frame is measured.
            const bool inFade = fadeStamp < 0 && t >= fadeMiddle;
            if (t == 0 || inFade || t >= narrowFrom) {
                const QImage image = f->ConvertToCGImage();
                ASSERT_EQ(image.size(), r.frame);
                const QRect box = brightBox(image);
                if (t == 0)
                    first = box;
                else if (inFade)
                    fade = box, fadeStamp = t;
                else
                    last = box; // the show ends on the 4:3 photo
            }
        }
        for (const auto& [name, box, expected] : {std::tuple{"3:2 photo", first, r.wide},
                                                  std::tuple{"in the cross-fade", fade, r.wide},
                                                  std::tuple{"4:3 photo", last, r.narrow}}) {
            // Fitted sizes can be fractions, such as 426.7 or 607.5, and the box counts whole
            // pixels, so 1.5 allows for rounding at both edges.
            EXPECT_NEAR(box.width(), expected.width(), 1.5) << name;
            EXPECT_NEAR(box.height(), expected.height(), 1.5) << name;
            EXPECT_NEAR(box.center().x(), r.frame.width() / 2.0, 1.5) << name << ": centred";
        }
    }
}

TEST(SlidePictures, SquarePixelsGiveTheSameFramesWhateverShapeTheyAreSaidToBeShownAt)
{
    // A cropped, captioned photo cross-fading into a picture made larger.
    SlideshowFixture fx;
    QImage wide(1500, 1000, QImage::Format_RGB32);
    wide.fill(Qt::green);
    // The rectangle is off centre so that a crop that is shifted or scaled differently changes the
    // picture.
    QPainter(&wide).fillRect(100, 100, 600, 300, Qt::magenta);
    addFileResource(fx, "wide", wide, "wide.png");
    fx.addPicture("small", Qt::yellow, 96, 64);
    // Builds a new show with new edit orders on each call, so the two renders being compared share
    // only the library.
    auto frames = [&](QSize size, double displayAspect) {
        CLVSlideshow show;
        show.setRcLibrar(&fx.library);
        CLVPictrueSlide* first = fx.pictureSlide("wide", 400, "1001", 200);
        first->getImageContext()->push_backOrder(crop(50, 50, 900, 700));
        first->getImageContext()->push_backOrder(caption("Hello", 80, {100, 100, 700, 200}));
        show.addSlide(first, LV_TRACK_VIDEO);
        show.addSlide(fx.pictureSlide("small", 400), LV_TRACK_VIDEO);
        show.setFrameSize(size, displayAspect);
        show.StartDecoder();
        std::vector<QImage> out;
        while (COVVideoFrame* f = show.GetNextVideoFrame())
            out.push_back(f->ConvertToCGImage());
        return out;
    };
    // Both shapes equal width over height, 1280 / 720 = 16/9 and 640 / 480 = 4/3, so the pixels
    // are square and naming the shape must change nothing, not even one pixel.
    for (const auto& [size, shape] : {std::pair{QSize(1280, 720), 16.0 / 9.0}, std::pair{QSize(640, 480), 4.0 / 3.0}}) {
        SCOPED_TRACE(size.width());
        const std::vector<QImage> square = frames(size, 0.0);
        const std::vector<QImage> said = frames(size, shape);
        // The counts must agree before both lists are read with one index; the next check makes
        // sure there is a real run of frames to compare.
        ASSERT_EQ(said.size(), square.size());
        ASSERT_GT(square.size(), 20u);
        for (size_t i = 0; i < square.size(); ++i)
            ASSERT_TRUE(said[i] == square[i]) << "frame " << i;
    }
}
