// The playing preview beside a large photo's thumbnail: a show of 20
// photo-like 12-megapixel JPEGs joined by continuous 1 s cross-fades (every
// frame a new picture) played in real time on the silent output into a
// shown 720 x 480 window, while the thumbnail service makes the thumbnail
// of a large progressive 4:4:4 photo (200 MP: 1.2 GB of coefficients, more
// than the whole decode budget), asked for as the show starts. Printed: the
// longest gap between the window's paints over the whole show and while
// the large decode ran, when the thumbnail arrived, the most the decodes
// held from the budget and the peak resident memory. The preview should
// keep painting: the large decode is not a picture it needs.
// Offscreen unless QT_QPA_PLATFORM says otherwise.
// Arguments: [megapixels (200)] [grain|plain] [count (1)]: with a count,
// that many copies of the large photo are asked for at once (three of 44 MP
// hold more than the budget together). The photos are kept in
// $TMPDIR/zido-bench-photos-4000x3000 and $TMPDIR/zido-bench-large-*.jpg
// between runs, since making them takes longer than the measurement.
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"
#include "LVDecodeBudget.h"
#include "LVThumbnailService.h"
#include "RADavederuz/COVPlayerControlFactory.h"

#include "BenchLoad.h"
#include "BenchMemory.h"
#include "BenchPhotoShow.h"
#include "LargePhotos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kPhotos = 20;
std::atomic<bool> g_ended{false};

void onProgress(OVPlayerMessage* m, void*)
{
    if (m->code == OV_PLAYER_MSG_END)
        g_ended = true;
}

// When the player's picture was painted, in ms since the clock started.
class PaintWatch : public QObject {
public:
    QElapsedTimer clock;
    std::vector<double> paints;
    bool recording = false;
    double now() const { return double(clock.nsecsElapsed()) / 1e6; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (recording && e->type() == QEvent::Paint && o->objectName() == QLatin1String("OVPlayerView"))
            paints.push_back(now());
        return false;
    }
};

