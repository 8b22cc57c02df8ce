// One task exports two slideshows of a project at once with real converters.
#include "COVCreateTask.h"
#include "ProgramRun.h"
#include "ConverterFixtures.h"
#include "SlideshowFixture.h"
#include "FileResource.h"
#include "StereoWav.h"
#include "WaitOnProgress.h"

#include "OVFormatContext.h"

#include "OVCodecs/COVDecoder.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

using namespace std::chrono_literals;

namespace {

// Keeps type, action and index of each event and drops the percentages. The lock is needed because
// two exports report at the same time.
struct Recorded {
    std::mutex lock;
    std::vector<std::tuple<int, int, int>> events; // type, action, index
    static void callback(OVTaskType type, OVActionType action, int, int index, void* user, int)
    {
        auto* self = static_cast<Recorded*>(user);
        std::lock_guard<std::mutex> hold(self->lock);
        self->events.emplace_back(type, action, index);
    }
    int count(int action)
    {
        std::lock_guard<std::mutex> hold(lock);
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise, for slideshows and any other type
        // alike.
        for (const auto& e : events)
            n += std::get<1>(e) == action;
        return n;
    }
};

// Exports the project's first slideshow and waits until the task has run.
void exportFirst(COVCreateTask& task, CLVSlideshowManager& project, COVMuxerContext* context,
                 const std::string& out)
{
    // Everything is set before StartTask. The record index 0 and the output path are each the
    // first in their list, which ties the path to the project's first slideshow.
    task.setLVSlideshowManager(&project);
    task.setSlideshowMuxerContext(context);
    task.setRecordIndexVector(0);
    task.setSlideshowOutputFile(out.c_str());
    // An ASSERT in a helper leaves only the helper. Callers that must not continue wrap the call
    // in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(task.StartTask());
    // The export moves as long as its file grows.
    const std::string folder = std::filesystem::path(out).parent_path().string();
    // The wait is bound to progress rather than to a fixed time, so a slow machine gets as long as
    // bytes keep being written below the output folder.
    EXPECT_TRUE(zido::test::waitOnProgress([&] { return !task.IsRunning(); },
                                           [&] { return zido::test::bytesUnder(folder); }));
    ASSERT_FALSE(task.IsRunning());
}

// The rendering flags the application sets while it exports, for one test.
struct ConvertingFlags {
    // The flags are static and so shared by all slideshows in the process. The destructor clears
    // them even when an ASSERT leaves the test early, so they do not leak into the next test.
    explicit ConvertingFlags(bool dvd)
    {
        CLVSlideshow::setIsConverted(true);
        CLVSlideshow::setIsDVDCreate(dvd);
    }
    ~ConvertingFlags()
    {
        CLVSlideshow::setIsConverted(false);
        CLVSlideshow::setIsDVDCreate(false);
    }
};

// The task's converters, each telling what it was given to convert.
struct SourcesSeen {
    // Wraps a real converter, passes each call on and owns it, deleting it in the destructor. Only
    // addMergeDecoder does more: it notes the source before forwarding it.
    struct Converter : IOVTaskConverter {
        Converter(IOVTaskConverter* real, SourcesSeen* seen) : real(real), seen(seen) {}
        ~Converter() override { delete real; }
        bool setMuxerContext(const COVMuxerContext* c) override { return real->setMuxerContext(c); }
        bool addMergeDecoder(IOVDecoderInterface* source) override
        {
            // The source is handed over while the task runs, possibly on another thread than the
            // test's, so the list shares a lock with first().
            std::lock_guard<std::mutex> hold(seen->lock);
            seen->sources.push_back(source);
            return real->addMergeDecoder(source);
        }
        bool setOutFile(const char* path) override { return real->setOutFile(path); }
        bool startConverter() override { return real->startConverter(); }
        bool pauseConverter() override { return real->pauseConverter(); }
        bool stopConverter() override { return real->stopConverter(); }
        int getConverterState() const override { return real->getConverterState(); }
        int64_t estimateOutFileSize() const override { return real->estimateOutFileSize(); }
        IOVTaskConverter* real;
        SourcesSeen* seen;
    };
    OVTaskConverterFactory factory()
    {
        return [this](OVConverterCallback callback, int id, void* user) -> IOVTaskConverter* {
            // The task's callback, id and user go straight to the real converter, so its reports
            // reach the task without passing through the wrapper.
            return new Converter(OVDefaultConverterFactory()(callback, id, user), this);
        };
    }
    // Gives a borrowed pointer, null when nothing was converted. The test below looks at it before
    // calling StopTask.
    IOVDecoderInterface* first()
    {
        std::lock_guard<std::mutex> hold(lock);
        return sources.empty() ? nullptr : sources.front();
    }
    std::mutex lock;
    std::vector<IOVDecoderInterface*> sources;
};

// A music resource `id` of a sine tone, 16-bit stereo 44.1 kHz.
void addTone(modeltest::SlideshowFixture& fx, const char* id, double hz, double seconds)
{
    // The id doubles as the file name, so two tones in one fixture need different ids.
    const std::string path = fx.folder + "/" + id + ".wav";
    zido::test::writeStereoWav(path, static_cast<uint32_t>(seconds * zido::test::kWavRate), [hz](uint32_t i) {
        // The peak of 8000 is about a quarter of the 16-bit range, which leaves room against
        // clipping. Both channels carry the same sample.
        const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * i / zido::test::kWavRate));
        return std::pair{v, v};
    });
    modeltest::addFileResource<CLVMusicRcContext>(fx.library, LV_RESOURCE_MUSIC, id, path);
}

