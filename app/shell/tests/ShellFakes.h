/*
 * Calls that reach a fake are appended as text to the one CallLog inside FakeFactory, so a single
 * list gives their order across all panes. Some fakes then run the real base method, others stop
 * at the log line. The factory gives away raw pointers and keeps a copy of each for tests; the
 * fakes hold the log by reference and write to it even in destructors, so the factory must outlive
 * them. Started ties this together: it configures the factory, builds controller and delegate over
 * it, opens the launch document and serves events until start-up has settled.
 */
#pragma once
// Recording fakes of the main window controller's panes and wizards, made
// through a factory, so tests see which calls reach them and in what order.
#include "DVDCreatorControl.h"
#include "LVAboutControl.h"
#include "LVExplorerControl.h"
#include "LVExplorerModel.h"
#include "LVExportVideoCtrl.h"
#include "LVPreviewControl.h"
#include "LVProjectManagerControl.h"
#include "LVShellFactory.h"
#include "LVThumbnailSetControl.h"
#include "LVTimeAxisEditorControl.h"
#include "LVVozudodivControl.h"
#include "Lumi_VistaAppDelegate.h"
#include "OVUITestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shelltest {

// Shared by a factory and every fake it made; the DVD fake writes from its
// worker thread, hence the lock.
struct CallLog {
    void add(const std::string& call)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(call);
        }
        // Wakes every waiter, since each may be waiting for a different call. The lock is already
        // released, so a woken thread can take it at once.
        added.notify_all();
    }
    // Until call was made, on whatever thread makes it.
    void waitFor(const std::string& call)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Searches the whole list, so a call logged before the wait began ends it at once, but one
        // already removed by take() does not. There is no time limit, and the calling thread
        // serves no events meanwhile.
        added.wait(lock, [&] { return std::find(calls.begin(), calls.end(), call) != calls.end(); });
    }
    // Empties the log as it reads it, so the next take() returns only what came after this one.
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(calls, {});
    }
    // Compares whole lines, arguments included: after seekTime(500), "preview.seekTime 500" counts
    // 1 and "preview.seekTime" counts 0. The log is left as it was.
    int count(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }
    // Guards calls; hold it to read the list directly while a DVD construction may be running.
    std::mutex mutex;
    std::condition_variable added;
    std::vector<std::string> calls;
};

// Decoder, seek, target and action calls are logged and then passed on, so the base keeps its real
// state. The two window calls are only logged.
class FakePreview : public LVPreviewControl {
public:
    explicit FakePreview(CallLog& log) : m_log(log) {}
    // Logged before the base destructor runs. Virtual calls made from that destructor no longer
    // reach this class, so they leave no line.
    ~FakePreview() override { m_log.add("~preview"); }
    void clearDecode() override
    {
        m_log.add("preview.clearDecode");
        LVPreviewControl::clearDecode();
    }
    void setDecode(IOVDecoderInterface* source) override
    {
        m_log.add("preview.setDecode");
        LVPreviewControl::setDecode(source);
    }
    void seekTime(qint64 ticks) override
    {
        // Logging comes before the base call, so anything the seek sets off is listed after it.
        m_log.add("preview.seekTime " + std::to_string(ticks));
        LVPreviewControl::seekTime(ticks);
    }
    void initPlayerWindow(QWidget*) override { m_log.add("preview.initPlayerWindow"); }
    void setZoomWindowToHidePalyer(bool hide) override
    {
        m_log.add(std::string("preview.setZoomWindowToHidePalyer ") + (hide ? "1" : "0"));
    }
    void setTarget(QObject* target) override
    {
        m_log.add("preview.setTarget");
        LVPreviewControl::setTarget(target);
    }
    void setAction(LVPlayAction action) override
    {
        m_log.add("preview.setAction");
        LVPreviewControl::setAction(std::move(action));
    }

private:
    CallLog& m_log;
};

