// The DVD benchmark: a project of three 60-s slideshows (20 photo-like
// 12-megapixel JPEGs each, 2 s per picture with 1-s cross-fades, one music
// file) and one menu page, PAL 16:9, measured in one process:
//   (a) the reference, the converter alone doing the conversions the
//       production does: the three slideshows, sized as the production sizes
//       them (720 x 576 shown at 16:9), and one page clone, all at once into
//       DVD MPEG files with the production's muxer settings;
//   (b) the whole production into a DVD folder (the same conversions, then
//       the menu's subpictures and the authoring);
//   (c) the whole production into an ISO image;
//   (d) the whole production burnt into a libburn stdio pseudo drive;
// and the frames per second pulled from one page clone. (a) and (b) take
// turns over the rounds ((a) first in even rounds) so that the machine's
// load weighs on both alike; each round prints its times, its ratio b/a and
// the load. Then (c) and (d) once each, against the median of (a). It ends
// with "dvd folder/alone <median ratio>" and its minimum and maximum.
// Arguments: [pictures per slideshow (20)] [rounds (3)]. The photos are kept
// in $TMPDIR between runs, since making them takes longer than the measurement.
#include "COVCreateTaskImp.h"
#include "DVDMenuZORInfo.h"
#include "COVMenuControl.h"

#include "CDiscora.h"
#include "CLVMusicRcContext.h"
#include "CLVPictrueRcContext.h"
#include "CLVSlideshowManager.h"
#include "DVDMenuPages.h"
#include "OVCodecs/COVDVDMuxerContext.h"
#include "OVCoreLib/COVProcessRunner.h"
#include "OVVideoConverter/OVVideoConverter.h"

#include "BenchPhotoShow.h"
#include "BenchMemory.h"
#include "StereoWav.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/log.h>
}

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <utility>
#include <string>
#include <vector>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <thread>


namespace {

using Clock = std::chrono::steady_clock;

// Counts on the steady clock, so a change of the system time during a long run cannot bend a
// measurement.
double since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The three averages are passed on as the text the kernel gives, without parsing. If the file
// cannot be read they stay empty and the run goes on.
std::string load()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return "load " + a + " " + b + " " + c;
}

// Takes a copy, so sorting leaves the caller's values in round order. An even count averages the
// two middle values: 1, 2, 3, 4 gives v[1] and v[2], so 2.5. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A 16-bit stereo 44.1 kHz WAV of two quiet tones.
bool writeMusic(const std::string& path, double seconds)
{
    const auto rate = zido::test::kWavRate;
    // The length is cut to whole sample frames: 60 s at 44100 Hz gives 2646000. The phase is
    // worked out in double from the left, so a large index i cannot overflow an integer.
    return zido::test::writeStereoWav(path, static_cast<uint32_t>(seconds * rate), [rate](uint32_t i) {
        return std::pair{static_cast<int16_t>(3000 * std::sin(2 * M_PI * 330.0 * i / rate)),
                         static_cast<int16_t>(3000 * std::sin(2 * M_PI * 495.0 * i / rate))};
    });
}

// The converters of (a), all at once; true when every one completed.
struct Converters {
    std::mutex lock;
    std::condition_variable wake;
    // Counts completions and failures alike; both fields are touched only with lock held, since
    // the converters report while convertAlone waits.
    int ended = 0;
    bool failed = false;
    static void callback(int message, int, int64_t, int, void* user)
    {
        auto* self = static_cast<Converters*>(user);
        // Messages other than the two that end a conversion must not count, or the wait would
        // finish early.
        if (message != OV_CONVERTER_MSG_COMPLETE && message != OV_CONVERTER_MSG_FAILED)
            return;
        // The lock is kept through notify_all, so the waiting thread cannot see the last count and
        // move on while this call still uses the object.
        std::lock_guard<std::mutex> hold(self->lock);
        ++self->ended;
        // One failure sticks, whatever the converters that end later report.
        self->failed = self->failed || message == OV_CONVERTER_MSG_FAILED;
        self->wake.notify_all();
    }
};

