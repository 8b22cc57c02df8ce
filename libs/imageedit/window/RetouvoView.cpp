/*
 * Paints the delegate's picture on a black canvas and turns the left button's presses and drags
 * into a crop rectangle or into clicks for the text tool. resetFrame places the picture and sizes
 * the widget, and painting and cropping rely on the rectangles it leaves. Mouse positions are
 * first turned into lower-left canvas coordinates; a drag then moves or redraws the crop
 * rectangle, which is clamped to the picture and reported to the delegate. The hover areas choose
 * the cursor and share the flags that the mouse handlers set.
 */
#include "RetouvoView.h"

#include <OVUI/OVUIEvents.h>
#include <OVUI/OVUIGeometry.h>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace L = RetouvoViewLayout;

RetouvoView::RetouvoView(QWidget* parent) : QWidget(parent)
{
    // Moves without a button must arrive too: they drive the crossing test for the crop area and
    // m_moveFlag.
    setMouseTracking(true);
}

RetouvoView::~RetouvoView() = default;

bool RetouvoView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == parentWidget())
        resetFrame();
    return QWidget::eventFilter(watched, event);
}

COVRectEx RetouvoView::resetFrame()
{
    // The viewport's resizes lay the canvas out again.
    if (parentWidget() && !property("retouvoWatching").toBool()) {
        parentWidget()->installEventFilter(this);
        // Marks the filter as installed, so later calls do not install it again.
        setProperty("retouvoWatching", true);
    }
    if (!m_delegate)
        return COVRectEx();
    const QImage picture = m_delegate->getDrawImage();
    const double s = m_delegate->getImageScaling();
    const COVSizeEx drawn(picture.width() * s, picture.height() * s);
    const COVRectEx visible = m_delegate->getScrollViewRect();
    const L::Scrollers scrollers = L::scrollersFor(drawn, COVSizeEx(visible.w, visible.h));
    if (scrollers.vertical && !scrollers.horizontal) {
        m_delegate->setHasVerticalScroll(true);
        m_delegate->setHasHorizontalScroll(false);
    } else {
        m_delegate->setHasHorizontalScroll(scrollers.horizontal);
        m_delegate->setHasVerticalScroll(scrollers.vertical);
    }
    // Asked again because showing or hiding a scroll bar can change the visible area.
    const COVRectEx after = m_delegate->getScrollViewRect();
    const L::Layout layout = L::layoutFor(drawn, scrollers, COVSizeEx(after.w, after.h));
    // The same picture placed elsewhere (the visible area changed): the crop
    // rectangle and its points stay on the picture.
    const COVRectEx old = m_drawImageRect;
    // Only a move is carried over. When the drawn size differs, as after a change of scale, the
    // crop rectangle is left where it was.
    if (old.w == layout.drawImageRect.w && old.h == layout.drawImageRect.h) {
        const double dx = layout.drawImageRect.x - old.x, dy = layout.drawImageRect.y - old.y;
        for (COVRectEx* r : {&m_cropRect, &m_moveRect, &m_areaRect})
            if (r->w > 0 || r->h > 0)
                *r = OVOffsetRect(*r, dx, dy);
        for (COVPointEx* p : {&m_pointDown, &m_pointDrag})
            *p = COVPointEx(p->x + dx, p->y + dy);
    }
    // Set before the resize below, so whoever watches for it, such as RetouvoCtrl's event filter,
    // reads the new place.
    m_drawImageRect = layout.drawImageRect;
    // Without a picture the crop limits stay those of the last one.
    if (!picture.isNull())
        m_originRect = m_drawImageRect;
    const QSize size(int(std::ceil(layout.frame.w)), int(std::ceil(layout.frame.h)));
    if (size != this->size())
        resize(size);
    update();
    return layout.frame;
}

void RetouvoView::setMouseDrag(bool on)
{
    m_isMouseDrag = on;
    update();
}

void RetouvoView::initPointDownAndPointDrag()
{
    m_pointDown = COVPointEx();
    m_pointDrag = COVPointEx();
}

void RetouvoView::setTrackArea()
{
    m_area = true;
    m_areaRect = m_cropRect;
    // Starts as outside, so the next move within the area counts as entering it.
    m_insideArea = false;
}

void RetouvoView::removeTrackArea()
{
    m_area = false;
    m_insideArea = false;
}

COVPointEx RetouvoView::toCanvas(const QPointF& qt) const
{
    return OVUnflipPoint(qt, height());
}

