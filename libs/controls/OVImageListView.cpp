/*
 * Shows a grid of thumbnails inside a scroll view that it creates itself, and turns mouse, keys
 * and drags into questions to a data source and a delegate. Selection belongs to the delegate: the
 * list asks for it while drawing and reports clicks, bands and key steps. Positions come from an
 * OVImageListLayout filled afresh with the current sizes and count; its y axis points up, so
 * points are converted on entry and rectangles flipped before painting. Changes request
 * relayout(), which sets scrollers and size. m_insetIndex, -1 for none, links drag moves, the
 * insert line and the drop.
 */
#include "OVImageListView.h"

#include <LVContrast.h>
#include <LVFocusRing.h>

#include "OVImageListDragData.h"
#include "OVImageListScrollView.h"
#include "OVImageListScroller.h"

#include <LVInforListView.h>
#include <OVUI/LVInlineEditField.h>
#include <OVUI/OVClock.h>
#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVMainThread.h>
#include <OVUI/OVUIColor.h>
#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIGeometry.h>

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

int ceilSize(double v)
{
    // The small allowance keeps rounding noise from adding a pixel: 683.0000001 gives 683, while
    // 683.2 gives 684.
    return int(std::ceil(v - 1e-6));
}

} // namespace

// The list starts without a parent; the one given goes to the scroll view, and setWidget() then
// makes the list the scroll view's child and property. Placing and hiding therefore go through the
// scroll view.
OVImageListView::OVImageListView(QWidget* parent)
    : QWidget(nullptr),
      m_backgroudColor(OVWhiteColor()),
      m_selectColor(OVDeviceRGB(163 / 255.0, 208 / 255.0, 246 / 255.0)),
      m_insertColor(OVDeviceRGB(0, 0, 1)),
      m_regionColor(OVDeviceRGB(0, 0, 1)),
      m_regionBorderColor(OVDeviceRGB(160 / 255.0, 160 / 255.0, 160 / 255.0)),
      m_defaultColor(OVDeviceRGB(16 / 255.0, 16 / 255.0, 16 / 255.0)),
      m_titleColor(OVBlackColor())
{
    m_titleFont = OVTextAttributes{OVFont(QStringLiteral("Helvetica Neue"), 14), m_titleColor};
    // Whole pixels keep every box on the pixel grid, so scrolling to an item shows it exactly.
    m_layout.itemStringHeight = std::ceil(OVSizeWithAttributes(QStringLiteral("At"), m_titleFont).height());

    m_scrollView = new OVImageListScrollView(parent);
    m_scrollView->setWidget(this);
    // The viewport can change size without the list doing so; eventFilter() turns that into a
    // layout request.
    m_scrollView->viewport()->installEventFilter(this);
    // One Tab stop, the list itself, with the ring; not the frame round it.
    m_scrollView->setFocusPolicy(Qt::NoFocus);

    // Runs the gap between a click on a selected item and its selection; mouseReleaseEvent()
    // starts it.
    m_time = new OVTimer(this);
    m_time->setCallback([this] { handleTimer(); });

    auto* edit = new LVInlineEditField(this);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFont(OVFont(QStringLiteral("Helvetica Neue"), 14));
    edit->resize(200, 50);
    edit->setReadOnly(true);
    // Return, Tab and focus loss report the title; Escape closes and reports nothing.
    edit->setOnEndEditing([this] {
        // Closing resets the index before it hides the field, so a focus loss caused by hiding
        // ends here and does not report the title a second time.
        if (m_editItemIndex < 0)
            return true;
        // A press in the list moved the focus here: the press ends the edit itself.
        if (!m_edit->hasFocus() && QApplication::focusWidget() == this)
            return false;
        if (m_edit->endedByEscape()) {
            cancelEdit();
            return true;
        }
        return showEdit(false);
    });
    m_edit = edit;

    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    LVShowFocusRing(this);
    setNeedsLayout();
}

// When the scroll view is being deleted it deletes the list from its own destructor with going()
// set; the list must then leave the view alone instead of scheduling its deletion.
OVImageListView::~OVImageListView()
{
    m_time->stop();
    // A list deleted on its own takes its scroll view along; deferred, as the
    // list may be deleted from within the view's own event handling.
    if (m_scrollView && !m_scrollView->going())
        m_scrollView->deleteLater();
}

// ---- data source, delegate, settings ----------------------------------------

void OVImageListView::setDataSource(OVImageListView_DataSource* dataSource)
{
    // Null is allowed and makes count() 0. The request below also fits the size to the new number
    // of items.
    m_dateSource = dataSource;
    setNeedsDisplay(true);
}

void OVImageListView::setDelegate(OVImageListView_Delegate* delegate)
{
    m_delegate = delegate;
}

QWidget* OVImageListView::getScrollView() const
{
    return m_scrollView;
}

void OVImageListView::setListBorderType(uint64_t borderType)
{
    // Numbers other than 0, 1 and 3 give the styled sunken panel. The frame's width changes the
    // area left for the items, hence the layout request.
    switch (borderType) {
    case 0: m_scrollView->setFrameStyle(QFrame::NoFrame); break;
    case 1: m_scrollView->setFrameStyle(QFrame::Box | QFrame::Plain); break;
    case 3: m_scrollView->setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    default: m_scrollView->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken); break;
    }
    setNeedsLayout();
}

void OVImageListView::setImageListViewFrame(const QRect& frame)
{
    // The rectangle is in the coordinates of the scroll view's parent; the list's own size follows
    // from relayout().
    m_scrollView->setGeometry(frame);
    setNeedsLayout();
}

void OVImageListView::setHidden(bool hidden)
{
    // Both are set: a child hidden on its own stays hidden when its parent is shown again.
    m_scrollView->setHidden(hidden);
    QWidget::setHidden(hidden);
}

void OVImageListView::setNeedsDisplay(bool)
{
    // The argument is ignored, so false repaints as well. The layout request covers an item count
    // that changed along with the contents.
    update();
    setNeedsLayout();
}

void OVImageListView::setListType(int type)
{
    // Stored only; call setNeedsDisplay() afterwards to redraw and resize.
    m_layout.type = type;
}

void OVImageListView::setHasTitle(bool hasTitle)
{
    m_layout.hasTitle = hasTitle;
}