// Starts one converter for a clone of the page and one for each slideshow, then blocks until as
// many have ended as were started. The result is false if even one failed, but only after the
// others have ended too.
bool convertAlone(CLVSlideshowManager& project, IOVDecoderInterface* page, const COVMuxerContext* context,
                  const std::string& folder)
{
    // Declared before the converters, so it is destroyed after them: each of them holds its
    // address for the callback.
    Converters state;
    std::vector<std::unique_ptr<COVVideoConverter>> converters;
    std::unique_ptr<IOVDecoderInterface> clone(page->Clone());
    // The page clone is source 0 and the slideshows follow, so with three shows alone0.mpg is the
    // menu page and alone1.mpg to alone3.mpg are the shows.
    std::vector<IOVDecoderInterface*> sources{clone.get()};
    // Sized as the production sizes them, and back to their own size after.
    for (int i = 0; i < project.getCount(); ++i) {
        project.getSlideshowByIndex(i)->setFrameSize(QSize(720, 576), 16.0 / 9.0);
        sources.push_back(project.getSlideshowByIndex(i));
    }
    // Gives the shows their own frame size back when the function returns. The project is shared
    // with the productions, which would otherwise start from the size set here.
    struct Reset {
        CLVSlideshowManager& project;
        ~Reset()
        {
            for (int i = 0; i < project.getCount(); ++i)
                project.getSlideshowByIndex(i)->resetFrameSize();
        }
    } reset{project};
    for (size_t i = 0; i < sources.size(); ++i) {
        auto converter = std::make_unique<COVVideoConverter>(&Converters::callback, static_cast<int>(i), &state);
        converter->setMuxerContext(context);
        converter->addMergeDecoder(sources[i]);
        converter->setOutFile((folder + "/alone" + std::to_string(i) + ".mpg").c_str());
        converter->startConverter();
        converters.push_back(std::move(converter));
    }
    std::unique_lock<std::mutex> hold(state.lock);
    // The count is tested under the lock before sleeping, so converters that ended before this
    // line are not missed. Failures raise the count as well, so a failed conversion does not leave
    // the wait hanging.
    state.wake.wait(hold, [&] { return state.ended == static_cast<int>(sources.size()); });
    return !state.failed;
}

// Records what a task reports, for produce to poll. The two lists run in parallel: values[i] is
// the percent argument that came with list[i], so both must grow under the same lock.
struct Events {
    std::mutex lock;
    std::vector<std::pair<int, int>> list; // type, action
    std::vector<int> values;
    static void callback(OVTaskType type, OVActionType action, int percent, int, void* user, int)
    {
        auto* self = static_cast<Events*>(user);
        std::lock_guard<std::mutex> hold(self->lock);
        self->list.emplace_back(type, action);
        self->values.push_back(percent);
    }
    // 1 success, -1 failure, 0 not yet.
    int end(AuthorType kind)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (size_t i = 0; i < list.size(); ++i) {
            const auto [type, action] = list[i];
            // These failures end every kind of production, because image and burn runs pass
            // through the same conversions and authoring.
            if (type == OV_TASK_DVD_AUTHOR && (action == 4 || action == 5))
                return -1;
            if (type == OV_TASK_MENU || type == OV_TASK_SLIDESHOW)
                if (action == OV_ACTION_FAILED)
                    return -1;
            // Finished authoring is the end only for a folder; for an image or a burn the scan
            // goes on to that kind's own event.
            if (kind == OV_AUTHOR_FOLDER && type == OV_TASK_DVD_AUTHOR && action == 2)
                return 1;
            // Here the event alone is not enough, its value decides, and the two kinds use
            // opposite values: 0 means success for the image, while a burn succeeds with 1.
            if (kind == OV_AUTHOR_ISO && type == OV_TASK_ISO && action == 2)
                return values[i] == 0 ? 1 : -1;
            if (kind == OV_AUTHOR_BURN && type == OV_TASK_DISC_BURN && action == 1002)
                return values[i] == 1 ? 1 : -1;
        }
        return 0;
    }
};

