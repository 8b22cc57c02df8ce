#include "LVExplorerControl.h"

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

namespace {

QString tr8(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

QColor rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

bool canTakeResources(const CLVResourceCategory* category)
{
    return category && (category->getState() == LV_STATE_FIXED || category->getState() == LV_STATE_USER);
}

bool readOnly(const CLVResourceCategory* category)
{
    return category && (category->getState() == LV_STATE_TEMPORARY || category->getState() == LV_STATE_HIDDEN);
}

// The accessible name is the command's menu word without its ellipsis.
QString menuWord(const char* key)
{
    QString word = tr8(key);
    word.remove(QChar(0x2026));
    return word.remove(QStringLiteral("...")).trimmed();
}

void nameControl(QWidget* control, const char* objectName, const QString& accessibleName)
{
    control->setObjectName(QString::fromLatin1(objectName));
    control->setAccessibleName(accessibleName);
}

QPushButton* toolButton(QWidget* parent, const char* image)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setIcon(QIcon(QPixmap::fromImage(LVNamedImage(QString::fromLatin1(image)))));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(26, 22);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// "*.jpg *.JPG ..." so the filter matches both letter cases.
QString patterns(const QStringList& extensions)
{
    QStringList out;
    for (const QString& e : extensions)
        out << QStringLiteral("*.") + e.toLower() << QStringLiteral("*.") + e.toUpper();
    return out.join(u' ');
}

constexpr int kToolBarHeight = 30;
constexpr int kSplitHandleHeight = 5;
// The tree's share of the panel above the tool bar: the list gets two rows of
// thumbnails at the default window size; the tree then shows the user's
// categories and scrolls to the rest.
constexpr double kDefaultTreeShare = 0.25;
constexpr int kMinTreeHeight = 70; // My Pictures and My Music
constexpr int kMinListHeight = 120;
constexpr int kSliderStart = 9;

} // namespace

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

LVExplorerControl::~LVExplorerControl()
{
    m_imports.clear(); // stops and joins the runs first
    if (m_exploreModel && m_exploreModel->getDelegate() == this)
        m_exploreModel->setDelegate(nullptr);
    if (m_explorerView) {
        m_explorerView->setDataSource(nullptr);
        m_explorerView->setDelegate(nullptr);
    }
    if (m_treeListControl) {
        m_treeListControl->setDataSource(nullptr);
        m_treeListControl->setDelegate(nullptr);
    }
    delete m_treeListControl;
    if (m_panel && !m_panel->parent())
        delete m_panel;
}

QWidget* LVExplorerControl::m_viewExplorer() const
{
    return m_panel;
}

// ---- building the panel -------------------------------------------------------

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
        m_treeShare = (kept > 0.0 && kept < 1.0) ? kept : kDefaultTreeShare;
    }
    m_explorerView = new OVImageListView(m_panel);
    nameControl(m_explorerView, "LVExplorerList", tr("Pictures and Music"));

    m_addView = new QWidget(m_panel);
    m_addView->setObjectName(QStringLiteral("explorerAddView"));
    m_addLabel = new QLabel(m_addView);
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
    connect(addButton, &QPushButton::clicked, this, [this] { addResourceFromFinder(); });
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
    m_slider->setRange(0, 100);
    m_slider->setFocusPolicy(Qt::NoFocus);
    connect(m_btnAdd, &QPushButton::clicked, this, [this] { addResourceFromFinder(); });
    connect(m_btnRecord, &QPushButton::clicked, this, [this] { Recoding(); });
    connect(m_btnNewCategory, &QPushButton::clicked, this, [this] { addCategory(); });
    connect(m_btnZoomOut, &QPushButton::clicked, this, [this] { clickZoomOut(); });
    connect(m_btnZoomIn, &QPushButton::clicked, this, [this] { clickZoomIn(); });
    connect(m_btnExpand, &QPushButton::clicked, this, [this] { clickHideView(); });
    connect(m_slider, &QSlider::valueChanged, this, [this] { changeSlideToChangeImageShowSize(); });
    m_panel->installEventFilter(this);
}

void LVExplorerControl::awakeFromNib()
{
    m_imageScale = LVNamedImage(QStringLiteral("pic_exportView_scale"));
    m_imageExpand = LVNamedImage(QStringLiteral("pic_exportView_expand"));
    m_btnExpand->setIcon(QIcon(QPixmap::fromImage(m_imageScale)));
    m_explorerView->setDataSource(m_exploreModel);
    m_explorerView->setDelegate(this);
    m_explorerView->setAcceptKeyBoradForDirectionToMoveSelect(true);
    m_explorerView->setIsDragOutToChangePostion(true);
    m_explorerView->setIsDragOutToRemove(true);
    m_explorerView->setCanEditTitle(true);
    if (m_exploreModel) {
        m_explorerView->addSupportDragInTypes(m_exploreModel->getsupportPictrueType(), 0);
        m_explorerView->addSupportDragInTypes(m_exploreModel->getSupportMusicType(), 0);
    }
    m_explorerView->setDrawImageMode(1);
    setDefaultData();
    m_treeListControl->flush();
    if (m_exploreModel && m_exploreModel->getRcLibrary()->getResourceCountByCategoryID("1") > 0)
        m_mark = true;
}

