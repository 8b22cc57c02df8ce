/*
 * Keeps a row of cells in step with the data source's slides and turns clicks, keys and drops into
 * delegate calls. A cell passes itself in, indexOf turns it into a slide index, and an accepted
 * change is shown by asking the scene view to redisplay; the selection itself is not stored here.
 * relayout makes or removes cells, a batch per turn of the event loop. For a drag, draggingUpdated
 * sets m_insertIndex and m_isInsertTransition, paintStrip and itemIsInsert show them, and
 * performDragOperation uses and clears them, so a drop depends on the update before it.
 */
#include "OVSceneVideoView.h"

#include "LVFocusRing.h"
#include "LVScroller.h"
#include "OVSceneGeometry.h"
#include "OVSceneVideoItemView.h"
#include "OVSceneView.h"

#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIGeometry.h>

#include <QDragMoveEvent>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QCoreApplication>

#include <OVCoreLib/OVMainThread.h>

// The scrolled widget: paints the background and the insert bar, holds the
// cells and takes the drags.
class OVSceneStripCanvas : public QWidget {
public:
    // The cells do not accept drops themselves, so Qt offers a drag over a cell to this widget.
    // The event's x is then a strip coordinate, which the slot functions take.
    explicit OVSceneStripCanvas(OVSceneVideoView* owner) : m_owner(owner) { setAcceptDrops(true); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_owner->paintStrip(p);
    }
    void dragEnterEvent(QDragEnterEvent* event) override { judge(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { judge(event); }
    void dragLeaveEvent(QDragLeaveEvent*) override { m_owner->draggingExited(); }
    void dropEvent(QDropEvent* event) override
    {
        // A false result sets IgnoreAction, which tells the drag's source that nothing was taken.
        // The event is accepted either way, so it goes no further up.
        const bool done = m_owner->performDragOperation(event->mimeData());
        event->setDropAction(done ? event->dropAction() : Qt::IgnoreAction);
        event->accept();
    }
    void mousePressEvent(QMouseEvent*) override
    {
        // A click on the background leaves the selection; it takes the keys.
        m_owner->setFocus(Qt::MouseFocusReason);
    }

private:
    // Serves enter and move alike, as QDragEnterEvent derives from QDragMoveEvent. The codes from
    // draggingUpdated are 0 for refuse, 1 for copy (outside material) and 2 for link (a reorder).
    void judge(QDragMoveEvent* event)
    {
        const int op = m_owner->draggingUpdated(event->mimeData(), event->position().x());
        if (op == 0) {
            event->ignore();
            return;
        }
        event->setDropAction(op == 2 ? Qt::LinkAction : Qt::CopyAction);
        event->accept();
    }
    OVSceneVideoView* m_owner;
};

OVSceneVideoView::OVSceneVideoView(OVSceneView* sceneView, QWidget* parent)
    : QScrollArea(parent), m_sceneView(sceneView)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBar(new LVScroller(Qt::Horizontal));
    horizontalScrollBar()->setObjectName(QStringLiteral("LVSceneStripScroller"));
    horizontalScrollBar()->setAccessibleName(QObject::tr("Slides Scroller"));
    setVerticalScrollBar(new LVScroller(Qt::Vertical));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::ClickFocus);
    LVShowFocusRing(this);
    m_strip = new OVSceneStripCanvas(this);
    // Only a starting size: relayout later sets the width from the slide count and the height from
    // the viewport.
    m_strip->resize(static_cast<int>(ovscene::stripLength(0)), 140);
    setWidget(m_strip);
    // The strip must keep the size relayout gives it; a resizable widget would be sized by the
    // scroll area instead.
    setWidgetResizable(false);
    // Room for a row of cells and the scroller under it, never less: the
    // scroller must not end up under the music list.
    setFixedHeight(static_cast<int>(ovscene::kCellHeight) + 7 + horizontalScrollBar()->sizeHint().height());
}

