/*
 * Paints header sections by hand instead of through the widget style. paintSection() picks the
 * highlight from the header's current index and calls drawSection(), which ends in drawInterior().
 * Both drawing methods are static and work from their arguments alone.
 */
#include "LVTableHeaderCell.h"

#include <QLinearGradient>
#include <QPainter>

LVTableHeaderCell::LVTableHeaderCell(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}
LVTableHeaderCell::~LVTableHeaderCell() = default;

void LVTableHeaderCell::drawSection(QPainter* painter, const QRectF& f, bool highlighted)
{
    // Header views of old were flipped: the maximum-y edge is the bottom one.
    const QRectF slice(f.x(), f.bottom() - 1, f.width(), 1);
    const QRectF rest(f.x(), f.y(), f.width(), f.height() - 1);
    QLinearGradient fill(rest.topLeft(), rest.bottomLeft()); // white at the top
    fill.setColorAt(0, QColor::fromRgbF(1, 1, 1));
    fill.setColorAt(1, QColor::fromRgbF(0.9, 0.9, 0.9));
    painter->fillRect(rest, fill);
    if (highlighted)
        painter->fillRect(rest, QColor::fromRgbF(0, 0, 0, 0.1));
    painter->fillRect(slice, QColor::fromRgbF(0.8, 0.8, 0.8));
    // For a 20-pixel section at y 0, rest spans 0 to 19 and the interior 1 to 18, so the gradient
    // stays visible just as a one-pixel row above and below the interior.
    drawInterior(painter, rest.adjusted(0, 1, 0, -1));
}

void LVTableHeaderCell::drawInterior(QPainter* painter, const QRectF& frame)
{
    painter->fillRect(frame, Qt::red);
    painter->save();
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
}

void LVTableHeaderCell::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Without a current index column() and row() give -1, which matches no section.
    const bool pressed = sectionsClickable() && logicalIndex == (orientation() == Qt::Horizontal
                                                                     ? currentIndex().column()
                                                                     : currentIndex().row());
    drawSection(painter, rect, pressed);
}
