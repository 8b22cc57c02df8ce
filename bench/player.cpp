// Plays a 720 x 480, 25 frames-per-second source with sound in real time on
// the silent output, into an offscreen window, and prints the pictures
// dropped and the CPU time spent per second of playback, beside the CPU time
// of only pulling and copying the same frames (the reference).
#include "PlayerTestSource.h"
#include "RADavederuz/RADavederuz.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Both streams get this length, and main divides the CPU time by it, so the per-second figures
// follow when it changes.
constexpr OVTicks kLength = 5 * OV_TICKS_PER_SECOND;

// The process clock adds up the time of all threads, so work the player does off the main thread
// counts too; 2 s and 500000000 ns give 2.5.
double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

PlayerTestSourceConfig Config()
{
    PlayerTestSourceConfig config;
    config.width = 720;
    config.height = 480;
    config.videoLength = kLength;
    config.audioLength = kLength;
    return config;
}

double ReferenceCpu()
{
    PlayerTestSource source(Config());
    const double start = CpuSeconds();
    source.StartDecoder();
    // A null frame ends each stream; the copy is dropped at once, as only its cost matters.
    while (COVVideoFrame* frame = source.GetNextVideoFrame()) {
        const QImage copy = frame->ConvertToCGImage();
        frame->SignalSemaSucceed();
    }
    while (COVAudioFrame* frame = source.GetNextAudioFrame())
        frame->SignalSemaSucceed();
    return CpuSeconds() - start;
}

void OnProgress(OVPlayerMessage* message, void*)
{
    // Queued, so the quit runs inside the main thread's event loop, even if the end is reported
    // from another thread or before exec() starts.
    if (message->code == OV_PLAYER_MSG_END)
        QMetaObject::invokeMethod(qApp, [] { qApp->quit(); }, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform when constructed; a value already set is
    // kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QWidget window;
    window.resize(760, 520);
    window.show();

    const double reference = ReferenceCpu();

    // A new source, as the reference run drained its own. Declared before the player, it is
    // destroyed after it.
    PlayerTestSource source(Config());
    OVPlayerParam param{};
    param.window = &window;
    param.rect = COVRect(20, 20, 720, 480);
    param.progress = OnProgress;
    OVPlayerOptions options;
    options.silentOutput = true;
    std::unique_ptr<COVPlayerControl> player(
        COVPlayerControlFactory::GetPlayerControlFactory()->CreatePlayerControl(&param, options));
    player->SetPlaySource(&source, nullptr);
    const double start = CpuSeconds();
    player->Play();
    app.exec();
    const double used = CpuSeconds() - start;
    const double seconds = double(kLength) / OV_TICKS_PER_SECOND;

    std::printf("player: %.0f s of 720x480 at 25 fps with sound, silent output\n", seconds);
    std::printf("  pictures shown %lld, dropped %lld\n", static_cast<long long>(player->GetFramesShown()),
                static_cast<long long>(player->GetFramesDropped()));
    // With 0.5 s used over 5 s and a reference of 0.25 s: 100 ms, 50 ms, ratio 2.00.
    std::printf("  CPU per second of playback: %.1f ms (pulling and copying alone: %.1f ms), ratio %.2f\n",
                used / seconds * 1000.0, reference / seconds * 1000.0, reference > 0 ? used / reference : 0.0);
    return 0;
}