void LVExplorerControl::setDefaultData()
{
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
    if (COVFileManager::GetUserTempPath(temp, sizeof temp))
        m_recordPath = QString::fromUtf8(temp) + QStringLiteral("/record.mp3");

    m_treeListControl = new OVTreeListControl;
    QWidget* treeView = m_treeListControl->getTreeListView();
    nameControl(treeView, "LVExplorerCategoryList", tr("Categories"));
    treeView->setParent(m_panel);
    treeView->setGeometry(m_viewList->geometry());
    treeView->show();
    m_treeListControl->setShowTips(true);
    m_treeListControl->setDataSource(m_exploreModel);
    m_treeListControl->setDelegate(this);
    m_treeListControl->setDefaultClickParentItemToExpand(true);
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
    layoutPanel();
    setAddViewShow();
}

void LVExplorerControl::layoutPanel()
{
    if (!m_panel)
        return;
    const int w = m_panel->width(), h = m_panel->height();
    const int treeHeight = treeHeightFor(h);
    m_viewList->setGeometry(0, 0, w, treeHeight);
    if (m_treeListControl)
        m_treeListControl->getTreeListView()->setGeometry(m_viewList->geometry());
    m_splitHandle->setGeometry(0, treeHeight, w, kSplitHandleHeight);
    m_splitHandle->raise();
    const int listTop = treeHeight + kSplitHandleHeight;
    const QRect list(0, listTop, w, std::max(0, h - listTop - kToolBarHeight));
    m_explorerView->setImageListViewFrame(list);
    const int boxW = std::min(list.width() - 20, 300), boxH = 110;
    m_addView->setGeometry(list.x() + (list.width() - boxW) / 2, list.y() + (list.height() - boxH) / 2, boxW, boxH);
    m_addLabel->setGeometry(0, 48, boxW, boxH - 48);
    if (auto* button = m_addView->findChild<QPushButton*>(QStringLiteral("addViewButton")))
        button->move((boxW - button->width()) / 2, 4);
    m_addView->raise();
    m_bottomToolBarView->setGeometry(0, h - kToolBarHeight, w, kToolBarHeight);
    int x = 6;
    for (QPushButton* b : {m_btnAdd, m_btnRecord, m_btnNewCategory}) {
        b->move(x, 4);
        x += b->width() + 4;
    }
    m_btnExpand->move(w - m_btnExpand->width() - 6, 4);
    m_btnZoomIn->move(m_btnExpand->x() - m_btnZoomIn->width() - 10, 4);
    m_slider->setGeometry(m_btnZoomIn->x() - 104, 5, 100, 20);
    m_btnZoomOut->move(m_slider->x() - m_btnZoomOut->width() - 4, 4);
    keepCategoriesInSight();
}

int LVExplorerControl::treeHeightFor(int panelHeight) const
{
    const int room = std::max(0, panelHeight - kToolBarHeight - kSplitHandleHeight);
    const int wanted = int(room * m_treeShare + 0.5);
    // The tree keeps room for the user's two categories, the list for a row.
    return std::clamp(wanted, std::min(kMinTreeHeight, room), std::max(std::min(kMinTreeHeight, room), room - kMinListHeight));
}

void LVExplorerControl::keepCategoriesInSight()
{
    if (!m_treeListControl)
        return;
    // The tree opens showing its first groups (the transitions and effects
    // among them) from its top; the user's categories below are a scroll away
    // when the tree is short. Later layouts leave the user's scrolling alone.
    // After the tree has taken its new size: on a later pass.
    if (m_treeOpenedAtTop)
        return;
    OVPerformOnMainThread(this, [this] {
        if (!m_treeListControl || m_treeOpenedAtTop)
            return;
        QScrollArea* view = m_treeListControl->getTreeListView();
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
        m_treeOpenedAtTop = view->isVisible() && view->viewport()->height() > 0;
    });
}

void LVExplorerControl::setTreeShare(double share)
{
    m_treeShare = std::clamp(share, 0.05, 0.95);
    layoutPanel();
    QSettings settings;
    settings.setValue(QStringLiteral("explorer/treeShare"), m_treeShare);
}

bool LVExplorerControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_splitHandle) {
        // Read as a mouse event only in the mouse cases: other events reach
        // the handle too.
        auto mouseEvent = [event] { return static_cast<QMouseEvent*>(event); };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouseEvent()->button() == Qt::LeftButton) {
                m_splitDragOffset = int(mouseEvent()->position().y());
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (m_splitDragOffset >= 0) {
                const int y = m_splitHandle->mapTo(m_panel, mouseEvent()->position().toPoint()).y() - m_splitDragOffset;
                const int room = std::max(1, m_panel->height() - kToolBarHeight - kSplitHandleHeight);
                m_treeShare = std::clamp(double(y) / room, 0.05, 0.95);
                layoutPanel();
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_splitDragOffset >= 0 && mouseEvent()->button() == Qt::LeftButton) {
                m_splitDragOffset = -1;
                // Kept as the height the tree really got, so the list's floor holds.
                const int room = std::max(1, m_panel->height() - kToolBarHeight - kSplitHandleHeight);
                setTreeShare(double(m_viewList->height()) / room);
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (watched == m_panel && event->type() == QEvent::Resize) {
        layoutPanel();
        // The list's frame changed: the add view follows on a later pass.
        if (m_addView->isVisible())
            OVPerformOnMainThread(this, [this] { m_addView->update(); });
    }
    return QObject::eventFilter(watched, event);
}

// ---- commands -------------------------------------------------------------------

void LVExplorerControl::upDataView()
{
    m_explorerView->setNeedsDisplay(true);
}

void LVExplorerControl::displayView()
{
    m_explorerView->setNeedsDisplay(true);
}

void LVExplorerControl::clearSelect()
{
    m_selector.clearSelect();
    m_explorerView->setNeedsDisplay(true);
}

bool LVExplorerControl::isSelectCanAddCategory() const
{
    return m_exploreModel && canTakeResources(m_exploreModel->getSelectCategory());
}

QWidget* LVExplorerControl::sheetWindow() const
{
    QWidget* window = m_mainControl ? m_mainControl->m_wndMainWindow() : nullptr;
    if (!window && m_panel)
        window = m_panel->window();
    return window;
}

void LVExplorerControl::addResourceFromFinder()
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    if (!canTakeResources(category))
        return;
    QStringList extensions;
    if (LVExplorerModel::isMyPicturesCategory(category))
        extensions = m_exploreModel->getsupportPictrueType();
    else if (LVExplorerModel::isMyMusicCategory(category))
        extensions = m_exploreModel->getSupportMusicType();
    else
        extensions = m_exploreModel->getsupportPictrueType() + m_exploreModel->getSupportMusicType();
    auto* panel = new QFileDialog(sheetWindow());
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setNameFilter(patterns(extensions));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QFileDialog> guard(panel);
    OVBeginSheet(panel, [this, guard](int result) {
        if (!guard || result != QDialog::Accepted)
            return;
        AddResourceSupportForFinder(guard->selectedFiles());
    });
}

