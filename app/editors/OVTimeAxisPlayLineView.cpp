/*
 * Shows the current time as a vertical line with a time box and turns drags of the box into seek
 * steps. resetFrame takes the time and scale from the delegate and stores the positions that
 * painting and the mouse handlers rely on, so it has to run before them and again after each
 * change of time, scale or scroll position. A drag does not move the view itself: it reports a
 * step, and the line moves at the next resetFrame.
 */
#include "OVTimeAxisPlayLineView.h"

#include "OVTimeAxisLayout.h"

#include <OVUI/OVUIFont.h>
#include <OVUI/OVUIGeometry.h>

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <cmath>

namespace L = OVTimeAxisLayout;

OVTimeAxisPlayLineView::OVTimeAxisPlayLineView(QWidget* parent) : QWidget(parent) {}
OVTimeAxisPlayLineView::~OVTimeAxisPlayLineView() = default;

double OVTimeAxisPlayLineView::boxY() const
{
    return m_delegate ? m_delegate->OVTimeAxisPlayLineView_getDrawTimeY(const_cast<OVTimeAxisPlayLineView*>(this))
                      : 0;
}

void OVTimeAxisPlayLineView::resetFrame()
{
    if (!m_delegate || !parentWidget())
        return;
    m_shown = m_delegate->OVTimeAxisPlayLineView_getSeekTime(this);
    const int64_t pixel = m_delegate->OVTimeAxisPlayLineView_getPixelTime(this).getTime();
    const double startX = m_delegate->OVTimeAxisPlayLineView_getStartX(this);
    const double H = parentWidget()->height();
    // The scale is held at 1 or more because playHeadFrame divides by it.
    const COVRectEx f = L::playHeadFrame(m_shown.getTime(), std::max<int64_t>(1, pixel), startX, H);
    // m_lineX is in the parent's coordinates; m_boxX and m_lineInView below are relative to this
    // view's left edge.
    m_lineX = f.x + f.w / 2;
    // The header column covers the first kMarkWidth of what is in sight.
    QRect sight = parentWidget()->visibleRegion().boundingRect();
    // The visible region is empty while the parent is not shown; its whole area stands in.
    if (sight.isEmpty())
        sight = parentWidget()->rect();
    const double boxX = L::playBoxX(m_lineX, sight.left() + L::kMarkWidth, sight.left() + sight.width());
    // The view must hold both box and line, even when the box is held back. With the sight
    // starting at 0 and the line at 50, the box is at 50 and left is 49, so box and line both sit
    // at 1 inside the view.
    const double left = std::floor(std::min(boxX, m_lineX - 1));
    m_boxX = boxX - left;
    m_lineInView = m_lineX - left;
    const int width = int(std::max(boxX + L::kPlayHeadWidth, m_lineX + 2) - left) + 1;
    const QRect geometry(int(left), 0, width, int(H));
    if (geometry != this->geometry())
        setGeometry(geometry);
    // Box and line only: presses elsewhere reach what lies beneath.
    const double ty = boxY();
    const QRectF box = OVFlipRect(COVRectEx(m_boxX, ty, L::kPlayHeadWidth, L::kPlayBoxHeight), H);
    const int cx = int(std::floor(m_lineInView));
    QRegion mask(box.toAlignedRect());
    // Three points wide around the line, from the box down; the part of the height beyond the view
    // has no effect.
    mask += QRect(cx - 1, int(box.bottom()), 3, int(H));
    setMask(mask);
    update();
}

void OVTimeAxisPlayLineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double H = height();
    const double cx = m_lineInView;
    const double ty = boxY();
    painter.setPen(QPen(Qt::red, 1.0));
    painter.drawLine(OVFlipPoint(COVPointEx(cx, 0), H), OVFlipPoint(COVPointEx(cx, ty), H));
    const QRectF box = OVFlipRect(COVRectEx(m_boxX, ty, L::kPlayHeadWidth, L::kPlayBoxHeight), H);
    painter.fillRect(box, QColor(255, 255, 0));
    // Half a point inwards keeps the one-point outline inside the box, where the mask would
    // otherwise cut it.
    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    const OVTextAttributes attrs{OVFont(QStringLiteral("Helvetica"), 11), Qt::black};
    OVDrawStringInRect(&painter, L::playHeadLabel(m_shown.getTime()),
                       OVFlipRect(COVRectEx(m_boxX + 4, ty, L::kPlayHeadWidth - 5, L::kPlayBoxHeight - 1), H), attrs);
}

void OVTimeAxisPlayLineView::mousePressEvent(QMouseEvent* event)
{
    const COVPointEx p = OVUnflipPoint(event->position(), height());
    if (p.y > boxY()) {
        // Distance from the line to the pointer in the parent's coordinates: a press at 85 with
        // the line at 60 stores 25.
        m_grabX = p.x + x() - m_lineX;
        event->accept();
        return;
    }
    event->ignore(); // on to the ruler beneath
}

void OVTimeAxisPlayLineView::mouseMoveEvent(QMouseEvent* event)
{
    const COVPointEx p = OVUnflipPoint(event->position(), height());
    // A pointer that sinks to the box's lower edge or below sends no steps until it rises again.
    if (!(event->buttons() & Qt::LeftButton) || p.y <= boxY() || !m_delegate) {
        event->ignore();
        return;
    }
    // The line follows the pointer, keeping the offset it was grabbed at; the
    // box may stop at an end of the view while the line goes on.
    const double d = p.x + x() - m_grabX - m_lineX;
    if (d == 0)
        return;
    const int64_t pixel = m_delegate->OVTimeAxisPlayLineView_getPixelTime(this).getTime();
    // The step is a positive amount plus a direction: at 20 ms per point, d -3 sends 60 and false.
    // As d is measured from m_lineX, the same distance is sent again on the next move unless
    // resetFrame has run in between.
    m_delegate->OVTimeAxisPlayLineView_moveSeek(LVTime(int64_t(std::trunc(double(pixel) * std::abs(d)))), d > 0,
                                                this);
}
