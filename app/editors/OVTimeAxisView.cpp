/*
 * Draws the timeline's background, track lines and ruler, and passes seeks and drags to its
 * delegate in lower-left coordinates. Scrolling or resizing asks the delegate for a layout pass;
 * that pass runs resetFrame, which derives the size from the slideshow's length, the pixel time
 * and the track heights. Heights and length are fetched from the delegate whenever needed, so
 * nothing here goes stale. Without a delegate there are no tracks, the length is 0, and drags are
 * refused.
 */
#include "OVTimeAxisView.h"

#include "OVTimeAxisLayout.h"

#include <OVUI/OVUIColor.h>
#include <OVUI/OVUIFont.h>
#include <OVUI/OVUIGeometry.h>

#include <QDragMoveEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace L = OVTimeAxisLayout;

OVTimeAxisView::OVTimeAxisView(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
}

OVTimeAxisView::~OVTimeAxisView() = default;

void OVTimeAxisView::setScrollView(QScrollArea* scroll)
{
    m_scrollView = scroll;
    // Only sideways scrolling asks for a layout, as the visible left edge from getMarkX depends on
    // it. The connection ends when this view is destroyed.
    if (scroll)
        connect(scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { askFlush(); });
}

double OVTimeAxisView::getTimeLineHeight() const { return L::kTimeLineHeight; }
COVSizeEx OVTimeAxisView::getMarkSize() const { return COVSizeEx(L::kMarkWidth, height()); }

double OVTimeAxisView::getMarkX() const
{
    return m_scrollView ? m_scrollView->horizontalScrollBar()->value() : 0;
}

std::vector<double> OVTimeAxisView::trackHeights() const
{
    std::vector<double> heights;
    if (!m_delegate)
        return heights;
    // The delegate's methods take a non-const pointer, hence the casts in these const getters.
    const int64_t count = m_delegate->OVTimeAxisViewDelegate_getTrackCount(const_cast<OVTimeAxisView*>(this));
    for (int64_t i = 0; i < count; ++i)
        heights.push_back(m_delegate->OVTimeAxisViewDelegate_getTrackHeight(i, const_cast<OVTimeAxisView*>(this)));
    return heights;
}

COVPointEx OVTimeAxisView::getTrackPoint(int64_t i) const
{
    return L::trackPoint(i, height(), trackHeights());
}

double OVTimeAxisView::getDrawPlayViewY() const { return L::playBoxY(height()); }

COVSizeEx OVTimeAxisView::getShouldShowSize() const
{
    double tracks = 0;
    for (double h : trackHeights())
        tracks += h;
    const int64_t total =
        m_delegate ? m_delegate->OVTimeAxisViewDelegate_getSoucreKeepTime(const_cast<OVTimeAxisView*>(this)).getTime() : 0;
    return L::neededSize(total, m_pixelTime.getTime(), tracks);
}

