/*
 * Draws a data source's thumbnails and names as a grid or a row, keeps one selected index, and
 * turns clicks, arrow keys and drags into selection changes, action messages and data source
 * calls. Positions come from a layout built when needed, in lower-left coordinates; Qt points are
 * flipped on the way in and rectangles on the way to the painter. The insert index links drags to
 * painting: moves set it, painting shows it, and the end of a drag or a drop reads and clears it.
 * The list resizes itself to its content and relies on the scroll area around it for scrolling.
 */
#include "ZKImageListView.h"

#include <LVContrast.h>
#include <LVFocusRing.h>

#include "OVImageListDragData.h"

#include <LVScroller.h>
#include <OVCoreLib/COVObject.h>
#include <OVCoreLib/COVResourceLoad.h>
#include <OVUI/OVClock.h>
#include <OVUI/OVMainThread.h>
#include <OVUI/OVUIColor.h>
#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIFont.h>
#include <OVUI/OVUIGeometry.h>

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Margins around the list within which its own drag still counts as being over it: a list 200 wide
// keeps drags from x -60 to 260.
constexpr double kKeepAreaX = 60;
constexpr double kKeepAreaY = 70;
// Scroll bar units per move. While the pointer rests past an edge, the 50 ms poll repeats the
// step, which comes to about 200 units a second.
constexpr double kDragScrollStep = 10;
constexpr int kDragPollMs = 50;

QColor defaultSelectColor() { return OVDeviceRGB(163 / 255.0, 208 / 255.0, 246 / 255.0); }
// The old platform's secondary selected-control colour.
QColor secondarySelectedColor() { return OVDeviceRGB(0.83, 0.83, 0.83); }
// The old platform's control-highlight colour.
QColor controlHighlightColor() { return OVDeviceRGB(0.93, 0.93, 0.93); }

OVTextAttributes nameAttributes(const QColor& colour)
{
    return OVTextAttributes{OVFont(QStringLiteral("Helvetica"), 12), OVColorOr(colour, OVBlackColor())};
}

} // namespace

// ---- the list ------------------------------------------------------------------------

ZKImageListView::ZKImageListView(QWidget* parent) : QWidget(parent)
{
    // Clicking or tabbing to the list gives it the keyboard, which keyPressEvent needs.
    setFocusPolicy(Qt::StrongFocus);
    LVShowFocusRing(this);
    // Needed for the list's own drags too: their moves over the list arrive as drag events.
    setAcceptDrops(true);
}

ZKImageListView::~ZKImageListView() = default;

QSize ZKImageListView::sizeHint() const
{
    return QSize(200, 200);
}

void ZKImageListView::setDataSource(ZKImageListDataSource* dataSource)
{
    // The selected index is not reset here, so it can lie past the end of the new source until
    // something selects again.
    m_dataSource = dataSource;
    update();
}

void ZKImageListView::setSupportScrollKind(int kind)
{
    // The scroll view around the list holds its own kind. Set both alike, or its policy hides the
    // very scroll bar the list needs.
    m_scrollKind = kind;
}

void ZKImageListView::setDrawAreaRect(const COVRectEx& rect)
{
    // The layout takes only the width and height from this, as the cell size; the position plays
    // no part in it.
    m_drawAreaRect = rect;
}

int64_t ZKImageListView::count() const
{
    if (!m_dataSource)
        return 0;
    // A negative answer counts as an empty list, so callers can rely on a count of at least 0.
    return std::max<int64_t>(0, m_dataSource->numberOfItemsInImageListView(const_cast<ZKImageListView*>(this)));
}

int64_t ZKImageListView::getSelectedIndex() const
{
    // The designer may have stored an index its list no longer has.
    return m_selectedIndex >= 0 && m_selectedIndex < count() ? m_selectedIndex : -1;
}

