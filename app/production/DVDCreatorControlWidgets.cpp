// The wizard's widgets: the three pages and the erase sheets, built once on the main thread, and their first values.
#include "DVDCreatorControl.h"
#include "DVDCreatorParts.h"

#include <LVContrast.h>
#include <LVFocusRing.h>
#include <LVProgressBar.h>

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

namespace {

// Builds the wizard's window, its three pages and the two erase sheets, connects each control to
// its handler and then gives the widgets their first values. buildWidgets needs an existing
// m_menuControl, whose designer view goes into the first page, and it must run before awake, which
// fills what was built. Nothing is shown here: awake hides the pages, and
// updateWindowForPagerIndex later shows one at a time. Qt's parent tree owns the widgets, so the
// members merely point to them. The row order given to the boxes is a contract with the handlers
// that read their indexes.
QPushButton* kindButton(const QString& title, QWidget* parent, const char* name)
{
    auto* b = new QPushButton(title, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(title);
    b->setCheckable(true);
    return b;
}

// Gives the run's bars and the erase bar the same range of 0 to 100, so the handlers can pass a
// percentage on unchanged.
QProgressBar* bar(QWidget* parent, const char* name)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(0, 100);
    b->setValue(0);
    LVMakeProgressTitleReadable(b);
    return b;
}

} // namespace

void DVDCreatorControl::buildWidgets()
{
    // Created without a parent; loadDVDCreatorView attaches it to the window it is opened on.
    auto* sheet = new QDialog;
    m_DVDCreatorWindow = sheet;
    sheet->setObjectName(QStringLiteral("DVDCreatorSheet"));
    sheet->setWindowTitle(text("LV_D_TITLE"));
    // Only the wizard's own labels on its dark pages are grey: a style sheet
    // reaches every widget below the window, the alerts and panels opened
    // over it included, which must keep their own look.
    sheet->setStyleSheet(QStringLiteral("QDialog#DVDCreatorSheet { background: rgb(51,51,51); }"
                                        "QLabel[dvdPageText=\"true\"] { color: rgb(200,200,200); }"));
    // Escape and the title bar's close button both reject a dialog, so they take the same way out
    // as Done.
    connect(sheet, &QDialog::rejected, this, [this] { windowClose(); });

    // The pages come first because the loops below search the finished sheet for labels and
    // buttons. A widget added after them would miss the grey text and the focus ring.
    buildMenuPage(sheet);
    buildOutputPage(sheet);
    buildProgressPage(sheet);
    m_TVStandardsInf = new QMenu(sheet);
    named(m_TVStandardsInf, "DVDCountryMenu", spoken("LV_D_TV_STANDARD_BY_COUNTRY"));

    // Built before the label loop, so their labels are found too; the window test there is what
    // leaves them out.
    buildEraseSheets(sheet);

    // The erase sheets are windows of their own, light like every sheet.
    for (QLabel* label : sheet->findChildren<QLabel*>())
        if (label->window() == sheet)
            label->setProperty("dvdPageText", true);
    // The style's own focus is faint on the dark pages: the shared ring goes round the wizard's buttons and boxes.
    QWidget* designer = m_menuControl->GetMenuView();
    // Widgets inside the designer are left alone, and so are those that already carry the ring's
    // property, which keeps a second ring off them. The window test excludes the buttons of the
    // erase sheets.
    for (QWidget* b : sheet->findChildren<QWidget*>())
        if ((qobject_cast<QAbstractButton*>(b) || qobject_cast<QComboBox*>(b)) && b->window() == sheet &&
            !(designer && designer->isAncestorOf(b)) && !b->property("lvShowsFocusRing").toBool())
            LVShowFocusRing(b, b);
}

