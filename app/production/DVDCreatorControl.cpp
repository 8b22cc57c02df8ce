/*
 * Runs the DVD wizard, a sheet with three pages (menu designer, output settings, progress) that
 * passes the user's choices to one production task and shows what it reports. The widgets are
 * built once, on the main thread, by mainThreedEx. A run goes from OK through the refusals, the
 * replace question and, for a burn, the disc check to startTask. Task events enter at
 * taskCallBack, get the run's number and move to the main thread, where statusChangeNotification
 * hands them to the handler of their step. Handlers that end a run close the sheet and call
 * stopTask, which clears the run's working files.
 */
#include "DVDCreatorControl.h"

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

namespace {

QString text(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

// What a screen reader says for a control: its visible text or its label's,
// without the label's colon or a trailing ellipsis.
QString spoken(const char* key)
{
    // An ampersand marks the keyboard mnemonic in a Qt button text and would be read aloud. "Save
    // &to:" becomes "Save to:" here and "Save to" after the loop, which repeats because an
    // ellipsis may be written as three separate dots.
    QString s = text(key).remove(QLatin1Char('&')).trimmed();
    while (s.endsWith(QLatin1Char(':')) || s.endsWith(QChar(0x2026)) || s.endsWith(QLatin1Char('.')))
        s.chop(1);
    // Trimmed a second time because cutting the colon can leave the space that stood before it, as
    // in "Name :".
    return s.trimmed();
}

// Sets two names with different jobs: the object name is fixed and the same in every language, so
// code and style sheets can find the widget by it, while the accessible name is localized text.
// Object names must stay within Latin-1.
template <class W>
W* named(W* widget, const char* objectName, const QString& accessibleName)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
    return widget;
}

// Gauge limits in bytes for the two disc types. Warning starts at 60 percent of the maximum and
// critical at 80: 4697620480 is 4480 MiB, 2818572288 is 2688 MiB and 3758096384 is 3584 MiB. They
// colour the gauge only; whether a disc has room is decided from its own free size in
// initDiscInfo.
constexpr double k47Max = 4697620480.0, k47Warning = 2818572288.0, k47Critical = 3758096384.0;
// The same 60 and 80 percent steps, taken from 8500 MiB: 5100 MiB and 6800 MiB.
constexpr double k85Max = 8912896000.0, k85Warning = 5347737600.0, k85Critical = 7130316800.0;
// DVD-Video allows at most 99 titles on a disc, and refuseBeforeStart turns larger projects away.
constexpr int kMaxTitles = 99;

// Indexed by page number: 0 designer, 1 output settings, 2 progress. A new page needs an entry
// here and a wider range check in updateWindowForPagerIndex.
const QSize kPageSize[3] = {{1023, 568}, {634, 429}, {511, 311}};
// The settings page reserves the sum of both, 103 pixels, at the left of its button row, because
// the Done button lies over the page and is not part of its layout.
constexpr int kCompleteWidth = 96, kCompleteGap = 7;

// Returns the folder that chooseFolder stored under the key. A missing or empty stored value falls
// back to the application's output folder, so the path buttons do not start from an empty setting.
QString defaultFolder(const char* key)
{
    if (std::optional<std::string> v = LVUserDefaultCopyValue(key, nullptr); v && !v->empty())
        return QString::fromStdString(*v);
    return QString::fromUtf8(CLVSlideshowManager::getAppOutPutDirectory());
}

// Checkable, but not in an exclusive group: clicking the button that is already checked would
// uncheck it. showKind therefore sets the checked state of all three after each click.
QPushButton* kindButton(const QString& title, QWidget* parent, const char* name)
{
    auto* b = new QPushButton(title, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(title);
    b->setCheckable(true);
    return b;
}

// The range is fixed to 0..100 so that the handlers can pass percentages straight through. Qt
// ignores a value outside the range and leaves the bar where it was.
QProgressBar* bar(QWidget* parent, const char* name)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(0, 100);
    b->setValue(0);
    return b;
}

} // namespace

// Creates only what needs no widgets. The task starts with a null menu control and receives the
// real one in mainThreedEx. Its callback gets this object as the user pointer, so the task must
// not outlive the wizard.
DVDCreatorControl::DVDCreatorControl(CLVSlideshowManager* project, QObject* parent)
    : QObject(parent), m_slideShowManager(project)
{
    m_DVDMenuZORInfo = std::make_unique<DVDMenuZORInfo>(project);
    m_createTaskImp = std::make_unique<COVCreateTaskImp>(&DVDCreatorControl::taskCallBack, this, nullptr);
    m_createTaskImp->setLVSlideshowManager(project);
    m_createTaskImp->setAuthorType(OV_AUTHOR_BURN);
    // Borrowed from the task, which owns the burner: the pointer must not be deleted here and is
    // valid only while m_createTaskImp lives.
    m_Discora = m_createTaskImp->getBurnerInstance();
}

DVDCreatorControl::~DVDCreatorControl()
{
    // The task first: it stops and joins everything that reads the project
    // and the designer.
    m_createTaskImp.reset();
    m_lvThumbnail.reset();
    m_menuControl.reset();
    // The pointer is guarded: when the main window has already destroyed the sheet as its child,
    // it is null and the delete does nothing.
    delete m_DVDCreatorWindow.data();
    // Released after the designer, which was given a plain pointer to this object in m_menuParam.
    m_DVDMenuZORInfo.reset();
}

// Lets the wizard be prepared ahead of its first showing. The flag admits one queued step;
// mainThreedEx sets it too, so a request made after the widgets exist queues nothing.
void DVDCreatorControl::queueMainThreadStep()
{
    if (m_mainStepQueued)
        return;
    m_mainStepQueued = true;
    OVPerformOnMainThread(this, [this] {
        // Tested again when the step runs, because loadDVDCreatorView may have built the widgets
        // while the step was waiting.
        if (!m_menuControl)
            mainThreedEx();
    });
}

