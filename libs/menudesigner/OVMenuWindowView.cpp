/*
 * Turns mouse and key events on the canvas into direct edits of the current page's objects, and
 * paints marks around the selected element. A press hit-tests the page, stores the result in the
 * shared designer state and points the library list at that element; later moves drag whatever the
 * stored selection names. Page and element lookups go through the data source's model and give
 * null or an empty rectangle when there is nothing to find, so handlers test the page before they
 * use the data source. Delete removes a frame position, not its title: the titles move along, into
 * later pages if need be.
 */
#include "OVMenuWindowView.h"

#include <LVFocusRing.h>

#include "PallenorModel.h"

#include "OVUI/OVUIEvents.h"
#include "OVUI/OVUIGeometry.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <vector>

namespace {

// Delete is refused when it would need a new page and the document already has this many.
constexpr int kMaxPages = 32;
// Bounds the selections Delete accepts to 0 to 9, which also keeps out 1000, the value for nothing
// selected.
constexpr int kMaxFrames = 10;

// A page enters a list through its element side (it is a COVObject twice over).
COVObject* asObject(COVMenuTemplate* page)
{
    return static_cast<COVMenuItem*>(page);
}

// Button selections count downwards, so the button's index is OVMenuSelectButton0 - s. With -1001
// for the first button, -1003 gives index 2.
bool isButtonSelection(int s)
{
    return s <= OVMenuSelectButton0 && s >= OVMenuSelectButton0 - 2;
}

// Caption, font and title of a frame while titles shift along the pages.
struct TitleRecord {
    // Held as a copy of the text, because the source frame may be deleted or given another title
    // before the record is used.
    std::string caption;
    COVFont font;
    signed char chapter = -1;
};

} // namespace

// One object serves every canvas, so a selection made in one is also the selection of another at
// its next paint.
OVMenuDesignerState& OVMenuDesignerState::shared()
{
    static OVMenuDesignerState state;
    return state;
}

// Assigns a fresh state into the same object, so references already taken from shared() stay
// valid.
void OVMenuDesignerState::resetForTests()
{
    shared() = OVMenuDesignerState();
}

OVMenuWindowView::OVMenuWindowView(QWidget* parent)
    : QWidget(parent)
{
    m_editView = new OVMenuTextEditView(this);
    m_editView->setGeometry(0, 0, 135, 58);
    m_editView->hide();
    // Without tracking, Qt sends moves only while a button is held, and the open hand over an
    // element would not appear.
    setMouseTracking(true);
    // A Tab stop too: Delete removes the chosen frame, and the ring shows the keys are here,
    // round the page on the dark panel (inside, a light menu background would hide it).
    setFocusPolicy(Qt::StrongFocus);
    LVShowFocusRing(this, this);
    m_textEdit = std::make_unique<PallenorTextEditControl>(this);
    m_textEdit->setDelegate(this);
}

// The data source is dropped first, so anything that calls back during teardown finds no model and
// no page. The caption editor goes while this object, its delegate, is still whole. The panels are
// QPointers, so one that is already destroyed reads as null and the delete does nothing.
OVMenuWindowView::~OVMenuWindowView()
{
    m_dataSource = nullptr;
    m_textEdit.reset();
    delete m_fontPanel;
    delete m_colorPanel;
}

void OVMenuWindowView::setSelectedIndex(int index)
{
    // A selection set from outside means the page changed under an open caption
    // editor: the editor goes, as at a press, so later typing cannot land in
    // another caption (with the selection at 1000 it would replace the page title).
    if (!m_textEdit->view()->isHidden())
        closeEditingPanels();
    OVMenuDesignerState::shared().selectedIndex = index;
    update();
}

void OVMenuWindowView::closeEditingPanels()
{
    m_textEdit->view()->hide();
    if (m_fontPanel)
        m_fontPanel->close();
    if (m_colorPanel)
        m_colorPanel->close();
}

int OVMenuWindowView::selectedIndex() const
{
    return OVMenuDesignerState::shared().selectedIndex;
}

// Only sets the flag and asks for no repaint; the red outline appears at whichever paint comes
// next.
void OVMenuWindowView::setIsFlicker(bool flicker)
{
    OVMenuDesignerState::shared().isFlicker = flicker;
}

