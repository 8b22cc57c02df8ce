// The preview under its heaviest steady load: a slideshow of photo-like
// 12-megapixel JPEGs (grain, every one distinct) joined by continuous 1 s
// cross-fades (no hold), played in real time on the silent output into a
// shown 720 x 480 window, to the show's end, the window painting every
// picture as a user's does. Printed: the frames the player showed and
// dropped, the pictures the window painted, the gaps between paints longer
// than two frames (each with the main thread's own processor time in it),
// the processor time per second of playback of the process and of the main
// thread (its painting), and the machine's load before and after. The
// preview should drop no frame and paint every picture while a core is free.
// Offscreen unless QT_QPA_PLATFORM says otherwise (xcb under Xvfb).
// Argument: the number of pictures (60). The photos are kept in
// $TMPDIR/zido-bench-photos-4000x3000 between runs.
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "RADavederuz/COVPlayerControlFactory.h"

#include "BenchLoad.h"
#include "BenchPhotoShow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

std::atomic<bool> g_ended{false};

void onProgress(OVPlayerMessage* m, void*)
{
    if (m->code == OV_PLAYER_MSG_END)
        g_ended = true;
}

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The paints of the player's picture: when each began, and the main
// thread's processor time by then.
class PaintWatch : public QObject {
public:
    struct Paint {
        double atMs;
        double cpuMs;
    };
    QElapsedTimer clock;
    std::vector<Paint> paints;
    bool recording = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (recording && e->type() == QEvent::Paint && o->objectName() == QLatin1String("OVPlayerView"))
            paints.push_back({double(clock.nsecsElapsed()) / 1e6, bench::threadCpuMs()});
        return false;
    }
};

void turn(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pictures = argc > 1 ? std::max(2, std::atoi(argv[1])) : 60;
    const QString store = QDir::temp().filePath("zido-bench-photos-4000x3000");
    std::printf("player: %d photos of 4000 x 3000 in %s, platform %s\n", pictures, qPrintable(store),
                qPrintable(QApplication::platformName()));
    std::fflush(stdout);
    const std::vector<std::string> photos = bench::makeGrainyPhotos(store, pictures);

    CLVRcLibrary lib;
    CLVSlideshow show;
    for (int i = 0; i < pictures; ++i) {
        auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
        r->setID(std::to_string(i).c_str());
        auto* c = new CLVPictrueRcContext;
        c->setPath(photos[size_t(i)].c_str());
        r->setContext(c);
        lib.addResource(r);
        auto* s = new CLVPictrueSlide;
        s->setID(std::to_string(i).c_str());
        s->setKeepTime(LVTime(40)); // one frame: a slide cannot be shorter
        if (i + 1 < pictures) {
            s->setTransitionID("1001");
            s->setTsKeepTime(LVTime(1000));
        }
        show.addSlide(s, LV_TRACK_VIDEO);
    }
    show.setRcLibrar(&lib);
    show.setViewFrameSize(QSize(720, 480)); // as the preview sets its view's size
    const double showSeconds = double(show.GetFileLength()) / 1e7;

    QWidget window;
    window.setWindowTitle(QStringLiteral("bench_player_slideshow"));
    window.resize(720, 480);
    PaintWatch watch;
    app.installEventFilter(&watch);
    OVPlayerParam param{};
    param.window = &window;
    param.rect = COVRect(0, 0, 720, 480);
    param.progress = onProgress;
    OVPlayerOptions options;
    options.silentOutput = true;
    COVPlayerControl* player = COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param, options);
    window.show();
    player->SetPlaySource(&show, nullptr);
    player->WaitForIdle(10000);
    turn(500); // the window is mapped and has painted its first picture

    const std::string before = bench::loadAverage();
    const double cpu0 = processCpuMs();
    const double mainCpu0 = bench::threadCpuMs();
    watch.clock.start();
    watch.recording = true;
    player->Play();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (g_ended || watch.clock.elapsed() > (showSeconds + 30) * 1000)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    poll.stop();
    const double wallMs = double(watch.clock.nsecsElapsed()) / 1e6;
    watch.recording = false;
    const double cpu = processCpuMs() - cpu0;
    const double mainCpu = bench::threadCpuMs() - mainCpu0;
    const long long shown = player->GetFramesShown(), dropped = player->GetFramesDropped();
    player->Stop();

    // Gaps between paints of more than two frames, after the first paint.
    constexpr double kFrameMs = 40;
    int longGaps = 0, veryLongGaps = 0;
    double longest = 0, longestCpu = 0, longestAt = 0;
    std::vector<std::string> gaps;
    for (size_t i = 1; i < watch.paints.size(); ++i) {
        const double gap = watch.paints[i].atMs - watch.paints[i - 1].atMs;
        const double own = watch.paints[i].cpuMs - watch.paints[i - 1].cpuMs;
        if (gap > 2 * kFrameMs) {
            ++longGaps;
            char text[160];
            std::snprintf(text, sizeof text, "  gap of %s, at %.1f s\n", bench::stallText(gap, own).c_str(),
                          watch.paints[i].atMs / 1000);
            gaps.push_back(text);
        }
        if (gap >= 3 * kFrameMs)
            ++veryLongGaps;
        if (gap > longest) {
            longest = gap;
            longestCpu = own;
            longestAt = watch.paints[i].atMs;
        }
    }
    const bool toTheEnd = g_ended.load();
    std::printf("player: %d pictures, continuous cross-fades, show %.1f s, %.1f s played%s; %s before, %s after\n",
                pictures, showSeconds, wallMs / 1000, toTheEnd ? " to its end" : ", NOT to its end", before.c_str(),
                bench::loadAverage().c_str());
    std::printf("player: %lld frames shown, %lld dropped; the window painted %zu pictures\n", shown, dropped,
                watch.paints.size());
    std::printf("gaps between paints over %.0f ms: %d (%d of %.0f ms or more); the longest %s at %.1f s\n",
                2 * kFrameMs, longGaps, veryLongGaps, 3 * kFrameMs, bench::stallText(longest, longestCpu).c_str(),
                longestAt / 1000);
    for (const std::string& g : gaps)
        std::fputs(g.c_str(), stdout);
    std::printf("preview frames dropped %lld\n", dropped);
    std::printf("preview CPU per second %.0f ms (the main thread's, painting: %.0f ms)\n", cpu / wallMs * 1000,
                mainCpu / wallMs * 1000);
    delete player;
    return toTheEnd ? 0 : 1;
}