// The picture and the crop rectangle are kept in lower-left coordinates and flipped by the
// widget's height only here.
void RetouvoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_delegate)
        return;
    const QImage picture = m_delegate->getDrawImage();
    if (picture.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(OVFlipRect(m_drawImageRect, height()), picture);
    if (m_isMouseDrag && m_isDrawRect && m_cropRect.w > 0) {
        painter.setPen(QPen(Qt::green, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(OVFlipRect(m_cropRect, height()));
    }
}

void RetouvoView::updateCropRect()
{
    if (!m_isMouseDrag)
        return;
    if (m_rectIsMove) {
        // Worked out from the rectangle as it stood at the press and the two points of the drag,
        // not from the previous step alone.
        m_cropRect = L::movedCropRect(m_cropRect, m_moveRect, m_pointDown, m_pointDrag, m_originRect);
    } else {
        m_cropRect = L::newCropRect(m_pointDown, m_pointDrag);
        // The new rectangle is also the starting point for a later move.
        m_moveRect = m_cropRect;
    }
    m_cropRect = L::clampToPicture(m_cropRect, m_originRect);
    if (m_cropRect.w == 0 || !m_delegate)
        return;
    const QImage picture = m_delegate->getDrawImage();
    const COVRectEx report =
        L::cropReport(m_cropRect, m_drawImageRect, m_delegate->getImageScaling(), picture.height());
    // Moves that leave the reported crop unchanged do not trouble the delegate.
    if (report == m_lastReport)
        return;
    m_lastReport = report;
    m_delegate->setCropRectInfo(report);
}

void RetouvoView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pointDown = toCanvas(event->position());
    if (m_isCrop) {
        // A press strictly inside the rectangle moves it; one on its edge or outside starts a new
        // one.
        const bool inside = L::strictlyInside(m_pointDown, m_cropRect);
        m_isExitCropRect = inside ? 0 : 1;
        m_rectIsMove = inside;
    }
    m_lastClickCount = OVClickCount(event);
    const bool draw = m_delegate && m_delegate->getisDraw();
    if (m_lastClickCount == 2) {
        if (draw)
            m_delegate->viewClick_withClickCount(m_pointDown, 2);
        // Cutting the fraction means a rectangle less than one point wide or high is not cropped.
        // m_cropIsCancel holds back one double click and is then cleared.
        if (std::trunc(m_cropRect.w) != 0 && std::trunc(m_cropRect.h) != 0 && !m_cropIsCancel) {
            if (m_isCrop && m_delegate) {
                m_delegate->doubleClickCropImage();
                m_isCrop = false;
            }
            m_isDrawRect = false;
            m_rectIsMove = false;
            update();
        } else {
            m_cropIsCancel = false;
        }
        return;
    }
    // Fixes where a move starts from, before the first drag step.
    if (m_cropRect.w != 0)
        m_moveRect = m_cropRect;
    if (draw)
        m_delegate->viewClick_withClickCount(m_pointDown, 1);
}

void RetouvoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click here and not to mousePressEvent, whose branch
    // for two clicks would otherwise not run.
    mousePressEvent(event);
}

void RetouvoView::mouseMoveEvent(QMouseEvent* event)
{
    const COVPointEx p = toCanvas(event->position());
    if (m_area) {
        const bool inside = OVPointInRect(p, m_areaRect);
        if (inside != m_insideArea) {
            m_insideArea = inside;
            if (inside)
                entered(Area::Rect);
            else
                exited(Area::Rect);
        }
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        m_moveFlag = L::strictlyInside(p, m_cropRect);
        return;
    }
    m_dragFlag = true;
    // Once a drag has begun, entering an area no longer gives the text cursor.
    m_isText = false;
    m_pointDrag = m_tempPointDrag = p;
    if (m_isDrawRect) {
        m_isMouseDrag = true;
        updateCropRect();
        update();
        // Renewed at each step because the area is a copy of the crop rectangle and would stay
        // behind it.
        removeTrackArea();
        setTrackArea();
    }
}

void RetouvoView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_tempPointDrag = COVPointEx();
    m_dragFlag = false;
    // -1 is neither of the states cursorUpdate acts on, so the cursor is left alone until the next
    // entry or press.
    m_isExitCropRect = cursor().shape() == Qt::CrossCursor ? 0 : -1;
    if (m_isExitTrackArea)
        m_rectIsMove = false;
    if (m_lastClickCount == 2) {
        removeTrackArea();
        setCursor(Qt::ArrowCursor);
    }
}

void RetouvoView::enterEvent(QEnterEvent*)
{
    if (m_textArea)
        entered(Area::Text);
    if (m_cropArea)
        entered(Area::Crop);
}

void RetouvoView::leaveEvent(QEvent*)
{
    // Leaving the widget ends the inner area too, as no further move will come to report the
    // crossing.
    if (m_area && m_insideArea) {
        m_insideArea = false;
        exited(Area::Rect);
    }
    if (m_textArea)
        exited(Area::Text);
    if (m_cropArea)
        exited(Area::Crop);
}

// Later cursors override earlier ones: the text beam gives way to the hand once a crop drag has
// been made, and cursorUpdate has the last word except in the text area.
void RetouvoView::entered(Area area)
{
    if (m_isText)
        setCursor(Qt::IBeamCursor);
    if (area == Area::Rect)
        m_moveRect = m_cropRect;
    if (m_isMouseDrag)
        setCursor(Qt::PointingHandCursor);
    if (area == Area::Crop)
        m_isExitCropRect = 1;
    else if (area == Area::Rect)
        m_isExitCropRect = 0;
    // A drag point inside the crop rectangle means moving, even when the crop area set the flag to
    // 1 just above.
    if (L::strictlyInside(m_tempPointDrag, m_cropRect))
        m_isExitCropRect = 0;
    m_isExitTrackArea = false;
    if (area != Area::Text)
        cursorUpdate();
}

void RetouvoView::exited(Area area)
{
    if (m_moveFlag && !m_dragFlag)
        m_isExitCropRect = 1;
    if (area == Area::Rect)
        m_isExitTrackArea = true;
    setCursor(Qt::ArrowCursor);
}

// 1 shows the cross for drawing a new rectangle and 0 the hand for moving the present one; other
// values change nothing.
void RetouvoView::cursorUpdate()
{
    if (!m_isCrop)
        return;
    if (m_isExitCropRect == 1)
        setCursor(Qt::CrossCursor);
    else if (m_isExitCropRect == 0)
        setCursor(Qt::PointingHandCursor);
}