// Answers a snapshot, so build a new one after a resize. Why a row needs the gap width: 10 cells
// of 40 in a visible width of 200 have a gap of 20 and make a list 620 wide; worked out from 620,
// the gap would shrink to 4 and the cells would move.
ZKImageListLayout ZKImageListView::currentLayout() const
{
    ZKImageListLayout L;
    L.scrollKind = m_scrollKind;
    L.cell = COVSizeEx(m_drawAreaRect.w, m_drawAreaRect.h);
    L.bounds = COVSizeEx(width(), height());
    // A row grows past its clip area; its columns and gap stay those of the visible width.
    if (m_scrollKind == 0 && parentWidget())
        L.gapWidth = parentWidget()->width();
    L.count = count();
    return L;
}

COVSizeEx ZKImageListView::getDraggedImageSize(const QImage& image) const
{
    // A null image has width 0 and so gets the full cell size.
    return currentLayout().draggedImageSize(COVSizeEx(image.width(), image.height()));
}

COVPointEx ZKImageListView::toListPoint(const QPointF& qtPoint) const
{
    // The flip depends on the height of this moment; a point converted before a resize must be
    // converted again.
    return OVUnflipPoint(qtPoint, height());
}

QPointF ZKImageListView::toQtPoint(const COVPointEx& p) const
{
    return OVFlipPoint(p, height());
}

QAbstractScrollArea* ZKImageListView::scrollArea() const
{
    // In a scroll area the list's parent is the viewport and its grandparent the area. Null when
    // the list sits anywhere else; callers then skip scrolling, and visibleRect answers the whole
    // list.
    QWidget* clip = parentWidget();
    auto* area = clip ? qobject_cast<QAbstractScrollArea*>(clip->parentWidget()) : nullptr;
    return area && area->viewport() == clip ? area : nullptr;
}

void ZKImageListView::resetViewFrame()
{
    // Lowered first, so that a paint following this pass can queue another one.
    m_layoutPending = false;
    if ((m_scrollKind == 0 || m_scrollKind == 1) && parentWidget()) {
        const QSize clip = parentWidget()->size();
        const COVSizeEx target =
            currentLayout().frameFor(COVSizeEx(clip.width(), clip.height()), COVSizeEx(width(), height()));
        // Rounded up, so that a fractional content size is not cut off at the edge.
        const QSize size(int(std::ceil(target.w)), int(std::ceil(target.h)));
        if (size != this->size())
            resize(size);
    }
    if (m_mark) {
        refresh();
        // Must come after refresh, because setSelectedItem raises the mark again. In the other
        // order each paint would queue a new layout pass, which asks for a new paint.
        m_mark = false;
    }
}

COVRectEx ZKImageListView::visibleRect() const
{
    QAbstractScrollArea* area = scrollArea();
    if (!area)
        return COVRectEx(0, 0, width(), height());
    const QSize v = area->viewport()->size();
    // Scroll bars count from the top, the list from the bottom. In a list 500 high with 200
    // visible, bar value 0 shows y 300 to 500.
    const COVPointEx o = OVScrollOriginFromValues(area->horizontalScrollBar()->value(),
                                                  area->verticalScrollBar()->value(), height(), v.height());
    return COVRectEx(o.x, o.y, v.width(), v.height());
}

void ZKImageListView::scrollToOrigin(const COVPointEx& origin)
{
    QAbstractScrollArea* area = scrollArea();
    if (!area)
        return;
    const QPoint values = OVScrollValuesForOrigin(origin, height(), area->viewport()->height());
    // The bars clamp what they are given, so an origin just outside the list is harmless: with a
    // gap of 4 the first item of a row asks for x -2 and gets 0.
    area->horizontalScrollBar()->setValue(values.x());
    area->verticalScrollBar()->setValue(values.y());
}

void ZKImageListView::setSelectedItem(int64_t index)
{
    if (!m_dataSource)
        return;
    // With items present the index is stored unchecked, so -1 clears the selection. An empty list
    // keeps the index it had. No action message is sent from here; clicks and arrow keys send
    // theirs themselves.
    if (count() > 0) {
        m_selectedIndex = index;
        update();
    }
    // Makes the next paint queue resetViewFrame, which selects and scrolls once more after sizing
    // the list.
    m_mark = true;
    m_isSelectAll = false;
    moveSelectScroll(index);
}

void ZKImageListView::refresh()
{
    // Selecting the same index again is what reloads: it repaints a list that has items, asks for
    // a layout pass and scrolls the selected item into view. It also ends select-all.
    setSelectedItem(m_selectedIndex);
}