OVSceneVideoView::~OVSceneVideoView() = default;

void OVSceneVideoView::setScrollerColor(const QColor& colour)
{
    if (auto* h = qobject_cast<LVScroller*>(horizontalScrollBar()))
        h->setScrollerColor(colour);
    if (auto* v = qobject_cast<LVScroller*>(verticalScrollBar()))
        v->setScrollerColor(colour);
}

bool OVSceneVideoView::horizontalScrollerShown() const
{
    return horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

// Null for any index without a cell. Callers can therefore pass an insert index of -1, the slot
// after the last cell, or a slide whose cell is not built yet.
OVSceneVideoItemView* OVSceneVideoView::cellAt(int index) const
{
    return index >= 0 && index < cellCount() ? m_videoItemArray[static_cast<size_t>(index)] : nullptr;
}

// Returns -1 for a cell that relayout has already taken out of the array but Qt has not deleted
// yet. The callers test for that, so a late click or timer from such a cell reaches no slide.
int OVSceneVideoView::indexOf(const OVSceneVideoItemView* cell) const
{
    for (size_t i = 0; i < m_videoItemArray.size(); ++i)
        if (m_videoItemArray[i] == cell)
            return static_cast<int>(i);
    return -1;
}

// Brings the cells in line with the source and can be called again at any time. Without a source
// the count is 0 and every cell goes.
void OVSceneVideoView::relayout()
{
    OVSceneSourceProtocol* source = m_sceneView->getDataSource();
    const int64_t n = source ? std::max<int64_t>(0, source->OVScene_numberVideoSource(m_sceneView)) : 0;

    // The scroller comes and goes with the length; the strip fills what is visible otherwise.
    const ovscene::StripFit fit = ovscene::fitStrip(n, viewport()->width());
    const Qt::ScrollBarPolicy policy = fit.scroller ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    // Changing the policy can resize the viewport, and resizeEvent then asks for another
    // redisplay, so it is set only when it differs.
    if (horizontalScrollBarPolicy() != policy)
        setHorizontalScrollBarPolicy(policy);
    // Read after the policy is set, because a shown scroller takes its height from the viewport.
    const int contentHeight = viewport()->height();
    const int width = static_cast<int>(fit.scroller ? fit.width : viewport()->width());
    if (m_strip->size() != QSize(width, contentHeight))
        m_strip->resize(width, contentHeight);

    // Cells kept by position; surplus ones go later, so none dies inside its own handler.
    while (static_cast<int64_t>(m_videoItemArray.size()) > n) {
        OVSceneVideoItemView* cell = m_videoItemArray.back();
        m_videoItemArray.pop_back();
        cell->hide();
        cell->deleteLater();
    }
    const int y = static_cast<int>(ovscene::cellY(contentHeight));
    // A cell is a few widgets: hundreds at once would hold the window up for
    // as many milliseconds, so the rest come in the next turns.
    // With a turn already queued, this call makes none: two calls in one
    // turn (a redisplay and the queued turn) would hold it twice as long.
    const bool make = !m_moreQueued;
    // The loop stops only when both limits are used up: a turn makes at least kCellsPerTurn cells
    // however slow they are, and goes on past that while less than kCellTurnMs has gone by.
    QElapsedTimer turn;
    turn.start();
    for (int made = 0; make && static_cast<int64_t>(m_videoItemArray.size()) < n &&
                       (made < kCellsPerTurn || turn.elapsed() < kCellTurnMs);
         ++made) {
        const int x = static_cast<int>(ovscene::cellX(static_cast<int64_t>(m_videoItemArray.size())));
        auto* cell = new OVSceneVideoItemView(
            QRect(x, y, static_cast<int>(ovscene::kCellWidth), static_cast<int>(ovscene::kCellHeight)), this);
        cell->show();
        m_videoItemArray.push_back(cell);
    }
    const bool more = static_cast<int64_t>(m_videoItemArray.size()) < n;
    // The cursor changes only when building starts or ends, not on each batch.
    if (more != m_buildingCells) {
        m_buildingCells = more;
        if (more)
            setCursor(Qt::BusyCursor);
        else
            unsetCursor();
    }
    if (more && !m_moreQueued) {
        m_moreQueued = true;
        OVPerformOnMainThread(this, [this] {
            // Cleared before relayout, which makes no cells while the flag is set; the other way
            // round the build would stop after the first batch. If slides still lack cells, that
            // call queues the next turn itself.
            m_moreQueued = false;
            relayout();
            m_strip->update();
        });
    }
    for (size_t i = 0; i < m_videoItemArray.size(); ++i) {
        // Cells stand for their position: the name follows it.
        OVSceneVideoItemView* cell = m_videoItemArray[i];
        const QString name = QStringLiteral("LVSceneSlide%1").arg(i + 1);
        if (cell->objectName() != name) {
            cell->setObjectName(name);
            cell->setAccessibleName(QObject::tr("Slide %1").arg(i + 1));
        }
        // Only y can change: x follows from the cell's position in the array, while y depends on
        // the content height, which changes with the scroller.
        if (cell->y() != y)
            cell->move(cell->x(), y);
        // Done for old cells too, as another slide may now stand at their position.
        cell->refreshFields();
        cell->update();
    }
}

void OVSceneVideoView::paintStrip(QPainter& p)
{
    p.fillRect(m_strip->rect(), QColor(34, 34, 34));
    // A transition lands on a cell, not between two, so it gets no bar; the cell paints itself in
    // the insert colour through itemIsInsert.
    if (m_insertIndex == -1 || m_isInsertTransition)
        return;
    const COVRectEx bar = ovscene::insertBarRect(m_insertIndex, m_strip->height());
    p.fillRect(OVFlipRect(bar, m_strip->height()), QColor(160, 160, 160));
}

// Works out where a drop at x would go and returns the code for the drop action. Both insert
// fields are reset first, so any early return leaves -1, and performDragOperation then calls no
// delegate.
int OVSceneVideoView::draggingUpdated(const QMimeData* mime, double x)
{
    int op = 0;
    m_isInsertTransition = false;
    OVSceneDelegateProtocol* delegate = m_sceneView->getDelegate();
    OVSceneSourceProtocol* source = m_sceneView->getDataSource();
    const int64_t previous = m_insertIndex;
    m_insertIndex = -1;
    if (!mime || !delegate || !source)
        return 0;
    if (const OVDragResourceData* reorder = OVDragResourceData::reorderFromMimeData(mime, OVDragTypeSceneItem)) {
        if (reorder->reorderIdentity() != this)
            return 0; // another strip's cells
        // Slot s lies before cell s, so its neighbours are cells s - 1 and s. With cell 2
        // selected, slots 2 and 3 both touch it and become -1. The drag is still accepted with 2,
        // but a drop there does nothing. Slot 0 asks the delegate about index -1 and the end slot
        // about an index past the last slide, so it has to cope with both.
        m_insertIndex = ovscene::insertSlotAt(x);
        if (OVSceneYes(delegate->OVSceneDelegate_ISSelect(m_insertIndex, m_sceneView, 0)) ||
            OVSceneYes(delegate->OVSceneDelegate_ISSelect(m_insertIndex - 1, m_sceneView, 0)))
            m_insertIndex = -1; // next to the dragged cell: nothing to do
        op = 2;
    } else if (OVDragResourceData::fromMimeData(mime) &&
               OVSceneYes(delegate->OVSceneDelegate_IsSupport(mime, 0, m_sceneView))) {
        m_isInsertTransition = OVSceneYes(delegate->OVSceneDelegate_IsTransitionSource(mime, m_sceneView));
        // A transition takes the cell under x, anything else the gap nearest to the slot rule, and
        // the two have different upper limits below.
        m_insertIndex = m_isInsertTransition ? ovscene::cellIndexAt(x) : ovscene::insertSlotAt(x);
        op = 1;
    }
    if (m_insertIndex != -1) {
        // Five slides have cells 0 to 4 but slots 0 to 5, so an index of 7 becomes 4 for a
        // transition and 5 for an insert. With no slides a transition gets -1: there is no cell to
        // put it on.
        const int64_t count = source->OVScene_numberVideoSource(m_sceneView);
        if (m_isInsertTransition) {
            m_insertIndex = std::min(m_insertIndex, count - 1);
            if (OVSceneVideoItemView* cell = cellAt(static_cast<int>(m_insertIndex)))
                cell->update();
        } else {
            m_insertIndex = std::min(m_insertIndex, count);
        }
    }
    // Repaints the cell the highlight has just left.
    if (previous != m_insertIndex && m_isInsertTransition)
        if (OVSceneVideoItemView* cell = cellAt(static_cast<int>(previous)))
            cell->update();
    if (op != 0)
        m_strip->update();
    return op;
}

void OVSceneVideoView::draggingExited()
{
    // Kept before the reset, because the cell that was highlighted still has to be repainted.
    const int64_t previous = m_insertIndex;
    m_insertIndex = -1;
    m_isInsertTransition = false;
    if (OVSceneVideoItemView* cell = cellAt(static_cast<int>(previous)))
        cell->update();
    m_strip->update();
}

// Drops at the place the last draggingUpdated found, not at the event's own position. True means
// only that outside material was inserted: a reorder returns false even when the delegate carried
// it out.
bool OVSceneVideoView::performDragOperation(const QMimeData* mime)
{
    bool inserted = false;
    OVSceneDelegateProtocol* delegate = m_sceneView->getDelegate();
    const int64_t index = m_insertIndex;
    const bool transition = m_isInsertTransition;
    if (mime && delegate && index != -1) {
        if (const OVDragResourceData* reorder = OVDragResourceData::reorderFromMimeData(mime, OVDragTypeSceneItem)) {
            if (reorder->reorderIdentity() == this &&
                OVSceneYes(delegate->OVSceneDelegate_ItemChangeInsert(index, m_sceneView, 0)))
                m_sceneView->setNeedsDisplay();
        } else if (OVDragResourceData::fromMimeData(mime)) {
            inserted = OVSceneYes(delegate->OVSceneDelegate_InsetItem(mime, index, 0, m_sceneView));
            if (inserted)
                m_sceneView->setNeedsDisplay();
        }
    }
    // Cleared whatever the delegate said, so the bar or the highlight also goes after a refused
    // drop.
    m_insertIndex = -1;
    m_isInsertTransition = false;
    if (transition)
        if (OVSceneVideoItemView* cell = cellAt(static_cast<int>(index)))
            cell->update();
    m_strip->update();
    return inserted;
}

// Redisplays only when the delegate says yes. Other keys do nothing here, and since the base class
// is not called, the scroll area's own arrow-key scrolling does not run.
void OVSceneVideoView::keyDown(QKeyEvent* event)
{
    OVSceneDelegateProtocol* delegate = m_sceneView->getDelegate();
    if (!delegate)
        return;
    bool redraw = false;
    const char32_t c = OVKeyCharacterIgnoringModifiers(event);
    if (c == U'a' && OVIsCommandOnly(event))
        redraw = OVSceneYes(delegate->OVSceneDelegate_SelectAll(m_sceneView, 0));
    else if (OVIsDeleteKey(event))
        redraw = OVSceneYes(delegate->OVSceneDelegate_RemoveSelectItem(m_sceneView, 0));
    if (redraw)
        m_sceneView->setNeedsDisplay();
}

void OVSceneVideoView::keyPressEvent(QKeyEvent* event)
{
    keyDown(event);
}

// Letting go of any key ends the run of Shift clicks; the next one looks for a new starting cell.
void OVSceneVideoView::keyReleaseEvent(QKeyEvent*)
{
    m_startSelect = -1;
}

// With nothing to scroll, the event is ignored so that Qt can offer it to the parent.
void OVSceneVideoView::wheelEvent(QWheelEvent* event)
{
    // The strip only scrolls sideways: the wheel either way and a touchpad's
    // sideways swipe all move it.
    if (horizontalScrollBar()->maximum() > 0)
        QCoreApplication::sendEvent(horizontalScrollBar(), event);
    else
        event->ignore();
}

void OVSceneVideoView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The strip's width and the need for a scroller both follow from the viewport's width.
    m_sceneView->setNeedsDisplay();
}

