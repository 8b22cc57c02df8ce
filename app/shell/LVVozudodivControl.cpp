/*
 * Builds the main window with its menus and panes and ties them to the project, the tabs, the
 * wizards and the project commands. The constructor makes the window and menus; awakeFromNib
 * creates the panes through the factory and posts performAwake, which deals with the start-up
 * window and then shows the main one. From then on menu commands, tab callbacks and documents
 * handed over work on the one slideshow manager held here, and changes are passed on to the
 * explorer, timeline, preview and DVD wizard. That wizard is constructed on a worker thread, so
 * its pointer and the mark that it is done are atomic.
 */
#include "LVVozudodivControl.h"

#include "DVDCreatorControl.h"
#include "LVAboutControl.h"
#include "LVExplorerControl.h"
#include "LVExplorerModel.h"
#include "LVExportVideoCtrl.h"
#include "LVFocusRing.h"
#include "LVMainLayout.h"
#include "LVPreviewControl.h"
#include "LVProjectManagerControl.h"
#include "LVThumbnailSetControl.h"
#include "LVTimeAxisEditorControl.h"
#include "LVView.h"

#include <OVCoreLib/COVFileManager.h>
#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVCoreLib/COVObject.h>
#include <OVCoreLib/COVResourceLoad.h>
#include <OVUI/OVMainThread.h>
#include <OVUI/OVOpener.h>
#include <OVUI/OVSheet.h>
#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIGeometry.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <string>

