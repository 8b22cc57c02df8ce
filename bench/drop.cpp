// A big drop from the explorer onto the storyboard: 300 photos of 12
// megapixels, all selected in an own category, dragged out of the explorer's
// list and dropped on an empty slideshow's strip through the controllers'
// drag and drop calls, the way the list and the strip call them. Printed: the
// longest stall of the main thread (the gap between beats of a 5 ms timer,
// the drag and drop calls included), how long the drag start and the drop
// took, with the event loop turning between them as it does while a pointer
// moves, every stall over 50 ms with the main thread's own processor time in
// it, over the 20 s after the drag start (the storyboard, the tab and the
// preview have long settled by then), and the resident memory before, at its
// peak and at the end, as the application leaves it (nothing returns memory
// to the system that the application would not), against the goal of the
// picture budget plus 200 MB over the start; all with the machine's load.
// Folders go to a private HOME; the photos are made once (on a few threads)
// into $TMPDIR/zido-bench-drop-photos and reused by later runs.
#include "LVExplorerControl.h"
#include "LVSceneControl.h"
#include "LVTimeAxisEditorControl.h"
#include "LVVozudodivControl.h"
#include "OVTabLabelControl.h"

#include "BenchApp.h"
#include "BenchLoad.h"
#include "BenchMemory.h"
#include "BenchPhotoShow.h"
#include "CLVPictrueRcContext.h"
#include "CLVSlideshowManager.h"
#include "OVImageListView.h"
#include "OVSceneView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kPhotos = 300;
constexpr long kBudgetMb = 32;

long residentMb()
{
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// photo<i>.jpg, 4000 x 3000, each written under a temporary name and renamed,
// so a run that stops half way leaves no broken photo for the next one.
std::vector<std::string> makePhotos(const QString& folder, int count, int threads)
{
    QDir().mkpath(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(QDir(folder).filePath(QString("photo%1.jpg").arg(i)).toStdString());
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                const QString path = QString::fromStdString(paths[size_t(i)]);
                if (QFile::exists(path))
                    continue;
                const QString part = path + ".part";
                bench::writeGrainyPhoto(part, i);
                QFile::rename(part, path);
            }
        });
    for (auto& worker : workers)
        worker.join();
    return paths;
}

// A project of one empty slideshow, to open as the launch document.
bool writeEmptyShow(const QString& path)
{
    CLVRcLibrary library;
    CLVSlideshowManager project;
    project.setResourceLibrary(&library);
    auto* show = new CLVSlideshow;
    show->setRcLibrar(&library);
    show->setName("Drop");
    project.addSlideshow(show);
    return project.saveToXml(path.toUtf8().constData());
}