bool OVMenuWindowView::isFlicker() const
{
    return OVMenuDesignerState::shared().isFlicker;
}

bool OVMenuWindowView::bottoming() const
{
    return OVMenuDesignerState::shared().isBottoming;
}

void OVMenuWindowView::setBottoming(bool bottoming)
{
    OVMenuDesignerState::shared().isBottoming = bottoming;
}

PallenorModel* OVMenuWindowView::model() const
{
    return m_dataSource ? m_dataSource->dvdMenuModel() : nullptr;
}

// The model counts its current page from 1 while pageAt counts from 0.
COVMenuTemplate* OVMenuWindowView::currentPage() const
{
    PallenorModel* m = model();
    return m ? m->pageAt(m->currentPage - 1) : nullptr;
}

COVRectEx OVMenuWindowView::backgroundRect() const
{
    COVMenuTemplate* page = currentPage();
    COVMenuBackground* bg = page ? page->getBackground(model()->getBgRect(false)) : nullptr;
    return bg ? bg->getBackgroundRect() : COVRectEx();
}

COVMenuFrame* OVMenuWindowView::frameAt(int index) const
{
    COVMenuTemplate* page = currentPage();
    return page && index >= 0 ? page->frameAt(index) : nullptr;
}

// Frame rectangles are stored relative to the page background. With the background at x 20 and a
// frame at x 30, the view rectangle starts at x 50.
COVRectEx OVMenuWindowView::frameViewRect(int index) const
{
    COVMenuFrame* f = frameAt(index);
    if (!f)
        return COVRectEx();
    const COVRectEx b = backgroundRect();
    const COVRectEx r = f->getFrameRect();
    return COVRectEx(b.x + r.x, b.y + r.y, r.w, r.h);
}

COVRectEx OVMenuWindowView::buttonViewRect(int index) const
{
    COVMenuTemplate* page = currentPage();
    COVMenuButton* button = page && index >= 0 ? page->buttonAt(index) : nullptr;
    if (!button)
        return COVRectEx();
    const COVRectEx b = backgroundRect();
    const COVRectEx r = button->getButtonRect();
    return COVRectEx(b.x + r.x, b.y + r.y, r.w, r.h);
}

// The stored y grows downwards while the view's y grows upwards. On a page 480 high a stored y of
// 40 gives 480 - 40 - 15 = 425; drag lowers the stored y to move the title up.
COVRectEx OVMenuWindowView::titleViewRect() const
{
    COVMenuTemplate* page = currentPage();
    if (!page)
        return COVRectEx();
    const COVRectEx b = backgroundRect();
    const COVRectEx t = page->getFontRect();
    // The page title is measured from the top of the page.
    return COVRectEx(b.x + t.x, b.h - t.y - 15, t.w, t.h);
}

// The caption's y counts downwards from the frame's lower edge, hence the subtraction: with the
// background at y 0, a frame at y 100 and a caption y of 20, the caption sits at y 80.
COVRectEx OVMenuWindowView::captionViewRect(int index) const
{
    COVMenuFrame* f = frameAt(index);
    if (!f)
        return COVRectEx();
    const COVRectEx b = backgroundRect();
    const COVRectEx r = f->getFrameRect();
    const COVRectEx k = f->getFontRect();
    return COVRectEx(b.x + r.x + k.x, b.y + r.y - k.y, k.w, k.h);
}

COVPointEx OVMenuWindowView::viewPoint(const QMouseEvent* event) const
{
    return OVUnflipPoint(event->position(), height());
}

// ---- Drawing ----

