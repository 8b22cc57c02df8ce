// Showing the wizard and moving between its pages; the output settings as the user changes them.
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

#include <QApplication>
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

// Opens the wizard as a sheet on the given window, switches its three pages and carries each
// setting from the widgets to the create task. The first opening builds everything through
// mainThreedEx, and later ones reuse it. Page changes go through updateWindowForPagerIndex and
// kind changes through showKind; both store the new state first and then let holdDriveForBurnPage
// decide about the drive. The boxes and path buttons hold the shown values, and small handlers
// copy them to m_createTaskImp. The usage line is worked out again whenever the disc type or the
// slideshow changes.
void DVDCreatorControl::loadDVDCreatorView(CLVSlideshowManager*, QWidget* window)
{
    if (!m_menuControl) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        mainThreedEx();
        QApplication::restoreOverrideCursor();
    }
    m_mainWindow = window;
    m_shown = true;
    // Reparenting hides a widget and resets its window flags, so it is done only when the parent
    // really changes, with Qt::Dialog given again to keep the sheet a window.
    if (m_DVDCreatorWindow->parentWidget() != window)
        m_DVDCreatorWindow->setParent(window, Qt::Dialog);
    initShowView();
    if (QWidget* designer = m_menuControl->GetMenuView()) {
        designer->hide();
        designer->show();
    }
    m_menuControl->UpDateViewFace();
    updateWindowForPagerIndex(0);
    // Placed after the page change, which sets the geometry itself and would move the window
    // again. A parent 200 pixels wider than the first page puts the left edge 100 pixels in from
    // its own.
    if (window) {
        const QRect w = window->geometry();
        m_DVDCreatorWindow->move(w.x() + (w.width() - kPageSize[0].width()) / 2, w.y() + 20);
    }
    OVBeginSheet(m_DVDCreatorWindow, [this](int) { closeWindow(); });
}

void DVDCreatorControl::initShowView()
{
    m_outputKind = 0;
    m_createTaskImp->setAuthorType(OV_AUTHOR_BURN);
    m_isoCreatorLabel->setText(QStringLiteral("Burning  DVD:"));
    m_isoCreatorLabel->show();
    refreshTotalSize();
}

void DVDCreatorControl::resetWindow()
{
    if (m_DVDCreatorWindow)
        updateWindowForPagerIndex(0);
}

void DVDCreatorControl::updateWindowForPagerIndex(int page)
{
    if (!m_DVDCreatorWindow || page < 0 || page > 2)
        return;
    // Stored before anything below runs, because holdDriveForBurnPage reads it, also when called
    // through showKind. Page 0 gives the drive back; pages 1 and 2 may hold it.
    m_page = page;
    const QSize size = kPageSize[page];
    const QRect old = m_DVDCreatorWindow->geometry();
    // The top edge and the horizontal centre stay in place.
    m_DVDCreatorWindow->setGeometry(old.x() - (size.width() - old.width()) / 2, old.y(), size.width(),
                                    size.height());
    // The size set before this page is still fixed and limits what setGeometry can do, so the new
    // size takes full effect here. The position set above stays: a page 200 pixels wider has moved
    // its left edge 100 to the left.
    m_DVDCreatorWindow->setFixedSize(size);
    for (QWidget* p : {m_mainView, m_DVDBurnView, m_progressView})
        p->setGeometry(0, 0, size.width(), size.height());
    if (page == 0) {
        m_DVDBurnView->hide();
        m_progressView->hide();
        m_mainView->show();
        m_nextBtn->setGeometry(size.width() - 110, size.height() - 44, 96, 30);
        m_thumbnailBtn->setGeometry(14, size.height() - 44, 160, 30);
        m_completeBtn->setGeometry(m_nextBtn->x() - 7 - 96, m_nextBtn->y(), 96, 30);
        m_needBurnDVD = true;
        // While this is false initDiscInfo returns at once, so the disc is not examined from the
        // designer page. Page 1 sets it, and page 2 leaves it set for the run.
        m_bHaveLoadMainView = false;
        showKind(0);
    } else if (page == 1) {
        m_mainView->hide();
        m_progressView->hide();
        m_DVDBurnView->show();
        m_bHaveLoadMainView = true;
        m_cmbFileRatio->setCurrentIndex(m_menuControl->getPixAspect());
        // Entering page 0 or 1 puts the kind back to burning. Page 2 must not do so, since the run
        // it shows still depends on the chosen kind.
        showKind(0);
        // Forces the layout to place its widgets now. Without it the Previous button could still
        // have an old position, and Done, which is placed by hand to its left, would land in the
        // wrong spot.
        m_DVDBurnView->layout()->activate();
        const QRect previous(m_btnPrevous->mapTo(m_DVDCreatorWindow.data(), QPoint()), m_btnPrevous->size());
        m_completeBtn->setGeometry(previous.x() - kCompleteGap - kCompleteWidth, previous.y(), kCompleteWidth,
                                   previous.height());
    } else {
        m_completeBtn->hide();
        m_DVDBurnView->hide();
        m_mainView->hide();
        m_progressView->show();
    }
    // Done is a child of the sheet and was created before the output and progress pages, so they
    // lie above it and would cover it.
    m_completeBtn->raise();
    // Return does what the page's own way on does: Next on the designer, OK on the output page.
    if (page == 0)
        m_nextBtn->setDefault(true);
    else if (page == 1)
        m_btnOk->setDefault(true);
    // The keys stay in sight: a focus left on the page just hidden moves to the new page's first control.
    QWidget* first = page == 0 ? static_cast<QWidget*>(m_nextBtn) : page == 1 ? m_dvdSetBtn : m_progressCancel;
    if (QWidget* focus = m_DVDCreatorWindow->focusWidget(); first && (!focus || !focus->isVisible()))
        first->setFocus(Qt::OtherFocusReason);
    holdDriveForBurnPage();
}

