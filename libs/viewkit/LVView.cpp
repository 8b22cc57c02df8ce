/*
 * A plain widget that paints a solid, gradient or empty background chosen by an integer type, with
 * a border on top. The setters store values without asking for a repaint. The gradient is painted
 * from its own pair of resolved colours, which can differ from the colours last set.
 */
#include "LVView.h"

#include <OVUI/OVUIColor.h>

#include <QPainter>

#include <cmath>

LVView::LVView(QWidget* parent)
    : QWidget(parent),
      m_backColor(OVBlackColor()),
      m_borderColor(OVBlackColor()),
      m_startGradentColor(OVBlackColor()),
      m_endGradentColor(OVBlackColor())
{
    rebuildGradient();
}

LVView::~LVView() = default;

void LVView::setBackColor(const QColor& colour) { m_backColor = colour; }
void LVView::setBorderColor(const QColor& colour) { m_borderColor = colour; }
void LVView::setBorderWidth(double width) { m_borderWidth = width; }
void LVView::setLVViewType(int type) { m_type = type; }

void LVView::setStartGradentColor(const QColor& colour)
{
    m_startGradentColor = colour;
    // Clearing an end leaves the painted gradient as it was. The cleared end turns black only when
    // a later valid colour for either end triggers a rebuild.
    if (colour.isValid())
        rebuildGradient();
}

void LVView::setEndGradentColor(const QColor& colour)
{
    m_endGradentColor = colour;
    if (colour.isValid())
        rebuildGradient();
}

void LVView::rebuildGradient()
{
    // An end cleared earlier counts as black, as a gradient needs both colours.
    m_gradentTop = OVColorOr(m_startGradentColor, OVBlackColor());
    m_gradentBottom = OVColorOr(m_endGradentColor, OVBlackColor());
}

LVView::Background LVView::backgroundForType(int type)
{
    switch (type) {
    case kTypeSolid: return Background::Solid;
    case kTypeGradient: return Background::Gradient;
    default: return Background::None;
    }
}

bool LVView::drawsBorderForType(int type, double borderWidth)
{
    // A type without a known background still gets its border; only kTypeNothing or a zero width
    // leaves it out.
    return type != kTypeNothing && borderWidth != 0;
}

void LVView::paintEvent(QPaintEvent*)
{
    if (m_type == kTypeNothing)
        return;
    QPainter painter(this);
    drawBackgroundColor(painter);
    drawBorder(painter);
}

void LVView::drawBackgroundColor(QPainter& painter)
{
    const QRectF area(0, 0, width(), height());
    switch (backgroundForType(m_type)) {
    case Background::Gradient: {
        QLinearGradient gradient(area.topLeft(), area.bottomLeft());
        gradient.setColorAt(0, m_gradentTop);
        gradient.setColorAt(1, m_gradentBottom);
        painter.fillRect(area, gradient);
        break;
    }
    case Background::Solid:
        // With no valid colour the area is left unpainted, and the border can still follow.
        if (m_backColor.isValid()) {
            // The colour replaces what lies below, alpha included.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(area, m_backColor);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        break;
    case Background::None:
        break;
    }
}

void LVView::drawBorder(QPainter& painter)
{
    if (!drawsBorderForType(m_type, m_borderWidth))
        return;
    // A line centred on the edge shows only its inner half: stroke that half.
    const double visible = m_borderWidth > 0 ? m_borderWidth / 2 : 0;
    QPen pen(OVColorOr(m_borderColor, OVBlackColor()));
    pen.setWidthF(visible);
    pen.setCosmetic(visible == 0);
    // Mitred joins keep the corners square.
    pen.setJoinStyle(Qt::MiterJoin);
    // Halved widths and insets can be fractions of a pixel, which need antialiasing to show
    // evenly.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double inset = visible > 0 ? visible / 2 : 0.5;
    painter.drawRect(QRectF(inset, inset, width() - 2 * inset, height() - 2 * inset));
}