void OVImageListView::setShowImageSize(const COVSizeEx& size)
{
    m_layout.showImageSize = size;
    setNeedsDisplay(true);
}

void OVImageListView::setBackgroundColor(const QColor& colour)
{
    // An invalid colour is ignored and the former one stays. The setter requests no repaint.
    if (colour.isValid())
        m_backgroudColor = colour;
}

void OVImageListView::setTitColor(const QColor& colour)
{
    if (colour.isValid())
        m_titleColor = colour;
}

void OVImageListView::setDrawDefaultColor(const QColor& colour)
{
    if (colour.isValid())
        m_defaultColor = colour;
}

void OVImageListView::setScrollerColor(const QColor& colour)
{
    // Unlike the item colours, an invalid colour is passed on; for the scroll view's background
    // that means none is painted.
    m_scrollerColor = colour;
    m_scrollView->horizontalScroller()->setScrollerColor(colour);
    m_scrollView->verticalScroller()->setScrollerColor(colour);
    m_scrollView->setBackColor(colour);
}

// This setter and those below it store magnitudes. pointNeedMoveScroll() supplies the sign of a
// scroll step, so a negative velocity would otherwise reverse the direction.
void OVImageListView::setInsertWidth(double w) { m_insertLineWidth = std::abs(w); }
void OVImageListView::setRegionBorderWidth(double w) { m_regionBorderWidth = std::abs(w); }
void OVImageListView::setScrollVelocity(double v) { m_scrollVelocity = std::abs(v); }
void OVImageListView::setScrollMoveEventWidth(double w) { m_scrollMoveEventWidth = std::abs(w); }
void OVImageListView::setClickAndDoubleClickSpaceTime(int64_t ms) { m_clickAndDoubleClickSpaceTime = std::abs(ms); }

QSize OVImageListView::sizeHint() const
{
    return QSize(400, 300);
}

// ---- geometry ---------------------------------------------------------------

int64_t OVImageListView::count() const
{
    // A missing source or a negative answer counts as an empty list, so the layout does not have
    // to deal with negative counts.
    if (!m_dateSource)
        return 0;
    return std::max<int64_t>(0, m_dateSource->OVILV_DataSource_SourceCount(const_cast<OVImageListView*>(this)));
}

OVImageListLayout OVImageListView::currentLayout() const
{
    // A snapshot of the settings with the live sizes. Content is the viewport, already without
    // scrollers; bounds is the list's present size. After the item count changes, positions still
    // follow the old size until relayout() has run.
    OVImageListLayout L = m_layout;
    const QSize v = m_scrollView->viewport()->size();
    L.content = COVSizeEx(v.width(), v.height());
    L.bounds = COVSizeEx(width(), height());
    L.count = count();
    return L;
}

// The calls here build a new snapshot each time, which asks the data source for its count again;
// in a loop, take one currentLayout() and use that.
int64_t OVImageListView::getOneUnitItemCount() const { return currentLayout().oneUnitItemCount(); }
int64_t OVImageListView::getUnitCountByItemCount(int64_t n) const { return currentLayout().unitCount(n); }
COVPointEx OVImageListView::getItemPoint(int64_t index) const { return currentLayout().itemPoint(index); }
COVRectEx OVImageListView::getItemRect(int64_t index) const { return currentLayout().itemRect(index); }
COVRectEx OVImageListView::getItemTitleEditRect(int64_t index) const { return currentLayout().titleEditRect(index); }
double OVImageListView::getStandLength() const { return currentLayout().standLength(); }
int OVImageListView::itemIsShow(int64_t index) const { return currentLayout().itemIsShow(index, getCurShowRect()); }

int64_t OVImageListView::getItemIndexByPoint(const COVPointEx& p) const
{
    if (!m_dateSource)
        return -1;
    return currentLayout().indexAtPoint(p);
}

int64_t OVImageListView::getItemIndexForClickTitle(const COVPointEx& p) const
{
    if (!m_dateSource)
        return -1;
    return currentLayout().indexForClickTitle(p);
}

COVSizeEx OVImageListView::getZoomImageSize(const QImage& picture) const
{
    // The stored settings are enough, since the fitted size depends on the picture box alone and
    // not on the live sizes.
    return m_layout.zoomImageSize(COVSizeEx(picture.width(), picture.height()));
}

COVRectEx OVImageListView::getZoomImageRect(const QImage& picture, int64_t index) const
{
    return currentLayout().zoomImageRect(COVSizeEx(picture.width(), picture.height()), index);
}

COVPointEx OVImageListView::toListPoint(const QPointF& qtPoint) const
{
    // Qt's y runs down from the top, the layout's up from the bottom. The conversion uses the
    // present height, so a stored point is valid only until the list is resized.
    return OVUnflipPoint(qtPoint, height());
}

COVPointEx OVImageListView::scrollOrigin() const
{
    // Lower-left corner of the visible part. Scroll bars count from the top: with a height of 503
    // and a viewport of 300, value 0 shows the topmost 300, so the origin's y is 203.
    return OVScrollOriginFromValues(m_scrollView->horizontalScrollBar()->value(),
                                    m_scrollView->verticalScrollBar()->value(), height(),
                                    m_scrollView->viewport()->height());
}

void OVImageListView::setScrollOrigin(const COVPointEx& origin)
{
    // The inverse of scrollOrigin(); the scroll bars themselves limit values outside their range.
    const QPoint values = OVScrollValuesForOrigin(origin, height(), m_scrollView->viewport()->height());
    m_scrollView->horizontalScrollBar()->setValue(values.x());
    m_scrollView->verticalScrollBar()->setValue(values.y());
}

COVRectEx OVImageListView::getCurShowRect() const
{
    const COVPointEx o = scrollOrigin();
    const QSize v = m_scrollView->viewport()->size();
    return COVRectEx(o.x, o.y, v.width(), v.height());
}

int64_t OVImageListView::getInsetIndexAtPoint(const QPointF& qtPoint) const
{
    // The result is -1 outside the visible area, which the callers store as "no insert line", and
    // 0 when there is no data source.
    return currentLayout().insertIndexAtPoint(toListPoint(qtPoint), getCurShowRect(), m_dateSource != nullptr);
}

// ---- layout -------------------------------------------------------------------

