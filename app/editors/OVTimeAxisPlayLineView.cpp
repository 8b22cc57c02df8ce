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
    const COVRectEx f = L::playHeadFrame(m_shown.getTime(), std::max<int64_t>(1, pixel), startX, H);
    const double left = std::floor(f.x);
    m_fraction = f.x - left;
    m_lineX = f.x + f.w / 2;
    const QRect geometry(int(left), 0, int(f.w) + 1, int(H));
    if (geometry != this->geometry())
        setGeometry(geometry);
    // Box and line only: presses elsewhere reach what lies beneath.
    const double ty = boxY();
    const QRectF box = OVFlipRect(COVRectEx(m_fraction, ty, L::kPlayHeadWidth, L::kPlayBoxHeight), H);
    const int cx = int(std::floor(m_fraction + L::kPlayHeadWidth / 2));
    QRegion mask(box.toAlignedRect());
    mask += QRect(cx - 1, int(box.bottom()), 3, int(H));
    setMask(mask);
    update();
}

void OVTimeAxisPlayLineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double H = height();
    const double cx = m_fraction + L::kPlayHeadWidth / 2;
    const double ty = boxY();
    painter.setPen(QPen(Qt::red, 1.0));
    painter.drawLine(OVFlipPoint(COVPointEx(cx, 0), H), OVFlipPoint(COVPointEx(cx, ty), H));
    const QRectF box = OVFlipRect(COVRectEx(m_fraction, ty, L::kPlayHeadWidth, L::kPlayBoxHeight), H);
    painter.fillRect(box, QColor(255, 255, 0));
    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    const OVTextAttributes attrs{OVFont(QStringLiteral("Helvetica"), 11), Qt::black};
    OVDrawStringInRect(&painter, L::playHeadLabel(m_shown.getTime()),
                       OVFlipRect(COVRectEx(m_fraction + 4, ty, L::kPlayHeadWidth - 5, L::kPlayBoxHeight - 1), H), attrs);
}

void OVTimeAxisPlayLineView::mousePressEvent(QMouseEvent* event)
{
    const COVPointEx p = OVUnflipPoint(event->position(), height());
    if (p.y > boxY()) {
        m_markX = p.x;
        event->accept();
        return;
    }
    event->ignore(); // on to the ruler beneath
}

void OVTimeAxisPlayLineView::mouseMoveEvent(QMouseEvent* event)
{
    const COVPointEx p = OVUnflipPoint(event->position(), height());
    if (!(event->buttons() & Qt::LeftButton) || p.y <= boxY() || !m_delegate) {
        event->ignore();
        return;
    }
    // The grab point stays: the view moves with the time, so each step is the
    // pointer's offset from the grab point within the moved view.
    const double d = p.x - m_markX;
    if (d == 0)
        return;
    const int64_t pixel = m_delegate->OVTimeAxisPlayLineView_getPixelTime(this).getTime();
    m_delegate->OVTimeAxisPlayLineView_moveSeek(LVTime(int64_t(std::trunc(double(pixel) * std::abs(d)))), d > 0,
                                                this);
}
