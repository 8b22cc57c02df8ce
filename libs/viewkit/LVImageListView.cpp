/*
 * Lays out, paints and drives a grid of thumbnails whose items are fetched from a data source at
 * each use, not kept here. The layout struct computes in lower-left coordinates, and the widget
 * flips points and rectangles where it meets Qt. A new data source, a resized clip view or a paint
 * that finds a wrong size requests resetViewFrame(), which fits the view to its scroll area. A
 * left press selects an item, a long enough move drags it out, and the end of the drag may offer
 * it to the delegate for removal.
 */
#include "LVImageListView.h"

#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVMainThread.h>
#include <OVUI/OVUIColor.h>
#include <OVUI/OVUIFont.h>
#include <OVUI/OVUIGeometry.h>

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

// ---- layout ----------------------------------------------------------------

int64_t LVImageListLayout::columns(double W) const
{
    // With the default metrics a cell is 5 + 12 + 150 = 167 wide, so W 800 gives 775 / 167, cut to
    // 4 columns. The minimum of one also keeps the divisions by the column count elsewhere from
    // dividing by zero.
    const double n = std::trunc((W - 2 * leftAndRight - horizonSpace) / cellWidth());
    return n >= 1 ? int64_t(n) : 1;
}

double LVImageListLayout::neededHeight(int64_t count, double W) const
{
    const int64_t cols = columns(W);
    // Rounds up to whole rows: 9 items in 4 columns make (9 + 3) / 4 = 3 rows, and with the
    // default metrics a height of 3 * 140 + 8 + 40 = 468.
    const int64_t rows = count > 0 ? (count + cols - 1) / cols : 0;
    return double(rows) * cellHeight() + verticalSpace + 2 * topAndBottom;
}

COVRectEx LVImageListLayout::pictureBox(int64_t index, double W, double H) const
{
    const int64_t cols = columns(W);
    const int64_t c = index % cols, r = index / cols;
    // The y is the box's lower edge counted from the bottom, so row 0 is at the top. With the
    // defaults and 4 columns, item 5 is in column 1, row 1: x = 167 + 10 + 5 + 6 = 188 and y = H -
    // 288, which puts its top 168 below the view's top.
    return COVRectEx(double(c) * cellWidth() + leftAndRight + horizonSpace + border,
                     H - double(r) * cellHeight() - topAndBottom - verticalSpace - boxH, boxW, boxH);
}

int64_t LVImageListLayout::itemAt(const COVPointEx& p, int64_t count, double W, double H) const
{
    // Only the boxes count: a point in the border or the gap between two items hits nothing,
    // although the selection colour covers the border.
    for (int64_t i = 0; i < count; ++i) {
        const COVRectEx b = pictureBox(i, W, H);
        if (p.x >= b.x && p.x <= b.x + b.w && p.y >= b.y && p.y <= b.y + b.h)
            return i;
    }
    return -1;
}

COVRectEx LVImageListLayout::thumbnailRect(const COVRectEx& box, bool hasName, bool keep, double tw, double th)
{
    COVRectEx r = box;
    if (hasName) {
        // The y axis points up, so raising y frees the strip for the name at the bottom of the
        // box.
        r.y += kNameHeight;
        r.h -= kNameHeight;
    }
    // The negated comparisons also catch NaN, and they keep zero sizes out of the divisions below.
    if (!keep || !(tw > 0) || !(th > 0) || !(r.w > 0) || !(r.h > 0))
        return r;
    // In a 150 by 105 area a 300 by 100 thumbnail becomes 150 by 50 and stands on the bottom edge;
    // a 100 by 200 one becomes 52.5 by 105 and is centred, 48.75 from the left.
    if (tw / th > r.w / r.h) {
        r.h = r.w * (th / tw); // the bottom edge stays
    } else {
        const double w = r.h * (tw / th);
        r.x += (r.w - w) / 2;
        r.w = w;
    }
    return r;
}

// ---- the view --------------------------------------------------------------

namespace {

OVTextAttributes nameAttributes()
{
    return {OVFont(QStringLiteral("Helvetica"), 12), OVBlackColor()};
}

} // namespace

LVImageListView::LVImageListView(QWidget* parent) : QWidget(parent)
{
    setDefaultData();
}

LVImageListView::~LVImageListView() = default;