// Page 0: the designer with Next; Done stands on the sheet itself.
void DVDCreatorControl::buildMenuPage(QDialog* sheet)
{
    m_mainView = new QWidget(sheet);
    m_mainView->setObjectName(QStringLiteral("DVDMenuPage"));
    QWidget* designer = m_menuControl->GetMenuView();
    // The designer view can be null, and the page is then built with its buttons alone. When
    // present it sits in the top left corner, and m_DVDMenuZORInfo is told which view to use.
    if (designer) {
        designer->setParent(m_mainView);
        designer->move(0, 0);
        m_DVDMenuZORInfo->setThumbnailView(designer);
    }
    m_nextBtn = new QPushButton(text("LV_D_NEXT"), m_mainView);
    named(m_nextBtn, "DVDNextButton", spoken("LV_D_NEXT"));
    connect(m_nextBtn, &QPushButton::clicked, this, [this] { next(); });
    m_thumbnailBtn = new QPushButton(text("LV_D_CHANGE_THUMBNAIL"), m_mainView);
    named(m_thumbnailBtn, "DVDThumbnailButton", spoken("LV_D_CHANGE_THUMBNAIL"));
    connect(m_thumbnailBtn, &QPushButton::clicked, this, [this] { changeThumbnailBtn(); });
    // Its parent is the sheet, not the page, because Done appears on the first two pages.
    // updateWindowForPagerIndex moves it for each and hides it on the progress page.
    m_completeBtn = new QPushButton(text("LV_D_COMPLETE"), sheet);
    named(m_completeBtn, "DVDCompleteButton", spoken("LV_D_COMPLETE"));
    connect(m_completeBtn, &QPushButton::clicked, this, [this] { windowClose(); });
}

// Page 1: the output kind, the settings of each kind, the settings they share, the disc usage and the buttons.
void DVDCreatorControl::buildOutputPage(QDialog* sheet)
{
    m_DVDBurnView = new QWidget(sheet);
    m_DVDBurnView->setObjectName(QStringLiteral("DVDOutputPage"));
    auto* out = new QVBoxLayout(m_DVDBurnView);
    // The order of these calls is the order from top to bottom. The three settings builders only
    // create their views, and the loop below adds them to the layout, so they must have run before
    // it.
    buildKindButtons(out);
    buildBurnSettings();
    buildFolderSettings();
    buildIsoSettings();
    for (QWidget* v : {m_dvdSetView, m_dvdFolderView, m_isoSetView}) {
        // The grey title keeps its hue and reads on the face; the keyboard's button shows it.
        v->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid rgb(110,110,110);"
                                        " background: rgb(64,64,64); color: %1; padding: 3px; }"
                                        "QPushButton:focus { border-color: %2; }")
                             .arg(readableOn(QColor(155, 155, 155), QColor(64, 64, 64)).name(),
                                  LVFocusRingColour().name()));
        // All three views share this place. showKind leaves one visible, and a hidden widget takes
        // no room in a layout, so the settings below close up under it.
        out->addWidget(v);
    }

    buildCommonSettings(out);
    // Range and warning levels are set in awake for the smaller disc and in changeDiscType when
    // the user picks another.
    m_sldDVDTotalSize = new ZKLevelIndicator(m_DVDBurnView);
    m_sldDVDTotalSize->setFixedHeight(14);
    m_lbDVDTotalSize = new QLabel(m_DVDBurnView);
    m_lbDVDTotalSize->setObjectName(QStringLiteral("DVDTotalSize"));
    out->addWidget(m_sldDVDTotalSize);
    out->addWidget(m_lbDVDTotalSize);
    // Takes up the spare height, so the settings stay at the top and the buttons at the bottom
    // edge.
    out->addStretch(1);
    buildOutputButtons(out);
}

// The three output kinds: burn a disc, write a DVD folder, write an ISO image.
void DVDCreatorControl::buildKindButtons(QVBoxLayout* out)
{
    auto* kinds = new QHBoxLayout;
    m_dvdSetBtn = kindButton(text("LV_D_KIND_BURN"), m_DVDBurnView, "DVDBurnKindButton");
    m_dvdFolderBtn = kindButton(text("LV_D_KIND_FOLDER"), m_DVDBurnView, "DVDFolderKindButton");
    m_isoSetBtn = kindButton(text("LV_D_KIND_ISO"), m_DVDBurnView, "DVDIsoKindButton");
    // Each handler ends in showKind, which sets the checked state of all three buttons. A fourth
    // kind would need its button, its view and its branch there.
    connect(m_dvdSetBtn, &QPushButton::clicked, this, [this] { dvdSetting(); });
    connect(m_dvdFolderBtn, &QPushButton::clicked, this, [this] { dvdFolder(); });
    connect(m_isoSetBtn, &QPushButton::clicked, this, [this] { isoSetting(); });
    kinds->addWidget(m_dvdSetBtn);
    kinds->addWidget(m_dvdFolderBtn);
    kinds->addWidget(m_isoSetBtn);
    out->addLayout(kinds);
}