// Command is tested before Shift, so with both held the click adds to the selection. False means
// the delegate refused or could not be asked, not that the cell is unselected.
bool OVSceneVideoView::ItemMouseDown(OVSceneVideoItemView* cell, Qt::KeyboardModifiers modifiers)
{
    const int index = indexOf(cell);
    OVSceneDelegateProtocol* delegate = m_sceneView->getDelegate();
    if (index < 0 || !delegate || !m_sceneView->getDataSource())
        return false;
    // keyDown hears Delete and select-all only while the strip has the focus.
    setFocus(Qt::MouseFocusReason);
    const unsigned flags = OVModifierFlags(modifiers);
    if (flags & OVCommandKeyMask) {
        if (OVSceneYes(delegate->OVSceneDelegate_AddSelect(index, m_sceneView, 0))) {
            m_sceneView->setNeedsDisplay();
            return true;
        }
        cell->update();
        m_startSelect = -1;
        return false;
    }
    if (flags & OVShiftKeyMask) {
        // m_startSelect is the fixed end of a Shift range and holds only while its slide is
        // selected. Failing that, the delegate's last selected slide is used, and failing that the
        // clicked one. If the last was 2, a Shift click on 5 asks for 2 to 5; a further one on 1,
        // with Shift still down and 2 still selected, asks for 2 to 1. The start can thus be above
        // the end.
        if (m_startSelect != -1 && !OVSceneYes(delegate->OVSceneDelegate_ISSelect(m_startSelect, m_sceneView, 0)))
            m_startSelect = -1;
        if (m_startSelect == -1) {
            m_startSelect = delegate->OVSceneDelegate_GetLastSelect(m_sceneView, 0).value_or(-1);
            if (m_startSelect == -1)
                m_startSelect = index;
        }
        if (OVSceneYes(delegate->OVSceneDelegate_SelectRange(m_startSelect, index, m_sceneView, 0))) {
            m_sceneView->setNeedsDisplay();
            return true;
        }
        return false;
    }
    if (OVSceneYes(delegate->OVSceneDelegate_SingleSelect(index, m_sceneView, 0))) {
        m_sceneView->setNeedsDisplay();
        return true;
    }
    m_startSelect = -1;
    return false;
}

