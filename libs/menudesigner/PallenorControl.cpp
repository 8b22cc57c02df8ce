/*
 * Builds the menu designer's view in code and turns its clicks into changes of the shared model.
 * The widgets are created first, then coloured and wired to the model, the canvas and the library
 * list. Moving to another page changes the model's page number, sets the paging buttons, hands the
 * new page's parts to the model and resets the canvas selection. A button's checked and enabled
 * states are kept equal and serve as the record of whether it is active. Page numbers count from
 * 1, while the model's page list counts from 0.
 */
#include "PallenorControl.h"

#include "LVButtonTitle.h"
#include "LVFocusRing.h"
#include "LVScroller.h"
#include "OVMenuMusicField.h"
#include "OVMenuWindowView.h"
#include "PallenorPopUpButtonCell.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

// Made on the first call and kept until the program ends, so all controls share the one state, the
// changed flag included.
PallenorState& PallenorState::shared()
{
    static PallenorState state;
    return state;
}

namespace {

PallenorState& state()
{
    return PallenorState::shared();
}

const QStringList kCategoryTitles = {"All", "Classic", "Cartoon", "Abstract", "Scenery"};
const QStringList kElementTitles = {"Backgrounds", "Frames", "Buttons"};

} // namespace

PallenorControl::PallenorControl(std::shared_ptr<PallenorModel> model)
    : m_model(std::move(model))
{
    // Only the kind is recorded now: neither the list nor the pages exist yet.
    setSourceList(3);
    m_model->InitCustomTemplateList(nullptr);
    // buildView must come before awakeFromNib, which uses the widgets made there without testing
    // for them.
    buildView();
    awakeFromNib();
}

PallenorControl::PallenorControl()
    : PallenorControl(PallenorModel::init())
{
}

// The canvas, the buttons and the two side panels are children of m_view and are deleted with it.
PallenorControl::~PallenorControl()
{
    delete m_musicPanel;
    delete m_view;
    delete m_window;
}

void PallenorControl::addToCustomTemplate()
{
    // An existing list is kept with its entries; a new one is made where there is none.
    if (!m_model->customTemplateList())
        m_model->setCustomTemplateList(std::make_unique<COVList>());
}

