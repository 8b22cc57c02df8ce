// The explorer panel's controller: its life and the panel's widgets.
#include "LVExplorerControl.h"
#include "LVExplorerParts.h"

#include "CLVSlideshowManager.h"
#include "ILVMainControl.h"
#include "ILVPreview.h"
#include "LVNamedImage.h"
#include "LVResourceSupport.h"
#include "LVView.h"
#include "OVSoundCaptureControl.h"
#include "OVImageListView.h"
#include "OVTreeListControl.h"
#include "OVTreeListItemControl.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVLocalizedStrings.h"

#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVMainThread.h>
#include <OVUI/OVSheet.h>

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cstring>

using namespace LVExplorerParts;

// Builds the explorer panel by hand and ties its category tree and thumbnail list to the explorer
// model as their data source, with this controller as the delegate of both. Construction runs in a
// fixed order: the model and preview are fetched, loadNib makes the widgets, awakeFromNib wires
// them and calls setDefaultData, which makes the tree and the first layout. The later steps use
// what the earlier ones made without checking for it. A null main control or model is allowed and
// leaves both lists without data. The destructor undoes the ties before it deletes what the
// panel's parent does not own.
LVExplorerControl::LVExplorerControl(ILVMainControl* mainControl, QObject* parent)
    : QObject(parent)
    , m_mainControl(mainControl)
{
    m_exploreModel = mainControl ? mainControl->m_explorerModel() : nullptr;
    m_previreControl = mainControl ? mainControl->m_lvPreviewControl() : nullptr;
    if (m_exploreModel)
        m_exploreModel->setDelegate(this);
    loadNib();
    awakeFromNib();
    setRecordingSheet(std::make_unique<OVSoundCaptureControl>());
}

// Takes things down in the reverse sense of their use: runs that may still hand files over go
// first, then the model and both lists lose their pointers to this object, and widgets go last.
LVExplorerControl::~LVExplorerControl()
{
    m_imports.clear(); // stops and joins the runs first
    // The model outlives this controller or may have been given another delegate since, so it is
    // cleared just when it still points here.
    if (m_exploreModel && m_exploreModel->getDelegate() == this)
        m_exploreModel->setDelegate(nullptr);
    // The list is a child of the panel and may already have gone with the main window; the
    // QPointer is null then.
    if (m_explorerView) {
        m_explorerView->setDataSource(nullptr);
        m_explorerView->setDelegate(nullptr);
    }
    if (m_treeListControl) {
        m_treeListControl->setDataSource(nullptr);
        m_treeListControl->setDelegate(nullptr);
    }
    // The tree control was made without a parent, so nothing else deletes it. It goes before the
    // panel that holds its view.
    delete m_treeListControl;
    // Once the panel has been placed in a window, its Qt parent deletes it; deleting it here is
    // for a panel that was never placed, or was taken out again.
    if (m_panel && !m_panel->parent())
        delete m_panel;
}

QWidget* LVExplorerControl::m_viewExplorer() const
{
    return m_panel;
}