QString LVExplorerControl::createCategoryName(const CLVRcLibrary* library)
{
    for (int n = 1;; ++n) {
        const std::string candidate = "New item" + std::to_string(n);
        bool taken = false;
        for (int i = 0; i < library->getCategoryCountByGroup(LV_GROUP_MYPRIVATE) && !taken; ++i) {
            const char* name = library->getCategoryByIndex_group(i, LV_GROUP_MYPRIVATE)->getName();
            taken = name && candidate == name;
        }
        if (!taken)
            return QString::fromStdString(candidate);
    }
}

void LVExplorerControl::addCategory()
{
    if (!m_exploreModel)
        return;
    CLVRcLibrary* library = m_exploreModel->getRcLibrary();
    CLVResourceCategory category(LV_STATE_USER);
    category.setName(createCategoryName(library).toUtf8().constData());
    const std::string id = LVCreateID();
    category.setID(id.c_str());
    category.setGroupIndex(LV_GROUP_MYPRIVATE);
    library->addCategory(&category);
    m_treeListControl->setItemExpand(LV_GROUP_MYPRIVATE, true);
    m_exploreModel->setCategorySelect(LV_GROUP_MYPRIVATE, library->getCategoryCountByGroup(LV_GROUP_MYPRIVATE) - 1);
    m_treeListControl->flush();
    m_explorerView->setNeedsDisplay(true);
    // After the list has been redrawn for the new, empty category.
    OVPerformOnMainThread(this, [this] { setAddViewShow(); });
}

void LVExplorerControl::Recoding()
{
    if (!m_soundCaptrueControl)
        return;
    if (m_mainControl)
        m_mainControl->setEnableMenuItem(false);
    QWidget* window = QApplication::activeWindow() ? QApplication::activeWindow() : sheetWindow();
    m_soundCaptrueControl->loadSoundCaptureWnd(m_recordPath, window);
}

void LVExplorerControl::setRecordingSheet(std::unique_ptr<ILVRecordingSheet> sheet)
{
    m_soundCaptrueControl = std::move(sheet);
    if (m_soundCaptrueControl)
        m_soundCaptrueControl->setAction(OVMakeAction(this, &LVExplorerControl::recodingAction));
}

void LVExplorerControl::recodingAction(QObject*)
{
    if (m_soundCaptrueControl && m_soundCaptrueControl->needSaveRecord() && m_exploreModel) {
        const CLVResourceCategory* category = m_exploreModel->getSelectCategory();
        if (!category || readOnly(category) || LVExplorerModel::isMyPicturesCategory(category)) {
            m_treeListControl->setItemExpand(LV_GROUP_MYPRIVATE, true);
            m_exploreModel->setCategorySelect(LV_GROUP_MYPRIVATE, 1);
            m_treeListControl->flush();
        }
        if (m_exploreModel->addRecordSource(m_recordPath)) {
            const CLVResourceCategory* now = m_exploreModel->getSelectCategory();
            const int last = m_exploreModel->getRcLibrary()->getResourceCountByCategoryID(now->getID()) - 1;
            m_selector.clearSelect();
            m_selector.addSelect(last);
            selectOwner();
            m_explorerView->moveScrollToShowItem(last, 0);
            previewResource(m_exploreModel->getCurCategoryResource(last));
            m_explorerView->setNeedsDisplay(true);
        }
    }
    if (QFileInfo::exists(m_recordPath))
        COVFileManager::DeleteFile(m_recordPath.toUtf8().constData());
    setAddViewShow();
    if (m_mainControl)
        m_mainControl->setEnableMenuItem(true);
}

int LVExplorerControl::sliderValue() const
{
    return m_slider->value();
}

void LVExplorerControl::setSliderValue(int value)
{
    m_slider->setValue(value);
}

void LVExplorerControl::clickZoomOut()
{
    if (m_slider->value() > 0)
        m_slider->setValue(m_slider->value() - 1);
    changeSlideToChangeImageShowSize();
}

void LVExplorerControl::clickZoomIn()
{
    if (m_slider->value() < 100)
        m_slider->setValue(m_slider->value() + 1);
    changeSlideToChangeImageShowSize();
}

