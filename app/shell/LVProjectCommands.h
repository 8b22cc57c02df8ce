#pragma once
// The project commands of the main window: New, Open, Import, Save, Save As
// and Close, a document from the desktop or a later start, the save question
// before anything would drop unsaved changes, and the damaged original kept
// before the first write over a project that needed recovery. The project
// itself stays with the host. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class CLVRcLibrary;
class CLVSlideshowManager;
class DVDCreatorControl;
class LVProjectRead;
class LVSlideshowTabs;
class QMessageBox;
class QWidget;

// What the project commands need from the main window. Everything here is
// called on the main thread, while the host lives.
class ILVProjectHost {
public:
    virtual ~ILVProjectHost() = default;

    // The open project, held by the host for its whole life.
    virtual CLVSlideshowManager* getSlideshowManager() = 0;
    virtual CLVRcLibrary* getRcLibrary() = 0;
    // Parent of the commands' sheets and panels.
    virtual QWidget* m_wndMainWindow() const = 0;
    // The menu is off while a panel is up.
    virtual void setEnableMenuItem(bool enable) = 0;
    // The tabs (null until the window is built) and the DVD wizard (null
    // while it is being built), which follow the project's slideshows.
    virtual LVSlideshowTabs* slideshowTabs() = 0;
    virtual DVDCreatorControl* dvdCreator() const = 0;
    // Before the project's slideshows go: the preview lets go of them.
    virtual void releaseSlideshows() = 0;
    // path goes to the top of the recent projects.
    virtual void noteRecentProject(const QString& path) = 0;
    // The title follows the project's file.
    virtual void updateWindowTitle() = 0;
};

class LVProjectCommands : public QObject {
public:
    explicit LVProjectCommands(ILVProjectHost& host);
    ~LVProjectCommands() override;

    // Menu commands; New and Open ask the save question first.
    void clickNew();
    void clickOpen();
    void clickImport();
    void clickSave();
    void clickSaveAs();
    // Closes the main window once the save question allows it.
    void clickClose();

    // Project commands after their panels or questions.
    void newProject();
    void openProject();
    // Replaces the project with the document at path; a file that is not a
    // project leaves the project, its tabs and its path as they were.
    void openProjectForPath(const QString& path);
    void importProjectForPath(const QString& path);
    // Writes the project to path; false (with a warning) when it could not.
    bool saveProject(const QString& path);

    // A document for the running window: a clean project opens it at once,
    // otherwise after the save question.
    void openDocument(const QString& path);
    // Reads path on a worker for the still empty project at start-up;
    // false at once when it is not a ".lvk" file. Otherwise done runs in a
    // later turn: true once the slideshows are the project's, false when the
    // file was not a project (the project stays empty).
    bool readProjectForLaunch(const QString& path, std::function<void(bool opened)> done);
    // Tells that resources of the loaded project are missing; the project
    // then counts as changed.
    void fieldLoadProjectTips();
    // A load of path that needed recovery is reported, and its file is kept
    // before the first save over it; any other load forgets an older one.
    void noteDamagedLoad(const QString& path, bool recovered);
    // Before a write to path: keeps the damaged original there; false when
    // that was needed and failed (nothing may be written then).
    bool keepDamagedOriginal(const QString& path);
    // The damaged original kept, then the project written to path; false
    // with reason set to why (in the system's words) when it was not.
    bool writeProject(const QString& path, QString* reason);

    // The save question (context: 0 close the window, 1 New, 2 Open, 3 a
    // waiting document, 4 quit). true when the project is clean and the
    // caller goes on; otherwise the sheet asks and performs the context's
    // action later.
    bool needSaveProject(int context);
    // A quit request: true when the application may quit now.
    bool quitRequest();
    // A session logout: true cancels it (unsaved changes and a session that
    // lets us ask); the quit question follows.
    bool commitDataRequest(bool allowsInteraction);

    // A sheet with the text of key and path, and why when it is known.
    void warnWithPath(const char* key, const QString& path, const QString& reason = QString());
    // That text: "<key's text>: <path>", then the reason as a sentence of its own.
    static QString messageWithPath(const char* key, const QString& path, const QString& reason = QString());

private:
    CLVSlideshowManager& project() const { return *m_host.getSlideshowManager(); }
    void closeSaveProjectSheet(int code, int context);
    void performSaveContext(int context);
    // The DVD wizard's titles follow the slideshows' names.
    void updateDVDTitles();
    QString panelFolder() const;
    QWidget* activeWindow() const;

    ILVProjectHost& m_host;
    // The document waiting for the save question's answer.
    QString m_openRecentPath;
    // The damaged document loaded last, until a copy of it is kept.
    QString m_damagedOriginal;
    // The save question while it shows: one at a time.
    QPointer<QMessageBox> m_saveQuestion;
    // The launch document's read.
    std::unique_ptr<LVProjectRead> m_read;
};