void OVTimeAxisView::resetFrame()
{
    if (!m_scrollView)
        return;
    // The outer size is used because the viewport's changes with the scrollers, and those are only
    // being decided here.
    const QSize v = m_scrollView->size();
    const L::ScrollFit fit = L::fitScroll(getShouldShowSize(), COVSizeEx(v.width(), v.height()));
    m_scrollView->setHorizontalScrollBarPolicy(fit.horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(fit.vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const QSize size(int(fit.size.w), int(fit.size.h));
    // A real resize leads through resizeEvent to another layout request. Skipping an equal size
    // lets that cycle come to rest.
    if (size != this->size())
        resize(size);
}

bool OVTimeAxisView::clickAt(const COVPointEx& p)
{
    // y grows upwards, so the band is the top part: in a view 300 high with a band of 30, a press
    // needs y of at least 270. Presses left of the mark width lie before time 0.
    if (p.x < L::kMarkWidth || p.y < height() - L::kTimeLineHeight || !m_delegate)
        return false;
    // The delegate's answer is not looked at; true means only that the seek was passed on.
    m_delegate->OVTimeAxisViewDelegate_WillSeekTime(LVTime(L::timeForX(p.x, m_pixelTime.getTime())), this);
    return true;
}

void OVTimeAxisView::mousePressEvent(QMouseEvent* event)
{
    clickAt(OVUnflipPoint(event->position(), height()));
    // Accepted even when nothing was sought, so the press does not travel on to the parent
    // widgets.
    event->accept();
}

void OVTimeAxisView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    askFlush();
}

void OVTimeAxisView::askFlush()
{
    if (m_delegate)
        m_delegate->OVTimeAxisViewDelegate_willFlush(this);
}

void OVTimeAxisView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double W = width(), H = height(), T = L::kTimeLineHeight;
    const auto flip = [H](const COVRectEx& r) { return OVFlipRect(r, H); };
    const auto line = [&](double x0, double y0, double x1, double y1) {
        painter.drawLine(OVFlipPoint(COVPointEx(x0, y0), H), OVFlipPoint(COVPointEx(x1, y1), H));
    };
    painter.fillRect(rect(), QColor(34, 34, 34));
    painter.fillRect(flip(COVRectEx(0, H - T + 2, W, T - 2)), QColor(42, 42, 42));

    painter.setPen(QPen(Qt::black, 1.0));
    line(0, H, W, H);
    line(0, H - T, W, H - T);
    painter.setPen(QPen(Qt::black, 0.3));
    // Goes down from the band's lower edge, one line under each track: with H = 300, T = 30 and
    // heights 60 and 40, the lines lie at 210 and 170.
    double y = H - T;
    for (double h : trackHeights()) {
        y -= h;
        line(0, y, W, y);
    }
    line(0, 0, W, 0);

    // The ruler: only the ticks over the visible part are drawn.
    const double y0 = H - T + 2;
    // Without a scroll area the whole width counts as visible, matching getMarkX's 0.
    const double visible = m_scrollView ? m_scrollView->viewport()->width() : W;
    const OVTextAttributes label{OVFont(QStringLiteral("Helvetica"), 12), QColor(200, 200, 200)};
    painter.setPen(QPen(QColor(160, 160, 160), 1.0));
    for (const L::Tick& t : L::ticks(W, m_pixelTime.getTime(), m_unitTime.getTime(), getMarkX(), visible)) {
        line(t.x, y0, t.x, y0 + t.length);
        if (!t.label.isEmpty()) {
            const double lh = OVSizeWithAttributes(t.label, label).height();
            OVDrawString(&painter, t.label, QPointF(t.x + 3, OVFlipTop(y0 + L::kMidTick - 2, lh, H)), label);
            // Sets the tick colour again after the label, so the next tick line does not depend on
            // the pen the text drawing leaves behind.
            painter.setPen(QPen(QColor(160, 160, 160), 1.0));
        }
    }
    painter.setPen(QPen(Qt::black, 1.0));
    line(0, y0, W, y0);
}

// Qt sends drag moves only to a widget that accepted the enter event, so a refusal at the entry
// point must not stand for the whole ruler.
void OVTimeAxisView::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering is always taken, so the moves that follow are asked one by one.
    dragMoveEvent(event);
    event->accept();
}

void OVTimeAxisView::dragMoveEvent(QDragMoveEvent* event)
{
    const int op = m_delegate ? m_delegate->OVTimeAxisViewDelegate_willDragIn(
                                    event->mimeData(), OVUnflipPoint(event->position(), height()), this)
                              : 0;
    if (op == 0) {
        event->ignore();
        return;
    }
    // The action is set explicitly and then accepted with accept(), since acceptProposedAction()
    // would put the proposed action back in its place.
    event->setDropAction(op == 2 ? Qt::LinkAction : Qt::CopyAction);
    event->accept();
}

void OVTimeAxisView::dragLeaveEvent(QDragLeaveEvent*)
{
    if (m_delegate)
        m_delegate->OVTimeAxisViewDelegate_dragExited(this);
}

// No leave event follows a drop, so the delegate has to clear any drag state in this call, whether
// it takes the data or not.
void OVTimeAxisView::dropEvent(QDropEvent* event)
{
    const bool taken = m_delegate && m_delegate->OVTimeAxisViewDelegate_EndDragIn(
                                         event->mimeData(), OVUnflipPoint(event->position(), height()), this);
    if (taken)
        event->acceptProposedAction();
    else
        event->ignore();
}