void PallenorControl::buildView()
{
    m_view = new QWidget;
    m_view->setObjectName("DVDMenuView");
    m_view->setAutoFillBackground(true);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Window, QColor(34, 34, 34));
    palette.setColor(QPalette::WindowText, QColor(210, 210, 210));
    palette.setColor(QPalette::ButtonText, QColor(200, 200, 200));
    m_view->setPalette(palette);
    // Dark buttons, so that the grey titles read; an inactive button is dimmed.
    // Set on each of the designer's own buttons (below): on the view it would
    // reach the dialogs opened over the canvas too.
    const QString buttonLook = QStringLiteral(
        "QPushButton { background: #3a3a3a; border: 1px solid #5a5a5a; border-radius: 3px; padding: 3px 10px;"
        " color: #c8c8c8; }"
        "QPushButton:checked { background: #505050; }"
        "QPushButton:focus { border-color: rgb(120, 190, 255); }"
        "QPushButton:disabled { background: #2a2a2a; border-color: #3a3a3a; color: #707070; }"
        // The list switch: the side shown cannot be clicked but is the selected one, not a dimmed one.
        "QPushButton#DVDMenuTemplatesButton:checked, QPushButton#DVDMenuElementsButton:checked"
        " { background: #3a3a3a; color: #c8c8c8; }"
        "QPushButton#DVDMenuTemplatesButton:disabled, QPushButton#DVDMenuElementsButton:disabled"
        " { background: #5a5a5a; border-color: rgb(233, 172, 43); color: #ffffff; }");

    m_canvas = new OVMenuWindowView(m_view);
    // The canvas is the page plus the 16:9 margin on both sides: a page 784 wide with a margin of
    // 20 needs 824.
    m_canvas->setFixedSize(static_cast<int>(m_model->getBgRect(true).w + m_model->bgImagePoint_16x9().x * 2),
                           static_cast<int>(m_model->getBgRect(true).h + m_model->bgImagePoint_16x9().y * 2));

    m_tips = new QLabel(m_view);
    m_tips->setMinimumWidth(48);
    m_tips->setAlignment(Qt::AlignCenter);
    m_previous = new QPushButton(QStringLiteral("<"), m_view);
    m_next = new QPushButton(QStringLiteral(">"), m_view);
    m_addFrame = new QPushButton(QStringLiteral("Add Frame"), m_view);
    m_scaleTo4x3 = new QPushButton(QStringLiteral("4:3"), m_view);
    m_scaleTo16x9 = new QPushButton(QStringLiteral("16:9"), m_view);
    m_templateBtn = new QPushButton(QStringLiteral("Templates"), m_view);
    m_elementBtn = new QPushButton(QStringLiteral("Elements"), m_view);
    m_addMusic = new QPushButton(QStringLiteral("Music..."), m_view);
    // Names for tests and screen readers: the visible text, or the word for an icon.
    const std::pair<QWidget*, std::pair<const char*, const char*>> names[] = {
        {m_canvas, {"DVDMenuCanvas", "Menu Page"}},
        {m_previous, {"DVDMenuPreviousPage", "Previous Page"}},
        {m_next, {"DVDMenuNextPage", "Next Page"}},
        {m_addFrame, {"DVDMenuAddFrame", "Add Frame"}},
        {m_scaleTo4x3, {"DVDMenu4x3Button", "4:3"}},
        {m_scaleTo16x9, {"DVDMenu16x9Button", "16:9"}},
        {m_templateBtn, {"DVDMenuTemplatesButton", "Templates"}},
        {m_elementBtn, {"DVDMenuElementsButton", "Elements"}},
        {m_addMusic, {"DVDMenuMusicButton", "Music"}},
    };
    for (const auto& [widget, name] : names) {
        widget->setObjectName(QString::fromLatin1(name.first));
        widget->setAccessibleName(QString::fromLatin1(name.second));
    }
    // The same numbers that the click handlers below pass on: 0 for 4:3 and for the templates, 1
    // for 16:9 and for the elements.
    m_scaleTo4x3->setProperty("tag", 0);
    m_scaleTo16x9->setProperty("tag", 1);
    m_templateBtn->setProperty("tag", 0);
    m_elementBtn->setProperty("tag", 1);
    // setActive stores a button's state in its checked mark and other methods read it back with
    // isChecked. On a button that is not checkable setChecked has no effect, so the mark would be
    // lost.
    for (QPushButton* b : {m_previous, m_next, m_addFrame, m_scaleTo4x3, m_scaleTo16x9, m_templateBtn, m_elementBtn})
        b->setCheckable(true);
    for (QPushButton* b :
         {m_previous, m_next, m_addFrame, m_scaleTo4x3, m_scaleTo16x9, m_templateBtn, m_elementBtn, m_addMusic})
        b->setStyleSheet(buttonLook);
    // Qt flips the mark of a checkable button before it emits clicked, so the paging handlers have
    // to set it again through setActive.
    connect(m_previous, &QPushButton::clicked, this, [this] { previousBtn(); });
    connect(m_next, &QPushButton::clicked, this, [this] { nextBtn(); });
    connect(m_addFrame, &QPushButton::clicked, this, [this] { addFrame(); });
    connect(m_addMusic, &QPushButton::clicked, this, [this] { addMusic(); });
    connect(m_scaleTo4x3, &QPushButton::clicked, this, [this] { switchTemplateScale(0); });
    connect(m_scaleTo16x9, &QPushButton::clicked, this, [this] { switchTemplateScale(1); });
    connect(m_templateBtn, &QPushButton::clicked, this, [this] { showTOrE(0); });
    connect(m_elementBtn, &QPushButton::clicked, this, [this] { showTOrE(1); });

    m_musicPath = new OVMenuMusicField(m_view);
    m_musicPath->setFixedSize(160, 22);
    m_musicPath->setObjectName(QStringLiteral("DVDMenuMusicField"));
    m_musicPath->setAccessibleName(QStringLiteral("Menu Music"));

    m_selectNewElement = new QComboBox(m_view);
    m_selectNewElement->setObjectName(QStringLiteral("DVDMenuCategoryBox"));
    m_selectNewElement->setAccessibleName(QStringLiteral("Category"));
    m_popUpSkin = new PallenorPopUpButtonCell;
    // The box owns its skin, so the event filter lives as long as the widget it paints.
    m_popUpSkin->setParent(m_selectNewElement);
    m_popUpSkin->awakeFromNib();
    m_popUpSkin->attachTo(m_selectNewElement);
    // The skin paints the whole box, with no focus of its own: the shared ring goes round it.
    LVShowFocusRing(m_selectNewElement, m_selectNewElement);
    // activated comes from the user's choice, not from setCurrentIndex. Code that changes the item
    // itself must call selectedNewElementItem when the list is to follow, as resetTemplateControl
    // does.
    connect(m_selectNewElement, &QComboBox::activated, this, [this] { selectedNewElementItem(); });

    m_comboBox = new QComboBox(m_view);
    m_comboBox->setObjectName(QStringLiteral("DVDMenuLibraryKindBox"));
    m_comboBox->setAccessibleName(QStringLiteral("Library Kind"));
    m_comboBox->addItems({"Template", "Background", "Frame", "Button", "Others"});
    m_comboBox->hide();
    connect(m_comboBox, &QComboBox::activated, this, [this] { comboBoxSelectionDidChange(); });

    m_templateScrollView = new ZKScrollView(m_view);
    m_templateScrollView->setSupportScrollKind(1);
    m_templateScrollView->setObjectName(QStringLiteral("DVDMenuLibraryScrollArea"));
    // A Tab stop whose arrows scroll the library; it draws no focus of its own.
    LVShowFocusRing(m_templateScrollView);
    // Made without a parent: awakeFromNib hands it to the scroll view as its document.
    m_templateList = new ZKImageListView;
    m_templateList->setObjectName(QStringLiteral("DVDMenuLibraryList"));
    m_templateList->setAccessibleName(QStringLiteral("Library"));

    const int listWidth = 240;
    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(m_templateBtn);
    switchRow->addWidget(m_elementBtn);
    auto* side = new QVBoxLayout;
    side->setContentsMargins(6, 6, 6, 0);
    side->addLayout(switchRow);
    side->addWidget(m_selectNewElement);
    side->addWidget(m_comboBox);
    side->addWidget(m_templateScrollView, 1);
    auto* sidePanel = new QWidget(m_view);
    sidePanel->setFixedWidth(listWidth);
    sidePanel->setLayout(side);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(m_scaleTo4x3);
    bar->addWidget(m_scaleTo16x9);
    bar->addSpacing(12);
    bar->addWidget(m_musicPath);
    bar->addWidget(m_addMusic);
    bar->addStretch();
    bar->addWidget(m_previous);
    bar->addWidget(m_tips);
    bar->addWidget(m_next);
    bar->addSpacing(12);
    bar->addWidget(m_addFrame);
    auto* barPanel = new QWidget(m_view);
    barPanel->setFixedHeight(55);
    barPanel->setLayout(bar);

    auto* grid = new QGridLayout(m_view);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_canvas, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(barPanel, 1, 0);
    // The side panel spans both rows at its fixed width. The first row and column take up any
    // spare room, and the canvas stays at the top left of it.
    grid->addWidget(sidePanel, 0, 1, 2, 1);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
}