namespace {

// Looks the key up in the localized strings and reads the result as UTF-8; labels, alerts and the
// support page's address all come through here.
QString text(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

} // namespace

// Builds the window, the two buttons of the bar and the menus, but no pane yet: those come from
// the factory in awakeFromNib. A null factory is replaced by a default one owned here. A factory
// passed in stays the caller's and must outlive this object, as the destructor still calls
// finishTransition on it.
LVVozudodivControl::LVVozudodivControl(LVShellFactory* factory, QObject* parent)
    : QObject(parent), m_factory(factory)
{
    if (!m_factory) {
        m_ownFactory = std::make_unique<LVShellFactory>();
        m_factory = m_ownFactory.get();
    }
    m_mainWindow = new LVMainWindow;
    m_mainView = new LVView;
    m_mainView->setObjectName(QStringLiteral("LVMainView"));
    m_mainWindow->setCentralWidget(m_mainView);
    m_viewTabAndExport = new LVView;
    m_viewTabAndExport->setObjectName(QStringLiteral("LVTabAndExportBar"));
    m_exportView = new QWidget;
    m_exportView->setObjectName(QStringLiteral("LVExportView"));
    auto* exportLayout = new QHBoxLayout(m_exportView);
    exportLayout->setContentsMargins(4, 6, 4, 6);
    exportLayout->setSpacing(4);
    auto* createVideo = new QPushButton(text("LV_M_CT_ITEM_CREATE_VIDEO_BUTTON"), m_exportView);
    createVideo->setObjectName(QStringLiteral("LVCreateVideoButton"));
    createVideo->setAccessibleName(text("LV_M_CT_ITEM_CREATE_VIDEO_BUTTON"));
    auto* burnDVD = new QPushButton(text("LV_M_CT_ITEM_BURN_DVD_BUTTON"), m_exportView);
    burnDVD->setObjectName(QStringLiteral("LVBurnDVDButton"));
    burnDVD->setAccessibleName(text("LV_M_CT_ITEM_BURN_DVD_BUTTON"));
    exportLayout->addWidget(createVideo);
    exportLayout->addWidget(burnDVD);
    // The style's own focus frame is too faint, and a ring inside the light
    // face would be too: the shared ring goes round each, on the dark bar.
    LVShowFocusRing(createVideo, createVideo);
    LVShowFocusRing(burnDVD, burnDVD);
    // Both buttons use the handlers of the Produce menu's items. Passing null is fine because
    // neither handler looks at its sender.
    connect(createVideo, &QPushButton::clicked, this, [this] { clickCreateVideoFile(nullptr); });
    connect(burnDVD, &QPushButton::clicked, this, [this] { clickBurnDVD(nullptr); });
    m_commands = std::make_unique<LVProjectCommands>(*this);
    createMainMenu();
}

// The order counts: each step removes something that works on what a later step removes. Deleting
// a null pointer does nothing, so a pane or wizard that was not created passes through the same
// steps.
LVVozudodivControl::~LVVozudodivControl()
{
    // 1: the player lets go of the slideshow before anything it shows goes.
    if (m_lvPreviewControlPtr) {
        m_lvPreviewControlPtr->clearDecode();
        delete m_lvPreviewControlPtr;
        m_lvPreviewControlPtr = nullptr;
    }
    // 2: the panes that work on the project.
    delete m_lvTimeAxisEditorControlPtr;
    m_lvTimeAxisEditorControlPtr = nullptr;
    delete m_lvExplorerControlPtr;
    m_lvExplorerControlPtr = nullptr;
    // 3
    m_factory->finishTransition();
    // 4: the tabs with their strip.
    m_tabs.reset();
    // 5: a construction still running is waited for, then its wizard goes
    // once; one never started leaves nothing.
    waitForDVDCreator();
    // createBigObj sets the mark after it stores the pointer, so with the mark true the pointer
    // holds the finished wizard or null. The exchange empties it before the delete runs, so a
    // callback during the delete finds null and not a half-destroyed wizard.
    if (m_createBigObjMark.load())
        delete m_DVDCreatorControl.exchange(nullptr);
    // 6
    delete m_exportVideoControl;
    m_exportVideoControl = nullptr;
    delete m_setThumbnailControl;
    m_setThumbnailControl = nullptr;
    // 7: the project commands, with a document that waited for the save
    // question; nothing below uses them.
    m_commands.reset();
    // 8
    delete m_projectManager;
    m_projectManager = nullptr;
    // 9: the model owns the library the project's slideshows point into.
    delete m_explorerModelPtr;
    m_explorerModelPtr = nullptr;
    delete m_aboutControl;
    m_aboutControl = nullptr;
    if (m_mainWindow)
        m_mainWindow->setWindowDelegate(nullptr);
    // Its children send events while the window goes; the filter must not
    // see a view that is half destroyed.
    if (m_mainView)
        m_mainView->removeEventFilter(this);
    // The central view goes with the window as its Qt child, and so does whatever is still
    // parented below it.
    delete m_mainWindow.data();
    // 10: the project goes with the object; its library is gone, so it must
    // not look at it again.
    m_slideShowManage.clearSlideshow();
}

// Creates the parts that the constructor left out, each after the ones it takes something from.
// The window is not shown here: that is left to the posted performAwake, so a document opened at
// launch can still come in before it.
void LVVozudodivControl::awakeFromNib()
{
    // 1
    m_mainWindow->setWindowDelegate(this);
    // Stays false until a project is in place. OpenRecentForPath and canTakeDocument read it to
    // send a document to the start-up window or the launch read and not to an open project.
    m_isLoadProject = false;
    // A document opened at launch warns before the window is up: its alerts
    // wait for the window, or the window manager's activation of it would
    // leave them behind it without the keys.
    OVAlertsWaitForWindow(m_mainWindow);
    // 2
    createPath();
    // 3
    m_factory->initTransition();
    // 4
    m_explorerModelPtr = m_factory->createExplorerModel();
    // Has to follow the model's creation, as getRcLibrary asks the model and gives null without
    // one.
    m_slideShowManage.setResourceLibrary(getRcLibrary());
    // 5
    m_projectManager = m_factory->createProjectManager();
    m_aboutControl = m_factory->createAbout();
    // 6: the explorer takes the model and the preview from here.
    m_lvTimeAxisEditorControlPtr = m_factory->createTimeAxisEditor(this);
    m_lvPreviewControlPtr = m_factory->createPreview();
    m_lvExplorerControlPtr = m_factory->createExplorerControl(this);
    // 7: the player is embedded over the placed preview.
    if (m_lvPreviewControlPtr) {
        addSubView(m_lvPreviewControlPtr->m_viewPreview(), LVMainLayout::kPreviewPane);
        m_lvPreviewControlPtr->initPlayerWindow(m_mainWindow);
    }
    if (m_lvTimeAxisEditorControlPtr)
        addSubView(m_lvTimeAxisEditorControlPtr->m_viewTimeAxisEditor(), LVMainLayout::kEditorPane);
    if (m_lvExplorerControlPtr)
        addSubView(m_lvExplorerControlPtr->m_viewExplorer(), LVMainLayout::kExplorerPane);
    // Makes the tab strip as well, which setDefaultData later fills; until then m_tabs is null and
    // the tab methods here do nothing.
    addTabAndExportView();
    // 8: m_lock exists with the object. 9 and 10: the menus are built with
    // their titles and update hooks; 11: Help's first item.
    m_mainView->installEventFilter(this);
    // 12
    OVPerformOnMainThread(this, [this] { performAwake(); });
}

// Decides how the run starts. While a launch document is being read it just notes that it was
// called, and the read's callback in OpenRecentForPath posts it again. With no project loaded by
// then it shows the start-up window and acts on the outcome: a quit ends here, while a failed or
// damaged load still goes on to the main window with a warning.
void LVVozudodivControl::performAwake()
{
    if (m_launchReading) {
        m_awakeWaitsForRead = true;
        return;
    }
    if (!m_isLoadProject && m_projectManager) {
        m_projectManager->showProjectWindow(&m_slideShowManage);
        if (m_projectManager->isClickQuit()) {
            // Leaves the event loop before the window is ever shown; the
            // normal teardown follows and nothing is saved.
            m_startUpOver = true;
            QCoreApplication::exit(0);
            return;
        }
        if (m_projectManager->isLoadField())
            OVPerformOnMainThread(this, [this] { m_commands->fieldLoadProjectTips(); });
        if (m_projectManager->isLoadDamaged())
            m_commands->noteDamagedLoad(QString::fromUtf8(m_slideShowManage.getPath()), true);
    }
    // Set before the main window shows, so that a document arriving from now on takes the route
    // for an open project.
    m_isLoadProject = true;
    setDefaultData();
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
    layoutPanes();
    m_startUpOver = true;
    // A further pass through here would show the window again but not repeat the library warning
    // or the mainWindowShown signal.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // The library kept its damaged file beside it; say so once, over the window.
        if (const CLVRcLibrary* library = getRcLibrary(); library && library->wasDamaged()) {
            const QString path = QString::fromStdString(library->getFilePath());
            OVPerformOnMainThread(this, [this, path] { m_commands->warnWithPath("LV_E_TP_LIBRARY_DAMAGED", path); });
        }
        // Queued after the launch project's warnings, which are begun by now:
        // a document handed over meanwhile waits until they are answered.
        OVPerformOnMainThread(this, [this] {
            m_launchWarningsBegun = true;
            runWaitingDocument();
        });
        emit mainWindowShown();
    }
}

// Brings the window to its starting state for the project. The DVD wizard's thread is started only
// if none is joinable and the mark is unset, since assigning over a joinable std::thread ends the
// program. The tabs may still be loading when this returns, so isLaunchWorkDone can stay false for
// some turns after it.
void LVVozudodivControl::setDefaultData()
{
    // 1
    CLVSlideshow::setIsConverted(false);
    // 2: the export window is built when first asked for (exportVideoFile):
    // built here it would add its whole construction to the opening
    // project's first passes.
    // 3: the tabs keep their own mark of a reload under way.
    // 4
    if (!m_bigObjThread.joinable() && !m_createBigObjMark.load())
        m_bigObjThread = std::thread([this] { createBigObj(); });
    // 5: over the next turns, so the window shows before the last tab is built.
    if (m_tabs)
        m_tabs->reloadOverTurns();
    // 6
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_mainWindow->setGeometry(LVMainLayout::startFrame(screen->availableGeometry()));
    // 7: as the export window, when first asked for.
    // 8
    m_mainView->setLVViewType(LVView::kTypeSolid);
    // 0.2 of 255 is 51, nearly the 52 that the bar's gradient starts from in addTabAndExportView.
    m_mainView->setBackColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f));
    m_mainView->update();
    updateWindowTitle();
}

