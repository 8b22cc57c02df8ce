/*
 * Keeps parent rows in m_itemArray and child rows inside their parents, lays them out, draws the
 * connecting lines, and runs selection, title editing and adding through add rows. Rows come and
 * go through addItem() and takeOutOfList(), which lead to relayout(): the list is sized first,
 * then the rows, because row positions are flipped using the list's height. The delegate can
 * refuse steps through ask(). m_isCurAdd holds those questions back while a new row is being
 * named; endEdit() then asks whether it may stay. Selecting a row first ends an open edit, which
 * may remove rows, so pointers are checked again afterwards.
 */
#include "OVListView.h"

#include <OVUI/LVInlineEditField.h>
#include "LVNamedImage.h"

#include <OVUI/OVMainThread.h>
#include <OVUI/OVUIColor.h>
#include <OVUI/OVUIGeometry.h>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

// ---- geometry --------------------------------------------------------------

double OVListLayout::contentHeight(int64_t P, int64_t Q) const
{
    // An empty list still gets the height of one parent row plus its gap.
    if (P <= 0 && Q <= 0)
        return pb + kParentHeight;
    // Each parent has a gap above it and one more closes the list, hence P + 1, while a child
    // brings a single cb. Two parents and three children give 2 parent heights, 3 pb, 3 child
    // heights and 3 cb.
    return kParentHeight * double(P) + double(P + 1) * pb + kChildHeight * double(Q) + double(Q) * cb;
}

std::vector<COVRectEx> OVListLayout::frames(const std::vector<int64_t>& childCounts, double W, double Hl) const
{
    std::vector<COVRectEx> out;
    // y is the lower edge of the next row, measured up from the list's bottom, so it shrinks from
    // row to row; trunc keeps it whole.
    double y = std::trunc(Hl - pb - kParentHeight);
    for (int64_t n : childCounts) {
        out.emplace_back(kParentX, y, W - kParentX, kParentHeight);
        y = std::trunc(y - (cb + kChildHeight));
        for (int64_t c = 0; c < n; ++c) {
            out.emplace_back(kChildX, y, W - kChildX, kChildHeight);
            y = std::trunc(y - (cb + kChildHeight));
        }
        // y has already moved one child step down, so only the difference to a parent step is
        // taken off. Say pb 10, cb 5, heights 30 and 20, Hl 200: the parent is at 160, its one
        // child at 135, y goes to 110 and then to 95, and the next parent's top edge at 125 leaves
        // the gap of 10.
        y = std::trunc(y - ((pb + kParentHeight) - (cb + kChildHeight)));
    }
    return out;
}

std::vector<OVListLayout::Segment> OVListLayout::lines(const std::vector<int64_t>& childCounts,
                                                       const std::vector<COVRectEx>& frames)
{
    std::vector<Segment> out;
    if (childCounts.empty() || frames.empty())
        return out;
    auto mid = [](const COVRectEx& r) { return r.y + r.h / 2; };
    // Index of each parent's frame in display order.
    std::vector<size_t> parentAt;
    // Child counts 2, 0, 1 give parent indices 0, 3, 4, and k ends at 6, the number of frames
    // needed. Fewer frames than that yield no lines at all, which keeps the indexing below in
    // range.
    size_t k = 0;
    for (int64_t n : childCounts) {
        parentAt.push_back(k);
        k += size_t(1 + n);
    }
    if (k > frames.size())
        return out;
    // The trunk at x 5 runs from the middle of the first parent row to the middle of the last;
    // with one parent it has no length.
    out.push_back({{5, mid(frames[parentAt.front()])}, {5, mid(frames[parentAt.back()])}});
    for (size_t i = 0; i < childCounts.size(); ++i) {
        const COVRectEx& parent = frames[parentAt[i]];
        out.push_back({{5, mid(parent)}, {parent.x, mid(parent)}});
        for (int64_t c = 0; c < childCounts[i]; ++c) {
            const COVRectEx& child = frames[parentAt[i] + 1 + size_t(c)];
            out.push_back({{25, mid(child)}, {child.x, mid(child)}});
        }
        // The children's trunk at x 25 runs from the parent's lower edge to the middle of its last
        // child. Without children the index would point back at the parent itself, so nothing is
        // drawn.
        if (childCounts[i] > 0)
            out.push_back({{25, parent.y}, {25, mid(frames[parentAt[i] + size_t(childCounts[i])])}});
    }
    return out;
}