void LVExplorerControl::changeSlideToChangeImageShowSize()
{
    const double v = m_slider->value() / 100.0;
    m_explorerView->setShowImageSize(COVSizeEx(v * 1500, v * 1200));
    m_explorerView->setNeedsDisplay(true);
}

void LVExplorerControl::clickHideView()
{
    if (!m_mainControl || !m_panel)
        return;
    if (m_panel->geometry().x() < 0) {
        m_mainControl->setShowExplorerView(true);
        m_btnExpand->setIcon(QIcon(QPixmap::fromImage(m_imageScale)));
    } else {
        m_mainControl->setShowExplorerView(false);
        m_btnExpand->setIcon(QIcon(QPixmap::fromImage(m_imageExpand)));
    }
}

void LVExplorerControl::setAddViewShow()
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    const bool show = canTakeResources(category) &&
                      m_exploreModel->getRcLibrary()->getResourceCountByCategoryID(category->getID()) == 0;
    m_addView->setVisible(show);
    if (show) {
        m_addView->raise();
        m_explorerView->setNeedsDisplay(true);
    }
}

void LVExplorerControl::moveToSelectOrHead()
{
    if (selectionIsOfSelectedCategory() && m_selector.getSelectCount() > 0)
        m_explorerView->moveScrollToShowItem(m_selector.getSelectByIndex(0), 0);
    else
        m_explorerView->moveScrollToHead();
}

// ---- selection helpers --------------------------------------------------------

bool LVExplorerControl::selectionIsOfSelectedCategory() const
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    return category && category->getID() && m_selectorOwner == category->getID();
}

void LVExplorerControl::selectOwner()
{
    CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    m_selectorOwner = category && category->getID() ? category->getID() : "";
    m_selector.setObligate(category);
}

bool LVExplorerControl::inTransitionCategory() const
{
    return m_exploreModel && LVExplorerModel::isTransitionCategory(m_exploreModel->getSelectCategory());
}

CLVResourceCategory* LVExplorerControl::categoryAt(int64_t group, int64_t child) const
{
    if (!m_exploreModel || child < 0 || group < 0)
        return nullptr;
    return m_exploreModel->getRcLibrary()->getCategoryByIndex_group(int(child), int(group));
}

void LVExplorerControl::previewResource(CLVResource* resource)
{
    if (!m_previreControl)
        return;
    IOVDecoderInterface* object = resource ? resource->getResourceObject() : nullptr;
    if (object)
        m_previreControl->setDecode(object);
    else
        m_previreControl->clearDecode();
}

void LVExplorerControl::clearPreview()
{
    if (m_previreControl)
        m_previreControl->clearDecode();
}

QMessageBox* LVExplorerControl::alert(const QString& message, bool withCancel, std::function<void(bool ok)> done)
{
    QStringList buttons{tr8("LV_C_OK")};
    if (withCancel)
        buttons << tr8("LV_C_CANCEL");
    m_alert = OVBeginAlertSheet(sheetWindow(), tr8("LV_C_WARNING"), message, buttons,
                                [done](int index) {
                                    if (done)
                                        done(index == 0);
                                });
    return m_alert;
}

// ---- deleting ---------------------------------------------------------------------

void LVExplorerControl::deleteSelectResource()
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    CLVSlideshowManager* manager = m_mainControl ? m_mainControl->getSlideshowManager() : nullptr;
    bool used = false;
    if (category && manager && selectionIsOfSelectedCategory()) {
        for (int i = 0; i < m_selector.getSelectCount() && !used; ++i) {
            const CLVResource* r = m_exploreModel->getCurCategoryResource(m_selector.getSelectByIndex(i));
            used = r && manager->isUseTheResource(r);
        }
    }
    if (!used) {
        deleteSelectResourceEnd();
        return;
    }
    alert(tr8("LV_E_TP_REMOVERSOURCE_HAS_USEINGRESOURCE"), true, [self = QPointer<LVExplorerControl>(this)](bool ok) {
        if (self && ok)
            self->deleteSelectResourceEnd();
    });
}

void LVExplorerControl::deleteSelectResourceEnd()
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    if (!canTakeResources(category) || !selectionIsOfSelectedCategory() || m_selector.getSelectCount() == 0)
        return;
    clearPreview();
    const int n = m_selector.getSelectCount();
    for (int i = 0; i < n; ++i) {
        const int index = m_selector.getSelectByIndex(0);
        if (m_exploreModel->removeResourceByIndex(index))
            m_selector.changeSelectByItemRemove(index);
        else
            m_selector.removeSelect(index);
        clearPreview();
    }
    setAddViewShow();
    m_explorerView->setNeedsDisplay(true);
    if (m_mainControl) {
        if (CLVSlideshowManager* manager = m_mainControl->getSlideshowManager())
            manager->upDataSlideShow();
        m_mainControl->setSlideShowThumbnail();
        m_mainControl->UpDateView(this);
    }
}

void LVExplorerControl::closeMessageSheet(const std::string& categoryID)
{
    CLVRcLibrary* library = m_exploreModel->getRcLibrary();
    CLVResourceCategory* category = library->getCategoryByID(categoryID.c_str());
    if (!category)
        return; // gone meanwhile
    const int place = library->getCategoryIndex(category, LV_GROUP_MYPRIVATE);
    CLVSlideshowManager* manager = m_mainControl ? m_mainControl->getSlideshowManager() : nullptr;
    bool used = false;
    for (int i = 0; manager && !used && i < library->getResourceCountByCategoryID(categoryID.c_str()); ++i)
        used = manager->isUseTheResource(library->getResourceByIndexForCategory(i, categoryID.c_str()));
    if (!used) {
        removeCategory(categoryID, place - 1);
        return;
    }
    QPointer<LVExplorerControl> self(this);
    OVPerformOnMainThread(this, [self, categoryID, place] {
        if (!self)
            return;
        self->alert(tr8("LV_E_TP_REMOVECATEGORY_HAS_USEINGRESOURCE"), true, [self, categoryID, place](bool ok) {
            if (!self)
                return;
            if (ok && self->m_exploreModel->getRcLibrary()->getCategoryByID(categoryID.c_str()))
                self->removeCategory(categoryID, place - 1);
            self->setAddViewShow();
        });
    });
}