void ZKImageListView::moveSelectScroll(int64_t index)
{
    // -2 asks for the first item. Other indexes outside the list leave the scroll position alone.
    if (index == -2)
        index = 0;
    const int64_t n = count();
    if (n == 0 || index < 0 || index >= n)
        return;
    if ((m_scrollKind == 0 || m_scrollKind == 1) && parentWidget()) {
        // The size must be right before the origin is worked out: in the grid each cell's y is
        // measured down from the list's height, and the range of the scroll bars follows the
        // list's size.
        const QSize clip = parentWidget()->size();
        const COVSizeEx target =
            currentLayout().frameFor(COVSizeEx(clip.width(), clip.height()), COVSizeEx(width(), height()));
        const QSize size(int(std::ceil(target.w)), int(std::ceil(target.h)));
        if (size != this->size())
            resize(size);
    }
    if (!scrollArea())
        return;
    const COVRectEx V = visibleRect();
    const COVPointEx origin = currentLayout().originToShow(index, V);
    if (origin.x != V.x || origin.y != V.y)
        scrollToOrigin(origin);
}

void ZKImageListView::enlargeImgSize()
{
    m_drawImageRect.w *= 1.1;
    m_drawImageRect.h *= 1.1;
    update();
}

void ZKImageListView::reduceImgSize()
{
    m_drawImageRect.w *= 0.9;
    m_drawImageRect.h *= 0.9;
    update();
}

// ---- drawing -------------------------------------------------------------------------

QImage ZKImageListView::defaultImage() const
{
    static QImage image;
    static bool loaded = false;
    if (!loaded) {
        // Raised before the load, so a missing picture is tried and logged once and not at every
        // paint. The answer is then a null image, which callers have to test for. All lists share
        // the one picture.
        loaded = true;
        const std::string path = OVGetBundleResourceFolder("Widgetta") + "/DefaultShowIMG.png";
        if (!image.load(QString::fromStdString(path)))
            COVObject::LogMessage(OV_LOG_WARNING, "Widgetta: the picture %s could not be read", path.c_str());
    }
    return image;
}

bool ZKImageListView::wouldMove() const
{
    // Tells whether the insert position would change the order: with item 2 selected, the
    // positions after 1 and after 2 both leave it where it is.
    return ZKImageListLayout::dropTarget(m_selectedIndex, m_insertIndex) != -1;
}

void ZKImageListView::paintEvent(QPaintEvent*)
{
    // Sizing happens outside painting, on the next pass of the event loop.
    if (((m_scrollKind == 0 || m_scrollKind == 1) && parentWidget()) || m_mark) {
        const QSize clip = parentWidget() ? parentWidget()->size() : size();
        const COVSizeEx target =
            currentLayout().frameFor(COVSizeEx(clip.width(), clip.height()), COVSizeEx(width(), height()));
        const bool resize = QSize(int(std::ceil(target.w)), int(std::ceil(target.h))) != size();
        if ((resize || m_mark) && !m_layoutPending) {
            // Several paints can come before the event loop gets to the queued call; the flag
            // keeps it to one. If resetViewFrame runs directly in the meantime, it lowers the flag
            // and the queued call does nothing.
            m_layoutPending = true;
            OVPerformOnMainThread(this, [this] {
                if (m_layoutPending)
                    resetViewFrame();
            });
        }
    }
    if (!m_dataSource)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), OVColorOr(m_backColor, controlHighlightColor()));
    const ZKImageListLayout L = currentLayout();
    if (L.count == 0)
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QColor select = OVColorOr(m_SelectColor, defaultSelectColor());
    const double inset = ZKImageListLayout::kSelectInset;
    // Each paint goes through all items, whether scrolled into view or not, and asks the data
    // source for every name and thumbnail, so its answers must be quick.
    for (int64_t i = 0; i < L.count; ++i) {
        const COVRectEx r = L.cellRect(i);
        const COVRectEx grown(r.x - inset, r.y - inset, r.w + 2 * inset, r.h + 2 * inset);
        // Only the grid shows select-all and the insert line; a row marks the insert position with
        // a tinted area. Fills come before drawItem, so that picture and name stay on top of them.
        if (m_scrollKind == 1) {
            if (i == m_selectedIndex || m_isSelectAll)
                painter.fillRect(OVFlipRect(grown, height()), select);
            drawInsertMark(painter, L, i);
        } else {
            if (i == m_selectedIndex)
                painter.fillRect(OVFlipRect(grown, height()), select);
            if (i == m_insertIndex)
                painter.fillRect(OVFlipRect(COVRectEx(r.x - 6, 0, r.w + 8, r.h), height()), secondarySelectedColor());
        }
        drawItem(painter, L, i);
    }
}