// ---- creation --------------------------------------------------------------

OVListView::OVListView(QWidget* parent)
    : QWidget(parent),
      m_backgroundColor(OVDeviceRGB(237 / 255.0, 237 / 255.0, 237 / 255.0)),
      m_lineColor(OVBlackColor()),
      m_parentItemFontAttributes{OVFont(QStringLiteral("Helvetica Neue"), 18), OVBlackColor()},
      m_childItemfontAttributes{OVFont(QStringLiteral("Arial"), 14), OVBlackColor()},
      m_parentCustomFontAttributes{OVFont(QStringLiteral("Arial"), 25), OVGridColor()},
      m_childCustomfontAttributes{OVFont(QStringLiteral("Ohlfs"), 20), OVGridColor()},
      m_childCustomString(QStringLiteral("Add item")),
      m_parentCustomString(QStringLiteral("Add item"))
{
    m_textField = new LVInlineEditField(this);
    m_textField->setObjectName(QStringLiteral("OVListTitleField"));
    m_textField->setAccessibleName(tr("Name"));
    m_textField->setGeometry(0, 0, 200, 50);
    m_textField->hide();
    m_textField->setOnEndEditing([this] { return textShouldEndEditing(); });
    m_time = new OVTimer(this);
    m_time->setCallback([this] { handleTimer(); });
}

OVListView::~OVListView()
{
    m_editItem = nullptr;
    m_select = nullptr;
    // The rows are Qt children of the list too. Deleting them here takes them out of that child
    // list, so QWidget's destructor does not delete them again.
    const QList<OVListItem*> rows = m_itemArray;
    m_itemArray.clear();
    qDeleteAll(rows); // each parent row deletes its child rows
    // The scroll view may be half torn down here (it deletes the list): leave
    // it alone; Qt drops the list's event filter by itself.
}

void OVListView::awakeFromNib()
{
    // Container and geometry are read before setWidget(), which moves the list into the viewport
    // and so changes its parent.
    QWidget* container = parentWidget();
    if (!container || m_scorllView)
        return;
    auto* scroll = new QScrollArea(container);
    scroll->setGeometry(geometry());
    // The list picks its own size in resetViewFrame(), so the scroll area must not stretch it.
    scroll->setWidgetResizable(false);
    scroll->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(this);
    scroll->viewport()->installEventFilter(this);
    scroll->show();
    m_scorllView = scroll;
    relayout();
}

bool OVListView::eventFilter(QObject* watched, QEvent* event)
{
    // Resizing the list re-places the rows through resizeEvent(). The viewport's event is then
    // passed on, not swallowed.
    if (m_scorllView && watched == m_scorllView->viewport() && event->type() == QEvent::Resize)
        resetViewFrame();
    return QWidget::eventFilter(watched, event);
}

// ---- configuration ---------------------------------------------------------

bool OVListView::setParentItemBothWidth(double gap)
{
    if (gap < 0)
        return false;
    m_layout.pb = gap;
    relayout();
    return true;
}

bool OVListView::setChildItemBothWidth(double gap)
{
    if (gap < 0)
        return false;
    m_layout.cb = gap;
    relayout();
    return true;
}

bool OVListView::setHeight(double height)
{
    if (height < 0)
        return false;
    m_maxHeight = height;
    return true;
}

void OVListView::setHasDeleteBtnParentItem(bool has)
{
    // Remembered for rows added later, which get it in addItem(). Add rows are passed over.
    m_hasParentDeleteBtn = has;
    for (OVListItem* row : m_itemArray)
        if (!row->getISCustomItem())
            row->setHasDeleteBtn(has);
}

void OVListView::setHasDeleteBtnChildItem(bool has)
{
    m_hasChildDeleteBtn = has;
    for (OVListItem* parent : m_itemArray)
        for (int64_t c = 0; c < parent->getChildCount(); ++c)
            if (OVListItem* child = parent->getChildItemByIndex(c); child && !child->getISCustomItem())
                child->setHasDeleteBtn(has);
}

void OVListView::setOneParentItemHasDeleteBtn(bool has, int64_t p)
{
    // Changes one row without touching the list-wide flag, so the next setHasDeleteBtnParentItem()
    // call overrides it.
    if (OVListItem* row = getParentItemByIndex(p))
        row->setHasDeleteBtn(has);
}

