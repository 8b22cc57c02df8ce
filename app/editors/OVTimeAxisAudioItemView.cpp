/*
 * Paints a music item and turns mouse and key input into reports to its delegate. A press or a
 * hover asks musicZone() which part lies under the pointer and keeps the answer in m_dragType and
 * m_cutType; moves with the button down read them to report a cut or a move, and the release sends
 * the matching end notice. The view does not change its own geometry: it reports steps and relies
 * on being placed again. Without a delegate it paints nothing and reports nothing.
 */
#include "OVTimeAxisAudioItemView.h"

#include "OVTimeAxisLayout.h"

#include <LVContrast.h>

#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIFont.h>
#include <OVUI/OVUIGeometry.h>

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace L = OVTimeAxisLayout;

OVTimeAxisAudioItemView::OVTimeAxisAudioItemView(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends moves only while a button is down, and the resize cursor could
    // not follow a hover.
    setMouseTracking(true);
    // A click gives the view the keyboard focus, which Delete needs to arrive here.
    setFocusPolicy(Qt::ClickFocus);
}

OVTimeAxisAudioItemView::~OVTimeAxisAudioItemView() = default;

void OVTimeAxisAudioItemView::paintEvent(QPaintEvent*)
{
    if (!m_delegate)
        return;
    QPainter painter(this);
    const bool selected = m_delegate->OVTimeAxisAudioItemViewDelegate_isSelect(this);
    // The gradients keep their hues, darkened where the white name would not read.
    static const QColor titleColour(255, 255, 255);
    const auto under = [](const QColor& c) { return readableOn(c, titleColour, kItemTextContrast); };
    // The stops are worked out once, on the first paint, and shared by all items.
    static const QColor plain[2] = {under(QColor(0, 185, 255)), under(QColor(16, 77, 189))};
    static const QColor chosen[2] = {under(QColor(0, 174, 166)), under(QColor(11, 56, 129))};
    const QColor* stops = selected ? chosen : plain;
    QLinearGradient fill(0, 0, 0, height()); // starting colour at the top
    fill.setColorAt(0, stops[0]);
    fill.setColorAt(1, stops[1]);
    painter.fillRect(rect(), fill);

    const QString title = m_delegate->OVTimeAxisAudioItemViewDelegate_getAudioString(this);
    if (!title.isNull()) {
        const OVTextAttributes attrs{OVFont(QStringLiteral("Helvetica Neue"), 15), titleColour};
        const QSizeF s = OVSizeWithAttributes(title, attrs);
        // Centres the text: a height of 40 and text 18 high give 11.
        const double y = (height() - s.height()) / 2;
        painter.setClipRect(rect());
        for (double x : L::titleTiles(s.width(), width()))
            OVDrawString(&painter, title, QPointF(x, OVFlipTop(y, s.height(), height())), attrs);
    }
    painter.setPen(selected ? QPen(QColor(234, 173, 14), 2.0) : QPen(Qt::black, 1.0));
    // Half the pen's width, so the stroke stays inside the view: the 2 wide pen covers 0 to 2, the
    // 1 wide pen 0 to 1.
    const double inset = selected ? 1.0 : 0.5;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

void OVTimeAxisAudioItemView::setResizeCursor(bool resize)
{
    const Qt::CursorShape shape = resize ? Qt::SizeHorCursor : Qt::ArrowCursor;
    // Runs on each mouse move, so the cursor is set only when its shape changes.
    if (cursor().shape() != shape)
        setCursor(shape);
}

void OVTimeAxisAudioItemView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_delegate) {
        // An ignored press goes on to the parent widget, so other buttons can be handled there.
        event->ignore();
        return;
    }
    m_pressed = true;
    const int clicks = OVClickCount(event);
    if (clicks == 1) {
        const COVPointEx p = OVUnflipPoint(event->position(), height());
        m_markX = p.x;
        // The zone under the press decides the gesture, even without a hover before it.
        int cutType = int(m_cutType);
        // musicZone() writes through an int pointer while m_cutType is 64 bits wide, hence the
        // copy in and out.
        m_dragType = L::musicZone(p, width(), height(), &cutType);
        m_cutType = cutType;
        m_delegate->OVTimeAxisAudioItemViewDelegate_click(this);
    } else if (clicks == 2) {
        m_delegate->OVTimeAxisAudioItemViewDelegate_doubleClick(this);
    }
}

void OVTimeAxisAudioItemView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a double click here instead of as a press; passing it on
    // lets the click count choose the report.
    mousePressEvent(event);
}

void OVTimeAxisAudioItemView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_delegate)
        return;
    const COVPointEx p = OVUnflipPoint(event->position(), height());
    // Both tests must hold for a drag. If a release never reached the view, m_pressed is stale,
    // and the move counts as a hover.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
        int cutType = int(m_cutType);
        m_dragType = L::musicZone(p, width(), height(), &cutType);
        m_cutType = cutType;
        setResizeCursor(m_dragType == 1);
        if (m_dragType == 1)
            m_delegate->OVTimeAxisAudioItemViewDelegate_WillCut(this);
        else
            m_delegate->OVTimeAxisAudioItemViewDelegate_NoCut(this);
        return;
    }
    // The zone is not tested again during a drag, so a cut stays a cut when the pointer leaves the
    // edge.
    if (m_dragType == 1) {
        setResizeCursor(true);
        // The offset is measured inwards from the edge held. In a view 200 wide, x = 190 at the
        // end edge and x = 10 at the start edge both give 10; a pointer outside the view gives a
        // negative offset.
        if (m_cutType == 1)
            m_delegate->OVTimeAxisAudioItemViewDelegate_Cut(width() - p.x, 1, this);
        else
            m_delegate->OVTimeAxisAudioItemViewDelegate_Cut(p.x, 0, this);
        return;
    }
    m_dragType = 0;
    // With a press at 30, a pointer at 35 reports 5. Once the view has been placed 5 further on,
    // the same pointer reads 30 and the step is 0, so m_markX stays fixed for the whole drag.
    m_delegate->OVTimeAxisAudioItemViewDelegate_Move(p.x - m_markX, this);
}

void OVTimeAxisAudioItemView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_delegate)
        return;
    m_pressed = false;
    if (m_dragType == 1)
        m_delegate->OVTimeAxisAudioItemViewDelegate_cutEnd(this);
    else if (m_dragType == 0)
        m_delegate->OVTimeAxisAudioItemViewDelegate_moveEnd(this);
    m_delegate->OVTimeAxisAudioItemViewDelegate_MouseUp(this);
    // Reset only after the end notices, so dragType() still tells the gesture while the delegate
    // handles them.
    m_dragType = -1;
    m_delegate->OVTimeAxisAudioItemViewDelegate_NoCut(this);
}

void OVTimeAxisAudioItemView::leaveEvent(QEvent*)
{
    setResizeCursor(false);
    if (m_delegate)
        m_delegate->OVTimeAxisAudioItemViewDelegate_NoCut(this);
}

void OVTimeAxisAudioItemView::keyPressEvent(QKeyEvent* event)
{
    if (OVIsDeleteKey(event) && m_delegate)
        m_delegate->OVTimeAxisAudioItemViewDelegate_removeItem(this);
    // Keys other than Delete are accepted too, so none of them travels on to the parent widget.
    event->accept();
}