// Serves the constructor and as a public reset. Data source and delegate are let go without being
// deleted, and neither a repaint nor a layout is requested.
void LVImageListView::setDefaultData()
{
    m_dataSource = nullptr;
    m_delegate = nullptr;
    m_listKind = 1;
    m_layout = LVImageListLayout();
    m_maxColumnNum = -100;
    m_maxRowNum = -100;
    m_testSelect = -1;
    m_bCanDrag = false;
    m_bCanStrecth = false;
    m_bCanDragDelete = false;
    m_backgroundColor = OVWhiteColor();
    // Pictures and file names are taken (and this process's own drag data).
    setAcceptDrops(true);
}

void LVImageListView::setDataSource(LVImageListDataSource* dataSource)
{
    m_dataSource = dataSource;
    setNeedsLayout();
}

// The index is not checked: one that matches no item just highlights nothing. The delegate is not
// told.
void LVImageListView::setSelect(int64_t index)
{
    m_testSelect = index;
    update();
}

// Only stores the size. The next paint uses it and, inside a scroll area, requests a layout if the
// needed height has changed.
void LVImageListView::setDrawItemSize(const QSizeF& size)
{
    m_layout.boxW = size.width();
    m_layout.boxH = size.height();
}

int64_t LVImageListView::count() const
{
    if (!m_dataSource)
        return 0;
    // A negative answer counts as no items. The cast is needed because the data source's methods
    // take a non-const view.
    return std::max<int64_t>(0, m_dataSource->numberOfItemsInImageListView(const_cast<LVImageListView*>(this)));
}

QSizeF LVImageListView::getShouldShowSize() const
{
    if (!m_dataSource)
        return QSizeF(width(), height());
    return QSizeF(width(), m_layout.neededHeight(count(), width()));
}

int64_t LVImageListView::itemIndexFromPoint(const QPointF& qtPoint) const
{
    if (!m_dataSource)
        return -1;
    return m_layout.itemAt(OVUnflipPoint(qtPoint, height()), count(), width(), height());
}

COVRectEx LVImageListView::pointToItemIndex(int64_t index) const
{
    return m_layout.pictureBox(index, width(), height());
}

COVRectEx LVImageListView::getDragImageRect(int64_t index) const
{
    const COVRectEx box = pointToItemIndex(index);
    if (!m_bCanStrecth || !m_dataSource)
        return box;
    // The same calculation as in drawItem(), so the drag picture has the place and size of the
    // painted thumbnail.
    auto* self = const_cast<LVImageListView*>(this);
    const QImage thumb = m_dataSource->imageListViewThumbnailForItem(self, index);
    const bool hasName = !m_dataSource->imageListViewNameForItem(self, index).isNull();
    return LVImageListLayout::thumbnailRect(box, hasName, true, thumb.width(), thumb.height());
}

void LVImageListView::setNeedsLayout()
{
    // Many requests before the layout runs collapse into one. resetViewFrame() clears the flag, so
    // a direct call in the meantime turns the pending request into a no-op.
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    OVPerformOnMainThread(this, [this] {
        if (m_layoutPending)
            resetViewFrame();
    });
}