void ZKImageListView::drawInsertMark(QPainter& painter, const ZKImageListLayout& L, int64_t index)
{
    // A source that takes no reordering shows no line. paintEvent has already made sure that there
    // is a source.
    if (!m_dataSource->implementsDragIndex() || !wouldMove())
        return;
    const COVRectEx r = L.cellRect(index);
    double y;
    // -100 draws above the first cell, k below cell k. At 12 from the cell the line clears the
    // selection fill, which reaches out 6, and stays within the 20 between rows.
    if (index == 0 && m_insertIndex == -100)
        y = r.y + r.h + 12;
    else if (index == m_insertIndex)
        y = r.y - 12;
    else
        return;
    painter.save();
    painter.setPen(QPen(OVDeviceRGB(160 / 255.0, 160 / 255.0, 160 / 255.0), 3));
    painter.drawLine(toQtPoint(COVPointEx(r.x - 9, y)), toQtPoint(COVPointEx(r.x + r.w + 9, y)));
    painter.restore();
}

void ZKImageListView::drawItem(QPainter& painter, const ZKImageListLayout& L, int64_t index)
{
    const COVRectEx R = L.cellRect(index);
    const double nameHeight = ZKImageListLayout::kNameHeight;
    COVRectEx nameRect(R.x, R.y, R.w, nameHeight);
    const std::optional<QString> name = m_dataSource->imageListView_nameForItem(this, index);
    if (name) {
        // On the selection the name keeps its hue but must read on the fill.
        const bool selected = index == m_selectedIndex || (m_scrollKind == 1 && m_isSelectAll);
        const QColor select = OVColorOr(m_SelectColor, defaultSelectColor());
        const QColor title = OVColorOr(m_titleColor, OVBlackColor());
        const OVTextAttributes attrs = nameAttributes(selected ? readableOn(title, select, kItemTextContrast) : title);
        const auto width = [&](const QString& s) { return OVSizeWithAttributes(s, attrs).width(); };
        const double nameWidth = width(*name);
        QString shown = *name;
        if (nameWidth > nameRect.w) {
            const QString dots = QStringLiteral("...");
            // First guess by proportion: 20 characters measuring 100 in a width of 40 start at 8.
            // The loop then only shortens, until the text fits together with the dots; at 0 the
            // dots stand alone.
            qsizetype m = qsizetype(std::trunc(double(name->size()) * (nameRect.w / nameWidth)));
            m = std::clamp<qsizetype>(m, 0, name->size());
            while (m > 0 && width(name->left(m)) + width(dots) > nameRect.w)
                --m;
            // A cut between the two halves of a surrogate pair would leave a broken character, so
            // the first half goes too.
            if (m > 0 && name->at(m - 1).isHighSurrogate())
                --m;
            shown = name->left(m) + dots;
        } else {
            // Only a name that fits is centred; a shortened one starts at the cell's left edge.
            nameRect.x += (nameRect.w - nameWidth) / 2;
        }
        // The text's line sits on the rectangle's bottom edge.
        const double lineHeight = QFontMetricsF(attrs.font).height();
        OVDrawString(&painter, shown, QPointF(nameRect.x, OVFlipTop(nameRect.y, lineHeight, height())), attrs);
    }

    QImage thumbnail = m_dataSource->imageListView_thumbnailForItem(this, index);
    if (thumbnail.isNull())
        thumbnail = defaultImage();
    // The name line comes off the picture's height: a 40 by 40 cell leaves 40 by 25 above it.
    // Without a name the picture has the whole cell.
    const COVRectEx area = name ? COVRectEx(R.x, R.y + nameHeight, R.w, R.h - nameHeight) : R;
    if (m_bNeedDrawBackground)
        painter.fillRect(OVFlipRect(area, height()), OVColorOr(m_backgroundColor, OVBlackColor()));
    // The default picture can be null as well, and then only the background and the name are
    // drawn.
    if (!thumbnail.isNull()) {
        m_drawImageRect = ZKImageListLayout::fitImage(COVSizeEx(thumbnail.width(), thumbnail.height()), area);
        painter.drawImage(OVFlipRect(m_drawImageRect, height()), thumbnail);
    }
}