void LVExplorerControl::loadNib()
{
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("LVExplorerView"));
    m_panel->resize(674, 480);
    m_panel->setAutoFillBackground(true);
    QPalette palette = m_panel->palette();
    palette.setColor(QPalette::Window, rgb(34, 34, 34));
    m_panel->setPalette(palette);
    m_viewList = new QWidget(m_panel); // the tree's place
    // Stays hidden because the tree brings a view of its own, which setDefaultData puts into the
    // panel with this widget's geometry.
    m_viewList->hide();
    // The bar between the tree and the list: dragged, it gives one more room
    // and the share is kept for the next start.
    m_splitHandle = new QWidget(m_panel);
    m_splitHandle->setObjectName(QStringLiteral("LVExplorerSplitter"));
    m_splitHandle->setCursor(Qt::SplitVCursor);
    m_splitHandle->setAutoFillBackground(true);
    QPalette handlePalette = m_splitHandle->palette();
    handlePalette.setColor(QPalette::Window, rgb(50, 50, 50));
    m_splitHandle->setPalette(handlePalette);
    m_splitHandle->installEventFilter(this);
    {
        QSettings settings;
        const double kept = settings.value(QStringLiteral("explorer/treeShare"), kDefaultTreeShare).toDouble();
        // A share of 0 or 1 would leave one of the two lists no room, so the bounds are exclusive:
        // 0.4 is kept, while 0, 1 or 1.5 falls back to the default. Text that is no number reads
        // as 0 and falls back too.
        m_treeShare = (kept > 0.0 && kept < 1.0) ? kept : kDefaultTreeShare;
    }
    m_explorerView = new OVImageListView(m_panel);
    nameControl(m_explorerView, "LVExplorerList", tr("Pictures and Music"));

    m_addView = new QWidget(m_panel);
    m_addView->setObjectName(QStringLiteral("explorerAddView"));
    m_addLabel = new QLabel(m_addView);
    // Plain text keeps Qt from reading markup into the translated words.
    m_addLabel->setTextFormat(Qt::PlainText);
    m_addLabel->setAlignment(Qt::AlignCenter);
    m_addLabel->setWordWrap(true);
    m_addLabel->setStyleSheet(QStringLiteral("color: rgb(150,150,150);"));
    m_addLabel->setText(tr8("LV_E_TP_ADD_RESOURCE"));
    auto* addButton = new QPushButton(m_addView);
    nameControl(addButton, "addViewButton", menuWord("LV_M_CT_ITEM_ADD_RESOURCES"));
    addButton->setFlat(true);
    addButton->setIcon(QIcon(QPixmap::fromImage(LVNamedImage(QStringLiteral("NSAddTemplate")))));
    addButton->setIconSize(QSize(24, 24));
    addButton->setFixedSize(40, 40);
    // Flat, it draws no focus of its own: the shared ring goes round it.
    LVShowFocusRing(addButton, addButton);
    connect(addButton, &QPushButton::clicked, this, [this] { addResourceFromFinder(); });
    // Hidden until setAddViewShow, at the end of setDefaultData, has looked at the selected
    // category.
    m_addView->hide();

    m_bottomToolBarView = new LVView(m_panel);
    m_btnAdd = toolButton(m_bottomToolBarView, "pic_explorer_add");
    m_btnRecord = toolButton(m_bottomToolBarView, "pic_explorer_record");
    m_btnNewCategory = toolButton(m_bottomToolBarView, "pic_explorer_newCategory");
    m_btnZoomOut = toolButton(m_bottomToolBarView, "pic_explorer_zoomOut");
    m_btnZoomIn = toolButton(m_bottomToolBarView, "pic_explorer_zoomIn");
    m_btnExpand = toolButton(m_bottomToolBarView, "pic_exportView_scale");
    m_slider = new QSlider(Qt::Horizontal, m_bottomToolBarView);
    nameControl(m_btnAdd, "LVExplorerAddButton", menuWord("LV_M_CT_ITEM_ADD_RESOURCES"));
    nameControl(m_btnRecord, "LVExplorerRecordButton", menuWord("LV_M_CT_ITEM_RECORD"));
    nameControl(m_btnNewCategory, "LVExplorerNewCategoryButton", menuWord("LV_M_CT_ITEM_ADD_CATEGORY"));
    nameControl(m_btnZoomOut, "LVExplorerZoomOutButton", tr("Smaller Thumbnails"));
    nameControl(m_btnZoomIn, "LVExplorerZoomInButton", tr("Larger Thumbnails"));
    nameControl(m_btnExpand, "LVExplorerFoldButton", tr("Fold Explorer"));
    nameControl(m_slider, "LVExplorerSizeSlider", tr("Thumbnail Size"));
    // The value is read as a percentage by changeSlideToChangeImageShowSize, so the range and the
    // division by 100 there belong together.
    m_slider->setRange(0, 100);
    m_slider->setFocusPolicy(Qt::TabFocus); // the arrows size the thumbnails
    LVShowFocusRing(m_slider, m_slider);
    connect(m_btnAdd, &QPushButton::clicked, this, [this] { addResourceFromFinder(); });
    connect(m_btnRecord, &QPushButton::clicked, this, [this] { Recoding(); });
    connect(m_btnNewCategory, &QPushButton::clicked, this, [this] { addCategory(); });
    connect(m_btnZoomOut, &QPushButton::clicked, this, [this] { clickZoomOut(); });
    connect(m_btnZoomIn, &QPushButton::clicked, this, [this] { clickZoomIn(); });
    connect(m_btnExpand, &QPushButton::clicked, this, [this] { clickHideView(); });
    // Fires for changes made in code as well as by the user, which is why setDefaultData blocks
    // the slider's signals while it sets the start value.
    connect(m_slider, &QSlider::valueChanged, this, [this] { changeSlideToChangeImageShowSize(); });
    // Installed last, so that no event of the panel reaches eventFilter while the widgets are
    // still being made.
    m_panel->installEventFilter(this);
}