std::unique_ptr<COVMuxerContext> catalogueContext(unsigned profile, unsigned format)
{
    return std::unique_ptr<COVMuxerContext>(OVGetMuxerContext(OVGetFormatContext(profile, format)));
}

} // namespace

TEST(ExportTask, TwoSlideshowsOfAProjectAtOnce)
{
    modeltest::SlideshowFixture fx;
    fx.addPicture("red", Qt::red, 320, 240);
    fx.addPicture("blue", Qt::blue, 320, 240);
    fx.addMusic("tone", 3.0, 4000);
    fx.addBlack();
    CLVSlideshowManager project;
    project.setResourceLibrary(&fx.library);
    // Milliseconds. The different lengths, together with the different colours, reveal an export
    // that landed in the wrong file.
    const int64_t lengths[] = {2000, 3000};
    for (int i = 0; i < 2; ++i) {
        auto* show = new CLVSlideshow;
        project.addSlideshow(show);
        // Show 0 is red, 2 s long and silent; show 1 is blue, 3 s long and carries the music.
        show->addSlide(fx.pictureSlide(i == 0 ? "red" : "blue", lengths[i]), LV_TRACK_VIDEO);
        if (i == 1)
            show->addSlide(fx.musicSlide("tone", 0, 3000), LV_TRACK_AUDIO);
    }

    const std::string folder = zido::test::makeTempFolder("export");
    auto context = convfix::mpeg2Context();
    Recorded recorded;
    COVCreateTask task(&Recorded::callback, &recorded);
    task.setLVSlideshowManager(&project);
    task.setSlideshowMuxerContext(context.get());
    // Exported in the other order than the project's.
    task.setRecordIndexVector(1);
    task.setRecordIndexVector(0);
    // The paths follow the order of the record indices above, not the project's: the first path
    // belongs to show 1, the 3 s one.
    task.setSlideshowOutputFile((folder + "/second.mpg").c_str());
    task.setSlideshowOutputFile((folder + "/first.mpg").c_str());
    ASSERT_TRUE(task.StartTask());
    ASSERT_TRUE(zido::test::waitOnWorkers([&] { return !task.IsRunning(); }));
    EXPECT_EQ(recorded.count(OV_ACTION_COMPLETE), 2);
    EXPECT_EQ(recorded.count(OV_ACTION_FAILED), 0);
    // The overall value is the slower of the two, so 100 means both have finished.
    EXPECT_EQ(task.getSlideshowAllPercent(2), 100);

    const convfix::MediaInfo second = convfix::readMedia(folder + "/second.mpg");
    const convfix::MediaInfo first = convfix::readMedia(folder + "/first.mpg");
    ASSERT_TRUE(second.ok) << second.error;
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(second.videoCodec, "mpeg2video");
    EXPECT_NEAR(second.videoDuration, 3.0, 0.1);
    EXPECT_NEAR(first.videoDuration, 2.0, 0.1);
    EXPECT_TRUE(second.hasAudio);
    EXPECT_NEAR(second.audioDuration, 3.0, 0.15);
    ASSERT_FALSE(first.pictures.empty());
    // The encoder is lossy and changes colours a little, hence a tolerance of 40 instead of
    // equality.
    EXPECT_TRUE(convfix::near(first.pictures.front().left, QColor(Qt::red), 40));
    ASSERT_FALSE(second.pictures.empty());
    EXPECT_TRUE(convfix::near(second.pictures.front().left, QColor(Qt::blue), 40));
    task.StopTask();
}