bool OVSceneVideoView::ItemDoubleMouseDown(OVSceneVideoItemView* cell)
{
    const int index = indexOf(cell);
    OVSceneDelegateProtocol* delegate = m_sceneView->getDelegate();
    if (index < 0 || !delegate || !m_sceneView->getDataSource())
        return false;
    return OVSceneYes(delegate->OVSceneDelegate_DoubleClickItem(index, m_sceneView, 0));
}

bool OVSceneVideoView::ItemClickEdit(OVSceneVideoItemView* cell)
{
    const int index = indexOf(cell);
    OVSceneDelegateProtocol* delegate = m_sceneView->getDelegate();
    if (index < 0 || !delegate || !m_sceneView->getDataSource())
        return false;
    return OVSceneYes(delegate->OVSceneDelegate_EditVideoItem(index, m_sceneView));
}

// The redisplay is asked for even after a refusal. When a slide goes, relayout removes the last
// cell, not the clicked one: delete the first of three slides and the first two cells stay, now
// showing what were slides two and three.
bool OVSceneVideoView::ItemClickDelete(OVSceneVideoItemView* cell)
{
    const int index = indexOf(cell);
    OVSceneDelegateProtocol* delegate = m_sceneView->getDelegate();
    if (index < 0 || !delegate || !m_sceneView->getDataSource())
        return false;
    const bool removed = OVSceneYes(delegate->OVSceneDelegate_RemoveVideoItem(index, m_sceneView));
    m_sceneView->setNeedsDisplay();
    return removed;
}