void OVImageListView::setNeedsLayout()
{
    // One pending request stands for any number of calls. The flag is tested again when the call
    // runs, because a direct relayout() in the meantime has already done the work.
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    OVPerformOnMainThread(this, [this] {
        if (m_layoutPending)
            relayout();
    });
}

void OVImageListView::relayout()
{
    // Cleared before the work, so that a request raised during it, such as by the viewport
    // changing size below, leads to another pass and is not dropped.
    m_layoutPending = false;
    OVImageListLayout L = m_layout;
    L.count = count();
    // The area inside the frame, as if there were no scrollers; resolveFrame() takes off their
    // thickness itself.
    const QSize full = m_scrollView->contentsRect().size();
    const double bar = m_scrollView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                          m_scrollView->verticalScrollBar());
    const OVImageListLayout::Frame f = L.resolveFrame(COVSizeEx(full.width(), full.height()), bar);
    const auto policy = [](bool on) { return on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; };
    // A changed policy can resize the viewport, which asks for another layout through
    // eventFilter(). Setting it only when it differs lets those passes come to an end.
    // needShowPoint() and moveScroll() read the policy to learn whether a scroller exists.
    if (m_scrollView->horizontalScrollBarPolicy() != policy(f.horizontalScroller))
        m_scrollView->setHorizontalScrollBarPolicy(policy(f.horizontalScroller));
    if (m_scrollView->verticalScrollBarPolicy() != policy(f.verticalScroller))
        m_scrollView->setVerticalScrollBarPolicy(policy(f.verticalScroller));
    const QSize target(ceilSize(f.size.w), ceilSize(f.size.h));
    if (size() != target) {
        // The top edge of the visible area keeps its place in the document.
        const int top = m_scrollView->verticalScrollBar()->value();
        resize(target);
        m_scrollView->verticalScrollBar()->setValue(top);
    }
}

void OVImageListView::moveScrollToHead()
{
    // The layout is brought up to date first, so the scroll bars have the range of the present
    // items.
    relayout();
    m_scrollView->horizontalScrollBar()->setValue(0);
    m_scrollView->verticalScrollBar()->setValue(0);
}

void OVImageListView::moveScrollToShowItem(int64_t index, int showType)
{
    relayout();
    // Type 0 chooses the edge: an item further along the list is brought to the far edge (2), one
    // before the visible part to the near edge (1), and one already shown moves nothing. Types
    // other than 0, 1 and 2 are ignored.
    if (showType == 0) {
        const int shown = itemIsShow(index);
        if (shown == 0)
            return;
        showType = shown == -1 ? 2 : 1;
    }
    if (showType != 1 && showType != 2)
        return;
    setScrollOrigin(currentLayout().showItemOrigin(index, showType));
}

bool OVImageListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scrollView->viewport() && event->type() == QEvent::Resize) {
        // Requested, not done here, since relayout() may resize the viewport again. The event goes
        // on to the base class.
        setNeedsLayout();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- drawing --------------------------------------------------------------------

bool OVImageListView::isSelected(int64_t index) const
{
    // A negative index is answered here without asking the delegate; draggedImageMovedTo() relies
    // on this for -1 and for the neighbour before item 0. A delegate that gives no answer counts
    // as not selected.
    if (index < 0 || !m_delegate)
        return false;
    return m_delegate->OVILV_Delegate_IsSelectItem(index, const_cast<OVImageListView*>(this)).value_or(false);
}

void OVImageListView::paintEvent(QPaintEvent*)
{
    // The size follows the items, but never from inside a paint.
    {
        // The same reckoning as in relayout(), used only for a comparison. It catches settings
        // stored without a repaint request and a data source whose count changed unannounced.
        OVImageListLayout L = m_layout;
        L.count = count();
        const QSize full = m_scrollView->contentsRect().size();
        const double bar = m_scrollView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                              m_scrollView->verticalScrollBar());
        const auto f = L.resolveFrame(COVSizeEx(full.width(), full.height()), bar);
        if (QSize(ceilSize(f.size.w), ceilSize(f.size.h)) != size())
            setNeedsLayout();
    }
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroudColor);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    drawItems(painter);
    // Drawn last so that the band's outline lies over the items.
    drawRegion(painter);
}

bool OVImageListView::drawItems(QPainter& painter)
{
    if (!m_dateSource)
        return false;
    const OVImageListLayout L = currentLayout();
    m_insertLineType = L.insertLineType();
    const OVImageListLayout::Range range = L.rangeInRect(getCurShowRect());
    const int64_t n = L.oneUnitItemCount();
    // Indexes rise through both loops, so the first one past the end means no further item follows
    // and drawing can stop altogether.
    for (int64_t u = range.firstUnit; u <= range.lastUnit; ++u) {
        for (int64_t p = range.firstPos; p <= range.lastPos; ++p) {
            const int64_t index = u * n + p;
            if (index >= L.count)
                return true;
            drawItem(painter, index);
        }
    }
    return true;
}

void OVImageListView::drawItem(QPainter& painter, int64_t index)
{
    // Painted from back to front: fill, picture background, picture, title, insert line. The data
    // source must be set, which drawItems() has checked.
    const OVImageListLayout L = currentLayout();
    const double Dh = height();
    const COVRectEx box = L.itemRect(index);

    // A selected item without a valid selection colour gets no fill at all; the default fill is
    // for unselected items.
    if (isSelected(index)) {
        if (m_selectColor.isValid())
            painter.fillRect(OVFlipRect(box, Dh), m_selectColor);
    } else if (m_isDrawDefaultItemColor && m_defaultColor.isValid()) {
        painter.fillRect(OVFlipRect(box, Dh), m_defaultColor);
    }

    // This covers the whole picture box, so it shows beside a picture of another shape and where
    // there is no picture.
    if (m_itemBkColor.isValid())
        painter.fillRect(OVFlipRect(L.pictureBox(index), Dh), m_itemBkColor);
    const QImage picture = m_dateSource->OVILV_DataSource_SourceImageAtIndex(index, this);
    if (!picture.isNull()) {
        if (const auto r = L.drawnImageRect(COVSizeEx(picture.width(), picture.height()), index, m_drawImageMode))
            painter.drawImage(OVFlipRect(*r, Dh), picture);
    }

    drawItemTitle(painter, index, COVPointEx(box.x, box.y));
    drawInsertLine(painter, index);
}

