/*
 * Places and paints the header column from answers its delegate gives on the spot; no frame, count
 * or picture is kept between calls. resetFrame must be called from outside when the delegate's
 * point or size changes, as nothing here watches for that. Painting works in lower-left
 * coordinates and flips each shape as it is drawn.
 */
#include "OVTimeAxisMarkView.h"

#include "OVTimeAxisLayout.h"

#include <OVUI/OVUIGeometry.h>

#include <QPainter>

// Presses are left unhandled, so they reach the ruler beneath and seek there.
OVTimeAxisMarkView::OVTimeAxisMarkView(QWidget* parent) : QWidget(parent) {}

OVTimeAxisMarkView::~OVTimeAxisMarkView() = default;

void OVTimeAxisMarkView::resetFrame()
{
    // Stays empty without a delegate, so the column then takes up no space.
    QRect frame;
    if (m_delegate) {
        const COVPointEx o = m_delegate->OVTimeAxisMarkViewDelegate_getShowPoint(this);
        const COVSizeEx s = m_delegate->OVTimeAxisMarkViewDelegate_getShowSize(this);
        // The delegate's point counts from the parent's bottom, so the flip needs the parent's
        // height, not this view's.
        const double parentHeight = parentWidget() ? parentWidget()->height() : s.h;
        frame = OVFlipRect(COVRectEx(o.x, o.y, s.w, s.h), parentHeight).toRect();
    }
    if (frame != geometry())
        setGeometry(frame);
}

void OVTimeAxisMarkView::paintEvent(QPaintEvent*)
{
    if (!m_delegate)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double H = height();
    const auto line = [&](double x0, double y0, double x1, double y1) {
        painter.drawLine(OVFlipPoint(COVPointEx(x0, y0), H), OVFlipPoint(COVPointEx(x1, y1), H));
    };
    const auto icon = [&](const QImage& image, const COVRectEx& r) {
        // A missing picture leaves its cell blank, while the separator lines are still drawn.
        if (image.isNull())
            return;
        const COVRectEx box =
            OVTimeAxisLayout::fitIcon(COVSizeEx(image.width(), image.height()), r, m_drawMarkImageSize);
        painter.drawImage(OVFlipRect(box, H), image);
    };
    painter.fillRect(rect(), QColor(34, 34, 34));
    painter.setPen(QPen(Qt::black, 1.0));
    line(0, 0, width(), 0);
    line(0, H, width(), H);

    const double T = m_delegate->OVTimeAxisMarkViewDelegate_getTimeLineHeight(this);
    const double w = m_delegate->OVTimeAxisMarkViewDelegate_getShowSize(this).w;
    painter.setPen(QPen(Qt::black, 3.0));
    line(0, H - T + 1, w, H - T + 1);
    icon(m_delegate->OVTimeAxisMarkViewDelegate_gettimeLineMarkImage(this), COVRectEx(0, H - T, w, T));
    painter.setPen(QPen(Qt::black, 0.3));
    // Runs downwards from the band's lower edge, as trackPoint does: with height 300, band 30 and
    // tracks of 80 and 50, the lines fall at 190 and 140.
    double y = H - T;
    const int64_t count = m_delegate->OVTimeAxisMarkViewDelegate_getTrackCount(this);
    for (int64_t i = 0; i < count; ++i) {
        const double h = m_delegate->OVTimeAxisMarkViewDelegate_getTrackHeight(i, this);
        y -= h;
        line(0, y, w, y);
        icon(m_delegate->OVTimeAxisMarkViewDelegate_getTrackMarkImage(i, this), COVRectEx(0, y, w, h));
    }
    // One point inside the width, since a line at w itself would fall outside the view.
    line(w - 1, 0, w - 1, H);
}