// True once the main window has been shown and the tabs are no longer reloading; without tabs the
// first condition decides alone. canTakeDocument keeps a handed-over document waiting until this
// holds.
bool LVVozudodivControl::isLaunchWorkDone() const
{
    return m_shownOnce && (!m_tabs || !m_tabs->isReloading());
}

// Runs on m_bigObjThread and holds m_lock for the whole construction. The pointer is stored first
// and the mark set second, so whoever sees the mark finds the pointer in place. A factory that
// returns null still gets the mark set, which tells clickBurnDVD that there is nothing left to
// wait for.
void LVVozudodivControl::createBigObj()
{
    std::lock_guard<std::mutex> lock(m_lock);
    DVDCreatorControl* wizard = m_factory->createDVDCreator(&m_slideShowManage);
    // Qt lets an object be moved only from the thread it lives in, and only if it has no parent.
    // So the move happens here on the worker, and the factory must hand over a wizard without a
    // parent.
    if (wizard) {
        // Published only once it belongs to the main thread.
        if (QCoreApplication::instance())
            wizard->moveToThread(QCoreApplication::instance()->thread());
        // The wizard performs the first action at the end of a burn, which gives the menus back,
        // and the second when thumbnails change, which refreshes the tabs.
        wizard->setTarget(this);
        wizard->setAction([this](QObject*) { endBurnDVD(); });
        wizard->setThumbnailAction([this](QObject*) { setSlideShowThumbnails(); });
        // Its designer and widgets are built when the wizard is first shown:
        // the designer's pictures take the main thread for most of a second.
    }
    m_DVDCreatorControl.store(wizard);
    m_createBigObjMark.store(true);
}

// Blocks the caller for as long as the construction still takes. A thread that was never started
// or is already joined is not joinable, so the call then returns at once and may be repeated.
void LVVozudodivControl::waitForDVDCreator()
{
    if (m_bigObjThread.joinable())
        m_bigObjThread.join();
}

// Puts a pane where it belongs at the design size; layoutPanes moves it once the real size is
// known. Returns false for a null view and for a type that has no frame. In the second case the
// view has already been parented and shown.
bool LVVozudodivControl::addSubView(QWidget* view, int type)
{
    if (!view)
        return false;
    // Qt hides a widget when its parent changes, so show has to come after setParent.
    view->setParent(m_mainView);
    view->show();
    const std::optional<COVRectEx> frame =
        LVMainLayout::paneFrame(type, LVMainLayout::kDesignWidth, LVMainLayout::kDesignHeight);
    if (!frame)
        return false;
    // The frame is worked out for the design size, so the main view is given that size first,
    // unless it has it, and the two agree.
    if (m_mainView->size() != QSize(int(LVMainLayout::kDesignWidth), int(LVMainLayout::kDesignHeight)))
        m_mainView->resize(int(LVMainLayout::kDesignWidth), int(LVMainLayout::kDesignHeight));
    view->setGeometry(LVMainLayout::toQt(*frame, LVMainLayout::kDesignHeight));
    return true;
}

// Sets up the bar, then puts the tab strip and the button area inside it, and lays everything out.
// The strip is made only if there is none, so a second call would keep the tabs already there.
void LVVozudodivControl::addTabAndExportView()
{
    // 1
    m_viewTabAndExport->setLVViewType(LVView::kTypeGradient);
    m_viewTabAndExport->setStartGradentColor(QColor::fromRgbF(52 / 255.0f, 52 / 255.0f, 52 / 255.0f, 1.0f));
    m_viewTabAndExport->setEndGradentColor(QColor::fromRgbF(35 / 255.0f, 35 / 255.0f, 35 / 255.0f, 1.0f));
    m_viewTabAndExport->setBorderWidth(1);
    addSubView(m_viewTabAndExport, LVMainLayout::kTabAndExportBar);
    // 2
    if (!m_tabs)
        m_tabs = std::make_unique<LVSlideshowTabs>(*this);
    QWidget* tabView = m_tabs->view();
    tabView->setParent(m_viewTabAndExport);
    tabView->show();
    // 3
    m_exportView->setParent(m_viewTabAndExport);
    m_exportView->show();
    layoutPanes();
}

// Fits the panes to the main view's present size and fold state. It runs on every resize through
// eventFilter and after each fold or unfold. A pane that was not created, or that has no view, is
// passed over.
void LVVozudodivControl::layoutPanes()
{
    if (!m_mainView)
        return;
    const double w = m_mainView->width();
    const double h = m_mainView->height();
    const LVMainLayout::Panes p = LVMainLayout::panes(w, h, m_explorerFolded, m_foldedExplorerWidth);
    if (m_lvTimeAxisEditorControlPtr && m_lvTimeAxisEditorControlPtr->m_viewTimeAxisEditor())
        m_lvTimeAxisEditorControlPtr->m_viewTimeAxisEditor()->setGeometry(LVMainLayout::toQt(p.editor, h));
    if (m_lvPreviewControlPtr && m_lvPreviewControlPtr->m_viewPreview())
        m_lvPreviewControlPtr->m_viewPreview()->setGeometry(LVMainLayout::toQt(p.preview, h));
    if (m_lvExplorerControlPtr && m_lvExplorerControlPtr->m_viewExplorer())
        m_lvExplorerControlPtr->m_viewExplorer()->setGeometry(LVMainLayout::toQt(p.explorer, h));
    m_viewTabAndExport->setGeometry(LVMainLayout::toQt(p.bar, h));
    // The strip and the button area are children of the bar, so their frames come from the bar's
    // width and height and not from the main view's.
    const double barW = p.bar.w, barH = p.bar.h;
    if (QWidget* tabView = tabStripView())
        tabView->setGeometry(LVMainLayout::toQt(LVMainLayout::tabStripFrame(barW), barH));
    if (m_exportView)
        m_exportView->setGeometry(LVMainLayout::toQt(LVMainLayout::exportAreaFrame(barW, barH), barH));
}