bool ZKImageListView::event(QEvent* event)
{
    // The event is taken even when there is no text, so a tooltip set on the widget itself does
    // not show. Empty text hides the tip of an item the mouse has left.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QString text;
        const int64_t index = indexFromPoint(toListPoint(help->pos()));
        if (index >= 0 && m_dataSource) {
            if (const std::optional<QStringList> lines = m_dataSource->imageListView_descriptionForItem(this, index))
                for (const QString& line : *lines)
                    text += line + QLatin1Char('\n');
        }
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text.trimmed(), this);
        return true;
    }
    return QWidget::event(event);
}

// ---- clicks and keys ---------------------------------------------------------------------

bool ZKImageListView::sendAction(ZKImageListViewMsg* message)
{
    // An action without a target runs. One whose target was set but is now null does not;
    // m_hasTarget tells the two cases apart.
    if (!m_action || (m_hasTarget && !m_target))
        return false;
    m_action(message);
    return true;
}

void ZKImageListView::mousePressEvent(QMouseEvent* event) { mouseDown(event, OVClickCount(event)); }
void ZKImageListView::mouseDoubleClickEvent(QMouseEvent* event) { mouseDown(event, OVClickCount(event)); }

void ZKImageListView::mouseDown(QMouseEvent* event, int clickCount)
{
    const int64_t index = indexFromPoint(toListPoint(event->position()));
    // Arms mouseMoveEvent to start a drag. A double click or a press on empty space does not arm
    // it.
    m_pressed = index != -1 && clickCount == 1;
    ZKImageListViewMsg message;
    if (index != -1) {
        const bool answers = m_action && !(m_hasTarget && !m_target);
        if (clickCount == 2)
            message.setMouseClickType(2);
        else if (clickCount == 1 && answers)
            message.setMouseClickType(1);
        // The button is not checked, so a right click selects too. A press on empty space keeps
        // the selected index.
        m_selectedIndex = index;
        // The action runs before the press returns, after the selection changed.
        sendAction(&message);
        update();
    }
    // Comes after the action, which can still see that everything was selected. A press on empty
    // space ends select-all as well.
    if (m_isSelectAll) {
        m_isSelectAll = false;
        update();
    }
}

void ZKImageListView::keyPressEvent(QKeyEvent* event)
{
    if (!m_dataSource) {
        event->ignore();
        return;
    }
    // Arrow keys act first, so the key-down action further on already finds the new selection.
    directionKey(OVKeyCharacter(event));
    const unsigned flags = OVModifierFlags(event);
    const bool isDelete = OVIsDeleteKey(event);
    if (m_canSelectAll || (m_bCanDrag && m_dataSource->implementsAcceptDrop())) {
        // Delete is left out so that select-all still stands when the key-down action runs; other
        // keys end it.
        if (!isDelete && m_isSelectAll) {
            m_isSelectAll = false;
            update();
        }
        if (event->key() == Qt::Key_A && (flags & OVCommandKeyMask) && !(flags & OVShiftKeyMask)) {
            m_isSelectAll = true;
            update();
        }
    }
    if (m_keyDownAction && !(m_hasTarget && !m_target))
        m_keyDownAction(event);
    // The list removes no items itself: it only drops its selection, and the removal is up to the
    // key-down action.
    if (isDelete) {
        // After the key-down action, which still sees what is to be deleted.
        m_selectedIndex = -1;
        m_isSelectAll = false;
        update();
    }
    // With a data source the list takes every key that reaches this point, so unused ones do not
    // go on to the parent.
    event->accept();
}

