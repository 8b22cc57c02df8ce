/*
 * Runs the export of slideshows to video files as a sheet of three pages: choose and name, set the
 * format, watch the progress. showWindow resets the wizard and makes a fresh task; then one record
 * index goes into the task and one bar into processIndicator for each chosen slideshow, in the
 * same order, so a table row, a bar and an event's item number mean the same position.
 * secondPageStart gives the task its paths and muxer context and starts it. The task reports
 * through a static callback that posts events, tagged with a run number, to the main thread; the
 * last item to finish closes the sheet and shows the outcome.
 */
#include "LVExportVideoCtrl.h"

#include "CLVSlideshow.h"
#include "CLVSlideshowManager.h"
#include "COVProfileMgr.h"
#include "CProfilor.h"
#include "LVAddressButtonCell.h"
#include "LVButtonTitle.h"
#include "LVFocusRing.h"
#include "LVProgressBar.h"
#include "LVExportVideoRules.h"
#include "LVNamedImage.h"
#include "LVPopUpButtonCell.h"
#include "LVResourceSupport.h"
#include "LVScroller.h"
#include "LVTableView.h"
#include "LVView.h"
#include "OVFormatContext.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVCoreLib/COVObject.h>
#include <OVCodecs/COVEncodecContext.h>
#include <OVCodecs/COVMuxerContext.h>
#include <OVUI/OVMainThread.h>
#include <OVUI/OVOpener.h>
#include <OVUI/OVSheet.h>

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QMessageBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <cstdlib>

namespace {

QString text(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

QColor grey(int level)
{
    return QColor(level, level, level);
}

// Null reads as an empty string, so names from the project, the codecs and the muxer can be passed
// in without a test.
QString utf8(const char* s)
{
    return QString::fromUtf8(s ? s : "");
}

// Light text on the dark pages for the plain widgets.
void darkText(QWidget* w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, grey(155));
    w->setPalette(p);
}

QLabel* label(const QString& title, QWidget* parent)
{
    auto* l = new QLabel(title, parent);
    darkText(l);
    return l;
}

void skinTable(LVTableView* table)
{
    table->setVerticalScrollBar(new LVScroller(Qt::Vertical, table));
    table->setHorizontalScrollBar(new LVScroller(Qt::Horizontal, table));
    // The casts hold only because the two lines above have just put LVScroller bars in place; with
    // the table's stock bars they would be undefined behaviour.
    for (auto* bar : {static_cast<LVScroller*>(table->verticalScrollBar()),
                      static_cast<LVScroller*>(table->horizontalScrollBar())})
        bar->setScrollerColor(grey(70));
    table->setFocusPolicy(Qt::NoFocus); // no focus ring
    table->setheadGradent(grey(36), grey(44));
    table->setHeadTitleColor(grey(144));
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette p = table->palette();
    p.setColor(QPalette::Base, grey(40));
    p.setColor(QPalette::AlternateBase, grey(46));
    p.setColor(QPalette::Text, grey(155));
    table->setPalette(p);
    table->setAlternatingRowColors(true);
}

// The name tests and the journey find the control by, and the word a screen reader says.
void nameControl(QWidget* w, const QString& objectName, const QString& accessibleName)
{
    w->setObjectName(objectName);
    w->setAccessibleName(accessibleName);
}

// Makes the light-on-dark push button the pages share. The caller still has to place it, name it
// and connect it.
QPushButton* pageButton(const QString& title, QWidget* parent)
{
    auto* b = new QPushButton(title, parent);
    // A dark face, as the pages are: the light title reads on it.
    QPalette p = b->palette();
    p.setColor(QPalette::Button, grey(72));
    b->setPalette(p);
    setButtonColor(b, grey(155), true);
    // The style's own focus is faint on the dark face: the shared ring goes round it.
    LVShowFocusRing(b, b);
    return b;
}

} // namespace

// Page 1's table: the movie icon, the tick box titled with the slideshow's
// name, the editable output name.
class LVExportSlideshowModel : public QAbstractTableModel {
public:
    // Keeps pointers, not copies: the lists are the wizard's members and must outlive the model.
    // Mind the similar names: names is given slideshowNewName, the titles as the project has them,
    // and newNames is given m_slideshowNewName, the output names the user edits.
    explicit LVExportSlideshowModel(LVExportVideoCtrl* wizard, const QStringList* names, const QStringList* newNames,
                                    const QStringList* states)
        : m_wizard(wizard), m_names(names), m_newNames(newNames), m_states(states)
    {
    }
    // A flat table has no children, so a valid parent gives 0. The count comes from m_names alone,
    // while data() reads the other two lists at the same row, so the three must be kept at equal
    // length.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_names->size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 1 ? QStringLiteral("Slideshow") : section == 2 ? QStringLiteral("Output Name") : QString();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const int row = index.row();
        if (row < 0 || row >= m_names->size())
            return {};
        switch (index.column()) {
        case 0:
            return role == Qt::DecorationRole ? QVariant(LVNamedImage(QStringLiteral("pic_exportVideo_movieFile")))
                                              : QVariant();
        case 1:
            if (role == Qt::DisplayRole)
                return m_names->at(row);
            // Ticks are held as the strings "1" and "0" in the wizard's slideshowState; anything
            // but "1" shows as unticked.
            if (role == Qt::CheckStateRole)
                return m_states->at(row) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::ForegroundRole)
                return grey(155);
            return {};
        case 2:
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return m_newNames->at(row);
            if (role == Qt::ForegroundRole)
                return grey(155);
            return {};
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled;
        if (index.column() == 1)
            f |= Qt::ItemIsUserCheckable;
        if (index.column() == 2)
            f |= Qt::ItemIsEditable | Qt::ItemIsSelectable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (index.column() == 1 && role == Qt::CheckStateRole) {
            // No dataChanged is sent from here, because setRowTicked resets the model itself after
            // it has stored the tick.
            m_wizard->setRowTicked(index.row(), value.toInt() == Qt::Checked);
            return true;
        }
        // The wizard judges the name. False means it was refused, and the list, and so the cell,
        // keeps the old one.
        if (index.column() == 2 && role == Qt::EditRole)
            return m_wizard->renameRow(index.row(), value.toString());
        return false;
    }
    void reload()
    {
        // The lists have already been changed by the wizard when this runs; the empty reset makes
        // the view ask for its rows and cells again.
        beginResetModel();
        endResetModel();
    }

private:
    LVExportVideoCtrl* m_wizard;
    const QStringList* m_names;
    const QStringList* m_newNames;
    const QStringList* m_states;
};

// Page 3's table: the movie icon, the output name, the item's bar (an index
// widget over the cell) and its pause button.
class LVExportConvertModel : public QAbstractTableModel {
public:
    // Takes functions instead of lists because its rows come from the wizard's current task, which
    // is replaced on each showing and may be null in between.
    explicit LVExportConvertModel(std::function<int()> count, std::function<QString(int)> name)
        : m_count(std::move(count)), m_name(std::move(name))
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_count(); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 1 ? QStringLiteral("Slideshow") : section == 2 ? QStringLiteral("Progress") : QString();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.column() == 0 && role == Qt::DecorationRole)
            return LVNamedImage(QStringLiteral("pic_exportVideo_movieFile"));
        if (index.column() == 1 && role == Qt::DisplayRole)
            return m_name(index.row());
        if (index.column() == 1 && role == Qt::ForegroundRole)
            return grey(155);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled; }
    void reload()
    {
        // A reset also makes the view drop the widgets it holds over cells, so bars and pause
        // buttons have to be placed after a reload, not before it.
        beginResetModel();
        endResetModel();
    }