void PallenorControl::awakeFromNib()
{
    m_templateList->setBackColor(QColor::fromRgbF(34 / 255.0, 34 / 255.0, 34 / 255.0));
    m_templateList->setSelectColor(QColor::fromRgbF(233 / 255.0, 172 / 255.0, 43 / 255.0));
    m_templateList->setTitleColor(QColor::fromRgbF(210 / 255.0, 210 / 255.0, 210 / 255.0));
    m_templateList->setDrawBackground(false);
    m_templateList->setDataSource(this);

    const QColor slot = QColor::fromRgbF(70 / 255.0, 70 / 255.0, 70 / 255.0);
    for (QScrollBar* bar : {m_templateScrollView->verticalScrollBar(), m_templateScrollView->horizontalScrollBar()})
        if (auto* scroller = qobject_cast<LVScroller*>(bar))
            scroller->setScrollerColor(slot);

    const QColor grey = QColor::fromRgbF(200 / 255.0, 200 / 255.0, 200 / 255.0);
    for (QPushButton* b : {m_scaleTo4x3, m_scaleTo16x9, m_templateBtn, m_elementBtn})
        setButtonColor(b, grey, true);

    m_canvas->setDataSource(this);

    m_templateScrollView->setDocumentView(m_templateList);
    // Lets eventFilter fit the list again whenever the visible area changes its size.
    m_templateScrollView->viewport()->installEventFilter(this);
    // The width is held at 0 or more, in case the scroll view is still narrower than 17 here.
    m_templateList->setGeometry(0, 0, std::max(0, m_templateScrollView->width() - 17),
                                m_templateScrollView->height());

    m_templateList->setSupportScrollKind(1);
    m_templateList->setDrawAreaRect(COVRectEx(0, 0, 168, 111));
    m_templateList->setTarget(this);
    // The message arrives as a plain QObject. One of another type becomes null in the cast, and
    // itemClickedWithMessage is given null by resetTemplateControl too.
    m_templateList->setAction([this](QObject* message) {
        itemClickedWithMessage(qobject_cast<ZKImageListViewMsg*>(message));
    });
    m_templateList->setSelectedItem(0);

    m_canvas->setTarget(this);
    // The canvas reports through this action, which renews the page count and passes on the menu's
    // size.
    m_canvas->setAction([this] { updateTips(); });

    fillCategoryPopUp();
    setActive(m_templateBtn, false);
    setActive(m_elementBtn, true);

    m_musicPath->setReadOnly(true);
    QPalette palette = m_musicPath->palette();
    palette.setColor(QPalette::Text, Qt::black);
    m_musicPath->setPalette(palette);
    m_musicPath->awakeFromNib();
    m_musicPath->setDelBtnAction([this] { _delMusicAction(); });

    setPairOfBtnState(OV_PIX_ASPECT_16X9);

    // The aspect buttons are set from the model on this signal, so they follow a change made
    // elsewhere. The model is shared and may outlive this control; with this as the context, the
    // connection ends with the control.
    connect(m_model.get(), &PallenorModel::menuWindowViewShouldUpdate, this, [this] { changeEditBgScale(); });
}