void OVListView::setOneChildItemHasDeleteBtn(bool has, int64_t p, int64_t c)
{
    if (OVListItem* row = getChildItemByIndex(c, p))
        row->setHasDeleteBtn(has);
}

OVListItem* OVListView::createParentCustomItem()
{
    auto* row = new OVListItem(m_parentCustomString, LVNamedImage(QStringLiteral("NSAdvanced")));
    row->setType(0);
    // The row keeps a pointer to the list's own attributes, so it must not outlive the list. It
    // has no Qt parent yet; until addItem() accepts it, the caller has to delete it.
    row->setFontAttributes(&m_parentCustomFontAttributes);
    row->setIsCustomItem(true);
    return row;
}

OVListItem* OVListView::createChildCustomItem()
{
    auto* row = new OVListItem(m_childCustomString, LVNamedImage(QStringLiteral("NSAdvanced")));
    row->setType(1);
    row->setFontAttributes(&m_childCustomfontAttributes);
    row->setIsCustomItem(true);
    return row;
}

bool OVListView::lastChildIsAddRow(const OVListItem* parent) const
{
    // Without children the index is -1, which getChildItemByIndex() answers with null, so the
    // result is false.
    const OVListItem* last = parent ? parent->getChildItemByIndex(parent->getChildCount() - 1) : nullptr;
    return last && last->getISCustomItem();
}

void OVListView::setHasCustomParentItem(bool has)
{
    if (has == m_hasCustomParentItem)
        return;
    if (has) {
        OVListItem* row = createParentCustomItem();
        if (!addItem(row)) {
            // Refused by the delegate: no add row, and the flag stays off.
            delete row;
            return;
        }
    } else if (!m_itemArray.isEmpty() && m_itemArray.last()->getISCustomItem()) {
        // Only the add row goes, never a real row.
        takeOutOfList(m_itemArray.last());
    }
    m_hasCustomParentItem = has;
}

void OVListView::setHasCustomChildItem(bool has)
{
    if (has == m_hasCustomChildItem)
        return;
    if (has) {
        int asked = 0, taken = 0;
        // A copy, because addItem() asks the delegate, and code run from there may change
        // m_itemArray during the loop.
        const QList<OVListItem*> parents = m_itemArray;
        for (OVListItem* parent : parents) {
            if (parent->getISCustomItem() || lastChildIsAddRow(parent))
                continue;
            OVListItem* row = createChildCustomItem();
            row->setParentItem(parent);
            ++asked;
            if (addItem(row))
                ++taken;
            else
                delete row;
        }
        // With no parents nothing was asked and the flag still goes on, so parents added later get
        // their add row from addItem(). One row taken out of three asked is enough as well.
        if (asked > 0 && taken == 0)
            return; // every add row refused: the flag stays off
    } else {
        const QList<OVListItem*> parents = m_itemArray;
        for (OVListItem* parent : parents)
            if (!parent->getISCustomItem() && lastChildIsAddRow(parent))
                takeOutOfList(parent->getChildItemByIndex(parent->getChildCount() - 1));
    }
    m_hasCustomChildItem = has;
}

bool OVListView::setDefualtParentItemImage(const QImage& image)
{
    // Copies of a QImage share its cache key, so an equal key marks a row still showing the old
    // default; a row given its own image keeps it. Marked rows are emptied here and filled with
    // the new default below. A null argument therefore ends with the default gone from the list
    // and its rows.
    if (!m_defaultParentImage.isNull()) {
        for (OVListItem* row : m_itemArray)
            if (row->getImage().cacheKey() == m_defaultParentImage.cacheKey())
                row->setImage(QImage());
        m_defaultParentImage = QImage();
    }
    if (image.isNull())
        return false;
    m_defaultParentImage = image;
    for (OVListItem* row : m_itemArray)
        if (row->getImage().isNull())
            row->setImage(image);
    return true;
}

bool OVListView::setDefualtChildItemImage(const QImage& image)
{
    auto eachChild = [this](const auto& fn) {
        for (OVListItem* parent : m_itemArray)
            for (int64_t c = 0; c < parent->getChildCount(); ++c)
                if (OVListItem* child = parent->getChildItemByIndex(c))
                    fn(child);
    };
    if (!m_defaultChildImage.isNull()) {
        const qint64 key = m_defaultChildImage.cacheKey();
        eachChild([key](OVListItem* row) {
            if (row->getImage().cacheKey() == key)
                row->setImage(QImage());
        });
        m_defaultChildImage = QImage();
    }
    if (image.isNull())
        return false;
    m_defaultChildImage = image;
    eachChild([&image](OVListItem* row) {
        if (row->getImage().isNull())
            row->setImage(image);
    });
    return true;
}