TEST(ExportTask, SlideshowsRenderAtTheSizeTheConverterWrites)
{
    struct Row {
        const char* name;
        std::unique_ptr<COVMuxerContext> context;
        QSize frame; // the slideshow's frames
        QSize file;
        double pixelAspect; // square pixels exactly 1: their frames are as before
    };
    // The pixel aspect is the display shape divided by the frame's shape in pixels: 16/9 * 576 /
    // 720 is about 1.42, so PAL pixels are shown wider than high, and 4/3 * 480 / 720 is about
    // 0.89, so NTSC ones are narrower.
    Row rows[] = {
        {"dvd-pal", convfix::dvdContext(COVDVDMuxerContext::kNormPAL, COVDVDMuxerContext::kAspect16x9), {720, 576}, {720, 576},
         16.0 / 9.0 * 576 / 720},
        {"dvd-ntsc", convfix::dvdContext(COVDVDMuxerContext::kNormNTSC, COVDVDMuxerContext::kAspect4x3), {720, 480}, {720, 480},
         4.0 / 3.0 * 480 / 720},
        {"hd", convfix::mpeg2Context(1280, 720, 25, 1), {1280, 720}, {1280, 720}, 1.0},
        {"as-the-source", convfix::mpeg2Context(), {720, 480}, {720, 480}, 1.0},
    };
    const std::string folder = zido::test::makeTempFolder("export-size");
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        modeltest::SlideshowFixture fx;
        fx.addPicture("red", Qt::red, 320, 240);
        CLVSlideshowManager project;
        project.setResourceLibrary(&fx.library);
        auto* show = new CLVSlideshow;
        project.addSlideshow(show);
        show->addSlide(fx.pictureSlide("red", 400), LV_TRACK_VIDEO);
        // Shown in the preview before, at its view's size.
        show->setViewFrameSize(QSize(600, 400));
        Recorded recorded;
        COVCreateTask task(&Recorded::callback, &recorded);
        SourcesSeen seen;
        // Has to come before exportFirst, which starts the task and so creates the converter.
        task.setConverterFactory(seen.factory());
        const std::string out = folder + "/" + row.name + ".mpg";
        ASSERT_NO_FATAL_FAILURE(exportFirst(task, project, row.context.get(), out));
        EXPECT_EQ(recorded.count(OV_ACTION_COMPLETE), 1);
        // The export renders through a renderer of its own; the preview's
        // frames stay at its view's size meanwhile.
        auto* exported = dynamic_cast<LVSlideshowRenderer*>(seen.first());
        // The cast fails if the converter was given something other than a slideshow renderer,
        // such as the slideshow itself.
        ASSERT_NE(exported, nullptr);
        EXPECT_EQ(QSize(exported->GetVideoCodecWidth(), exported->GetVideoCodecHeight()), row.frame);
        EXPECT_EQ(exported->getPixelAspect(), row.pixelAspect) << "pictures fitted by the shape the file is shown at";
        EXPECT_EQ(QSize(show->GetVideoCodecWidth(), show->GetVideoCodecHeight()), QSize(600, 400));
        const convfix::MediaInfo media = convfix::readMedia(out);
        ASSERT_TRUE(media.ok) << media.error;
        EXPECT_EQ(QSize(media.width, media.height), row.file);
        // The preview's 600 x 400 is 3:2, or 1.5, while 1280 x 720 is about 1.78, so a file that
        // took its shape from the preview falls far outside 0.01.
        if (std::string(row.name) == "hd") {
            EXPECT_NEAR(media.displayAspect, 16.0 / 9.0, 0.01) << "square pixels, not a 3:2 frame stretched";
        }
        task.StopTask();
        // After the export too, the preview's frames are its view's size.
        EXPECT_EQ(QSize(show->GetVideoCodecWidth(), show->GetVideoCodecHeight()), QSize(600, 400));
        EXPECT_EQ(show->getFrameSize(), QSize(600, 400));
    }
}