bool PallenorControl::eventFilter(QObject* watched, QEvent* event)
{
    // The list is laid out for the new size first and then scrolled to its selected item, whose
    // place may have moved. The event still goes on to the viewport.
    if (event->type() == QEvent::Resize && m_templateScrollView && watched == m_templateScrollView->viewport()) {
        m_templateList->resetViewFrame();
        m_templateList->moveSelectScroll(m_templateList->getSelectedIndex());
    }
    return QObject::eventFilter(watched, event);
}

void PallenorControl::fillCategoryPopUp()
{
    m_selectNewElement->clear();
    m_selectNewElement->addItems(kCategoryTitles);
    m_selectNewElement->setCurrentIndex(0);
}

// The page number counts from 1 and the list from 0: page 3 is pageAt(2). The result can be null,
// and the callers here test for that.
COVMenuTemplate* PallenorControl::currentTemplate() const
{
    return m_model->pageAt(m_model->currentPage - 1);
}

// Keeps both states equal, so that isChecked and isEnabled give the same answer. An inactive
// button cannot be clicked, but its mark can still be set from code.
void PallenorControl::setActive(QPushButton* button, bool active)
{
    button->setChecked(active);
    button->setEnabled(active);
}

bool PallenorControl::previousActive() const { return m_previous->isEnabled(); }
bool PallenorControl::nextActive() const { return m_next->isEnabled(); }
bool PallenorControl::addFrameActive() const { return m_addFrame->isEnabled(); }
bool PallenorControl::scaleTo4x3Active() const { return m_scaleTo4x3->isEnabled(); }
bool PallenorControl::scaleTo16x9Active() const { return m_scaleTo16x9->isEnabled(); }
bool PallenorControl::templateBtnActive() const { return m_templateBtn->isEnabled(); }
bool PallenorControl::elementBtnActive() const { return m_elementBtn->isEnabled(); }

