/*
 * Carries out the project commands: new, open, import, save, close and quit. An action that would
 * drop unsaved changes first calls needSaveProject with a context number; a clean project lets it
 * go on at once, otherwise a sheet asks and closeSaveProjectSheet resumes the action through
 * performSaveContext. The project object is the host's and is refilled in place, so replacing its
 * slideshows also means bringing the tabs, DVD objects, path, title and changed flag into step.
 * m_damagedOriginal links loading to saving: it names a file that must be copied before it is
 * written over.
 */
#include "LVProjectCommands.h"

#include "CLVSlideshowManager.h"
#include "DVDCreatorControl.h"
#include "LVDamagedCopy.h"
#include "LVProjectRead.h"
#include "LVSlideshowTabs.h"

#include <OVCoreLib/COVFileManager.h>
#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVCoreLib/COVObject.h>
#include <OVUI/OVFilePanel.h>
#include <OVUI/OVMainThread.h>
#include <OVUI/OVSheet.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace {

QString text(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

} // namespace

LVProjectCommands::LVProjectCommands(ILVProjectHost& host) : m_host(host) {}

LVProjectCommands::~LVProjectCommands() = default;

QString LVProjectCommands::messageWithPath(const char* key, const QString& path, const QString& reason)
{
    // Both values go in with one arg call, so a path that itself contains %1 or %2 is shown
    // unchanged.
    QString message = QStringLiteral("%1: %2").arg(text(key), path);
    QString why = reason.trimmed();
    if (why.isEmpty())
        return message;
    // A reason such as "disk full" becomes "disk full." in a paragraph of its own.
    if (!why.endsWith(QLatin1Char('.')))
        why += QLatin1Char('.');
    return message + QStringLiteral("\n\n") + why;
}

void LVProjectCommands::warnWithPath(const char* key, const QString& path, const QString& reason)
{
    OVBeginAlertSheet(m_host.m_wndMainWindow(), text("LV_C_WARNING"), messageWithPath(key, path, reason),
                      {text("LV_C_OK")});
}

// On false, reason has been set, either to the text about the damaged copy or to the writer's own
// message. The changed flag is left to the caller, which clears it only after true.
bool LVProjectCommands::writeProject(const QString& path, QString* reason)
{
    if (!keepDamagedOriginal(path)) {
        *reason = text("LV_M_TP_DAMAGED_NOT_KEPT");
        return false;
    }
    std::string why;
    const QByteArray file = path.toUtf8();
    if (!project().saveToXml(file.constData(), &why)) {
        *reason = QString::fromStdString(why);
        return false;
    }
    return true;
}

QString LVProjectCommands::panelFolder() const
{
    const QString path = QString::fromUtf8(project().getPath());
    if (!path.isEmpty())
        return QFileInfo(path).absolutePath();
    // Zero-filled, so the folder is an empty string if the call writes nothing.
    char documents[1024] = {};
    COVFileManager::GetUserDocumentsPath(documents, sizeof documents);
    return QString::fromUtf8(documents);
}

QWidget* LVProjectCommands::activeWindow() const
{
    // Qt gives null while none of the program's windows is active; the main window then carries
    // the panel.
    QWidget* active = QApplication::activeWindow();
    return active ? active : m_host.m_wndMainWindow();
}

void LVProjectCommands::clickNew()
{
    // False means the save question is showing; its answer reaches newProject through context 1,
    // so nothing more may happen here.
    if (needSaveProject(1))
        newProject();
}

void LVProjectCommands::clickOpen()
{
    if (needSaveProject(2))
        openProject();
}

