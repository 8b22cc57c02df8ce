// The DVD wizard's life: made on the shell's thread, finished on the main thread;
// the designer's title forwarders; closing the wizard and stopping its task.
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

DVDCreatorControl::DVDCreatorControl(CLVSlideshowManager* project, QObject* parent)
    : QObject(parent), m_slideShowManager(project)
{
    m_DVDMenuZORInfo = std::make_unique<DVDMenuZORInfo>(project);
    m_createTaskImp = std::make_unique<COVCreateTaskImp>(&DVDCreatorControl::taskCallBack, this, nullptr);
    m_createTaskImp->setLVSlideshowManager(project);
    m_createTaskImp->setAuthorType(OV_AUTHOR_BURN);
    m_Discora = m_createTaskImp->getBurnerInstance();
}

DVDCreatorControl::~DVDCreatorControl()
{
    // The task first: it stops and joins everything that reads the project
    // and the designer.
    m_createTaskImp.reset();
    m_lvThumbnail.reset();
    m_menuControl.reset();
    delete m_DVDCreatorWindow.data();
    m_DVDMenuZORInfo.reset();
}

void DVDCreatorControl::queueMainThreadStep()
{
    if (m_mainStepQueued)
        return;
    m_mainStepQueued = true;
    OVPerformOnMainThread(this, [this] {
        if (!m_menuControl)
            mainThreedEx();
    });
}

void DVDCreatorControl::mainThreedEx()
{
    m_mainStepQueued = true;
    m_menuParam.videoInfo = m_DVDMenuZORInfo.get();
    m_menuParam.inOwnWindow = false;
    m_menuParam.viewSize = COVSizeEx();
    m_menuControl = std::make_unique<COVMenuControl>(&m_menuParam);
    m_menuControl->SetMenuSizeProc(&dvdMenuControlCallback, 0, this);
    m_createTaskImp->setMenuControl(m_menuControl.get());
    buildWidgets();
    awake();
}

// ---- the forwarders ----

void DVDCreatorControl::addZORObject(int count)
{
    if (!m_menuControl || !m_slideShowManager)
        return;
    const int total = m_slideShowManager->getCount();
    for (int i = total - count; i < total; ++i)
        m_menuControl->addObject(i);
}

void DVDCreatorControl::deleteZORObject(int index)
{
    if (m_menuControl)
        m_menuControl->deleteObject(index);
}

void DVDCreatorControl::deleteZORObject(int first, int last)
{
    if (m_menuControl)
        m_menuControl->deleteObjects(first, last);
}

void DVDCreatorControl::updateZORTitle(const char* name, int index)
{
    if (m_menuControl)
        m_menuControl->updateVideoTitle(name, index);
}

void DVDCreatorControl::resetMenuTempLate()
{
    if (m_menuControl)
        m_menuControl->resetTempLate();
}

void DVDCreatorControl::setZORManager(CLVSlideshowManager* manager)
{
    m_slideShowManager = manager;
    m_DVDMenuZORInfo->setZORManager(manager);
}

// ---- closing ----

QWidget* DVDCreatorControl::parentWindow() const
{
    return m_mainWindow ? m_mainWindow.data() : m_DVDCreatorWindow.data();
}

void DVDCreatorControl::closeWindow()
{
    m_bNeedShowNoEraseWaring = false;
    m_bHaveLoadMainView = false;
    m_shown = false;
    holdDriveForBurnPage();
    if (m_DVDCreatorWindow && m_DVDCreatorWindow->isVisible())
        m_DVDCreatorWindow->done(QDialog::Rejected);
    performAction();
}

void DVDCreatorControl::performAction()
{
    OVPerformOnMainThread(this, [this] {
        if (m_target && m_action)
            m_action(this);
    });
}

void DVDCreatorControl::windowClose()
{
    const bool running = m_bRuning;
    closeWindow();
    if (running)
        stopTask();
}

void DVDCreatorControl::cancel()
{
    m_completeBtn->show();
    stopTask();
    closeWindow();
}

void DVDCreatorControl::stopTask()
{
    if (m_stopTask)
        m_stopTask();
    else
        m_createTaskImp->stopTask();
}

bool DVDCreatorControl::startTask()
{
    ++m_runId;
    return m_startTask ? m_startTask() : m_createTaskImp->StartTask();
}

void DVDCreatorControl::warn(QWidget* window, const QString& title, const QString& message)
{
    OVBeginAlertSheet(window, title, message, {text("LV_C_OK")});
}

QString DVDCreatorControl::folderOf(const QPushButton* button) const
{
    QString folder = button->text();
    if (folder == QString::fromUtf8(CLVSlideshowManager::getAppOutPutDirectorySimple()))
        folder = QString::fromUtf8(CLVSlideshowManager::getAppOutPutDirectory());
    return folder;
}