void OVImageListView::drawItemTitle(QPainter& painter, int64_t index, const COVPointEx& origin)
{
    // The item being edited draws no title, as the edit field lies over that place.
    if (!m_layout.hasTitle || !m_dateSource || index == m_editItemIndex)
        return;
    const std::optional<QString> title = m_dateSource->OVILV_DataSource_SourceTitleAtIndex(index, this);
    if (!title)
        return;
    const double b = m_layout.itemBorderSpace;
    const double available = m_layout.itemSize().w - 2 * b;
    const auto measure = [this](const QString& s) { return OVSizeWithAttributes(s, m_titleFont).width(); };
    double x = origin.x + b;
    QString shown = *title;
    const double width = measure(shown);
    // A title that fits is centred: 90 wide in 150 starts 30 further right. A longer one is cut to
    // the available width and starts at the left inset.
    if (width <= available)
        x += (available - width) / 2;
    else
        shown = LVInforListView::cutStringToWidth(shown, available, measure);

    // The title keeps its hue but must read on the selection's fill.
    const bool selected = isSelected(index);
    const QColor wanted = m_itemSelectTitleColor.isValid() && selected ? m_itemSelectTitleColor : m_titleColor;
    // The colour is written into the shared attributes before each title is drawn, so the colour
    // of one item does not carry over to the next.
    m_titleFont.color = selected && m_selectColor.isValid() && wanted.isValid()
                            ? readableOn(wanted, m_selectColor, kItemTextContrast)
                            : wanted;
    const COVRectEx line(x, origin.y + b, available, m_layout.itemStringHeight);
    OVDrawString(&painter, shown, OVFlipRect(line, height()).topLeft(), m_titleFont);
}

void OVImageListView::drawInsertLine(QPainter& painter, int64_t index)
{
    if (m_insetIndex == -1)
        return;
    // Drawn items are asked in turn, and only the two beside the insert place get a rectangle.
    // Within a unit both paint the same line.
    const auto r = currentLayout().insertLineRect(index, m_insetIndex, m_insertLineWidth);
    if (!r || !m_insertColor.isValid())
        return;
    const QRectF q = OVFlipRect(*r, height());
    // Style 1 is a rounded bar and style 0 a plain one; other styles paint nothing.
    if (m_insetLineStyle == 1) {
        QPainterPath path;
        path.addRoundedRect(q, 10, 10);
        painter.fillPath(path, m_insertColor);
    } else if (m_insetLineStyle == 0) {
        painter.fillRect(q, m_insertColor);
    }
}

void OVImageListView::drawRegion(QPainter& painter)
{
    if (!m_canRegion || !m_regionDragMark || !m_regionBorderColor.isValid())
        return;
    QPen pen(m_regionBorderColor, m_regionBorderWidth);
    // Qt measures dashes in pen widths, so 5 is divided by the width to get dashes of 5 points: a
    // width of 2 gives 2.5 units. The lower limit prevents a division by zero.
    pen.setDashPattern({5 / std::max(0.01, m_regionBorderWidth), 5 / std::max(0.01, m_regionBorderWidth)});
    pen.setDashOffset(0);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(OVFlipRect(m_regionRect, height()));
    painter.restore();
}