private:
    std::function<int()> m_count;
    std::function<QString(int)> m_name;
};

LVExportVideoCtrl::LVExportVideoCtrl(CLVSlideshowManager* project, QObject* parent)
    : QObject(parent), m_project(project)
{
    // The position is the value: the quality box's index goes to setCodecQuality and is set from
    // getCodecQuality. "Normal" is index 2 and so quality 2; reordering this list would change
    // what a choice means.
    qualityArray = {QStringLiteral("lowest"), QStringLiteral("Lower"), QStringLiteral("Normal"),
                    QStringLiteral("High"), QStringLiteral("Highest")};
    // Builds the window first, since the lines below reach into the boxes and the folder button it
    // creates.
    awakeFromNib();
    for (QComboBox* box : m_videoBoxes)
        box->setEditable(false);
    for (QComboBox* box : m_audioBoxes)
        box->setEditable(false);
    const std::optional<std::string> saved = LVUserDefaultCopyValue("lv_outvideo_path", nullptr);
    // The folder saved by setOutputFolder wins; a missing or empty setting falls back to the
    // application's output folder.
    m_btnOutPath->setText(saved && !saved->empty() ? QString::fromStdString(*saved)
                                                    : utf8(CLVSlideshowManager::getAppOutPutDirectory()));
}

LVExportVideoCtrl::~LVExportVideoCtrl()
{
    // The task first: it joins every converter, so no callback runs afterwards.
    destroyTask();
    clearBars();
    // Takes the pages, tables and models with it, along with the bars that were placed in the
    // table. It comes after clearBars, which still uses the table and its model.
    delete m_exportVideoWnd.data();
    m_muxerCopies.clear();
}

void LVExportVideoCtrl::awakeFromNib()
{
    // Stays null until a format has been loaded; updateConfigFace, didShowExportFormatView and
    // secondPageStart test for that.
    m_muxerCtx = nullptr;
    m_exportVideoWnd = new QDialog;
    m_exportVideoWnd->setObjectName(QStringLiteral("LVExportVideoSheet"));
    m_exportVideoWnd->setWindowTitle(text("LV_M_CT_ITEM_CREATE_VIDEO").remove(QChar(0x2026)).trimmed());
    m_exportVideoWnd->setFixedSize(640, 460);
    m_viewBack = new LVView(m_exportVideoWnd);
    m_viewBack->setLVViewType(LVView::kTypeSolid);
    m_viewBack->setBackColor(grey(51));
    m_viewBack->setGeometry(0, 0, 640, 460);
    buildFirstPage();
    buildConfigPage();
    buildConvertPage();
    // Closing the window with its own controls (Escape) is the close action.
    QObject::connect(m_exportVideoWnd, &QDialog::rejected, this, [this] {
        // endSheet sets lvEnding before it closes the window and showWindow clears it, so a close
        // the wizard makes itself is not taken for the user's. On Escape the dialog is already
        // hidden when this runs; windowClose then does the clean-up and its endSheet returns at
        // once.
        if (m_exportVideoWnd && !m_exportVideoWnd->property("lvEnding").toBool())
            windowClose();
    });
}

void LVExportVideoCtrl::buildFirstPage()
{
    m_firstPageView = new QWidget(m_viewBack);
    m_firstPageView->setObjectName(QStringLiteral("LVExportSlideshowsPage"));
    m_firstPageView->setGeometry(0, 0, 640, 460);
    // Made before the page's other widgets so that it lies beneath them: among siblings the later
    // one is on top.
    m_viewFirst = new LVView(m_firstPageView);
    m_viewFirst->setLVViewType(LVView::kTypeSolid);
    m_viewFirst->setBackColor(grey(51));
    m_viewFirst->setGeometry(0, 0, 640, 460);
    label(QStringLiteral("Choose the slideshows to export and name their video files."), m_firstPageView)
        ->setGeometry(20, 14, 600, 20);

    m_showSlide = new LVTableView(m_firstPageView);
    nameControl(m_showSlide, "LVExportSlideshowTable", QStringLiteral("Slideshows"));
    m_showSlide->setGeometry(20, 42, 600, 350);
    m_showModel = new LVExportSlideshowModel(this, &slideshowNewName, &m_slideshowNewName, &slideshowState);
    m_showModel->setParent(m_showSlide);
    // Must come before the column widths below: the header has no sections to size until the model
    // supplies them.
    m_showSlide->setModel(m_showModel);
    skinTable(m_showSlide);
    m_showSlide->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::SelectedClicked);
    m_showSlide->setColumnWidth(0, 34);
    m_showSlide->setColumnWidth(1, 270);
    m_showSlide->horizontalHeader()->setStretchLastSection(true);
    m_showSlide->verticalHeader()->setDefaultSectionSize(30);

    m_checkBtn = new QCheckBox(QStringLiteral("Select All"), m_firstPageView);
    darkText(m_checkBtn);
    nameControl(m_checkBtn, "LVExportSelectAllBox", m_checkBtn->text());
    m_checkBtn->setGeometry(20, 410, 200, 24);
    // clicked, not toggled: setCheckAllBtnStatus changes the box from code, and toggled would then
    // run checkAll and overwrite the ticks of the other rows.
    QObject::connect(m_checkBtn, &QCheckBox::clicked, this, [this] { checkAll(); });
    m_btnCancel1 = pageButton(text("LV_C_CANCEL"), m_firstPageView);
    m_btnCancel1->setGeometry(420, 406, 95, 30);
    nameControl(m_btnCancel1, "LVExportSlideshowsCancelButton", text("LV_C_CANCEL"));
    QObject::connect(m_btnCancel1, &QPushButton::clicked, this, [this] { windowClose(); });
    m_firstNextBtn = pageButton(QStringLiteral("Next"), m_firstPageView);
    m_firstNextBtn->setGeometry(525, 406, 95, 30);
    nameControl(m_firstNextBtn, "LVExportNextButton", m_firstNextBtn->text());
    m_firstNextBtn->setDefault(true);
    QObject::connect(m_firstNextBtn, &QPushButton::clicked, this, [this] { firstPageNext(); });
}