// Reacts to the main view's resize alone and hands everything to the base class, whose result lets
// the view handle the event itself as well.
bool LVVozudodivControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainView && event->type() == QEvent::Resize)
        layoutPanes();
    return QObject::eventFilter(watched, event);
}

// Makes sure the application's output folder exists in the user's movie folder. A failure is
// logged and the start goes on, so later code cannot take the folder for granted.
void LVVozudodivControl::createPath()
{
    char movies[1024] = {};
    COVFileManager::GetUserMoviePath(movies, sizeof movies);
    const std::string folder = std::string(movies) + "/" + "Vozuvad Zidorazi";
    if (!COVFileManager::PathFileExist(folder.c_str(), true)) {
        if (COVFileManager::CreateDirectroy(folder.c_str()) != 0)
            COVObject::LogMessage(OV_LOG_WARNING, "%s", "Vozudodiv:Create app out  directory is failed!");
    }
}

// Folds or unfolds the explorer. The width is noted only on the step from unfolded to folded, so
// asking for a fold twice keeps the first value, which layoutPanes hands to the layout together
// with the fold state.
void LVVozudodivControl::setShowExplorerView(bool show)
{
    if (show) {
        m_explorerFolded = false;
    } else if (!m_explorerFolded) {
        // Read before the change: the width it had unfolded.
        m_foldedExplorerWidth = LVMainLayout::unfoldedExplorerWidth(m_mainView->width());
        m_explorerFolded = true;
    }
    layoutPanes();
}

QWidget* LVVozudodivControl::m_wndMainWindow() const
{
    return m_mainWindow;
}

ILVPreview* LVVozudodivControl::m_lvPreviewControl() const
{
    return m_lvPreviewControlPtr;
}

CLVRcLibrary* LVVozudodivControl::getRcLibrary()
{
    return m_explorerModelPtr ? m_explorerModelPtr->getRcLibrary() : nullptr;
}

// Keeps a selection in just one of explorer and timeline. The explorer as sender clears the
// timeline's; any other sender, null included, clears the explorer's.
void LVVozudodivControl::upDateSelect(QObject* sender)
{
    // Without the test for null, a null sender would equal an explorer that was not created and be
    // taken for it.
    const bool fromExplorer = sender && sender == static_cast<QObject*>(m_lvExplorerControlPtr);
    if (!fromExplorer) {
        if (m_lvExplorerControlPtr)
            m_lvExplorerControlPtr->clearSelect();
    } else if (m_lvTimeAxisEditorControlPtr) {
        m_lvTimeAxisEditorControlPtr->clearSelect();
    }
}

// Refreshes the side that did not cause the change: the timeline when the explorer sends, the
// explorer for any other sender, and both for null.
void LVVozudodivControl::UpDateView(QObject* sender)
{
    const bool fromExplorer = sender && sender == static_cast<QObject*>(m_lvExplorerControlPtr);
    if (!sender) {
        if (m_lvExplorerControlPtr)
            m_lvExplorerControlPtr->upDataView();
        if (m_lvTimeAxisEditorControlPtr)
            m_lvTimeAxisEditorControlPtr->updateShow();
    } else if (fromExplorer) {
        if (m_lvTimeAxisEditorControlPtr)
            m_lvTimeAxisEditorControlPtr->updateShow();
    } else if (m_lvExplorerControlPtr) {
        m_lvExplorerControlPtr->upDataView();
    }
}

void LVVozudodivControl::setSlideShowThumbnail()
{
    setSlideShowThumbnail(m_slideShowManage.getSelect());
}

void LVVozudodivControl::setEnableMenuItem(bool enable)
{
    setEnableMenuItemForNeed(enable);
}

// Turns the working menus off for an export or burn and on again afterwards. Of the seven menus,
// index 0 and the last two, 5 and 6, are skipped. So File, Slideshow, Resources and Produce
// change, while the application, Window and Help menus stay usable.
void LVVozudodivControl::setEnableMenuItemForNeed(bool enable)
{
    const int count = m_menus.size();
    for (int i = 0; i < count; ++i) {
        if (i == 0 || i == count - 1 || i == count - 2)
            continue;
        m_menus[i]->menuAction()->setEnabled(enable);
        m_menus[i]->setEnabled(enable);
        // Enabling turns on every action, whatever is selected; menuNeedsUpdate sets the edit and
        // add-resources items right again when their menus open.
        for (QAction* action : m_menus[i]->actions())
            action->setEnabled(enable);
    }
}

// The export wizard's action. It takes back the two things exportVideoFile set, the disabled menus
// and the converted mark.
void LVVozudodivControl::endExportvideoFile()
{
    setEnableMenuItem(true);
    CLVSlideshow::setIsConverted(false);
}

// The DVD wizard's action. It resets the wizard's window, then takes back the disabled menus and
// both marks that burnDVD set.
void LVVozudodivControl::endBurnDVD()
{
    if (DVDCreatorControl* dvd = m_DVDCreatorControl.load())
        dvd->resetWindow();
    setEnableMenuItem(true);
    CLVSlideshow::setIsConverted(false);
    CLVSlideshow::setIsDVDCreate(false);
}

// Sends a document the way that suits how far the start has come. With a project loaded it goes to
// openDocument; with the start-up window up, that window takes it or it waits; before either, it
// is read as the launch project. A further path that comes during that read is not kept.
void LVVozudodivControl::OpenRecentForPath(const QString& path)
{
    if (!m_isLoadProject) {
        // The start-up window is up: the document is read there as if it was
        // chosen, and the window closes once it has loaded. What the user has
        // under way there (a read, a panel, an alert) comes first.
        if (m_projectManager && m_projectManager->isWindowUp()) {
            if (m_projectManager->canTakeDocument()) {
                m_projectManager->takeDocument(path);
            } else {
                // Waits here until canTakeDocument holds, which at this stage asks the start-up
                // window; the timer then brings the path back to this method.
                m_waitingDocument = path;
                runWaitingDocument();
            }
            return;
        }
        if (m_launchReading)
            return;
        // The mark takes the result of readProjectForLaunch, so performAwake holds back only when
        // that is true. The callback clears it again whether or not the project opened.
        m_launchReading = m_commands->readProjectForLaunch(path, [this](bool opened) {
            m_launchReading = false;
            if (opened) {
                if (m_projectManager && m_projectManager->isShow())
                    m_projectManager->closeWindow();
                // With this set, performAwake goes straight to the main window. After a failed
                // read it stays false, and the start-up window is shown.
                m_isLoadProject = true;
            }
            // The window is set up in a turn of its own, after the one that took the project.
            if (std::exchange(m_awakeWaitsForRead, false))
                OVPerformOnMainThread(this, [this] { performAwake(); });
        });
        return;
    }
    m_commands->openDocument(path);
}