TEST(ExportTask, DvdPicturesKeepTheirShapeOnTheScreen)
{
    // A circle photo, exported to DVDs whose pixels are not square.
    modeltest::SlideshowFixture fx;
    // The circle is 700 pixels across on a 1200 x 800 black ground, so it touches no edge and its
    // bounding box is its true width and height.
    QImage circle(1200, 800, QImage::Format_RGB32);
    circle.fill(Qt::black);
    {
        QPainter p(&circle);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(600, 400), 350, 350);
    }
    const std::string folder = zido::test::makeTempFolder("export-shape");
    ASSERT_TRUE(circle.save(QString::fromStdString(folder + "/circle.png")));
    // Built by hand rather than with addPicture, which the other tests use for plain coloured
    // pictures.
    auto* resource = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
    resource->setID("circle");
    auto* picture = new CLVPictrueRcContext;
    picture->setPath((folder + "/circle.png").c_str());
    resource->setContext(picture);
    fx.library.addResource(resource);

    struct Row {
        const char* name;
        int norm, aspect;
    };
    for (const Row& row : {Row{"pal-16x9", COVDVDMuxerContext::kNormPAL, COVDVDMuxerContext::kAspect16x9},
                           Row{"ntsc-4x3", COVDVDMuxerContext::kNormNTSC, COVDVDMuxerContext::kAspect4x3}}) {
        SCOPED_TRACE(row.name);
        CLVSlideshowManager project;
        project.setResourceLibrary(&fx.library);
        auto* show = new CLVSlideshow;
        project.addSlideshow(show);
        show->addSlide(fx.pictureSlide("circle", 400), LV_TRACK_VIDEO);
        auto context = convfix::dvdContext(row.norm, row.aspect);
        Recorded recorded;
        COVCreateTask task(&Recorded::callback, &recorded);
        const std::string out = folder + "/" + row.name + ".mpg";
        ASSERT_NO_FATAL_FAILURE(exportFirst(task, project, context.get(), out));
        ASSERT_EQ(recorded.count(OV_ACTION_COMPLETE), 1);
        task.StopTask();

        COVDecoder file(out.c_str());
        ASSERT_TRUE(file.StartDecoder());
        // How wide one stored pixel is shown. A 720-pixel frame shown 1024 wide gives about 1.42,
        // and a disc 300 pixels high must then be about 211 stored pixels wide to look round.
        const double pixelAspect = double(file.GetVideoDisplayWidth()) / file.GetVideoCodecWidth();
        COVVideoFrame* frame = file.GetNextVideoFrame();
        ASSERT_NE(frame, nullptr);
        const QImage image = frame->ConvertToCGImage();
        // Starts empty and is united with each bright pixel, so it ends as the bounding box of the
        // disc. The threshold at mid-grey ignores the soft edge and the encoder's noise in the
        // black.
        QRect disc;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > 127)
                    disc |= QRect(x, y, 1, 1);
        // Also keeps the height used as divisor below from being zero.
        ASSERT_FALSE(disc.isEmpty());
        // Measured as the TV shows it: each pixel pixelAspect wide.
        EXPECT_NEAR(disc.width() * pixelAspect / disc.height(), 1.0, 0.03)
            << disc.width() << " x " << disc.height() << " pixels, each " << pixelAspect << " wide";
    }
}