// A burn: disc name, drive and disc type.
void DVDCreatorControl::buildBurnSettings()
{
    m_dvdSetView = new QWidget(m_DVDBurnView);
    auto* burnGrid = new QGridLayout(m_dvdSetView);
    m_dvdDiscFileNameText = new QLineEdit(m_dvdSetView);
    named(m_dvdDiscFileNameText, "DVDDiscName", spoken("LV_D_DISC_NAME"));
    m_cmbBurnTo = new QComboBox(m_dvdSetView);
    named(m_cmbBurnTo, "DVDDriveBox", spoken("LV_D_BURN_TO"));
    // activated is sent for a choice by the user and not for setCurrentIndex, so filling the box
    // does not take a drive. The count test skips the placeholder row: with no drives, 0 > 0 is
    // false.
    connect(m_cmbBurnTo, &QComboBox::activated, this, [this](int row) {
        if (m_Discora && m_Discora->getDevicesCount() > row)
            m_Discora->setDevice(row);
    });
    m_btnDVDType = new QComboBox(m_dvdSetView);
    named(m_btnDVDType, "DVDDiscTypeBox", spoken("LV_D_DISC_TYPE"));
    // changeDiscType and refreshTotalSize read row 1 as the 8.5G disc, so the order must stay.
    m_btnDVDType->addItems({QStringLiteral("DVD 4.7G"), QStringLiteral("DVD 8.5G")});
    connect(m_btnDVDType, &QComboBox::activated, this, [this] { changeDiscType(); });
    burnGrid->addWidget(new QLabel(text("LV_D_DISC_NAME"), m_dvdSetView), 0, 0);
    burnGrid->addWidget(m_dvdDiscFileNameText, 0, 1);
    burnGrid->addWidget(new QLabel(text("LV_D_BURN_TO"), m_dvdSetView), 1, 0);
    burnGrid->addWidget(m_cmbBurnTo, 1, 1);
    burnGrid->addWidget(new QLabel(text("LV_D_DISC_TYPE"), m_dvdSetView), 2, 0);
    burnGrid->addWidget(m_btnDVDType, 2, 1);
}

// A DVD folder: where it goes.
void DVDCreatorControl::buildFolderSettings()
{
    m_dvdFolderView = new QWidget(m_DVDBurnView);
    auto* folderGrid = new QGridLayout(m_dvdFolderView);
    // Has no caption yet: awake puts the stored or default folder on it, and from then on its text
    // is the path itself.
    m_dvdFolderPathBtn = new QPushButton(m_dvdFolderView);
    named(m_dvdFolderPathBtn, "DVDFolderPathButton", spoken("LV_D_SAVE_TO"));
    connect(m_dvdFolderPathBtn, &QPushButton::clicked, this, [this] { dvdFolderPath(); });
    folderGrid->addWidget(new QLabel(text("LV_D_SAVE_TO"), m_dvdFolderView), 0, 0);
    folderGrid->addWidget(m_dvdFolderPathBtn, 0, 1);
}

// An ISO image: its name and where it goes.
void DVDCreatorControl::buildIsoSettings()
{
    m_isoSetView = new QWidget(m_DVDBurnView);
    auto* isoGrid = new QGridLayout(m_isoSetView);
    // Takes the name without its extension. replaceQuestion looks for the name with .iso added, so
    // My_DVD stands for My_DVD.iso.
    m_isoFileNameText = new QLineEdit(m_isoSetView);
    named(m_isoFileNameText, "DVDIsoName", spoken("LV_D_ISO_NAME"));
    // Works like the folder kind's button but with a path and a stored default of its own, so the
    // two kinds can save to different places.
    m_isoPathBtn = new QPushButton(m_isoSetView);
    named(m_isoPathBtn, "DVDIsoPathButton", spoken("LV_D_SAVE_TO"));
    connect(m_isoPathBtn, &QPushButton::clicked, this, [this] { isoPath(); });
    isoGrid->addWidget(new QLabel(text("LV_D_ISO_NAME"), m_isoSetView), 0, 0);
    isoGrid->addWidget(m_isoFileNameText, 0, 1);
    isoGrid->addWidget(new QLabel(text("LV_D_SAVE_TO"), m_isoSetView), 1, 0);
    isoGrid->addWidget(m_isoPathBtn, 1, 1);
}

