// Start-up of the main window: the time from building the controller to the
// main window's first paint, for an empty project and for one of 20
// slideshows whose first slides are 24-megapixel JPEGs, and the time until
// every visible tab shows its picture from the thumbnail service, with the
// thumbnail cache empty and then filled. Each project is opened as a
// document given at launch, so no start-up window waits for a choice. An
// event-loop heartbeat gives the longest stall of the main thread while the
// project opens and while its tabs are then switched 20 times in quick
// succession (a click every 30 ms); the preview must end on the last one.
// Folders go to a private HOME; the photos are kept in
// $TMPDIR/zido-bench-photos-24mp between runs.
#include "LVThumbnailService.h"
#include "LVVozudodivControl.h"
#include "LVImageViewForControl.h"

#include "BenchApp.h"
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

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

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
    double openCallMs = -1;
    double switchStallMs = -1;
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

// A project of `slideshows` one-slide slideshows of the photos, saved to path.
bool writeProject(const QString& path, const std::vector<std::string>& photos, int slideshows)
{
    CLVRcLibrary library;
    addPhotoResources(&library, photos, slideshows);
    CLVSlideshowManager project;
    project.setResourceLibrary(&library);
    for (int i = 0; i < slideshows; ++i) {
        auto* show = new CLVSlideshow;
        show->setRcLibrar(&library);
        show->setName(("Show " + std::to_string(i + 1)).c_str());
        auto* slide = new CLVPictrueSlide;
        slide->setID(photoID(i).c_str());
        slide->setKeepTime(LVTime(2000));
        show->addSlide(slide, LV_TRACK_VIDEO);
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
    addPhotoResources(control->getRcLibrary(), photos, slideshows);
    // The stall counts from here: opening runs before the first beat.
    bench::Heartbeat heartbeat(2);
    heartbeat.start();
    // As the launch document: opened before the start-up window would show.
    control->OpenRecentForPath(project);
    run.openCallMs = heartbeat.nowMs();
    if (control->getSlideshowManager()->getCount() != slideshows) {
        std::fprintf(stderr, "startup: the project of %d slideshows did not open\n", slideshows);
        return run;
    }
    while (clock.elapsed() < 30000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (paint.at >= 0 && run.firstPaintMs < 0)
            run.firstPaintMs = double(paint.at);
        if (run.firstPaintMs >= 0 && (slideshows == 0 || visibleTabsReady(*control))) {
            run.picturesMs = double(clock.elapsed());
            break;
        }
    }
    run.openStallMs = heartbeat.longestMs();
    run.openStallEndMs = heartbeat.longestEndMs();
    run.openStallCpuMs = heartbeat.longestCpuMs();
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

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    bench::usePrivateHome(home);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const QString folder = QDir::temp().filePath("zido-bench-photos-24mp");
    std::printf("making or reusing 20 photos of 6000 x 4000 in %s\n", qPrintable(folder));
    const std::vector<std::string> photos = bench::makeGrainyPhotos(folder, 20, 6000, 4000);

    const QString emptyProject = home.filePath("empty.lvk");
    const QString photoProject = home.filePath("photos.lvk");
    if (!writeProject(emptyProject, photos, 0) || !writeProject(photoProject, photos, 20)) {
        std::fprintf(stderr, "startup: the projects cannot be written\n");
        return 1;
    }
    const Run empty = startOnce(photos, 0, emptyProject);
    const Run cold = startOnce(photos, 20, photoProject);
    LVThumbnailService::shared().clearMemory();
    const Run warm = startOnce(photos, 20, photoProject);
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly))
        std::printf("machine load (/proc/loadavg): %s", loadavg.readAll().constData());
    std::printf("empty project:            first paint %7.1f ms\n", empty.firstPaintMs);
    std::printf("20 photo slideshows:      first paint %7.1f ms, visible tab pictures %7.1f ms (cache empty)\n",
                cold.firstPaintMs, cold.picturesMs);
    std::printf("20 photo slideshows:      first paint %7.1f ms, visible tab pictures %7.1f ms (disk cache filled)\n",
                warm.firstPaintMs, warm.picturesMs);
    std::printf("ratio first paint 20 photos / empty: %.2f (goal: at most 3)\n",
                empty.firstPaintMs > 0 ? cold.firstPaintMs / empty.firstPaintMs : 0.0);
    std::printf("longest main-thread stall while opening: empty %.1f ms, 20 photo slideshows %.1f ms (cache empty), "
                "%.1f ms (cache filled) (goal: at most 50)\n",
                empty.openStallMs, cold.openStallMs, warm.openStallMs);
    const std::pair<const char*, const Run*> runs[] = {{"empty", &empty}, {"cache empty", &cold}, {"cache filled", &warm}};
    for (const auto& [name, r] : runs)
        std::printf("  %s: the open call returned at %.1f ms; the longest stall ended at %.1f ms, %.1f ms of it the "
                    "main thread's own processor time\n",
                    name, r->openCallMs, r->openStallEndMs, r->openStallCpuMs);
    std::printf("longest main-thread stall over 20 quick tab switches: %.1f ms (cache empty), %.1f ms (cache filled) "
                "(goal: at most 50)\n",
                cold.switchStallMs, warm.switchStallMs);
    std::printf("preview on the last chosen show after the switches: %s, %s\n", cold.endsOnLastShow ? "yes" : "NO",
                warm.endsOnLastShow ? "yes" : "NO");
    return cold.endsOnLastShow && warm.endsOnLastShow ? 0 : 1;
}
