#include "OVImageListScrollView.h"

#include "OVImageListScroller.h"

#include <QPainter>

OVImageListScrollView::OVImageListScrollView(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(false);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_horizontal = new OVImageListScroller(Qt::Horizontal);
    m_vertical = new OVImageListScroller(Qt::Vertical);
    setHorizontalScrollBar(m_horizontal);
    setVerticalScrollBar(m_vertical);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The list goes first, while this is still a whole scroll view: the list
// reaches its scroll view as it is deleted, and must not find a bare QWidget.
OVImageListScrollView::~OVImageListScrollView()
{
    m_going = true;
    delete widget();
}

void OVImageListScrollView::paintEvent(QPaintEvent* event)
{
    QScrollArea::paintEvent(event);
    if (!m_backColor.isValid())
        return;
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), m_backColor);
}