// What every kind shares: language, TV standard, aspect and audio.
void DVDCreatorControl::buildCommonSettings(QVBoxLayout* out)
{
    auto* common = new QGridLayout;
    m_cmbZORLanguage = new QComboBox(m_DVDBurnView);
    named(m_cmbZORLanguage, "DVDLanguageBox", spoken("LV_D_LANGUAGE"));
    connect(m_cmbZORLanguage, &QComboBox::activated, this, [this] { zorLanguageCmb(); });
    m_cmbTVStandard = new QComboBox(m_DVDBurnView);
    named(m_cmbTVStandard, "DVDTVStandardBox", spoken("LV_D_TV_STANDARD"));
    // setTVStandard selects row 1 for PAL and row 0 otherwise, and TvStandardCmb passes the row on
    // as the index, so the order must not change.
    m_cmbTVStandard->addItems({QStringLiteral("NTSC"), QStringLiteral("PAL")});
    connect(m_cmbTVStandard, &QComboBox::activated, this, [this] { TvStandardCmb(); });
    m_helpBtn = new QToolButton(m_DVDBurnView);
    named(m_helpBtn, "DVDTVStandardHelp", spoken("LV_D_TV_STANDARD_BY_COUNTRY"));
    m_helpBtn->setToolTip(text("LV_D_TV_STANDARD_BY_COUNTRY"));
    m_helpBtn->setText(QStringLiteral("?"));
    // Opens the country menu. A country picked there sets the box beside the button through
    // setCountryTVStandard.
    connect(m_helpBtn, &QToolButton::clicked, this, [this] { questionMarkClicked(); });
    m_cmbFileRatio = new QComboBox(m_DVDBurnView);
    named(m_cmbFileRatio, "DVDAspectBox", spoken("LV_D_ASPECT"));
    // The row itself is the value handed to the task and is set from the menu's getPixAspect, so
    // 4:3 must stay row 0 and 16:9 row 1.
    m_cmbFileRatio->addItems({QStringLiteral("4:3"), QStringLiteral("16:9")});
    connect(m_cmbFileRatio, &QComboBox::activated, this, [this] { filmRatioCmb(); });
    m_cmbAudio = new QComboBox(m_DVDBurnView);
    named(m_cmbAudio, "DVDAudioBox", spoken("LV_D_AUDIO"));
    // The one audio format on offer; no handler is connected, as there is nothing to choose
    // between.
    m_cmbAudio->addItem(QStringLiteral("AC3"));
    common->addWidget(new QLabel(text("LV_D_LANGUAGE"), m_DVDBurnView), 0, 0);
    common->addWidget(m_cmbZORLanguage, 0, 1, 1, 2);
    common->addWidget(new QLabel(text("LV_D_TV_STANDARD"), m_DVDBurnView), 1, 0);
    common->addWidget(m_cmbTVStandard, 1, 1);
    common->addWidget(m_helpBtn, 1, 2);
    common->addWidget(new QLabel(text("LV_D_ASPECT"), m_DVDBurnView), 2, 0);
    common->addWidget(m_cmbFileRatio, 2, 1, 1, 2);
    common->addWidget(new QLabel(text("LV_D_AUDIO"), m_DVDBurnView), 3, 0);
    common->addWidget(m_cmbAudio, 3, 1, 1, 2);
    out->addLayout(common);
}