void LVExportVideoCtrl::buildConfigPage()
{
    m_configView = new QWidget(m_viewBack);
    m_configView->setObjectName(QStringLiteral("LVExportSettingsPage"));
    m_configView->setGeometry(0, 0, 640, 460);
    label(QStringLiteral("Format:"), m_configView)->setGeometry(20, 20, 110, 26);
    m_popUpButton = new QToolButton(m_configView);
    m_popUpButton->setGeometry(130, 18, 490, 30);
    nameControl(m_popUpButton, "LVExportFormatButton", QStringLiteral("Format"));
    m_popBtnCell = std::make_unique<LVPopUpButtonCell>();
    m_popBtnCell->awakeFromNib();
    m_popBtnCell->attachTo(m_popUpButton); // pulls down its menu at once
    // The cell paints the whole button, with no focus of its own: the shared ring goes round it.
    LVShowFocusRing(m_popUpButton, m_popUpButton);
    // The catalogue reports a chosen format to this wizard as its delegate, through
    // didSelectedItem, which loads the format into the boxes below.
    m_exportFormat = std::make_unique<OVExportFormat>();
    m_exportFormat->setDelegate(this);
    // A catalogue that cannot be read is only logged; the rest of the page is still built.
    if (!m_exportFormat->InitWithDocument(nullptr, "ALL"))
        COVObject::LogMessage(OV_LOG_WARNING, "%s", "Export: the format catalogue could not be read");
    m_popUpButton->setMenu(m_exportFormat->getMenu());
    QObject::connect(m_exportFormat->getMenu(), &QMenu::aboutToShow, this, [this] { didShowExportFormatView(); });

    // The same index picks the title, the object name and the box, and the rest of the code finds
    // a box by kQuality, kCodec and the other constants. The arrays must therefore stay in the
    // order of those constants, or a title would stand beside the wrong box.
    const char* videoTitles[5] = {"Quality:", "Codec:", "Resolution:", "Bitrate:", "Frame rate:"};
    const char* audioTitles[5] = {"Quality:", "Codec:", "Sample rate:", "Bitrate:", "Channels:"};
    const char* videoNames[5] = {"LVExportVideoQualityBox", "LVExportVideoCodecBox", "LVExportVideoResolutionBox",
                                 "LVExportVideoBitrateBox", "LVExportVideoFrameRateBox"};
    const char* audioNames[5] = {"LVExportAudioQualityBox", "LVExportAudioCodecBox", "LVExportAudioSampleRateBox",
                                 "LVExportAudioBitrateBox", "LVExportAudioChannelsBox"};
    // The boxes' own titles, with the column's heading where both columns have one.
    const char* videoWords[5] = {"Video Quality", "Video Codec", "Resolution", "Video Bitrate", "Frame Rate"};
    const char* audioWords[5] = {"Audio Quality", "Audio Codec", "Sample Rate", "Audio Bitrate", "Channels"};
    label(QStringLiteral("Video"), m_configView)->setGeometry(20, 64, 280, 20);
    label(QStringLiteral("Audio"), m_configView)->setGeometry(330, 64, 280, 20);
    // Rows are 36 apart from y = 92. The fifth (i = 4) starts at 92 + 4 * 36 = 236 and ends at
    // 262, which clears the folder row at 290; a sixth would start at 272 and run into it.
    for (int i = 0; i < 5; ++i) {
        label(QString::fromLatin1(videoTitles[i]), m_configView)->setGeometry(20, 92 + i * 36, 100, 26);
        m_videoBoxes[i] = new QComboBox(m_configView);
        m_videoBoxes[i]->setGeometry(120, 92 + i * 36, 180, 26);
        nameControl(m_videoBoxes[i], videoNames[i], QString::fromLatin1(videoWords[i]));
        label(QString::fromLatin1(audioTitles[i]), m_configView)->setGeometry(330, 92 + i * 36, 100, 26);
        m_audioBoxes[i] = new QComboBox(m_configView);
        m_audioBoxes[i]->setGeometry(440, 92 + i * 36, 180, 26);
        nameControl(m_audioBoxes[i], audioNames[i], QString::fromLatin1(audioWords[i]));
        // The style's own focus on a box is faint: the shared ring goes round it, on the dark page.
        LVShowFocusRing(m_videoBoxes[i], m_videoBoxes[i]);
        LVShowFocusRing(m_audioBoxes[i], m_audioBoxes[i]);
    }
    // Tab reads each column down, the video settings before the audio ones.
    for (int i = 0; i < 5; ++i)
        QWidget::setTabOrder(i == 0 ? static_cast<QWidget*>(m_popUpButton) : m_videoBoxes[i - 1], m_videoBoxes[i]);
    // The audio chain starts from m_videoBoxes[4], the last video box, so the two columns form one
    // run.
    for (int i = 0; i < 5; ++i)
        QWidget::setTabOrder(i == 0 ? m_videoBoxes[4] : m_audioBoxes[i - 1], m_audioBoxes[i]);
    // activated comes only from the user's own choice, not from setCurrentIndex. Quality and
    // bitrate set each other's box, and with currentIndexChanged the two handlers would call each
    // other. The other boxes need no handler: setConvtMuxertext reads them at the start of a run.
    QObject::connect(m_videoBoxes[kQuality], &QComboBox::activated, this, [this] { videoQualityChange(); });
    QObject::connect(m_videoBoxes[kVideoBitrate], &QComboBox::activated, this, [this] { videoBitrateChange(); });
    QObject::connect(m_audioBoxes[kQuality], &QComboBox::activated, this, [this] { audioQualityChange(); });
    QObject::connect(m_audioBoxes[kAudioBitrate], &QComboBox::activated, this, [this] { audioBitrateChange(); });

    label(QStringLiteral("Save to:"), m_configView)->setGeometry(20, 290, 100, 28);
    m_btnOutPath = new LVAddressButtonCell(m_configView);
    m_btnOutPath->setGeometry(120, 290, 500, 28);
    nameControl(m_btnOutPath, "LVExportFolderButton", QStringLiteral("Save to"));
    LVShowFocusRing(m_btnOutPath, m_btnOutPath);
    m_btnOutPath->setBorderWidth(1);
    m_btnOutPath->setBackColor(grey(64));
    m_btnOutPath->setTitleColor(grey(155));
    QObject::connect(m_btnOutPath, &QPushButton::clicked, this, [this] { selectDir(); });

    m_secondCancelBtn = pageButton(text("LV_C_CANCEL"), m_configView);
    m_secondCancelBtn->setGeometry(315, 406, 95, 30);
    nameControl(m_secondCancelBtn, "LVExportSettingsCancelButton", text("LV_C_CANCEL"));
    QObject::connect(m_secondCancelBtn, &QPushButton::clicked, this, [this] { windowClose(); });
    m_secondPreBtn = pageButton(QStringLiteral("Previous"), m_configView);
    m_secondPreBtn->setGeometry(420, 406, 95, 30);
    nameControl(m_secondPreBtn, "LVExportPreviousButton", m_secondPreBtn->text());
    QObject::connect(m_secondPreBtn, &QPushButton::clicked, this, [this] { secondPagePre(); });
    m_btnStart = pageButton(QStringLiteral("Start"), m_configView);
    m_btnStart->setGeometry(525, 406, 95, 30);
    nameControl(m_btnStart, "LVExportStartButton", m_btnStart->text());
    QObject::connect(m_btnStart, &QPushButton::clicked, this, [this] { secondPageStart(); });
}