void LVImageListView::resetViewFrame()
{
    m_layoutPending = false;
    // Inside a QScrollArea the parent is the viewport and the grandparent the area itself;
    // anywhere else the view keeps the size it was given.
    QWidget* clip = parentWidget();
    auto* scroll = clip ? qobject_cast<QScrollArea*>(clip->parentWidget()) : nullptr;
    if (!clip || !scroll)
        return;
    if (!m_watchingClip) {
        clip->installEventFilter(this); // follow the clip view's size from now on
        m_watchingClip = true;
    }
    // The width must be set first, because the column count, and with it the height needed,
    // depends on it.
    if (clip->width() != width())
        resize(clip->width(), height());
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const double needed = getShouldShowSize().height();
    // For a needed height of 468, a clip 600 high is filled by the view and shows no bar; for 888
    // the view becomes 888 high and scrolls. Switching the bar can change the clip's width, which
    // comes back as a resize through eventFilter().
    if (clip->height() > needed) {
        resize(clip->size());
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        resize(clip->width(), int(std::ceil(needed)));
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
}

bool LVImageListView::eventFilter(QObject* watched, QEvent* event)
{
    if (event && watched == parentWidget() && event->type() == QEvent::Resize)
        setNeedsLayout();
    return QWidget::eventFilter(watched, event);
}

void LVImageListView::paintEvent(QPaintEvent*)
{
    // A frame that no longer fits the content is fixed after this paint.
    if (parentWidget() && qobject_cast<QScrollArea*>(parentWidget()->parentWidget())) {
        const double needed = getShouldShowSize().height();
        // Mirrors the two cases of resetViewFrame() and must stay in step with it; if they
        // disagreed, every paint would request another layout.
        const bool fits = parentWidget()->height() > needed ? size() == parentWidget()->size()
                                                            : height() == int(std::ceil(needed));
        if (!fits || width() != parentWidget()->width())
            setNeedsLayout();
    }
    QPainter painter(this);
    if (m_backgroundColor.isValid())
        painter.fillRect(rect(), m_backgroundColor);
    if (!m_dataSource)
        return;
    const double H = height();
    const int64_t n = count();
    for (int64_t i = 0; i < n; ++i) {
        const COVRectEx box = pointToItemIndex(i);
        if (i == m_testSelect) {
            const double b = m_layout.border;
            // Filled before the item is drawn, so the colour lies under name and thumbnail and
            // shows as a frame around the box.
            painter.fillRect(OVFlipRect(COVRectEx(box.x - b, box.y - b, box.w + 2 * b, box.h + 2 * b), H),
                             OVDeviceRGB(163 / 255.0, 208 / 255.0, 246 / 255.0));
        }
        drawItem(painter, i, box);
    }
}

void LVImageListView::drawItem(QPainter& painter, int64_t index, const COVRectEx& box)
{
    const double H = height();
    const QImage thumb = m_dataSource->imageListViewThumbnailForItem(this, index);
    const QString name = m_dataSource->imageListViewNameForItem(this, index);
    if (!name.isNull()) {
        const OVTextAttributes attrs = nameAttributes();
        auto measure = [&](const QString& s) { return OVSizeWithAttributes(s, attrs).width(); };
        const double w = measure(name);
        const QString shown = cutName(name, box.w, measure);
        // A name 60 wide in a box of 150 starts 45 in; one that had to be cut starts at the left
        // edge.
        const double x = w <= box.w ? box.x + (box.w - w) / 2 : box.x;
        const double th = OVSizeWithAttributes(shown, attrs).height();
        painter.save();
        // Holds back what still sticks out after cutting, such as the dots alone in a very narrow
        // box.
        painter.setClipRect(OVFlipRect(COVRectEx(box.x, box.y, box.w, std::max(th, LVImageListLayout::kNameHeight)), H));
        OVDrawString(&painter, shown, OVFlipRect(COVRectEx(x, box.y, box.w, th), H).topLeft(), attrs);
        painter.restore();
    }
    if (thumb.isNull())
        return;
    const COVRectEx r =
        LVImageListLayout::thumbnailRect(box, !name.isNull(), m_bCanStrecth, thumb.width(), thumb.height());
    if (r.w > 0 && r.h > 0) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(OVFlipRect(r, H), thumb);
    }
}

// ---- mouse -----------------------------------------------------------------

