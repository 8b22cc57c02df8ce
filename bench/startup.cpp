// Start-up of the main window: the time from building the controller to the
// main window's first paint, for an empty project and for one of 20
// slideshows of 60 camera-size photos each (24-megapixel JPEGs, 2 s each,
// joined by 1 s cross-fades, as a user's shows are), and the time until
// every visible tab shows its picture from the thumbnail service, with the
// thumbnail cache empty and then filled. Each project is opened as a
// document given at launch, so no start-up window waits for a choice. An
// event-loop heartbeat gives the longest stall of the main thread while the
// project opens and while its tabs are then switched 20 times in quick
// succession (a click every 30 ms); the preview must end on the last one.
// Every stall is printed with the main thread's own processor time in it,
// with the most of its own work between two beats, and every figure with
// the machine's load.
// Each figure is taken in a process of its own, as a user's start is: the
// empty project, the 20 shows with the thumbnail cache empty, then with it
// filled by the run before, over several rounds (argument: rounds, 3).
// Folders go to a private HOME shared by the rounds; the photos are kept in
// $TMPDIR/zido-bench-photos-24mp between runs.
#include "LVThumbnailService.h"
#include "LVVozudodivControl.h"
#include "LVImageViewForControl.h"
#include "LVModelWorkers.h"

#include "BenchApp.h"
#include "BenchSeries.h"
#include "BenchPhotoShow.h"
#include "CLVSlideshowManager.h"

#include "LVPreviewControl.h"
#include "OVTabLabelControl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class FirstPaint : public QObject {
public:
    qint64 at = -1;
    QElapsedTimer* clock = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && at < 0 && o->isWidgetType() && static_cast<QWidget*>(o)->isVisible())
            at = clock->elapsed();
        return false;
    }
};

void runEvents(int ms)
{
    bench::runEvents(ms, 2);
}

struct Run {
    double firstPaintMs = -1;
    double picturesMs = -1;
    double openStallMs = -1;
    double openStallEndMs = -1;
    double openStallCpuMs = -1;
    double openBusyMs = -1;
    double openCallMs = -1;
    double switchStallMs = -1;
    double switchStallCpuMs = -1;
    std::vector<bench::Heartbeat::Stall> openStalls;
    std::vector<bench::Heartbeat::Stall> switchStalls;
    bool endsOnLastShow = false;
};

bool visibleTabsReady(LVVozudodivControl& control)
{
    OVTabLabelControl* strip = control.tabStrip();
    for (int i = 0; i < strip->getTabItemCount(); ++i) {
        OVTablabelItemControl* item = strip->itemAt(i);
        if (!item->itemView()->isVisible())
            continue;
        const QImage picture = item->thumbImageView()->image();
        if (picture.isNull() || LVThumbnailService::shared().isPlaceholder(picture))
            return false;
    }
    return true;
}

std::string photoID(int i)
{
    return "bench-photo-" + std::to_string(i);
}

void addPhotoResources(CLVRcLibrary* library, const std::vector<std::string>& photos, int count)
{
    for (int i = 0; i < count; ++i) {
        auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
        r->setID(photoID(i).c_str());
        auto* c = new CLVPictrueRcContext;
        c->setPath(photos[size_t(i) % photos.size()].c_str());
        r->setContext(c);
        library->addResource(r);
    }
}

constexpr int kPhotosPerShow = 60;

// A project of `slideshows` slideshows of kPhotosPerShow photos, each show
// starting at a photo of its own, saved to path.
bool writeProject(const QString& path, const std::vector<std::string>& photos, int slideshows)
{
    CLVRcLibrary library;
    addPhotoResources(&library, photos, int(photos.size()));
    CLVSlideshowManager project;
    project.setResourceLibrary(&library);
    for (int i = 0; i < slideshows; ++i) {
        auto* show = new CLVSlideshow;
        show->setRcLibrar(&library);
        show->setName(("Show " + std::to_string(i + 1)).c_str());
        for (int j = 0; j < kPhotosPerShow; ++j) {
            auto* slide = new CLVPictrueSlide;
            slide->setID(photoID((i + j) % int(photos.size())).c_str());
            slide->setKeepTime(LVTime(2000));
            if (j + 1 < kPhotosPerShow) {
                slide->setTransitionID("1001");
                slide->setTsKeepTime(LVTime(1000));
            }
            show->addSlide(slide, LV_TRACK_VIDEO);
        }
        project.addSlideshow(show);
    }
    return project.saveToXml(path.toUtf8().constData());
}