// ---- structure -------------------------------------------------------------

bool OVListView::isInList(const OVListItem* row) const
{
    int64_t p, c;
    return indicesOf(row, &p, &c);
}

// p and c are written only when the answer is true. The second child of the first parent gives 0
// and 1; the third parent gives 2 and -1. A child counts as listed only if its parent link leads
// to a listed row whose array also holds it, so a half-joined child is reported as absent.
bool OVListView::indicesOf(const OVListItem* row, int64_t* p, int64_t* c) const
{
    if (!row)
        return false;
    if (row->getType() == 1) {
        const OVListItem* parent = row->getParentItem();
        const int64_t pp = getParentItemIndex(parent);
        const int64_t cc = pp >= 0 ? parent->getChildIndex(row) : -1;
        if (pp < 0 || cc < 0)
            return false;
        *p = pp;
        *c = cc;
        return true;
    }
    const int64_t pp = getParentItemIndex(row);
    if (pp < 0)
        return false;
    *p = pp;
    *c = -1;
    return true;
}

OVListItem* OVListView::getParentItemByIndex(int64_t p) const
{
    return p >= 0 && p < getParentItemCount() ? m_itemArray[qsizetype(p)] : nullptr;
}

OVListItem* OVListView::getParentItemByTitle(const QString& title) const
{
    if (title.isNull())
        return nullptr;
    for (OVListItem* row : m_itemArray)
        if (row->getTitle() == title)
            return row;
    return nullptr;
}

int64_t OVListView::getParentItemIndex(const OVListItem* row) const
{
    const qsizetype i = row ? m_itemArray.indexOf(const_cast<OVListItem*>(row)) : -1;
    return int64_t(i);
}

OVListItem* OVListView::getChildItemByIndex(int64_t c, int64_t p) const
{
    const OVListItem* parent = getParentItemByIndex(p);
    return parent ? parent->getChildItemByIndex(c) : nullptr;
}

OVListItem* OVListView::getChildItemByTitle(const QString& title, int64_t p) const
{
    const OVListItem* parent = getParentItemByIndex(p);
    return parent ? parent->getchildItemByTitle(title) : nullptr;
}

OVListItem* OVListView::getChildItemByIndex(int64_t c, const QString& parentTitle) const
{
    const OVListItem* parent = getParentItemByTitle(parentTitle);
    return parent ? parent->getChildItemByIndex(c) : nullptr;
}

OVListItem* OVListView::getChildItemByTitle(const QString& title, const QString& parentTitle) const
{
    const OVListItem* parent = getParentItemByTitle(parentTitle);
    return parent ? parent->getchildItemByTitle(title) : nullptr;
}

std::vector<int64_t> OVListView::childCounts() const
{
    std::vector<int64_t> counts;
    for (const OVListItem* row : m_itemArray)
        counts.push_back(row->getChildCount());
    return counts;
}

std::vector<OVListItem*> OVListView::rowsInOrder() const
{
    // Same order as OVListLayout::frames(): each parent, then its children. A child slot whose row
    // has been deleted stays as null so that both keep the same indices.
    std::vector<OVListItem*> rows;
    for (OVListItem* parent : m_itemArray) {
        rows.push_back(parent);
        for (int64_t c = 0; c < parent->getChildCount(); ++c)
            rows.push_back(parent->getChildItemByIndex(c));
    }
    return rows;
}

