/*
 * Paints the region black and, once the base class has handled a resize or show, sends the stored
 * action with itself as sender.
 */
#include "LVPreview.h"

#include <QPainter>

LVPreview::LVPreview(QWidget* parent)
    : QWidget(parent)
{
}

void LVPreview::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void LVPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    OVSendAction(m_action, this);
}

void LVPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    OVSendAction(m_action, this);
}