TEST(ExportTask, EveryOutputRunsAsLongAsTheShowInPicturesAndSound)
{
    struct Output {
        const char* name;
        // A function rather than a finished context, so each combination of output and show gets a
        // new one.
        std::function<std::unique_ptr<COVMuxerContext>()> context;
        const char* extension;
        bool dvd;
    };
    const Output outputs[] = {
        {"h264-mp4", [] { return catalogueContext(1, 7); }, "mp4", false},
        {"mpeg2-tv", [] { return catalogueContext(5, 50); }, "mpg", false},
        {"quicktime", [] { return catalogueContext(1, 5); }, "mov", false},
        {"dvd-title", [] { return convfix::dvdContext(COVDVDMuxerContext::kNormNTSC, COVDVDMuxerContext::kAspect4x3); },
         "mpg", true},
    };
    struct Show {
        const char* name;
        int64_t picturesMs; // two slides share them
        int64_t musicMs;    // 0: no music
    };
    // The show lasts as long as the longer of its two tracks: 4 s, 3 s and 2.4 s. The shorter
    // track has to be filled up to that length.
    const Show shows[] = {
        {"music-outlasts", 2000, 4000},
        {"pictures-outlast", 3000, 2000},
        {"no-music", 2400, 0},
    };
    const std::string folder = zido::test::makeTempFolder("export-length");
    for (const Output& output : outputs) {
        for (const Show& row : shows) {
            SCOPED_TRACE(std::string(output.name) + " " + row.name);
            modeltest::SlideshowFixture fx;
            fx.addPicture("red", Qt::red, 320, 240);
            fx.addPicture("green", Qt::green, 320, 240);
            fx.addMusic("tone", 5.0, 4000);
            fx.addBlack();
            CLVSlideshowManager project;
            project.setResourceLibrary(&fx.library);
            auto* show = new CLVSlideshow;
            project.addSlideshow(show);
            show->addSlide(fx.pictureSlide("red", row.picturesMs / 2), LV_TRACK_VIDEO);
            // The second slide takes what the first left, so the two add up to picturesMs even if
            // that is an odd number.
            show->addSlide(fx.pictureSlide("green", row.picturesMs - row.picturesMs / 2), LV_TRACK_VIDEO);
            if (row.musicMs > 0)
                show->addSlide(fx.musicSlide("tone", 0, row.musicMs), LV_TRACK_AUDIO);
            const double length = double(std::max(row.picturesMs, row.musicMs)) / 1000.0;
            // Checks the show itself before exporting, so a wrong length further down points to
            // the export and not to the fixture.
            ASSERT_NEAR(double(show->GetFileLength()) / OV_TICKS_PER_SECOND, length, 1e-6);

            auto context = output.context();
            ASSERT_NE(context, nullptr);
            const std::string out = folder + "/" + output.name + "-" + row.name + "." + output.extension;
            {
                // Declared before the task and thus destroyed after it, so the flags hold for the
                // task's whole life. The block ends before the file is read back.
                ConvertingFlags flags(output.dvd);
                Recorded recorded;
                COVCreateTask task(&Recorded::callback, &recorded);
                ASSERT_NO_FATAL_FAILURE(exportFirst(task, project, context.get(), out));
                ASSERT_EQ(recorded.count(OV_ACTION_COMPLETE), 1);
                task.StopTask();
            }
            const convfix::MediaInfo media = convfix::readMedia(out);
            ASSERT_TRUE(media.ok) << media.error;
            ASSERT_GT(media.frameRate, 0.0);
            // Duration may be off by one picture at most: at 25 pictures a second that is 0.04 s.
            const double frame = 1.0 / media.frameRate;
            std::printf("%-10s %-16s show %.3f s  video %.3f s  audio %.3f s\n", output.name, row.name, length,
                        media.videoDuration, media.audioDuration);
            EXPECT_NEAR(media.videoDuration, length, frame);
            // Expected for the show without music too: its file carries sound as long as its
            // pictures.
            ASSERT_TRUE(media.hasAudio);
            EXPECT_NEAR(media.audioDuration, length, frame);
            ASSERT_FALSE(media.pictures.empty());
            EXPECT_TRUE(convfix::near(media.pictures.front().left, QColor(Qt::red), 40));
            // Only the row with 2 s of pictures and 4 s of music gets here. Its pictures end at 2
            // s and the check looks from 3 s on, well clear of the change.
            if (row.musicMs > row.picturesMs) {
                int black = 0, lastSecond = 0;
                for (const convfix::Picture& p : media.pictures) {
                    if (p.time < length - 1.0)
                        continue;
                    ++lastSecond;
                    // Adds 1 only when both sides of the picture are black, so a picture that is
                    // half covered does not count.
                    black += convfix::near(p.left, Qt::black, 24) && convfix::near(p.right, Qt::black, 24);
                }
                // Without this lower bound, a file with no pictures in its last second would pass
                // the comparison below as 0 equal to 0. At 25 a second it asks for at least 24.
                EXPECT_GE(lastSecond, int(media.frameRate) - 1);
                EXPECT_EQ(black, lastSecond) << "the pictures of the last second are black";
            }
        }
    }
}

