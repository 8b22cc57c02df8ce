#pragma once
// The main window controller: builds the main window and its panes, holds the
// open project by value, lends the project and the panes to the other
// controllers (ILVMainControl), runs the menus, hosts the slideshow tabs
// (LVSlideshowTabs) and the project commands (LVProjectCommands), and takes
// everything down in a fixed order. Main thread only, except the DVD wizard's
// construction, which runs once on a worker of its own.
#include "ILVMainControl.h"
#include "LVMainWindow.h"
#include "LVProjectCommands.h"
#include "LVShellFactory.h"
#include "LVSlideshowTabs.h"

#include "CLVSlideshowManager.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "LVView.h"

class QAction;
class QMenu;
class QTimer;

class LVVozudodivControl : public QObject,
                           public ILVMainControl,
                           public LVMainWindowDelegate,
                           public ILVSlideshowTabsHost,
                           public ILVProjectHost {
    Q_OBJECT
public:
    // factory: not owned, must outlive the controller; null uses the real
    // classes.
    explicit LVVozudodivControl(LVShellFactory* factory = nullptr, QObject* parent = nullptr);
    ~LVVozudodivControl() override;

    // Builds every part while the main window stays hidden, then queues
    // performAwake for a later pass of the event loop.
    void awakeFromNib();
    // Runs the start-up window unless a document was loaded, fills the tabs
    // and shows the main window at its start size.
    void performAwake();
    void setDefaultData();
    // The main window has been shown and what its launch spreads over later
    // turns (the tabs) is done.
    bool isLaunchWorkDone() const;
    // Start-up has ended: the main window was shown, or the start-up window quit.
    bool isStartUpOver() const { return m_startUpOver; }
    void makeExportWizard();
    void makeThumbnailChooser();
    // Adds view to the content view and places it by pane type; false (the
    // view added at its own frame) for an unknown type.
    bool addSubView(QWidget* view, int type);
    void addTabAndExportView();
    // The default output folder; a failure is logged and start-up goes on.
    void createPath();

    // ILVMainControl
    QWidget* m_wndMainWindow() const override;
    ILVPreview* m_lvPreviewControl() const override;
    LVExplorerModel* m_explorerModel() const override { return m_explorerModelPtr; }
    LVExplorerControl* m_lvExplorerControl() const override { return m_lvExplorerControlPtr; }
    LVTimeAxisEditorControl* m_lvTimeAxisEditorControl() const override { return m_lvTimeAxisEditorControlPtr; }
    CLVSlideshowManager* getSlideshowManager() override { return &m_slideShowManage; }
    CLVRcLibrary* getRcLibrary() override;
    void upDateSelect(QObject* sender) override;
    void UpDateView(QObject* sender) override;
    void setSlideShowThumbnail() override;
    void setEnableMenuItem(bool enable) override;
    void setShowExplorerView(bool show) override;
    void endExportvideoFile() override;
    void endBurnDVD() override;

    // ILVSlideshowTabsHost
    void slideshowSelected(int index) override;
    void slideshowAdded() override;
    void slideshowRenamed(int index, const char* name) override;
    void slideshowRemoving(int index) override;
    void slideshowRemoved() override;
    void chooseSlideshowThumbnail() override;

    // ILVProjectHost
    LVSlideshowTabs* slideshowTabs() override { return m_tabs.get(); }
    void releaseSlideshows() override;
    void noteRecentProject(const QString& path) override;

    // The slideshow tabs (null until the window is built): one per
    // slideshow, tab k showing slideshow k - 1.
    void reloadTabControl();
    // "MySlideshow" and the smallest number from 1 that no slideshow has.
    QString createSlideshowName() const;
    // Puts slideshow index's thumbnail on its tab.
    void setSlideShowThumbnail(int index);
    // Every slideshow's thumbnail on its tab: a thumbnail chooser's OK may
    // have changed any of them.
    void setSlideShowThumbnails();
    OVTabLabelControl* tabStrip() const { return m_tabs ? m_tabs->strip() : nullptr; }
    // The strip's questions, as the tabs answer them.
    std::optional<bool> OVTablabelControlSelecting(OVTabLabelControl* strip, const QString& id);
    std::optional<bool> OVTablabelControlEdited(OVTabLabelControl* strip, const QString& id, const QString& name);
    void OVTablabelControlDoubleClickThumbImage() { chooseSlideshowThumbnail(); }

    // Enables or disables every top-level menu but the first and the last
    // two, with their actions (a disabled menu does not stop shortcuts).
    void setEnableMenuItemForNeed(bool enable);

    // A document from the command line or the desktop. At launch it is read
    // on a worker and the window waits for it.
    void OpenRecentForPath(const QString& path);
    // A document forwarded by a later start ("" only raises the window).
    // While the start-up window is up it is read there at once, after what
    // the user has under way there. Otherwise it waits until the first
    // project is shown with its warnings answered, no sheet, panel or modal
    // window is up and the menu is on; a newer request replaces a waiting one.
    void requestDocument(const QString& path);
    // A session logout: true cancels it (unsaved changes and a session that
    // lets us ask); the quit question follows.
    bool commitDataRequest(bool allowsInteraction);
    // A quit request: true when the application may quit now.
    bool dockColoseMenuClick() { return m_commands->quitRequest(); }

    // The export and DVD commands, queued by their menu items.
    void exportVideoFile();
    void burnDVD();

    // The project commands (LVProjectCommands).
    LVProjectCommands* projectCommands() const { return m_commands.get(); }
    void OpenProject() { m_commands->openProject(); }
    void OpenProjectForPath(const QString& path) { m_commands->openProjectForPath(path); }

    // Menu actions (sender ignored).
    void clickNewProject(QObject* sender);
    void OpenProject(QObject* sender);
    void clickImportProject(QObject* sender);
    void clickSave(QObject* sender);
    void saveASProject(QObject* sender);
    void clikQuitApp(QObject* sender);
    void clickAddSlideshow(QObject* sender);
    void clickAddColorSlide(QObject* sender);
    void clickEditSlide(QObject* sender);
    void clickAddCategory(QObject* sender);
    void clickAddResource(QObject* sender);
    void clickRecoding(QObject* sender);
    void clickCreateVideoFile(QObject* sender);
    void clickBurnDVD(QObject* sender);
    void clickAbout(QObject* sender);
    void clickSupport(QObject* sender);
    void softHelp(QObject* sender);
    void clickHide(QObject* sender);
    void clickMinimise(QObject* sender);

    // The menu bar's top-level menus, in order, and its actions by key.
    QList<QMenu*> mainMenus() const { return m_menus; }
    QAction* menuAction(const char* key) const;
    // Called before the Slideshow and Resources menus open.
    void menuNeedsUpdate(QMenu* menu);

    // State read by tests and by the other shell parts.
    bool isLoadProject() const { return m_isLoadProject; }
    bool isExplorerShown() const { return !m_explorerFolded; }
    DVDCreatorControl* dvdCreator() const override { return m_DVDCreatorControl.load(); }
    bool dvdCreatorExists() const { return m_createBigObjMark.load(); }
    // Waits until the DVD wizard's construction has ended.
    void waitForDVDCreator();
    LVExportVideoCtrl* exportWizard() const { return m_exportVideoControl; }
    LVThumbnailSetControl* thumbnailChooser() const { return m_setThumbnailControl; }
    LVProjectManagerControl* projectManager() const { return m_projectManager; }
    LVAboutControl* aboutControl() const { return m_aboutControl; }
    LVPreviewControl* previewControl() const { return m_lvPreviewControlPtr; }
    LVView* mainView() const { return m_mainView; }
    LVView* tabAndExportBar() const { return m_viewTabAndExport; }
    QWidget* tabStripView() const { return m_tabs ? m_tabs->view() : nullptr; }
    QWidget* exportView() const { return m_exportView; }
    // Lays the panes out for the content view's current size.
    void layoutPanes();
    void updateWindowTitle() override;

signals:
    // The main window has been shown for the first time.
    void mainWindowShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // LVMainWindowDelegate
    bool windowShouldClose() override;
    void windowWillClose() override;
    void windowDidMiniaturize() override;
    void windowDidDeminiaturize() override;

private:
    void createMainMenu();
    void createBigObj();
    void warn(const char* key);
    // Export and DVD production: the empty-slideshow check and the steps
    // both take before their wizard opens.
    bool refuseEmptySlideshow();
    void clearSelectionsAndPreview();
    bool canTakeDocument() const;
    void runWaitingDocument();

    LVShellFactory* m_factory;
    std::unique_ptr<LVShellFactory> m_ownFactory;

    QPointer<LVMainWindow> m_mainWindow;
    LVTimeAxisEditorControl* m_lvTimeAxisEditorControlPtr = nullptr;
    LVPreviewControl* m_lvPreviewControlPtr = nullptr;
    LVExplorerControl* m_lvExplorerControlPtr = nullptr;
    CLVSlideshowManager m_slideShowManage;
    LVExplorerModel* m_explorerModelPtr = nullptr;
    LVProjectManagerControl* m_projectManager = nullptr;
    std::unique_ptr<LVSlideshowTabs> m_tabs;
    std::unique_ptr<LVProjectCommands> m_commands;
    QPointer<QWidget> m_exportView;
    std::atomic<DVDCreatorControl*> m_DVDCreatorControl{nullptr};
    LVExportVideoCtrl* m_exportVideoControl = nullptr;
    LVThumbnailSetControl* m_setThumbnailControl = nullptr;
    QPointer<LVView> m_mainView;
    QPointer<LVView> m_viewTabAndExport;
    bool m_isLoadProject = false;
    // The launch document is read on a worker: the window is set up once it
    // lands (the start-up window when it was no project).
    bool m_launchReading = false;
    bool m_awakeWaitsForRead = false;
    LVAboutControl* m_aboutControl = nullptr;
    // A forwarded document waiting for its moment, and the check's timer.
    QString m_waitingDocument;
    QTimer* m_documentTimer = nullptr;

    // The DVD wizard's construction: the lock it holds, the mark set once
    // the wizard exists, and its thread, joined before the wizard is used.
    std::mutex m_lock;
    std::atomic<bool> m_createBigObjMark{false};
    std::thread m_bigObjThread;

    QList<QMenu*> m_menus;
    QPointer<QMenu> m_slideshowMenu;
    QPointer<QMenu> m_resourcesMenu;
    QPointer<QAction> m_eidtSlideMenuItem;
    QPointer<QAction> m_addResourceMenuItem;

    bool m_explorerFolded = false;
    double m_foldedExplorerWidth = 0;
    bool m_shownOnce = false;
    bool m_startUpOver = false;
    // The warnings of the project the window opened with have been begun.
    bool m_launchWarningsBegun = false;
};