// On false the row still belongs to the caller, who must delete it; on true the list owns it. The
// type, and for a child the parent link, have to be set beforehand because the place is worked out
// from them. The delegate is asked with a last argument of 0, unless m_isCurAdd holds the question
// back for endEdit().
bool OVListView::addItem(OVListItem* row)
{
    if (!row || isInList(row))
        return false;
    const bool custom = row->getISCustomItem();
    int64_t p = -1, c = -1;
    OVListItem* parent = nullptr;
    if (row->getType() == 1) {
        parent = row->getParentItem();
        p = getParentItemIndex(parent);
        if (p < 0 || parent->getType() != 0)
            return false;
        // An ordinary row goes in front of the add row, which stays last: with children a, b and
        // the add row the count is 3 and c becomes 2. A new add row itself goes to the end.
        c = parent->getChildCount() - (lastChildIsAddRow(parent) && !custom ? 1 : 0);
    } else if (row->getType() == 0) {
        const bool addRowLast = !m_itemArray.isEmpty() && m_itemArray.last()->getISCustomItem();
        p = getParentItemCount() - (addRowLast && !custom ? 1 : 0);
    } else {
        return false;
    }
    if (!m_isCurAdd && !ask(&OVListViewDelegateProtocol::OVListViewWillAddItem, p, c, row, 0))
        return false;

    if (row->getType() == 0) {
        m_itemArray.insert(qsizetype(p), row);
        if (!custom) {
            row->setHasDeleteBtn(m_hasParentDeleteBtn);
            row->setFontAttributes(&m_parentItemFontAttributes);
            if (row->getImage().isNull() && !m_defaultParentImage.isNull())
                row->setImage(m_defaultParentImage);
        }
    } else {
        if (!parent->insertItem(row, c))
            return false;
        if (!custom) {
            row->setHasDeleteBtn(m_hasChildDeleteBtn);
            row->setFontAttributes(&m_childItemfontAttributes);
            if (row->getImage().isNull() && !m_defaultChildImage.isNull())
                row->setImage(m_defaultChildImage);
        }
    }
    row->setListView(this);
    // setParent() hides a widget and puts it on top of its siblings, hence show() and raising an
    // open edit field again.
    row->setParent(this);
    row->show();
    if (m_textField->isVisible())
        m_textField->raise();

    // The nested call adds a custom child row, which fails this condition, so the recursion stops
    // after one level. A refused add row does not undo the parent.
    if (m_hasCustomChildItem && row->getType() == 0 && !custom) {
        OVListItem* addRow = createChildCustomItem();
        addRow->setParentItem(row);
        if (!addItem(addRow))
            delete addRow;
    }
    // One full layout in place of moving rows one by one until the next paint.
    relayout();
    return true;
}

bool OVListView::addParentItem(OVListItem* row)
{
    if (!row)
        return false;
    row->setType(0);
    return addItem(row);
}

bool OVListView::addParentItemWithTitle(const QString& title)
{
    if (title.isNull())
        return false;
    auto* row = new OVListItem(title);
    if (addParentItem(row))
        return true;
    delete row;
    return false;
}

bool OVListView::addParentItemWithTitle(const QString& title, const QImage& image)
{
    if (title.isNull() || image.isNull())
        return false;
    auto* row = new OVListItem(title, image);
    if (addParentItem(row))
        return true;
    delete row;
    return false;
}

bool OVListView::addChildItem(OVListItem* row, int64_t p)
{
    OVListItem* parent = getParentItemByIndex(p);
    return row && parent && addChildItemToParentItem(row, parent);
}

bool OVListView::addChildItemToParentItem(OVListItem* row, OVListItem* parent)
{
    if (!row || !parent || parent->getType() != 0)
        return false;
    // The type comes first: setParentItem() refuses a row that is not type 1.
    row->setType(1);
    row->setParentItem(parent);
    return addItem(row);
}

bool OVListView::addChildItemWithTitle(const QString& title, int64_t p)
{
    OVListItem* parent = getParentItemByIndex(p);
    return parent && addChildItemWithTitleToParentItem(title, parent);
}

bool OVListView::addChildItemWithTitleToParentItem(const QString& title, OVListItem* parent)
{
    if (title.isNull() || !parent)
        return false;
    auto* row = new OVListItem(title);
    if (addChildItemToParentItem(row, parent))
        return true;
    delete row;
    return false;
}

bool OVListView::addChildItemWithTitle(const QString& title, const QImage& image, int64_t p)
{
    OVListItem* parent = getParentItemByIndex(p);
    return parent && addChildItemWithTitleToParentItem(title, image, parent);
}

bool OVListView::addChildItemWithTitleToParentItem(const QString& title, const QImage& image, OVListItem* parent)
{
    if (title.isNull() || image.isNull() || !parent)
        return false;
    auto* row = new OVListItem(title, image);
    if (addChildItemToParentItem(row, parent))
        return true;
    delete row;
    return false;
}

