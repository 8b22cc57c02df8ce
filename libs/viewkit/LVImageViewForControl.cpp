/*
 * Paints a black ground and then the stored image, placed by the static imageRect from the image
 * size, the widget rect and the current scaling. Both setters store their value and call update(),
 * so a change shows at the next paint.
 */
#include "LVImageViewForControl.h"

#include <QPainter>

#include <algorithm>

LVImageViewForControl::LVImageViewForControl(QWidget* parent) : QWidget(parent) {}
LVImageViewForControl::~LVImageViewForControl() = default;

void LVImageViewForControl::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void LVImageViewForControl::setImageScaling(ImageScaling scaling)
{
    m_scaling = scaling;
    update();
}

QRectF LVImageViewForControl::imageRect(const QSizeF& imageSize, const QRectF& bounds, ImageScaling scaling)
{
    // For 200x100 in bounds of 100x100 at the origin, proportional scaling gives 100x50 at (0,
    // 25); ScaleNone keeps 200x100 at (-50, 0), so equal strips fall outside on the left and
    // right.
    if (imageSize.isEmpty() || bounds.isEmpty())
        return QRectF();
    QSizeF size = imageSize;
    switch (scaling) {
    case ScaleAxesIndependently: return bounds;
    case ScaleNone: break;
    case ScaleProportionallyDown:
        if (size.width() > bounds.width() || size.height() > bounds.height())
            size.scale(bounds.size(), Qt::KeepAspectRatio);
        break;
    case ScaleProportionallyUpOrDown: size.scale(bounds.size(), Qt::KeepAspectRatio); break;
    }
    return QRectF(bounds.x() + (bounds.width() - size.width()) / 2, bounds.y() + (bounds.height() - size.height()) / 2,
                  size.width(), size.height());
}

void LVImageViewForControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(imageRect(m_image.size(), QRectF(rect()), m_scaling), m_image);
}