void LVProjectCommands::newProject()
{
    // The menu stays disabled until the panel's callback, which enables it again on every path, an
    // empty choice and a failed write included.
    m_host.setEnableMenuItem(false);
    OVFilePanelOptions options;
    options.save = true;
    options.directory = panelFolder();
    options.fileName = LVSlideshowTabs::createSlideshowName(project());
    OVBeginFilePanel(m_host.m_wndMainWindow(), options, [this](const QString& path) {
        if (!path.isEmpty()) {
            // The new document is written before it replaces anything.
            CLVSlideshowManager fresh;
            fresh.setResourceLibrary(m_host.getRcLibrary());
            auto* first = new CLVSlideshow;
            first->setName("MySlideshow1");
            fresh.addSlideshow(first);
            const QByteArray file = path.toUtf8();
            std::string why;
            if (!fresh.saveToXml(file.constData(), &why)) {
                warnWithPath("LV_M_TP_SAVE_FAILED", path, QString::fromStdString(why));
            } else {
                CLVSlideshowManager& shows = project();
                // The host lets go of the slideshows before they are cleared, so it is not left
                // holding ones that are gone.
                m_host.releaseSlideshows();
                shows.clearSlideshow();
                shows.setSelect(-1);
                // The temporary manager ends with this callback, so the open project gets a
                // slideshow of its own instead of sharing the one written to the file.
                auto* only = new CLVSlideshow;
                only->setName("MySlideshow1");
                shows.addSlideshow(only);
                shows.setPath(file.constData());
                // The note belonged to the replaced project. If it stayed and the new document had
                // the same path, the next save would set aside a sound file as damaged.
                m_damagedOriginal.clear();
                m_host.noteRecentProject(path);
                LVSlideshowTabs* tabs = m_host.slideshowTabs();
                // The strip has not been reloaded yet, so this is still the old project's count.
                // With 4 tabs, DVD objects 1 to 3 go and object 0 remains for the new slideshow.
                const int count = tabs ? tabs->strip()->getTabItemCount() : 0;
                DVDCreatorControl* dvd = m_host.dvdCreator();
                if (dvd && count > 1)
                    dvd->deleteZORObject(1, count - 1);
                updateDVDTitles();
                if (tabs) {
                    tabs->reload();
                    tabs->strip()->setSelect(1);
                }
                shows.setNeedSave(false);
                m_host.updateWindowTitle();
            }
        }
        m_host.setEnableMenuItem(true);
    });
}

void LVProjectCommands::openProject()
{
    m_host.setEnableMenuItem(false);
    OVFilePanelOptions options;
    options.directory = panelFolder();
    OVBeginFilePanel(activeWindow(), options, [this](const QString& path) {
        if (!path.isEmpty()) {
            m_host.noteRecentProject(path);
            openProjectForPath(path);
        }
        m_host.setEnableMenuItem(true);
    });
}

// Replaces the open project without asking, so callers settle unsaved changes first. An unreadable
// file is logged and leaves the open project, tabs and DVD objects as they were.
void LVProjectCommands::openProjectForPath(const QString& path)
{
    if (path.isEmpty())
        return;
    CLVSlideshowManager& shows = project();
    const QByteArray file = path.toUtf8();
    // Read first, once: only a readable project replaces the open one.
    std::vector<std::unique_ptr<CLVSlideshow>> read;
    bool recovered = false;
    if (!CLVSlideshowManager::readSlideshows(file.constData(), m_host.getRcLibrary(), &read, &recovered)) {
        COVObject::LogMessage(OV_LOG_WARNING, "Vozudodiv:the project %s could not be opened", file.constData());
        return;
    }
    LVSlideshowTabs* tabs = m_host.slideshowTabs();
    // Taken before anything is cleared, because the DVD objects are later adjusted by the
    // difference between the old and new counts.
    const int n = tabs ? tabs->strip()->getTabItemCount() : shows.getCount();
    m_host.releaseSlideshows();
    shows.clearSlideshow();
    shows.setSelect(-1);
    shows.adoptSlideshows(std::move(read));
    // The tip marks the project as changed. That has to come after the setNeedSave(false) at the
    // end of this method, or the mark would be lost.
    if (shows.upDataSlideShow())
        OVPerformOnMainThread(this, [this] { fieldLoadProjectTips(); });
    noteDamagedLoad(path, recovered);
    shows.setPath(file.constData());
    m_host.noteRecentProject(path);
    const int m = shows.getCount();
    // Going from 3 slideshows to 5 adds 2 objects; going from 3 to 1 deletes objects 1 and 2. The
    // titles follow afterwards, since updateDVDTitles addresses one object for each slideshow.
    if (DVDCreatorControl* dvd = m_host.dvdCreator()) {
        if (m > n)
            dvd->addZORObject(m - n);
        else if (m < n)
            dvd->deleteZORObject(m, n - 1);
    }
    updateDVDTitles();
    if (tabs)
        tabs->reload();
    shows.setNeedSave(false);
    m_host.updateWindowTitle();
}

