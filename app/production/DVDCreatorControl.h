#pragma once
// The DVD wizard: the menu designer on page 0, the output settings on page 1
// (burn a disc, write a DVD folder or an ISO image), the progress on page 2.
//
// Built once on the shell's construction thread: the constructor makes no
// widget (the manager, the bridge, the task and its burner with its drive
// scan). The shell moves the wizard to the main thread; the designer and the
// widgets are built there by queueMainThreadStep() or, at the latest, when
// the wizard is first shown.
// Everything else runs on the main thread.
//
// Task events are handed to the main thread as a DVDTaskEvent carrying the
// run they belong to; events of an earlier run are dropped.
#include <OVUI/OVSheet.h>
#include <OVUI/OVTargetAction.h>

#include "COVCreateTask.h"
#include "IOVMenuVideoInfo.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CDiscora;
class CLVSlideshowManager;
class COVCreateTaskImp;
class COVMenuControl;
class DVDMenuZORInfo;
class LVThumbnailSetControl;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class ZKLevelIndicator;

struct DVDTaskEvent {
    int runId = 0;
    int type = 0;
    int action = 0;
    int percent = 0;
    int index = 0;
    int allPercent = 0;
};

class DVDCreatorControl : public QObject {
    Q_OBJECT
public:
    explicit DVDCreatorControl(CLVSlideshowManager* project, QObject* parent = nullptr);
    ~DVDCreatorControl() override;

    virtual void setTarget(QObject* target) { m_target = target; }
    virtual void setAction(OVAction action) { m_action = std::move(action); }
    // Performed when a thumbnail chooser opened from the wizard ends with
    // OK: the owner shows the thumbnails too.
    void setThumbnailAction(OVAction action) { m_thumbnailAction = std::move(action); }
    // Queues the main-thread half of the construction; call once the wizard
    // belongs to the main thread.
    void queueMainThreadStep();
    // Opens the wizard as a sheet on window at its menu page.
    virtual void loadDVDCreatorView(CLVSlideshowManager* project, QWidget* window);
    // Shows page 0 again.
    virtual void resetWindow();
    // The menu titles follow the project's slideshows (nothing before the
    // designer exists).
    virtual void addZORObject(int count);
    virtual void deleteZORObject(int index);
    virtual void deleteZORObject(int first, int last);
    virtual void updateZORTitle(const char* name, int index);
    virtual void resetMenuTempLate();
    void setZORManager(CLVSlideshowManager* manager);

    // ---- pages and settings ----
    void updateWindowForPagerIndex(int page);
    void next() { updateWindowForPagerIndex(1); }
    void previous() { updateWindowForPagerIndex(0); }
    void dvdSetting();
    void dvdFolder();
    void isoSetting();
    void dvdFolderPath();
    void isoPath();
    // Hands the task every setting as the wizard shows it.
    void takeShownSettings();
    void zorLanguageCmb();
    void TvStandardCmb();
    void filmRatioCmb();
    void changeDiscType();
    void questionMarkClicked();
    void setCountryTVStandard(int country);
    void setTVStandard(int norm);
    void changeThumbnailBtn();
    // The chooser's action: the designer shows the new title pictures.
    void updateThumbnailView();
    LVThumbnailSetControl* thumbnailChooser() const { return m_lvThumbnail.get(); }
    Q_INVOKABLE void dataSourceDidChange();
    void refreshTotalSize();
    static QString formatFileSize(int64_t bytes);

    // ---- the run ----
    void OK();
    void cancel();
    void windowClose();
    // -1 refused, 0 a blank disc with room, 1 a blank disc too small.
    int initDiscInfo();
    void statusChangeNotification(const DVDTaskEvent& event);
    void OKEraseBtn();
    void cancelEraseBtn();
    static void taskCallBack(OVTaskType type, OVActionType action, int percent, int index, void* user,
                             int allPercent);