void OVListView::dropEditOf(const OVListItem* row)
{
    const OVListItem* edited = m_editItem;
    // Covers the row itself and, for a parent row, its children. The text in the field is dropped,
    // not stored, and m_editItem is cleared before hide() so that an endEdit() reached from there
    // returns at once.
    if (edited && (edited == row || edited->getParentItem() == row)) {
        m_editItem = nullptr;
        m_textField->hide();
        m_isCurAdd = false;
    }
    const OVListItem* selected = m_select;
    if (selected && (selected == row || selected->getParentItem() == row))
        m_select = nullptr;
}

void OVListView::takeOutOfList(OVListItem* row)
{
    dropEditOf(row);
    if (row->getType() == 0) {
        // Child widgets sit in the list, not inside the parent row, so hiding the parent alone
        // would leave them on screen until they are deleted with it.
        for (int64_t c = 0; c < row->getChildCount(); ++c)
            if (OVListItem* child = row->getChildItemByIndex(c))
                child->hide();
        m_itemArray.removeOne(row);
    } else if (OVListItem* parent = row->getParentItem()) {
        parent->takeChildItem(row);
    }
    row->hide();
    row->setListView(nullptr);
    // Later: the row's own delete button may be what led here.
    row->deleteLater();
    if (m_editItem && m_textField->isVisible())
        m_textField->setGeometry(OVFlipRect(m_editItem->getEditRect(), height()).toRect());
    relayout();
    update();
}

bool OVListView::removeItem(OVListItem* row)
{
    int64_t p, c;
    if (!indicesOf(row, &p, &c))
        return false;
    if (!m_isCurAdd && !ask(&OVListViewDelegateProtocol::OVListViewWillDelete, p, c, row))
        return false;
    takeOutOfList(row);
    return true;
}

// ---- sizing and painting ---------------------------------------------------

double OVListView::getViewShowHeight() const
{
    int64_t children = 0;
    for (const OVListItem* row : m_itemArray)
        children += row->getChildCount();
    return m_layout.contentHeight(getParentItemCount(), children);
}

double OVListView::getWindowShowHeight(const COVPointEx& point) const
{
    // Content of 400 with a limit of 300 and a point.y of 250 gives 250.
    return std::min({getViewShowHeight(), m_maxHeight, point.y});
}

void OVListView::resetViewFrame()
{
    if (!m_scorllView)
        return;
    const double h = getViewShowHeight();
    // Measured over the whole inside of the scroll view, bar included, so showing or hiding the
    // bar does not change the comparison. A new policy can resize the viewport and lead back here
    // through eventFilter(); the result is the same, so it settles.
    const QSize area = m_scorllView->contentsRect().size();
    if (h > area.height()) {
        m_scorllView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The bar's width is taken off so that it covers no row, and the height is rounded up so
        // that a fractional content height is not cut.
        resize(std::max(0, area.width() - m_scorllView->verticalScrollBar()->sizeHint().width()),
               int(std::ceil(h)));
    } else {
        m_scorllView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        resize(area);
    }
}

void OVListView::placeRow(OVListItem* row)
{
    // The flip uses the list's current height, so the list must have its new size before rows are
    // placed. The button follows because its place depends on the row's size.
    row->setGeometry(OVFlipRect(row->frame(), height()).toRect());
    row->restButtonPosition();
}

void OVListView::resetItemFrame()
{
    const std::vector<COVRectEx> frames = m_layout.frames(childCounts(), width(), height());
    const std::vector<OVListItem*> rows = rowsInOrder();
    for (size_t i = 0; i < rows.size() && i < frames.size(); ++i) {
        if (!rows[i])
            continue;
        // The lower-left frame is kept too: paintEvent() draws the lines from it and setEditItem()
        // places the edit field by it.
        rows[i]->setFrame(frames[i]);
        placeRow(rows[i]);
    }
}

void OVListView::relayout()
{
    resetViewFrame();
    // Needed although a size change already places the rows through resizeEvent(): a new row or
    // gap can leave the list's size as it was.
    resetItemFrame();
}

void OVListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    resetItemFrame();
}

void OVListView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_backgroundColor.isValid())
        painter.fillRect(rect(), m_backgroundColor);
    if (!m_hasLine || m_itemArray.isEmpty())
        return;
    std::vector<COVRectEx> frames;
    // A missing row still adds a frame, because lines() finds rows by their index.
    for (const OVListItem* row : rowsInOrder())
        frames.push_back(row ? row->frame() : COVRectEx());
    painter.setPen(QPen(OVColorOr(m_lineColor, OVBlackColor()), 1));
    const double H = height();
    for (const auto& s : OVListLayout::lines(childCounts(), frames))
        painter.drawLine(OVFlipPoint(s.from, H), OVFlipPoint(s.to, H));
}