// Previous, Cancel and OK.
void DVDCreatorControl::buildOutputButtons(QVBoxLayout* out)
{
    auto* buttons = new QHBoxLayout;
    // Room for the Done button, which a finished run shows left of Previous.
    buttons->addSpacing(kCompleteWidth + kCompleteGap);
    m_btnPrevous = new QPushButton(text("LV_D_PREVIOUS"), m_DVDBurnView);
    named(m_btnPrevous, "DVDPreviousButton", spoken("LV_D_PREVIOUS"));
    m_btnCancel = new QPushButton(text("LV_C_CANCEL"), m_DVDBurnView);
    named(m_btnCancel, "DVDCancelButton", spoken("LV_C_CANCEL"));
    m_btnOk = new QPushButton(text("LV_C_OK"), m_DVDBurnView);
    named(m_btnOk, "DVDOKButton", spoken("LV_C_OK"));
    connect(m_btnPrevous, &QPushButton::clicked, this, [this] { previous(); });
    // The Cancel button of the progress page calls the same cancel(), so that method has to serve
    // both before and during a run.
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OK(); });
    buttons->addWidget(m_btnPrevous);
    buttons->addStretch(1);
    buttons->addWidget(m_btnCancel);
    buttons->addWidget(m_btnOk);
    out->addLayout(buttons);
}

// Page 2: a bar for each step of the run, and Cancel.
void DVDCreatorControl::buildProgressPage(QDialog* sheet)
{
    m_progressView = new QWidget(sheet);
    m_progressView->setObjectName(QStringLiteral("DVDProgressPage"));
    auto* prog = new QGridLayout(m_progressView);
    m_prgMenu = bar(m_progressView, "DVDMenuProgress");
    // Shows the progress of converting the titles, fed by the slideshow reports of the task.
    m_prgSlideShow = bar(m_progressView, "DVDTitleProgress");
    m_prgDVDCreator = bar(m_progressView, "DVDAuthorProgress");
    // Serves two steps: burning a disc and writing an image. showKind changes the label to match
    // and hides both for the folder kind, which has no such step.
    m_prgISOCreator = bar(m_progressView, "DVDBurnIsoProgress");
    m_isoCreatorLabel = new QLabel(QStringLiteral("Burning  DVD:"), m_progressView);
    prog->addWidget(new QLabel(text("LV_D_PRG_MENU"), m_progressView), 0, 0);
    prog->addWidget(m_prgMenu, 0, 1);
    prog->addWidget(new QLabel(text("LV_D_PRG_TITLES"), m_progressView), 1, 0);
    prog->addWidget(m_prgSlideShow, 1, 1);
    prog->addWidget(new QLabel(text("LV_D_PRG_AUTHOR"), m_progressView), 2, 0);
    prog->addWidget(m_prgDVDCreator, 2, 1);
    prog->addWidget(m_isoCreatorLabel, 3, 0);
    prog->addWidget(m_prgISOCreator, 3, 1);
    m_progressCancel = new QPushButton(text("LV_C_CANCEL"), m_progressView);
    named(m_progressCancel, "DVDProgressCancel", spoken("LV_C_CANCEL"));
    connect(m_progressCancel, &QPushButton::clicked, this, [this] { cancel(); });
    prog->addWidget(m_progressCancel, 4, 1, Qt::AlignRight);
    // The empty row below takes the spare height, so the bars stay together at the top.
    prog->setRowStretch(5, 1);
}

// The erase question and the erase progress, sheets on the wizard.
void DVDCreatorControl::buildEraseSheets(QDialog* sheet)
{
    // Parented to the wizard's sheet, which owns it, yet a window of its own. It is built once and
    // opened again for each question, so the handlers close it with done() and do not delete it.
    m_wndEraseWaring = new QDialog(sheet);
    m_wndEraseWaring->setObjectName(QStringLiteral("DVDEraseQuestion"));
    m_wndEraseWaring->setWindowTitle(text("LV_D_TITLE"));
    auto* q = new QVBoxLayout(m_wndEraseWaring);
    q->addWidget(new QLabel(text("LV_D_ERASE_QUESTION"), m_wndEraseWaring));
    auto* qButtons = new QHBoxLayout;
    auto* eraseCancel = new QPushButton(text("LV_C_CANCEL"), m_wndEraseWaring);
    auto* eraseOk = new QPushButton(text("LV_D_ERASE"), m_wndEraseWaring);
    named(eraseOk, "DVDEraseOK", spoken("LV_D_ERASE"));
    named(eraseCancel, "DVDEraseCancel", spoken("LV_C_CANCEL"));
    connect(eraseOk, &QPushButton::clicked, this, [this] { OKEraseBtn(); });
    connect(eraseCancel, &QPushButton::clicked, this, [this] { cancelEraseBtn(); });
    qButtons->addStretch(1);
    qButtons->addWidget(eraseCancel);
    qButtons->addWidget(eraseOk);
    q->addLayout(qButtons);
    // Has no button, since a running erase is not offered for cancelling. eraseDVDControl closes
    // it when the finish is reported, and showEraseProgressWnd makes sure of such a finish when
    // the start is refused.
    m_wndEraseProgress = new QDialog(sheet);
    m_wndEraseProgress->setObjectName(QStringLiteral("DVDEraseProgress"));
    m_wndEraseProgress->setWindowTitle(text("LV_D_TITLE"));
    auto* e = new QVBoxLayout(m_wndEraseProgress);
    e->addWidget(new QLabel(text("LV_D_ERASING"), m_wndEraseProgress));
    m_prgEraseDisc = bar(m_wndEraseProgress, "DVDEraseBar");
    e->addWidget(m_prgEraseDisc);
}

