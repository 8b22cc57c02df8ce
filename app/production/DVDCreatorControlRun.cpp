// A run: the checks before it starts, the task's progress on the progress page, and how it ends.
#include "DVDCreatorControl.h"
#include "DVDCreatorParts.h"

#include <LVContrast.h>
#include <LVFocusRing.h>

#include "CDiscora.h"
#include "CPressora.h"
#include "CLVSlideshowManager.h"
#include "COVCreateTaskImp.h"
#include "COVMenuControl.h"
#include "DVDMenuZORInfo.h"
#include "LVExportVideoRules.h"
#include "LVResourceSupport.h"
#include "LVThumbnailSetControl.h"
#include "ZKLevelIndicator.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVCoreLib/COVObject.h>
#include <OVDVDAuthor/OVDVDAuthor.h>
#include <OVUI/OVMainThread.h>
#include <OVUI/OVOpener.h>
#include <OVUI/OVSheet.h>

#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cinttypes>
#include <cstdio>
#include <string>

using namespace DVDCreatorParts;

// Takes a run from the OK button to its closing message. OK hands the shown settings to the task,
// refuses unusable input and asks before replacing anything; beginRun then checks the disc for a
// burn and starts the task. The task reports through taskCallBack, which stamps each report with
// the run id and passes it to the main thread, where statusChangeNotification drops outdated ones
// and sends the rest to the handler for their step. The output kind selects the checks, and the
// two need flags tell whether authoring is the last step.
int DVDCreatorControl::initDiscInfo()
{
    if (!m_bHaveLoadMainView)
        return -1;
    // From here on the result is 0 for a blank disc with enough room, 1 for a blank one that is
    // too small and -1 for the rest. Except with 0, m_errBurnDisc holds the text for the user, so
    // the old text is cleared first.
    m_errBurnDisc.clear();
    CDiscoraDiscInf* info = m_Discora ? m_Discora->getDisciInf() : nullptr;
    // beginRun reads this flag beside the result, to tell an empty drive from a disc that was
    // found but cannot be used.
    m_bHaveDisk = info != nullptr;
    if (!info) {
        m_errBurnDisc = text("LV_D_TP_NO_BLANK_DISC");
        return -1;
    }
    const char* media = info->getDiscType();
    if (!media) {
        m_errBurnDisc = text("LV_D_TP_NO_BLANK_DISC");
        return -1;
    }
    // A pseudo drive's file (libburn's "stdio file") takes a DVD image as a disc does.
    const QString kind = QString::fromUtf8(media);
    if (!kind.contains(QStringLiteral("DVD"), Qt::CaseInsensitive) && kind != QLatin1String("stdio file")) {
        m_errBurnDisc = text("LV_D_TP_NO_DVD_DETECTED");
        return -1;
    }
    if (!m_Discora->canWriteDisc(media)) {
        m_errBurnDisc = text("LV_D_TP_CANNOT_BURNT");
        return -1;
    }
    if (info->isBlank()) {
        int64_t needed = m_slideShowManager ? m_slideShowManager->getCreateDVDFileSize() : 0;
        if (m_menuControl)
            needed += static_cast<int64_t>(m_menuControl->getMenuSize());
        // A disc with exactly the needed size passes. A needed size of 4000 with 3999 free gives
        // 1, and with 4000 free gives 0.
        if (info->getDiscFreeSize() < needed) {
            m_errBurnDisc = text("LV_D_TP_DISC_IS_INSUFFICIENT");
            return 1;
        }
        return 0;
    }
    if (info->isErasable()) {
        m_errBurnDisc = text("LV_D_TP_INSERT_BLANK_DISC");
        // The flag tells beginRun that the erase question takes over, so it goes back to the
        // output page without a warning of its own.
        m_bNeedShowEraseAlert = true;
        OVPerformOnMainThread(this, [this] { beginEraseAlert(); });
        return -1;
    }
    m_errBurnDisc = text("LV_D_TP_INSERT_REWRITABLE_DISC");
    m_bNeedShowNoEraseWaring = true;
    OVPerformOnMainThread(this, [this] { showNoEraseWaring(); });
    return -1;
}