// Takes a document handed to the running application: brings the window in use forward, then
// leaves the path to runWaitingDocument. An empty path just brings the window forward. There is
// room for one waiting path, so a newer one replaces it.
void LVVozudodivControl::requestDocument(const QString& path)
{
    QWidget* front = nullptr;
    if (m_shownOnce && m_mainWindow) {
        if (m_mainWindow->isMinimized())
            m_mainWindow->showNormal();
        front = m_mainWindow;
    } else if (m_projectManager && m_projectManager->isWindowUp()) {
        front = m_projectManager->window();
    }
    // A panel or an alert the user has up keeps the keys and stays over
    // its window: it is what comes forward, never the window it blocks.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && front)
        front = modal;
    if (front) {
        front->raise();
        front->activateWindow();
    }
    if (path.isEmpty())
        return;
    m_waitingDocument = path;
    runWaitingDocument();
}

// True when a document can be opened without cutting into something else. Before a project is
// loaded the start-up window answers; after that, modal windows, launch work, open dialogs and a
// running export or burn each say no. The answer changes with time, so runWaitingDocument keeps
// asking.
bool LVVozudodivControl::canTakeDocument() const
{
    // Before a project is loaded only the start-up window takes one.
    if (!m_isLoadProject)
        return m_projectManager && m_projectManager->canTakeDocument();
    if (!m_shownOnce || QApplication::activeModalWidget())
        return false;
    // The launch project is shown first: its tabs up and its warnings
    // answered, so that nothing of it comes over the next one.
    if (!m_launchWarningsBegun || !isLaunchWorkDone() || OVAlertsPendingOver(m_mainWindow))
        return false;
    // Sheets, panels and wizards: any other window of ours that is up.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != m_mainWindow && w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip &&
            (qobject_cast<QDialog*>(w) || w->windowModality() != Qt::NonModal))
            return false;
    // Index 1 is the File menu, which setEnableMenuItemForNeed turns off during an export or burn.
    // The size test keeps the index within the list.
    if (m_menus.size() > 1 && !m_menus[1]->menuAction()->isEnabled())
        return false;
    return !CLVSlideshow::isConverted();
}

// Opens the waiting document as soon as it can be taken. Until then a timer, made when first
// needed, asks again every 200 ms, about five times a second.
void LVVozudodivControl::runWaitingDocument()
{
    if (m_waitingDocument.isEmpty())
        return;
    if (!canTakeDocument()) {
        if (!m_documentTimer) {
            m_documentTimer = new QTimer(this);
            m_documentTimer->setInterval(200);
            connect(m_documentTimer, &QTimer::timeout, this, [this] { runWaitingDocument(); });
        }
        // Starting a timer that is already running restarts its interval, so repeated requests
        // share this one timer.
        m_documentTimer->start();
        return;
    }
    if (m_documentTimer)
        m_documentTimer->stop();
    // The path is taken out before the call, because OpenRecentForPath may put it back to wait
    // again; emptying the member afterwards would lose it.
    OpenRecentForPath(std::exchange(m_waitingDocument, QString()));
}

// The commands' answer on unsaved work decides whether the close goes on. After an accepted close,
// windowWillClose ends the run.
bool LVVozudodivControl::windowShouldClose()
{
    return m_commands->needSaveProject(0);
}

void LVVozudodivControl::windowWillClose()
{
    // The main window's accepted close ends the run.
    QCoreApplication::quit();
}

// Tells the preview that the window is minimised; windowDidDeminiaturize takes it back with false,
// so the two calls belong together.
void LVVozudodivControl::windowDidMiniaturize()
{
    if (m_lvPreviewControlPtr)
        m_lvPreviewControlPtr->setZoomWindowToHidePalyer(true);
}

void LVVozudodivControl::windowDidDeminiaturize()
{
    if (m_lvPreviewControlPtr)
        m_lvPreviewControlPtr->setZoomWindowToHidePalyer(false);
}

// A project without a path shows the application's name alone. With one, the file's name follows
// without its last suffix: a file called summer.trip.abc gives "summer.trip" after the dash.
void LVVozudodivControl::updateWindowTitle()
{
    QString title = QStringLiteral("Vozuvad Zidorazi");
    const QString path = QString::fromUtf8(m_slideShowManage.getPath());
    if (!path.isEmpty())
        title = QStringLiteral("%1 \u2013 %2").arg(title, QFileInfo(path).completeBaseName());
    m_mainWindow->setWindowTitle(title);
}

// Commands that their own parts of the shell fill in.
void LVVozudodivControl::clickAddSlideshow(QObject*)
{
    if (OVTabLabelControl* strip = tabStrip()) {
        // A reload still spread over turns is brought to its end first, so the new tab is not
        // added to a half-filled strip.
        m_tabs->finishReload();
        strip->addChildTablabelItem();
    }
}

void LVVozudodivControl::clickHide(QObject*)
{
    if (m_mainWindow)
        m_mainWindow->showMinimized();
}

void LVVozudodivControl::clickMinimise(QObject*)
{
    if (m_mainWindow)
        m_mainWindow->showMinimized();
}

