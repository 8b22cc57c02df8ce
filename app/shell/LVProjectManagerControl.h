#pragma once
// The start-up project window and the keeper of the recent-documents list.
// The window runs modally on the main window controller's still empty
// project: the user creates a project, opens one (also one of the three most
// recent) or quits. Closing the window is Quit. Main thread only.
#include "LVInforListView.h"

#include <QDialog>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CLVSlideshowManager;
class LVProjectRead;
class LVHideBotton;
class LVView;
class QMessageBox;


class LVProjectManagerControl : public QObject,
                                public LVInforListView_DataSource,
                                public LVInforListView_Delegate {
    Q_OBJECT
public:
    explicit LVProjectManagerControl(QObject* parent = nullptr);
    ~LVProjectManagerControl() override;

    // Runs the window modally over the project; returns when the user has
    // chosen, loaded or created a project, or chosen Quit.
    virtual void showProjectWindow(CLVSlideshowManager* project);
    virtual bool isClickQuit() const { return m_clickQuit; }
    // The chosen project loaded with slides whose resources are missing.
    virtual bool isLoadField() const { return m_loadField; }
    // The chosen project could only be read in part (a damaged file).
    virtual bool isLoadDamaged() const { return m_loadDamaged; }
    virtual bool isShow() const { return m_isShow; }
    // Closes the window and ends its modal run, without Quit.
    virtual void closeWindow();
    // The window is up and its run has not ended.
    bool isWindowUp() const;
    // The window is up with nothing of the user's under way: no read of a
    // chosen project, no panel and no alert.
    bool canTakeDocument() const;
    // A document from the desktop or a later start: read as a chosen one (the
    // window closes once it has loaded; a failure is reported here).
    void takeDocument(const QString& path);
    // Notes path at the front of the recent-documents list.
    virtual void upDataRecentProject(const QString& path);

    // The last path component without its extension; null without a "/".
    static QString getNameForPath(const QString& path);

    void clickHideButton(QObject* sender);
    void createNewproject();
    void openProject();
    void OpenRecentProject(int index);
    // Keeps at most two of the other entries, noted again in list order (so
    // they come back reversed).
    void removeRecent(int index);
    // The window's close button: Quit.
    void windowShouldClose();

    QDialog* window() const { return m_wndProject; }
    LVInforListView* recentList() const { return m_recentProjectListView; }
    LVHideBotton* newButton() const { return m_newBtn; }
    LVHideBotton* openButton() const { return m_openBtn; }
    LVHideBotton* quitButton() const { return m_quitBtn; }
    // The path the last New chose.
    QString projectName() const { return m_projectName; }

    // LVInforListView_DataSource
    std::optional<QString> LVInforListView_DataSource_getItemInforByIndex(int64_t index, LVInforListView*) override;
    std::optional<QString> LVInforListView_DataSource_getItemTitleByIndex(int64_t index, LVInforListView*) override;
    QImage LVInforListView_DataSource_getItemImageByIndex(int64_t index, LVInforListView*) override;
    int64_t LVInforListView_DataSource_getCount(LVInforListView*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // LVInforListView_Delegate
    std::optional<bool> LVInforListView_Delegate_clickItem(int64_t index, LVInforListView*) override;
    std::optional<bool> LVInforListView_Delegate_enterKeyDownItem(int64_t index, LVInforListView*) override;
    std::optional<bool> LVInforListView_Delegate_doubleClickItem(int64_t index, LVInforListView*) override;

signals:
    // Quit or the close button: the run ends once the window's run has.
    void quitChosen();

protected:
    bool m_clickQuit = false;
    bool m_loadField = false;
    bool m_loadDamaged = false;
    bool m_isShow = false;

private:
    void performInit();
    // Reads path on a worker while the window stays up; once it lands the
    // project holds it and the window closes, or failed runs (the project
    // stays empty).
    void readPath(const QString& path, std::function<void()> failed);
    // A read under way or the run ended: rows and New and Open do nothing.
    bool isBusy() const { return m_finished || m_reading; }
    void stopModal();
    void quit();
    void showRecentRows();
    void showLoadFailure(const QString& path);
    void setReading(bool reading);

    QPointer<QDialog> m_wndProject;
    LVHideBotton* m_newBtn = nullptr;
    LVHideBotton* m_openBtn = nullptr;
    LVHideBotton* m_quitBtn = nullptr;
    LVView* m_barView = nullptr;
    LVInforListView* m_recentProjectListView = nullptr;
    CLVSlideshowManager* m_slideshowManager = nullptr;
    QImage m_projectImage;
    QString m_projectName;
    // The window has ended its run: rows and buttons do nothing more.
    bool m_finished = false;
    // The recent list as last read: the list view asks on every paint.
    QStringList m_recent;
    std::unique_ptr<LVProjectRead> m_read;
    bool m_reading = false;
    // A file panel or an alert of the window is up: the user's answer comes first.
    bool m_panelUp = false;
    QPointer<QMessageBox> m_alert;
};