// The logged methods do nothing else. Tests steer the controller through selected and timeline,
// which are returned without leaving a line in the log.
class FakeEditor : public LVTimeAxisEditorControl {
public:
    FakeEditor(ILVMainControl* main, CallLog& log) : LVTimeAxisEditorControl(main), m_log(log) {}
    ~FakeEditor() override { m_log.add("~editor"); }
    void updateShow() override { m_log.add("editor.updateShow"); }
    void refresh() override { m_log.add("editor.refresh"); }
    void clearSelect() override { m_log.add("editor.clearSelect"); }
    bool isSelectItem() const override { return selected; }
    void editSlide() override { m_log.add("editor.editSlide"); }
    void addColorSlide() override { m_log.add("editor.addColorSlide"); }
    QObject* getTimeLineControl() const override { return timeline; }
    LVPlayAction getPlayAction() const override
    {
        // The action captures the log and not this, so it may still be called after the editor is
        // gone, as long as the log lives. Calling it with 1000 logs "timeline.play 1000".
        CallLog* log = &m_log;
        return [log](qint64 t) { log->add("timeline.play " + std::to_string(t)); };
    }
    bool selected = false;
    QObject* timeline = nullptr;

private:
    CallLog& m_log;
};

class FakeExplorerControl : public LVExplorerControl {
public:
    FakeExplorerControl(ILVMainControl* main, CallLog& log) : LVExplorerControl(main), m_log(log) {}
    ~FakeExplorerControl() override { m_log.add("~explorerControl"); }
    void upDataView() override { m_log.add("explorer.upDataView"); }
    void clearSelect() override { m_log.add("explorer.clearSelect"); }
    bool isSelectCanAddCategory() const override { return canAdd; }
    void addResourceFromFinder() override { m_log.add("explorer.addResourceFromFinder"); }
    void addCategory() override { m_log.add("explorer.addCategory"); }
    void Recoding() override { m_log.add("explorer.Recoding"); }
    bool canAdd = false;

private:
    CallLog& m_log;
};

// Behaves as the real model; only its destruction is recorded, to show where it falls in the
// teardown order.
class FakeExplorerModel : public LVExplorerModel {
public:
    explicit FakeExplorerModel(CallLog& log) : m_log(log) {}
    ~FakeExplorerModel() override { m_log.add("~explorerModel"); }

private:
    CallLog& m_log;
};

class FakeProjectManager : public LVProjectManagerControl {
public:
    explicit FakeProjectManager(CallLog& log) : m_log(log) {}
    ~FakeProjectManager() override { m_log.add("~projectManager"); }
    void showProjectWindow(CLVSlideshowManager* project) override
    {
        m_log.add("projectManager.showProjectWindow");
        // Without the real window the call returns at once, leaving m_clickQuit equal to
        // quitOnShow. With it, quitOnShow is ignored and the base decides.
        if (realWindow)
            LVProjectManagerControl::showProjectWindow(project);
        else
            m_clickQuit = quitOnShow;
    }
    void upDataRecentProject(const QString& path) override
    {
        m_log.add("projectManager.upDataRecentProject");
        LVProjectManagerControl::upDataRecentProject(path);
    }
    bool quitOnShow = false;
    // Runs the real start-up window.
    bool realWindow = false;

private:
    CallLog& m_log;
};

class FakeExportWizard : public LVExportVideoCtrl {
public:
    FakeExportWizard(CLVSlideshowManager* project, CallLog& log) : LVExportVideoCtrl(project), m_log(log) {}
    ~FakeExportWizard() override { m_log.add("~export"); }
    void showWindow(QWidget*) override { m_log.add("export.showWindow"); }
    // Lets a test trigger the base's performAction(), as the faked showWindow() puts up nothing to
    // trigger it from.
    void close() { performAction(); }

private:
    CallLog& m_log;
};