void OVMenuWindowView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), Qt::black);
    if (!m_dataSource || !m_dataSource->implementsDraw())
        return;
    OVMenuDesignerState& state = OVMenuDesignerState::shared();
    // The page is painted before the marks, which would otherwise be covered.
    m_dataSource->draw_except(&p, OVUnflipRect(QRectF(event->rect()), height()), state.selectedIndex);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    COVMenuTemplate* page = currentPage();
    // The flag works for one paint: the last frame gets a red outline, the flag is cleared, and
    // the next repaint draws the page without it.
    if (state.isFlicker && page) {
        const int last = page->getFrame()->GetCount() - 1;
        if (last >= 0) {
            p.setPen(QPen(Qt::red, 6));
            p.drawRect(OVFlipRect(frameViewRect(last), height()));
        }
        state.isFlicker = false;
    }
    p.setPen(QPen(Qt::blue, 3));
    const int s = state.selectedIndex;
    // OVMenuSelectNothing is 1000, not a negative number, so it has to be kept apart from the
    // frame indexes. A selected page title matches neither branch and gets no mark here.
    if (s >= 0 && s != OVMenuSelectNothing && frameAt(s))
        _drawSelectedMark(p, frameViewRect(s));
    else if (isButtonSelection(s) && page && page->buttonAt(OVMenuSelectButton0 - s))
        _drawSelectedMark(p, buttonViewRect(OVMenuSelectButton0 - s));
}

// Draws four corner brackets, 5 outside the rectangle with arms 10 long. For x 100 and width 80,
// left is 95 and right is 185, and the lower left arm runs from 95 to 105.
void OVMenuWindowView::_drawSelectedMark(QPainter& painter, const COVRectEx& r)
{
    const double h = height();
    const auto stroke = [&](double x0, double y0, double x1, double y1) {
        painter.drawLine(OVFlipPoint(COVPointEx(x0, y0), h), OVFlipPoint(COVPointEx(x1, y1), h));
    };
    const double left = r.x - 5, right = r.x + r.w + 5, bottom = r.y - 5, top = r.y + r.h + 5;
    stroke(left, bottom, left + 10, bottom);
    stroke(left, bottom, left, bottom + 10);
    stroke(right, bottom, right - 10, bottom);
    stroke(right, bottom, right, bottom + 10);
    stroke(right, top, right - 10, top);
    stroke(right, top, right, top - 10);
    stroke(left, top, left + 10, top);
    stroke(left, top, left, top - 10);
}

// ---- Hit test and z-order ----

int OVMenuWindowView::indexOfTopMostShapeAtPoint(COVPointEx p) const
{
    // The test order decides between overlapping elements: the page title wins over buttons, and
    // buttons win over frames whatever their serial numbers.
    COVMenuTemplate* page = currentPage();
    if (!page)
        return OVMenuSelectNothing;
    if (OVPointInRect(p, titleViewRect()))
        return OVMenuSelectPageTitle;
    // Selection values exist for three buttons only, so further ones cannot be hit.
    for (int i = 0; i < page->getButton()->GetCount() && i < 3; ++i) {
        COVMenuButton* b = page->buttonAt(i);
        if (b && b->IsVisible() && OVPointInRect(p, buttonViewRect(i)))
            return OVMenuSelectButton0 - i;
    }
    int best = OVMenuSelectNothing;
    // Starting at -1 leaves out a frame whose serial number is -1, the value given to hidden
    // frames of an added page. Between equal serial numbers the lower index wins.
    int bestZ = -1;
    for (int i = 0; i < page->getFrame()->GetCount(); ++i) {
        COVMenuFrame* f = page->frameAt(i);
        if (f && f->IsVisiable() && f->getSerialNumber() > bestZ && OVPointInRect(p, frameViewRect(i))) {
            best = i;
            bestZ = f->getSerialNumber();
        }
    }
    return best;
}

// Closes the gap the selected frame leaves, then puts it on top. With three visible frames
// numbered 0, 1, 2 and the first selected, the others drop to 0 and 1 and the selected one becomes
// 3 - 1 = 2.
void OVMenuWindowView::_setSerialNumberOfSelectedFrameToBiggest(int index, COVList* list)
{
    auto* selected = list ? dynamic_cast<COVMenuFrame*>(list->GetObject(index)) : nullptr;
    if (!selected)
        return;
    const int s = selected->getSerialNumber();
    int visible = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* f = dynamic_cast<COVMenuFrame*>(list->GetObject(i));
        if (!f)
            continue;
        if (f->IsVisiable())
            ++visible;
        if (i != index && f->getSerialNumber() > s)
            f->SerialNumberReduce();
    }
    selected->setSerialNumber(visible - 1);
}