void LVProjectCommands::clickImport()
{
    m_host.setEnableMenuItem(false);
    OVFilePanelOptions options;
    options.directory = panelFolder();
    OVBeginFilePanel(activeWindow(), options, [this](const QString& path) {
        if (!path.isEmpty())
            importProjectForPath(path);
        m_host.setEnableMenuItem(true);
    });
}

void LVProjectCommands::importProjectForPath(const QString& path)
{
    if (path.isEmpty())
        return;
    CLVSlideshowManager& shows = project();
    const QByteArray file = path.toUtf8();
    LVSlideshowTabs* tabs = m_host.slideshowTabs();
    // Marks where the imported slideshows begin: the point to roll back to on failure, and the
    // base for the number of DVD objects to add.
    const int n = tabs ? tabs->strip()->getTabItemCount() : shows.getCount();
    bool recovered = false;
    if (!shows.loadOfXml(file.constData(), &recovered)) {
        // A failed load may have appended some slideshows already. With 3 before and 5 now,
        // indexes 4 and 3 are removed, last first, and the original three keep their places.
        while (shows.getCount() > n)
            shows.removeSlideshowByIndex(shows.getCount() - 1);
        COVObject::LogMessage(OV_LOG_WARNING, "Vozudodiv:the project %s could not be imported", file.constData());
        return;
    }
    // Import does not write over the file: it is only reported.
    if (recovered) {
        const QString damaged = path;
        OVPerformOnMainThread(this, [this, damaged] { warnWithPath("LV_M_TP_PROJECT_DAMAGED", damaged); });
    }
    shows.modifSlideshowName();
    if (shows.upDataSlideShow())
        OVPerformOnMainThread(this, [this] { fieldLoadProjectTips(); });
    // The project keeps its own path, so the next Save writes the imported slideshows into the
    // open project's file, not into the imported one.
    shows.setNeedSave(true);
    if (DVDCreatorControl* dvd = m_host.dvdCreator())
        dvd->addZORObject(shows.getCount() - n);
    if (tabs)
        tabs->reload();
}

void LVProjectCommands::clickSave()
{
    // A project that never had a file gets one through Save As.
    if (QString::fromUtf8(project().getPath()).isEmpty()) {
        clickSaveAs();
        return;
    }
    const QString path = QString::fromUtf8(project().getPath());
    QString why;
    // The changed flag is cleared only after a successful write, so a failed save still brings the
    // question on close.
    if (writeProject(path, &why))
        project().setNeedSave(false);
    else
        warnWithPath("LV_M_TP_SAVE_FAILED", path, why);
}

void LVProjectCommands::clickSaveAs()
{
    OVFilePanelOptions options;
    options.save = true;
    options.directory = panelFolder();
    const QString path = QString::fromUtf8(project().getPath());
    options.fileName = path.isEmpty() ? QStringLiteral("Untitled.lvk") : QFileInfo(path).fileName();
    OVBeginFilePanel(activeWindow(), options, [this](const QString& chosen) {
        if (!chosen.isEmpty())
            saveProject(chosen);
    });
}