// Arguments go into the log lines, which also tells the overloads apart: deleteZORObject(2) gives
// "dvd.deleteZORObject 2" and deleteZORObject(1, 3) gives "dvd.deleteZORObject 1 3".
class FakeDVDWizard : public DVDCreatorControl {
public:
    FakeDVDWizard(CLVSlideshowManager* project, CallLog& log) : DVDCreatorControl(project), m_log(log) {}
    ~FakeDVDWizard() override { m_log.add("~dvd"); }
    void loadDVDCreatorView(CLVSlideshowManager*, QWidget*) override { m_log.add("dvd.loadDVDCreatorView"); }
    void resetWindow() override { m_log.add("dvd.resetWindow"); }
    void addZORObject(int n) override { m_log.add("dvd.addZORObject " + std::to_string(n)); }
    void deleteZORObject(int i) override { m_log.add("dvd.deleteZORObject " + std::to_string(i)); }
    void deleteZORObject(int a, int b) override
    {
        m_log.add("dvd.deleteZORObject " + std::to_string(a) + " " + std::to_string(b));
    }
    void updateZORTitle(const char* name, int i) override
    {
        // A null name is logged as empty, because building a std::string from null is undefined.
        // With i = 2 the line then has two spaces before the 2.
        m_log.add("dvd.updateZORTitle " + std::string(name ? name : "") + " " + std::to_string(i));
    }
    void resetMenuTempLate() override { m_log.add("dvd.resetMenuTempLate"); }
    void close() { performAction(); }

private:
    CallLog& m_log;
};

class FakeThumbnailChooser : public LVThumbnailSetControl {
public:
    FakeThumbnailChooser(CLVSlideshowManager* project, CallLog& log) : LVThumbnailSetControl(project), m_log(log) {}
    ~FakeThumbnailChooser() override { m_log.add("~thumbnail"); }
    void showWindow(QWidget*) override { m_log.add("thumbnail.showWindow"); }

private:
    CallLog& m_log;
};

// Leaves no line when destroyed, unlike the other fakes, so expected teardown lists have no entry
// for it.
class FakeAbout : public LVAboutControl {
public:
    explicit FakeAbout(CallLog& log) : m_log(log) {}
    void showAboutWindowForModel() override { m_log.add("about.show"); }

private:
    CallLog& m_log;
};

// Never deletes what it creates: the kept pointers dangle once the fake's owner destroys it.
class FakeFactory : public LVShellFactory {
public:
    void initTransition() override { log.add("initTransition"); }
    void finishTransition() override { log.add("finishTransition"); }
    LVExplorerModel* createExplorerModel() override { return explorerModel = new FakeExplorerModel(log); }
    LVProjectManagerControl* createProjectManager() override
    {
        projectManager = new FakeProjectManager(log);
        // Both flags are copied here, so set them before the controller is built; afterwards
        // change them on projectManager itself.
        projectManager->quitOnShow = quitInStartWindow;
        projectManager->realWindow = realStartWindow;
        return projectManager;
    }
    LVAboutControl* createAbout() override { return about = new FakeAbout(log); }
    LVTimeAxisEditorControl* createTimeAxisEditor(ILVMainControl* main) override
    {
        // Null when main is some other ILVMainControl, and made is then not called. When made does
        // run, this editor does not exist yet.
        control = dynamic_cast<LVVozudodivControl*>(main);
        if (made && control)
            made(control);
        return editor = new FakeEditor(main, log);
    }
    LVPreviewControl* createPreview() override { return preview = new FakePreview(log); }
    LVExplorerControl* createExplorerControl(ILVMainControl* main) override
    {
        return explorer = new FakeExplorerControl(main, log);
    }
    LVExportVideoCtrl* createExportWizard(CLVSlideshowManager* project) override
    {
        return exportWizard = new FakeExportWizard(project, log);
    }
    DVDCreatorControl* createDVDCreator(CLVSlideshowManager* project) override
    {
        // Recorded first, so a test can compare it with its own thread's id.
        dvdThread = std::this_thread::get_id();
        if (holdDVD) {
            // Logged before blocking, so a test can waitFor("dvd.started"), check the state during
            // construction, then call releaseDVD().
            log.add("dvd.started");
            std::unique_lock<std::mutex> lock(dvdGateMutex);
            // The flag is tested before sleeping and after each wake-up, so a release that came
            // earlier lets this straight through.
            dvdGate.wait(lock, [this] { return dvdReleased; });
        }
        if (dvdDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(dvdDelayMs));
        auto* wizard = new FakeDVDWizard(project, log);
        // Stored before "dvd.constructed" is logged, so a test woken by that line finds the
        // pointer set, even though the caller may not have received the wizard yet.
        dvd = wizard;
        log.add("dvd.constructed");
        return wizard;
    }
    LVThumbnailSetControl* createThumbnailChooser(CLVSlideshowManager* project) override
    {
        return thumbnail = new FakeThumbnailChooser(project, log);
    }