// Needs the widgets of loadNib. The tree does not exist yet on entry; setDefaultData makes it
// partway through.
void LVExplorerControl::awakeFromNib()
{
    // Both icons are kept because clickHideView swaps them: this one shows while the panel is
    // open, the other while it is folded.
    m_imageScale = LVNamedImage(QStringLiteral("pic_exportView_scale"));
    m_imageExpand = LVNamedImage(QStringLiteral("pic_exportView_expand"));
    m_btnExpand->setIcon(QIcon(QPixmap::fromImage(m_imageScale)));
    m_explorerView->setDataSource(m_exploreModel);
    m_explorerView->setDelegate(this);
    m_explorerView->setAcceptKeyBoradForDirectionToMoveSelect(true);
    m_explorerView->setIsDragOutToChangePostion(true);
    m_explorerView->setIsDragOutToRemove(true);
    m_explorerView->setCanEditTitle(true);
    // The file types a drag may bring come from the model, so without one no types are registered.
    if (m_exploreModel) {
        m_explorerView->addSupportDragInTypes(m_exploreModel->getsupportPictrueType(), 0);
        m_explorerView->addSupportDragInTypes(m_exploreModel->getSupportMusicType(), 0);
    }
    m_explorerView->setDrawImageMode(1);
    setDefaultData();
    // Has to follow setDefaultData, which creates the tree control.
    m_treeListControl->flush();
    if (m_exploreModel && m_exploreModel->getRcLibrary()->getResourceCountByCategoryID("1") > 0)
        m_mark = true;
}

// Gives both lists their looks, makes the tree, and then lays the panel out. It is meant to run
// once: a second call would make another tree control and lose the pointer to the first.
void LVExplorerControl::setDefaultData()
{
    // The size is applied once by the direct call below. That call is needed even without the
    // blocking, since a slider already at the start value would send no signal.
    m_slider->blockSignals(true);
    m_slider->setValue(kSliderStart);
    m_slider->blockSignals(false);
    changeSlideToChangeImageShowSize();

    m_explorerView->setListType(1);
    m_explorerView->setHasTitle(true);
    m_explorerView->setBackgroundColor(rgb(34, 34, 34));
    m_explorerView->setSelectColor(rgb(233, 172, 43));
    m_explorerView->setTitColor(rgb(210, 210, 210));
    m_explorerView->setScrollerColor(rgb(70, 70, 70));
    m_explorerView->setInsertColor(rgb(160, 160, 160));
    m_explorerView->setInsertStyle(0);
    m_explorerView->setInsertWidth(2.7);
    m_explorerView->setisDrawDefaultColor(true);
    m_explorerView->setItemHorizontalSpace(12);
    m_explorerView->setItemVerticalSpace(12);
    m_explorerView->setListBorderType(1);
    m_explorerView->setCanRegion(true);

    char temp[1024] = {0};
    // If no temporary folder is found, m_recordPath stays empty, and the file check in
    // recodingAction then finds nothing to delete.
    if (COVFileManager::GetUserTempPath(temp, sizeof temp))
        m_recordPath = QString::fromUtf8(temp) + QStringLiteral("/record.mp3");

    m_treeListControl = new OVTreeListControl;
    QWidget* treeView = m_treeListControl->getTreeListView();
    nameControl(treeView, "LVExplorerCategoryList", tr("Categories"));
    treeView->setParent(m_panel);
    treeView->setGeometry(m_viewList->geometry());
    // setParent hides a widget, so the view has to be shown again after it has moved into the
    // panel.
    treeView->show();
    m_treeListControl->setShowTips(true);
    m_treeListControl->setDataSource(m_exploreModel);
    m_treeListControl->setDelegate(this);
    m_treeListControl->setDefaultClickParentItemToExpand(true);
    // Groups start folded; the private group is the one opened again below, after the flush.
    m_treeListControl->setDefaultItemExpand(false);
    m_treeListControl->flush();
    m_treeListControl->setItemExpand(LV_GROUP_MYPRIVATE, true);
    if (m_exploreModel) {
        m_treeListControl->addSupportDragInTypes(m_exploreModel->getsupportPictrueType(), 0);
        m_treeListControl->addSupportDragInTypes(m_exploreModel->getSupportMusicType(), 0);
    }
    m_treeListControl->addSupportDragInTypes({OVDragTypeVideo, OVDragTypeAudio}, 1);
    m_treeListControl->setbackGroundColor(rgb(34, 34, 34));
    m_treeListControl->setChildTitleColor(rgb(200, 200, 200));
    m_treeListControl->setPrentTitleColor(rgb(183, 183, 183));
    m_treeListControl->setSelectColor(rgb(180, 135, 45));
    m_treeListControl->setScrollerColor(rgb(70, 70, 70));
    m_treeListControl->setDragInColor(rgb(65, 65, 65));

    m_bottomToolBarView->setLVViewType(LVView::kTypeSolid);
    m_bottomToolBarView->setBackColor(rgb(31, 31, 31));
    m_bottomToolBarView->setBorderColor(rgb(50, 50, 50));
    m_bottomToolBarView->setBorderWidth(1);
    // Comes after the tree and tool bar are set up, since the layout places them. The add view is
    // decided last, from the category the model has selected.
    layoutPanel();
    setAddViewShow();
}
