// The drive: the list of drives, the hold on the chosen one while the burn settings show, and erasing a disc.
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

// Fills the drive box from the device list, takes or releases the drive as the wizard's page and
// output kind change, and leads a rewritable disc through question, progress and result. Box rows
// match the device indexes, so a row goes straight to setDevice. An erase runs from
// beginEraseAlert through OKEraseBtn to showEraseProgressWnd, and its reports come back through
// statusChangeNotification to eraseDVDControl, which closes the progress sheet.
void DVDCreatorControl::initBurnDeviceInfo()
{
    m_cmbFileRatio->setCurrentIndex(m_menuControl->getPixAspect());
    m_cmbBurnTo->clear();
    const int drives = m_Discora ? m_Discora->getDevicesCount() : 0;
    for (int i = 0; i < drives; ++i)
        m_cmbBurnTo->addItem(QString::fromUtf8(m_Discora->getDeviceName(i)));
    if (drives > 0) {
        // Held only once the burn settings show (holdDriveForBurnPage).
        m_cmbBurnTo->setCurrentIndex(0);
    } else {
        m_cmbBurnTo->addItem(QStringLiteral("No Available Burner"));
        m_cmbBurnTo->setCurrentIndex(0);
        COVObject::LogMessage(OV_LOG_ERROR, "No Available Burner\n");
    }
}

// updateWindowForPagerIndex and showKind both call this once the new page or kind is stored, so
// one page change can run it twice. A drive that is already selected is left alone.
void DVDCreatorControl::holdDriveForBurnPage()
{
    if (!m_Discora)
        return;
    // The burn settings, and the progress of the burn they start.
    const bool needed = m_shown && m_outputKind == 0 && (m_page == 1 || m_page == 2);
    const int row = m_cmbBurnTo ? m_cmbBurnTo->currentIndex() : -1;
    // With no drives the box still shows a placeholder in row 0. The check against the device
    // count then fails, as 0 is not below 0, and setDevice is not called for it.
    if (!needed)
        m_Discora->releaseDevice();
    else if (m_Discora->getSelectedDeviceIndex() < 0 && row >= 0 && row < m_Discora->getDevicesCount())
        m_Discora->setDevice(row);
}

void DVDCreatorControl::beginEraseAlert()
{
    OVBeginSheet(m_wndEraseWaring);
}

void DVDCreatorControl::cancelEraseBtn()
{
    m_wndEraseWaring->done(QDialog::Rejected);
}

void DVDCreatorControl::OKEraseBtn()
{
    m_wndEraseWaring->done(QDialog::Accepted);
    m_prgEraseDisc->setValue(0);
    OVPerformOnMainThread(this, [this] { showEraseProgressWnd(); });
}

void DVDCreatorControl::showEraseProgressWnd()
{
    OVBeginSheet(m_wndEraseProgress);
    // Refused at once: ended as a failed erase, not left waiting for an end.
    if (!m_Discora || m_Discora->startErase() < 0)
        eraseDVDControl(DISCORA_FINISHED, 0);
}

void DVDCreatorControl::showNoEraseWaring()
{
    warn(parentWindow(), text("LV_C_WARNING"), m_errBurnDisc);
}

// The meaning of percent depends on the code. With DISCORA_PROGRESS it is the bar's value; with
// DISCORA_FINISHED it is the verdict, where 0 means failure and 100, say, means success.
// showEraseProgressWnd relies on this when it passes 0 for a refused start.
void DVDCreatorControl::eraseDVDControl(int code, double percent)
{
    m_bRuning = false;
    if (code == DISCORA_PROGRESS) {
        m_prgEraseDisc->setValue(static_cast<int>(percent));
        return;
    }
    if (code != DISCORA_FINISHED)
        return;
    m_bNeedShowEraseAlert = false;
    m_wndEraseProgress->done(QDialog::Accepted);
    m_createTaskImp->setIsNeedBurnDVD(true);
    m_completeBtn->show();
    if (static_cast<int>(percent) == 0) {
        const char* error = m_Discora ? m_Discora->getErroInf() : nullptr;
        warn(parentWindow(), text("LV_D_TP_ERASE_FAILED"), QString::fromUtf8(error ? error : ""));
    } else {
        warn(m_DVDCreatorWindow, text("LV_D_TP_ERASE_SUCCESS"), QString());
    }
}
