// The preview under its heaviest steady load: a slideshow of photo-like
// 12-megapixel JPEGs (grain, every one distinct) joined by continuous 1 s
// cross-fades (no hold), played in real time on the silent output into a
// 720 x 480 view for 60 s (or to its end). It reports the frames shown and
// dropped and the CPU time used per second of playback, with the machine's
// load before and after; the preview should drop no frame while four cores
// are free. Argument: the number of pictures (60). The photos are kept in
// $TMPDIR/zido-bench-photos-4000x3000 between runs.
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "RADavederuz/COVPlayerControlFactory.h"

#include "BenchPhotoShow.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

namespace {
std::atomic<bool> g_ended{false};
void onProgress(OVPlayerMessage* m, void*)
{
    if (m->code == OV_PLAYER_MSG_END)
        g_ended = true;
}
double cpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}
std::string load()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return "load " + a + " " + b + " " + c;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pictures = argc > 1 ? std::max(2, std::atoi(argv[1])) : 60;
    const QString store = QDir::temp().filePath("zido-bench-photos-4000x3000");
    std::printf("player: %d photos of 4000 x 3000 in %s\n", pictures, qPrintable(store));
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

    QWidget window;
    window.resize(720, 480);
    OVPlayerParam param{};
    param.window = &window;
    param.rect = COVRect(0, 0, 720, 480);
    param.progress = onProgress;
    OVPlayerOptions options;
    options.silentOutput = true;
    COVPlayerControl* player = COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param, options);
    player->SetPlaySource(&show, nullptr);
    player->WaitForIdle(10000);
    const std::string before = load();
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    player->Play();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    while (!g_ended && elapsed() < 60.0) {
        app.processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double wall = elapsed();
    const double cpu = cpuSeconds() - cpu0;
    const long long shown = player->GetFramesShown(), dropped = player->GetFramesDropped();
    player->Stop();
    std::printf("player: %d pictures, continuous cross-fades, %.1f s played, %lld frames shown, %lld dropped, "
                "%.1f ms CPU per second; %s before, %s after\n",
                pictures, wall, shown, dropped, cpu * 1000.0 / wall, before.c_str(), load().c_str());
    std::printf("preview frames dropped %lld\n", dropped);
    std::printf("preview CPU per second %.0f ms\n", cpu * 1000.0 / wall);
    delete player;
    return 0;
}