// One whole production; wall seconds, or -1.
double produce(CLVSlideshowManager& project, COVMenuControl* menu, AuthorType kind, const std::string& save,
               const std::string& disc, long* peakMb)
{
    bench::resetPeakMemory();
    // Declared before the task, which is given its address, so it is still there while the task is
    // destroyed.
    Events events;
    COVCreateTaskImp task(&Events::callback, &events, menu);
    task.setLVSlideshowManager(&project);
    task.setTVStandIndex(OV_NORM_PAL);
    task.setFilmRatioIndex(OV_PIX_ASPECT_16X9);
    task.setAuthorType(kind);
    task.setSavePath(QString::fromStdString(save));
    task.setIsoDVDName("Bench");
    task.setDiskName("Bench");
    task.setUsedAspect();
    if (kind == OV_AUTHOR_BURN) {
        CDiscora* burner = task.getBurnerInstance();
        bool selected = false;
        // The whole name must match, disc path included, so a real drive in the list is passed
        // over and never written to. setDevice is called only on a match, and the loop stops once
        // it returns 0.
        for (int i = 0; i < burner->getDevicesCount() && !selected; ++i)
            selected = std::string(burner->getDeviceName(i)) == "stdio file(" + disc + ")" && burner->setDevice(i) == 0;
        if (!selected)
            return -1;
    }
    const auto t0 = Clock::now();
    if (!task.StartTask())
        return -1;
    int end = 0;
    while ((end = events.end(kind)) == 0) {
        // No event loop runs in this program, so events queued for the main thread are delivered
        // only here. The 5 ms sleep keeps polling cheap and adds only about that much to a time
        // counted in seconds.
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double seconds = since(t0);
    *peakMb = bench::peakMemoryMb();
    // Comes after the time and the peak are taken, so winding the task down weighs on neither.
    task.stopTask();
    return end > 0 ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform when it is made. A platform
    // already set in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Text that is not a number reads as 0 and is raised to the minimum: two pictures, the fewest
    // that still have a cross-fade between them.
    const int perShow = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir work;
    const std::string folder = work.path().toStdString();
    const std::string disc = folder + "/disc.iso";
    // Creates the empty file that stands behind the pseudo drive. It lies in the temporary folder
    // and goes away with it.
    std::ofstream(disc).close();
    qputenv("ZIDORAZI_BURN_EXTRA_DRIVES", QByteArray::fromStdString("stdio:" + disc));
    QApplication app(argc, argv);
    OVInitializeConverter();
    av_log_set_level(AV_LOG_ERROR);

    const int count = 3 * perShow;
    const QString store = QDir::temp().filePath("zido-bench-photos-4000x3000");
    std::printf("dvd: %d photos of 4000 x 3000 in %s, %u cores\n", count, store.toUtf8().constData(),
                std::thread::hardware_concurrency());
    std::fflush(stdout);
    const std::vector<std::string> pictures = bench::makeGrainyPhotos(store, count);
    // Each picture adds 2 s and each cross-fade 1 s, and the last picture has no cross-fade: 20
    // pictures give 20 x 2 + 19 x 1 = 59 s.
    const double seconds = perShow * 3.0 - 1.0;

    CLVRcLibrary library;
    for (int i = 0; i < count; ++i) {
        auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
        // The number is the link between slide and picture: a slide below finds its resource by
        // carrying the same ID.
        r->setID(std::to_string(i).c_str());
        auto* c = new CLVPictrueRcContext;
        c->setPath(pictures[static_cast<size_t>(i)].c_str());
        r->setContext(c);
        library.addResource(r);
    }
    const std::string music = folder + "/music.wav";
    // One second longer than the show, so the music slide ends before its file does.
    writeMusic(music, seconds + 1);
    auto* musicResource = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_MUSIC);
    musicResource->setID("music");
    auto* musicContext = new CLVMusicRcContext;
    musicContext->setPath(music.c_str());
    musicResource->setContext(musicContext);
    library.addResource(musicResource);

    CLVSlideshowManager project;
    project.setResourceLibrary(&library);
    for (int k = 0; k < 3; ++k) {
        auto* show = new CLVSlideshow;
        project.addSlideshow(show);
        show->setName(("Part " + std::to_string(k + 1)).c_str());
        for (int i = 0; i < perShow; ++i) {
            auto* s = new CLVPictrueSlide;
            // Each show takes its own run of pictures, none shared: with 20 per show, picture 5 of
            // the third show (k = 2) is resource 45.
            s->setID(std::to_string(k * perShow + i).c_str());
            s->setKeepTime(LVTime(2000));
            if (i + 1 < perShow) {
                s->setTransitionID("1001");
                s->setTsKeepTime(LVTime(1000));
            }
            show->addSlide(s, LV_TRACK_VIDEO);
        }
        auto* musicSlide = new CLVMusicSlide;
        musicSlide->setID("music");
        musicSlide->setBeginTime(LVTime(0));
        musicSlide->setKeepTime(LVTime(static_cast<int64_t>(seconds * 1000)));
        show->addSlide(musicSlide, LV_TRACK_AUDIO);
    }

    // The menu is handed pointers to these objects, so they are declared before it and outlive it.
    DVDMenuZORInfo titles(&project);
    OVMenuParam param;
    param.videoInfo = &titles;
    auto menu = std::make_unique<COVMenuControl>(&param);
    menu->Init();
    dvdmenu::setAspect(menu.get(), OV_PIX_ASPECT_16X9);
    dvdmenu::setNorm(menu.get(), OV_NORM_PAL);
    // The reference converts page 0 only. With more pages the production would do more conversions
    // than the reference, and the ratio would compare unlike work.
    if (dvdmenu::pageCount(menu.get()) != 1) {
        std::fprintf(stderr, "dvd: the designer made %d pages, not one\n", dvdmenu::pageCount(menu.get()));
        return 1;
    }
    IOVDecoderInterface* page = dvdmenu::page(menu.get(), 0);
    // The page belongs to the menu and is not deleted here. It stays started for the rest of the
    // run, and the clones are taken from it.
    page->StartDecoder();

    // A page clone's frames per second.
    {
        std::unique_ptr<IOVDecoderInterface> clone(page->Clone());
        clone->StartDecoder();
        const auto t0 = Clock::now();
        int frames = 0;
        // Stops after 1000 frames or at the first null frame, so the rate is worked out from the
        // frames really pulled. Nothing is encoded, which leaves the cost of the page alone.
        while (frames < 1000) {
            COVVideoFrame* frame = clone->GetNextVideoFrame();
            if (!frame)
                break;
            frame->SignalSemaSucceed();
            ++frames;
        }
        const double s = since(t0);
        std::printf("dvd: page clone %d frames in %.2f s: %.0f frames/s\n", frames, s, frames / s);
    }

    // Norm and aspect must match what produce sets on its task, or the two sides would encode
    // different video.
    COVDVDMuxerContext context;
    context.setUsedNorm(OV_NORM_PAL);
    context.setUsedPixAspect(OV_PIX_ASPECT_16X9);
    context.setUsedAudioCodecs(0);
    const auto runAlone = [&](long* peak) {
        bench::resetPeakMemory();
        const auto t0 = Clock::now();
        const bool ok = convertAlone(project, page, &context, folder);
        const double wall = since(t0);
        *peak = bench::peakMemoryMb();
        // The names cover one page and three shows; a fourth show would need another name here.
        // Deleting comes after the clock is read, so it is not counted.
        for (const std::string name : {"alone0.mpg", "alone1.mpg", "alone2.mpg", "alone3.mpg"})
            std::remove((folder + "/" + name).c_str());
        return ok ? wall : -1.0;
    };
    struct Run {
        const char* label;
        AuthorType kind;
        std::string save;
    };
    const auto runProduction = [&](const Run& run, long* peak) {
        QDir().mkpath(QString::fromStdString(run.save));
        const double wall = produce(project, menu.get(), run.kind, run.save, disc, peak);
        // Each production starts in a new folder and leaves no output for the next. The time comes
        // from produce, so neither making nor removing the folder is in it.
        QDir(QString::fromStdString(run.save)).removeRecursively();
        return wall;
    };
    const Run folderRun{"(b) folder", OV_AUTHOR_FOLDER, folder + "/folder"};
    std::vector<double> alone, folders, ratios;
    for (int round = 0; round < rounds; ++round) {
        const std::string before = load();
        long alonePeak = 0, folderPeak = 0;
        double a = -1, b = -1;
        if (round % 2 == 0) {
            a = runAlone(&alonePeak);
            b = a < 0 ? -1 : runProduction(folderRun, &folderPeak);
        } else {
            b = runProduction(folderRun, &folderPeak);
            a = b < 0 ? -1 : runAlone(&alonePeak);
        }
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "dvd: %s failed in round %d\n", a < 0 ? "the converter alone" : "the production",
                         round + 1);
            return 1;
        }
        alone.push_back(a);
        folders.push_back(b);
        // The ratio is taken within a round, where both runs saw much the same load.
        ratios.push_back(b / a);
        std::printf("dvd: round %d (%s first): (a) converter alone %.1f s, peak %ld MB; (b) folder %.1f s, peak %ld MB; "
                    "b/a %.3f; %s, after %s\n",
                    round + 1, round % 2 == 0 ? "a" : "b", a, alonePeak, b, folderPeak, b / a, before.c_str(),
                    load().c_str());
        std::fflush(stdout);
    }
    // At least one round has run by now, so the lists are not empty and the smallest and largest
    // can be read.
    const double aloneMedian = median(alone);
    std::printf("dvd: (a) converter alone %.1f s (%.1f .. %.1f), (b) folder %.1f s (%.1f .. %.1f)\n", aloneMedian,
                *std::min_element(alone.begin(), alone.end()), *std::max_element(alone.begin(), alone.end()),
                median(folders), *std::min_element(folders.begin(), folders.end()),
                *std::max_element(folders.begin(), folders.end()));
    for (const Run& run : {Run{"(c) image", OV_AUTHOR_ISO, folder + "/image"},
                           Run{"(d) burn", OV_AUTHOR_BURN, folder + "/burn"}}) {
        const std::string before = load();
        long peak = 0;
        const double wall = runProduction(run, &peak);
        if (wall < 0) {
            std::fprintf(stderr, "dvd: %s failed\n", run.label);
            return 1;
        }
        std::printf("dvd: %s %.1f s, ratio to the median of (a) %.2f, peak %ld MB; %s\n", run.label, wall,
                    wall / aloneMedian, peak, before.c_str());
        std::fflush(stdout);
    }
    // The median of the rounds' ratios, not the ratio of the medians. With (a) 100, 110, 200 and
    // (b) 120, 143, 220 the ratios are 1.2, 1.3 and 1.1, so this prints 1.200, where the medians
    // would give 143 / 110 = 1.3.
    std::printf("dvd folder/alone %.3f\n", median(ratios));
    std::printf("dvd folder/alone min %.3f max %.3f\n", *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::fflush(stdout);
    OVDeinitializeConverter();
    return 0;
}