// Path, title and recent list change only once the write has succeeded; after a failure the
// project still belongs to its previous file.
bool LVProjectCommands::saveProject(const QString& path)
{
    const QByteArray file = path.toUtf8();
    QString why;
    if (!writeProject(path, &why)) {
        warnWithPath("LV_M_TP_SAVE_FAILED", path, why);
        return false;
    }
    project().setPath(file.constData());
    project().setNeedSave(false);
    m_host.noteRecentProject(path);
    m_host.updateWindowTitle();
    return true;
}

void LVProjectCommands::clickClose()
{
    if (!needSaveProject(0))
        return;
    if (QWidget* window = m_host.m_wndMainWindow())
        window->close();
}

// DVD objects and slideshows are matched by index, so call this once their counts agree. Without a
// DVD creator it does nothing.
void LVProjectCommands::updateDVDTitles()
{
    DVDCreatorControl* dvd = m_host.dvdCreator();
    if (!dvd)
        return;
    for (int i = 0; i < project().getCount(); ++i)
        dvd->updateZORTitle(project().getSlideshowByIndex(i)->getName(), i);
    dvd->resetMenuTempLate();
}

void LVProjectCommands::openDocument(const QString& path)
{
    m_openRecentPath.clear();
    if (path.isEmpty())
        return;
    // Kept in a member because the save question outlives this call; context 3 reads it when the
    // answer comes. A second document arriving while that question shows replaces the path, and
    // the later one is opened.
    m_openRecentPath = path;
    // A clean project opens the document at once.
    if (needSaveProject(3))
        openProjectForPath(m_openRecentPath);
}

// True means the read has started and done will report its outcome; false means it was refused and
// done is not called. Since m_read is kept afterwards, one object accepts a single launch read.
// The suffix is what follows the last dot, in either case: show.LVK passes, show.lvk.bak does not.
bool LVProjectCommands::readProjectForLaunch(const QString& path, std::function<void(bool opened)> done)
{
    const QFileInfo info(path);
    // Outside input: only a regular file named ".lvk" reaches the loader.
    if (m_read || info.suffix().compare(QStringLiteral("lvk"), Qt::CaseInsensitive) != 0 || !info.isFile())
        return false;
    const QString absolute = info.absoluteFilePath();
    m_read = std::make_unique<LVProjectRead>(
        absolute, m_host.getRcLibrary(), [this, absolute, then = std::move(done)](LVProjectRead::Result& result) {
            if (!result.read) {
                if (then)
                    then(false);
                return;
            }
            // Unlike openProjectForPath, this clears nothing first and leaves tabs and DVD objects
            // alone, so it suits a project that holds no slideshows yet.
            CLVSlideshowManager& shows = project();
            shows.adoptSlideshows(std::move(result.shows));
            // Measures that landed while the shows were read apart.
            shows.followMeasuredMusic();
            if (result.slidesGone)
                OVPerformOnMainThread(this, [this] { fieldLoadProjectTips(); });
            noteDamagedLoad(absolute, result.recovered);
            shows.setPath(absolute.toUtf8().constData());
            // Written once the window is up: the settings file waits for no first screen.
            QTimer::singleShot(0, this, [this, absolute] { m_host.noteRecentProject(absolute); });
            m_host.updateWindowTitle();
            if (then)
                then(true);
        });
    return true;
}

void LVProjectCommands::noteDamagedLoad(const QString& path, bool recovered)
{
    // A load without damage resets the note, so one left by the previous project cannot affect
    // this one. The path is made absolute because keepDamagedOriginal compares absolute paths.
    m_damagedOriginal = recovered ? QFileInfo(path).absoluteFilePath() : QString();
    if (recovered)
        OVPerformOnMainThread(this, [this, path] { warnWithPath("LV_M_TP_PROJECT_DAMAGED", path); });
}