void LVExportVideoCtrl::buildConvertPage()
{
    m_convtView = new QWidget(m_viewBack);
    m_convtView->setObjectName(QStringLiteral("LVExportProgressPage"));
    m_convtView->setGeometry(0, 0, 640, 460);
    label(QStringLiteral("Exporting the video files."), m_convtView)->setGeometry(20, 14, 600, 20);
    m_convtSlide = new LVTableView(m_convtView);
    nameControl(m_convtSlide, "LVExportProgressTable", QStringLiteral("Progress"));
    m_convtSlide->setGeometry(20, 42, 600, 350);
    // One row for each index recorded in the task, and no rows without a task. With slideshows 0
    // and 2 chosen the task holds {0, 2}: row 1 is slideshow 2, and its output name is
    // m_slideshowNewName[2].
    m_convtModel = new LVExportConvertModel(
        [this] { return m_createTask ? static_cast<int>(m_createTask->getrecordIndexVector().size()) : 0; },
        [this](int row) {
            const int show = m_createTask ? m_createTask->getShowIndex(row) : -1;
            return show >= 0 && show < m_slideshowNewName.size() ? m_slideshowNewName.at(show) : QString();
        });
    m_convtModel->setParent(m_convtSlide);
    m_convtSlide->setModel(m_convtModel);
    skinTable(m_convtSlide);
    m_convtSlide->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_convtSlide->setColumnWidth(0, 34);
    m_convtSlide->setColumnWidth(1, 200);
    m_convtSlide->setColumnWidth(2, 270);
    m_convtSlide->horizontalHeader()->setStretchLastSection(true);
    m_convtSlide->verticalHeader()->setDefaultSectionSize(30);

    m_thridCancelBtn = pageButton(text("LV_C_CANCEL"), m_convtView);
    m_thridCancelBtn->setGeometry(420, 406, 95, 30);
    nameControl(m_thridCancelBtn, "LVExportProgressCancelButton", text("LV_C_CANCEL"));
    QObject::connect(m_thridCancelBtn, &QPushButton::clicked, this, [this] { convtCancel(); });
    m_btnPauseAll = pageButton(QStringLiteral("Pause"), m_convtView);
    m_btnPauseAll->setGeometry(525, 406, 95, 30);
    nameControl(m_btnPauseAll, "LVExportPauseAllButton", m_btnPauseAll->text());
    QObject::connect(m_btnPauseAll, &QPushButton::clicked, this, [this] { convtPause(); });
}

// ---- showing ----

void LVExportVideoCtrl::showWindow(QWidget* window)
{
    // Done before the sheet opens, so nothing of an earlier export shows: the task, ticks, names,
    // bars and counters are all new.
    setDefaultData();
    m_mainWindow = window;
    // The window flags are passed again because setParent without them would turn the dialog into
    // a plain child widget of the main window.
    if (window && m_exportVideoWnd->parentWidget() != window)
        m_exportVideoWnd->setParent(window, Qt::Sheet | Qt::Dialog);
    // Takes back the mark the last endSheet left, so Escape counts as the user's close again.
    m_exportVideoWnd->setProperty("lvEnding", false);
    OVBeginSheet(m_exportVideoWnd);
}

int LVExportVideoCtrl::slideshowCount() const
{
    return m_project ? m_project->getCount() : 0;
}

// Puts the wizard back to its starting state. The order matters: the new task must exist before
// loadConvt_ConfigView, which may record a slideshow in it at once, and the lists must be filled
// before the models are reloaded.
void LVExportVideoCtrl::setDefaultData()
{
    // 1
    destroyTask();
    // A task factory, when one is set, stands in for COVCreateTask. Either way the wizard owns the
    // task and deletes it in destroyTask, so the factory must return one made with new.
    m_createTask = m_taskFactory ? m_taskFactory(&LVExportVideoCtrl::setSlideshowConvtInfoCallBack, this)
                                 : new COVCreateTask(&LVExportVideoCtrl::setSlideshowConvtInfoCallBack, this);
    m_createTask->setLVSlideshowManager(m_project);
    // 2
    m_btnPauseAll->setEnabled(true);
    m_btnPauseAll->setText(QStringLiteral("Pause"));
    m_btnPauseAll->setAccessibleName(m_btnPauseAll->text());
    complete = 0;
    thirdIsCancel = false;
    std::fill(std::begin(ClickCount), std::end(ClickCount), 0);
    // 3
    slideshowNewName.clear();
    m_slideshowNewName.clear();
    slideshowState.clear();
    clearBars();
    // 4
    for (int i = 0; i < slideshowCount(); ++i) {
        // A slideshow that cannot be had still gets a row, with an empty name, so that position i
        // means slideshow i in all three lists.
        const CLVSlideshow* show = m_project->getSlideshowByIndex(i);
        const QString name = show ? utf8(show->getName()) : QString();
        slideshowState << QStringLiteral("1");
        slideshowNewName << name;
        m_slideshowNewName << name;
    }
    // 5
    m_checkBtn->setChecked(true);
    m_firstNextBtn->setEnabled(true);
    loadConvt_ConfigView();
    m_showModel->reload();
    m_convtModel->reload();
    // 6
    m_exportFormat->setSelectedid("1", "7");
}

// The three pages lie over one another at the same place, so showing one means hiding the other
// two. Any number but 1, 2 or 3 hides them all.
void LVExportVideoCtrl::showPage(int page)
{
    m_firstPageView->setVisible(page == 1);
    m_configView->setVisible(page == 2);
    m_convtView->setVisible(page == 3);
}

// With a single slideshow there is nothing to choose, so the wizard opens on page 2 and does here
// what firstPageNext would have done: record index 0 and make its bar. Any other count, none
// included, opens on page 1.
void LVExportVideoCtrl::loadConvt_ConfigView()
{
    if (slideshowCount() == 1) {
        showPage(2);
        m_secondPreBtn->hide();
        // Previous is hidden, so Cancel moves into its place beside Start and leaves no gap.
        m_secondCancelBtn->move(m_secondPreBtn->pos());
        m_createTask->clearRecordIndex();
        m_createTask->setRecordIndexVector(0);
        newBar();
    } else {
        showPage(1);
        m_secondPreBtn->show();
        // Undoes the move above when the project has since changed its number of slideshows: 420 -
        // 95 - 5 puts Cancel at x = 320, just left of Previous.
        m_secondCancelBtn->move(m_secondPreBtn->x() - m_secondCancelBtn->width() - 5, m_secondPreBtn->y());
    }
    m_convtView->hide();
}

// ---- page 1 ----

void LVExportVideoCtrl::setRowTicked(int row, bool ticked)
{
    if (row < 0 || row >= slideshowState.size())
        return;
    slideshowState[row] = ticked ? QStringLiteral("1") : QStringLiteral("0");
    // The tick is stored first, because this call and setFirstNextBtnStatus both judge by the
    // whole list.
    setCheckAllBtnStatus(ticked ? 1 : 0);
    m_showModel->reload();
    setFirstNextBtnStatus();
}

// Returns whether the name was taken. On a refusal slideshowNameIsLegal has already told the user
// why, except for an empty name, which is dropped without a message.
bool LVExportVideoCtrl::renameRow(int row, const QString& name)
{
    bool taken = false;
    if (row >= 0 && row < m_slideshowNewName.size() && slideshowNameIsLegal(name)) {
        m_slideshowNewName[row] = name;
        taken = true;
    }
    setFirstNextBtnStatus();
    return taken;
}