TEST(ExportTask, TvFormatsWriteTheSizeRateAndShapeTvsExpect)
{
    struct Row {
        unsigned format;
        int width, height;
        double frameRate;
        const char* extension;
    };
    // The frame rate 30000 / 1001 is about 29.97. Formats 52 and 55 have the small frames, and the
    // shape check below allows them more room.
    const Row rows[] = {
        {50, 720, 576, 25.0, "mpg"},             {53, 720, 480, 30000.0 / 1001, "mpg"},
        {51, 720, 576, 25.0, "avi"},             {54, 720, 480, 30000.0 / 1001, "avi"},
        {52, 352, 288, 25.0, "mpg"},             {55, 352, 240, 30000.0 / 1001, "mpg"},
    };
    // One project serves all six formats, so each export also shows that the one before left the
    // slideshow usable.
    modeltest::SlideshowFixture fx;
    fx.addPicture("red", Qt::red, 320, 240);
    CLVSlideshowManager project;
    project.setResourceLibrary(&fx.library);
    auto* show = new CLVSlideshow;
    project.addSlideshow(show);
    show->addSlide(fx.pictureSlide("red", 400), LV_TRACK_VIDEO);
    const std::string folder = zido::test::makeTempFolder("export-tv");
    for (const Row& row : rows) {
        SCOPED_TRACE("format " + std::to_string(row.format));
        auto context = catalogueContext(5, row.format);
        ASSERT_NE(context, nullptr);
        Recorded recorded;
        COVCreateTask task(&Recorded::callback, &recorded);
        // Named by the format number, so the files of the six runs do not overwrite each other in
        // the shared folder.
        const std::string out = folder + "/" + std::to_string(row.format) + "." + row.extension;
        ASSERT_NO_FATAL_FAILURE(exportFirst(task, project, context.get(), out));
        ASSERT_EQ(recorded.count(OV_ACTION_COMPLETE), 1);
        task.StopTask();
        const convfix::MediaInfo media = convfix::readMedia(out);
        ASSERT_TRUE(media.ok) << media.error;
        EXPECT_EQ(QSize(media.width, media.height), QSize(row.width, row.height));
        EXPECT_NEAR(media.frameRate, row.frameRate, 0.001);
        // MPEG-1 only knows a table of pixel shapes: its nearest is within 3 %.
        EXPECT_NEAR(media.displayAspect, 4.0 / 3.0, row.format == 52 || row.format == 55 ? 0.04 : 0.001);
    }
}