void DVDCreatorControl::initProgress()
{
    for (QProgressBar* b : {m_prgMenu, m_prgSlideShow, m_prgISOCreator, m_prgDVDCreator})
        b->setValue(0);
}

void DVDCreatorControl::showKind(int kind)
{
    m_outputKind = kind;
    initProgress();
    m_dvdSetView->setVisible(kind == 0);
    m_dvdFolderView->setVisible(kind == 1);
    m_isoSetView->setVisible(kind == 2);
    // The three buttons are checkable but share no exclusive group, so exactly one is kept checked
    // here. Clicking the checked button unchecks it first, and this line checks it again.
    m_dvdSetBtn->setChecked(kind == 0);
    m_dvdFolderBtn->setChecked(kind == 1);
    m_isoSetBtn->setChecked(kind == 2);
    m_isoCreatorLabel->setVisible(kind != 1);
    m_prgISOCreator->setVisible(kind != 1);
    if (kind == 0) {
        m_isoCreatorLabel->setText(QStringLiteral("Burning  DVD:"));
        m_needBurnDVD = true;
        m_createTaskImp->setAuthorType(OV_AUTHOR_BURN);
    } else if (kind == 1) {
        // The folder kind clears both flags, which tells authorDVDControl that authoring is the
        // last step. For the other kinds at least one stays set, and the run goes on to a burn or
        // an image.
        m_needBurnDVD = false;
        m_needCreateISO = false;
        m_createTaskImp->setSavePath(m_dvdFolderPathBtn->text());
        m_createTaskImp->setAuthorType(OV_AUTHOR_FOLDER);
    } else {
        m_isoCreatorLabel->setText(QStringLiteral("ISO  Creating:"));
        m_needCreateISO = true;
        m_createTaskImp->setSavePath(m_isoPathBtn->text());
        m_createTaskImp->setAuthorType(OV_AUTHOR_ISO);
    }
    holdDriveForBurnPage();
}

void DVDCreatorControl::dvdSetting()
{
    showKind(0);
}

void DVDCreatorControl::dvdFolder()
{
    showKind(1);
}

void DVDCreatorControl::isoSetting()
{
    showKind(2);
}

void DVDCreatorControl::dvdFolderPath()
{
    chooseFolder(false);
}

void DVDCreatorControl::isoPath()
{
    chooseFolder(true);
}

void DVDCreatorControl::chooseFolder(bool iso)
{
    QPushButton* button = iso ? m_isoPathBtn : m_dvdFolderPathBtn;
    auto* panel = new QFileDialog(m_DVDCreatorWindow, spoken("LV_D_SAVE_TO"), folderOf(button));
    panel->setObjectName(QStringLiteral("DVDFolderPanel"));
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The panel deletes itself on closing, so the completion goes through a guarded pointer and
    // gives up if the panel is already gone. A cancelled or empty choice leaves the button, the
    // task and the stored default unchanged.
    QPointer<QFileDialog> guard = panel;
    OVBeginSheet(panel, [this, guard, button, iso](int result) {
        if (!guard || result != QDialog::Accepted || guard->selectedFiles().isEmpty())
            return;
        const QString path = guard->selectedFiles().first();
        // The button's text is where the path is kept: showKind reads it back for the task, and
        // folderOf takes the folder from it.
        button->setText(path);
        m_createTaskImp->setSavePath(path);
        LVUserDefaultSetValue(iso ? "lv_outiso_path" : "lv_outdvdfolder_path", path.toUtf8().constData(),
                              nullptr);
    });
}