bool LVExportVideoCtrl::slideshowNameIsLegal(const QString& name)
{
    if (name.isEmpty())
        return false;
    // The name becomes a file name in the output folder.
    if (!lvexport::isSafeOutputName(name)) {
        OVBeginAlertSheet(m_exportVideoWnd, text("LV_C_WARNING"), text("LV_E_TP_VIDEONAME_ILLEGAL"),
                          {text("LV_C_OK")});
        return false;
    }
    // Folder and extension are the same for every item of a run, so two equal names would give two
    // items the same output file.
    if (m_slideshowNewName.contains(name)) {
        OVBeginAlertSheet(m_exportVideoWnd, text("LV_C_WARNING"), text("LV_E_TP_VIDEONAME_EXIST"),
                          {text("LV_C_OK")});
        return false;
    }
    return true;
}

void LVExportVideoCtrl::setFirstNextBtnStatus()
{
    // At least one tick is needed: a run with no items would get no finishing event, and finishRun
    // is reached only through one.
    m_firstNextBtn->setEnabled(slideshowState.contains(QStringLiteral("1")));
}

// Takes the new state of a single row. An untick clears Select All at once; a tick sets it only if
// no "0" is left. Ticking row 2 of {1, 1, 0} ticks the box too, while ticking row 2 of {0, 1, 0}
// leaves it clear.
void LVExportVideoCtrl::setCheckAllBtnStatus(int state)
{
    if (state == 0)
        m_checkBtn->setChecked(false);
    else if (!slideshowState.contains(QStringLiteral("0")))
        m_checkBtn->setChecked(true);
}

// Runs after the click has switched the box, so isChecked() is already the state to give to the
// rows.
void LVExportVideoCtrl::checkAll()
{
    const QString state = m_checkBtn->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    for (QString& s : slideshowState)
        s = state;
    m_showModel->reload();
    setFirstNextBtnStatus();
}

// Rebuilds the task's items from the ticks on each pass, since the user may have come back with
// Previous and changed them. Index and bar are added in the same step, which keeps the two lists
// parallel: ticks {1, 0, 1} give records {0, 2} and two bars, where bar 1 belongs to slideshow 2.
void LVExportVideoCtrl::firstPageNext()
{
    if (!m_createTask)
        return;
    showPage(2);
    m_createTask->clearRecordIndex();
    clearBars();
    for (int i = 0; i < slideshowState.size(); ++i) {
        if (slideshowState.at(i) == QLatin1String("1")) {
            m_createTask->setRecordIndexVector(i);
            newBar();
        }
    }
}

void LVExportVideoCtrl::secondPagePre()
{
    // The records and bars stay as they are; the next firstPageNext clears and rebuilds them.
    showPage(1);
}

// ---- page 2 ----

void LVExportVideoCtrl::didSelectedItem(OVExportFormat*, const std::string& name, const std::string& profileId,
                                        const std::string& formatId)
{
    // The boxes come first: updateConfigFace enables them by the codec counts of the muxer context
    // loaded here.
    setConvtViewInfo(name, profileId, formatId);
    updateConfigFace();
}

// Loads a chosen format into page 2. It makes a muxer context for the profile and format, keeps it
// as the one in use, and fills the boxes from its codecs with the context's own settings selected.
// The ids arrive as decimal text and are turned into numbers first.
void LVExportVideoCtrl::setConvtViewInfo(const std::string& name, const std::string& profileId,
                                         const std::string& formatId)
{
    // 1
    for (QComboBox* box : m_videoBoxes)
        box->clear();
    for (QComboBox* box : m_audioBoxes)
        box->clear();
    m_popUpButton->setText(OVExportFormat::getLocaleLanguage(QString::fromStdString(name)));
    // 2
    const unsigned profile = static_cast<unsigned>(std::strtoul(profileId.c_str(), nullptr, 10));
    const unsigned format = static_cast<unsigned>(std::strtoul(formatId.c_str(), nullptr, 10));
    std::unique_ptr<COVMuxerContext> copy(OVGetMuxerContext(OVGetFormatContext(profile, format)));
    if (!copy) {
        COVObject::LogMessage(OV_LOG_WARNING, "Export: no muxer context for profile %s, format %s", profileId.c_str(),
                              formatId.c_str());
        return;
    }
    // The previous copy stays until the task that may read it is gone.
    m_muxerCtx = copy.get();
    // Moving the unique_ptr leaves the object where it is, so m_muxerCtx, taken from it just
    // above, stays valid even when the vector grows.
    m_muxerCopies.push_back(std::move(copy));
    // 3
    m_encodeCtx[0] = m_muxerCtx->getUsedVideoCodec();
    // Slot 0 is video and slot 1 is audio throughout the wizard. Both pointers come from the muxer
    // context in use, and either may be null, which the users of m_encodeCtx test for.
    m_encodeCtx[1] = m_muxerCtx->getUsedAudioCodec();
    extenStr = utf8(m_muxerCtx->getMuxerExtension());
    // Makes sure of one leading dot: "mp4" becomes ".mp4", ".mp4" stays as it is, and an empty
    // extension stays empty instead of becoming a lone dot.
    if (!extenStr.isEmpty() && !extenStr.startsWith(QLatin1Char('.')))
        extenStr.prepend(QLatin1Char('.'));
    // 4
    for (int i = 0; i < m_muxerCtx->getSupportVideoCodecCount(); ++i)
        m_videoBoxes[kCodec]->addItem(utf8(m_muxerCtx->getVideoCodec(i)->getCodecName()));
    for (int i = 0; i < m_muxerCtx->getSupportAudioCodecCount(); ++i)
        m_audioBoxes[kCodec]->addItem(utf8(m_muxerCtx->getAudioCodec(i)->getCodecName()));
    // 5
    if (const COVEncodecContext* v = m_encodeCtx[0]) {
        for (int i = 0; i < v->getSupportFramerateCount(); ++i)
            m_videoBoxes[kVideoFrameRate]->addItem(utf8(v->getFramerateName(i)));
        for (int i = 0; i < v->getSupportResolutionCount(); ++i)
            m_videoBoxes[kVideoResolution]->addItem(utf8(v->getResolutionName(i)));
        for (int i = 0; i < v->getSupportBitrateCount(); ++i)
            m_videoBoxes[kVideoBitrate]->addItem(utf8(v->getBitrateName(i)));
        m_videoBoxes[kQuality]->addItems(qualityArray);
        // The selections follow the entries, because an index can be selected only once its entry
        // exists. None of these calls emits activated, so the change handlers stay quiet while the
        // page is filled.
        m_videoBoxes[kQuality]->setCurrentIndex(v->getCodecQuality());
        m_videoBoxes[kVideoResolution]->setCurrentIndex(v->getUsedResolutionIndex());
        m_videoBoxes[kVideoFrameRate]->setCurrentIndex(v->getUsedFramerateIndex());
        m_videoBoxes[kVideoBitrate]->setCurrentIndex(v->getUsedBitrateIndex());
        // The index is asked of the muxer context and not of v, because this box lists the muxer's
        // codecs.
        m_videoBoxes[kCodec]->setCurrentIndex(m_muxerCtx->getUsedVideoCodecIndex());
    }
    // 6
    if (const COVEncodecContext* a = m_encodeCtx[1]) {
        for (int i = 0; i < a->getSupportSamplerateCount(); ++i)
            m_audioBoxes[kAudioSampleRate]->addItem(utf8(a->getSamplerateName(i)));
        for (int i = 0; i < a->getSupportChannelCount(); ++i)
            m_audioBoxes[kAudioChannel]->addItem(utf8(a->getChannelName(i)));
        for (int i = 0; i < a->getSupportBitrateCount(); ++i)
            m_audioBoxes[kAudioBitrate]->addItem(utf8(a->getBitrateName(i)));
        m_audioBoxes[kQuality]->addItems(qualityArray);
        m_audioBoxes[kQuality]->setCurrentIndex(a->getCodecQuality());
        m_audioBoxes[kAudioBitrate]->setCurrentIndex(a->getUsedBitrateIndex());
        m_audioBoxes[kAudioSampleRate]->setCurrentIndex(a->getUsedSamplerateIndex());
        m_audioBoxes[kAudioChannel]->setCurrentIndex(a->getUsedChannelIndex());
        m_audioBoxes[kCodec]->setCurrentIndex(m_muxerCtx->getUsedAudioCodecIndex());
    }
}

