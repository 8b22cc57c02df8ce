#include "OVMenuWindowView.h"

#include "PallenorModel.h"

#include <QPainter>

OVMenuWindowView::OVMenuWindowView(QWidget* parent)
    : QWidget(parent)
{
}

void OVMenuWindowView::setSelectedIndex(int index)
{
    m_selected = index;
    update();
}

void OVMenuWindowView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_model)
        return;
    COVMenuTemplate* page = m_model->pageAt(m_model->currentPage - 1);
    if (!page)
        return;
    // The page's full-size picture, fitted into the area of the current aspect.
    if (page->getImage().isNull() || page->getBeEdited())
        m_model->combinRealImageForTemplate(page);
    const COVRectEx area = m_model->getBgRect(m_model->getPixAspect() == OV_PIX_ASPECT_16X9);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(area.x, height() - area.y - area.h, area.w, area.h), page->getImage());
}