// Builds the menu bar from the table below. Each action is named after its string key, by which
// menuAction finds it. The order of the table matters: m_menus is read by position here, in
// setEnableMenuItemForNeed and in canTakeDocument, so adding or moving a menu means changing those
// places too.
void LVVozudodivControl::createMainMenu()
{
    struct Item {
        const char* key;
        void (LVVozudodivControl::*member)(QObject*);
        // One letter in the form OVKeyEquivalent reads, or null for no shortcut. The case counts:
        // "s" is Save and "S" is Save As.
        const char* shortcut;
    };
    struct Menu {
        const char* key;
        std::vector<Item> items;
    };
    const std::vector<Menu> menus = {
        {"LV_M_CT_MENU_APP",
         {{"LV_M_CT_ABOUT_MENU_TITLE", &LVVozudodivControl::clickAbout, nullptr},
          {"LV_M_CT_HIDE_MENU_TITLE", &LVVozudodivControl::clickHide, "h"},
          {"LV_M_CT_QUIT_MENU_TITLE", nullptr, "q"}}},
        {"LV_M_CT_MENU_FILE",
         {{"LV_M_CT_ITEM_NEW", &LVVozudodivControl::clickNewProject, "n"},
          {"LV_M_CT_ITEM_OPEN", &LVVozudodivControl::OpenProject, "o"},
          {"LV_M_CT_ITEM_IMPORT", &LVVozudodivControl::clickImportProject, nullptr},
          {"LV_M_CT_ITEM_SAVE", &LVVozudodivControl::clickSave, "s"},
          {"LV_M_CT_ITEM_SAVE_AS", &LVVozudodivControl::saveASProject, "S"},
          {"LV_M_CT_ITEM_CLOSE", &LVVozudodivControl::clikQuitApp, "w"}}},
        {"LV_M_CT_MENU_SLIDESHOW",
         {{"LV_M_CT_ITEM_ADD_SLIDESHOW", &LVVozudodivControl::clickAddSlideshow, nullptr},
          {"LV_M_CT_ITEM_ADD_COLOR_SLIDE", &LVVozudodivControl::clickAddColorSlide, nullptr},
          {"LV_M_CT_ITEM_EDIT_SLIDE", &LVVozudodivControl::clickEditSlide, nullptr}}},
        {"LV_M_CT_MENU_RESOURCES",
         {{"LV_M_CT_ITEM_ADD_CATEGORY", &LVVozudodivControl::clickAddCategory, nullptr},
          {"LV_M_CT_ITEM_ADD_RESOURCES", &LVVozudodivControl::clickAddResource, nullptr},
          {"LV_M_CT_ITEM_RECORD", &LVVozudodivControl::clickRecoding, nullptr}}},
        {"LV_M_CT_MENU_PRODUCE",
         {{"LV_M_CT_ITEM_CREATE_VIDEO", &LVVozudodivControl::clickCreateVideoFile, nullptr},
          {"LV_M_CT_ITEM_BURN_DVD", &LVVozudodivControl::clickBurnDVD, nullptr}}},
        {"LV_M_CT_MENU_WINDOW", {{"LV_M_CT_ITEM_MINIMISE", &LVVozudodivControl::clickMinimise, "m"}}},
        {"LV_M_CT_MENU_HELP",
         {{"LV_M_CT_HELP_MENU_TITLE", &LVVozudodivControl::softHelp, nullptr},
          {"LV_M_CT_ITEM_SUPPORT", &LVVozudodivControl::clickSupport, nullptr}}},
    };
    QMenuBar* bar = m_mainWindow->menuBar();
    // The style marks a title only once its menu is open: after Alt, the
    // title the keys are on shows in the selection colours.
    bar->setStyleSheet(QStringLiteral(
        "QMenuBar::item:selected { background-color: palette(highlight); color: palette(highlighted-text); }"));
    for (const Menu& m : menus) {
        QMenu* menu = bar->addMenu(text(m.key));
        menu->setObjectName(QString::fromLatin1(m.key));
        for (const Item& item : m.items) {
            QAction* action = menu->addAction(text(item.key));
            action->setObjectName(QString::fromLatin1(item.key));
            if (item.shortcut)
                action->setShortcut(OVKeyEquivalent(QString::fromLatin1(item.shortcut)));
            if (item.member) {
                // Copied out of the table, which is local and gone by the time the action is
                // triggered.
                const auto member = item.member;
                connect(action, &QAction::triggered, this, [this, member, action] { (this->*member)(action); });
            } else {
                // Quit: the same request as the desktop's.
                connect(action, &QAction::triggered, this, [this] {
                    if (dockColoseMenuClick())
                        QCoreApplication::quit();
                });
            }
        }
        m_menus.append(menu);
    }
    // Positions in the table above, counted from 0 for the application menu: 2 is Slideshow and 3
    // is Resources.
    m_slideshowMenu = m_menus[2];
    m_resourcesMenu = m_menus[3];
    m_eidtSlideMenuItem = menuAction("LV_M_CT_ITEM_EDIT_SLIDE");
    m_addResourceMenuItem = menuAction("LV_M_CT_ITEM_ADD_RESOURCES");
    connect(m_slideshowMenu, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(m_slideshowMenu); });
    connect(m_resourcesMenu, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(m_resourcesMenu); });
}

// Searches the menus for the action with that key and returns null if there is none. It needs
// m_menus filled, so createMainMenu calls it after its loop.
QAction* LVVozudodivControl::menuAction(const char* key) const
{
    for (QMenu* menu : m_menus)
        for (QAction* action : menu->actions())
            if (action->objectName() == QLatin1String(key))
                return action;
    return nullptr;
}

// Runs just before one of the two menus opens, so the item follows the selection of that moment. A
// pane that was not created counts as having nothing selected, and the item is disabled.
void LVVozudodivControl::menuNeedsUpdate(QMenu* menu)
{
    if (menu == m_slideshowMenu && m_eidtSlideMenuItem)
        m_eidtSlideMenuItem->setEnabled(m_lvTimeAxisEditorControlPtr && m_lvTimeAxisEditorControlPtr->isSelectItem());
    else if (menu == m_resourcesMenu && m_addResourceMenuItem)
        m_addResourceMenuItem->setEnabled(m_lvExplorerControlPtr && m_lvExplorerControlPtr->isSelectCanAddCategory());
}

// ---- Menu commands, export and DVD ----

void LVVozudodivControl::clickAddColorSlide(QObject*)
{
    if (m_lvTimeAxisEditorControlPtr)
        m_lvTimeAxisEditorControlPtr->addColorSlide();
}