void turn(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The large photo, made once: 3:2 within the megapixels, progressive 4:4:4,
// its lower half shaded (grain over it when asked: as slow to decode as a
// camera's). Empty when it cannot be written.
std::string largePhoto(int megapixels, bool grain)
{
    const int width = int(std::sqrt(megapixels * 1e6 * 3 / 2)), height = int(megapixels * 1e6 / width);
    const std::string path =
        QDir::temp().filePath(QString("zido-bench-large-%1mp%2.jpg").arg(megapixels).arg(grain ? "-grain" : ""))
            .toStdString();
    if (QFileInfo::exists(QString::fromStdString(path)))
        return path;
    std::printf("making a %d x %d progressive 4:4:4 photo in %s ...\n", width, height, path.c_str());
    std::fflush(stdout);
    modeltest::LargeJpegCoding coding;
    coding.progressive = coding.fullChroma = coding.shaded = true;
    coding.grain = grain;
    if (!modeltest::writeLargeJpeg(path + ".part", width, height, coding)
        || std::rename((path + ".part").c_str(), path.c_str()) != 0)
        return {};
    return path;
}

void buildShow(CLVRcLibrary& lib, CLVSlideshow& show, const std::vector<std::string>& photos)
{
    for (int i = 0; i < kPhotos; ++i) {
        auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
        r->setID(std::to_string(i).c_str());
        auto* c = new CLVPictrueRcContext;
        c->setPath(photos[size_t(i)].c_str());
        r->setContext(c);
        lib.addResource(r);
        auto* s = new CLVPictrueSlide;
        s->setID(std::to_string(i).c_str());
        s->setKeepTime(LVTime(40)); // one frame: every frame is a cross-fade
        if (i + 1 < kPhotos) {
            s->setTransitionID("1001");
            s->setTsKeepTime(LVTime(1000));
        }
        show.addSlide(s, LV_TRACK_VIDEO);
    }
    show.setRcLibrar(&lib);
    show.setViewFrameSize(QSize(720, 480));
}

// The longest gap between paints that ended within [from, to] ms.
double longestGap(const std::vector<double>& paints, double from, double to, double* at)
{
    double longest = 0;
    for (size_t i = 1; i < paints.size(); ++i)
        if (paints[i] >= from && paints[i - 1] <= to && paints[i] - paints[i - 1] > longest) {
            longest = paints[i] - paints[i - 1];
            *at = paints[i];
        }
    return longest;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int megapixels = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 200) : 200;
    const bool grain = argc > 2 && std::strcmp(argv[2], "grain") == 0;
    const int count = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 8) : 1;
    const std::vector<std::string> photos =
        bench::makeGrainyPhotos(QDir::temp().filePath("zido-bench-photos-4000x3000"), kPhotos);
    const std::string large = largePhoto(megapixels, grain);
    if (large.empty()) {
        std::printf("cannot write the large photo\n");
        return 1;
    }

    CLVRcLibrary lib;
    CLVSlideshow show;
    buildShow(lib, show, photos);
    const double showSeconds = double(show.GetFileLength()) / 1e7;
    QWidget window;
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

    QTemporaryDir cache;
    std::vector<std::string> larges{large};
    for (int i = 1; i < count; ++i) {
        larges.push_back(cache.filePath(QString("large%1.jpg").arg(i)).toStdString());
        QFile::copy(QString::fromStdString(large), QString::fromStdString(larges.back()));
    }
    LVThumbnailService thumbnails(cache.filePath("thumbnails").toStdString());
    QObject requester;
    double askedAt = -1, arrivedAt = -1;
    int made = 0, arrived = 0;
    const std::string before = bench::loadAverage();
    bench::resetPeakMemory();
    LVDecodeBudget::shared().resetPeak();
    watch.clock.start();
    watch.recording = true;
    player->Play();
    askedAt = watch.now();
    for (const std::string& path : larges)
        thumbnails.request(LVThumbnailSubject::file(path), 128, &requester, [&](const QImage& picture) {
            made += picture.isNull() ? 0 : 1;
            if (++arrived == count)
                arrivedAt = watch.now();
        });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if ((g_ended && arrivedAt >= 0) || watch.now() > (showSeconds + 120) * 1000)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    poll.stop();
    watch.recording = false;
    const bool toTheEnd = g_ended.load();
    player->Stop();
    thumbnails.waitForIdle();

    double endedAt = 0;
    for (double p : watch.paints)
        endedAt = std::max(endedAt, p);
    double longestAt = 0, besideAt = 0;
    const double longest = longestGap(watch.paints, 0, endedAt, &longestAt);
    const double decodeEnd = arrivedAt >= 0 ? arrivedAt : endedAt;
    const double beside = longestGap(watch.paints, askedAt, decodeEnd, &besideAt);
    std::printf("preview beside %d x %d MP progressive 4:4:4 photo%s (%s): %d photos of 4000 x 3000, continuous "
                "cross-fades, show %.1f s; %s before, %s after\n",
                count, megapixels, grain ? " with grain" : "", large.c_str(), kPhotos, showSeconds, before.c_str(),
                bench::loadAverage().c_str());
    std::printf("  the show %s, its last paint at %.1f s (%.1f s late); %zu paints\n",
                toTheEnd ? "played to its end" : "did NOT play to its end", endedAt / 1000,
                endedAt / 1000 - showSeconds, watch.paints.size());
    std::printf("  the large thumbnails %s at %.1f s (asked at %.1f s)%s\n",
                made == count ? "all arrived" : "did NOT all arrive", arrivedAt / 1000, askedAt / 1000,
                arrivedAt > endedAt ? ", after the show ended" : "");
    std::printf("  longest gap between paints: %.0f ms at %.1f s; while the large decode ran: %.0f ms at %.1f s\n",
                longest, longestAt / 1000, beside, besideAt / 1000);
    std::printf("  the decodes held at most %lld MB from the budget of %lld MB; peak resident %ld MB\n",
                LVDecodeBudget::shared().peak() >> 20, LVDecodeBudget::shared().budget() >> 20,
                bench::peakMemoryMb());
    delete player;
    return toTheEnd && made == count ? 0 : 1;
}