void LVImageListView::mousePressEvent(QMouseEvent* event)
{
    const int64_t item = itemIndexFromPoint(event->position());
    if (event->button() == Qt::RightButton) {
        // A right click on empty space leaves the selection alone, whereas a left press there
        // clears it to -1.
        if (item >= 0 && m_delegate) {
            m_testSelect = item;
            update();
            m_delegate->recveImageListViewMessage(1, item, event, this);
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPos = event->position();
    m_pressItem = item;
    m_dragging = false;
    // The delegate may delete the view while handling the click, so the repaint is asked for only
    // if the view still exists. The selection is set before the call, so getSelect() already
    // answers with the new item.
    QPointer<LVImageListView> self(this);
    m_testSelect = item;
    if (item >= 0 && m_delegate)
        m_delegate->recveImageListViewMessage(0, item, event, this);
    if (self)
        update();
}

// The base class would hand the event to mousePressEvent(), and the delegate would hear a second
// click.
void LVImageListView::mouseDoubleClickEvent(QMouseEvent*)
{
    // Only single clicks select.
}

void LVImageListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_dragging || !m_bCanDrag || !m_dataSource || m_pressItem < 0)
        return;
    // Only a real drag: a press that wobbles by a pixel or two stays a click.
    if ((event->position() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Items or layout may have changed since the press; no drag starts unless the same item still
    // lies under the press point.
    if (itemIndexFromPoint(m_pressPos) != m_pressItem)
        return;
    // Set before the drag starts, because the drag runs its own event loop and a move arriving
    // there must not start a second one.
    m_dragging = true;
    startDragOut(m_pressItem);
}

void LVImageListView::mouseReleaseEvent(QMouseEvent*)
{
    m_pressItem = -1;
    m_dragging = false;
}

// The caller owns the result. A missing or empty type gives null, and the bytes are then not asked
// for.
QMimeData* LVImageListView::makeDragData(int64_t index) const
{
    if (!m_delegate)
        return nullptr;
    auto* self = const_cast<LVImageListView*>(this);
    const auto type = m_delegate->dragDataTypeInImageListView(self, index);
    if (!type || type->isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    const auto bytes = m_delegate->dragDataDataInImageListView(self, index);
    data->setData(*type, bytes ? *bytes : QByteArray());
    return data;
}

void LVImageListView::startDragOut(int64_t index)
{
    const QImage thumb = m_dataSource->imageListViewThumbnailForItem(this, index);
    const COVRectEx rect = getDragImageRect(index);
    QImage image;
    if (!thumb.isNull() && rect.w >= 1 && rect.h >= 1)
        image = thumb.scaled(int(rect.w), int(rect.h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QMimeData* data = makeDragData(index);
    // QDrag does not start without a data object, so an empty one stands in.
    if (!data)
        data = new QMimeData; // a drag with nothing to give
    const QRectF qtRect = OVFlipRect(rect, height());
    // The press point relative to the picture's corner, so the picture stays under the pointer as
    // it was grabbed: a press at (200, 180) on a picture at (188, 168) gives (12, 12).
    const QPoint hotSpot = (m_pressPos - qtRect.topLeft()).toPoint();
    // The view may be destroyed while the drag's event loop runs.
    QPointer<LVImageListView> self(this);
    const DragOutcome outcome = execDrag(data, image, hotSpot);
    if (self)
        draggedImageEndedAt(outcome.globalEnd, outcome.taken);
}

LVImageListView::DragOutcome LVImageListView::execDrag(QMimeData* data, const QImage& image, const QPoint& hotSpot)
{
    auto* drag = new QDrag(this); // owns the data; the clipboard is not involved
    drag->setMimeData(data);
    if (!image.isNull()) {
        drag->setPixmap(QPixmap::fromImage(image));
        drag->setHotSpot(hotSpot);
    }
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    // Read directly after exec() returns, while the pointer is still about where the drag ended.
    return {QCursor::pos(), action != Qt::IgnoreAction};
}

void LVImageListView::draggedImageEndedAt(const QPoint& globalEnd, bool)
{
    // The platform's drag can swallow the mouse release, so the press state is cleared here as
    // well as in mouseReleaseEvent().
    m_dragging = false;
    m_pressItem = -1;
    if (!m_bCanDragDelete || !m_delegate)
        return;
    const QWidget* win = window();
    // A top-level window's frameGeometry() is in global coordinates, as globalEnd is, and includes
    // the title bar, so a drop there removes nothing.
    if (win && win->frameGeometry().contains(globalEnd))
        return;
    // Dropped outside the window: the item the drag began on may go.
    if (m_delegate->DragRemoveItemImageListView(this, m_testSelect).value_or(false))
        update();
}

// ---- drops -----------------------------------------------------------------

namespace {

bool isTakenKind(const QMimeData* mime)
{
    return mime && (mime->hasUrls() || mime->hasImage() || OVDragResourceData::fromMimeData(mime));
}

} // namespace

void LVImageListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (isTakenKind(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void LVImageListView::dragMoveEvent(QDragMoveEvent* event)
{
    // The kind was checked on entering, and Qt sends no moves to a widget that refused the enter
    // event. Accepting everywhere allows drops on empty space too.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

bool LVImageListView::performDragOperation(const QMimeData* mime, const QPointF& qtPoint)
{
    if (!mime || !m_delegate)
        return false;
    const int64_t index = itemIndexFromPoint(qtPoint);
    // No answer from the delegate counts as a refusal, and dropEvent() then ignores the event.
    return m_delegate->InsertItemInImageListView(this, index, mime).value_or(false);
}

void LVImageListView::dropEvent(QDropEvent* event)
{
    if (performDragOperation(event->mimeData(), event->position())) {
        // Reporting a copy tells the source to keep its original, even if it offered a move.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
