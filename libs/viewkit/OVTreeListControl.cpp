/*
 * Keeps a two-level list of row controls, groups and their children, in step with the counts a
 * data source reports, and places them in the document view of a scroll area. Everything visible
 * passes through flush(), which matches the rows to the source, sizes the view and then refreshes
 * the rows; setNeedsLayout() merges several requests into one such pass. Rows know no index of
 * their own place: their questions and clicks come back here, locate() turns the row into group,
 * child and type, and the source or delegate is asked with those. A flush can retire rows, so a
 * row or index held across a delegate call must be looked up again.
 */
#include "OVTreeListControl.h"

#include "LVFocusRing.h"
#include "LVScroller.h"

#include <OVUI/OVMainThread.h>
#include <OVUI/OVUIColor.h>
#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIGeometry.h>

#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

// ---- layout ----------------------------------------------------------------

double OVTreeListLayout::childBlock(const Parent& parent)
{
    // A closed group takes no room below its own row, whatever its child count.
    if (!parent.expanded)
        return 0;
    const double n = double(std::max<int64_t>(0, parent.childCount));
    // There is a gap above each child and one after the last: 3 children take 3 heights and 4
    // gaps. An open group without children still takes one gap.
    return n * kChildHeight + (n + 1) * kChildGap;
}

// Distance from the top of the list down to group p. For p = 2 that is 2 group heights, 3 group
// gaps and the child blocks of groups 0 and 1.
double OVTreeListLayout::parentTop(const std::vector<Parent>& parents, int64_t p)
{
    double top = double(p) * kParentHeight + double(p + 1) * kParentGap;
    // The second bound lets p reach past the end without reading beyond the vector.
    for (int64_t i = 0; i < p && i < int64_t(parents.size()); ++i)
        top += childBlock(parents[size_t(i)]);
    return top;
}

// Must stay the same sum as parentTop() taken at p = number of groups, or the last rows and the
// end of the view drift apart. An empty list is one gap high.
double OVTreeListLayout::listHeight(const std::vector<Parent>& parents)
{
    const double n = double(parents.size());
    double height = n * kParentHeight + (n + 1) * kParentGap;
    for (const Parent& parent : parents)
        height += childBlock(parent);
    return height;
}

// Distances are summed downwards from the top and then subtracted from H, because the result has
// its origin at the lower left with y upwards. Measuring from H keeps the rows at the top when the
// view is taller than the list.
COVRectEx OVTreeListLayout::itemRect(const std::vector<Parent>& parents, int64_t p, int64_t c, int type, double W,
                                     double H)
{
    // A bad index, an unknown type or a child of a closed group gives this zero-sized rectangle at
    // the upper left corner.
    const COVRectEx none(0, H, 0, 0);
    if (p < 0 || p >= int64_t(parents.size()))
        return none;
    const double top = parentTop(parents, p);
    // The width is reduced by the left inset alone, so the row runs to the right edge of the view.
    if (type == 0)
        return COVRectEx(kParentInset, H - top - kParentHeight, W - kParentInset, kParentHeight);
    const Parent& parent = parents[size_t(p)];
    if (type != 1 || !parent.expanded || c < 0 || c >= parent.childCount)
        return none;
    // Child c has c + 1 gaps and c children between it and its group's row: child 1 starts 2 gaps
    // and 1 child height below.
    const double childTop = top + kParentHeight + double(c + 1) * kChildGap + double(c) * kChildHeight;
    return COVRectEx(kChildInset, H - childTop - kChildHeight, W - kChildInset, kChildHeight);
}

// ---- the control -----------------------------------------------------------

OVTreeListControl::OVTreeListControl()
    : m_backgroundColor(OVDeviceRGB(1, 1, 1)),
      m_selectColor(OVDeviceRGB(163 / 255.0, 208 / 255.0, 246 / 255.0)),
      m_insertColor(OVDeviceRGB(200 / 255.0, 100 / 255.0, 100 / 255.0))
{
    // What the list's interface file held: a scroll view with skinned
    // scrollers around the document view.
    m_scrollView = new QScrollArea;
    // resetFrame() sizes the document view itself; a resizable widget would have its size
    // overruled by the scroll area.
    m_scrollView->setWidgetResizable(false);
    m_scrollView->setVerticalScrollBar(new LVScroller(Qt::Vertical));
    m_scrollView->setHorizontalScrollBar(new LVScroller(Qt::Horizontal));
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only the starting state: resetFrame() switches the vertical bar on once the list is higher
    // than the visible area.
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setFrameStyle(QFrame::NoFrame);
    m_listView = new OVTreeListView;
    m_listView->setDelegate(this);
    // The scroll area takes ownership of the document view here, so the two go together.
    m_scrollView->setWidget(m_listView);
    // A resize of the viewport changes the width of the rows and may bring or remove the scroll
    // bar; eventFilter() answers it with a new layout.
    m_scrollView->viewport()->installEventFilter(this);
    // One Tab stop, the rows themselves, with the focus shown round them.
    m_scrollView->setFocusPolicy(Qt::NoFocus);
    m_listView->setFocusPolicy(Qt::StrongFocus);
    // Brings the arrow and delete keys, and the loss of focus, to eventFilter().
    m_listView->installEventFilter(this);
    LVShowFocusRing(m_listView);

    m_parentTitleAttrs = {OVFont(QStringLiteral("Helvetica Neue"), 18), OVBlackColor()};
    m_childTitleAttrs = {OVFont(QStringLiteral("Arial"), 14), OVBlackColor()};
}