void runEvents(int ms)
{
    bench::runEvents(ms, 5);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    bench::usePrivateHome(home);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const QString folder = QDir::temp().filePath("zido-bench-drop-photos");
    const int threads = std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4);
    std::printf("making or reusing %d photos of 4000 x 3000 in %s (%d threads)\n", kPhotos, qPrintable(folder),
                threads);
    std::fflush(stdout);
    const std::vector<std::string> photos = makePhotos(folder, kPhotos, threads);

    const QString project = home.filePath("drop.lvk");
    if (!writeEmptyShow(project)) {
        std::fprintf(stderr, "drop: the project cannot be written\n");
        return 1;
    }
    auto control = std::make_unique<LVVozudodivControl>();
    control->awakeFromNib();
    control->OpenRecentForPath(project);
    CLVSlideshowManager* shows = control->getSlideshowManager();
    // The project is read on a worker and the window shows once it lands.
    for (int i = 0; i < 200 && !(shows->getCount() == 1 && control->isStartUpOver()); ++i)
        runEvents(50);
    control->m_wndMainWindow()->show();
    runEvents(300);
    if (shows->getSelect() < 0)
        control->tabStrip()->setSelect(1); // the show's tab, as a click on it
    if (shows->getCount() != 1 || shows->getSelect() != 0) {
        std::fprintf(stderr, "drop: the project did not open (%d shows, %d selected)\n", shows->getCount(), shows->getSelect());
        return 1;
    }

    // An own category holding the photos, where they are found in place.
    LVExplorerControl* explorer = control->m_lvExplorerControl();
    explorer->addCategory();
    LVExplorerModel* model = control->m_explorerModel();
    const char* category = model->getSelectCategory()->getID();
    for (int i = 0; i < kPhotos; ++i) {
        auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
        r->setID(("drop-photo-" + std::to_string(i)).c_str());
        r->setCategoryID(category);
        auto* c = new CLVPictrueRcContext;
        c->setPath(photos[size_t(i)].c_str());
        c->setName(QFileInfo(QString::fromStdString(photos[size_t(i)])).fileName().toUtf8().constData());
        r->setContext(c);
        control->getRcLibrary()->addResource(r);
    }
    explorer->displayView();
    runEvents(1500); // the window settles, the list's visible thumbnails come

    OVImageListView* list = explorer->explorerView();
    LVSceneControl* scene = control->m_lvTimeAxisEditorControl()->sceneControl();
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts here
    const long beforeMb = residentMb();
    const std::string loadBefore = bench::loadAverage();

    bench::Heartbeat heart(5);
    heart.start();
    runEvents(200);
    // The list's and the strip's calls, in the order a drag and drop makes them.
    QElapsedTimer t;
    t.start();
    const double dragAtMs = heart.nowMs();
    explorer->OVILV_Delegate_SelectAllItem(list);
    std::optional<OVImageListView::DragOut> drag = list->beginDragOut(0);
    const double dragMs = double(t.nsecsElapsed()) / 1e6;
    bool inserted = false;
    double dropMs = -1;
    if (drag && drag->mime) {
        runEvents(300); // the pointer travels to the strip; the window keeps turning meanwhile
        t.restart();
        inserted = scene->OVSceneDelegate_InsetItem(drag->mime.get(), 0, 0, scene->m_viewScene()).value_or(false);
        dropMs = double(t.nsecsElapsed()) / 1e6;
        // The drag ends after the drop, inside the window: nothing is removed or reordered.
        QTimer::singleShot(0, [&] { list->draggedImageEndedAt(control->m_wndMainWindow()->geometry().center()); });
    }
    // The preview loads the show, the storyboard and tab pictures come, the
    // picture workers finish; watched until 20 s after the drag start.
    runEvents(std::max(0, int(20000 - (heart.nowMs() - dragAtMs))));
    const double stallMs = heart.longestMs();
    const long peakMb = bench::peakMemoryMb();
    const long settledMb = residentMb();

    const int slides = shows->getSlideshowByIndex(0)->getSlideCountByTrackType(LV_TRACK_VIDEO);
    std::printf("drop of %d photos (12 MP): %s, %d slides in the show\n", kPhotos, inserted ? "inserted" : "NOT inserted",
                slides);
    std::printf("drag start %8.1f ms, drop %8.1f ms\n", dragMs, dropMs);
    std::printf("longest main-thread stall %s, ending %.0f ms after the drag start (goal: at most 100 ms)\n",
                bench::stallText(stallMs, heart.longestCpuMs()).c_str(), heart.longestEndMs() - dragAtMs);
    std::printf("  the most the main thread worked between two beats %.1f ms\n", heart.longestBusyMs());
    for (const bench::Heartbeat::Stall& stall : heart.stalls())
        std::printf("  a stall of %s, ending %.0f ms after the drag start\n",
                    bench::stallText(stall.ms, stall.cpuMs).c_str(), stall.endMs - dragAtMs);
    std::printf("  machine %s before, %s after\n", loadBefore.c_str(), bench::loadAverage().c_str());
    std::printf("memory as the application leaves it: before %ld MB, peak %ld MB, 20 s after the drag %ld MB; peak "
                "growth %ld MB, growth at the end %ld MB (goal: at most %ld MB, the picture budget plus 200 MB)\n",
                beforeMb, peakMb, settledMb, peakMb - beforeMb, settledMb - beforeMb, kBudgetMb + 200);
    control.reset();
    QApplication::processEvents();
    return 0;
}