void LVExplorerControl::removeCategory(const std::string& categoryID, int64_t selectAfter)
{
    CLVRcLibrary* library = m_exploreModel->getRcLibrary();
    m_exploreModel->setCategorySelect(LV_GROUP_MYPRIVATE, 0);
    m_explorerView->setNeedsDisplay(true);
    const bool hadResources = library->getResourceCountByCategoryID(categoryID.c_str()) > 0;
    if (m_selectorOwner == categoryID) {
        m_selector.clearSelect();
        m_selectorOwner.clear();
        m_selector.setObligate(nullptr);
    }
    if (hadResources) {
        clearPreview();
        library->removeBatchResourceByCategory(categoryID.c_str()); // their files stay
    }
    library->removeCategory(categoryID.c_str());
    m_exploreModel->setCategorySelect(LV_GROUP_MYPRIVATE, std::max<int64_t>(0, selectAfter));
    m_treeListControl->flush();
    setAddViewShow();
    m_explorerView->setNeedsDisplay(true);
    if (hadResources && m_mainControl) {
        m_mainControl->upDateSelect(this);
        if (CLVSlideshowManager* manager = m_mainControl->getSlideshowManager())
            manager->upDataSlideShow();
        m_mainControl->setSlideShowThumbnail();
        m_mainControl->UpDateView(this);
    }
}

// ---- the tree -------------------------------------------------------------------

bool LVExplorerControl::OVTLC_Delegate_SingSlectItem(int64_t p, int64_t c, OVTreeListControl*)
{
    if (!m_exploreModel || !m_exploreModel->setCategorySelect(p, c))
        return false;
    m_explorerView->setNeedsDisplay(true);
    setAddViewShow();
    moveToSelectOrHead();
    const bool movable = canTakeResources(m_exploreModel->getSelectCategory());
    m_explorerView->setIsDragOutToRemove(movable);
    m_explorerView->setIsDragOutToChangePostion(movable);
    return true;
}

bool LVExplorerControl::OVTLC_Delegate_WillEditItem(int64_t p, int64_t c, int type, OVTreeListControl*)
{
    const CLVResourceCategory* category = categoryAt(p, c);
    return type == 1 && p == LV_GROUP_MYPRIVATE && category && category->getState() == LV_STATE_USER;
}

bool LVExplorerControl::OVTLC_Delegate_endEditItem(const QString& title, int64_t p, int64_t c, int type,
                                                   OVTreeListControl*)
{
    if (type != 1 || p != LV_GROUP_MYPRIVATE || title.isEmpty())
        return false;
    CLVResourceCategory* category = categoryAt(p, c);
    if (!category)
        return false;
    const QByteArray name = title.toUtf8();
    CLVRcLibrary* library = m_exploreModel->getRcLibrary();
    for (int i = 0; i < library->getCategoryCountByGroup(LV_GROUP_MYPRIVATE); ++i) {
        const CLVResourceCategory* other = library->getCategoryByIndex_group(i, LV_GROUP_MYPRIVATE);
        if (other != category && other->getName() && name == other->getName()) {
            alert(tr8("LV_E_TP_REMOVECATEGORY_NAME_EXIST"), false, {});
            return false;
        }
    }
    if (category->getState() != LV_STATE_USER)
        return false;
    // The library's own object: written by saveLibrary, as nothing else writes an in-place change.
    library->getCategoryByID(category->getID())->setName(name.constData());
    m_exploreModel->saveLibrary();
    return true;
}

bool LVExplorerControl::OVTLC_Delegate_WillDeleteItem(int64_t p, int64_t c, int type, OVTreeListControl*)
{
    CLVResourceCategory* category = categoryAt(p, c);
    if (type != 1 || p != LV_GROUP_MYPRIVATE || !category || category->getState() != LV_STATE_USER)
        return false;
    CLVRcLibrary* library = m_exploreModel->getRcLibrary();
    const std::string id = category->getID();
    if (library->getResourceCountByCategoryID(id.c_str()) == 0) {
        if (m_selectorOwner == id) {
            m_selector.clearSelect();
            m_selectorOwner.clear();
        }
        m_exploreModel->setCategorySelect(LV_GROUP_MYPRIVATE, c - 1);
        m_explorerView->setNeedsDisplay(true);
        if (!library->removeCategory(id.c_str()))
            return false;
        setAddViewShow();
        return true;
    }
    QPointer<LVExplorerControl> self(this);
    alert(tr8("LV_E_TP_REMOVECATEGORY_NOTEMPTY"), true, [self, id](bool ok) {
        if (self && ok)
            self->closeMessageSheet(id);
    });
    return false;
}