bool DVDCreatorControl::refuseBeforeStart()
{
    const int titles = m_slideShowManager ? m_slideShowManager->getCount() : 0;
    // Exactly kMaxTitles titles still pass; one more is refused.
    if (titles > kMaxTitles) {
        warn(m_DVDCreatorWindow, text("LV_C_WARNING"), text("LV_D_TP_TOO_MANY_TITLES"));
        return true;
    }
    // A name made of spaces counts as empty. The trimming serves this test alone, and beginRun
    // passes the name on as typed.
    if (m_outputKind == 0 && m_dvdDiscFileNameText->text().trimmed().isEmpty()) {
        warn(m_DVDCreatorWindow, text("LV_C_WARNING"), text("LV_D_TP_DISC_NAME_EMPTY"));
        return true;
    }
    // Told now rather than cut on the disc.
    if (m_outputKind == 0 && m_dvdDiscFileNameText->text().toUtf8().size() > CDiscora::kMaxDiscNameBytes) {
        warn(m_DVDCreatorWindow, text("LV_C_WARNING"), text("LV_D_TP_DISC_NAME_TOO_LONG"));
        return true;
    }
    // The call both gives the task the image name and reports whether it was accepted, so for an
    // ISO run it has to happen before the start.
    if (m_outputKind == 2 && !m_createTaskImp->setIsoDVDName(m_isoFileNameText->text().toUtf8().constData())) {
        warn(m_DVDCreatorWindow, text("LV_C_WARNING"), text("LV_D_TP_ISO_NAME_INVALID"));
        return true;
    }
    return false;
}

// Returns the question to ask, or an empty string when nothing would be replaced. A burn gives the
// empty string, as its disc is checked in initDiscInfo. For the folder kind one of the two DVD
// subfolders is enough to ask; other content of the folder does not count.
QString DVDCreatorControl::replaceQuestion() const
{
    if (m_outputKind == 1) {
        const QDir folder(folderOf(m_dvdFolderPathBtn));
        if (folder.exists(QStringLiteral("VIDEO_TS")) || folder.exists(QStringLiteral("AUDIO_TS")))
            return text("LV_D_TP_REPLACE_DVD_FOLDER");
    } else if (m_outputKind == 2) {
        const QString name = m_isoFileNameText->text() + QStringLiteral(".iso");
        const QFileInfo image(QDir(folderOf(m_isoPathBtn)).filePath(name));
        // exists() follows a link and is false when its target is gone, so a dangling link with
        // the image's name is caught by the second test.
        if (image.exists() || image.isSymLink())
            return text("LV_D_TP_REPLACE_ISO").arg(name);
    }
    return QString();
}

void DVDCreatorControl::OK()
{
    COVObject::LogMessage(OV_LOG_ERROR, "%s\n", std::string(108, '*').c_str());
    m_bRuning = true;
    // Run before setUsedAspect, so that the task already has the aspect shown in the box.
    takeShownSettings();
    m_createTaskImp->setUsedAspect();
    if (refuseBeforeStart())
        return;
    // An earlier DVD folder or image of the same name is replaced only when
    // the user says so; Cancel is the default.
    m_createTaskImp->setReplaceExisting(false);
    const QString question = replaceQuestion();
    if (!question.isEmpty()) {
        // The answer comes after this method has returned, and the wizard may be gone by then; the
        // guarded pointer detects that.
        QPointer<DVDCreatorControl> self(this);
        OVBeginAlertSheet(m_DVDCreatorWindow, text("LV_C_WARNING"), question,
                          {text("LV_C_CANCEL"), text("LV_C_REPLACE")},
                          [self](int index) {
                              if (!self)
                                  return;
                              // The index follows the button list: 0 is Cancel and 1 is Replace.
                              // An answer other than Replace ends the attempt.
                              if (index != 1) {
                                  self->m_bRuning = false;
                                  return;
                              }
                              self->m_createTaskImp->setReplaceExisting(true);
                              self->beginRun();
                          },
                          0);
        return;
    }
    beginRun();
}