// Gives the finished widgets their first values. It uses the widgets without testing them, so
// buildWidgets must have run.
void DVDCreatorControl::awake()
{
    m_menuControl->Init();
    m_sldDVDTotalSize->setMinValue(0);
    // These limits belong to the 4.7G disc, which is row 0 of the type box and so the one shown at
    // first.
    m_sldDVDTotalSize->setMaxValue(k47Max);
    m_sldDVDTotalSize->setWarningValue(k47Warning);
    m_sldDVDTotalSize->setCriticalValue(k47Critical);
    m_sldDVDTotalSize->setDoubleValue(0);
    initDVDLanguageInfo();
    initDVDCountryTVStandardInfo();
    // Also sets the aspect box from the menu, which is why the aspect row below is set after it
    // and not before.
    initBurnDeviceInfo();
    m_dvdDiscFileNameText->setText(QStringLiteral("My_DVD"));
    m_isoFileNameText->setText(QStringLiteral("My_DVD"));
    // The keys are the ones chooseFolder writes, so a folder picked earlier can be offered again.
    m_isoPathBtn->setText(defaultFolder("lv_outiso_path"));
    m_dvdFolderPathBtn->setText(defaultFolder("lv_outdvdfolder_path"));
    // Row 1 is 16:9. Opening the output page sets the box anew from the menu's own aspect.
    m_cmbFileRatio->setCurrentIndex(1);
    m_cmbAudio->setCurrentIndex(0);
    // The pages lie on top of each other in the sheet, so all start hidden and
    // updateWindowForPagerIndex shows the one wanted.
    m_mainView->hide();
    m_DVDBurnView->hide();
    m_progressView->hide();
    m_completeBtn->hide();
}

void DVDCreatorControl::initDVDLanguageInfo()
{
    COVDVDLanguage* languages = COVDVDLanguage::GetInstance();
    m_cmbZORLanguage->clear();
    // Row and language index are the same number, and zorLanguageCmb hands the row to the task.
    // The box is cleared first, since rows left from an earlier call would shift that match.
    for (int i = 0; i < languages->getLanguageCount(); ++i)
        m_cmbZORLanguage->addItem(QString::fromUtf8(languages->getLanguageName(i)));
    m_cmbZORLanguage->setCurrentIndex(COVDVDLanguage::kDefaultRow);
}

void DVDCreatorControl::initDVDCountryTVStandardInfo()
{
    COVDVDTVStandard* standards = COVDVDTVStandard::GetInstance();
    m_TVStandardsInf->clear();
    for (int i = 0; i < standards->getTVStandardCount(); ++i) {
        QAction* item = m_TVStandardsInf->addAction(QString::fromUtf8(standards->getTVStandardCountry(i)));
        // The index is captured by value, as the loop variable is gone when a country is picked.
        // setCountryTVStandard uses it to look up the norm in the same list.
        connect(item, &QAction::triggered, this, [this, i] { setCountryTVStandard(i); });
    }
    // Starts on NTSC. This sends no activated signal, so the task gets the row when
    // takeShownSettings runs at the start.
    m_cmbTVStandard->setCurrentIndex(0);
}