// The checks run one after another and, with change, each sees the position the one before it
// left. In an area 640 wide, a rectangle at x 600 and 100 wide ends at 700, past 632, so x becomes
// 640 - 100 - 8 = 532. If the rectangle is too big for both margins, the right and upper limits
// win because they are applied last.
bool OVMenuWindowView::isOutsideOfthisRect(COVRectEx* r, const COVRectEx* a, bool change)
{
    constexpr double kMargin = 8;
    bool outside = false;
    // The right and upper limits use the area's size alone: the edit area starts at 0, 0.
    if (r->x - a->x < kMargin) {
        outside = true;
        if (change)
            r->x = a->x + kMargin;
    }
    if (r->x + r->w > a->w - kMargin) {
        outside = true;
        if (change)
            r->x = a->w - r->w - kMargin;
    }
    if (r->y - a->y < kMargin) {
        outside = true;
        if (change)
            r->y = a->y + kMargin;
    }
    if (r->y + r->h > a->h - kMargin) {
        outside = true;
        if (change)
            r->y = a->h - r->h - kMargin;
    }
    return outside;
}

// ---- Mouse ----

void OVMenuWindowView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        press(event);
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so both have
// to lead to press.
void OVMenuWindowView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        press(event);
}

void OVMenuWindowView::press(QMouseEvent* event)
{
    COVMenuTemplate* page = currentPage();
    if (!page)
        return;
    page->setReLoadFrame(true);
    page->setBeEdited(true);
    // Has to come before the caption editor is opened below, or it would hide the editor just
    // shown.
    closeEditingPanels();
    const COVPointEx p = viewPoint(event);
    m_dragStartPoint = p;
    // A double click on a caption or title leaves the selection as the first press set it.
    if (OVClickCount(event) == 2 && (_mouseUnderText(p) || _mouseUnderTitle(p))) {
        openCaptionEditor();
        update();
        return;
    }
    OVMenuDesignerState& state = OVMenuDesignerState::shared();
    state.selectedIndex = indexOfTopMostShapeAtPoint(p);
    selectInLibrary(state.selectedIndex);
    if (state.selectedIndex != OVMenuSelectNothing)
        setCursor(Qt::ClosedHandCursor);
    update();
}

// Shows the library list of the selected element's kind with that element chosen.
void OVMenuWindowView::selectInLibrary(int s)
{
    // Selecting a frame also raises it above the others, so this is more than a change of list.
    // The page title matches no branch; element stays null and the library list is left as it was.
    PallenorModel* m = model();
    COVMenuTemplate* page = currentPage();
    COVMenuItem* element = nullptr;
    COVList* library = nullptr;
    if (isButtonSelection(s)) {
        m_dataSource->setSourceList(1);
        m_dataSource->switchListView(1);
        m_dataSource->setSelectedNewBtnWithNewItem(QStringLiteral("Buttons"));
        element = page->buttonAt(OVMenuSelectButton0 - s);
        library = m->menuButtonList();
    } else if (s == OVMenuSelectNothing) {
        // Tested before s >= 0, because the value for nothing is itself positive and would be
        // taken for a frame index. A press on empty page area shows the backgrounds, with the
        // page's own one chosen.
        m_dataSource->setSourceList(0);
        m_dataSource->switchListView(1);
        m_dataSource->setSelectedNewBtnWithNewItem(QStringLiteral("Backgrounds"));
        element = page->getBackground(m->getBgRect(false));
        library = m->menuBackgroundList();
    } else if (s >= 0) {
        _setSerialNumberOfSelectedFrameToBiggest(s, page->getFrame());
        m_dataSource->setSourceList(2);
        m_dataSource->switchListView(1);
        m_dataSource->setSelectedNewBtnWithNewItem(QStringLiteral("Frames"));
        element = page->frameAt(s);
        library = m->menuFrameList();
    }
    if (!element || !library)
        return;
    // Page elements and library items are matched by image ID. The first match is chosen; without
    // one, the list has been switched but no item is selected.
    for (int i = 0; i < library->GetCount(); ++i) {
        auto* item = dynamic_cast<COVMenuItem*>(library->GetObject(i));
        if (item && std::strcmp(item->getImageID(), element->getImageID()) == 0) {
            m_dataSource->setListViewSelectItem(i);
            return;
        }
    }
}