// Greys out a whole column when the format has no codec of that kind, as with a sound-only format
// and the video boxes. Without a muxer context both columns are disabled.
void LVExportVideoCtrl::updateConfigFace()
{
    const bool video = m_muxerCtx && m_muxerCtx->getSupportVideoCodecCount() > 0;
    const bool audio = m_muxerCtx && m_muxerCtx->getSupportAudioCodecCount() > 0;
    for (QComboBox* box : m_videoBoxes)
        box->setEnabled(video);
    for (QComboBox* box : m_audioBoxes)
        box->setEnabled(audio);
}

// Quality and bitrate are tied together in the encode context. The chosen quality is written
// there, and the bitrate that then applies is read back into its box.
void LVExportVideoCtrl::videoQualityChange()
{
    if (COVEncodecContext* v = m_encodeCtx[0]) {
        v->setCodecQuality(m_videoBoxes[kQuality]->currentIndex());
        m_videoBoxes[kVideoBitrate]->setCurrentIndex(v->getUsedBitrateIndex());
    }
}

// The same tie the other way round: the bitrate is written, and the quality that now applies is
// read back.
void LVExportVideoCtrl::videoBitrateChange()
{
    if (COVEncodecContext* v = m_encodeCtx[0]) {
        v->setUsedBitrate(m_videoBoxes[kVideoBitrate]->currentIndex());
        m_videoBoxes[kQuality]->setCurrentIndex(v->getCodecQuality());
    }
}

// The sound counterpart of videoQualityChange, on slot 1 and the audio boxes.
void LVExportVideoCtrl::audioQualityChange()
{
    if (COVEncodecContext* a = m_encodeCtx[1]) {
        a->setCodecQuality(m_audioBoxes[kQuality]->currentIndex());
        m_audioBoxes[kAudioBitrate]->setCurrentIndex(a->getUsedBitrateIndex());
    }
}

void LVExportVideoCtrl::audioBitrateChange()
{
    if (COVEncodecContext* a = m_encodeCtx[1]) {
        a->setUsedBitrate(m_audioBoxes[kAudioBitrate]->currentIndex());
        m_audioBoxes[kQuality]->setCurrentIndex(a->getCodecQuality());
    }
}

void LVExportVideoCtrl::didShowExportFormatView()
{
    // The reverse of setConvtViewInfo: the ids of the context in use go back to decimal text, so
    // the menu opens on the format the boxes show.
    if (m_muxerCtx)
        m_exportFormat->setSelectedid(std::to_string(m_muxerCtx->getProfileID()),
                                      std::to_string(m_muxerCtx->getFormatID()));
}

void LVExportVideoCtrl::selectDir()
{
    auto* panel = new QFileDialog(m_exportVideoWnd, QString(), currentFolder());
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The panel deletes itself on closing, so the callback holds it weakly and asks it for its
    // files only while it still exists.
    QPointer<QFileDialog> guard(panel);
    OVBeginSheet(panel, [this, guard](int result) {
        if (result == QDialog::Accepted && guard && !guard->selectedFiles().isEmpty())
            setOutputFolder(guard->selectedFiles().constFirst());
    });
}

// The button's text is where the wizard keeps the folder; currentFolder reads it back from there.
// The setting saved below is the one the constructor reads next time. An empty folder changes
// neither.
void LVExportVideoCtrl::setOutputFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    m_btnOutPath->setText(folder);
    LVUserDefaultSetValue("lv_outvideo_path", folder.toUtf8().constData(), nullptr);
}

// Works the folder out anew on each call from the button's text and the two default folders;
// lvexport::outputFolder makes the choice.
QString LVExportVideoCtrl::currentFolder() const
{
    return lvexport::outputFolder(m_btnOutPath->text(), utf8(CLVSlideshowManager::getAppOutPutDirectorySimple()),
                                  utf8(CLVSlideshowManager::getAppOutPutDirectory()));
}

// Checks the names of all recorded items before it changes anything, so a refusal leaves the user
// on page 2 with the task untouched. After that come the bars, the output paths, the codec
// settings and the start, in this order.
void LVExportVideoCtrl::secondPageStart()
{
    if (!m_createTask || !m_muxerCtx)
        return;
    // Names may come unchecked from the project file: none may leave the folder.
    QStringList refused;
    for (const int show : m_createTask->getrecordIndexVector())
        if (show >= 0 && show < m_slideshowNewName.size() && !lvexport::isSafeOutputName(m_slideshowNewName.at(show)))
            refused << m_slideshowNewName.at(show);
    if (!refused.isEmpty()) {
        OVBeginAlertSheet(m_exportVideoWnd, text("LV_C_WARNING"), text("LV_E_TP_VIDEONAME_ILLEGAL"),
                          {text("LV_C_OK")});
        return;
    }
    // 1
    showPage(3);
    // The paths are added one by one below, so those of an earlier start have to go first or the
    // items would no longer match them.
    m_createTask->clearOutputFile();
    thirdIsCancel = false;
    complete = 0;
    // One flag per bar, at the same position, for finishRun to read.
    m_failed.assign(processIndicator.size(), false);
    ++m_runId;
    // Before the widgets are placed, since this reset would remove them again; it also lets the
    // table pick up the rows recorded on the pages before.
    m_convtModel->reload();
    for (int row = 0; row < static_cast<int>(processIndicator.size()); ++row) {
        QProgressBar* bar = processIndicator[static_cast<size_t>(row)];
        bar->setObjectName(QStringLiteral("LVExportProgressBar%1").arg(row + 1));
        // From here on the table owns the bar; processIndicator keeps only the pointer for the
        // progress events.
        m_convtSlide->setIndexWidget(m_convtModel->index(row, 2), bar);
        auto* pause = new QToolButton;
        pause->setText(QStringLiteral("Pause"));
        pause->setCheckable(true);
        // The item's pause, said with its output name.
        nameControl(pause, QStringLiteral("LVExportPauseButton%1").arg(row + 1),
                    QStringLiteral("Pause %1").arg(m_convtModel->data(m_convtModel->index(row, 1), Qt::DisplayRole).toString()));
        // row is copied into the handler; it is also the converter's number in the task, as rows
        // and records share their order.
        QObject::connect(pause, &QToolButton::clicked, this, [this, row] { ClickPause(row); });
        m_convtSlide->setIndexWidget(m_convtModel->index(row, 3), pause);
    }
    // 2
    const QString folder = currentFolder();
    // 3
    for (const int show : m_createTask->getrecordIndexVector()) {
        // The paths go in by record order, not by slideshow order, so that path k belongs to item
        // k. With records {0, 2} the second path carries the name of slideshow 2.
        const QString name = show >= 0 && show < m_slideshowNewName.size() ? m_slideshowNewName.at(show) : QString();
        m_createTask->setSlideshowOutputFile(lvexport::outputPath(folder, name, extenStr).toUtf8().constData());
    }
    // 4
    setConvtMuxertext();
    // Comes last: events may arrive from this call on, and by now the bars, flags, paths and run
    // number are in place.
    if (!m_createTask->StartTask())
        COVObject::LogMessage(OV_LOG_WARNING, "%s", "Export: the production task did not start");
}