void DVDCreatorControl::beginRun()
{
    bool blank = false;
    if (m_outputKind == 0) {
        m_createTaskImp->setDiskName(m_dvdDiscFileNameText->text().toUtf8().constData());
        // The disc is examined afresh at each start, since it may have been changed after the
        // output page opened.
        const int check = initDiscInfo();
        // Covers the refusals that have no sheet of their own: a disc that is too small, an empty
        // drive and an unsuitable medium. A written disc comes with one of the two flags set and
        // is handled below.
        if (check == 1 || !m_bHaveDisk || (check != 0 && !m_bNeedShowEraseAlert && !m_bNeedShowNoEraseWaring)) {
            warn(m_DVDCreatorWindow, text("LV_C_WARNING"), m_errBurnDisc);
            return;
        }
        if (m_bNeedShowNoEraseWaring) {
            warn(m_DVDCreatorWindow, text("LV_C_WARNING"), m_errBurnDisc);
            m_bNeedShowNoEraseWaring = false;
            return;
        }
        // The erase question is put by beginEraseAlert, so this start ends on the output page.
        // Clearing the flag keeps it from stopping the next start.
        if (m_bNeedShowEraseAlert) {
            m_progressView->hide();
            m_DVDBurnView->show();
            m_bNeedShowEraseAlert = false;
            return;
        }
        blank = check == 0;
    }
    updateWindowForPagerIndex(2);
    if (m_outputKind != 0 || blank)
        startTask();
}

void DVDCreatorControl::taskCallBack(OVTaskType type, OVActionType action, int percent, int index, void* user,
                                     int allPercent)
{
    auto* wizard = static_cast<DVDCreatorControl*>(user);
    if (!wizard)
        return;
    // The run id is read when the report arrives, not when it is handled. A report still waiting
    // when a new run begins carries the old number and is dropped in statusChangeNotification.
    const DVDTaskEvent event{wizard->m_runId.load(), type, action, percent, index, allPercent};
    OVPerformOnMainThread(wizard, [wizard, event] { wizard->statusChangeNotification(event); });
}

void DVDCreatorControl::statusChangeNotification(const DVDTaskEvent& event)
{
    // A late end of an earlier run must not close or stop the current one.
    if (event.runId != m_runId.load())
        return;
    switch (event.type) {
    case OV_TASK_DISC_ERASE:
        eraseDVDControl(event.action, event.percent);
        break;
    case OV_TASK_DRIVE_STATUS:
        // The drive matters to a burn alone; folder and ISO runs ignore its status.
        if (m_outputKind == 0 && (event.action == DISCORA_STARTED || event.action == DISCORA_PROGRESS))
            initDiscInfo();
        break;
    case OV_TASK_MENU:
    case OV_TASK_SLIDESHOW:
        if (event.action == OV_ACTION_FAILED) {
            convertFailed();
            break;
        }
        (event.type == OV_TASK_MENU ? m_prgMenu : m_prgSlideShow)->setValue(event.allPercent);
        break;
    case OV_TASK_DISC_BURN:
        burnDVDControl(event.action, event.percent);
        break;
    case OV_TASK_DVD_AUTHOR:
        authorDVDControl(event.action, event.percent);
        break;
    case OV_TASK_ISO:
        isoCreatorControl(event.action, event.percent);
        break;
    default:
        break;
    }
}

void DVDCreatorControl::convertFailed()
{
    // Menu and titles can both report a failure. The first one clears m_bRuning, so a second ends
    // here and the user gets one message.
    if (!m_bRuning)
        return;
    closeWindow();
    stopTask();
    m_bRuning = false;
    m_completeBtn->show();
    warn(parentWindow(), text("LV_C_ERROR"), text("LV_D_TP_CONVERT_FAILED"));
}

void DVDCreatorControl::authorDVDControl(int code, double percent)
{
    switch (code) {
    case OV_DVDAUTHOR_STARTED:
        COVObject::LogMessage(OV_LOG_INFO, "LV:DVD Author Start.\n");
        break;
    case OV_DVDAUTHOR_PROGRESS:
        m_prgDVDCreator->setValue(static_cast<int>(percent));
        break;
    case OV_DVDAUTHOR_COMPLETE:
        COVObject::LogMessage(OV_LOG_INFO, "LV:DVD Author Complete.\n");
        m_bRuning = false;
        m_prgDVDCreator->setValue(100);
        // True for the folder kind alone, where authoring ends the run. A burn or an image goes
        // on, and its end arrives in burnDVDControl or isoCreatorControl.
        if (!m_needBurnDVD && !m_needCreateISO) {
            // Read before stopTask, because the list of unread media comes from the task.
            const QString unreadable = unreadableNotice();
            closeWindow();
            stopTask();
            m_completeBtn->show();
            m_progressView->hide();
            m_DVDBurnView->show();
            m_prgSlideShow->setValue(0);
            m_prgDVDCreator->setValue(0);
            announceSuccess(text("LV_D_TP_DVD_FOLDER_CREATED"), unreadable, [this](int) { closeSuccessSheet(0); });
        }
        break;
    case OV_DVDAUTHOR_FAILED:
    case OV_DVDAUTHOR_FAULTY_INPUT:
        closeWindow();
        // Nothing is burnt or written after a failed authoring.
        stopTask();
        m_bRuning = false;
        m_completeBtn->show();
        warn(parentWindow(), text("LV_C_ERROR"),
             text(code == OV_DVDAUTHOR_FAILED ? "LV_D_TP_CREATE_FAILED" : "LV_D_TP_MPGFILE_ERR"));
        break;
    default:
        break;
    }
}