OVTreeListControl::~OVTreeListControl()
{
    // Cleared before the rows are deleted, so that neither pointer is left naming a deleted row.
    m_editRow = nullptr;
    m_insertRow = nullptr;
    for (ParentRow& parent : m_rows) {
        for (OVTreeListItemControl* child : parent.children)
            delete child;
        delete parent.row;
    }
    m_rows.clear();
    // The scroll area may already have been destroyed by its parent, and the document view with
    // it, so m_listView may be touched only inside this check.
    if (m_scrollView) {
        m_listView->setDelegate(nullptr);
        m_scrollView->viewport()->removeEventFilter(this);
        // With a parent, the scroll area belongs to that parent and may outlive this control; the
        // delegate and the filter were taken off above for that case.
        if (!m_scrollView->parent())
            delete m_scrollView.data();
    }
}

bool OVTreeListControl::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the scroll area sends its last events from its destructor,
    // when it is no longer a QScrollArea to look at.
    if (event->type() == QEvent::Resize && m_scrollView && watched == m_scrollView->viewport())
        setNeedsLayout();
    if (watched == m_listView && event->type() == QEvent::FocusOut)
        setKeyGroup(-1); // the keys' place shows only while they go here
    if (watched == m_listView && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys with Control, Alt or Meta are left to others. A true answer consumes the
        // event.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            moveSelectionByKey(key->key()))
            return true;
        // While a title is being edited the delete key must not remove the row.
        if (OVIsDeleteKey(key) && !m_editRow && deleteChosenByKey())
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// Returns whether the key belongs to the list, not whether anything moved: at the end of the list,
// or with no rows, the key is still consumed. The rows in sight are flattened into one vector, and
// a step is a move within it. With an open group A of two children and a closed group B the vector
// is A, A0, A1, B; from A1 at index 2, Down gives index 3, and the keys then stand on B.
bool OVTreeListControl::moveSelectionByKey(int key)
{
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Home && key != Qt::Key_End &&
        key != Qt::Key_Left && key != Qt::Key_Right)
        return false;
    if (!m_dataSource || !m_delegate)
        return true;
    // The rows in sight, top to bottom: each group, then its children while it is open.
    std::vector<OVTreeListItemControl*> rows;
    // Stays -1 when neither a group holds the keys nor a child in sight is chosen. Down then
    // starts at the first row and Up at the last.
    int current = -1;
    for (size_t p = 0; p < m_rows.size(); ++p) {
        if (int64_t(p) == m_keyGroup)
            current = int(rows.size());
        rows.push_back(m_rows[p].row);
        // Children of a closed group are left out, so a chosen child hidden in one does not count
        // as the current place.
        if (!m_rows[p].row->getIsExpand())
            continue;
        for (size_t c = 0; c < m_rows[p].children.size(); ++c) {
            // A group the keys stand on wins over the source's selection, which may still name a
            // child. Of several selected children the first counts.
            if (current < 0 && m_keyGroup < 0 &&
                m_dataSource->OVTLC_DataSource_getItemIsSelect(int64_t(p), int64_t(c), 1, this))
                current = int(rows.size());
            rows.push_back(m_rows[p].children[c]);
        }
    }
    if (rows.empty())
        return true;
    const int last = int(rows.size()) - 1;
    int64_t p = 0, c = 0;
    int type = 0;
    // Left and Right need to know whether the current row is a group or a child; with no current
    // row they return before using these values.
    if (current >= 0)
        locate(rows[size_t(current)], &p, &c, &type);
    int target = current;
    switch (key) {
    case Qt::Key_Up: target = current < 0 ? last : std::max(0, current - 1); break;
    case Qt::Key_Down: target = current < 0 ? 0 : std::min(last, current + 1); break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = last; break;
    case Qt::Key_Left:
        // A child goes up to its group; an open group closes.
        if (current < 0)
            return true;
        if (type == 1) {
            target = int(std::find(rows.begin(), rows.end(), m_rows[size_t(p)].row) - rows.begin());
        } else {
            if (m_rows[size_t(p)].row->getIsExpand())
                setItemExpand(p, false);
            return true;
        }
        break;
    case Qt::Key_Right:
        // A closed group opens; an open one goes down to its first child.
        if (current < 0 || type != 0)
            return true;
        if (!m_rows[size_t(p)].row->getIsExpand()) {
            setItemExpand(p, true);
            return true;
        }
        // An open group with no children has nowhere to go down to.
        if (m_rows[size_t(p)].children.empty())
            return true;
        // The children of an open group follow it directly in the vector, so the next entry is its
        // first child.
        target = current + 1;
        break;
    default: break;
    }
    // At either end the step is clamped to the same row; leaving here spares the delegate a second
    // choice of the same item.
    if (target == current)
        return true;
    OVTreeListItemControl* row = rows[size_t(target)];
    locate(row, &p, &c, &type);
    if (type == 0) {
        // A group is no choice of its own: the keys stand on it, shown as chosen.
        setKeyGroup(p);
        m_scrollView->ensureWidgetVisible(row->getItemView(), 0, 0);
        return true;
    }
    // The row may go in the flush the choice brings: hold its place first.
    OVTreeListItemControl_Delegate_clickItem(row);
    // Looked up by place, since the control at that place may now be another one, or none if the
    // group became shorter.
    if (OVTreeListItemControl* chosen = childRow(p, c))
        m_scrollView->ensureWidgetVisible(chosen->getItemView(), 0, 0);
    return true;
}