Run startOnce(const std::vector<std::string>& photos, int slideshows, const QString& project)
{
    Run run;
    QElapsedTimer clock;
    FirstPaint paint;
    paint.clock = &clock;
    clock.start();
    auto control = std::make_unique<LVVozudodivControl>();
    control->awakeFromNib();
    control->m_wndMainWindow()->installEventFilter(&paint);
    if (slideshows > 0)
        addPhotoResources(control->getRcLibrary(), photos, int(photos.size()));
    // The stall counts from here: opening runs before the first beat.
    bench::Heartbeat heartbeat(2);
    heartbeat.start();
    // As the launch document: opened before the start-up window would show.
    control->OpenRecentForPath(project);
    run.openCallMs = heartbeat.nowMs();
    // The project is read on a worker; the window shows once it has landed.
    const auto opened = [&] { return control->getSlideshowManager()->getCount() == slideshows; };
    while (clock.elapsed() < 30000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (paint.at >= 0 && run.firstPaintMs < 0)
            run.firstPaintMs = double(paint.at);
        if (run.firstPaintMs >= 0 && opened() && control->isLaunchWorkDone()
            && (slideshows == 0 || visibleTabsReady(*control))) {
            run.picturesMs = double(clock.elapsed());
            break;
        }
    }
    if (!opened()) {
        std::fprintf(stderr, "startup: the project of %d slideshows did not open\n", slideshows);
        return run;
    }
    run.openStallMs = heartbeat.longestMs();
    run.openStallEndMs = heartbeat.longestEndMs();
    run.openStallCpuMs = heartbeat.longestCpuMs();
    run.openBusyMs = heartbeat.longestBusyMs();
    run.openStalls = heartbeat.stalls();
    if (slideshows > 1) {
        // Quick tab switches, ending on the second tab from the right.
        OVTabLabelControl* strip = control->tabStrip();
        const int last = slideshows - 1;
        heartbeat.start();
        runEvents(10);
        for (int i = 0; i < 20; ++i) {
            strip->clickedTablabel(i == 19 ? last : 1 + (i * 7) % slideshows);
            runEvents(30);
        }
        run.switchStallMs = heartbeat.longestMs();
        run.switchStallCpuMs = heartbeat.longestCpuMs();
        run.switchStalls = heartbeat.stalls();
        auto* preview = dynamic_cast<LVPreviewControl*>(control->m_lvPreviewControl());
        CLVSlideshowManager* manager = control->getSlideshowManager();
        runEvents(2000);
        run.endsOnLastShow = preview && manager->getSelect() == last - 1
            && preview->getDecode() == manager->getSlideshowByIndex(last - 1)
            && preview->player()->WaitForIdle(30000);
    }
    control->m_wndMainWindow()->removeEventFilter(&paint);
    control.reset();
    QApplication::processEvents();
    return run;
}

// One figure in this process: prints "result <key> <value>" lines for the parent.
int runChild(const QString& kind, const QString& homePath, int argc, char** argv)
{
    bench::usePrivateHome(homePath);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QString folder = QDir::temp().filePath("zido-bench-photos-24mp");
    const std::vector<std::string> photos = bench::makeGrainyPhotos(folder, kPhotosPerShow, 6000, 4000);
    const bool empty = kind == "empty";
    const int shows = empty ? 0 : 20;
    const std::string before = bench::loadAverage();
    const Run r = startOnce(photos, shows, QDir(homePath).filePath(empty ? "empty.lvk" : "photos.lvk"));
    std::printf("result firstPaint %.1f\n", r.firstPaintMs);
    std::printf("result pictures %.1f\n", r.picturesMs);
    std::printf("result openStall %.1f\n", r.openStallMs);
    std::printf("result openStallCpu %.1f\n", r.openStallCpuMs);
    std::printf("result openBusy %.1f\n", r.openBusyMs);
    std::printf("result openStallEnd %.1f\n", r.openStallEndMs);
    std::printf("result openCall %.1f\n", r.openCallMs);
    std::printf("result switchStall %.1f\n", r.switchStallMs);
    std::printf("result switchStallCpu %.1f\n", r.switchStallCpuMs);
    std::printf("result endsOnLastShow %d\n", empty || r.endsOnLastShow ? 1 : 0);
    for (const bench::Heartbeat::Stall& stall : r.openStalls)
        std::printf("stall   an opening stall of %s, ending %.0f ms after the open call\n",
                    bench::stallText(stall.ms, stall.cpuMs).c_str(), stall.endMs);
    for (const bench::Heartbeat::Stall& stall : r.switchStalls)
        std::printf("stall   a switch stall of %s, ending %.0f ms into the switches\n",
                    bench::stallText(stall.ms, stall.cpuMs).c_str(), stall.endMs);
    std::printf("load    %s before, %s after\n", before.c_str(), bench::loadAverage().c_str());
    std::fflush(stdout); // the figures stand whatever happens on the way out
    // As the application does when it quits: no picture worker outlives the image plugins.
    LVStopModelWorkers();
    return 0;
}

using Figures = std::map<std::string, double>;

int g_failedAfterFigures = 0;

// Runs this program for one figure; its results, or empty when it failed.
Figures runFigure(const char* self, const QString& kind, const QString& home, const QString& label)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromLocal8Bit(self), {QStringLiteral("--one"), kind, home});
    Figures figures;
    if (!child.waitForFinished(120000))
        return figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (line.startsWith("result ") && words.size() == 3)
            figures[words[1].toStdString()] = words[2].toDouble();
        else if (line.startsWith("stall ") || line.startsWith("load "))
            std::printf("  %-13s %s\n", qPrintable(label), line.mid(8).constData());
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        // A process that gave all its figures and then failed on its way
        // out keeps them; the failure is told and fails the benchmark.
        if (!figures.count("endsOnLastShow"))
            return {};
        std::printf("  %-13s the process failed after its figures (exit %s %d)\n", qPrintable(label),
                    child.exitStatus() == QProcess::NormalExit ? "code" : "by signal, code", child.exitCode());
        ++g_failedAfterFigures;
    }
    return figures;
}

