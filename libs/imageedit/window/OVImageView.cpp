/*
 * Shows and drags a view that its delegate places and fills. A drag goes from mouseMoveEvent() to
 * the delegate and, on a true answer, back through relayout() and a repaint. Delegate rectangles
 * are flipped with the parent's height, so without a parent placing and clipping are skipped.
 */
#include "OVImageView.h"

#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIGeometry.h>

#include <QMouseEvent>
#include <QPainter>

OVImageView::OVImageView(QWidget* parent) : QWidget(parent) {}

void OVImageView::relayout()
{
    if (!m_delegate || !parentWidget())
        return;
    const QRectF frame = OVFlipRect(m_delegate->OVImageView_Delegate_getDrawRect(this), parentWidget()->height());
    setGeometry(OVWidgetRect(frame));
}

void OVImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_delegate && parentWidget()) {
        // The flipped clip is in parent coordinates; taking off pos() makes it the view's own, so
        // an edge at 30 with the view at 50 becomes -20.
        if (const std::optional<COVRectEx> clip = m_delegate->OVImageView_Delegate_getClipRect(this))
            p.setClipRect(OVFlipRect(*clip, parentWidget()->height()).translated(-QPointF(pos())));
    }
    if (m_delegate) {
        const QImage image = m_delegate->OVImageView_Delegate_getImage(this);
        // Unscaled from the lower-left corner; what lies beyond the bounds is clipped.
        if (!image.isNull())
            p.drawImage(QPointF(0, height() - image.height()), image);
    }
    QPen pen(m_borderColor, 1);
    pen.setDashPattern({5, 2});
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, width() - 1, height() - 1));
}

void OVImageView::mousePressEvent(QMouseEvent* event)
{
    if (OVClickCount(event) == 2 && m_delegate)
        m_delegate->OVImageView_Delegate_doubleClick(this);
}

void OVImageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press as a double click event, so it is passed on to the click count
    // test.
    mousePressEvent(event);
}

void OVImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const COVPointEx p = OVUnflipPoint(event->position(), height());
    // The first move after a release just sets the start point. Points are relative to the view:
    // from 10 to 14 gives -4, and once the view has followed by 4 the pointer is at 10 again, so
    // the start point stays valid.
    if (m_beginDrag) {
        m_beginDrag = false;
        m_beginPoint = p;
        return;
    }
    if (m_delegate
        && m_delegate->OVImageView_Delegate_ChangePostion(COVSizeEx(m_beginPoint.x - p.x, m_beginPoint.y - p.y), this)) {
        relayout();
        update();
    }
}

void OVImageView::mouseReleaseEvent(QMouseEvent*)
{
    m_beginDrag = true;
}