// True allows the write. Saving to another path passes and leaves the note standing, so a later
// save back onto the damaged file still makes the copy first.
bool LVProjectCommands::keepDamagedOriginal(const QString& path)
{
    if (m_damagedOriginal.isEmpty() || QFileInfo(path).absoluteFilePath() != m_damagedOriginal)
        return true;
    const QString copy = LVKeepDamagedCopy(m_damagedOriginal);
    if (copy.isNull()) {
        COVObject::LogMessage(OV_LOG_WARNING, "Vozudodiv:the damaged project %s could not be kept; not written over",
                              m_damagedOriginal.toUtf8().constData());
        return false;
    }
    // Once the copy exists the note is dropped, so further saves do not pile up more copies.
    m_damagedOriginal.clear();
    return true;
}

void LVProjectCommands::fieldLoadProjectTips()
{
    OVBeginAlertSheet(m_host.m_wndMainWindow(), text("LV_C_WARNING"), text("LV_M_TP_REG_LOADPROJECT_FILEDRESOURCE"),
                      {text("LV_C_OK")});
    project().setNeedSave(true);
}

// Returns true when there is nothing to save and the caller may go on. On false the caller stops,
// and the answer resumes the action by context: 0 close, 1 new, 2 open, 3 the remembered document,
// 4 quit.
bool LVProjectCommands::needSaveProject(int context)
{
    if (!project().getNeedSave())
        return true;
    // Qt would stack a second sheet: the one showing answers for both.
    if (OVAlertPending(m_saveQuestion))
        return false;
    m_saveQuestion = OVBeginSaveQuestionSheet(m_host.m_wndMainWindow(), text("LV_M_TP_NOT_SAVE_PROJECT"),
                                              [this, context](int code) { closeSaveProjectSheet(code, context); });
    return false;
}

// True asks the caller to cancel the session's end, so that the question can be put and the
// program quits by itself after the answer. Where no interaction is allowed the question cannot be
// shown, and the session goes on.
bool LVProjectCommands::commitDataRequest(bool allowsInteraction)
{
    if (!project().getNeedSave() || !allowsInteraction)
        return false;
    OVPerformOnMainThread(this, [this] {
        if (quitRequest())
            QCoreApplication::quit();
    });
    return true;
}

// Code 1 saves, code 0 discards, and any other code abandons the action with the changed flag
// still set.
void LVProjectCommands::closeSaveProjectSheet(int code, int context)
{
    if (code == 1) {
        // A failed write keeps the changes and runs nothing: the pending
        // action would otherwise drop them without a word.
        const QString path = QString::fromUtf8(project().getPath());
        QString why;
        if (!writeProject(path, &why)) {
            warnWithPath("LV_M_TP_SAVE_FAILED", path, why);
            return;
        }
        project().setNeedSave(false);
    } else if (code == 0) {
        // Cleared although nothing was written: context 4 goes through needSaveProject again, and
        // a flag still set would bring the same question back.
        project().setNeedSave(false);
    } else {
        return;
    }
    OVPerformOnMainThread(this, [this, context] { performSaveContext(context); });
}

// Contexts 1 to 3 call the actions themselves rather than the click methods, so the question just
// answered is not asked again.
void LVProjectCommands::performSaveContext(int context)
{
    switch (context) {
    case 0:
        if (QWidget* window = m_host.m_wndMainWindow())
            window->close();
        break;
    case 1:
        newProject();
        break;
    case 2:
        openProject();
        break;
    case 3:
        openProjectForPath(m_openRecentPath);
        break;
    case 4:
        // Asks once more: a change made since the answer puts the question up again instead of
        // being lost in the quit.
        if (quitRequest())
            QCoreApplication::quit();
        break;
    default:
        break;
    }
}

// False means the quit has to wait; context 4 then ends the program after the answer.
bool LVProjectCommands::quitRequest()
{
    return needSaveProject(4);
}
