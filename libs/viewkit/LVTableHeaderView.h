#pragma once
// The column header of the skinned table: a vertical gradient, a black
// outline, short separators at both edges of every titled column and the
// titles in a chosen colour. Until a gradient is set it draws like a standard
// header. Column clicks and resizing are the standard header's.
// Setters never repaint. Main thread only.
#include <OVCoreLib/OVGeometry.h>

#include <QColor>
#include <QHeaderView>

#include <array>
#include <optional>

class LVTableHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit LVTableHeaderView(QWidget* parent = nullptr);
    ~LVTableHeaderView() override;

    // The header's height (the width follows the table).
    void setHeadHeight(double height);
    // The gradient runs from the first colour at the top to the second at the bottom.
    void setheadGradent(const QColor& startColor, const QColor& endColor);
    // nil: titles draw black.
    void setTitleColor(const QColor& colour);

    bool hasGradient() const { return m_gradientStart.has_value(); }
    QColor titleColor() const { return m_titleColor; }

    // For a column's header rectangle (x, y, w, h in the header's own
    // coordinates): its two separator lines, each {x, y1, x, y2}, from h/6 to
    // 5h/6, and the rectangle its title of height th is drawn into.
    static std::array<QLineF, 2> separatorLines(const QRectF& section);
    static QRectF titleRect(const QRectF& section, double th, double lineWidth = 1);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawCellBorder(QPainter& painter);

    std::optional<QColor> m_gradientStart;
    QColor m_gradientEnd;
    QColor m_titleColor;
    double m_headHeight = -1;
};