// Moves the keys' place to group p, or to none with -1. Both the old and the new group are
// repainted, because their selected look depends on m_keyGroup; parentRow() gives null for -1,
// which skips the repaint.
void OVTreeListControl::setKeyGroup(int64_t p)
{
    const int64_t before = m_keyGroup;
    m_keyGroup = p;
    for (int64_t g : {before, p})
        if (OVTreeListItemControl* row = parentRow(g))
            row->getItemView()->update();
}

// Acts on the first selected child of an open group. False lets the key travel on, and is given
// when there is no source or delegate or the keys stand on a group. Once the search has begun the
// key counts as used, even if nothing is chosen or the row has no delete button.
bool OVTreeListControl::deleteChosenByKey()
{
    // Delete on the chosen row does what its delete button does.
    if (!m_dataSource || !m_delegate || m_keyGroup >= 0)
        return false;
    for (size_t p = 0; p < m_rows.size(); ++p) {
        if (!m_rows[p].row->getIsExpand())
            continue;
        for (size_t c = 0; c < m_rows[p].children.size(); ++c) {
            if (!m_dataSource->OVTLC_DataSource_getItemIsSelect(int64_t(p), int64_t(c), 1, this))
                continue;
            if (m_dataSource->OVTLC_DataSource_getItemHasDeleteBtn(int64_t(p), int64_t(c), 1, this))
                OVTreeListItemControl_Delegate_clickDelete(m_rows[p].children[c]);
            // The loops must end here: an accepted delete flushes, which can change the vectors
            // being walked.
            return true;
        }
    }
    return true;
}

// An index out of range counts as a group with no children, which also makes childRow() answer
// null for a bad group index.
int64_t OVTreeListControl::childRowCount(int64_t p) const
{
    return p >= 0 && p < parentRowCount() ? int64_t(m_rows[size_t(p)].children.size()) : 0;
}

OVTreeListItemControl* OVTreeListControl::parentRow(int64_t p) const
{
    return p >= 0 && p < parentRowCount() ? m_rows[size_t(p)].row : nullptr;
}

OVTreeListItemControl* OVTreeListControl::childRow(int64_t p, int64_t c) const
{
    return c >= 0 && c < childRowCount(p) ? m_rows[size_t(p)].children[size_t(c)] : nullptr;
}

// Finds the present place of a row by its pointer. On failure the outputs are left untouched, and
// callers pass them uninitialised, so they may be read only after a true answer. A group reports c
// = -1.
bool OVTreeListControl::locate(OVTreeListItemControl* row, int64_t* p, int64_t* c, int* type) const
{
    if (!row)
        return false;
    if (row->getItemType() == 1) {
        // The group index given at creation stays right because groups are added and removed only
        // at the end of m_rows. Removing one from the middle would require renumbering the
        // children behind it.
        const int64_t parent = row->getParentIndex();
        if (parent < 0 || parent >= parentRowCount())
            return false;
        const auto& children = m_rows[size_t(parent)].children;
        const auto it = std::find(children.begin(), children.end(), row);
        if (it == children.end())
            return false;
        *p = parent;
        *c = int64_t(it - children.begin());
        *type = 1;
        return true;
    }
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].row == row) {
            *p = int64_t(i);
            *c = -1;
            *type = 0;
            return true;
        }
    }
    return false;
}