bool OVImageListView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        std::optional<QString> tip;
        // The position is looked up at the moment of the request, so no tip areas have to be kept
        // in step with scrolling or the item count. An empty or absent tip hides one still on
        // screen.
        const int64_t index = getItemIndexByPoint(toListPoint(help->pos()));
        if (index >= 0 && m_dateSource)
            tip = m_dateSource->OVILV_DataSource_SourceToolTipsAtIndex(index, this);
        if (tip && !tip->isEmpty())
            QToolTip::showText(help->globalPos(), *tip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---- mouse and keys -------------------------------------------------------------

void OVImageListView::mousePressEvent(QMouseEvent* event) { mouseDown(event, OVClickCount(event)); }
// Qt sends a double click in place of the second press, so both handlers lead to mouseDown() and
// the click count tells them apart.
void OVImageListView::mouseDoubleClickEvent(QMouseEvent* event) { mouseDown(event, OVClickCount(event)); }

void OVImageListView::mouseDown(QMouseEvent* event, int clickCount)
{
    m_modifierFlags = OVModifierFlags(event->modifiers());
    const COVPointEx p = toListPoint(event->position());
    const int64_t index = getItemIndexByPoint(p);
    // m_downMark makes the next move the start of a drag or band; m_mouseDownMark lets a release
    // count as a click. A move that gets as far as starting either one clears both, so the release
    // after it selects nothing.
    m_downMark = true;
    if (clickCount == 1)
        m_mouseDownMark = true;

    bool editing = false;
    if (clickCount == 2 && index >= 0) {
        // A double click in an editable title asks to edit and does not reach the delegate's
        // double-click call, even when editing is declined. Elsewhere on the item, or with titles
        // or editing off, it is reported as a double click.
        if (OVPointInRect(p, getItemTitleEditRect(index)) && m_layout.hasTitle && m_canEditTile) {
            if (m_delegate && m_delegate->OVILV_Delegate_WillEditItemTitle(index, this).value_or(false)) {
                // Set before showEdit(), which takes a negative index to mean that there is
                // nothing to edit.
                m_editItemIndex = index;
                editing = showEdit(true);
            }
        } else if (m_delegate) {
            // Only a double click that meets a pending deferred selection may
            // block it; once the click timer has fired there is nothing to
            // block, and a mark left then would keep every later click dead.
            const bool pending = m_needMarkDoubleClick && m_willSelect >= 0 && m_time->isActive();
            const bool before = m_isDoubleClick;
            // Marked before the delegate is called: should the delegate run an event loop of its
            // own, the click timer can fire within the call and must already find the selection
            // blocked. If the double click is not taken, the former mark returns.
            if (pending)
                m_isDoubleClick = true;
            if (!m_delegate->OVILV_Delegate_DoubleClick(index, this))
                m_isDoubleClick = before;
        }
    }
    // A press that did not open an edit finishes the open one and reports its title. The delegate
    // may refuse the title, and the field then stays open.
    if (m_edit->isVisible() && !editing)
        showEdit(false);
    m_insetIndex = -1;
}

void OVImageListView::mouseReleaseEvent(QMouseEvent* event)
{
    m_modifierFlags = OVModifierFlags(event->modifiers());
    const int64_t index = getItemIndexByPoint(toListPoint(event->position()));
    // A release outside the boxes, gaps and margins included, is a click on blank space, which the
    // delegate may answer by clearing its selection; a repaint follows if it says so.
    if (index < 0) {
        if (m_delegate && m_mouseDownMark && m_delegate->OVILV_Delegate_ClickBlank(this).value_or(false))
            update();
    } else if (m_delegate && !m_isDoubleClick && m_mouseDownMark) {
        // Without an answer about the selection nothing is selected. An unselected item, or a
        // click with Shift or Command, is handled at once further down.
        if (const std::optional<bool> selected = m_delegate->OVILV_Delegate_IsSelectItem(index, this)) {
            if (*selected && !(m_modifierFlags & (OVShiftKeyMask | OVCommandKeyMask))) {
                // A click on a selected item waits for the click gap, so that a
                // double click on one of several selected items keeps them all.
                m_needMarkDoubleClick = true;
                // Restarted so that the gap counts from the latest release; the new index replaces
                // one still waiting.
                m_time->stop();
                m_willSelect = index;
                m_time->start(int(m_clickAndDoubleClickSpaceTime), false);
            } else {
                // Nothing is waiting after an immediate selection, so a double click that follows
                // has nothing to block.
                m_needMarkDoubleClick = false;
                notificationSelect(index);
            }
        }
    }
    if (m_canRegion) {
        m_regionDragMark = false;
        update();
        // (-1, -1) means that no band has been started; mouseMoveEvent() tests for it.
        m_regionStartPoint = COVPointEx(-1, -1);
    }
}

bool OVImageListView::clickTimerPending() const
{
    return m_time->isActive();
}

void OVImageListView::handleTimer()
{
    // Deferral happens only without Shift or Command: a plain single selection.
    m_modifierFlags = 0;
    // The state is copied and cleared before the delegate is told, so a click handled during that
    // call starts afresh. Clearing the double-click mark makes it block one selection only.
    const int64_t index = m_willSelect;
    const bool blocked = m_isDoubleClick;
    m_isDoubleClick = false;
    m_willSelect = -1;
    m_time->stop();
    // The items may have changed during the gap.
    if (!blocked && index >= 0 && index < count())
        notificationSelect(index);
}

void OVImageListView::notificationSelect(int64_t index)
{
    if (!m_delegate)
        return;
    // Command adds, Shift extends a range, neither selects a single item; with both held Command
    // wins. m_startSelect is the anchor for ranges, -1 for none.
    if (m_modifierFlags & OVCommandKeyMask) {
        // Asked before the add call, which may change the answer. The anchor moves only to an item
        // that was unselected before, so a Command click on a selected one leaves it where it was.
        const bool wasUnselected = m_delegate->OVILV_Delegate_IsSelectItem(index, this) == std::optional<bool>(false);
        if (m_delegate->OVILV_Delegate_AddSelectItem(index, this).value_or(false)) {
            update();
            if (wasUnselected)
                m_startSelect = index;
        }
    } else if (m_modifierFlags & OVShiftKeyMask) {
        // Without an anchor the range is the clicked item alone. With anchor 5, a Shift click on 2
        // asks for 2 to 5, and a later one on 8 asks for 5 to 8, because the anchor stays.
        const int64_t anchor = m_startSelect == -1 ? index : m_startSelect;
        const std::optional<bool> r =
            m_delegate->OVILV_Delegate_SelectRangeItem(std::min(anchor, index), std::max(anchor, index), this);
        if (r)
            m_startSelect = anchor;
        if (r.value_or(false))
            update();
    } else if (m_delegate->OVILV_Delegate_SingleSelectItem(index, this).value_or(false)) {
        update();
        m_startSelect = index;
    }
}

void OVImageListView::keyPressEvent(QKeyEvent* event)
{
    if (!m_delegate) {
        event->accept(); // swallowed, as the old control did
        return;
    }
    m_modifierFlags = OVModifierFlags(event);
    bool consumed = false;
    const bool command = m_modifierFlags & OVCommandKeyMask;
    const bool shift = m_modifierFlags & OVShiftKeyMask;
    // Command with A selects everything, but not with Shift held. When the delegate accepts, the
    // range anchor is forgotten, since no one item was clicked last; deleting does the same.
    if (event->key() == Qt::Key_A && command && !shift) {
        if (m_delegate->OVILV_Delegate_SelectAllItem(this).value_or(false)) {
            update();
            m_startSelect = -1;
            consumed = true;
        }
    } else if (OVIsDeleteKey(event)) {
        if (m_delegate->OVILV_Delegate_DeleteKeyDown(this).value_or(false)) {
            update();
            m_startSelect = -1;
            consumed = true;
        }
    }
    // Tried only for a key not already used above, and only when arrow keys are switched on.
    if (!consumed && m_acceptKeyBoardForDirection)
        consumed = directionKey(OVKeyCharacter(event));
    m_insetIndex = -1;
    // A key that was not used goes to the base class, which ignores it, so the parent gets its
    // turn.
    if (consumed)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool OVImageListView::directionKey(char32_t key)
{
    if (!m_delegate)
        return false;
    // The step is relative and not limited to the list: in rows of 4, down gives 4 even in the
    // last row. The delegate holds the selection and decides where the move ends.
    const int64_t step = currentLayout().directionStep(key);
    if (step == 0)
        return false;
    if (!m_delegate->OVILV_Delegate_DirectionKeyDownToMoveSelect(step, this).value_or(false))
        return false;
    update();
    m_startSelect = -1;
    return true;
}

void OVImageListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_modifierFlags = OVModifierFlags(event->modifiers());
    // Asked on each move with the left button down; a refusal stops item drags and bands alike.
    if (!m_dateSource || !m_delegate || !m_delegate->OVILV_Delegate_WillDragOut(this).value_or(false))
        return;
    const COVPointEx p = toListPoint(event->position());
    const int64_t index = getItemIndexByPoint(p);
    // Only the first move after a press can pick up an item. If that move is over blank space a
    // band begins, and later moves across items go on extending it.
    if (index >= 0 && m_downMark) {
        // Cleared before the drag starts, because the call returns only when the whole drag is
        // over and other events are handled meanwhile.
        m_mouseDownMark = m_downMark = false;
        startDragFromEvent(index, event->position());
    } else if (m_canRegion) {
        // The first move fixes the band's starting corner; later moves change only the opposite
        // one.
        if (m_downMark)
            m_regionStartPoint = p;
        if (m_regionStartPoint.x >= 0 || m_regionStartPoint.y >= 0) {
            m_regionRect = OVImageListLayout::bandRect(m_regionStartPoint, p);
            m_regionDragMark = true;
            // Both corners are in document coordinates, so scrolling here leaves the starting
            // corner over the same item. It comes before the selection is reported and the band is
            // painted.
            needShowPoint(p);
            notificationRegionItem();
            update();
        }
    }
    m_mouseDownMark = m_downMark = false;
}

void OVImageListView::notificationRegionItem()
{
    if (!m_delegate)
        return;
    // The complete set under the band goes out at each move, an empty one too, so the delegate can
    // replace its selection and items left by the band drop out.
    const std::vector<int64_t> items = currentLayout().itemsInBand(m_regionRect);
    m_delegate->OVILV_Delegate_SelectRegion(QList<int64_t>(items.begin(), items.end()), this);
}

void OVImageListView::needShowPoint(const COVPointEx& p)
{
    const COVRectEx R = getCurShowRect();
    if (OVPointInRect(p, R))
        return;
    COVPointEx origin(R.x, R.y);
    // Moves just far enough to bring the point to the edge: with a visible part from y 100 to 400,
    // a point at 420 shifts the origin to 120. Without a scroller in a direction nothing moves
    // that way.
    if (m_scrollView->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) {
        if (p.y < R.y)
            origin.y -= R.y - p.y;
        else if (p.y > R.y + R.h)
            origin.y += p.y - (R.y + R.h);
        origin.y = std::clamp(origin.y, 0.0, std::max(0.0, height() - R.h));
    }
    if (m_scrollView->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) {
        if (p.x < R.x)
            origin.x -= R.x - p.x;
        else if (p.x > R.x + R.w)
            origin.x += p.x - (R.x + R.w);
        origin.x = std::clamp(origin.x, 0.0, std::max(0.0, width() - R.w));
    }
    setScrollOrigin(origin);
}

// ---- title editing ----------------------------------------------------------------

bool OVImageListView::showEdit(bool show)
{
    // Shared ending for an accepted edit and for one that may not start. The index is cleared
    // first, which makes the field's end-of-editing callback do nothing when hiding takes its
    // focus.
    const auto close = [this] {
        m_editItemIndex = -1;
        m_edit->setReadOnly(true);
        // Read before hiding, which takes the focus away. The list takes the focus back only if
        // the field had it, so focus moved elsewhere by the user stays there.
        const bool hadFocus = m_edit->hasFocus();
        m_edit->hide();
        if (hadFocus)
            setFocus(Qt::OtherFocusReason);
        update();
        return true;
    };
    if (show) {
        if (m_editItemIndex < 0 || !m_layout.hasTitle || !m_canEditTile)
            return close();
        // The field is given whole pixels that enclose the title strip. Its place is not adjusted
        // afterwards by this method.
        const QRectF r = OVFlipRect(getItemTitleEditRect(m_editItemIndex), height());
        m_edit->setGeometry(r.toAlignedRect());
        std::optional<QString> title;
        if (m_dateSource)
            title = m_dateSource->OVILV_DataSource_SourceTitleAtIndex(m_editItemIndex, this);
        m_edit->setReadOnly(false);
        // Without a data source or a title, editing starts with an empty text.
        m_edit->beginEditing(title.value_or(QString()));
        update();
        return true;
    }
    if (m_delegate && m_editItemIndex >= 0) {
        const std::optional<bool> r = m_delegate->OVILV_Delegate_EditedItemTitle(m_editItemIndex, m_edit->text(), this);
        // Only an explicit false refuses the title: the field then stays open with the focus, and
        // false tells the caller so. No answer closes the edit like a yes.
        if (r && !*r) {
            m_edit->setReadOnly(false);
            m_edit->show();
            m_edit->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return close();
}

void OVImageListView::cancelEdit()
{
    // Ends the edit without telling the delegate. The index is cleared before hiding for the same
    // reason as in showEdit(), and here the focus goes to the list unconditionally.
    m_editItemIndex = -1;
    m_edit->setReadOnly(true);
    m_edit->hide();
    setFocus(Qt::OtherFocusReason);
    update();
}

// ---- drop types ---------------------------------------------------------------------

void OVImageListView::addSupportDragInTypes(const QStringList& types, int dragType)
{
    // Kind 0 holds file name extensions without the dot, as draggingUpdated() compares them with a
    // file's suffix; other kinds go to the custom types. A type already in the list is not added
    // again.
    QStringList& list = dragType == 0 ? m_supportDragInFilesType : m_supportDragInCustomType;
    for (const QString& t : types)
        if (!list.contains(t))
            list << t;
}

void OVImageListView::addSupportDragInType(const QString& type, int dragType)
{
    addSupportDragInTypes(QStringList{type}, dragType);
}

void OVImageListView::clearSupportDragInType()
{
    m_supportDragInFilesType.clear();
    m_supportDragInCustomType.clear();
}

bool OVImageListView::matchesCustomType(const QMimeData* mime, QString* matched) const
{
    // Only drag data made in this process counts: a drag from elsewhere that
    // merely names one of our types is never read.
    const OVImageListDragData* own = OVImageListDragData::fromMimeData(mime);
    for (const QString& t : m_supportDragInCustomType) {
        // Two carriers are tried: shared resource data and the list's own drag data. The first
        // match in the order of registration is reported.
        if (OVDragResourceData::fromMimeData(mime, t) || (own && own->hasFormat(t))) {
            if (matched)
                *matched = t;
            return true;
        }
    }
    return false;
}

QStringList OVImageListView::filePaths(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    // URLs that are not local files are left out, so a drag of web links alone yields an empty
    // list and counts as having no files.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

QRect OVImageListView::dragOutKeepArea() const
{
    // In global coordinates. A negative width means that no area was set, and the window with its
    // frame is used. Leaving the area is what can turn a drag into a removal.
    if (m_dragOutRemoveRect.width() >= 0)
        return m_dragOutRemoveRect;
    return window()->frameGeometry();
}

// ---- drop destination -------------------------------------------------------------

int OVImageListView::draggingUpdated(const QMimeData* mime, const QPointF& qtPoint)
{
    // Returns 1 when a drop here would be taken and 0 otherwise. Both the enter and the move
    // events come through here.
    if (!m_delegate || !mime || !m_delegate->OVILV_Delegate_WillDragIn(this).value_or(false))
        return 0;
    const bool custom = matchesCustomType(mime);
    const QStringList paths = filePaths(mime);
    // Without files the custom types alone decide. With files the delegate is asked as well.
    if (paths.isEmpty()) {
        if (!custom)
            return 0;
    } else {
        bool fileMatch = false;
        for (const QString& path : paths) {
            // Only the last extension counts, compared without regard to case: "a.tar.gz" is
            // tested as "gz". One matching file is enough for the whole drag, and files without an
            // extension do not help.
            const QString ext = QFileInfo(path).suffix();
            if (ext.isEmpty())
                continue;
            for (const QString& accepted : m_supportDragInFilesType)
                fileMatch = fileMatch || ext.compare(accepted, Qt::CaseInsensitive) == 0;
        }
        const bool match = fileMatch || custom;
        const std::optional<int64_t> verdict =
            m_delegate->OVILV_Delegate_WillDragInDragType(m_insetIndex, 0, paths, nullptr, QString(), this);
        // The type match is the default; the delegate overrules it with 1 to accept or -1 to
        // refuse. Another value, or no answer, leaves it as it is.
        bool accept = match;
        if (verdict && *verdict == 1)
            accept = true;
        else if (verdict && *verdict == -1)
            accept = false;
        if (!accept)
            return 0;
    }
    if (!m_isDragInShowInsertLine)
        return 1;
    // Kept for the drop: performDragOperation() uses this index and does not look at the drop
    // point again.
    m_insetIndex = getInsetIndexAtPoint(qtPoint);
    update();
    pointNeedMoveScroll(toListPoint(qtPoint));
    return 1;
}

bool OVImageListView::performDragOperation(const QMimeData* mime)
{
    // Taken over and cleared first, so that no way out of the method leaves an insert line behind.
    const int64_t index = m_insetIndex;
    m_insetIndex = -1;
    if (!mime || !m_delegate || index == -1)
        return false;
    bool any = false;
    const OVImageListDragData* own = OVImageListDragData::fromMimeData(mime);
    // Each custom type present is delivered by a call of its own with kind 1, and the files follow
    // with kind 0 and their paths. The drop succeeds if one call accepts; a call without an answer
    // ends it as failed.
    for (const QString& t : m_supportDragInCustomType) {
        if (!OVDragResourceData::fromMimeData(mime, t) && !(own && own->hasFormat(t)))
            continue;
        const std::optional<bool> r = m_delegate->OVILV_Delegate_DragInEnd(index, 1, QStringList(), mime, this);
        if (!r)
            return false;
        any = any || *r;
    }
    const QStringList paths = filePaths(mime);
    if (!paths.isEmpty()) {
        const std::optional<bool> r = m_delegate->OVILV_Delegate_DragInEnd(index, 0, paths, nullptr, this);
        if (!r)
            return false;
        any = any || *r;
    }
    update();
    return any;
}

void OVImageListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering is always taken so that every move is asked about.
    m_dropAccepted = false;
    event->accept();
    dragMoveEvent(event);
}

void OVImageListView::dragMoveEvent(QDragMoveEvent* event)
{
    const int op = draggingUpdated(event->mimeData(), event->position());
    m_dropAccepted = op != 0;
    // Comes after draggingUpdated(), so for the list's own drag the reordering index can replace
    // the one just stored there.
    if (m_dragOutActive)
        draggedImageMovedTo(mapToGlobal(event->position()).toPoint());
    if (m_dropAccepted) {
        // Copy stands for a drop taken through the delegate, Move for a reorder within the list.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else if (m_dragOutActive) {
        // Our own drag moving over the list: a reorder, settled when the drag ends.
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void OVImageListView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dropAccepted = false;
    // Removes the insert line once the pointer has left; a later entry computes a new index.
    if (m_insetIndex != -1) {
        m_insetIndex = -1;
        update();
    }
}

void OVImageListView::dropEvent(QDropEvent* event)
{
    // An own drag that was not taken as a drop is a reorder: it is accepted without touching
    // m_insetIndex, which draggedImageEndedAt() needs once the drag has returned.
    if (m_dragOutActive && !m_dropAccepted) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    m_dropAccepted = false;
    if (performDragOperation(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- drag source ------------------------------------------------------------------

std::optional<OVImageListView::DragOut> OVImageListView::beginDragOut(int64_t index)
{
    // Prepares a drag without starting it, so startDragFromEvent() can give up before a QDrag
    // exists. No value means no drag.
    if (!m_delegate || !m_dateSource || index < 0 || index >= count())
        return std::nullopt;
    // An item known to be unselected is selected first, under the modifiers now held, because the
    // delegate supplies data for its selection and not for this index.
    if (m_delegate->OVILV_Delegate_IsSelectItem(index, this) == std::optional<bool>(false))
        notificationSelect(index);
    m_delegate->OVILV_Delegate_WillDragOut(this);
    m_mouseDownMark = m_downMark = false;
    // Asked again: if the delegate declined the selection, the item under the mouse would not be
    // part of the dragged data.
    if (!m_delegate->OVILV_Delegate_IsSelectItem(index, this).value_or(false))
        return std::nullopt;

    DragOut drag;
    const QImage picture = m_dateSource->OVILV_DataSource_SourceImageAtIndex(index, this);
    // The picture is scaled to its size in the list. Sides under one point are left out, as
    // rounding could make them zero.
    const COVRectEx r = getZoomImageRect(picture, index);
    if (!picture.isNull() && r.w >= 1 && r.h >= 1)
        drag.picture = picture.scaled(int(std::lround(r.w)), int(std::lround(r.h)), Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation);
    // For now this is the picture's top-left corner in the list; startDragFromEvent() subtracts it
    // from the mouse position.
    drag.hotSpot = OVFlipRect(r, height()).topLeft();

    // The data goes with the drag only, never to the clipboard.
    if (const std::optional<QStringList> types = m_delegate->OVILV_Delegate_GetDragOutCostomType(this)) {
        auto own = std::make_unique<OVImageListDragData>();
        for (const QString& type : *types) {
            const std::optional<QVariant> data = m_delegate->OVILV_Delegate_GetDragOutCostomData(type, this);
            // The first resource type whose data converts makes up the whole drag, and types
            // gathered before it are dropped.
            if (data && OVDragResourceData::isKnownDragType(type) && data->canConvert<QList<OVDraggedResource>>()) {
                // Resource drags travel as the shared in-process resource data.
                drag.mime = std::make_unique<OVDragResourceData>(type, data->value<QList<OVDraggedResource>>());
                return drag;
            }
            // A type without data is still added, so that drop targets can recognise it.
            own->addType(type, data.value_or(QVariant()));
        }
        drag.mime = std::move(own);
    }
    return drag;
}

void OVImageListView::startDragFromEvent(int64_t index, const QPointF& mouse)
{
    std::optional<DragOut> prepared = beginDragOut(index);
    if (!prepared)
        return;
    auto* drag = new QDrag(this);
    // The QDrag takes ownership of the mime data. An empty one is supplied where the delegate
    // named no types, because Qt does not start a drag without mime data.
    drag->setMimeData(prepared->mime ? prepared->mime.release() : new OVImageListDragData);
    if (!prepared->picture.isNull()) {
        drag->setPixmap(QPixmap::fromImage(prepared->picture));
        // Mouse position minus the picture's corner, so the picture stays under the pointer where
        // it was grabbed: mouse (60, 80) and corner (16, 26) give (44, 54).
        drag->setHotSpot((mouse - prepared->hotSpot).toPoint());
    }
    // Set for just the time of the drag. The call below returns when the drag is over, and the
    // list's own drag events arrive during it and read this mark.
    m_dragOutActive = true;
    execDrag(drag);
    m_dragOutActive = false;
    // Runs whatever the drag's result was; where the pointer ended decides between removal and
    // reorder.
    draggedImageEndedAt(currentGlobalMousePosition());
}

Qt::DropAction OVImageListView::execDrag(QDrag* drag)
{
    // Qt deletes the drag after exec.
    return drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

QPoint OVImageListView::currentGlobalMousePosition() const
{
    return QCursor::pos();
}

void OVImageListView::draggedImageMovedTo(const QPoint& globalMouse)
{
    // Converted from global coordinates, so the list is measured from its own corner even when the
    // pointer is outside it; the insert index is then -1.
    const QPointF local = mapFromGlobal(QPointF(globalMouse));
    if (dragOutKeepArea().contains(globalMouse) && m_isDragOutToChangePosition) {
        // With items 3 and 4 selected, the places 3, 4 and 5 show no line, since moving there
        // would change nothing.
        int64_t index = getInsetIndexAtPoint(local);
        // No insert line inside or beside the dragged (selected) items.
        if (isSelected(index) || isSelected(index - 1))
            index = -1;
        m_insetIndex = index;
        update();
    }
    pointNeedMoveScroll(toListPoint(local));
}

void OVImageListView::draggedImageEndedAt(const QPoint& globalMouse)
{
    const bool inside = dragOutKeepArea().contains(globalMouse);
    if (m_delegate) {
        // Released outside the area the delegate may remove the dragged items; released inside it
        // they move to the insert place, if there is one. Each needs its own setting. The delegate
        // hears of the end in either case, after the change.
        if (!inside && m_isDragOutToRemove) {
            if (m_delegate->OVILV_Delegate_DragOutToRemove(this).value_or(false))
                update();
        } else if (inside && m_isDragOutToChangePosition && m_insetIndex != -1) {
            if (m_delegate->OVILV_Delegate_DragOutToChangePosition(m_insetIndex, this).value_or(false))
                update();
        }
        m_delegate->OVILV_Delegate_EndDragOut(this);
    }
    // Cleared only now, because the index was the target of the move above.
    m_insetIndex = -1;
    update();
}

// ---- scrolling while dragging --------------------------------------------------------

void OVImageListView::pointNeedMoveScroll(const COVPointEx& p)
{
    const COVRectEx R = getCurShowRect();
    const double band = m_scrollMoveEventWidth, step = m_scrollVelocity;
    // Near an edge, or beyond it, the list scrolls by one step per call. y grows upward, so a
    // positive step goes toward the top: with a visible part from 203 to 503 and a band of 20,
    // points above 483 do so. The directions are tested separately, so a corner scrolls both ways.
    if (p.y > R.y + R.h - band)
        moveScroll(step, 1);
    else if (p.y < R.y + band)
        moveScroll(-step, 1);
    if (p.x > R.x + R.w - band)
        moveScroll(step, 0);
    else if (p.x < R.x + band)
        moveScroll(-step, 0);
}

void OVImageListView::moveScroll(double distance, int type)
{
    // Type 1 moves vertically and 0 horizontally; other types and a zero distance do nothing.
    if (distance == 0 || (type != 0 && type != 1))
        return;
    const COVRectEx R = getCurShowRect();
    COVPointEx origin(R.x, R.y);
    if (type == 1) {
        if (m_scrollView->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn)
            return;
        const double range = std::max(0.0, height() - R.h);
        // Already at the end in that direction, so the scroll bars are left alone.
        if ((distance > 0 && origin.y >= range) || (distance < 0 && origin.y <= 0))
            return;
        // The last step is shortened: from 195 with a step of 20 and a range of 203 the origin
        // becomes 203, not 215.
        origin.y = std::clamp(origin.y + distance, 0.0, range);
    } else {
        if (m_scrollView->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOn)
            return;
        const double range = std::max(0.0, width() - R.w);
        if ((distance > 0 && origin.x >= range) || (distance < 0 && origin.x <= 0))
            return;
        origin.x = std::clamp(origin.x + distance, 0.0, range);
    }
    setScrollOrigin(origin);
}