void LVVozudodivControl::clickEditSlide(QObject*)
{
    if (m_lvTimeAxisEditorControlPtr)
        m_lvTimeAxisEditorControlPtr->editSlide();
}

void LVVozudodivControl::clickAddCategory(QObject*)
{
    if (m_lvExplorerControlPtr)
        m_lvExplorerControlPtr->addCategory();
}

void LVVozudodivControl::clickAddResource(QObject*)
{
    if (m_lvExplorerControlPtr)
        m_lvExplorerControlPtr->addResourceFromFinder();
}

void LVVozudodivControl::clickRecoding(QObject*)
{
    if (m_lvExplorerControlPtr)
        m_lvExplorerControlPtr->Recoding();
}

void LVVozudodivControl::clickAbout(QObject*)
{
    if (m_aboutControl)
        m_aboutControl->showAboutWindowForModel();
}

void LVVozudodivControl::clickSupport(QObject*)
{
    if (!OVOpenURL(QUrl(text("LV_M_CT_SUPPORT_URL"))))
        COVObject::LogMessage(OV_LOG_WARNING, "%s", "Vozudodiv:the support page could not be opened");
}

// Opens the help document from a fresh copy in the user's caches folder and not from the bundle.
// Each call replaces the copy, so it matches the bundled one. Whatever goes wrong is logged and
// not shown to the user.
void LVVozudodivControl::softHelp(QObject*)
{
    const std::string resource = OVGetBundleResourceFolder("Zidorazi") + "/Vozuvad Zidorazi.pdf";
    if (!QFileInfo(QString::fromStdString(resource)).isFile()) {
        COVObject::LogMessage(OV_LOG_WARNING, "%s", "Vozudodiv:the help document is missing");
        return;
    }
    char caches[1024] = {};
    COVFileManager::GetUserCachesPath(caches, sizeof caches);
    const QString folder = QString::fromUtf8(caches) + QStringLiteral("/Vozuvad Zidorazi");
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("/Vozuvad Zidorazi.pdf");
    // Whatever stands there goes; a link is removed as a link, never followed.
    const QFileInfo there(copy);
    // QFileInfo's isDir follows a link to its target, so a link to a folder has to be caught here,
    // before the branch that removes a folder with its contents.
    if (there.isSymLink() || there.isFile())
        QFile::remove(copy);
    else if (there.isDir())
        QDir(copy).removeRecursively();
    // QFile::copy does not write over an existing file, which is why the old copy had to be
    // removed first.
    if (!QFile::copy(QString::fromStdString(resource), copy)) {
        COVObject::LogMessage(OV_LOG_WARNING, "%s", "Vozudodiv:the help document could not be copied");
        return;
    }
    if (!OVOpenURL(QUrl::fromLocalFile(copy)))
        COVObject::LogMessage(OV_LOG_WARNING, "%s", "Vozudodiv:the help document could not be opened");
}

// Posts the export, so that the click or menu event is finished before a wizard or an alert opens.
void LVVozudodivControl::clickCreateVideoFile(QObject*)
{
    OVPerformOnMainThread(this, [this] { exportVideoFile(); });
}

// The wait holds up the main thread for the rest of the construction, and after it burnDVD finds
// the wizard stored, unless the factory gave none.
void LVVozudodivControl::clickBurnDVD(QObject*)
{
    // The wizard may still be under construction in the first moments.
    if (!m_createBigObjMark.load())
        waitForDVDCreator();
    OVPerformOnMainThread(this, [this] { burnDVD(); });
}

// True means that the caller must stop, and the user has been told why. Both callers ask before
// they change anything, so a refusal leaves the menus and marks as they were.
bool LVVozudodivControl::refuseEmptySlideshow()
{
    if (!m_slideShowManage.isHasEmptySlideshow())
        return false;
    warn("LV_M_TP_HAVE_EMPTY_SLIDESHOW");
    return true;
}

void LVVozudodivControl::clearSelectionsAndPreview()
{
    if (m_lvExplorerControlPtr)
        m_lvExplorerControlPtr->clearSelect();
    if (m_lvTimeAxisEditorControlPtr)
        m_lvTimeAxisEditorControlPtr->clearSelect();
    if (m_lvPreviewControlPtr) {
        // The seek comes first, as clearDecode takes the slideshow away and leaves nothing to seek
        // in.
        m_lvPreviewControlPtr->seekTime(0);
        m_lvPreviewControlPtr->clearDecode();
    }
}

// Makes the wizard on first use and keeps it until the destructor, so later exports show the same
// one. If the factory returns null, nothing is kept and the next export asks again.
void LVVozudodivControl::makeExportWizard()
{
    if (m_exportVideoControl)
        return;
    m_exportVideoControl = m_factory->createExportWizard(&m_slideShowManage);
    if (m_exportVideoControl) {
        m_exportVideoControl->setTarget(this);
        m_exportVideoControl->setAction([this](QObject*) { endExportvideoFile(); });
    }
}

// Made on first use and kept, as the export wizard is. Its action refreshes the tabs' pictures,
// just as the DVD wizard's thumbnail action does.
void LVVozudodivControl::makeThumbnailChooser()
{
    if (m_setThumbnailControl)
        return;
    m_setThumbnailControl = m_factory->createThumbnailChooser(&m_slideShowManage);
    if (m_setThumbnailControl) {
        m_setThumbnailControl->setTarget(this);
        m_setThumbnailControl->setAction([this](QObject*) { setSlideShowThumbnails(); });
    }
}

// The menus go off and the mark goes on before the wizard shows, and both stay so until the wizard
// performs endExportvideoFile. canTakeDocument reads both, so a document handed over meanwhile
// waits.
void LVVozudodivControl::exportVideoFile()
{
    if (refuseEmptySlideshow())
        return;
    clearSelectionsAndPreview();
    setEnableMenuItem(false);
    CLVSlideshow::setIsConverted(true);
    makeExportWizard();
    if (m_exportVideoControl)
        m_exportVideoControl->showWindow(m_mainWindow);
}