void OVMenuWindowView::mouseMoveEvent(QMouseEvent* event)
{
    const COVPointEx p = viewPoint(event);
    if (event->buttons() & Qt::LeftButton) {
        drag(p);
        return;
    }
    setCursor(indexOfTopMostShapeAtPoint(p) == OVMenuSelectNothing ? Qt::ArrowCursor : Qt::OpenHandCursor);
}

void OVMenuWindowView::drag(COVPointEx p)
{
    const int s = OVMenuDesignerState::shared().selectedIndex;
    COVMenuTemplate* page = currentPage();
    if (s == OVMenuSelectNothing || !page)
        return;
    // The selection can outlive the element it named, so both lookups may give null, and then the
    // move changes nothing.
    COVMenuButton* button = isButtonSelection(s) ? page->buttonAt(OVMenuSelectButton0 - s) : nullptr;
    COVMenuFrame* frame = s >= 0 ? page->frameAt(s) : nullptr;
    if (s != OVMenuSelectPageTitle && !button && !frame)
        return;
    m_dataSource->setMenuDataIsChanged(true);
    // Each move applies only the distance since the previous one. A frame held at x 8 stays there
    // while the pointer goes 20 further left, and is at 28 once the pointer has come back those
    // 20.
    const double dx = p.x - m_dragStartPoint.x, dy = p.y - m_dragStartPoint.y;
    const COVRectEx area(0, 0, model()->getEditBgWidth(), model()->getEditBgHeight());
    if (s == OVMenuSelectPageTitle) {
        // The title is measured from the top and may leave the edit area.
        const COVRectEx t = page->getFontRect();
        page->setFontRect(COVRectEx(t.x + dx, t.y - dy, t.w, t.h));
    } else if (button) {
        COVRectEx r = OVOffsetRect(button->getButtonRect(), dx, dy);
        isOutsideOfthisRect(&r, &area, true);
        button->setButtonRect(r);
    } else {
        COVRectEx r = OVOffsetRect(frame->getFrameRect(), dx, dy);
        isOutsideOfthisRect(&r, &area, true);
        frame->setFrameRect(r);
    }
    // Without this the next move would add the whole distance from the press again.
    m_dragStartPoint = p;
    update();
}

void OVMenuWindowView::mouseReleaseEvent(QMouseEvent*)
{
    // The closed hand is set only by a press that hit something, so a release after a press on
    // empty area keeps its cursor.
    if (cursor().shape() == Qt::ClosedHandCursor)
        setCursor(Qt::OpenHandCursor);
}

// ---- Delete ----

void OVMenuWindowView::keyPressEvent(QKeyEvent* event)
{
    // Other keys are swallowed, not passed on.
    event->accept();
    // Return and Escape from the caption editor end it, as a press outside
    // it does; the canvas takes the keyboard back.
    const int key = event->key();
    // While the editor is hidden these keys fall through and do nothing.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && !m_textEdit->view()->isHidden()) {
        closeEditingPanels();
        setFocus(Qt::OtherFocusReason);
        update();
        return;
    }
    if (!OVIsDeleteKey(event))
        return;
    deleteSelectedFramePosition();
}