namespace {

// The library's resource that a drag names, while the library still holds it.
CLVResource* liveResource(CLVRcLibrary* library, const OVDraggedResource& dragged)
{
    const QByteArray id = dragged.resourceId.toUtf8();
    for (int i = 0; i < library->getResourceCount(); ++i) {
        CLVResource* r = library->getResourceByIndex(i);
        if (r == dragged.object && r->getID() && id == r->getID())
            return r;
    }
    return nullptr;
}

std::vector<CLVResource*> liveResources(CLVRcLibrary* library, const OVDragResourceData* data)
{
    std::vector<CLVResource*> out;
    if (!data)
        return out;
    for (const OVDraggedResource& dragged : data->resources()) {
        CLVResource* r = liveResource(library, dragged);
        if (!r)
            return {}; // any unknown resource refuses the whole drop
        out.push_back(r);
    }
    return out;
}

} // namespace

std::optional<bool> LVExplorerControl::OVTLC_Delegate_willDragIn(int dragType, const QStringList& filePaths,
                                                                 const OVDragResourceData* customData,
                                                                 const QString& customType, int64_t p, int64_t c,
                                                                 int type, OVTreeListControl*)
{
    if (!m_exploreModel || p != LV_GROUP_MYPRIVATE)
        return false;
    const CLVResourceCategory* selected = m_exploreModel->getSelectCategory();
    if (readOnly(selected))
        return false;
    if (type == 0 || c < 0)
        return true; // nothing happens on a group row
    const CLVResourceCategory* target = categoryAt(p, c);
    if (!target)
        return false;
    if (dragType == 1) {
        if (!customData || (customType != OVDragTypeVideo && customType != OVDragTypeAudio))
            return false;
        const std::vector<CLVResource*> dragged = liveResources(m_exploreModel->getRcLibrary(), customData);
        if (dragged.empty())
            return false;
        if (selected && selected->getState() == LV_STATE_FIXED)
            for (const CLVResource* r : dragged)
                if (r->getState() == LV_STATE_FIXED)
                    return false;
        if (target->getState() != LV_STATE_FIXED)
            return true;
        for (const CLVResource* r : dragged) {
            if (r->getState() == LV_STATE_FIXED)
                return false; // a sample stays where it is
            if (LVExplorerModel::isMyPicturesCategory(target) && r->getType() != LV_RESOURCE_PICTURE)
                return false;
            if (LVExplorerModel::isMyMusicCategory(target) && r->getType() != LV_RESOURCE_MUSIC)
                return false;
        }
        return true;
    }
    if (dragType == 0) {
        if (target->getState() != LV_STATE_FIXED)
            return true;
        for (const QString& path : filePaths) {
            const int kind = m_exploreModel->getResourceType(path);
            if (LVExplorerModel::isMyPicturesCategory(target) && kind != LV_RESOURCE_PICTURE)
                return false;
            if (LVExplorerModel::isMyMusicCategory(target) && kind != LV_RESOURCE_MUSIC)
                return false;
        }
        return true;
    }
    return false;
}

bool LVExplorerControl::OVTLC_Delegate_dragInEnd(int dragType, const QStringList& filePaths,
                                                 const OVDragResourceData* customData, const QString& customType,
                                                 int64_t p, int64_t c, int type, OVTreeListControl* control)
{
    m_selector.clearSelect();
    if (!m_exploreModel || p != LV_GROUP_MYPRIVATE || type != 1 || c < 0)
        return false;
    // The verdict is asked again: the drop may come without a hover before it.
    if (!OVTLC_Delegate_willDragIn(dragType, filePaths, customData, customType, p, c, type, control).value_or(false))
        return false;
    CLVResourceCategory* target = categoryAt(p, c);
    CLVRcLibrary* library = m_exploreModel->getRcLibrary();
    bool done = false;
    if (dragType == 1) {
        const std::string targetID = target->getID();
        for (CLVResource* r : liveResources(library, customData)) {
            if (r->getState() != LV_STATE_USER)
                continue;
            r->setCategoryID(targetID.c_str());
            library->moveResourceToCategoryEnd(r);
            done = true;
        }
        if (done)
            m_exploreModel->saveLibrary(); // the new category ID is set in place
    } else if (dragType == 0) {
        m_exploreModel->setCategorySelect(LV_GROUP_MYPRIVATE, c);
        selectOwner();
        AddResourceSupportForCategory(filePaths);
        done = true;
    }
    if (done) {
        setAddViewShow();
        m_explorerView->setNeedsDisplay(true);
    }
    return done;
}

// ---- the thumbnail list ---------------------------------------------------------

