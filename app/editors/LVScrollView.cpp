/*
 * Fits the scroll area with skinned bars, and keeps one back colour that the viewport's palette
 * and the paint handler share.
 */
#include "LVScrollView.h"

#include <LVScroller.h>

#include <QPainter>

LVScrollView::LVScrollView(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(false);
    setFrameStyle(QFrame::NoFrame);
    // The area takes ownership of each new bar and deletes the old one.
    setHorizontalScrollBar(new LVScroller(Qt::Horizontal));
    setVerticalScrollBar(new LVScroller(Qt::Vertical));
}

LVScrollView::~LVScrollView() = default;

void LVScrollView::setBackColor(const QColor& colour)
{
    m_backColor = colour;
    QPalette p = viewport()->palette();
    // An invalid colour restores the area's own window colour.
    p.setColor(QPalette::Window, colour.isValid() ? colour : palette().color(QPalette::Window));
    viewport()->setPalette(p);
    viewport()->setAutoFillBackground(colour.isValid());
}

void LVScrollView::setScrollerColor(const QColor& colour)
{
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        if (auto* skinned = qobject_cast<LVScroller*>(bar))
            skinned->setScrollerColor(colour);
}

void LVScrollView::paintEvent(QPaintEvent* event)
{
    QScrollArea::paintEvent(event);
    // The scrolled widget is the viewport's child and paints later, so it covers this fill.
    if (m_backColor.isValid()) {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), m_backColor);
    }
}
