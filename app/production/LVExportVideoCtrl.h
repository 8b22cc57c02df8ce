#pragma once
// The export wizard: a sheet on the main window with three pages in one
// window. Page 1 ticks the slideshows and edits their output names, page 2
// chooses the output format (the format chooser in a skinned pop-up), the
// encoder settings and the output folder, page 3 shows one bar per item while
// a production task converts them all at once.
//
// Owns its task (a new one each showing), its copies of the chosen format's
// muxer context (a copy lives until the task that may use it is destroyed)
// and its widgets. Destroying the wizard destroys the task, which stops and
// joins every converter. Main thread only, except the task callback, which
// only hands a small record to the main thread.
#include "COVCreateTask.h"
#include "OVExportFormat.h"

#include <OVUI/OVTargetAction.h>

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CLVSlideshowManager;
class COVEncodecContext;
class COVMuxerContext;
class LVAddressButtonCell;
class LVPopUpButtonCell;
class LVTableView;
class LVView;
class QAbstractButton;
class QCheckBox;
class QComboBox;

class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;
class LVExportSlideshowModel;
class LVExportConvertModel;

class LVExportVideoCtrl : public QObject, public OVExportFormatDelegate {
    Q_OBJECT
public:
    // Makes the task for a showing; the default is a plain COVCreateTask.
    using TaskFactory = std::function<COVCreateTask*(OVTaskCallback callback, void* user)>;

    explicit LVExportVideoCtrl(CLVSlideshowManager* project, QObject* parent = nullptr);
    ~LVExportVideoCtrl() override;

    // The action runs (sender: this wizard) on the main thread when the
    // wizard closes; target only guards it: a destroyed target gets nothing.
    virtual void setTarget(QObject* target) { m_target = target; }
    virtual void setAction(OVAction action) { m_action = std::move(action); }
    // Sets the pages up for the project and opens the sheet on window.
    virtual void showWindow(QWidget* window);

    void setLVSlideshowManager(CLVSlideshowManager* manager) { m_project = manager; }
    CLVSlideshowManager* SlideshowManagerPtr() const { return m_project; }
    void setTaskFactory(TaskFactory factory) { m_taskFactory = std::move(factory); }

    // Format chooser delegate.
    void didSelectedItem(OVExportFormat* chooser, const std::string& name, const std::string& profileId,
                         const std::string& formatId) override;

    // ---- actions ----
    void firstPageNext();
    void secondPagePre();
    void secondPageStart();
    void convtPause();
    void ClickPause(int row);
    void convtCancel();
    void windowClose();
    void checkAll();
    // Opens the folder panel as a sheet; its answer goes to setOutputFolder.
    void selectDir();
    void setOutputFolder(const QString& folder);
    void videoQualityChange();
    void videoBitrateChange();
    void audioQualityChange();
    void audioBitrateChange();

    // Page 1 edits, as the table makes them.
    void setRowTicked(int row, bool ticked);
    // False (name kept) when the name is refused; an alert tells why.
    bool renameRow(int row, const QString& name);
    bool slideshowNameIsLegal(const QString& name);

    // The task's procedure: runs on converter threads.
    static void setSlideshowConvtInfoCallBack(OVTaskType type, OVActionType action, int percent, int index,
                                              void* user, int allPercent);