bool PallenorControl::addObject(int t)
{
    const bool ok = m_model->addObject(t);
    // This returns to page 1 and so must come before synchronizeMenuModelData, which takes its
    // data from the current page.
    updatePreAndNextBtnState();
    synchronizeMenuModelData();
    m_canvas->setSelectedIndex(1000);
    updateTips();
    state().menuDataIsChanged = true;
    return ok;
}

bool PallenorControl::deleteObject(int t)
{
    const bool ok = m_model->deleteObject(t);
    updatePreAndNextBtnState();
    synchronizeMenuModelData();
    m_canvas->setSelectedIndex(1000);
    updateTips();
    state().menuDataIsChanged = true;
    return ok;
}

bool PallenorControl::deleteObjects(int first, int last)
{
    if (last < first)
        return false;
    // Deletes at the same index each time, relying on the model to close the gap: for 2 to 4,
    // index 2 is deleted three times, which takes the former 2, 3 and 4.
    for (int i = first; i <= last; ++i)
        deleteObject(first);
    updateTips();
    state().menuDataIsChanged = true;
    return true;
}

bool PallenorControl::moveObject(int from, int to)
{
    const bool ok = m_model->moveObject(from, to);
    m_canvas->setSelectedIndex(1000);
    updatePreAndNextBtnState();
    updateTips();
    state().menuDataIsChanged = true;
    return ok;
}

bool PallenorControl::switchObject(int a, int b)
{
    const bool ok = m_model->switchObject(a, b);
    m_canvas->setSelectedIndex(1000);
    updatePreAndNextBtnState();
    return ok;
}

// A page beyond the total is ignored, so a larger total has to be set before a move to one of its
// new pages.
void PallenorControl::setCurrentPage(int page)
{
    if (m_model->totalPage < page)
        return;
    m_model->currentPage = page;
    setActive(m_previous, page != 1);
    setActive(m_addFrame, page != m_model->totalPage);
    // Next is switched on here but not off. updatePreAndNextBtnState does that for a menu of one
    // page, and setTotalPage when the current page is the last.
    if (!m_next->isChecked())
        setActive(m_next, true);
}

// Leaves the current page alone and compares it with the new count: on page 1, a count of 3
// switches both buttons on and a count of 1 switches both off.
void PallenorControl::setTotalPage(int count)
{
    m_model->totalPage = count;
    const bool notLast = m_model->currentPage != count;
    setActive(m_next, notLast);
    setActive(m_addFrame, notLast);
}

// Stops at the last page. Going from 2 to 3 of 3 switches previous on, and next and Add Frame off.
void PallenorControl::currentPageAdd()
{
    if (m_model->currentPage >= m_model->totalPage)
        return;
    ++m_model->currentPage;
    setActive(m_previous, true);
    const bool last = m_model->currentPage == m_model->totalPage;
    setActive(m_next, !last);
    setActive(m_addFrame, !last);
}

void PallenorControl::nextBtn()
{
    if (m_model->currentPage < m_model->totalPage) {
        currentPageAdd();
        m_canvas->update();
    }
    COVMenuTemplate* page = currentTemplate();
    // Narrows what currentPageAdd has set, so it must follow it: a page with 9 frames still takes
    // another, one with 10 does not, and the last page takes none.
    setAddFrameBtnState(page && page->getFrame()->GetCount() <= 9 && m_model->currentPage != m_model->totalPage);
    _updateMusic();
    m_musicPath->update();
    showTips();
    synchronizeMenuModelData();
    m_canvas->setSelectedIndex(1000);
}

void PallenorControl::previousBtn()
{
    // Nothing is refreshed on the first page. Otherwise the page number changes first, because the
    // steps below all work on the current page.
    if (m_model->currentPage <= 1)
        return;
    setCurrentPage(m_model->currentPage - 1);
    COVMenuTemplate* page = currentTemplate();
    setAddFrameBtnState(page && page->getFrame()->GetCount() <= 9 && m_model->currentPage != m_model->totalPage);
    _updateMusic();
    m_musicPath->update();
    m_canvas->update();
    showTips();
    synchronizeMenuModelData();
    m_canvas->setSelectedIndex(1000);
}