// Must run once and on the main thread. The order matters: buildWidgets takes the designer's view
// from m_menuControl, and awake fills boxes that buildWidgets has created.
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
    // Project changes that arrive before the designer exists are not forwarded.
    if (!m_menuControl || !m_slideShowManager)
        return;
    // The new titles must already stand at the end of the project, and count must not exceed its
    // size. With 5 titles of which 2 are new, the loop adds indexes 3 and 4, in project order.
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

// The wizard and the menu information each hold the project, one for titles and sizes, the other
// for the designer, so both pointers change together.
void DVDCreatorControl::setZORManager(CLVSlideshowManager* manager)
{
    m_slideShowManager = manager;
    m_DVDMenuZORInfo->setZORManager(manager);
}

// ---- widgets ----

void DVDCreatorControl::buildWidgets()
{
    // Created without a parent; loadDVDCreatorView attaches it to the window it is shown over.
    auto* sheet = new QDialog;
    m_DVDCreatorWindow = sheet;
    sheet->setObjectName(QStringLiteral("DVDCreatorSheet"));
    sheet->setWindowTitle(text("LV_D_TITLE"));
    // Only the wizard's own labels on its dark pages are grey: a style sheet
    // reaches every widget below the window, the alerts and panels opened
    // over it included, which must keep their own look.
    sheet->setStyleSheet(QStringLiteral("QDialog#DVDCreatorSheet { background: rgb(51,51,51); }"
                                        "QLabel[dvdPageText=\"true\"] { color: rgb(200,200,200); }"));
    // Reached by Escape and the close box, but also by closeWindow itself, whose done call emits
    // the same signal. closeWindow is written to stand that second entry.
    connect(sheet, &QDialog::rejected, this, [this] { windowClose(); });

    // Page 0: the designer with Next.
    m_mainView = new QWidget(sheet);
    m_mainView->setObjectName(QStringLiteral("DVDMenuPage"));
    QWidget* designer = m_menuControl->GetMenuView();
    // The designer's view becomes a child of page 0, so it is shown, hidden and destroyed with
    // that page unless its owner removes it first.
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
    // A child of the sheet and not of a page, because it is shown over both page 0 and page 1.
    // updateWindowForPagerIndex places it for each of them.
    m_completeBtn = new QPushButton(text("LV_D_COMPLETE"), sheet);
    named(m_completeBtn, "DVDCompleteButton", spoken("LV_D_COMPLETE"));
    connect(m_completeBtn, &QPushButton::clicked, this, [this] { windowClose(); });

    // Page 1: output kind and settings.
    m_DVDBurnView = new QWidget(sheet);
    m_DVDBurnView->setObjectName(QStringLiteral("DVDOutputPage"));
    auto* out = new QVBoxLayout(m_DVDBurnView);
    auto* kinds = new QHBoxLayout;
    m_dvdSetBtn = kindButton(text("LV_D_KIND_BURN"), m_DVDBurnView, "DVDBurnKindButton");
    m_dvdFolderBtn = kindButton(text("LV_D_KIND_FOLDER"), m_DVDBurnView, "DVDFolderKindButton");
    m_isoSetBtn = kindButton(text("LV_D_KIND_ISO"), m_DVDBurnView, "DVDIsoKindButton");
    connect(m_dvdSetBtn, &QPushButton::clicked, this, [this] { dvdSetting(); });
    connect(m_dvdFolderBtn, &QPushButton::clicked, this, [this] { dvdFolder(); });
    connect(m_isoSetBtn, &QPushButton::clicked, this, [this] { isoSetting(); });
    kinds->addWidget(m_dvdSetBtn);
    kinds->addWidget(m_dvdFolderBtn);
    kinds->addWidget(m_isoSetBtn);
    out->addLayout(kinds);

    m_dvdSetView = new QWidget(m_DVDBurnView);
    auto* burnGrid = new QGridLayout(m_dvdSetView);
    m_dvdDiscFileNameText = new QLineEdit(m_dvdSetView);
    named(m_dvdDiscFileNameText, "DVDDiscName", spoken("LV_D_DISC_NAME"));
    m_cmbBurnTo = new QComboBox(m_dvdSetView);
    named(m_cmbBurnTo, "DVDDriveBox", spoken("LV_D_BURN_TO"));
    // The signal comes only from a user's pick, not from setCurrentIndex. Without a drive the box
    // holds one placeholder row; picking it gives row 0 with a count of 0, and the comparison
    // keeps it from reaching setDevice.
    connect(m_cmbBurnTo, &QComboBox::activated, this, [this](int row) {
        if (m_Discora && m_Discora->getDevicesCount() > row)
            m_Discora->setDevice(row);
    });
    m_btnDVDType = new QComboBox(m_dvdSetView);
    named(m_btnDVDType, "DVDDiscTypeBox", spoken("LV_D_DISC_TYPE"));
    // The row order is relied on: changeDiscType and refreshTotalSize take row 1 as the larger
    // disc.
    m_btnDVDType->addItems({QStringLiteral("DVD 4.7G"), QStringLiteral("DVD 8.5G")});
    connect(m_btnDVDType, &QComboBox::activated, this, [this] { changeDiscType(); });
    burnGrid->addWidget(new QLabel(text("LV_D_DISC_NAME"), m_dvdSetView), 0, 0);
    burnGrid->addWidget(m_dvdDiscFileNameText, 0, 1);
    burnGrid->addWidget(new QLabel(text("LV_D_BURN_TO"), m_dvdSetView), 1, 0);
    burnGrid->addWidget(m_cmbBurnTo, 1, 1);
    burnGrid->addWidget(new QLabel(text("LV_D_DISC_TYPE"), m_dvdSetView), 2, 0);
    burnGrid->addWidget(m_btnDVDType, 2, 1);

    m_dvdFolderView = new QWidget(m_DVDBurnView);
    auto* folderGrid = new QGridLayout(m_dvdFolderView);
    m_dvdFolderPathBtn = new QPushButton(m_dvdFolderView);
    named(m_dvdFolderPathBtn, "DVDFolderPathButton", spoken("LV_D_SAVE_TO"));
    connect(m_dvdFolderPathBtn, &QPushButton::clicked, this, [this] { dvdFolderPath(); });
    folderGrid->addWidget(new QLabel(text("LV_D_SAVE_TO"), m_dvdFolderView), 0, 0);
    folderGrid->addWidget(m_dvdFolderPathBtn, 0, 1);

    m_isoSetView = new QWidget(m_DVDBurnView);
    auto* isoGrid = new QGridLayout(m_isoSetView);
    m_isoFileNameText = new QLineEdit(m_isoSetView);
    named(m_isoFileNameText, "DVDIsoName", spoken("LV_D_ISO_NAME"));
    m_isoPathBtn = new QPushButton(m_isoSetView);
    named(m_isoPathBtn, "DVDIsoPathButton", spoken("LV_D_SAVE_TO"));
    connect(m_isoPathBtn, &QPushButton::clicked, this, [this] { isoPath(); });
    isoGrid->addWidget(new QLabel(text("LV_D_ISO_NAME"), m_isoSetView), 0, 0);
    isoGrid->addWidget(m_isoFileNameText, 0, 1);
    isoGrid->addWidget(new QLabel(text("LV_D_SAVE_TO"), m_isoSetView), 1, 0);
    isoGrid->addWidget(m_isoPathBtn, 1, 1);
    // The same style goes on the three settings panes, not on the whole page, so the kind buttons
    // and the bottom row keep their look.
    for (QWidget* v : {m_dvdSetView, m_dvdFolderView, m_isoSetView}) {
        // The grey title keeps its hue and reads on the face; the keyboard's button shows it.
        v->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid rgb(110,110,110);"
                                        " background: rgb(64,64,64); color: %1; padding: 3px; }"
                                        "QPushButton:focus { border-color: %2; }")
                             .arg(readableOn(QColor(155, 155, 155), QColor(64, 64, 64)).name(),
                                  LVFocusRingColour().name()));
        out->addWidget(v);
    }

    auto* common = new QGridLayout;
    m_cmbZORLanguage = new QComboBox(m_DVDBurnView);
    named(m_cmbZORLanguage, "DVDLanguageBox", spoken("LV_D_LANGUAGE"));
    connect(m_cmbZORLanguage, &QComboBox::activated, this, [this] { zorLanguageCmb(); });
    m_cmbTVStandard = new QComboBox(m_DVDBurnView);
    named(m_cmbTVStandard, "DVDTVStandardBox", spoken("LV_D_TV_STANDARD"));
    // Row numbers go to the task unchanged as its TV standard index, so NTSC must stay row 0 and
    // PAL row 1.
    m_cmbTVStandard->addItems({QStringLiteral("NTSC"), QStringLiteral("PAL")});
    connect(m_cmbTVStandard, &QComboBox::activated, this, [this] { TvStandardCmb(); });
    m_helpBtn = new QToolButton(m_DVDBurnView);
    named(m_helpBtn, "DVDTVStandardHelp", spoken("LV_D_TV_STANDARD_BY_COUNTRY"));
    m_helpBtn->setToolTip(text("LV_D_TV_STANDARD_BY_COUNTRY"));
    m_helpBtn->setText(QStringLiteral("?"));
    connect(m_helpBtn, &QToolButton::clicked, this, [this] { questionMarkClicked(); });
    m_cmbFileRatio = new QComboBox(m_DVDBurnView);
    named(m_cmbFileRatio, "DVDAspectBox", spoken("LV_D_ASPECT"));
    // Row numbers double as aspect indexes: the designer's aspect selects the row and the chosen
    // row goes to setFilmRatioIndex. Reordering the entries would swap the formats.
    m_cmbFileRatio->addItems({QStringLiteral("4:3"), QStringLiteral("16:9")});
    connect(m_cmbFileRatio, &QComboBox::activated, this, [this] { filmRatioCmb(); });
    m_cmbAudio = new QComboBox(m_DVDBurnView);
    named(m_cmbAudio, "DVDAudioBox", spoken("LV_D_AUDIO"));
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

    m_sldDVDTotalSize = new ZKLevelIndicator(m_DVDBurnView);
    m_sldDVDTotalSize->setFixedHeight(14);
    m_lbDVDTotalSize = new QLabel(m_DVDBurnView);
    m_lbDVDTotalSize->setObjectName(QStringLiteral("DVDTotalSize"));
    out->addWidget(m_sldDVDTotalSize);
    out->addWidget(m_lbDVDTotalSize);
    out->addStretch(1);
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
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OK(); });
    buttons->addWidget(m_btnPrevous);
    buttons->addStretch(1);
    buttons->addWidget(m_btnCancel);
    buttons->addWidget(m_btnOk);
    out->addLayout(buttons);

    // Page 2: progress.
    m_progressView = new QWidget(sheet);
    m_progressView->setObjectName(QStringLiteral("DVDProgressPage"));
    auto* prog = new QGridLayout(m_progressView);
    m_prgMenu = bar(m_progressView, "DVDMenuProgress");
    m_prgSlideShow = bar(m_progressView, "DVDTitleProgress");
    m_prgDVDCreator = bar(m_progressView, "DVDAuthorProgress");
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
    prog->setRowStretch(5, 1);

    // Filled by initDVDCountryTVStandardInfo and opened by the question mark button. Choosing a
    // country only selects the matching TV standard.
    m_TVStandardsInf = new QMenu(sheet);
    named(m_TVStandardsInf, "DVDCountryMenu", spoken("LV_D_TV_STANDARD_BY_COUNTRY"));

    // The erase question and the erase progress, sheets on the wizard.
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
    m_wndEraseProgress = new QDialog(sheet);
    m_wndEraseProgress->setObjectName(QStringLiteral("DVDEraseProgress"));
    m_wndEraseProgress->setWindowTitle(text("LV_D_TITLE"));
    auto* e = new QVBoxLayout(m_wndEraseProgress);
    e->addWidget(new QLabel(text("LV_D_ERASING"), m_wndEraseProgress));
    m_prgEraseDisc = bar(m_wndEraseProgress, "DVDEraseBar");
    e->addWidget(m_prgEraseDisc);

    // The erase sheets are windows of their own, light like every sheet.
    for (QLabel* label : sheet->findChildren<QLabel*>())
        if (label->window() == sheet)
            label->setProperty("dvdPageText", true);
}