void OVListView::mousePressEvent(QMouseEvent* event)
{
    // Beside the rows: nothing, and the selection stays.
    event->accept();
}

// ---- selection -------------------------------------------------------------

void OVListView::restartAddTimer()
{
    // Started by a selection and stopped when an edit begins. handleTimer() turns it into a new
    // row only if an add row is selected.
    m_time->start(250, true);
}

void OVListView::stopAddTimer()
{
    m_time->stop();
}

bool OVListView::setSelectItem(OVListItem* row)
{
    int64_t p, c;
    if (!indicesOf(row, &p, &c))
        return false;
    if (row->getType() == 1 ? !m_canChildSelect : !m_canParentSelect)
        return false;
    QPointer<OVListItem> guard(row);
    // Ending the edit can store a title, ask the delegate and select the edited row, so the row
    // wanted here may be gone or have new indices. The nested call to this method does not loop:
    // by then the field is hidden and m_editItem is cleared.
    endEdit();
    if (!guard || !indicesOf(row, &p, &c))
        return false; // the edit's end took the row away
    // Add rows are selected without a question, as is a new row while it is being added.
    if (!row->getISCustomItem() && !m_isCurAdd && !ask(&OVListViewDelegateProtocol::OVListViewWillSelect, p, c, row))
        return false;
    if (m_select && m_select != row)
        m_select->setSelect(false);
    row->setSelect(true);
    m_select = row;
    if (!m_isCurAdd)
        restartAddTimer();
    return true;
}

bool OVListView::setSelectWithParentItemIndex(int64_t p)
{
    OVListItem* row = getParentItemByIndex(p);
    if (!row)
        return false;
    // The answer tells whether the row exists; a selection refused by the flags or the delegate
    // still gives true.
    setSelectItem(row);
    return true;
}

bool OVListView::setSelectWithParentItemIndex(int64_t p, int64_t c)
{
    OVListItem* row = getChildItemByIndex(c, p);
    if (!row)
        return false;
    setSelectItem(row);
    return true;
}

int64_t OVListView::getSelectForParentItem() const
{
    int64_t p, c;
    // A selected child row gives its parent's index.
    return indicesOf(m_select, &p, &c) ? p : -1;
}

int64_t OVListView::getSelectForchildItem() const
{
    int64_t p, c;
    // -1 stands for a selected parent row as well as for no selection.
    return indicesOf(m_select, &p, &c) ? c : -1;
}

// ---- adding through add rows -----------------------------------------------

void OVListView::handleTimer()
{
    // Stopped first so that one selection leads to one round. An ordinary selected row ends here
    // without effect.
    stopAddTimer();
    OVListItem* selected = m_select;
    if (!selected || !selected->getISCustomItem())
        return;
    QPointer<OVListItem> addRow(selected);
    OVPerformOnMainThread(this, [this, addRow] {
        // The add row may have gone meanwhile.
        if (addRow && addRow->getISCustomItem() && isInList(addRow))
            customAdditem(addRow);
    });
}

bool OVListView::customAdditem(OVListItem* addRow)
{
    if (!addRow || !isInList(addRow))
        return false;
    const bool child = addRow->getType() == 1;
    // From here on addItem(), setSelectItem() and setEditItem() skip their questions to the
    // delegate. The flag outlives this method: it stays on while the row is being named, and
    // endEdit() clears it after the final question.
    m_isCurAdd = true;
    auto* row = new OVListItem(QStringLiteral("New item"), child ? m_defaultChildImage : m_defaultParentImage);
    row->setType(child ? 1 : 0);
    if (child)
        row->setParentItem(addRow->getParentItem());
    if (!addItem(row)) {
        delete row;
        m_isCurAdd = false;
        return false;
    }
    if (child ? m_canChildSelect : m_canParentSelect)
        setSelectItem(row);
    // The new row has to be named even where editing is switched off, so both permissions are on
    // for this one call and then restored.
    const bool parentEdit = m_canParentEdit, childEdit = m_canChildEdit;
    m_canParentEdit = m_canChildEdit = true;
    setEditItem(row);
    m_canParentEdit = parentEdit;
    m_canChildEdit = childEdit;
    update();
    return true;
}