// Puts the current page's background, buttons, frames, font and frame count into the model. It has
// to run again after each change of page; without a page the earlier values stay.
void PallenorControl::synchronizeMenuModelData()
{
    COVMenuTemplate* page = m_model->pageAt(m_model->currentPage - 1);
    if (!page)
        return;
    m_model->pageBackground = page->getBackground(m_model->getBgRect(false));
    m_model->pageButton = page->getButton();
    m_model->pageFrame = page->getFrame();
    m_model->pageFont = page->fontPtr();
    m_model->numberOfFrame = page->getNuberOfFrame();
}

// Works out the three buttons afresh from the page number and the total, without moving to another
// page. The number of frames is not looked at, as it is in updateAddBtnState.
void PallenorControl::upDateControlFace()
{
    const bool notLast = m_model->currentPage < m_model->totalPage;
    setActive(m_previous, m_model->currentPage != 1);
    setActive(m_next, notLast);
    setActive(m_addFrame, notLast);
    updateTips();
}

// Goes back to page 1 as well as setting the buttons, so calling it changes the page the user
// sees.
void PallenorControl::updatePreAndNextBtnState()
{
    setCurrentPage(1);
    _updateMusic();
    // With a total of 0 setCurrentPage returns at once and leaves previous as it was, so it is
    // switched off here.
    if (m_previous->isChecked())
        setActive(m_previous, false);
    if (m_model->totalPage != 1) {
        if (!m_next->isChecked())
            setActive(m_next, true);
    } else if (m_next->isChecked()) {
        setActive(m_next, false);
    }
}

void PallenorControl::updateAddBtnState()
{
    COVMenuTemplate* page = currentTemplate();
    setActive(m_addFrame, page && m_model->currentPage != m_model->totalPage && page->getFrame()->GetCount() <= 9);
}



QString PallenorControl::tipsText() const
{
    return m_tips->text();
}

// Also reports the menu's size, which can change with the content. Plain paging calls showTips
// alone.
void PallenorControl::updateTips()
{
    showTips();
    callMenuSizeProc();
}

void PallenorControl::showTips()
{
    m_tips->setText(QStringLiteral("%1/%2").arg(m_model->currentPage).arg(m_model->totalPage));
}

void PallenorControl::resetTemplateControl()
{
    // An active Templates button means that the elements are on show, because the button of the
    // list shown is the inactive one.
    if (m_templateBtn->isEnabled()) {
        showTOrE(0);
    } else {
        m_selectNewElement->setCurrentIndex(0);
        // Called by hand, because setCurrentIndex does not emit activated.
        selectedNewElementItem();
    }
    // The filter is 0 on both paths: item 0 is the library's first template.
    m_templateList->setSelectedItem(0);
    // Runs the click handler as if the item had been clicked; null stands in for the list's
    // message.
    itemClickedWithMessage(nullptr);
    m_templateList->update();
}

void PallenorControl::switchListView(int which)
{
    if (which == 0) {
        // The scroll view deletes the document it replaces: never hand it the list it holds.
        if (m_templateScrollView->widget() != m_templateList)
            m_templateScrollView->setDocumentView(m_templateList);
        fillCategoryPopUp();
        setActive(m_templateBtn, false);
        setActive(m_elementBtn, true);
        // The category returns to 0 before the source is set, in step with the pop-up, which
        // fillCategoryPopUp has put back on its first item.
        state().currentTemplateCategory = 0;
        setSourceList(3);
        m_canvas->update();
    } else if (which == 1) {
        m_selectNewElement->clear();
        m_selectNewElement->addItems(kElementTitles);
        m_selectNewElement->setCurrentIndex(0);
        setActive(m_templateBtn, true);
        setActive(m_elementBtn, false);
    }
}

// The elements' source is set here, the templates' inside switchListView. A tag other than 0 or 1
// changes nothing.
void PallenorControl::showTOrE(int tag)
{
    if (tag == 0) {
        switchListView(0);
    } else if (tag == 1) {
        setSourceList(0);
        switchListView(1);
    }
}

void PallenorControl::setListViewSelectItem(int index)
{
    m_templateList->setSelectedItem(index);
    m_templateList->update();
}

void PallenorControl::setSelectedNewBtnWithNewItem(const QString& title)
{
    // findText gives -1 for a title not in the pop-up, and the selection then stays. Setting the
    // item does not load its list, as no activated signal follows.
    const int i = m_selectNewElement->findText(title);
    if (i >= 0)
        m_selectNewElement->setCurrentIndex(i);
}