    CallLog log;
    bool quitInStartWindow = false;
    bool realStartWindow = false;
    int dvdDelayMs = 0;
    // A held construction goes on only once the test releases it.
    bool holdDVD = false;
    void releaseDVD()
    {
        {
            // Changing the flag under the mutex keeps the release from slipping between the
            // waiter's check and its sleep, where the notification would be lost.
            std::lock_guard<std::mutex> lock(dvdGateMutex);
            dvdReleased = true;
        }
        dvdGate.notify_all();
    }
    std::mutex dvdGateMutex;
    std::condition_variable dvdGate;
    // Not set back to false, so one release also opens the gate for later constructions by this
    // factory.
    bool dvdReleased = false;
    // Not atomic: read it only after waiting for a log line written later on that thread, such as
    // "dvd.constructed".
    std::thread::id dvdThread;
    FakeExplorerModel* explorerModel = nullptr;
    FakeProjectManager* projectManager = nullptr;
    FakeAbout* about = nullptr;
    FakeEditor* editor = nullptr;
    FakePreview* preview = nullptr;
    FakeExplorerControl* explorer = nullptr;
    FakeExportWizard* exportWizard = nullptr;
    std::atomic<FakeDVDWizard*> dvd{nullptr};
    FakeThumbnailChooser* thumbnail = nullptr;
    // The controller these were made for (a run's own, which tests cannot
    // reach otherwise); valid while it lives.
    LVVozudodivControl* control = nullptr;
    // Told of the controller while it is built, before its run turns.
    std::function<void(LVVozudodivControl*)> made;
};

// The first message box that is up, or null.
inline QMessageBox* openSheet()
{
    // Qt promises no order for this list, so with several boxes up the result may be whichever
    // comes first. Hidden boxes are skipped.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// A controller built as main() builds it, with the fakes; the launch
// document (if any) reaches the delegate before the event loop turns.
struct Started {
    // Members are destroyed in reverse order: delegate, control, then the factory, whose log the
    // fakes still write to as they go.
    FakeFactory factory;
    std::unique_ptr<LVVozudodivControl> control;
    std::unique_ptr<Lumi_VistaAppDelegate> delegate;
    // False both when no launch document was given and when openFile() refused it.
    bool opened = false;

    explicit Started(const QStringList& args = {}, bool quitInStartWindow = false,
                     const std::function<void(FakeFactory&)>& setUp = {})
    {
        factory.quitInStartWindow = quitInStartWindow;
        // Runs before the controller exists, the last moment for flags copied at creation and for
        // made. It may also override quitInStartWindow.
        if (setUp)
            setUp(factory);
        control = std::make_unique<LVVozudodivControl>(&factory);
        delegate = std::make_unique<Lumi_VistaAppDelegate>(control.get());
        control->awakeFromNib();
        const QString doc = Lumi_VistaAppDelegate::firstLaunchDocument(QStringList{"Zidorazi"} + args);
        if (!doc.isEmpty())
            opened = delegate->openFile(doc);
        ovtest::processEvents();
        // Tests start from the settled window: the launch document is read
        // on a worker and the launch tabs come over as many turns as a slow
        // (sanitized, loaded) build needs.
        ovtest::waitUntil(
            [&] {
                // A main window that is not up ends the wait too, so a start that quit in the
                // start-up window does not wait for launch work.
                return control->isStartUpOver()
                    && (control->isLaunchWorkDone() || !control->m_wndMainWindow()->isVisible());
            },
            60000);
    }
    ~Started()
    {
        // The DVD worker uses the factory and its log, so it has to finish before the members go.
        // A construction held by holdDVD needs releaseDVD() before this point. Tests may already
        // have reset control to watch the teardown.
        if (control)
            control->waitForDVDCreator();
    }
};

// Runs the start-up window over project; script runs inside its modal loop.
// A window still up after 20 s is a failure and is closed.
void runStartWindow(LVProjectManagerControl& pm, CLVSlideshowManager* project, const std::function<void()>& script);

} // namespace shelltest