// Asked of the delegate on every call, so painting follows the current selection. Without a
// delegate or a source no cell counts as selected.
bool OVSceneVideoView::itemIsSelect(const OVSceneVideoItemView* cell) const
{
    const int index = indexOf(cell);
    OVSceneDelegateProtocol* delegate = m_sceneView->getDelegate();
    if (index < 0 || !delegate || !m_sceneView->getDataSource())
        return false;
    return OVSceneYes(delegate->OVSceneDelegate_ISSelect(index, m_sceneView, 0));
}

// True only for a transition drop; an insert between slides is shown by the bar instead.
bool OVSceneVideoView::itemIsInsert(const OVSceneVideoItemView* cell) const
{
    const int index = indexOf(cell);
    return index >= 0 && m_isInsertTransition && m_insertIndex == index;
}

// Gives 0 for a cell no longer in the array or when there is no source.
int64_t OVSceneVideoView::itemGetVideotime(const OVSceneVideoItemView* cell) const
{
    const int index = indexOf(cell);
    OVSceneSourceProtocol* source = m_sceneView->getDataSource();
    return index >= 0 && source ? source->OVScene_videoKeepTime(index, m_sceneView) : 0;
}

int64_t OVSceneVideoView::itemGetTransitiontime(const OVSceneVideoItemView* cell) const
{
    const int index = indexOf(cell);
    OVSceneSourceProtocol* source = m_sceneView->getDataSource();
    return index >= 0 && source ? source->OVScene_TransitionKeepTime(index, m_sceneView) : 0;
}