// Puts the controls back to the start for a newly loaded menu: music field empty, aspect 16:9,
// page 1.
void PallenorControl::menuNeedsReload()
{
    m_model->InitCustomTemplateList(nullptr);
    m_musicPath->clear();
    m_musicPath->setFullPath(QString());
    m_model->setPixAspect(OV_PIX_ASPECT_16X9);
    setPairOfBtnState(OV_PIX_ASPECT_16X9);
    // Comes before setTotalPage, which compares the new count with the current page to set next
    // and Add Frame.
    setCurrentPage(1);
    setTotalPage(m_model->getMenuCount());
    // An empty menu counts as one page, so the tips can read 1/1. With a total of 0
    // setCurrentPage(1) would be refused.
    if (m_model->getMenuCount() == 0)
        setTotalPage(1);
    m_canvas->setSelectedIndex(1000);
}

// An aspect other than these two leaves the buttons and the model alone; the canvas selection is
// reset in either case.
void PallenorControl::setPixAspect(OVPixAspect aspect)
{
    if (aspect == OV_PIX_ASPECT_4X3 || aspect == OV_PIX_ASPECT_16X9) {
        setPairOfBtnState(aspect);
        m_model->setPixAspect(aspect);
    }
    m_canvas->setSelectedIndex(1000);
}

void PallenorControl::switchTemplateScale(int tag)
{
    if (tag == 0)
        setPixAspect(OV_PIX_ASPECT_4X3);
    else if (tag == 1)
        setPixAspect(OV_PIX_ASPECT_16X9);
}

// Takes a rectangle laid out for the other aspect and stretches it to the one given, so it must be
// applied once per switch. If the pages are 588 and 784 wide, going to 16:9 turns x 60 into 80 and
// a width of 120 into 160.
COVRectEx PallenorControl::_scaleRect(COVRectEx r, OVPixAspect aspect) const
{
    const COVSizeEx s4 = m_model->bgImageSize_4x3(), s16 = m_model->bgImageSize_16x9();
    const double fx = aspect == OV_PIX_ASPECT_16X9 ? s16.w / s4.w : s4.w / s16.w;
    const double fy = aspect == OV_PIX_ASPECT_16X9 ? s16.h / s4.h : s4.h / s16.h;
    return COVRectEx(r.x * fx, r.y * fy, r.w * fx, r.h * fy);
}

// The button of the aspect in use is the inactive one, so a click can choose nothing but the
// other.
void PallenorControl::setPairOfBtnState(OVPixAspect aspect)
{
    if (aspect == OV_PIX_ASPECT_4X3) {
        setActive(m_scaleTo4x3, false);
        setActive(m_scaleTo16x9, true);
    } else if (aspect == OV_PIX_ASPECT_16X9) {
        setActive(m_scaleTo16x9, false);
        setActive(m_scaleTo4x3, true);
    }
}

void PallenorControl::changeEditBgScale()
{
    m_canvas->setSelectedIndex(1000);
    m_canvas->update();
    setPairOfBtnState(m_model->getPixAspect());
}

// The two arguments are kept and given back at each call, so what pObject points to must stay
// valid for as long as the procedure is set. A null procedure ends the calls.
void PallenorControl::setMenuSizeProc(OVMenuSizeProc proc, int nObject, void* pObject)
{
    m_menuSizeProc = proc;
    m_procnObject = nObject;
    m_procObject = pObject;
}

void PallenorControl::callMenuSizeProc()
{
    // The procedure gets the address of this local, so it has to read the size during the call and
    // must not keep the pointer.
    uint64_t size = static_cast<uint64_t>(m_model->getMenuSize());
    if (m_menuSizeProc)
        m_menuSizeProc(&size, m_procnObject, m_procObject);
}

bool PallenorControl::menuDataChanged() const
{
    return state().menuDataIsChanged;
}

// The canvas reports caption changes here as its data source. The flag lies in the shared state,
// not in this control.
void PallenorControl::setMenuDataIsChanged(bool changed)
{
    state().menuDataIsChanged = changed;
}
