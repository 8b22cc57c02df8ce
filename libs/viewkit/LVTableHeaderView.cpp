/*
 * Paints a horizontal header as a gradient with an outline, separators and titles, or leaves all
 * painting to QHeaderView while no gradient is set. In that state the title colour has no effect,
 * though a set height still counts through sizeHint. Once there is a gradient, paintEvent fills
 * the viewport and drawCellBorder puts the lines and titles on top, using the two static geometry
 * helpers.
 */
#include "LVTableHeaderView.h"

#include "LVContrast.h"

#include <OVUI/OVUIColor.h>
#include <OVUI/OVUIFont.h>

#include <QAbstractItemModel>
#include <QPainter>

#include <cmath>

LVTableHeaderView::LVTableHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}
LVTableHeaderView::~LVTableHeaderView() = default;

void LVTableHeaderView::setHeadHeight(double height)
{
    m_headHeight = height;
    // The resize acts at once, while updateGeometry announces that sizeHint has changed. Both
    // round the same way, so they agree on the height.
    resize(width(), int(std::lround(height)));
    updateGeometry();
}

void LVTableHeaderView::setheadGradent(const QColor& startColor, const QColor& endColor)
{
    m_gradientStart = startColor;
    m_gradientEnd = endColor;
}

void LVTableHeaderView::setTitleColor(const QColor& colour) { m_titleColor = colour; }

QSize LVTableHeaderView::sizeHint() const
{
    QSize hint = QHeaderView::sizeHint();
    // A negative height, the initial state, means none was set and keeps the standard hint.
    if (m_headHeight >= 0)
        hint.setHeight(int(std::lround(m_headHeight)));
    return hint;
}

std::array<QLineF, 2> LVTableHeaderView::separatorLines(const QRectF& s)
{
    // For a section at y 0 and 24 high the lines run from 4 to 20.
    const double y1 = s.y() + s.height() / 6, y2 = s.y() + 5 * s.height() / 6;
    return {QLineF(s.x(), y1, s.x(), y2), QLineF(s.x() + s.width(), y1, s.x() + s.width(), y2)};
}

QRectF LVTableHeaderView::titleRect(const QRectF& s, double th, double lineWidth)
{
    // Only the origin moves; the size stays the section's. With height 24 and a title 14 high, the
    // text starts at y 5 and 4 line widths in from the left.
    return QRectF(s.x() + 4 * lineWidth, s.y() + (s.height() - th) / 2, s.width(), s.height());
}

void LVTableHeaderView::paintEvent(QPaintEvent* event)
{
    if (!m_gradientStart) {
        QHeaderView::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    const QRectF bounds(viewport()->rect());
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0, *m_gradientStart);
    gradient.setColorAt(1, m_gradientEnd);
    painter.fillRect(bounds, gradient);
    drawCellBorder(painter);
}

void LVTableHeaderView::drawCellBorder(QPainter& painter)
{
    // Crisp one-pixel lines: the outline inside the bounds, separators on pixel columns.
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    const QRect outer = viewport()->rect();
    // A one-pixel pen draws a rectangle one pixel wider and taller than its size, so it is shrunk
    // by one to keep the right and bottom edges visible.
    painter.drawRect(outer.adjusted(0, 0, -1, -1));

    QAbstractItemModel* m = model();
    if (!m)
        return;
    // The titles keep their hue and read from one end of the gradient to the other.
    const QColor title = OVColorOr(m_titleColor, OVBlackColor());
    const OVTextAttributes attrs{OVFont("Helvetica", 12),
                                 m_gradientStart ? readableOnAll(title, {*m_gradientStart, m_gradientEnd}, kItemTextContrast)
                                                 : title};
    const double h = outer.height();
    for (int visual = 0; visual < count(); ++visual) {
        // Positions and titles go by logical index, so a column that was moved keeps its own
        // title.
        const int logical = logicalIndex(visual);
        if (logical < 0 || isSectionHidden(logical))
            continue;
        const QString title = m->headerData(logical, orientation(), Qt::DisplayRole).toString();
        if (title.isEmpty())
            continue;
        const QRectF section(sectionViewportPosition(logical), 0, sectionSize(logical), h);
        for (const QLineF& line : separatorLines(section)) {
            // Lines at the right edge go on the last pixel of the column.
            const double x = std::min(line.x1(), double(outer.width() - 1));
            // The half puts the line on the centre of a pixel column. With a width of 300, a right
            // edge at 300 is first held to 299 and then drawn at 299.5.
            painter.drawLine(QLineF(std::floor(x) + 0.5, line.y1(), std::floor(x) + 0.5, line.y2()));
        }
        const double th = OVSizeWithAttributes(title, attrs).height();
        OVDrawStringInRect(&painter, title, titleRect(section, th), attrs);
    }
}