bool OVListView::customAddChildItemForParentIndex(int64_t p)
{
    OVListItem* parent = getParentItemByIndex(p);
    if (!parent)
        return false;
    // Same course as customAdditem(), but started from a parent index, so no add row is needed; if
    // the parent has one, the new row goes in front of it.
    m_isCurAdd = true;
    auto* row = new OVListItem(QStringLiteral("New item"), m_defaultChildImage);
    row->setType(1);
    row->setParentItem(parent);
    if (!addItem(row)) {
        delete row;
        m_isCurAdd = false;
        return false;
    }
    if (m_canChildSelect)
        setSelectItem(row);
    const bool parentEdit = m_canParentEdit, childEdit = m_canChildEdit;
    m_canParentEdit = m_canChildEdit = true;
    setEditItem(row);
    m_canParentEdit = parentEdit;
    m_canChildEdit = childEdit;
    update();
    return true;
}

// ---- editing ---------------------------------------------------------------

bool OVListView::setEditItem(OVListItem* row)
{
    int64_t p, c;
    if (!row || row->getISCustomItem() || !indicesOf(row, &p, &c))
        return false;
    if (row->getType() == 1 ? !m_canChildEdit : !m_canParentEdit)
        return false;
    if (!m_isCurAdd && !ask(&OVListViewDelegateProtocol::OVListViewStartEdit, p, c, row))
        return false;
    // The edit rectangle leaves the row's image and delete button uncovered.
    m_textField->setGeometry(OVFlipRect(row->getEditRect(), height()).toRect());
    m_textField->setFont(row->getFont());
    m_editItem = row;
    m_textField->beginEditing(row->getTitle());
    stopAddTimer();
    return true;
}

bool OVListView::endEdit()
{
    // isHidden() looks at the field's own state, so an edit in a window that is not on screen
    // still counts as open.
    if (m_textField->isHidden() || !m_editItem)
        return false;
    OVListItem* row = m_editItem;
    int64_t p, c;
    if (!indicesOf(row, &p, &c))
        return false;
    // A refusal leaves the field open with its text.
    if (!m_isCurAdd && !ask(&OVListViewDelegateProtocol::OVListViewEndEdit, p, c, row))
        return false;
    // setTitle() may ask the delegate through itemChangeTitle(), and the row may be deleted there.
    // A refused title keeps the old one, and the edit still ends.
    QPointer<OVListItem> guard(row);
    row->setTitle(m_textField->text());
    m_textField->hide();
    if (!guard)
        return true;
    bool kept = true;
    // The question held back while adding, now with a last argument of 1. It comes after
    // setTitle(), so the delegate sees the final name, and the indices are looked up afresh.
    if (m_isCurAdd && indicesOf(row, &p, &c) &&
        !ask(&OVListViewDelegateProtocol::OVListViewWillAddItem, p, c, row, 1)) {
        kept = false;
        removeItem(row); // no delete question: the adding flag is still on
    }
    // Both are cleared before selecting, so setSelectItem() asks the delegate again, starts the
    // timer and finds no open edit.
    m_isCurAdd = false;
    m_editItem = nullptr;
    if (kept && guard && isInList(row))
        setSelectItem(row);
    return true;
}

bool OVListView::itemChangeTitle(const QString& title, OVListItem* row)
{
    if (!row)
        return false;
    // Naming a new row is not put as a change of title; endEdit() asks about the row as a whole
    // instead.
    if (m_isCurAdd && row == m_editItem)
        return true;
    int64_t p, c;
    if (!indicesOf(row, &p, &c))
        return false;
    return ask(&OVListViewDelegateProtocol::OVListViewWillChangeItemTitle, p, c, row, title);
}

bool OVListView::textShouldEndEditing()
{
    // endEdit() clears m_editItem and may remove the row, so the row is remembered here through a
    // weak pointer.
    QPointer<OVListItem> row = m_editItem;
    const bool ended = endEdit();
    if (ended && row && isInList(row))
        setSelectItem(row);
    return ended;
}

void OVListView::windowDidResignKey()
{
    // Losing the key state stores the typed title as a normal end of editing does, and the
    // delegate can still refuse.
    if (m_editItem)
        endEdit();
}

void OVListView::itemclickDelete(OVListItem* row)
{
    // Selecting the row ends its edit and stores the text, so if the deletion is then refused the
    // row keeps its new title. If the end of the edit already took the row out, removeItem() does
    // not find it and does nothing.
    if (row && row == m_editItem)
        setSelectItem(row);
    removeItem(row);
}
