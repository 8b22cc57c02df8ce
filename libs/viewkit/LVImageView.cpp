/*
 * Paints the stored image smoothly stretched to the widget's rect; after setImage, a caller that
 * wants the new picture shown must request update().
 */
#include "LVImageView.h"

#include <QPainter>

LVImageView::LVImageView(QWidget* parent) : QWidget(parent) {}
LVImageView::~LVImageView() = default;

void LVImageView::setImage(const QImage& image) { m_image = image; }

void LVImageView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull() || !m_isStretchToFull)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(rect()), m_image);
}
