/*
 * Paints one slide's strip and turns mouse and key input into calls on its delegate. The pointer's
 * zone, worked out from the strip's size and the split line's place, picks the gesture: trimming
 * at the end edge, moving the split line, or dragging the body. A press fixes the zone in
 * m_dragType, the moves act on it, and the release ends it; moves without a press only update the
 * cursor and the cut hint. The split line's place is asked of the delegate each time, so painting
 * and hit testing follow the same value.
 */
#include "OVTimeAxisVideoItemView.h"

#include "OVTimeAxisLayout.h"

#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIGeometry.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace L = OVTimeAxisLayout;

OVTimeAxisVideoItemView::OVTimeAxisVideoItemView(QWidget* parent) : QWidget(parent)
{
    // Tracking brings moves without a button held, which hover() needs; click focus lets the strip
    // receive the Delete key after a press.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

OVTimeAxisVideoItemView::~OVTimeAxisVideoItemView() = default;

// Later layers cover earlier ones: background, picture tiles, transition tiles, split line,
// border. Tiles are computed in lower-left coordinates and flipped for Qt.
void OVTimeAxisVideoItemView::paintEvent(QPaintEvent*)
{
    if (!m_delegate)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double W = width(), H = height();
    const COVRectEx bounds(0, 0, W, H);
    painter.fillRect(rect(), QColor(16, 16, 16));
    const double d = m_delegate->OVTimeAxisVideoItemViewDelegate_divLineX(this);
    const QImage picture = m_delegate->OVTimeAxisVideoItemViewDelegate_getVideoImage(this);
    if (!picture.isNull())
        for (const COVRectEx& tile : L::pictureTiles(d, bounds, COVSizeEx(picture.width(), picture.height())))
            painter.drawImage(OVFlipRect(tile, H), picture);
    const QImage transition = m_delegate->OVTimeAxisVideoItemViewDelegate_getTransitionImage(this);
    if (!transition.isNull())
        for (const COVRectEx& tile : L::transitionTiles(d, bounds, COVSizeEx(transition.width(), transition.height())))
            painter.drawImage(OVFlipRect(tile, H), transition);
    // A split line at or beyond the right edge leaves no transition part, so none is drawn.
    if (W > d) {
        painter.setPen(QPen(QColor(51, 51, 51), 3.0));
        painter.drawLine(QPointF(d, 0), QPointF(d, H));
    }
    const bool selected = m_delegate->OVTimeAxisVideoItemViewDelegate_isSelect(this);
    painter.setPen(selected ? QPen(QColor(234, 173, 14), 2.0) : QPen(QColor(100, 100, 100), 1.0));
    // Half the pen width, so the whole stroke stays inside the widget. Selected and 100 wide, the
    // border is centred on x = 1 and x = 99 and its 2-point pen covers 0 to 2 and 98 to 100.
    const double inset = selected ? 1.0 : 0.5;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

void OVTimeAxisVideoItemView::setResizeCursor(bool resize)
{
    const Qt::CursorShape shape = resize ? Qt::SizeHorCursor : Qt::ArrowCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
}

void OVTimeAxisVideoItemView::hover(const QPointF& pos)
{
    const COVPointEx p = OVUnflipPoint(pos, height());
    const double d = m_delegate->OVTimeAxisVideoItemViewDelegate_divLineX(this);
    const int zone = L::slideZone(p, width(), height(), d);
    if (zone == 1)
        m_cutType = 1;
    m_dragType = zone;
    setResizeCursor(zone != -1);
    if (zone != -1)
        m_delegate->OVTimeAxisVideoItemViewDelegate_WillCut(this);
    else
        m_delegate->OVTimeAxisVideoItemViewDelegate_NoCut(this);
}

void OVTimeAxisVideoItemView::mousePressEvent(QMouseEvent* event)
{
    // Ignoring the event lets Qt offer it to the parent widget.
    if (event->button() != Qt::LeftButton || !m_delegate) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressPos = event->position();
    // The zone under the press decides the gesture, even without a hover before it.
    m_dragType = L::slideZone(OVUnflipPoint(m_pressPos, height()), width(), height(),
                              m_delegate->OVTimeAxisVideoItemViewDelegate_divLineX(this));
    const int clicks = OVClickCount(event);
    if (clicks == 1)
        m_delegate->OVTimeAxisVideoItemViewDelegate_click(this);
    else if (clicks == 2)
        m_delegate->OVTimeAxisVideoItemViewDelegate_doubleClick(this);
}

// Qt delivers the second press of a double click here, so it is handed on to be counted and to arm
// the gesture again.
void OVTimeAxisVideoItemView::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void OVTimeAxisVideoItemView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_delegate)
        return;
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
        hover(event->position());
        return;
    }
    const COVPointEx p = OVUnflipPoint(event->position(), height());
    const double d = m_delegate->OVTimeAxisVideoItemViewDelegate_divLineX(this);
    switch (m_dragType) {
    case 1:
        setResizeCursor(true);
        // Positive while the pointer is left of the end edge: at width 200 and x = 180 it is 20.
        // As width() is the current one, the strip must be laid out again between moves, or the
        // next offset contains this distance too.
        m_delegate->OVTimeAxisVideoItemViewDelegate_Cut(width() - p.x, m_cutType, this);
        break;
    case 2:
        setResizeCursor(true);
        m_delegate->OVTimeAxisVideoItemViewDelegate_VideoAdJust(d - p.x, this);
        break;
    case -1:
        // Distance is the sum of both axes: 6 across and 5 down make 11, enough for a drag
        // distance of 10. Shorter moves leave the press a plain click.
        if ((event->position() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            break;
        // The state is settled before the call, because the view may not exist after it.
        m_dragType = 0;
        m_pressed = false; // the drag takes the rest of the gesture
        m_delegate->OVTimeAxisVideoItemViewDelegate_beginReorderDrag(this);
        return; // this view may be retired by now; touch nothing
    default: break;
    }
}

void OVTimeAxisVideoItemView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_delegate)
        return;
    m_pressed = false;
    // Only the two edge gestures have a cut to finish; a plain click on the body skips this.
    if (m_dragType == 1 || m_dragType == 2)
        m_delegate->OVTimeAxisVideoItemViewDelegate_cutEnd(this);
    m_dragType = -1;
    m_delegate->OVTimeAxisVideoItemViewDelegate_NoCut(this);
}

void OVTimeAxisVideoItemView::leaveEvent(QEvent*)
{
    // Undoes what hover() set, since no further move arrives once the pointer is outside.
    setResizeCursor(false);
    if (m_delegate)
        m_delegate->OVTimeAxisVideoItemViewDelegate_NoCut(this);
}

void OVTimeAxisVideoItemView::keyPressEvent(QKeyEvent* event)
{
    // Delete removes the selection; every other key is swallowed.
    if (OVIsDeleteKey(event) && m_delegate)
        m_delegate->OVTimeAxisVideoItemViewDelegate_removeItem(this);
    event->accept();
}