// Takes counts and open states from the row controls, not from the source, so the geometry matches
// the rows that exist even while the source has already changed.
std::vector<OVTreeListLayout::Parent> OVTreeListControl::layoutParents() const
{
    std::vector<OVTreeListLayout::Parent> parents;
    parents.reserve(m_rows.size());
    for (const ParentRow& parent : m_rows)
        parents.push_back({int64_t(parent.children.size()), parent.row->getIsExpand()});
    return parents;
}

int64_t OVTreeListControl::sourceParentCount() const
{
    if (!m_dataSource)
        return 0;
    // A negative count from the source is treated as none, here and for children. The source's
    // methods take a non-const control, hence the cast in a const method.
    return std::max<int64_t>(0, m_dataSource->OVTLC_DataSource_getParentCount(const_cast<OVTreeListControl*>(this)));
}

int64_t OVTreeListControl::sourceChildCount(int64_t p) const
{
    if (!m_dataSource)
        return 0;
    return std::max<int64_t>(
        0, m_dataSource->OVTLC_DataSource_getChildCountByParentIndex(p, const_cast<OVTreeListControl*>(this)));
}

// Compares counts alone. An item that was renamed or exchanged for another leaves the list in
// sync.
bool OVTreeListControl::isInSync() const
{
    const int64_t n = sourceParentCount();
    // Must come before the loop, which relies on both sides having the same number of groups.
    if (n != parentRowCount())
        return false;
    for (int64_t i = 0; i < n; ++i)
        if (sourceChildCount(i) != childRowCount(i))
            return false;
    return true;
}

// Asks for one flush, however often it is called before that flush runs.
void OVTreeListControl::setNeedsLayout()
{
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    OVPerformOnMainThread(this, [this] {
        // A direct flush() in the meantime has cleared the flag and done the work, so the call
        // then has nothing left to do.
        if (m_layoutPending)
            flush();
    });
}

// The order matters: the row counts settle the list height, the height settles the size of the
// view, and the row rectangles are measured from that size.
void OVTreeListControl::flush()
{
    // Cleared first, so that a layout asked for during the steps below is kept for another pass.
    m_layoutPending = false;
    resetItem();
    resetFrame();
    flushItem();
    m_listView->update();
}

OVTreeListItemControl* OVTreeListControl::makeRow(int type, int64_t parentIndex)
{
    auto* row = new OVTreeListItemControl(m_listView);
    row->setDelegate(this);
    if (type == 0) {
        // The default applies only to a group being created; groups that already exist keep their
        // state when the default changes.
        if (!m_defaultExpand)
            row->setIsExpand(false);
    } else {
        row->setItemType(1);
        row->setParentIndex(parentIndex);
    }
    registerTypes(row);
    // A widget added to a parent that is already on screen stays hidden until it is shown.
    row->getItemView()->show();
    return row;
}

void OVTreeListControl::retireRow(OVTreeListItemControl* row)
{
    // A row that goes away while it is being edited or marked for a drop is
    // forgotten here; its typed text is not reported for a row that no
    // longer exists.
    if (row == m_editRow) {
        // Forgotten before the edit is dropped, so that nothing this leads to still finds the row
        // as the edited one.
        m_editRow = nullptr;
        row->discardEdit();
    }
    if (row == m_insertRow)
        m_insertRow = nullptr;
    row->discardEdit();
    // A retired row lives on until the event loop deletes it, and must not come back with
    // questions about a place it no longer has.
    row->setDelegate(nullptr);
    row->getItemView()->hide();
    // Later: the row may be the one whose click led here.
    row->deleteLater();
}