void ZKImageListView::directionKey(char32_t key)
{
    const int64_t s = getSelectedIndex();
    const int64_t n = count();
    const int64_t c = drawCountsInListViewPerline();
    // -3 means no move. With nothing selected s is -1, so the right arrow in a row picks item 0.
    int64_t next = -3;
    // Left and right run on across rows: with 3 columns, left from item 3 goes to item 2 at the
    // end of the row above. Down from item 6 of 8 does nothing, since 9 is past the end.
    if (m_scrollKind == 1 && c > 1) {
        if (key == OVUpArrowFunctionKey && s - c >= 0)
            next = s - c;
        else if (key == OVDownArrowFunctionKey && s + c < n)
            next = s + c;
        else if (key == OVLeftArrowFunctionKey && s >= 1)
            next = s - 1;
        else if (key == OVRightArrowFunctionKey && s + 1 < n)
            next = s + 1;
    } else if (m_scrollKind == 1) {
        if (key == OVUpArrowFunctionKey && s >= 1)
            next = s - 1;
        else if (key == OVDownArrowFunctionKey && s + 1 < n)
            next = s + 1;
    } else {
        if (key == OVLeftArrowFunctionKey && s >= 1)
            next = s - 1;
        else if (key == OVRightArrowFunctionKey && s + 1 < n)
            next = s + 1;
    }
    if (next == -3)
        return;
    // Select first, then report, as with a click: the action finds the new index, and the message
    // has the single-click type.
    setSelectedItem(next);
    ZKImageListViewMsg message;
    message.setMouseClickType(1);
    sendAction(&message);
    update();
}

// ---- drag source -----------------------------------------------------------------------

void ZKImageListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_pressed)
        return;
    // The source must implement acceptDrop, because a drag that ends outside the keep area is
    // reported through it.
    if (!m_dataSource || !m_dataSource->implementsAcceptDrop() || !m_bCanDrag)
        return;
    // One press starts at most one drag; further moves do nothing until the next single press on
    // an item.
    m_pressed = false;
    const int64_t index = indexFromPoint(toListPoint(event->position()));
    if (index == -1)
        return;
    // This item supplies only the picture and its starting place. What gets moved at the end is
    // the selected item, which the press has set.
    startDrag(index, event->position());
}

