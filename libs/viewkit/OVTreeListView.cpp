/*
 * Fills the widget with the delegate's background colour and reports drags over it to the delegate
 * without taking them. Enter and move events both go through draggingUpdated(), which answers
 * false whatever the delegate says.
 */
#include "OVTreeListView.h"

#include <QDragEnterEvent>
#include <QPainter>
#include <QPointer>

OVTreeListView::OVTreeListView(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
}

OVTreeListView::~OVTreeListView() = default;

void OVTreeListView::paintEvent(QPaintEvent*)
{
    if (!m_delegate)
        return;
    QPointer<OVTreeListView> self(this);
    m_delegate->OVTreeListView_Delegate_WillFlush(this);
    // The delegate's message may destroy this view or clear m_delegate, so both are checked before
    // they are used.
    if (!self || !m_delegate)
        return;
    const QColor back = m_delegate->OVTreeListView_Delegate_getBackColor(this);
    if (back.isValid())
        QPainter(this).fillRect(rect(), back);
}

bool OVTreeListView::draggingUpdated()
{
    if (m_delegate)
        m_delegate->OVTreeListView_Delegate_dragIn(this);
    return false;
}

void OVTreeListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Entered so that the moves over the background arrive; none is taken.
    event->accept();
    event->setDropAction(Qt::IgnoreAction);
    draggingUpdated();
}

void OVTreeListView::dragMoveEvent(QDragMoveEvent* event)
{
    draggingUpdated();
    event->ignore();
}