std::optional<bool> LVExplorerControl::OVILV_Delegate_IsSelectItem(int64_t index, OVImageListView*)
{
    if (m_mark) {
        m_mark = false;
        // Never scroll inside a paint: on a later pass of the loop.
        OVPerformOnMainThread(this, [this] {
            moveToSelectOrHead();
            m_explorerView->setNeedsDisplay(true);
        });
        return false;
    }
    return selectionIsOfSelectedCategory() && m_selector.isSelect(int(index));
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_SingleSelectItem(int64_t index, OVImageListView*)
{
    if (!m_exploreModel || !m_exploreModel->getSelectCategory())
        return false;
    m_selector.clearSelect();
    m_selector.addSelect(int(index));
    selectOwner();
    previewResource(m_exploreModel->getCurCategoryResource(index));
    if (m_mainControl)
        m_mainControl->upDateSelect(this);
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_AddSelectItem(int64_t index, OVImageListView*)
{
    if (inTransitionCategory() || !m_exploreModel->getSelectCategory())
        return false;
    if (!selectionIsOfSelectedCategory()) {
        m_selector.clearSelect();
        selectOwner();
    }
    if (m_selector.isSelect(int(index)))
        m_selector.removeSelect(int(index));
    else
        m_selector.addSelect(int(index));
    if (m_mainControl)
        m_mainControl->upDateSelect(this);
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_SelectRangeItem(int64_t start, int64_t end, OVImageListView*)
{
    if (inTransitionCategory() || !m_exploreModel->getSelectCategory())
        return false;
    m_selector.clearSelect();
    for (int64_t i = start; i <= end; ++i)
        m_selector.addSelect(int(i));
    selectOwner();
    if (m_mainControl)
        m_mainControl->upDateSelect(this);
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_SelectAllItem(OVImageListView* view)
{
    if (inTransitionCategory() || !m_exploreModel->getSelectCategory())
        return false;
    if (!selectionIsOfSelectedCategory())
        m_selector.clearSelect();
    m_selector.selectAll(int(m_exploreModel->OVILV_DataSource_SourceCount(view)));
    selectOwner();
    if (m_mainControl)
        m_mainControl->upDateSelect(this);
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_SelectRegion(const QList<int64_t>& indexes, OVImageListView*)
{
    if (inTransitionCategory() || !m_exploreModel->getSelectCategory())
        return false;
    selectOwner();
    m_selector.clearSelect();
    for (int64_t i : indexes)
        m_selector.addSelect(int(i));
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_ClickBlank(OVImageListView*)
{
    if (!selectionIsOfSelectedCategory())
        return false;
    m_selector.clearSelect();
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_DoubleClick(int64_t, OVImageListView*)
{
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_DirectionKeyDownToMoveSelect(int64_t step,
                                                                                    OVImageListView* view)
{
    if (!selectionIsOfSelectedCategory())
        return false;
    if (m_selector.getSelectCount() > 1) {
        m_selector.clearSelect();
        return true;
    }
    if (m_selector.getSelectCount() != 1)
        return false;
    const int64_t next = m_selector.getSelectByIndex(0) + step;
    if (next < 0 || next >= m_exploreModel->OVILV_DataSource_SourceCount(view))
        return false;
    m_selector.clearSelect();
    m_selector.addSelect(int(next));
    selectOwner();
    m_explorerView->moveScrollToShowItem(next, 0);
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_DeleteKeyDown(OVImageListView*)
{
    deleteSelectResource();
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_WillEditItemTitle(int64_t index, OVImageListView*)
{
    const CLVResource* resource = m_exploreModel ? m_exploreModel->getCurCategoryResource(index) : nullptr;
    return canTakeResources(m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr) && resource &&
           resource->getState() == LV_STATE_USER;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_EditedItemTitle(int64_t index, const QString& title,
                                                                      OVImageListView* view)
{
    if (!title.isEmpty() && OVILV_Delegate_WillEditItemTitle(index, view).value_or(false)) {
        m_exploreModel->getCurCategoryResource(index)->getContext()->setName(title.toUtf8().constData());
        m_exploreModel->saveLibrary(); // a change in place
    }
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_WillDragOut(OVImageListView*)
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    if (category && category->getState() == LV_STATE_FIXED && selectionIsOfSelectedCategory() &&
        m_selector.getSelectCount() > 0) {
        bool sample = false;
        for (int i = 0; i < m_selector.getSelectCount() && !sample; ++i) {
            const CLVResource* r = m_exploreModel->getCurCategoryResource(m_selector.getSelectByIndex(i));
            sample = r && r->getState() == LV_STATE_FIXED;
        }
        m_explorerView->setIsDragOutToRemove(!sample);
        m_explorerView->setIsDragOutToChangePostion(!sample);
    }
    return true;
}

std::optional<QStringList> LVExplorerControl::OVILV_Delegate_GetDragOutCostomType(OVImageListView*)
{
    QStringList types;
    if (!m_exploreModel || !m_exploreModel->getSelectCategory() || !selectionIsOfSelectedCategory())
        return types;
    for (int i = 0; i < m_selector.getSelectCount(); ++i) {
        const CLVResource* r = m_exploreModel->getCurCategoryResource(m_selector.getSelectByIndex(i));
        if (!r)
            continue;
        const QString type = r->getType() == LV_RESOURCE_EFFECT  ? QString(OVDragTypeEffects)
                             : r->getType() == LV_RESOURCE_MUSIC ? QString(OVDragTypeAudio)
                             : r->getType() == LV_RESOURCE_PICTURE ? QString(OVDragTypeVideo)
                                                                   : QString();
        if (!type.isEmpty() && !types.contains(type))
            types << type;
    }
    return types;
}

std::optional<QVariant> LVExplorerControl::OVILV_Delegate_GetDragOutCostomData(const QString& type,
                                                                               OVImageListView*)
{
    int kind = -1;
    if (type == OVDragTypeVideo)
        kind = LV_RESOURCE_PICTURE;
    else if (type == OVDragTypeAudio)
        kind = LV_RESOURCE_MUSIC;
    else if (type == OVDragTypeEffects)
        kind = LV_RESOURCE_EFFECT;
    if (kind < 0 || !m_exploreModel || !selectionIsOfSelectedCategory())
        return std::nullopt;
    QList<OVDraggedResource> resources;
    std::vector<int> indexes = m_selector.allocArray();
    std::sort(indexes.begin(), indexes.end());
    for (int index : indexes) {
        CLVResource* r = m_exploreModel->getCurCategoryResource(index);
        if (!r || r->getType() != kind)
            continue;
        const bool noObject = r->getID() && std::strcmp(r->getID(), LV_EMPTY_EFFECT_ID) == 0;
        if (noObject || r->getResourceObject())
            resources.push_back({r, QString::fromUtf8(r->getID())});
    }
    return QVariant::fromValue(resources);
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_DragOutToChangePosition(int64_t position, OVImageListView*)
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    if (!canTakeResources(category) || !selectionIsOfSelectedCategory())
        return false;
    m_selector.sort(0);
    for (int i = 0; i < m_selector.getSelectCount(); ++i) {
        const CLVResource* r = m_exploreModel->getCurCategoryResource(m_selector.getSelectByIndex(i));
        if (r && r->getState() == LV_STATE_FIXED)
            return false;
    }
    const std::string id = category->getID();
    const int fixedHead = LVExplorerModel::isMyMusicCategory(category)      ? m_exploreModel->getFixResourceCount(1)
                          : LVExplorerModel::isMyPicturesCategory(category) ? m_exploreModel->getFixResourceCount(0)
                                                                            : 0;
    int64_t t = position;
    for (int i = 0; i < m_selector.getSelectCount(); ++i) {
        const int s = m_selector.getSelectByIndex(i);
        if (s < t)
            --t;
        if (fixedHead > t)
            return true;
        m_exploreModel->getRcLibrary()->moveSResourceToIndexForCategory(s, int(t), id.c_str());
        m_selector.changeSelectForMove(s, int(t));
        ++t;
    }
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_DragOutToRemove(OVImageListView*)
{
    deleteSelectResource();
    return false;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_EndDragOut(OVImageListView*)
{
    return true;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_WillDragIn(OVImageListView*)
{
    if (!m_exploreModel || m_exploreModel->isShowAddResourceWindow())
        return false;
    const CLVResourceCategory* category = m_exploreModel->getSelectCategory();
    if (!category)
        return false;
    m_selector.clearSelect();
    m_explorerView->setNeedsDisplay(true);
    return canTakeResources(category);
}

std::optional<int64_t> LVExplorerControl::OVILV_Delegate_WillDragInDragType(int64_t, int dragType,
                                                                            const QStringList& filePaths,
                                                                            const QMimeData*, const QString&,
                                                                            OVImageListView*)
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    if (dragType != 0 || !category || category->getState() != LV_STATE_FIXED)
        return 0;
    int wanted = -1;
    if (LVExplorerModel::isMyPicturesCategory(category))
        wanted = LV_RESOURCE_PICTURE;
    else if (LVExplorerModel::isMyMusicCategory(category))
        wanted = LV_RESOURCE_MUSIC;
    else
        return 0;
    for (const QString& path : filePaths)
        if (m_exploreModel->getResourceType(path) == wanted)
            return 1;
    return -1;
}

std::optional<bool> LVExplorerControl::OVILV_Delegate_DragInEnd(int64_t position, int dragType,
                                                                const QStringList& filePaths, const QMimeData*,
                                                                OVImageListView*)
{
    m_selector.clearSelect();
    if (dragType != 0)
        return false;
    selectOwner();
    AddResourceSupport(position, filePaths);
    return true;
}

// ---- imports --------------------------------------------------------------------

void LVExplorerControl::startImport(const QStringList& files, int64_t firstPosition)
{
    if (!m_exploreModel || files.isEmpty())
        return;
    m_exploreModel->showAddResourceWindow(sheetWindow());
    QPointer<LVExplorerControl> self(this);
    auto run = std::make_unique<LVImportRun>(
        m_exploreModel, this, files, firstPosition,
        [self](int64_t position) {
            if (!self)
                return;
            if (!self->selectionIsOfSelectedCategory())
                self->selectOwner();
            self->m_selector.addSelect(int(position));
        },
        [self] {
            if (!self)
                return;
            self->setAddViewShow();
            OVPerformOnMainThread(self, [self] {
                if (self)
                    self->reapImports();
            });
        });
    run->start();
    m_imports.push_back(std::move(run));
}

void LVExplorerControl::reapImports()
{
    m_imports.remove_if([](const std::unique_ptr<LVImportRun>& run) { return run->isDone(); });
}

bool LVExplorerControl::importRunning() const
{
    for (const auto& run : m_imports)
        if (!run->isDone())
            return true;
    return false;
}

void LVExplorerControl::AddResourceSupportForFinder(const QStringList& files)
{
    const CLVResourceCategory* category = m_exploreModel ? m_exploreModel->getSelectCategory() : nullptr;
    if (!category)
        return;
    startImport(files, m_exploreModel->getRcLibrary()->getResourceCountByCategoryID(category->getID()));
}

void LVExplorerControl::AddResourceSupportForCategory(const QStringList& files)
{
    AddResourceSupportForFinder(files);
}

void LVExplorerControl::AddResourceSupport(int64_t index, const QStringList& files)
{
    startImport(files, index);
}

// ---- the model's delegate -------------------------------------------------------

void LVExplorerControl::EXplorerModeDelete_DisPalySourceView()
{
    m_explorerView->setNeedsDisplay(true);
    setAddViewShow();
}

void LVExplorerControl::EXplorerModeDelete_LibrarySaveFailed(const std::string&)
{
    if (m_warnedSaveFailure)
        return;
    m_warnedSaveFailure = true;
    QPointer<LVExplorerControl> self(this);
    // Not inside the change that failed: on a later pass of the loop.
    OVPerformOnMainThread(this, [self] {
        if (self)
            self->alert(tr8("LV_E_TP_LIBRARY_NOT_SAVED"), false, {});
    });
}
