// The DVD benchmark: a project of three 60-s slideshows (20 photo-like
// 12-megapixel JPEGs each, 3 s per picture with 1-s cross-fades, one music
// file) and one menu page, PAL 16:9, measured in one process:
//   (a) the converter alone: the three slideshows and one page clone at once
//       into DVD MPEG files, as the production task starts them;
//   (b) the whole production into a DVD folder;
//   (c) the whole production into an ISO image;
//   (d) the whole production burnt into a libburn stdio pseudo drive;
// and the frames per second pulled from one page clone. It prints each wall
// time, the ratios b/a, c/a, d/a and the peak memory of each run.
// Arguments: [pictures per slideshow (20)]. The photos are kept in $TMPDIR
// between runs, since making them takes longer than the measurement.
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
#include <fstream>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <thread>


namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A 16-bit stereo 44.1 kHz WAV of two quiet tones.
bool writeMusic(const std::string& path, double seconds)
{
    const uint32_t frames = static_cast<uint32_t>(seconds * 44100);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + frames * 4);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        u16(static_cast<uint16_t>(static_cast<int16_t>(3000 * std::sin(2 * M_PI * 330.0 * i / 44100))));
        u16(static_cast<uint16_t>(static_cast<int16_t>(3000 * std::sin(2 * M_PI * 495.0 * i / 44100))));
    }
    return static_cast<bool>(out);
}

// The converters of (a), all at once; true when every one completed.
struct Converters {
    std::mutex lock;
    std::condition_variable wake;
    int ended = 0;
    bool failed = false;
    static void callback(int message, int, int64_t, int, void* user)
    {
        auto* self = static_cast<Converters*>(user);
        if (message != OV_CONVERTER_MSG_COMPLETE && message != OV_CONVERTER_MSG_FAILED)
            return;
        std::lock_guard<std::mutex> hold(self->lock);
        ++self->ended;
        self->failed = self->failed || message == OV_CONVERTER_MSG_FAILED;
        self->wake.notify_all();
    }
};

bool convertAlone(CLVSlideshowManager& project, IOVDecoderInterface* page, const COVMuxerContext* context,
                  const std::string& folder)
{
    Converters state;
    std::vector<std::unique_ptr<COVVideoConverter>> converters;
    std::unique_ptr<IOVDecoderInterface> clone(page->Clone());
    std::vector<IOVDecoderInterface*> sources{clone.get()};
    for (int i = 0; i < project.getCount(); ++i)
        sources.push_back(project.getSlideshowByIndex(i));
    for (size_t i = 0; i < sources.size(); ++i) {
        auto converter = std::make_unique<COVVideoConverter>(&Converters::callback, static_cast<int>(i), &state);
        converter->setMuxerContext(context);
        converter->addMergeDecoder(sources[i]);
        converter->setOutFile((folder + "/alone" + std::to_string(i) + ".mpg").c_str());
        converter->startConverter();
        converters.push_back(std::move(converter));
    }
    std::unique_lock<std::mutex> hold(state.lock);
    state.wake.wait(hold, [&] { return state.ended == static_cast<int>(sources.size()); });
    return !state.failed;
}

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
            if (type == OV_TASK_DVD_AUTHOR && (action == 4 || action == 5))
                return -1;
            if (type == OV_TASK_MENU || type == OV_TASK_SLIDESHOW)
                if (action == OV_ACTION_FAILED)
                    return -1;
            if (kind == OV_AUTHOR_FOLDER && type == OV_TASK_DVD_AUTHOR && action == 2)
                return 1;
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
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double seconds = since(t0);
    *peakMb = bench::peakMemoryMb();
    task.stopTask();
    return end > 0 ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const int perShow = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    QTemporaryDir work;
    const std::string folder = work.path().toStdString();
    const std::string disc = folder + "/disc.iso";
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
    const double seconds = perShow * 3.0 - 1.0;

    CLVRcLibrary library;
    for (int i = 0; i < count; ++i) {
        auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
        r->setID(std::to_string(i).c_str());
        auto* c = new CLVPictrueRcContext;
        c->setPath(pictures[static_cast<size_t>(i)].c_str());
        r->setContext(c);
        library.addResource(r);
    }
    const std::string music = folder + "/music.wav";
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
        show->setFrameSize(QSize(720, 576));
    }

    DVDMenuZORInfo titles(&project);
    OVMenuParam param;
    param.videoInfo = &titles;
    auto menu = std::make_unique<COVMenuControl>(&param);
    menu->Init();
    dvdmenu::setAspect(menu.get(), OV_PIX_ASPECT_16X9);
    dvdmenu::setNorm(menu.get(), OV_NORM_PAL);
    if (dvdmenu::pageCount(menu.get()) != 1) {
        std::fprintf(stderr, "dvd: the designer made %d pages, not one\n", dvdmenu::pageCount(menu.get()));
        return 1;
    }
    IOVDecoderInterface* page = dvdmenu::page(menu.get(), 0);
    page->StartDecoder();

    // A page clone's frames per second.
    {
        std::unique_ptr<IOVDecoderInterface> clone(page->Clone());
        clone->StartDecoder();
        const auto t0 = Clock::now();
        int frames = 0;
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

    COVDVDMuxerContext context;
    context.setUsedNorm(OV_NORM_PAL);
    context.setUsedPixAspect(OV_PIX_ASPECT_16X9);
    context.setUsedAudioCodecs(0);
    bench::resetPeakMemory();
    const auto t0 = Clock::now();
    if (!convertAlone(project, page, &context, folder)) {
        std::fprintf(stderr, "dvd: the conversions failed\n");
        return 1;
    }
    const double alone = since(t0);
    const long alonePeak = bench::peakMemoryMb();
    std::printf("dvd: (a) converter alone %.1f s, peak %ld MB\n", alone, alonePeak);
    std::fflush(stdout);
    for (const std::string name : {"alone0.mpg", "alone1.mpg", "alone2.mpg", "alone3.mpg"})
        std::remove((folder + "/" + name).c_str());

    struct Run {
        const char* label;
        AuthorType kind;
        std::string save;
    };
    const Run runs[] = {{"(b) folder", OV_AUTHOR_FOLDER, folder + "/folder"},
                        {"(c) image", OV_AUTHOR_ISO, folder + "/image"},
                        {"(d) burn", OV_AUTHOR_BURN, folder + "/burn"}};
    for (const Run& run : runs) {
        QDir().mkpath(QString::fromStdString(run.save));
        long peak = 0;
        const double wall = produce(project, menu.get(), run.kind, run.save, disc, &peak);
        if (wall < 0) {
            std::fprintf(stderr, "dvd: %s failed\n", run.label);
            return 1;
        }
        std::printf("dvd: %s %.1f s, ratio to (a) %.2f, peak %ld MB\n", run.label, wall, wall / alone, peak);
        std::fflush(stdout);
        QDir(QString::fromStdString(run.save)).removeRecursively();
    }
    OVDeinitializeConverter();
    return 0;
}