void OVMenuWindowView::deleteSelectedFramePosition()
{
    PallenorModel* m = model();
    COVMenuTemplate* page = currentPage();
    OVMenuDesignerState& state = OVMenuDesignerState::shared();
    const int s = state.selectedIndex;
    // The data source's default title count is 0, so a controller that does not override it never
    // has positions removed.
    if (!page || s < 0 || s >= kMaxFrames || !page->frameAt(s) || m_dataSource->getThumbnailCount() <= 0)
        return;
    int visible = 0;
    for (int i = 0; i < page->getFrame()->GetCount(); ++i)
        visible += page->frameAt(i)->IsVisiable() ? 1 : 0;
    // The last visible frame of a page cannot be removed.
    if (visible < 2)
        return;

    // 1. Room for the last title: the first hidden frame of a later page, or a new page.
    COVList* pages = m->customTemplateList();
    // Already the index from 0, so later pages start at current + 1.
    const int current = m->currentPage - 1;
    bool room = false;
    for (int pi = current + 1; pi < pages->GetCount() && !room; ++pi) {
        COVMenuTemplate* later = m->pageAt(pi);
        for (int i = 0; later && i < later->getFrame()->GetCount(); ++i) {
            COVMenuFrame* f = later->frameAt(i);
            if (!f->IsVisiable()) {
                // Shown now, before titles are collected, so that the shift below finds this frame
                // visible and can fill it.
                f->setVisiable(true);
                f->setSerialNumber(i);
                room = true;
                break;
            }
        }
    }
    if (!room) {
        // Together with the missing template below, this is the last refusal. Both come before any
        // frame is removed, so a refused Delete leaves the pages as they were.
        if (pages->GetCount() >= kMaxPages)
            return;
        COVMenuTemplate* tmpl = m->templateAt(m->currentTemplateIndex);
        if (!tmpl)
            return;
        auto* added = new COVMenuTemplate(*tmpl);
        added->setupBackground4x3(m->getBgRect(false));
        m->load_4x3_BackgroundImage(added->getBackground4x3(), added);
        added->switchTemplateScale(m->getPixAspect(), m->bgImageSize_4x3(), m->bgImageSize_16x9());
        // The added page is to take a single title, so every frame but the first is hidden and
        // taken out of the stacking order.
        for (int i = 1; i < added->getFrame()->GetCount(); ++i) {
            added->frameAt(i)->setVisiable(false);
            added->frameAt(i)->setSerialNumber(-1);
        }
        pages->AddObject(asObject(added));
        m_dataSource->totalPageAdd();
        m_dataSource->updateTips();
        m->SetTemplateIsVisible(pages);
    }

    // 2. Collect the titles from the selected frame on.
    std::vector<TitleRecord> records;
    // The selected frame's own title is collected too, since only its position goes. Titles A, B,
    // C with B selected and a new page captioned X give B, C, X; the shift puts B at index 1 and C
    // on the new page, and X is left over.
    const auto collect = [&](COVMenuTemplate* from, int first) {
        // The stored frame count and the list's length are separate values; the smaller one keeps
        // the index inside both.
        const int n = std::min(from->getNuberOfFrame(), from->getFrame()->GetCount());
        for (int i = first; i < n; ++i) {
            COVMenuFrame* f = from->frameAt(i);
            if (f->IsVisiable())
                records.push_back({f->getDescribe(), f->getFont(), f->getChapterThnumbnailIndex()});
        }
    };
    collect(page, s);
    for (int pi = current + 1; pi < pages->GetCount(); ++pi)
        collect(m->pageAt(pi), 0);

    // 3. Remove the position, then the page's hidden frames.
    page->getFrame()->DeleteObject(s);
    page->setNuberOfFrame(page->getNuberOfFrame() - 1);
    m_dataSource->setAddFrameBtnState(true);
    // Runs from the end, so that a deletion does not move the frames still to be checked. The
    // stored frame count goes down with each one.
    for (int i = page->getFrame()->GetCount() - 1; i >= 0; --i) {
        if (!page->frameAt(i)->IsVisiable()) {
            page->getFrame()->DeleteObject(i);
            page->setNuberOfFrame(page->getNuberOfFrame() - 1);
        }
    }

    // 4. Shift: every visible frame from the removed position on takes the next title.
    size_t next = 0;
    const auto shift = [&](COVMenuTemplate* to, int first) {
        const int n = std::min(to->getNuberOfFrame(), to->getFrame()->GetCount());
        for (int i = first; i < n && next < records.size(); ++i) {
            COVMenuFrame* f = to->frameAt(i);
            if (!f->IsVisiable())
                continue;
            const TitleRecord& r = records[next++];
            f->setDescribe(r.caption.c_str());
            f->setFont(r.font);
            f->setChapterThumbnailIndex(r.chapter);
        }
    };
    shift(page, s);
    for (int pi = current + 1; pi < pages->GetCount(); ++pi)
        shift(m->pageAt(pi), 0);

    // The old index now names a different frame or none at all, so keeping it would let a second
    // Delete hit something the user did not choose.
    state.selectedIndex = OVMenuSelectNothing;
    // Runs last because the frames now hold other captions and fonts than before the shift.
    m->calculateFontRect(pages);
    update();
}