// Puts the widgets into their starting state. The designer is initialized first because
// initBurnDeviceInfo reads its aspect. The gauge limits belong to row 0 of the disc type box; all
// pages stay hidden until updateWindowForPagerIndex picks one.
void DVDCreatorControl::awake()
{
    m_menuControl->Init();
    m_sldDVDTotalSize->setMinValue(0);
    m_sldDVDTotalSize->setMaxValue(k47Max);
    m_sldDVDTotalSize->setWarningValue(k47Warning);
    m_sldDVDTotalSize->setCriticalValue(k47Critical);
    m_sldDVDTotalSize->setDoubleValue(0);
    initDVDLanguageInfo();
    initDVDCountryTVStandardInfo();
    initBurnDeviceInfo();
    m_dvdDiscFileNameText->setText(QStringLiteral("My_DVD"));
    m_isoFileNameText->setText(QStringLiteral("My_DVD"));
    m_isoPathBtn->setText(defaultFolder("lv_outiso_path"));
    m_dvdFolderPathBtn->setText(defaultFolder("lv_outdvdfolder_path"));
    // A starting row only: opening the settings page sets the box again from the designer's
    // aspect.
    m_cmbFileRatio->setCurrentIndex(1);
    m_cmbAudio->setCurrentIndex(0);
    m_mainView->hide();
    m_DVDBurnView->hide();
    m_progressView->hide();
    m_completeBtn->hide();
}

