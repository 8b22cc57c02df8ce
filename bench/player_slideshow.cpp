// Plays a slideshow of 12-megapixel JPEGs (2 s each, 1 s cross-fades) in real
// time on the silent output and reports the frames dropped and the CPU time
// used per second of playback. Argument: the number of pictures (60).
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "RADavederuz/COVPlayerControlFactory.h"

#include "BenchPhotoShow.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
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
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pictures = argc > 1 ? std::max(2, std::atoi(argv[1])) : 60;
    QTemporaryDir dir;
    CLVRcLibrary lib;
    CLVSlideshow show;
    bench::addPhotoResources(lib, dir.path(), pictures, 6);
    bench::addPhotoSlides(show, pictures);
    show.setRcLibrar(&lib);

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
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    player->Play();
    while (!g_ended) {
        app.processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = cpuSeconds() - cpu0;
    std::printf("player: %d pictures, %.1f s played, %lld frames shown, %lld dropped, %.1f ms CPU per second\n",
                pictures, wall, static_cast<long long>(player->GetFramesShown()),
                static_cast<long long>(player->GetFramesDropped()), cpu * 1000.0 / wall);
    delete player;
    return 0;
}