using bench::Series;

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--one") {
        int childArgc = 1;
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), childArgc, argv);
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir home;
    bench::usePrivateHome(home.path());
    QApplication app(argc, argv);

    const QString folder = QDir::temp().filePath("zido-bench-photos-24mp");
    std::printf("making or reusing %d photos of 6000 x 4000 in %s\n", kPhotosPerShow, qPrintable(folder));
    std::fflush(stdout);
    const std::vector<std::string> photos = bench::makeGrainyPhotos(folder, kPhotosPerShow, 6000, 4000);

    const QString emptyProject = home.filePath("empty.lvk");
    const QString photoProject = home.filePath("photos.lvk");
    if (!writeProject(emptyProject, photos, 0) || !writeProject(photoProject, photos, 20)) {
        std::fprintf(stderr, "startup: the projects cannot be written\n");
        return 1;
    }
    const QString cache = home.filePath(".cache/thumbnails");
    std::map<std::string, std::map<std::string, Series>> all;
    bool ends = true;
    const char* kinds[][2] = {{"empty", "empty"}, {"cold", "cache empty"}, {"warm", "cache filled"}};
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d of %d, %s\n", round + 1, rounds, bench::loadAverage().c_str());
        std::fflush(stdout);
        for (const auto& [kind, label] : kinds) {
            // The run with the cache empty starts without the pictures earlier rounds left there.
            if (std::string(kind) == "cold")
                QDir(cache).removeRecursively();
            const Figures f = runFigure(argv[0], kind, home.path(), label);
            if (f.empty()) {
                std::fprintf(stderr, "startup: the %s run failed\n", label);
                return 1;
            }
            for (const auto& [key, value] : f)
                all[kind][key].add(value);
            ends = ends && f.at("endsOnLastShow") != 0;
            std::fflush(stdout);
        }
    }
    auto& empty = all["empty"];
    auto& cold = all["cold"];
    auto& warm = all["warm"];
    Series ratio;
    for (size_t i = 0; i < cold["firstPaint"].values.size(); ++i)
        ratio.add(cold["firstPaint"].values[i] / std::max(1.0, empty["firstPaint"].values[i]));
    std::printf("each figure from a process of its own; medians (min .. max) over %d rounds; %s\n", rounds,
                bench::loadAverage().c_str());
    std::printf("empty project:            first paint %s ms\n", empty["firstPaint"].text().c_str());
    std::printf("20 shows of 60 photos:    first paint %s ms, visible tab pictures %s ms (cache empty)\n",
                cold["firstPaint"].text().c_str(), cold["pictures"].text().c_str());
    std::printf("20 shows of 60 photos:    first paint %s ms, visible tab pictures %s ms (disk cache filled)\n",
                warm["firstPaint"].text().c_str(), warm["pictures"].text().c_str());
    std::printf("ratio first paint 20 shows (cache empty) / empty: %s (goal: at most 3)\n", ratio.text().c_str());
    for (const auto& [kind, label] : kinds) {
        auto& f = all[kind];
        std::printf("longest main-thread stall while opening, %-12s %s ms, of it the main thread's own work %s ms; "
                    "the open call returned at %s ms, the stall ended at %s ms\n",
                    (std::string(label) + ":").c_str(), f["openStall"].text().c_str(), f["openStallCpu"].text().c_str(),
                    f["openCall"].text().c_str(), f["openStallEnd"].text().c_str());
        const std::vector<double>& busy = f["openBusy"].values;
        const long over = std::count_if(busy.begin(), busy.end(), [](double ms) { return ms > 50; });
        std::printf("    most of the main thread's own work in one stall while opening, %-12s %s ms; runs over 50 ms: "
                    "%ld of %zu (goal: none)\n",
                    (std::string(label) + ":").c_str(), f["openBusy"].text().c_str(), over, busy.size());
    }
    for (const auto& [kind, label] : kinds) {
        if (std::string(kind) == "empty")
            continue;
        auto& f = all[kind];
        std::printf("longest main-thread stall over 20 quick tab switches, %-12s %s ms, of it the main thread's own "
                    "work %s ms (goal: at most 50 of its own work)\n",
                    (std::string(label) + ":").c_str(), f["switchStall"].text().c_str(),
                    f["switchStallCpu"].text().c_str());
    }
    std::printf("preview on the last chosen show after the switches: %s\n", ends ? "yes, every run" : "NO");
    if (g_failedAfterFigures > 0)
        std::printf("processes that failed after giving their figures: %d\n", g_failedAfterFigures);
    return ends && g_failedAfterFigures == 0 ? 0 : 1;
}