    // ---- for the shell and the tests ----
    bool hasDesigner() const { return m_menuControl != nullptr; }
    COVMenuControl* menuControl() const { return m_menuControl.get(); }
    COVCreateTaskImp* task() const { return m_createTaskImp.get(); }
    CDiscora* burner() const { return m_Discora; }
    // Tests give a burner with a scripted drive.
    void setBurner(CDiscora* burner) { m_Discora = burner; }
    QDialog* sheet() const { return m_DVDCreatorWindow; }
    int currentPage() const { return m_page; }
    int outputKind() const { return m_outputKind; }
    int runId() const { return m_runId.load(); }
    bool isRunning() const { return m_bRuning; }
    const QString& lastDiscMessage() const { return m_errBurnDisc; }
    ZKLevelIndicator* usageBar() const { return m_sldDVDTotalSize; }
    QLabel* totalSizeLabel() const { return m_lbDVDTotalSize; }
    QComboBox* driveBox() const { return m_cmbBurnTo; }
    QComboBox* discTypeBox() const { return m_btnDVDType; }
    QPushButton* dvdFolderPathButton() const { return m_dvdFolderPathBtn; }
    QPushButton* isoPathButton() const { return m_isoPathBtn; }
    QLineEdit* isoNameField() const { return m_isoFileNameText; }
    QLineEdit* discNameField() const { return m_dvdDiscFileNameText; }
    QDialog* eraseQuestion() const { return m_wndEraseWaring; }
    QDialog* eraseProgress() const { return m_wndEraseProgress; }
    QWidget* progressPage() const { return m_progressView; }
    QWidget* outputPage() const { return m_DVDBurnView; }
    // The task is started through this (tests replace it to see the start
    // without converting anything).
    void setStartTask(std::function<bool()> start) { m_startTask = std::move(start); }
    void setStopTask(std::function<void()> stop) { m_stopTask = std::move(stop); }

protected:
    // Tells the target that the wizard closed.
    void performAction();

private:
    void mainThreedEx();
    // The widgets, page by page (DVDCreatorControlWidgets.cpp).
    void buildWidgets();
    void buildMenuPage(QDialog* sheet);
    void buildOutputPage(QDialog* sheet);
    void buildKindButtons(QVBoxLayout* out);
    void buildBurnSettings();
    void buildFolderSettings();
    void buildIsoSettings();
    void buildCommonSettings(QVBoxLayout* out);
    void buildOutputButtons(QVBoxLayout* out);
    void buildProgressPage(QDialog* sheet);
    void buildEraseSheets(QDialog* sheet);
    void awake();
    void initDVDLanguageInfo();
    void initDVDCountryTVStandardInfo();
    void initBurnDeviceInfo();
    // Holds the chosen drive while the burn settings (or their run) show and
    // lets it go otherwise.
    void holdDriveForBurnPage();
    void initShowView();
    void initProgress();
    void showKind(int kind);
    void chooseFolder(bool iso);
    void closeWindow();
    void stopTask();
    bool startTask();
    // Checks that would certainly fail after a long conversion.
    bool refuseBeforeStart();
    // The question to ask before a run that would replace an earlier DVD
    // folder or image; empty when nothing would be replaced.
    QString replaceQuestion() const;
    // OK's run once the checks and questions are passed.
    void beginRun();
    void warn(QWidget* window, const QString& title, const QString& message);
    void beginEraseAlert();
    void showEraseProgressWnd();
    void showNoEraseWaring();
    void eraseDVDControl(int code, double percent);
    void burnDVDControl(int code, double percent);
    void authorDVDControl(int code, double percent);
    void isoCreatorControl(int code, double value);
    void convertFailed();
    // The end of a burn or an image: closed, stopped, back at page 1.
    void endRun();
    void closeSuccessSheet(int context);
    // A run's success alert; a warning that names them when some pictures or
    // songs could not be read (taken from the task before it stops).
    void announceSuccess(const QString& message, const QString& unreadable, OVSheetCompletion done = {});
    // What the run could not read (pictures, songs), as paragraphs for its
    // end's sheet; empty when everything was read.
    QString unreadableNotice() const;
    QWidget* parentWindow() const;
    QString folderOf(const QPushButton* button) const;

    CLVSlideshowManager* m_slideShowManager = nullptr;
    std::unique_ptr<DVDMenuZORInfo> m_DVDMenuZORInfo;
    std::unique_ptr<COVCreateTaskImp> m_createTaskImp;
    OVMenuParam m_menuParam;
    std::unique_ptr<COVMenuControl> m_menuControl;
    CDiscora* m_Discora = nullptr;
    bool m_mainStepQueued = false;

    QPointer<QWidget> m_mainWindow;
    QPointer<QDialog> m_DVDCreatorWindow;
    QWidget* m_mainView = nullptr;
    QWidget* m_DVDBurnView = nullptr;
    QWidget* m_progressView = nullptr;
    QWidget* m_dvdSetView = nullptr;
    QWidget* m_dvdFolderView = nullptr;
    QWidget* m_isoSetView = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnPrevous = nullptr;
    QPushButton* m_nextBtn = nullptr;
    QPushButton* m_thumbnailBtn = nullptr;
    QPushButton* m_completeBtn = nullptr;
    QPushButton* m_progressCancel = nullptr;
    QPushButton* m_dvdSetBtn = nullptr;
    QPushButton* m_dvdFolderBtn = nullptr;
    QPushButton* m_isoSetBtn = nullptr;
    QPushButton* m_isoPathBtn = nullptr;
    QPushButton* m_dvdFolderPathBtn = nullptr;
    QToolButton* m_helpBtn = nullptr;
    QLineEdit* m_dvdDiscFileNameText = nullptr;
    QLineEdit* m_isoFileNameText = nullptr;
    QLabel* m_isoCreatorLabel = nullptr;
    QLabel* m_lbDVDTotalSize = nullptr;
    QComboBox* m_cmbZORLanguage = nullptr;
    QComboBox* m_cmbTVStandard = nullptr;
    QComboBox* m_cmbAudio = nullptr;
    QComboBox* m_cmbFileRatio = nullptr;
    QComboBox* m_cmbBurnTo = nullptr;
    QComboBox* m_btnDVDType = nullptr;
    QProgressBar* m_prgMenu = nullptr;
    QProgressBar* m_prgSlideShow = nullptr;
    QProgressBar* m_prgDVDCreator = nullptr;
    QProgressBar* m_prgISOCreator = nullptr;
    QProgressBar* m_prgEraseDisc = nullptr;
    ZKLevelIndicator* m_sldDVDTotalSize = nullptr;
    QMenu* m_TVStandardsInf = nullptr;
    QDialog* m_wndEraseWaring = nullptr;
    QDialog* m_wndEraseProgress = nullptr;

    std::unique_ptr<LVThumbnailSetControl> m_lvThumbnail;
    QString m_errBurnDisc;
    bool m_needCreateISO = true;
    bool m_needBurnDVD = true;
    bool m_bNeedShowEraseAlert = false;
    bool m_bNeedShowNoEraseWaring = false;
    bool m_bHaveDisk = true;
    bool m_bHaveLoadMainView = false;
    bool m_bRuning = false;
    int m_page = 0;
    bool m_shown = false; // between loadDVDCreatorView and closeWindow
    int m_outputKind = 0;
    std::atomic<int> m_runId{0};
    std::function<bool()> m_startTask;
    std::function<void()> m_stopTask;

    QPointer<QObject> m_target;
    OVAction m_action;
    OVAction m_thumbnailAction;
};