// The rows keep the order of the language table, because zorLanguageCmb passes the bare row number
// to the task. Sorting the box would select other languages.
void DVDCreatorControl::initDVDLanguageInfo()
{
    COVDVDLanguage* languages = COVDVDLanguage::GetInstance();
    m_cmbZORLanguage->clear();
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
        // The index is captured by value, since the loop variable is gone by the time an entry is
        // chosen.
        connect(item, &QAction::triggered, this, [this, i] { setCountryTVStandard(i); });
    }
    m_cmbTVStandard->setCurrentIndex(0);
}

void DVDCreatorControl::initBurnDeviceInfo()
{
    m_cmbFileRatio->setCurrentIndex(m_menuControl->getPixAspect());
    m_cmbBurnTo->clear();
    const int drives = m_Discora ? m_Discora->getDevicesCount() : 0;
    // Row i is device i. The drive box and holdDriveForBurnPage hand the row to setDevice without
    // translating it.
    for (int i = 0; i < drives; ++i)
        m_cmbBurnTo->addItem(QString::fromUtf8(m_Discora->getDeviceName(i)));
    if (drives > 0) {
        // Held only once the burn settings show (holdDriveForBurnPage).
        m_cmbBurnTo->setCurrentIndex(0);
    } else {
        // The placeholder keeps the box from being empty. It is no device, which is why rows are
        // compared with the device count before use.
        m_cmbBurnTo->addItem(QStringLiteral("No Available Burner"));
        m_cmbBurnTo->setCurrentIndex(0);
        COVObject::LogMessage(OV_LOG_ERROR, "No Available Burner\n");
    }
}

// ---- showing and pages ----

void DVDCreatorControl::loadDVDCreatorView(CLVSlideshowManager*, QWidget* window)
{
    // The first showing builds the widgets here when no queued step has done so yet, under a busy
    // cursor because the user is waiting for it.
    if (!m_menuControl) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        mainThreedEx();
        QApplication::restoreOverrideCursor();
    }
    m_mainWindow = window;
    m_shown = true;
    // Reparented only when the window differs, because setParent hides a widget and gives it new
    // window flags.
    if (m_DVDCreatorWindow->parentWidget() != window)
        m_DVDCreatorWindow->setParent(window, Qt::Dialog);
    initShowView();
    if (QWidget* designer = m_menuControl->GetMenuView()) {
        designer->hide();
        designer->show();
    }
    m_menuControl->UpDateViewFace();
    updateWindowForPagerIndex(0);
    if (window) {
        const QRect w = window->geometry();
        // Centred over the main window and 20 pixels below its top. For a window at x 100 that is
        // 1223 wide, the sheet lands at 100 + (1223 - 1023) / 2 = 200.
        m_DVDCreatorWindow->move(w.x() + (w.width() - kPageSize[0].width()) / 2, w.y() + 20);
    }
    // However the sheet ends, its completion goes through closeWindow, so the drive is released
    // and the wizard's action is queued.
    OVBeginSheet(m_DVDCreatorWindow, [this](int) { closeWindow(); });
}