bool OVSceneVideoView::itemChangeVideoTimeValue(int64_t ms, OVSceneVideoItemView* cell)
{
    const int index = indexOf(cell);
    OVSceneDelegateProtocol* delegate = m_sceneView->getDelegate();
    if (index < 0 || !delegate || !m_sceneView->getDataSource())
        return false;
    const bool ok = OVSceneYes(delegate->OVSceneDelegate_ChangVideoKeepTime(ms, index, m_sceneView));
    m_sceneView->setNeedsDisplay(); // a refused value shows the stored one again
    return ok;
}

// Works like itemChangeVideoTimeValue, redisplay after a refusal included, but index is the slide
// that the transition follows.
bool OVSceneVideoView::itemChangeTransitionTimeValue(int64_t ms, OVSceneVideoItemView* cell)
{
    const int index = indexOf(cell);
    OVSceneDelegateProtocol* delegate = m_sceneView->getDelegate();
    if (index < 0 || !delegate || !m_sceneView->getDataSource())
        return false;
    const bool ok = OVSceneYes(delegate->OVSceneDelegate_ChangTransitionKeepTime(ms, index, m_sceneView));
    m_sceneView->setNeedsDisplay();
    return ok;
}

// Type 0 asks for the slide's picture, any other value for the transition's. The null image
// returned without an index or a source leaves the cell's box black.
QImage OVSceneVideoView::getItemSourceImage(const OVSceneVideoItemView* cell, int type) const
{
    const int index = indexOf(cell);
    OVSceneSourceProtocol* source = m_sceneView->getDataSource();
    if (index < 0 || !source)
        return {};
    return type == 0 ? source->OVScene_imageVideoByIndex(index, m_sceneView)
                     : source->OVScene_imageTransitionByIndex(index, m_sceneView);
}
