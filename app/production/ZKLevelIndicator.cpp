/*
 * Paints a horizontal usage bar from three named pictures. Each setter stores its number and
 * schedules a repaint, and the paint step alone turns the numbers into a colour and a fill width,
 * so setters may come in any order.
 */
#include "ZKLevelIndicator.h"

#include <LVNamedImage.h>

#include <QPainter>

ZKLevelIndicator::ZKLevelIndicator(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZKLevelIndicator"));
}

void ZKLevelIndicator::setMinValue(double v)
{
    m_llMinValue = v;
    update();
}

void ZKLevelIndicator::setMaxValue(double v)
{
    m_llMaxValue = v;
    update();
}

void ZKLevelIndicator::setWarningValue(double v)
{
    m_llWaringValue = v;
    update();
}

void ZKLevelIndicator::setCriticalValue(double v)
{
    m_llCriticalValue = v;
    update();
}

void ZKLevelIndicator::setDoubleValue(double v)
{
    m_value = v;
    update();
}

void ZKLevelIndicator::paintEvent(QPaintEvent*)
{
    const QRectF r = rect();
    QPainter p(this);
    p.drawImage(r, LVNamedImage(QStringLiteral("sizeBackground")));
    // A value equal to a threshold takes the higher colour: with the defaults, 59 is green, 60
    // yellow and 80 red. Zero draws no fill.
    if (m_value != 0) {
        const char* name = m_value < m_llWaringValue    ? "sizeGreen"
                           : m_value < m_llCriticalValue ? "sizeYellow"
                                                         : "sizeRed";
        const double width = m_value > m_llMaxValue ? r.width() : r.width() * m_value / m_llMaxValue;
        // SourceAtop keeps the alpha already painted, so the fill cannot show where the background
        // left the target transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.drawImage(QRectF(r.x(), r.y(), width, r.height()), LVNamedImage(QString::fromLatin1(name)));
    }
    const QImage frame = LVNamedImage(QStringLiteral("sizeFrame"));
    if (!frame.isNull()) {
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.setOpacity(0.9);
        p.drawImage(r, frame);
    }
}
