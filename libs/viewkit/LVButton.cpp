/*
 * Paints an image with a title and turns a left press and release into an action. m_isDown links
 * the two: the press sets it, paintEvent picks the image by it, and the release clears it before
 * deciding whether to send.
 */
#include "LVButton.h"

#include <OVUI/OVUIColor.h>
#include <OVUI/OVUIGeometry.h>

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

LVButton::LVButton(QWidget* parent)
    : QWidget(parent), m_font{OVFont("Helvetica Neue", 18), OVBlackColor()}
{
}

LVButton::~LVButton() = default;

void LVButton::setTitle(const QString& title) { m_title = title; }
void LVButton::setImage(const QImage& upImage) { m_imgUp = upImage; }
void LVButton::setDownImage(const QImage& downImage) { m_imgDown = downImage; }

void LVButton::setTitleColor(const QColor& colour)
{
    if (colour.isValid())
        m_font.color = colour;
}

COVRectEx LVButton::titleRect(double W, double H, double tw, double th)
{
    const double x = std::max(0.0, (W - tw) / 2);
    const double y = std::max(0.0, (H - th) / 2);
    // A 40-wide title in a 100-wide view gives x 30 and width 40; a 120-wide one gives x 0 and
    // width 100, so the rectangle stays within the sides.
    return COVRectEx(x, y, W - 2 * x, th);
}

void LVButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Pressed without a down image shows no image at all.
    const QImage& image = m_isDown ? m_imgDown : m_imgUp;
    if (!image.isNull())
        painter.drawImage(QRectF(rect()), image);
    if (m_title.isEmpty())
        return;
    const QSizeF size = OVSizeWithAttributes(m_title, m_font);
    // titleRect measures y from the bottom, while the painter measures from the top.
    const QRectF r = OVFlipRect(titleRect(width(), height(), size.width(), size.height()), height());
    OVDrawStringInRect(&painter, m_title, r, m_font);
}

void LVButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_isDown = true;
    update();
}

void LVButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_isDown)
        return;
    m_isDown = false;
    update();
    // Sent last, with m_isDown already false, so the receiver finds the button up.
    if (rect().contains(event->position().toPoint()))
        OVSendAction(m_action, this);
}