// Writes what the boxes show into the encode contexts and hands the muxer context to the task. A
// kind the format has no codec for is passed over, since its boxes are empty. The task gets a
// plain pointer, which is why the context must stay in m_muxerCopies as long as the task lives.
void LVExportVideoCtrl::setConvtMuxertext()
{
    if (m_muxerCtx->getSupportVideoCodecCount() > 0 && m_encodeCtx[0]) {
        COVEncodecContext* v = m_encodeCtx[0];
        // Quality goes in before bitrate: setting it may change the used bitrate, as
        // videoQualityChange relies on, and in the other order the bitrate chosen in the box could
        // be lost.
        v->setCodecQuality(m_videoBoxes[kQuality]->currentIndex());
        v->setUsedResolution(m_videoBoxes[kVideoResolution]->currentIndex());
        v->setUsedBitrate(m_videoBoxes[kVideoBitrate]->currentIndex());
        v->setUsedFramerate(m_videoBoxes[kVideoFrameRate]->currentIndex());
        m_muxerCtx->setUsedVideoCodec(m_videoBoxes[kCodec]->currentIndex());
        m_muxerCtx->addVideoEncodeContext(v);
    }
    if (m_muxerCtx->getSupportAudioCodecCount() > 0 && m_encodeCtx[1]) {
        COVEncodecContext* a = m_encodeCtx[1];
        // Ahead of the bitrate here too, for the same reason as on the video side.
        a->setCodecQuality(m_audioBoxes[kQuality]->currentIndex());
        a->setUsedSamplerate(m_audioBoxes[kAudioSampleRate]->currentIndex());
        a->setUsedChannel(m_audioBoxes[kAudioChannel]->currentIndex());
        a->setUsedBitrate(m_audioBoxes[kAudioBitrate]->currentIndex());
        m_muxerCtx->setUsedAudioCodec(m_audioBoxes[kCodec]->currentIndex());
        m_muxerCtx->addAudioEncodeContext(a);
    }
    m_createTask->setSlideshowMuxerContext(m_muxerCtx);
}

// ---- page 3 ----

QProgressBar* LVExportVideoCtrl::newBar()
{
    // Made without a parent. It is the wizard's to delete until secondPageStart puts it into the
    // table, and clearBars tells the two cases apart by that parent.
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(true);
    LVMakeProgressTitleReadable(bar);
    processIndicator.push_back(bar);
    return bar;
}

void LVExportVideoCtrl::clearBars()
{
    // Bars placed in the table belong to it; the others are ours.
    for (int row = 0; m_convtModel && row < m_convtModel->rowCount(); ++row)
        for (int column : {2, 3})
            m_convtSlide->setIndexWidget(m_convtModel->index(row, column), nullptr);
    for (QProgressBar* bar : processIndicator)
        if (!bar->parent())
            delete bar;
    processIndicator.clear();
    m_failed.clear();
}

// Static, because the task takes a plain function with a user pointer, which here is the wizard.
// It may run on a converter's thread, so it touches no widget: it packs the values into an event
// and posts that by value to the main thread.
void LVExportVideoCtrl::setSlideshowConvtInfoCallBack(OVTaskType type, OVActionType action, int percent, int index,
                                                      void* user, int)
{
    auto* wizard = static_cast<LVExportVideoCtrl*>(user);
    if (!wizard)
        return;
    // The run number is read now, not when the event is handled. An event made in run 3 that is
    // still waiting when destroyTask raises the number to 4 then fails the comparison in
    // statusChangeNotification and is dropped.
    const TaskEvent event {wizard->m_runId.load(), type, action, percent, index};
    OVPerformOnMainThread(wizard, [wizard, event] { wizard->statusChangeNotification(event); });
}

// Runs on the main thread. It moves the item's bar and counts finished items, and the event that
// finishes the last one leads to finishRun.
void LVExportVideoCtrl::statusChangeNotification(const TaskEvent& event)
{
    // Events of an earlier run, of a destroyed task or of an item without a bar go nowhere.
    if (event.run != m_runId.load() || !m_createTask)
        return;
    // Slideshow events pass whatever their action; menu events pass except for progress, so they
    // can finish or fail an item but not move its bar.
    if (event.type != OV_TASK_SLIDESHOW && !(event.type == OV_TASK_MENU && event.action != OV_ACTION_PROGRESS))
        return;
    if (event.item < 0 || event.item >= static_cast<int>(processIndicator.size()))
        return;
    QProgressBar* bar = processIndicator[static_cast<size_t>(event.item)];
    switch (event.action) {
    case OV_ACTION_PROGRESS:
        bar->setValue(std::clamp(event.percent, 0, 100));
        break;
    case OV_ACTION_COMPLETE:
        bar->setValue(100);
        // Counts items that have ended, well or badly. Of three items with one failure, complete
        // still reaches 3 and the run ends.
        ++complete;
        break;
    case OV_ACTION_FAILED:
        // The bar stays where it stopped, drawn in red.
        if (m_failed.size() < processIndicator.size())
            m_failed.resize(processIndicator.size(), false); // bars made after the run's start
        m_failed[static_cast<size_t>(event.item)] = true;
        // A style sheet draws the whole bar: the groove as the other bars
        // have it, and a red deep enough for the white percentage on it.
        bar->setStyleSheet(QStringLiteral("QProgressBar { background-color: rgb(40, 40, 40); color: white;"
                                          " text-align: center; border: 1px solid rgb(25, 25, 25); }"
                                          "QProgressBar::chunk { background-color: rgb(170, 30, 30); }"));
        ++complete;
        break;
    default:
        return;
    }
    // Only an event that ended an item may end the run; a progress event that comes when the count
    // is already full must not. After a cancel the finish is suppressed, as the sheet has been
    // closed by then.
    if (complete == static_cast<int>(processIndicator.size()) && !thirdIsCancel
        && (event.action == OV_ACTION_COMPLETE || event.action == OV_ACTION_FAILED))
        finishRun();
}