// Matches the number of rows to the source by adding or retiring at the end. Row controls stand
// for places, not items: if the source loses item 1 of 3, the third control is retired and the
// second answers for what was item 2. A group's open state therefore stays with the place too.
void OVTreeListControl::resetItem()
{
    if (!m_dataSource) {
        for (ParentRow& parent : m_rows) {
            for (OVTreeListItemControl* child : parent.children)
                retireRow(child);
            retireRow(parent.row);
        }
        // Without a source no row has anything to show, so the whole list is emptied.
        m_rows.clear();
        return;
    }
    const int64_t n = sourceParentCount();
    while (parentRowCount() < n)
        m_rows.push_back({makeRow(0, 0), {}});
    while (parentRowCount() > n) {
        // Taken out of m_rows before it is retired, so that locate() no longer finds it.
        ParentRow last = std::move(m_rows.back());
        m_rows.pop_back();
        for (OVTreeListItemControl* child : last.children)
            retireRow(child);
        retireRow(last.row);
    }
    // Runs over old and new groups alike; a new group starts with no children and gets them here.
    for (int64_t i = 0; i < parentRowCount(); ++i)
        resetChildItem(m_rows[size_t(i)], i);
}

void OVTreeListControl::resetChildItem(ParentRow& parent, int64_t p)
{
    const int64_t k = sourceChildCount(p);
    while (int64_t(parent.children.size()) < k)
        parent.children.push_back(makeRow(1, p));
    while (int64_t(parent.children.size()) > k) {
        OVTreeListItemControl* last = parent.children.back();
        parent.children.pop_back();
        retireRow(last);
    }
}