// Follows exportVideoFile, but with the wizard that createBigObj made, and sets the DVD mark as
// well. endBurnDVD takes all of it back.
void LVVozudodivControl::burnDVD()
{
    if (refuseEmptySlideshow())
        return;
    clearSelectionsAndPreview();
    if (DVDCreatorControl* dvd = m_DVDCreatorControl.load())
        dvd->loadDVDCreatorView(&m_slideShowManage, m_mainWindow);
    setEnableMenuItem(false);
    CLVSlideshow::setIsConverted(true);
    CLVSlideshow::setIsDVDCreate(true);
}

void LVVozudodivControl::warn(const char* key)
{
    OVBeginAlertSheet(m_mainWindow, text("LV_C_WARNING"), text(key), {text("LV_C_OK")});
}

// ---- Slideshow tabs ----

void LVVozudodivControl::reloadTabControl()
{
    if (m_tabs)
        m_tabs->reload();
}

QString LVVozudodivControl::createSlideshowName() const
{
    return LVSlideshowTabs::createSlideshowName(m_slideShowManage);
}

void LVVozudodivControl::setSlideShowThumbnail(int index)
{
    if (m_tabs)
        m_tabs->setThumbnail(index);
}

// Refreshes every slideshow's picture, since the actions that lead here do not pass on which one
// changed.
void LVVozudodivControl::setSlideShowThumbnails()
{
    for (int i = 0; i < m_slideShowManage.getCount(); ++i)
        setSlideShowThumbnail(i);
}

std::optional<bool> LVVozudodivControl::OVTablabelControlSelecting(OVTabLabelControl* strip, const QString& id)
{
    return m_tabs ? m_tabs->OVTablabelControlSelecting(strip, id) : std::nullopt;
}

std::optional<bool> LVVozudodivControl::OVTablabelControlEdited(OVTabLabelControl* strip, const QString& id,
                                                                const QString& name)
{
    return m_tabs ? m_tabs->OVTablabelControlEdited(strip, id, name) : std::nullopt;
}

// The timeline is redrawn for the new slideshow first, then both selections are dropped, and the
// preview is loaded last. Without a timeline the preview still gets the slideshow, but no target
// for its play positions.
void LVVozudodivControl::slideshowSelected(int index)
{
    if (m_lvTimeAxisEditorControlPtr)
        m_lvTimeAxisEditorControlPtr->updateShow();
    if (m_lvExplorerControlPtr)
        m_lvExplorerControlPtr->clearSelect();
    if (m_lvTimeAxisEditorControlPtr)
        m_lvTimeAxisEditorControlPtr->clearSelect();
    if (m_lvPreviewControlPtr) {
        m_lvPreviewControlPtr->setDecode(m_slideShowManage.getSlideshowByIndex(index));
        // Loading emptied them: play positions reach the timeline again.
        if (m_lvTimeAxisEditorControlPtr) {
            m_lvPreviewControlPtr->setTarget(m_lvTimeAxisEditorControlPtr->getTimeLineControl());
            m_lvPreviewControlPtr->setAction(m_lvTimeAxisEditorControlPtr->getPlayAction());
        }
    }
}

// Keeps the DVD wizard in step with the tabs if one is stored by now; the same null test guards
// the rename and the removal below.
void LVVozudodivControl::slideshowAdded()
{
    if (DVDCreatorControl* dvd = m_DVDCreatorControl.load())
        dvd->addZORObject(1);
}

void LVVozudodivControl::slideshowRenamed(int index, const char* name)
{
    if (DVDCreatorControl* dvd = m_DVDCreatorControl.load())
        dvd->updateZORTitle(name, index);
}

// Must run while the slideshow still exists at this index, since the wizard's entry and the object
// are both looked up by it. slideshowRemoved follows and redraws the timeline.
void LVVozudodivControl::slideshowRemoving(int index)
{
    if (DVDCreatorControl* dvd = m_DVDCreatorControl.load())
        dvd->deleteZORObject(index);
    // The player must not keep showing a slideshow that is deleted.
    CLVSlideshow* doomed = m_slideShowManage.getSlideshowByIndex(index);
    // The cast gives the decoder base's address, which is what getDecode returns and may differ
    // from the object's own. If the player holds another slideshow, it is left alone.
    if (doomed && m_lvPreviewControlPtr &&
        m_lvPreviewControlPtr->getDecode() == static_cast<IOVDecoderInterface*>(doomed))
        m_lvPreviewControlPtr->clearDecode();
}

void LVVozudodivControl::slideshowRemoved()
{
    if (m_lvTimeAxisEditorControlPtr)
        m_lvTimeAxisEditorControlPtr->updateShow();
}

void LVVozudodivControl::chooseSlideshowThumbnail()
{
    makeThumbnailChooser();
    if (m_setThumbnailControl)
        m_setThumbnailControl->showWindow(m_mainWindow);
}

// ---- Project commands ----

void LVVozudodivControl::releaseSlideshows()
{
    // The preview holds a pointer to one of the project's slideshows, so it has to let go before
    // they are replaced or deleted.
    if (m_lvPreviewControlPtr)
        m_lvPreviewControlPtr->clearDecode();
}

void LVVozudodivControl::noteRecentProject(const QString& path)
{
    if (m_projectManager)
        m_projectManager->upDataRecentProject(path);
}

// This and the project commands below ignore their sender and leave the work to m_commands, which
// exists from the constructor until the destructor resets it.
void LVVozudodivControl::clickNewProject(QObject*)
{
    m_commands->clickNew();
}

void LVVozudodivControl::OpenProject(QObject*)
{
    m_commands->clickOpen();
}

void LVVozudodivControl::clickImportProject(QObject*)
{
    m_commands->clickImport();
}

void LVVozudodivControl::clickSave(QObject*)
{
    m_commands->clickSave();
}

void LVVozudodivControl::saveASProject(QObject*)
{
    m_commands->clickSaveAs();
}

void LVVozudodivControl::clikQuitApp(QObject*)
{
    m_commands->clickClose();
}

// Passes on whether the user may be asked anything, and returns the commands' answer unchanged.
bool LVVozudodivControl::commitDataRequest(bool allowsInteraction)
{
    return m_commands->commitDataRequest(allowsInteraction);
}