// Ends a run whose items have all succeeded or failed. What the message needs is gathered first,
// because the reasons, the records and the unread media come from the task, which is deleted
// halfway through. The sheet is closed before the alert opens on the main window.
void LVExportVideoCtrl::finishRun()
{
    QStringList failedNames;
    const std::vector<int> items = m_createTask->getrecordIndexVector();
    for (size_t i = 0; i < m_failed.size(); ++i) {
        if (!m_failed[i])
            continue;
        // From the position in the run to the slideshow, then to its output name; a position
        // without a record gives an empty name.
        const int show = i < items.size() ? items[i] : -1;
        const QString name = show >= 0 && show < m_slideshowNewName.size() ? m_slideshowNewName.at(show) : QString();
        // Each file with why it was not made, in the converter's words.
        QString why = QString::fromStdString(m_createTask->slideshowFailure(static_cast<int>(i))).trimmed();
        if (!why.isEmpty() && !why.endsWith(QLatin1Char('.')))
            why += QLatin1Char('.');
        if (!why.isEmpty())
            why[0] = why[0].toUpper();
        // A reason "file too large" for the item "Trip" has by now gained its full stop and
        // capital and becomes "Trip: File too large." With no reason given, the name stands alone.
        failedNames << (why.isEmpty() ? name : QStringLiteral("%1: %2").arg(name, why));
    }
    // Slides whose picture could not be read came out black, songs that could
    // not be read (or not to their end) silent: said, not passed off as a
    // plain success.
    const QString unreadableText = lvexport::unreadableNotice(m_createTask->unreadMedia());
    // Kept as a value for the alert's callback, which runs after this method has returned.
    const QString folder = currentFolder();
    endSheet();
    destroyTask();
    performAction();
    // There are three outcomes: plain success, success with media that could not be read, and
    // failed files. The first two open the output folder once the alert is answered; the last
    // lists the files, one to a line, and opens nothing.
    if (failedNames.isEmpty() && unreadableText.isEmpty()) {
        OVBeginAlertSheet(m_mainWindow, text("LV_C_SUCCESS"), text("LV_E_TP_EXPROT_SUCCESS").arg(folder),
                          {text("LV_C_OK")}, [this, folder](int) { closeSuccessSheet(folder); })
            ->setIcon(QMessageBox::Information);
    } else if (failedNames.isEmpty()) {
        OVBeginAlertSheet(m_mainWindow, text("LV_C_WARNING"), text("LV_E_TP_EXPROT_SUCCESS").arg(folder) + unreadableText,
                          {text("LV_C_OK")}, [this, folder](int) { closeSuccessSheet(folder); });
    } else {
        OVBeginAlertSheet(m_mainWindow, text("LV_C_WARNING"),
                          text("LV_E_TP_EXPORT_FAILED").arg(failedNames.join(QStringLiteral("\n"))) + unreadableText,
                          {text("LV_C_OK")});
    }
}

void LVExportVideoCtrl::closeSuccessSheet(const QString& folder)
{
    // Shows the folder in the desktop's own file browser. The files are already written, so a
    // failure here is logged and not shown.
    if (!OVOpenURL(QUrl::fromLocalFile(folder)))
        COVObject::LogMessage(OV_LOG_WARNING, "%s", "Export: the output folder could not be opened");
}

void LVExportVideoCtrl::convtPause()
{
    if (!m_createTask)
        return;
    // The button's title is the state: "Pause" means the converters are running. A change of that
    // wording has to be made here, in setDefaultData and in buildConvertPage together.
    if (m_btnPauseAll->text() == QLatin1String("Pause")) {
        m_createTask->pauseAllVConverter();
        m_btnPauseAll->setText(QStringLiteral("Start"));
    } else {
        m_createTask->startAllVConverter();
        m_btnPauseAll->setText(QStringLiteral("Pause"));
    }
    m_btnPauseAll->setAccessibleName(m_btnPauseAll->text());
    setButtonColor(m_btnPauseAll, grey(155), true);
}

void LVExportVideoCtrl::ClickPause(int row)
{
    // row is used as an index into ClickCount just below, so it is bounded first; rows from 20 on
    // are ignored.
    if (!m_createTask || row < 0 || row >= 20)
        return;
    ++ClickCount[row];
    // Odd clicks pause and even ones resume: the first and third pause the item, the second and
    // fourth start it again. setDefaultData sets the counts back to zero.
    if (ClickCount[row] % 2 == 1)
        m_createTask->pauseVConverter(row);
    else
        m_createTask->startVConverter(row);
}

// Page 3's Cancel. It closes the sheet first and then deletes the task, so the window is gone
// while the converters are being joined. Events still waiting are dropped, since the run number
// has moved on.
void LVExportVideoCtrl::convtCancel()
{
    endSheet();
    destroyTask();
    performAction();
    thirdIsCancel = true;
    // Items that did not get to the end go back to 0; full bars are left as they are.
    for (QProgressBar* bar : processIndicator)
        if (bar->value() != 100)
            bar->setValue(0);
}

// The close action of pages 1 and 2 and of Escape on any page. Escape may come in the middle of a
// run, so the converters are told to stop before the task is deleted.
void LVExportVideoCtrl::windowClose()
{
    if (m_createTask)
        m_createTask->stopAllVConverter();
    destroyTask();
    thirdIsCancel = false;
    performAction();
    endSheet();
}

void LVExportVideoCtrl::endSheet()
{
    // Makes a second call harmless, and covers Escape, where the dialog has hidden itself before
    // windowClose gets here.
    if (!m_exportVideoWnd || !m_exportVideoWnd->isVisible())
        return;
    m_exportVideoWnd->setProperty("lvEnding", true);
    // Accepted even after a cancel: Rejected would emit the signal that awakeFromNib ties to
    // windowClose.
    m_exportVideoWnd->done(QDialog::Accepted);
}

void LVExportVideoCtrl::destroyTask()
{
    if (!m_createTask)
        return;
    // Stops and joins every converter: no callback of this task runs after this.
    delete m_createTask;
    // Null tells the rest of the wizard that there is no task: the progress table reads no rows,
    // and the buttons' handlers return early.
    m_createTask = nullptr;
    // Events posted before the delete still carry the old number, so they are ignored when their
    // turn comes.
    ++m_runId;
    // Only the copy in use stays.
    std::erase_if(m_muxerCopies, [this](const std::unique_ptr<COVMuxerContext>& c) { return c.get() != m_muxerCtx; });
}

// Tells whoever opened the wizard that it is done, whether by finish, cancel or close. In each
// case the task is already deleted, so the action must not expect to find one.
void LVExportVideoCtrl::performAction()
{
    OVPerformOnMainThread(this, [this] {
        // Both are tested when the call runs, not when it is posted. The target only has to be
        // set; what gets called is the action, with the wizard as its argument.
        if (m_target && m_action)
            m_action(this);
    });
}
