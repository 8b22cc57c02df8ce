/*
 * Draws a scroll bar with an optional flat slot colour, with or without arrow buttons. In the
 * arrowless look a private proxy style places every part through knobSpan, so painting, hit tests
 * and knobRect share one geometry. With system arrows the bar keeps the application's style and
 * only the slot's fill may change. paintEvent chooses between these paths from m_arrows and the
 * validity of m_scrollerColor.
 */
#include "LVScroller.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

namespace {

// Lays the bar out without arrow buttons: the groove is the whole bar, so
// drawing, hit tests and dragging all agree that there are no arrows.
class LVScrollerStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                         const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(opt);
        if (cc != CC_ScrollBar || !bar)
            return QProxyStyle::subControlRect(cc, opt, sc, widget);
        const QRect r = bar->rect;
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const int length = horizontal ? r.width() : r.height();
        const int minKnob = pixelMetric(PM_ScrollBarSliderMin, bar, widget);
        const auto [start, span] = LVScroller::knobSpan(length, bar->minimum, bar->maximum, bar->pageStep,
                                                        bar->sliderPosition, minKnob, bar->upsideDown);
        // The parts meet without gaps: with length 200, start 80 and span 40, the page areas cover
        // 0 to 80 and 120 to 200, with the knob between them.
        auto along = [&](int from, int len) {
            return horizontal ? QRect(r.x() + from, r.y(), len, r.height())
                              : QRect(r.x(), r.y() + from, r.width(), len);
        };
        switch (sc) {
        case SC_ScrollBarAddLine:
        case SC_ScrollBarSubLine: return QRect();
        case SC_ScrollBarGroove: return r;
        case SC_ScrollBarSlider: return along(start, span);
        case SC_ScrollBarSubPage: return along(0, start);
        case SC_ScrollBarAddPage: return along(start + span, length - start - span);
        default: return QProxyStyle::subControlRect(cc, opt, sc, widget);
        }
    }
};

} // namespace

// The knob takes the share of the bar that one page takes of range plus page. With length 200,
// range 0 to 100 and page 25 it is 25 * 200 / 125 = 40 long; that leaves 160 of travel, so
// position 50 starts it at 80. An empty range gives a knob as long as the bar, starting at 0.
std::pair<int, int> LVScroller::knobSpan(int length, int minimum, int maximum, int pageStep, int position,
                                         int minKnob, bool upsideDown)
{
    length = std::max(0, length);
    // The subtraction and the product below are done in 64 bits, as extreme int limits or a large
    // page would overflow 32.
    const qint64 range = qint64(maximum) - minimum;
    int span = length;
    if (range > 0) {
        const qint64 page = std::max(0, pageStep);
        span = int(page * length / (range + page));
        // Capping the minimum at half the length leaves a short bar some travel and keeps clamp's
        // lower bound under its upper one: length 20 with minKnob 30 gives 10.
        const int floor = std::min(std::max(0, minKnob), length / 2);
        span = std::clamp(span, floor, length);
    }
    const int start = QStyle::sliderPositionFromValue(minimum, maximum, position, length - span, upsideDown);
    return {start, span};
}

LVScroller::LVScroller(Qt::Orientation orientation, QWidget* parent, Arrows arrows)
    : QScrollBar(orientation, parent), m_arrows(arrows)
{
    if (arrows == Arrows::System)
        return;
    // A proxy style owns its base, so it gets a fresh instance by name and not the shared
    // application style. setStyle takes no ownership, hence the bar as parent.
    auto* style = new LVScrollerStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(this);
    setStyle(style);
}

LVScroller::~LVScroller() = default;

QRect LVScroller::knobRect() const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
}

void LVScroller::setScrollerColor(const QColor& colour)
{
    m_scrollerColor = colour;
}

void LVScroller::paintEvent(QPaintEvent* event)
{
    if (m_arrows == Arrows::System) {
        if (!m_scrollerColor.isValid()) {
            QScrollBar::paintEvent(event);
            return;
        }
        QPainter painter(this);
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect slot = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(slot, m_scrollerColor);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The groove is left out, since drawing it would cover the flat fill just made.
        opt.subControls = QStyle::SC_ScrollBarSlider | QStyle::SC_ScrollBarAddLine | QStyle::SC_ScrollBarSubLine;
        style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &painter, this);
        return;
    }
    QPainter painter(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    // QScrollBar keeps the pressed and hovered part to itself; the option
    // carries neither, so the style would draw no part at all.
    opt.subControls = QStyle::SC_All & ~(QStyle::SC_ScrollBarAddLine | QStyle::SC_ScrollBarSubLine);
    opt.activeSubControls = activePart(opt);
    if (isSliderDown())
        opt.state |= QStyle::State_Sunken;
    if (m_scrollerColor.isValid()) {
        // The flat slot replaces what lies below; pressed or not looks the same.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), m_scrollerColor);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The page areas are dropped along with the groove, as they too would paint over the flat
        // colour.
        opt.subControls = QStyle::SC_ScrollBarSlider;
        opt.activeSubControls &= QStyle::SC_ScrollBarSlider;
    }
    style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &painter, this);
}

QStyle::SubControl LVScroller::activePart(const QStyleOptionSlider& opt) const
{
    // The drag is tested first, so the knob keeps its pressed look even when the pointer has left
    // the bar.
    if (isSliderDown())
        return QStyle::SC_ScrollBarSlider;
    if (!underMouse())
        return QStyle::SC_None;
    const QPoint at = mapFromGlobal(QCursor::pos());
    const QStyle::SubControl part = style()->hitTestComplexControl(QStyle::CC_ScrollBar, &opt, at, this);
    return part == QStyle::SC_ScrollBarAddLine || part == QStyle::SC_ScrollBarSubLine ? QStyle::SC_None : part;
}