void DVDCreatorControl::takeShownSettings()
{
    // The boxes tell the task only when the user picks a row; the rows they
    // show from the start count as much.
    zorLanguageCmb();
    TvStandardCmb();
    if (m_cmbFileRatio->currentIndex() != m_createTaskImp->getFilmRatioIndex())
        filmRatioCmb();
}

void DVDCreatorControl::zorLanguageCmb()
{
    m_createTaskImp->setLanguageItem(m_cmbZORLanguage->currentIndex());
}

void DVDCreatorControl::TvStandardCmb()
{
    m_createTaskImp->setTVStandIndex(m_cmbTVStandard->currentIndex());
}

void DVDCreatorControl::filmRatioCmb()
{
    m_createTaskImp->setFilmRatioIndex(m_cmbFileRatio->currentIndex());
}

void DVDCreatorControl::questionMarkClicked()
{
    QPointer<QMenu> menu = m_TVStandardsInf;
    // popup returns at once, so the closing is caught by a signal. The connection removes itself
    // after firing; otherwise each opening would add one more call.
    connect(menu, &QMenu::aboutToHide, this, [this] { TvStandardCmb(); }, Qt::SingleShotConnection);
    menu->popup(m_helpBtn->mapToGlobal(QPoint(0, m_helpBtn->height())));
}

void DVDCreatorControl::setCountryTVStandard(int country)
{
    setTVStandard(COVDVDTVStandard::GetInstance()->getTVStandardNorm(country));
}

void DVDCreatorControl::setTVStandard(int norm)
{
    // Rows follow the order in which the box is filled, NTSC in row 0 and PAL in row 1. A norm
    // other than PAL falls to NTSC.
    m_cmbTVStandard->setCurrentIndex(norm == OV_NORM_PAL ? 1 : 0);
}

void DVDCreatorControl::changeDiscType()
{
    const bool big = m_btnDVDType->currentIndex() == 1;
    m_sldDVDTotalSize->setMaxValue(big ? k85Max : k47Max);
    m_sldDVDTotalSize->setWarningValue(big ? k85Warning : k47Warning);
    m_sldDVDTotalSize->setCriticalValue(big ? k85Critical : k47Critical);
    refreshTotalSize();
}

void DVDCreatorControl::changeThumbnailBtn()
{
    if (!m_slideShowManager)
        return;
    // Assigning a new control destroys the one from an earlier click.
    m_lvThumbnail = std::make_unique<LVThumbnailSetControl>(m_slideShowManager);
    m_lvThumbnail->setTarget(this);
    m_lvThumbnail->setAction([this](QObject*) { updateThumbnailView(); });
    m_lvThumbnail->showWindow(m_DVDCreatorWindow);
}

void DVDCreatorControl::updateThumbnailView()
{
    if (m_target && m_thumbnailAction)
        m_thumbnailAction(this);
    if (!m_menuControl)
        return;
    m_menuControl->UpDateViewFace();
    if (QWidget* view = m_menuControl->GetMenuView())
        view->update();
}

void DVDCreatorControl::dataSourceDidChange()
{
    refreshTotalSize();
}

void DVDCreatorControl::refreshTotalSize()
{
    if (!m_sldDVDTotalSize)
        return;
    // Titles plus menu, the same sum that initDiscInfo compares with the free space of a blank
    // disc.
    int64_t used = m_slideShowManager ? m_slideShowManager->getCreateDVDFileSize() : 0;
    if (m_menuControl)
        used += static_cast<int64_t>(m_menuControl->getMenuSize());
    m_sldDVDTotalSize->setDoubleValue(static_cast<double>(used));
    const char* total = m_btnDVDType->currentIndex() == 1 ? ")/Total Storage(8.5G)" : ")/Total Storage(4.7G)";
    m_lbDVDTotalSize->setText(text("Used Storage(") + formatFileSize(used) + text(total));
}

QString DVDCreatorControl::formatFileSize(int64_t bytes)
{
    // The first division drops the part below a full kilobyte, the second keeps its fraction.
    // 1,572,864 bytes give 1536 and then 1.5M; 1023 bytes give 0.0M.
    const int64_t kb = bytes / 1024;
    return QString::number(static_cast<double>(kb) / 1024.0, 'f', 1) + QLatin1Char('M');
}