    // ---- state, for the shell and tests ----
    QDialog* sheet() const { return m_exportVideoWnd; }
    QWidget* firstPage() const { return m_firstPageView; }
    QWidget* configPage() const { return m_configView; }
    QWidget* convertPage() const { return m_convtView; }
    QPushButton* nextButton() const { return m_firstNextBtn; }
    QPushButton* previousButton() const { return m_secondPreBtn; }
    QPushButton* startButton() const { return m_btnStart; }
    QPushButton* secondCancelButton() const { return m_secondCancelBtn; }
    QPushButton* pauseAllButton() const { return m_btnPauseAll; }
    QCheckBox* checkAllBox() const { return m_checkBtn; }
    LVTableView* slideshowTable() const { return m_showSlide; }
    LVTableView* convertTable() const { return m_convtSlide; }
    QToolButton* formatButton() const { return m_popUpButton; }
    LVAddressButtonCell* outputFolderButton() const { return m_btnOutPath; }
    OVExportFormat* formatChooser() const { return m_exportFormat.get(); }
    COVCreateTask* task() const { return m_createTask; }
    COVMuxerContext* muxerContext() const { return m_muxerCtx; }
    const QString& extension() const { return extenStr; }
    const QStringList& outputNames() const { return m_slideshowNewName; }
    const std::vector<QProgressBar*>& progressBars() const { return processIndicator; }
    // Video boxes: quality, codec, resolution, bitrate, frame rate; audio
    // boxes: quality, codec, sample rate, bitrate, channels.
    QComboBox* videoBox(int i) const { return m_videoBoxes[i]; }
    QComboBox* audioBox(int i) const { return m_audioBoxes[i]; }
    enum { kQuality = 0, kCodec = 1 };
    enum { kVideoResolution = 2, kVideoBitrate = 3, kVideoFrameRate = 4 };
    enum { kAudioSampleRate = 2, kAudioBitrate = 3, kAudioChannel = 4 };
    // The record a converter thread hands over.
    struct TaskEvent {
        int run;
        int type;
        int action;
        int percent;
        int item;
    };
    void statusChangeNotification(const TaskEvent& event);

protected:
    void performAction();

    CLVSlideshowManager* m_project = nullptr;

private:
    void awakeFromNib();
    void buildFirstPage();
    void buildConfigPage();
    void buildConvertPage();
    void setDefaultData();
    void loadConvt_ConfigView();
    void setFirstNextBtnStatus();
    void setCheckAllBtnStatus(int state);
    void setConvtViewInfo(const std::string& name, const std::string& profileId, const std::string& formatId);
    void updateConfigFace();
    void didShowExportFormatView();
    void setConvtMuxertext();
    QProgressBar* newBar();
    void clearBars();
    void showPage(int page);
    void destroyTask();
    void endSheet();
    // Every item has ended: success alert, or the failure alert naming the failed ones.
    void finishRun();
    void closeSuccessSheet(const QString& folder);
    QString currentFolder() const;
    int slideshowCount() const;

    TaskFactory m_taskFactory;
    QPointer<QObject> m_target;
    OVAction m_action;

    QPointer<QDialog> m_exportVideoWnd;
    QPointer<QWidget> m_mainWindow;
    LVView* m_viewBack = nullptr;
    LVView* m_viewFirst = nullptr;
    QWidget* m_firstPageView = nullptr;
    QWidget* m_configView = nullptr;
    QWidget* m_convtView = nullptr;
    LVTableView* m_showSlide = nullptr;
    LVTableView* m_convtSlide = nullptr;
    LVExportSlideshowModel* m_showModel = nullptr;
    LVExportConvertModel* m_convtModel = nullptr;
    QPushButton* m_btnCancel1 = nullptr;
    QPushButton* m_firstNextBtn = nullptr;
    QPushButton* m_secondPreBtn = nullptr;
    QPushButton* m_secondCancelBtn = nullptr;
    QPushButton* m_btnStart = nullptr;
    QPushButton* m_thridCancelBtn = nullptr;
    QPushButton* m_btnPauseAll = nullptr;
    QCheckBox* m_checkBtn = nullptr;
    QToolButton* m_popUpButton = nullptr;
    std::unique_ptr<LVPopUpButtonCell> m_popBtnCell;
    LVAddressButtonCell* m_btnOutPath = nullptr;
    std::unique_ptr<OVExportFormat> m_exportFormat;
    QComboBox* m_videoBoxes[5] = {};
    QComboBox* m_audioBoxes[5] = {};

    bool thirdIsCancel = false;
    QStringList qualityArray;
    QStringList slideshowNewName;
    QStringList m_slideshowNewName;
    QStringList slideshowState;
    QString extenStr;
    std::vector<QProgressBar*> processIndicator;
    std::vector<bool> m_failed;
    COVCreateTask* m_createTask = nullptr;
    COVEncodecContext* m_encodeCtx[2] = {nullptr, nullptr};
    COVMuxerContext* m_muxerCtx = nullptr;
    // Earlier copies a task may still read; released with the task.
    std::vector<std::unique_ptr<COVMuxerContext>> m_muxerCopies;
    int complete = 0;
    int ClickCount[20] = {};
    // Bumped whenever a task is gone or a run starts: events of older runs are dropped.
    std::atomic<int> m_runId {0};
};