void OVTreeListControl::resetFrame()
{
    if (!m_scrollView)
        return;
    // The contents rectangle does not shrink when the scroll bar appears, as the viewport does, so
    // the choice below does not depend on its own outcome.
    const QSize content = m_scrollView->contentsRect().size();
    const double listHeight = OVTreeListLayout::listHeight(layoutParents());
    QScrollBar* vertical = m_scrollView->verticalScrollBar();
    if (content.height() >= listHeight) {
        m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The view fills the whole visible area even when the list is shorter, so the space under
        // the last row still belongs to it.
        m_listView->resize(content);
    } else {
        m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        const int scrollerWidth = vertical->sizeHint().width();
        // The bar takes its width from the rows, and the height is rounded up so a fraction is not
        // cut off: a list 300.2 high gets 301. The width is held at 0 when the area is narrower
        // than the bar.
        m_listView->resize(std::max(0, content.width() - scrollerWidth), int(std::ceil(listHeight)));
    }
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void OVTreeListControl::flushItem()
{
    for (ParentRow& parent : m_rows) {
        const bool expanded = parent.row->getIsExpand();
        for (OVTreeListItemControl* child : parent.children) {
            // Children of a closed group are only hidden. They are refreshed when the group opens,
            // since OVTreeListItemControl_Delegate_Expanded() flushes again.
            if (expanded)
                child->flush();
            child->getItemView()->setVisible(expanded);
        }
        parent.row->flush();
    }
}

void OVTreeListControl::setItemExpand(int64_t index, bool expand)
{
    if (index < 0 || index >= parentRowCount())
        return;
    m_rows[size_t(index)].row->setExpand(expand);
}

// ---- drag types ------------------------------------------------------------

void OVTreeListControl::registerTypes(OVTreeListItemControl* row)
{
    // The file type is registered on every row regardless of the accepted extensions; those are
    // checked for each drag in acceptsDrag().
    row->getItemView()->setRegisteredDragTypes(QStringList{OVTreeListItemView::filesDragType()} + m_customTypes);
}

void OVTreeListControl::resetSupport()
{
    for (ParentRow& parent : m_rows) {
        registerTypes(parent.row);
        if (parent.row->getIsExpand())
            for (OVTreeListItemControl* child : parent.children)
                registerTypes(child);
    }
}

void OVTreeListControl::addSupportDragInTypes(const QStringList& types, int dragType)
{
    for (const QString& type : types)
        addSupportDragInType(type, dragType);
}

void OVTreeListControl::addSupportDragInType(const QString& type, int dragType)
{
    // File extensions need no new registration, as rows already take files. A custom type must be
    // registered before a row can receive it, so that branch ends in resetSupport().
    if (dragType == 0) {
        if (!m_fileExtensions.contains(type))
            m_fileExtensions << type;
        return;
    }
    if (m_customTypes.contains(type))
        return;
    m_customTypes << type;
    resetSupport();
}

// Empties the lists that acceptsDrag() consults and leaves the rows' registered types as they are.
void OVTreeListControl::clearSupportDragInType()
{
    m_fileExtensions.clear();
    m_customTypes.clear();
}

// The counterpart of clearSupportDragInType(): it changes registrations and keeps the lists, so a
// later resetSupport() can register the custom types again.
void OVTreeListControl::clearSupport()
{
    const QStringList filesOnly{OVTreeListItemView::filesDragType()};
    for (ParentRow& parent : m_rows) {
        parent.row->getItemView()->setRegisteredDragTypes(filesOnly);
        if (parent.row->getIsExpand())
            for (OVTreeListItemControl* child : parent.children)
                child->getItemView()->setRegisteredDragTypes(filesOnly);
    }
}

// One fitting path accepts the whole set: a.txt with b.PNG passes for the extension png. Only the
// part after the last dot counts, so x.tar.gz is tested as gz, and names without a suffix are
// passed over.
bool OVTreeListControl::hasAcceptedExtension(const QStringList& paths, const QStringList& extensions)
{
    for (const QString& path : paths) {
        const QString ext = QFileInfo(path).suffix();
        if (ext.isEmpty())
            continue;
        for (const QString& accepted : extensions)
            if (ext.compare(accepted, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

// ---- colours ---------------------------------------------------------------

void OVTreeListControl::setChildTitleColor(const QColor& colour)
{
    // An invalid colour keeps the present one. Nothing is repainted here; the new colour shows
    // when a row next asks for its title attributes.
    if (colour.isValid())
        m_childTitleAttrs.color = colour;
}

void OVTreeListControl::setPrentTitleColor(const QColor& colour)
{
    if (colour.isValid())
        m_parentTitleAttrs.color = colour;
}

void OVTreeListControl::setScrollerColor(const QColor& colour)
{
    if (!m_scrollView)
        return;
    // The cast gives null if the bar has been replaced by another kind, which is then left alone.
    if (auto* bar = qobject_cast<LVScroller*>(m_scrollView->verticalScrollBar()))
        bar->setScrollerColor(colour);
    if (auto* bar = qobject_cast<LVScroller*>(m_scrollView->horizontalScrollBar()))
        bar->setScrollerColor(colour);
}

// ---- editing and the insert mark -------------------------------------------

void OVTreeListControl::endEdit()
{
    if (!m_editRow)
        return;
    OVTreeListItemControl* row = m_editRow;
    // Cleared before the row is told, because the row's report through
    // OVTreeListItemControl_Delegate_itemEndEdit() calls endEdit() again; the empty pointer ends
    // that second call at once.
    m_editRow = nullptr;
    row->setEndEdit();
}

void OVTreeListControl::clearInsertRow()
{
    if (!m_insertRow)
        return;
    OVTreeListItemControl* row = m_insertRow;
    // Cleared before the repaint is asked for, so that OVTreeListItemControl_Delegate_isInsert()
    // already denies the mark.
    m_insertRow = nullptr;
    row->getItemView()->update();
}

// ---- questions of the rows -------------------------------------------------

COVRectEx OVTreeListControl::OVTreeListItemControl_Delegate_getItemRect(OVTreeListItemControl* row)
{
    int64_t p, c;
    int type;
    if (!locate(row, &p, &c, &type))
        return COVRectEx();
    return OVTreeListLayout::itemRect(layoutParents(), p, c, type, m_listView->width(), m_listView->height());
}

// Asked before a row opens or closes; false refuses the change. Only the children's visibility is
// set here, while their places follow in the flush after the change.
bool OVTreeListControl::OVTreeListItemControl_Delegate_clickExpand(bool expand, OVTreeListItemControl* row)
{
    endEdit();
    clearInsertRow();
    int64_t p, c;
    int type;
    if (!locate(row, &p, &c, &type))
        return false;
    if (type == 1)
        return true;
    ParentRow& parent = m_rows[size_t(p)];
    // A group without children cannot be opened and loses its expand button; the button comes back
    // on a later request once children exist.
    if (parent.children.empty()) {
        row->setHideExPandBtn(true);
        return false;
    }
    row->setHideExPandBtn(false);
    for (OVTreeListItemControl* child : parent.children)
        child->getItemView()->setVisible(expand);
    return true;
}

bool OVTreeListControl::OVTreeListItemControl_Delegate_Expanded(bool, OVTreeListItemControl*)
{
    // Every group below moves and the list height changes, so the whole list is laid out, not just
    // this group.
    flush();
    return true;
}

bool OVTreeListControl::OVTreeListItemControl_Delegate_hasDeleBtn(OVTreeListItemControl* row)
{
    int64_t p, c;
    int type;
    if (!m_dataSource || !locate(row, &p, &c, &type))
        return false;
    return m_dataSource->OVTLC_DataSource_getItemHasDeleteBtn(p, c, type, this);
}

QColor OVTreeListControl::OVTreeListItemControl_Delegate_getBkColor(OVTreeListItemControl*)
{
    return m_backgroundColor;
}

QImage OVTreeListControl::OVTreeListItemControl_Delegate_getItemImage(OVTreeListItemControl* row)
{
    int64_t p, c;
    int type;
    if (!m_dataSource || !locate(row, &p, &c, &type))
        return QImage();
    return m_dataSource->OVTLC_DataSource_getItemDrawImage(p, c, type, this);
}

OVTextAttributes OVTreeListControl::OVTreeListItemControl_Delegate_getItemTitleFont(OVTreeListItemControl* row)
{
    // Decided by the row's own type, without locate(), so a row no longer in the list still gets
    // an answer; null gets the group's attributes.
    return row && row->getItemType() == 1 ? m_childTitleAttrs : m_parentTitleAttrs;
}

QString OVTreeListControl::OVTreeListItemControl_Delegate_getItemTitle(OVTreeListItemControl* row)
{
    int64_t p, c;
    int type;
    if (!m_dataSource || !locate(row, &p, &c, &type))
        return QString();
    return m_dataSource->OVTLC_DataSource_getItemTitle(p, c, type, this);
}

bool OVTreeListControl::OVTreeListItemControl_Delegate_getItemIsSelect(OVTreeListItemControl* row)
{
    int64_t p, c;
    int type;
    if (!m_dataSource || !locate(row, &p, &c, &type))
        return false;
    // A group under the keys looks chosen without the source knowing of it.
    if (type == 0 && p == m_keyGroup)
        return true;
    return m_dataSource->OVTLC_DataSource_getItemIsSelect(p, c, type, this);
}

QColor OVTreeListControl::OVTreeListItemControl_Delegate_getItemSelectColor(OVTreeListItemControl*)
{
    return m_selectColor;
}

QColor OVTreeListControl::OVTreeListItemControl_Delegate_getInsetColor(OVTreeListItemControl*)
{
    return m_insertColor;
}

QStringList OVTreeListControl::OVTreeListItemControl_Delegate_getCustomSuport(OVTreeListItemControl*)
{
    return m_customTypes;
}

bool OVTreeListControl::OVTreeListItemControl_Delegate_isInsert(OVTreeListItemControl* row)
{
    // The null check matters when no row is marked: a null row would otherwise equal the empty
    // mark.
    return row && row == m_insertRow;
}

// Passing from one row to another within the list also counts as leaving a row; the mark then
// stays until the next drag report moves or clears it.
void OVTreeListControl::OVTreeListItemControl_Delegate_dragExited(OVTreeListItemControl*)
{
    // The old check of where the current event lies: a drag that left the
    // list takes the insert mark with it.
    if (m_insertRow && !m_listView->rect().contains(m_listView->mapFromGlobal(QCursor::pos())))
        clearInsertRow();
}

QString OVTreeListControl::OVTreeListItemControl_Delegate_getItemTipsString(OVTreeListItemControl* row)
{
    int64_t p, c;
    int type;
    if (!m_dataSource || !m_showTips || !locate(row, &p, &c, &type))
        return QString();
    // No value means the source has no tip of its own and the title serves instead; an empty
    // string given as a value is returned as it is.
    if (const auto tip = m_dataSource->OVTLC_DataSource_getItemTipsString(p, c, type, this))
        return *tip;
    return m_dataSource->OVTLC_DataSource_getItemTitle(p, c, type, this);
}

bool OVTreeListControl::OVTreeListItemControl_Delegate_clickItem(OVTreeListItemControl* row)
{
    // Ending the edit reports its text to the delegate, which may change the list, so the row's
    // place is looked up only afterwards.
    endEdit();
    clearInsertRow();
    int64_t p, c;
    int type;
    if (!m_delegate || !locate(row, &p, &c, &type) || type != 1)
        return false;
    // The choice passes from the keys' group back to the source's selection before the delegate
    // answers.
    setKeyGroup(-1);
    const bool answer = m_delegate->OVTLC_Delegate_SingSlectItem(p, c, this);
    if (answer)
        flush();
    return answer;
}

// Unlike a click, this serves groups as well as children. The delegate takes the item out of its
// data; the flush then sees the smaller count and retires a row, so the row passed in may be on
// its way out on return.
bool OVTreeListControl::OVTreeListItemControl_Delegate_clickDelete(OVTreeListItemControl* row)
{
    endEdit();
    clearInsertRow();
    int64_t p, c;
    int type;
    if (!m_delegate || !locate(row, &p, &c, &type))
        return false;
    const bool answer = m_delegate->OVTLC_Delegate_WillDeleteItem(p, c, type, this);
    if (answer)
        flush();
    return answer;
}

bool OVTreeListControl::OVTreeListItemControl_Delegate_itemWillEdit(OVTreeListItemControl* row)
{
    endEdit();
    clearInsertRow();
    int64_t p, c;
    int type;
    if (!m_delegate || !locate(row, &p, &c, &type) || type != 1)
        return false;
    const bool answer = m_delegate->OVTLC_Delegate_WillEditItem(p, c, 1, this);
    // The delegate may have changed the list while answering, so the row must prove that it is
    // still there before it is remembered.
    if (answer && locate(row, &p, &c, &type)) {
        // Set before the flush so that retireRow() can clear it if the flush takes this very row.
        m_editRow = row;
        flush();
    }
    // False when the flush retired the row: an edit must not begin on a row that has gone.
    return answer && m_editRow == row;
}

bool OVTreeListControl::OVTreeListItemControl_Delegate_itemEndEdit(const QString& text, OVTreeListItemControl* row)
{
    clearInsertRow();
    bool answer = false;
    int64_t p, c;
    int type;
    if (m_delegate && locate(row, &p, &c, &type))
        answer = m_delegate->OVTLC_Delegate_endEditItem(text, p, c, 1, this);
    // If the row ended the edit by itself, m_editRow is still set and is settled here; if
    // endEdit() led here, it is already null and this does nothing.
    endEdit();
    return answer;
}

// Callers must have checked m_delegate. An answer from the delegate is final either way; only
// without one do the registered types or extensions decide.
bool OVTreeListControl::acceptsDrag(int dragType, const QStringList& filePaths, const QString& customType, int64_t p,
                                    int64_t c, int type, const OVDragResourceData* customData)
{
    if (const auto answer =
            m_delegate->OVTLC_Delegate_willDragIn(dragType, filePaths, customData, customType, p, c, type, this))
        return *answer;
    if (dragType == OVTreeListDragCustom)
        return m_customTypes.contains(customType);
    return hasAcceptedExtension(filePaths, m_fileExtensions);
}

bool OVTreeListControl::OVTreeListItemControl_Delegate_willDragIn(int dragType, const QStringList& filePaths,
                                                                  const OVDragResourceData* customData,
                                                                  const QString& customType,
                                                                  OVTreeListItemControl* row)
{
    endEdit();
    bool answer = false;
    int64_t p, c;
    int type;
    if (m_delegate && locate(row, &p, &c, &type)) {
        if (type == 1) {
            answer = acceptsDrag(dragType, filePaths, customType, p, c, 1, customData);
        } else if (acceptsDrag(dragType, filePaths, customType, p, -1, 0, customData)) {
            // Hovering over a parent opens it; nothing is dropped on a parent.
            QPointer<OVTreeListItemControl> guard(row);
            // Opening runs through the expand callbacks and a flush, which can take the row away;
            // the guard tells whether it may still be used. For a group the answer stays false, so
            // no insert mark is set on it.
            row->setExpand(true);
            if (!guard)
                return false;
        }
    }
    if (!answer) {
        clearInsertRow();
        return false;
    }
    // Set before the flush, so that the refreshed row already finds itself marked and retireRow()
    // can clear the mark if the row goes.
    m_insertRow = row;
    flush();
    return true;
}

bool OVTreeListControl::OVTreeListItemControl_Delegate_endDragIn(int dragType, const QStringList& filePaths,
                                                                 const OVDragResourceData* customData,
                                                                 const QString& customType,
                                                                 OVTreeListItemControl* row)
{
    endEdit();
    bool answer = false;
    int64_t p, c;
    int type;
    // A drop on a group is refused without asking the delegate; only a child names a place to
    // insert at.
    if (m_delegate && locate(row, &p, &c, &type) && type == 1) {
        answer = m_delegate->OVTLC_Delegate_dragInEnd(dragType, filePaths, customData, customType, p, c, 1, this);
        if (answer)
            flush();
    }
    // Works from m_insertRow and not from the row passed in, because the flush may have retired
    // that row and emptied the mark.
    clearInsertRow();
    return answer;
}

void OVTreeListControl::OVTreeListItemControl_Delegate_needsLayout(OVTreeListItemControl*)
{
    setNeedsLayout();
}

// ---- questions of the document view ----------------------------------------

bool OVTreeListControl::OVTreeListView_Delegate_WillFlush(OVTreeListView*)
{
    // When the source's counts no longer match the rows, the view is told no and a layout is asked
    // for, which brings the rows back in step.
    const bool current = isInSync();
    if (!current)
        setNeedsLayout();
    return current;
}

QColor OVTreeListControl::OVTreeListView_Delegate_getBackColor(OVTreeListView*)
{
    return m_backgroundColor;
}

bool OVTreeListControl::OVTreeListView_Delegate_dragIn(OVTreeListView*)
{
    // A drag over the view itself has no row as its target, so the mark left on the last row goes.
    clearInsertRow();
    flush();
    return true;
}