void DVDCreatorControl::initShowView()
{
    // Each showing starts again with disc burning, whatever kind was chosen last time. The size is
    // recomputed because the project may have changed since.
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

// Shows one page and hides the others; numbers outside 0..2 are ignored. Pages 0 and 1 also return
// the output kind to burning, while page 2 leaves it alone, since the run about to start depends
// on it.
void DVDCreatorControl::updateWindowForPagerIndex(int page)
{
    if (!m_DVDCreatorWindow || page < 0 || page > 2)
        return;
    m_page = page;
    const QSize size = kPageSize[page];
    // Going from 1023 to 634 pixels at x 200 gives 200 - (634 - 1023) / 2 = 394, so the middle
    // stays at 711.
    const QRect old = m_DVDCreatorWindow->geometry();
    // The top edge and the horizontal centre stay in place.
    m_DVDCreatorWindow->setGeometry(old.x() - (size.width() - old.width()) / 2, old.y(), size.width(),
                                    size.height());
    // Needed after setGeometry as well: the sheet is still fixed to the previous page's size,
    // which bounds what setGeometry can do. The user cannot resize it, because pages and buttons
    // are placed by hand.
    m_DVDCreatorWindow->setFixedSize(size);
    for (QWidget* p : {m_mainView, m_DVDBurnView, m_progressView})
        p->setGeometry(0, 0, size.width(), size.height());
    if (page == 0) {
        m_DVDBurnView->hide();
        m_progressView->hide();
        m_mainView->show();
        // Placed from the lower right corner: on the 1023 by 568 page Next sits at 913, 524 and
        // Done to its left at 913 - 7 - 96 = 810.
        m_nextBtn->setGeometry(size.width() - 110, size.height() - 44, 96, 30);
        m_thumbnailBtn->setGeometry(14, size.height() - 44, 160, 30);
        m_completeBtn->setGeometry(m_nextBtn->x() - 7 - 96, m_nextBtn->y(), 96, 30);
        m_needBurnDVD = true;
        // While this is false initDiscInfo returns at once, so a drive event on the designer page
        // raises no erase question.
        m_bHaveLoadMainView = false;
        showKind(0);
    } else if (page == 1) {
        m_mainView->hide();
        m_progressView->hide();
        m_DVDBurnView->show();
        m_bHaveLoadMainView = true;
        m_cmbFileRatio->setCurrentIndex(m_menuControl->getPixAspect());
        showKind(0);
        // Forces the layout to settle now. The next lines read the position of Previous, which
        // could still be that of an earlier layout.
        m_DVDBurnView->layout()->activate();
        // Previous lies in page 1 and Done in the sheet, so the position is converted into the
        // sheet's coordinates.
        const QRect previous(m_btnPrevous->mapTo(m_DVDCreatorWindow.data(), QPoint()), m_btnPrevous->size());
        m_completeBtn->setGeometry(previous.x() - kCompleteGap - kCompleteWidth, previous.y(), kCompleteWidth,
                                   previous.height());
    } else {
        m_completeBtn->hide();
        m_DVDBurnView->hide();
        m_mainView->hide();
        m_progressView->show();
    }
    // Pages 1 and 2 were created after this button and would otherwise cover it.
    m_completeBtn->raise();
    // Comes last because it decides from m_page and, on pages 0 and 1, from the kind that showKind
    // has just set.
    holdDriveForBurnPage();
}

// Holds the drive only while the wizard is shown with burning selected on the settings or progress
// page, and releases it in all other cases. Call it after any change to m_shown, m_page or
// m_outputKind.
void DVDCreatorControl::holdDriveForBurnPage()
{
    if (!m_Discora)
        return;
    // The burn settings, and the progress of the burn they start.
    const bool needed = m_shown && m_outputKind == 0 && (m_page == 1 || m_page == 2);
    const int row = m_cmbBurnTo ? m_cmbBurnTo->currentIndex() : -1;
    if (!needed)
        m_Discora->releaseDevice();
    else if (m_Discora->getSelectedDeviceIndex() < 0 && row >= 0 && row < m_Discora->getDevicesCount())
        m_Discora->setDevice(row);
}

void DVDCreatorControl::initProgress()
{
    for (QProgressBar* b : {m_prgMenu, m_prgSlideShow, m_prgISOCreator, m_prgDVDCreator})
        b->setValue(0);
}

// The one place where the output kind changes: 0 burn, 1 folder, 2 image. Panes, buttons, progress
// row, task settings and drive must agree with it, so code that switches the kind should come
// through here.
void DVDCreatorControl::showKind(int kind)
{
    m_outputKind = kind;
    initProgress();
    m_dvdSetView->setVisible(kind == 0);
    m_dvdFolderView->setVisible(kind == 1);
    m_isoSetView->setVisible(kind == 2);
    m_dvdSetBtn->setChecked(kind == 0);
    m_dvdFolderBtn->setChecked(kind == 1);
    m_isoSetBtn->setChecked(kind == 2);
    // A DVD folder is finished after authoring, so the fourth progress row has nothing to show and
    // disappears with its label.
    m_isoCreatorLabel->setVisible(kind != 1);
    m_prgISOCreator->setVisible(kind != 1);
    if (kind == 0) {
        m_isoCreatorLabel->setText(QStringLiteral("Burning  DVD:"));
        m_needBurnDVD = true;
        m_createTaskImp->setAuthorType(OV_AUTHOR_BURN);
    } else if (kind == 1) {
        // Both flags are cleared for a folder only. authorDVDControl reads them to tell whether
        // authoring was the last step or a burn or image still follows.
        m_needBurnDVD = false;
        m_needCreateISO = false;
        // The text of the path button is where the chosen folder is kept. It is passed on at each
        // switch because the folder and image kinds share one save path in the task.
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

// Both path buttons share this. The panel opens in the folder the button names, and cancelling
// changes nothing.
void DVDCreatorControl::chooseFolder(bool iso)
{
    QPushButton* button = iso ? m_isoPathBtn : m_dvdFolderPathBtn;
    auto* panel = new QFileDialog(m_DVDCreatorWindow, spoken("LV_D_SAVE_TO"), folderOf(button));
    panel->setObjectName(QStringLiteral("DVDFolderPanel"));
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The panel deletes itself on closing, so the completion checks that it still exists before
    // reading the selection.
    QPointer<QFileDialog> guard = panel;
    OVBeginSheet(panel, [this, guard, button, iso](int result) {
        if (!guard || result != QDialog::Accepted || guard->selectedFiles().isEmpty())
            return;
        const QString path = guard->selectedFiles().first();
        button->setText(path);
        m_createTaskImp->setSavePath(path);
        // Stored under the key that defaultFolder reads when the widgets are next built.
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
    // Sent only when it differs, because setting the ratio also rescales the designer's pages.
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
    // The menu is reused, so the connection lasts for one hiding; a lasting one would add another
    // call with each opening.
    connect(menu, &QMenu::aboutToHide, this, [this] { TvStandardCmb(); }, Qt::SingleShotConnection);
    menu->popup(m_helpBtn->mapToGlobal(QPoint(0, m_helpBtn->height())));
}

void DVDCreatorControl::setCountryTVStandard(int country)
{
    setTVStandard(COVDVDTVStandard::GetInstance()->getTVStandardNorm(country));
}

void DVDCreatorControl::setTVStandard(int norm)
{
    // Norms other than PAL select NTSC. setCurrentIndex emits no activated signal, so the task
    // does not learn of the change from this line; takeShownSettings passes on the shown row when
    // OK is pressed.
    m_cmbTVStandard->setCurrentIndex(norm == OV_NORM_PAL ? 1 : 0);
}

// Changes the gauge and its label only. The burn itself is checked against the disc in the drive,
// not against this choice.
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
    // Kept in a member so that the chooser outlives this call while its window is open. Opening it
    // again destroys the earlier one.
    m_lvThumbnail = std::make_unique<LVThumbnailSetControl>(m_slideShowManager);
    m_lvThumbnail->setTarget(this);
    m_lvThumbnail->setAction([this](QObject*) { updateThumbnailView(); });
    m_lvThumbnail->showWindow(m_DVDCreatorWindow);
}

void DVDCreatorControl::updateThumbnailView()
{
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
    // A project change can arrive before the widgets are built; there is nothing to refresh then.
    if (!m_sldDVDTotalSize)
        return;
    int64_t used = m_slideShowManager ? m_slideShowManager->getCreateDVDFileSize() : 0;
    if (m_menuControl)
        used += static_cast<int64_t>(m_menuControl->getMenuSize());
    m_sldDVDTotalSize->setDoubleValue(static_cast<double>(used));
    // Each variant begins with the bracket that the used-storage text leaves open. With the keys
    // shown as they are, the label reads "Used Storage(812.5M)/Total Storage(4.7G)".
    const char* total = m_btnDVDType->currentIndex() == 1 ? ")/Total Storage(8.5G)" : ")/Total Storage(4.7G)";
    m_lbDVDTotalSize->setText(text("Used Storage(") + formatFileSize(used) + text(total));
}

QString DVDCreatorControl::formatFileSize(int64_t bytes)
{
    // Whole kilobytes first, then megabytes with one decimal: 1572864 bytes give 1536 and "1.5M",
    // and 1023 bytes give "0.0M". Large sizes stay in megabytes, so 2 GiB reads "2048.0M".
    const int64_t kb = bytes / 1024;
    return QString::number(static_cast<double>(kb) / 1024.0, 'f', 1) + QLatin1Char('M');
}

// ---- closing ----

QWidget* DVDCreatorControl::parentWindow() const
{
    // Result messages appear after the sheet has closed, so they attach to the main window; the
    // sheet serves only when there is none.
    return m_mainWindow ? m_mainWindow.data() : m_DVDCreatorWindow.data();
}

void DVDCreatorControl::closeWindow()
{
    m_bNeedShowNoEraseWaring = false;
    m_bHaveLoadMainView = false;
    // Cleared before holdDriveForBurnPage, which releases the drive because the wizard no longer
    // counts as shown.
    m_shown = false;
    holdDriveForBurnPage();
    // done hides the sheet and then emits rejected, which leads back here through windowClose. The
    // sheet is invisible by then, so the visibility test ends the recursion.
    if (m_DVDCreatorWindow && m_DVDCreatorWindow->isVisible())
        m_DVDCreatorWindow->done(QDialog::Rejected);
    performAction();
}

void DVDCreatorControl::performAction()
{
    // Queued, so the owner's action runs after the current closing code has returned. Target and
    // action are tested when it runs, not when it is queued.
    OVPerformOnMainThread(this, [this] {
        if (m_target && m_action)
            m_action(this);
    });
}

void DVDCreatorControl::windowClose()
{
    // Noted before closing, because closing runs signal handlers. Without a run there is nothing
    // to stop.
    const bool running = m_bRuning;
    closeWindow();
    if (running)
        stopTask();
}

// Serves the Cancel buttons of both the settings and the progress page, and stops the task whether
// or not a run has begun.
void DVDCreatorControl::cancel()
{
    m_completeBtn->show();
    stopTask();
    closeWindow();
}

void DVDCreatorControl::stopTask()
{
    // A function set in m_stopTask replaces the task's own stop, just as m_startTask replaces its
    // start.
    if (m_stopTask)
        m_stopTask();
    else
        m_createTaskImp->stopTask();
}

bool DVDCreatorControl::startTask()
{
    // Raised before the task starts, so that its first event already carries the new number.
    // Events of run 3 still queued when run 4 begins no longer match and are dropped.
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
    // The button may show the short form of the default folder. File checks and URLs need the full
    // path, so that one text is translated and others pass through unchanged.
    if (folder == QString::fromUtf8(CLVSlideshowManager::getAppOutPutDirectorySimple()))
        folder = QString::fromUtf8(CLVSlideshowManager::getAppOutPutDirectory());
    return folder;
}

// ---- the run ----

int DVDCreatorControl::initDiscInfo()
{
    // Returns 0 for a blank disc with enough room, 1 for a blank disc that is too small and -1 for
    // everything else, with the reason in m_errBurnDisc. This first -1 leaves the earlier reason
    // and m_bHaveDisk untouched.
    if (!m_bHaveLoadMainView)
        return -1;
    m_errBurnDisc.clear();
    CDiscoraDiscInf* info = m_Discora ? m_Discora->getDisciInf() : nullptr;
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
        // Titles and menus are counted together, as in the size gauge. A disc whose free space
        // equals the sum is accepted.
        int64_t needed = m_slideShowManager ? m_slideShowManager->getCreateDVDFileSize() : 0;
        if (m_menuControl)
            needed += static_cast<int64_t>(m_menuControl->getMenuSize());
        if (info->getDiscFreeSize() < needed) {
            m_errBurnDisc = text("LV_D_TP_DISC_IS_INSUFFICIENT");
            return 1;
        }
        return 0;
    }
    if (info->isErasable()) {
        m_errBurnDisc = text("LV_D_TP_INSERT_BLANK_DISC");
        // The flag tells beginRun that -1 here means a question is on its way and not a refusal.
        // The question itself is queued, so it opens after the caller has finished.
        m_bNeedShowEraseAlert = true;
        OVPerformOnMainThread(this, [this] { beginEraseAlert(); });
        return -1;
    }
    m_errBurnDisc = text("LV_D_TP_INSERT_REWRITABLE_DISC");
    // A written disc that cannot be erased: the flag separates this case from unsuitable media,
    // and the message is shown through the queued call.
    m_bNeedShowNoEraseWaring = true;
    OVPerformOnMainThread(this, [this] { showNoEraseWaring(); });
    return -1;
}

// Returns true when the run may not start, with the alert already opened. Only the name belonging
// to the chosen output kind is checked.
bool DVDCreatorControl::refuseBeforeStart()
{
    const int titles = m_slideShowManager ? m_slideShowManager->getCount() : 0;
    if (titles > kMaxTitles) {
        warn(m_DVDCreatorWindow, text("LV_C_WARNING"), text("LV_D_TP_TOO_MANY_TITLES"));
        return true;
    }
    if (m_outputKind == 0 && m_dvdDiscFileNameText->text().trimmed().isEmpty()) {
        warn(m_DVDCreatorWindow, text("LV_C_WARNING"), text("LV_D_TP_DISC_NAME_EMPTY"));
        return true;
    }
    // Told now rather than cut on the disc.
    if (m_outputKind == 0 && m_dvdDiscFileNameText->text().toUtf8().size() > CDiscora::kMaxDiscNameBytes) {
        // The limit counts UTF-8 bytes and not characters: ten Cyrillic letters use twenty of
        // them.
        warn(m_DVDCreatorWindow, text("LV_C_WARNING"), text("LV_D_TP_DISC_NAME_TOO_LONG"));
        return true;
    }
    // This call both checks and stores the image name, so it cannot be dropped as a mere test. An
    // empty name, "..", or "a/b" is refused and the previous name stays.
    if (m_outputKind == 2 && !m_createTaskImp->setIsoDVDName(m_isoFileNameText->text().toUtf8().constData())) {
        warn(m_DVDCreatorWindow, text("LV_C_WARNING"), text("LV_D_TP_ISO_NAME_INVALID"));
        return true;
    }
    return false;
}

// An empty result means there is nothing to ask, which includes each burn.
QString DVDCreatorControl::replaceQuestion() const
{
    if (m_outputKind == 1) {
        const QDir folder(folderOf(m_dvdFolderPathBtn));
        // Either folder is enough to ask, because the task refuses a save folder that holds one of
        // them unless replacing is allowed.
        if (folder.exists(QStringLiteral("VIDEO_TS")) || folder.exists(QStringLiteral("AUDIO_TS")))
            return text("LV_D_TP_REPLACE_DVD_FOLDER");
    } else if (m_outputKind == 2) {
        const QString name = m_isoFileNameText->text() + QStringLiteral(".iso");
        const QFileInfo image(QDir(folderOf(m_isoPathBtn)).filePath(name));
        // exists follows links and is false for a link whose target is gone. The link still
        // occupies the name, hence the second test.
        if (image.exists() || image.isSymLink())
            return text("LV_D_TP_REPLACE_ISO").arg(name);
    }
    return QString();
}

void DVDCreatorControl::OK()
{
    COVObject::LogMessage(OV_LOG_ERROR, "%s\n", std::string(108, '*').c_str());
    m_bRuning = true;
    // The shown rows go to the task first, because setUsedAspect then sets up the DVD output from
    // the norm and aspect it holds.
    takeShownSettings();
    m_createTaskImp->setUsedAspect();
    if (refuseBeforeStart())
        return;
    // An earlier DVD folder or image of the same name is replaced only when
    // the user says so; Cancel is the default.
    m_createTaskImp->setReplaceExisting(false);
    const QString question = replaceQuestion();
    if (!question.isEmpty()) {
        // The question stays open after this method returns, and the wizard may be destroyed
        // before it is answered.
        QPointer<DVDCreatorControl> self(this);
        OVBeginAlertSheet(m_DVDCreatorWindow, text("LV_C_WARNING"), question,
                          {text("LV_C_CANCEL"), text("LV_C_REPLACE")},
                          [self](int index) {
                              if (!self)
                                  return;
                              // Index 1 is Replace. Any other answer ends the attempt, leaving the
                              // existing files alone.
                              if (index != 1) {
                                  self->m_bRuning = false;
                                  return;
                              }
                              self->m_createTaskImp->setReplaceExisting(true);
                              self->beginRun();
                          },
                          0);
        // The run continues from the answer; going on here would start it before the user has
        // decided.
        return;
    }
    beginRun();
}

void DVDCreatorControl::beginRun()
{
    bool blank = false;
    if (m_outputKind == 0) {
        m_createTaskImp->setDiskName(m_dvdDiscFileNameText->text().toUtf8().constData());
        // The check result is read together with two flags. A disc that is too small, missing or
        // of the wrong kind ends here with its reason; -1 with a flag set means the disc holds
        // data and is handled below.
        const int check = initDiscInfo();
        if (check == 1 || !m_bHaveDisk || (check != 0 && !m_bNeedShowEraseAlert && !m_bNeedShowNoEraseWaring)) {
            warn(m_DVDCreatorWindow, text("LV_C_WARNING"), m_errBurnDisc);
            return;
        }
        if (m_bNeedShowNoEraseWaring) {
            warn(m_DVDCreatorWindow, text("LV_C_WARNING"), m_errBurnDisc);
            m_bNeedShowNoEraseWaring = false;
            return;
        }
        // Returns without starting. The erase question is already queued, and after erasing the
        // user presses OK again, which checks the disc afresh.
        if (m_bNeedShowEraseAlert) {
            m_progressView->hide();
            m_DVDBurnView->show();
            m_bNeedShowEraseAlert = false;
            return;
        }
        blank = check == 0;
    }
    updateWindowForPagerIndex(2);
    // A folder or an image needs no disc, while a burn starts only on a blank one with enough
    // room.
    if (m_outputKind != 0 || blank)
        startTask();
}

// Called from the task's threads, so it touches no widget: it copies the values into an event and
// queues that for the main thread. The run number is read here, when the event happens, and not
// when it is handled.
void DVDCreatorControl::taskCallBack(OVTaskType type, OVActionType action, int percent, int index, void* user,
                                     int allPercent)
{
    auto* wizard = static_cast<DVDCreatorControl*>(user);
    if (!wizard)
        return;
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
        // Drive events matter only for a burn. A disc inserted on the settings page is checked at
        // once, which may bring up the erase question before OK is pressed.
        if (m_outputKind == 0 && (event.action == DISCORA_STARTED || event.action == DISCORA_PROGRESS))
            initDiscInfo();
        break;
    case OV_TASK_MENU:
    case OV_TASK_SLIDESHOW:
        // Menu pages and slideshows fail the same way: without all converted files there is
        // nothing to author.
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
    // Several failures may already be queued when the first is handled. That one clears the flag,
    // so the user sees a single message.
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
        // True only for folder output. For a burn or an image, authoring is a middle step and the
        // sheet stays open for the next one.
        if (!m_needBurnDVD && !m_needCreateISO) {
            // Read while the run still stands, before stopTask ends it. The burn and image
            // handlers keep the same order.
            const QStringList unreadable = unreadablePictures();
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
    // Both codes end the run alike and differ only in the message, which for this one names the
    // input files.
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

// The second argument has two meanings: a percentage while burning, and at the end the outcome,
// where 0 is failure and any other whole number success.
void DVDCreatorControl::burnDVDControl(int code, double percent)
{
    if (code == DISCORA_PROGRESS) {
        m_prgISOCreator->setValue(static_cast<int>(percent));
        return;
    }
    if (code != DISCORA_FINISHED)
        return;
    COVObject::LogMessage(OV_LOG_INFO, "LV:DVD Burn Complete.\n");
    const QStringList unreadable = unreadablePictures();
    endRun();
    if (static_cast<int>(percent) == 0) {
        const char* error = m_Discora ? m_Discora->getErroInf() : nullptr;
        warn(parentWindow(), text("LV_D_TP_BURN_FAILED"), QString::fromUtf8(error ? error : ""));
        stopTask();
    } else {
        announceSuccess(text("LV_D_TP_DVD_CREATE_SUCCESS"), unreadable);
    }
}

// The common ending for burns and images, good or bad. It leaves the settings page showing and the
// progress cleared for the next run; the caller reports the result afterwards, over the main
// window.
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

void DVDCreatorControl::isoCreatorControl(int code, double value)
{
    if (code == PRESSORA_ACTION_PROGRESS) {
        m_prgISOCreator->setValue(static_cast<int>(value));
        return;
    }
    if (code != PRESSORA_ACTION_FINISHED)
        return;
    const QStringList unreadable = unreadablePictures();
    endRun();
    m_prgSlideShow->setValue(0);
    // At the end the value is a result code, no longer a percentage. A result that is neither
    // success nor failure closes the wizard without a message.
    const int result = static_cast<int>(value);
    if (result == PRESSORA_SUCCESS)
        announceSuccess(text("LV_D_TP_ISO_CREATE_SUCCESS"), unreadable, [this](int) { closeSuccessSheet(1); });
    else if (result == PRESSORA_FAILURE)
        warn(parentWindow(), text("LV_C_ERROR"), text("LV_D_TP_ISO_CREATE_FAILED"));
}

QStringList DVDCreatorControl::unreadablePictures() const
{
    QStringList names;
    if (m_createTaskImp)
        for (const std::string& name : m_createTaskImp->unreadablePictures())
            names << QString::fromStdString(name);
    return names;
}

// Pictures that could not be read do not undo the success, but they turn the message into a
// warning listing them, for example "a.jpg, b.jpg". The completion is passed on either way, so the
// folder still opens.
void DVDCreatorControl::announceSuccess(const QString& message, const QStringList& unreadable, OVSheetCompletion done)
{
    if (unreadable.isEmpty()) {
        OVBeginAlertSheet(parentWindow(), text("LV_C_SUCCESS"), message, {text("LV_C_OK")}, std::move(done))
            ->setIcon(QMessageBox::Information);
        return;
    }
    OVBeginAlertSheet(parentWindow(), text("LV_C_WARNING"),
                      message + QStringLiteral("\n\n") + text("LV_E_TP_EXPORT_UNREADABLE").arg(unreadable.join(QStringLiteral(", "))),
                      {text("LV_C_OK")}, std::move(done));
}

void DVDCreatorControl::closeSuccessSheet(int context)
{
    // Context 0 opens the DVD folder and any other value the image's folder. folderOf supplies the
    // full path, since a file URL does not expand "~".
    const QString folder = folderOf(context == 0 ? m_dvdFolderPathBtn : m_isoPathBtn);
    OVOpenURL(QUrl::fromLocalFile(folder));
}

// ---- erasing ----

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
    // Queued so that the question has finished closing before the progress sheet opens on the same
    // window.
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
    // Shows the reason as initDiscInfo last left it, since this call runs later than the check
    // that queued it.
    warn(parentWindow(), text("LV_C_WARNING"), m_errBurnDisc);
}

void DVDCreatorControl::eraseDVDControl(int code, double percent)
{
    m_bRuning = false;
    if (code == DISCORA_PROGRESS) {
        m_prgEraseDisc->setValue(static_cast<int>(percent));
        return;
    }
    // Only the finished event goes further, so other codes leave the progress sheet open.
    if (code != DISCORA_FINISHED)
        return;
    m_bNeedShowEraseAlert = false;
    m_wndEraseProgress->done(QDialog::Accepted);
    // Despite its name, this is the setting that needAutorDVDCreate returns, so it keeps the
    // authoring step switched on for the next run.
    m_createTaskImp->setIsNeedBurnDVD(true);
    m_completeBtn->show();
    // 0 means the erase failed, the same value that showEraseProgressWnd passes when the drive
    // refuses to begin. Neither outcome starts a run: the user presses OK again.
    if (static_cast<int>(percent) == 0) {
        const char* error = m_Discora ? m_Discora->getErroInf() : nullptr;
        warn(parentWindow(), text("LV_D_TP_ERASE_FAILED"), QString::fromUtf8(error ? error : ""));
    } else {
        warn(m_DVDCreatorWindow, text("LV_D_TP_ERASE_SUCCESS"), QString());
    }
}