TEST(ExportTask, EditsOfTheShowDuringAnExportReachThePreviewNotTheFile)
{
    modeltest::SlideshowFixture fx;
    fx.addPicture("red", Qt::red, 320, 240);
    fx.addPicture("blue", Qt::blue, 320, 240);
    // The two tones lie far apart, so the measured frequency tells clearly which of them is in the
    // file.
    addTone(fx, "low", 440, 4);
    addTone(fx, "high", 1500, 4);
    CLVSlideshowManager project;
    project.setResourceLibrary(&fx.library);
    auto* show = new CLVSlideshow;
    project.addSlideshow(show);
    show->addSlide(fx.pictureSlide("red", 1500), LV_TRACK_VIDEO);
    // Both slides start out red. The second begins at 1.5 s, after the edit, so an export that
    // followed the live show would turn blue from there.
    show->addSlide(fx.pictureSlide("red", 1500), LV_TRACK_VIDEO);
    show->addSlide(fx.musicSlide("low", 0, 3000), LV_TRACK_AUDIO);

    // The window between the converter's pull of a sound frame and its read
    // of it: the music and the pictures are edited there, once, half a
    // second in (the window's edits come from the main thread at any time).
    std::atomic<int> handedOut{0};
    // The hook is static and captures locals of this test by reference, so it must be removed
    // before they go out of scope.
    LVSlideshowRenderer::setSoundHandedOutHook([&] {
        // The counter is atomic and passes 20 just once, so the edit happens a single time however
        // many frames follow.
        if (++handedOut != 20)
            return;
        // Held until the lambda returns, so both changes and both resets appear as one edit to
        // whoever takes the same lock.
        auto lock = show->editLock();
        show->getSlideByIndex(0, LV_TRACK_AUDIO)->setID("high");
        show->getSlideByIndex(1, LV_TRACK_VIDEO)->setID("blue");
        show->resetAudioTrack();
        show->resetVideoStartTime();
    });
    const std::string out = zido::test::makeTempFolder("export-edited") + "/show.mpg";
    auto context = convfix::mpeg2Context();
    Recorded recorded;
    {
        COVCreateTask task(&Recorded::callback, &recorded);
        // Called without ASSERT_NO_FATAL_FAILURE: a failure must not leave the test here, or the
        // hook would stay set with references to dead locals.
        exportFirst(task, project, context.get(), out);
        task.StopTask();
    }
    // The block above has already destroyed the task, so no export is running when the hook is
    // taken away.
    LVSlideshowRenderer::setSoundHandedOutHook(nullptr);
    // With fewer than 20 frames the edit never happened, and the checks on the file would prove
    // nothing.
    ASSERT_GE(handedOut.load(), 20) << "the edit came while the export ran";
    EXPECT_EQ(recorded.count(OV_ACTION_COMPLETE), 1);

    // The file is the show as it was at the start: red throughout, the low tone throughout.
    const convfix::MediaInfo media = convfix::readMedia(out);
    ASSERT_TRUE(media.ok) << media.error;
    EXPECT_NEAR(media.videoDuration, 3.0, 0.1);
    // Makes sure the loop below has enough pictures to look at, including ones from after the
    // edit.
    ASSERT_GT(media.pictures.size(), 50u);
    for (const convfix::Picture& p : media.pictures)
        EXPECT_TRUE(convfix::near(p.left, QColor(Qt::red), 40)) << "picture at " << p.time << " s";
    ASSERT_TRUE(media.hasAudio);
    EXPECT_NEAR(media.audioDuration, 3.0, 0.15);
    // Accepts 425 to 455 Hz. The replacement tone of 1500 Hz is far outside.
    EXPECT_NEAR(media.toneHz, 440, 15);
    // The edit reached the show itself, which the preview plays.
    EXPECT_STREQ(show->getSlideByIndex(1, LV_TRACK_VIDEO)->getID(), "blue");
}