void DVDCreatorControl::burnDVDControl(int code, double percent)
{
    if (code == DISCORA_PROGRESS) {
        m_prgISOCreator->setValue(static_cast<int>(percent));
        return;
    }
    if (code != DISCORA_FINISHED)
        return;
    COVObject::LogMessage(OV_LOG_INFO, "LV:DVD Burn Complete.\n");
    const QString unreadable = unreadableNotice();
    endRun();
    // As with erasing, a finish with 0 is a failure and the reason is asked of the drive; 100, for
    // example, leads to the success message.
    if (static_cast<int>(percent) == 0) {
        const char* error = m_Discora ? m_Discora->getErroInf() : nullptr;
        warn(parentWindow(), text("LV_D_TP_BURN_FAILED"), QString::fromUtf8(error ? error : ""));
        stopTask();
    } else {
        announceSuccess(text("LV_D_TP_DVD_CREATE_SUCCESS"), unreadable);
    }
}

// The common ending of a burn and an ISO run. It stops the task, brings back the output page with
// Done on it and empties the bars for the next run. Callers fetch what they need from the task
// beforehand.
void DVDCreatorControl::endRun()
{
    m_prgISOCreator->setValue(100);
    closeWindow();
    stopTask();
    m_bRuning = false;
    m_progressView->hide();
    m_DVDBurnView->show();
    m_completeBtn->show();
    m_prgDVDCreator->setValue(0);
    m_prgISOCreator->setValue(0);
}

// The value is a percentage with the progress code and a result code with the finished one, so it
// must not be read before the code is known. A result that is neither success nor failure ends the
// run without a message.
void DVDCreatorControl::isoCreatorControl(int code, double value)
{
    if (code == PRESSORA_ACTION_PROGRESS) {
        m_prgISOCreator->setValue(static_cast<int>(value));
        return;
    }
    if (code != PRESSORA_ACTION_FINISHED)
        return;
    const QString unreadable = unreadableNotice();
    // Taken, as the names above, before the task stops.
    const std::string reason = m_createTaskImp ? m_createTaskImp->isoFailureReason() : std::string();
    endRun();
    m_prgSlideShow->setValue(0);
    const int result = static_cast<int>(value);
    if (result == PRESSORA_SUCCESS)
        announceSuccess(text("LV_D_TP_ISO_CREATE_SUCCESS"), unreadable, [this](int) { closeSuccessSheet(1); });
    else if (result == PRESSORA_FAILURE)
        warn(parentWindow(), text("LV_C_ERROR"), withReason(text("LV_D_TP_ISO_CREATE_FAILED"), reason));
}

QString DVDCreatorControl::unreadableNotice() const
{
    if (!m_createTaskImp)
        return QString();
    return lvexport::unreadableNotice(m_createTaskImp->unreadMedia());
}

// With unread media the run still counts as done, but the notice is added to the message and the
// title becomes a warning. The completion is moved into the one sheet that is shown, so it must
// not be used afterwards.
void DVDCreatorControl::announceSuccess(const QString& message, const QString& unreadable, OVSheetCompletion done)
{
    if (unreadable.isEmpty()) {
        OVBeginAlertSheet(parentWindow(), text("LV_C_SUCCESS"), message, {text("LV_C_OK")}, std::move(done))
            ->setIcon(QMessageBox::Information);
        return;
    }
    OVBeginAlertSheet(parentWindow(), text("LV_C_WARNING"), message + unreadable, {text("LV_C_OK")}, std::move(done));
}

// Runs when the success message is closed and opens the output folder in the system's file
// manager. Context 0 stands for the DVD folder and 1 for the ISO image.
void DVDCreatorControl::closeSuccessSheet(int context)
{
    const QString folder = folderOf(context == 0 ? m_dvdFolderPathBtn : m_isoPathBtn);
    OVOpenURL(QUrl::fromLocalFile(folder));
}