void ZKImageListView::startDrag(int64_t index, const QPointF& mouse)
{
    const ZKImageListLayout L = currentLayout();
    const COVRectEx cell = L.cellRect(index);
    QImage picture = m_dataSource->imageListView_thumbnailForItem(this, index);
    if (picture.isNull())
        picture = defaultImage();
    const COVSizeEx size = L.draggedImageSize(COVSizeEx(picture.width(), picture.height()));
    // The picture starts over the cell, raised above the name line.
    const COVPointEx origin(cell.x, cell.y + ZKImageListLayout::kNameHeight);
    const COVPointEx press = toListPoint(mouse);
    // The way from the pointer to the picture's lower-left corner. For a cell at (20, 180) pressed
    // at (40, 190) it is (-20, 5); draggedImageMovedTo adds it to each mouse position.
    m_dragImageOffset = COVPointEx(origin.x - press.x, origin.y - press.y);

    auto* drag = new QDrag(this);
    drag->setMimeData(new OVImageListDragData); // nothing of ours goes with it
    if (!picture.isNull() && size.w >= 1 && size.h >= 1) {
        drag->setPixmap(QPixmap::fromImage(picture.scaled(int(std::lround(size.w)), int(std::lround(size.h)),
                                                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        const QPointF topLeft = OVFlipRect(COVRectEx(origin.x, origin.y, size.w, size.h), height()).topLeft();
        // Keeps the pressed spot under the pointer, so the picture does not jump when the drag
        // starts. Both points are in Qt coordinates here.
        drag->setHotSpot((mouse - topLeft).toPoint());
    }

    // Raised before the drag runs: the drag event handlers use it to tell this drag from one that
    // comes from elsewhere.
    m_dragActive = true;
    // A drag released where it began stays where it is.
    draggedImageMovedTo(mouse);
    // Qt reports no moves outside the list: follow the pointer while the drag runs.
    OVTimer poll;
    poll.setCallback([this] { draggedImageMovedTo(currentMousePosition()); });
    poll.start(kDragPollMs, true);
    // Returns when the drag is over. The drop action is not used; the pointer's position
    // afterwards decides what happens.
    execDrag(drag);
    poll.stop();
    m_dragActive = false;
    draggedImageEndedAt(currentMousePosition());
}

Qt::DropAction ZKImageListView::execDrag(QDrag* drag)
{
    // Qt deletes the drag after exec.
    return drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

QPointF ZKImageListView::currentMousePosition() const
{
    return mapFromGlobal(QPointF(QCursor::pos()));
}

bool ZKImageListView::isInKeepArea(const QPointF& p) const
{
    // Measured around the whole list in Qt coordinates, so parts scrolled out of view count as
    // inside.
    return p.x() >= -kKeepAreaX && p.y() >= -kKeepAreaY && p.x() <= width() + kKeepAreaX &&
           p.y() <= height() + kKeepAreaY;
}

void ZKImageListView::autoScrollVertically(double step)
{
    QAbstractScrollArea* area = scrollArea();
    if (!area)
        return;
    QScrollBar* bar = area->verticalScrollBar();
    // The bar counts from the top, so a positive step moves towards the last row.
    const int value = std::clamp(bar->value() + int(step), bar->minimum(), bar->maximum());
    if (value != bar->value())
        bar->setValue(value);
}

void ZKImageListView::draggedImageMovedTo(const QPointF& qtMouse)
{
    if (isInKeepArea(qtMouse)) {
        const COVPointEx mouse = toListPoint(qtMouse);
        // The centre of a cell-sized box at the picture's corner chooses the place, not the
        // pointer, so it does not matter where in the item the press was.
        const COVPointEx centre(mouse.x + m_dragImageOffset.x + m_drawAreaRect.w / 2,
                                mouse.y + m_dragImageOffset.y + m_drawAreaRect.h / 2);
        const int64_t k = indexFromPointForInsert(centre);
        // Over a gap the answer is -1 and the last position stays, so a release there still uses
        // it. Leaving the keep area is what clears it.
        if (k != -1 && k != m_insertIndex) {
            m_insertIndex = k;
            update();
        }
    } else {
        m_insertIndex = -1;
        update();
    }
    if (m_scrollKind != 1)
        return;
    // Near or past the scroll view's bottom or top edge: one step per move.
    if (QAbstractScrollArea* area = scrollArea()) {
        const double y = mapTo(area, qtMouse).y();
        if (y > area->height())
            autoScrollVertically(kDragScrollStep);
        else if (y < 0)
            autoScrollVertically(-kDragScrollStep);
    }
}

void ZKImageListView::draggedImageEndedAt(const QPointF& qtMouse)
{
    const int64_t s = getSelectedIndex();
    if (isInKeepArea(qtMouse)) {
        const int64_t t = s >= 0 ? ZKImageListLayout::dropTarget(s, m_insertIndex) : -1;
        if (t != -1) {
            // The selection follows the moved item, and is set before the call so that a source
            // asking for it gets the new index. Moving item 0 to after item 2 reports 0 and 2.
            m_selectedIndex = t;
            if (m_dataSource && m_dataSource->implementsDragIndex())
                m_dataSource->imageListView_dragIndex_dropIndex(this, s, t);
        }
        m_insertIndex = -1;
        update();
    } else if (m_dataSource && m_dataSource->implementsAcceptDrop()) {
        // Outside the keep area the item was dragged out: no data and a last argument of 0,
        // whereas performDragOperation passes 1 with the dropped data. The index is that of the
        // dragged item.
        if (s >= 0)
            m_dataSource->imageListView_acceptDrop(this, nullptr, s, 0);
        m_insertIndex = -1;
        m_selectedIndex = -1;
        update();
    }
}

// ---- drop destination --------------------------------------------------------------------

int ZKImageListView::draggingUpdated(const QMimeData* mime, const QPointF& qtPoint, bool fromThisProcess)
{
    // Pictures and file names, and only from drags made in this process.
    if (!fromThisProcess || !mime || !(mime->hasImage() || mime->hasUrls()))
        return 0;
    // Here the pointer itself chooses the place, and -1 is taken over too, so the mark goes away
    // over a gap.
    const int64_t k = indexFromPointForInsert(toListPoint(qtPoint));
    if (k != m_insertIndex) {
        m_insertIndex = k;
        update();
    }
    if (m_scrollKind == 1) {
        if (QAbstractScrollArea* area = scrollArea()) {
            // Height above the visible bottom edge: with the view starting at y 300, a pointer at
            // 310 gives 10 and scrolls down one step.
            const double aboveBottom = toListPoint(qtPoint).y - visibleRect().y;
            if (aboveBottom < 20)
                autoScrollVertically(kDragScrollStep);
            else if (aboveBottom > area->height() - 20)
                autoScrollVertically(-kDragScrollStep);
        }
    }
    return 1;
}

bool ZKImageListView::performDragOperation(const QMimeData* mime, bool fromThisProcess)
{
    bool result = false;
    if (fromThisProcess && mime && m_bCanDrop && m_dataSource && m_dataSource->implementsAcceptDrop()) {
        // After item k means index k + 1; both -100 and -1 come out as 0, the front.
        const int64_t index = m_insertIndex == -100 ? 0 : m_insertIndex + 1;
        // A source that gives no answer counts as having refused the drop.
        result = m_dataSource->imageListView_acceptDrop(this, mime, index, 1).value_or(false);
    }
    if (m_insertIndex != -1) {
        m_insertIndex = -1;
        update();
    }
    return result;
}

void ZKImageListView::dragEnterEvent(QDragEnterEvent* event)
{
    event->accept();
    // An enter event is a move event as well, so the same test gives the final answer and can take
    // the acceptance back.
    dragMoveEvent(event);
}

void ZKImageListView::dragMoveEvent(QDragMoveEvent* event)
{
    // The list's own drag is a reorder: it goes by position alone and is not tested for pictures
    // or files.
    if (m_dragActive && event->source() == this) {
        draggedImageMovedTo(event->position());
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    // Qt gives a source object only for drags that began in this application; null means the drag
    // came from outside.
    if (draggingUpdated(event->mimeData(), event->position(), event->source() != nullptr)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ZKImageListView::dragLeaveEvent(QDragLeaveEvent*)
{
    // Our own drag keeps its place until it is seen outside the keep area.
    if (!m_dragActive && m_insertIndex != -1) {
        m_insertIndex = -1;
        update();
    }
}

void ZKImageListView::dropEvent(QDropEvent* event)
{
    // Only accepted here. startDrag carries out the move through draggedImageEndedAt once the drag
    // has returned; doing it here too would move the item twice.
    if (m_dragActive && event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    if (performDragOperation(event->mimeData(), event->source() != nullptr)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- the scroll view -------------------------------------------------------------------------

ZKScrollView::ZKScrollView(QWidget* parent) : QScrollArea(parent)
{
    // The list sets its own size; a resizable widget would be stretched to the viewport by the
    // scroll area.
    setWidgetResizable(false);
    // The scroll area takes ownership of the new bars and deletes those they replace.
    setHorizontalScrollBar(new LVScroller(Qt::Horizontal));
    setVerticalScrollBar(new LVScroller(Qt::Vertical));
    setSupportScrollKind(0);
}

ZKScrollView::~ZKScrollView() = default;

void ZKScrollView::setSupportScrollKind(int kind)
{
    m_scrollKind = kind;
    // The list sizes itself to the content area: only its long side scrolls.
    if (kind == 1) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

void ZKScrollView::setDocumentView(QWidget* view)
{
    // Taken out first, because setWidget would delete the old view at once, while its size is
    // still needed for the new one. Pass a different widget, since the old one is deleted; null
    // leaves the area empty.
    QWidget* old = takeWidget();
    if (old && view)
        view->setGeometry(old->rect());
    setWidget(view);
    // Deletion waits for the event loop, so a handler of the old view may itself make this call.
    if (old)
        old->deleteLater();
}

void ZKScrollView::setScrollToHead()
{
    // Value 0 on both bars shows the first item for either kind: a row starts at the left, a grid
    // at the top.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}
