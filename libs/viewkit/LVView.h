#pragma once
// The skinned panel behind most windows, bars and panes: a solid colour or a
// vertical two-colour gradient, and optionally a rectangular border.
// Setters keep copies and never repaint; the caller calls update().
// Main thread only.
#include <QColor>
#include <QLinearGradient>
#include <QWidget>

class LVView : public QWidget {
    Q_OBJECT
public:
    // Drawing types (setLVViewType).
    enum : int {
        kTypeNothing = 0,  // draws nothing at all, not even the border
        kTypeSolid = 1,    // back colour, then border
        kTypeClear = 2,    // border only; any other value acts the same
        kTypeGradient = 3, // start colour at the top, end colour at the bottom, then border
    };

    explicit LVView(QWidget* parent = nullptr);
    ~LVView() override;

    // nil (invalid) clears; a solid view without a back colour paints no fill.
    void setBackColor(const QColor& colour);
    void setBorderColor(const QColor& colour);
    // Line width centred on the view's edge: the visible border is half of it.
    // 0 draws no border; a negative width draws a hairline.
    void setBorderWidth(double width);
    void setLVViewType(int type);
    // A colour rebuilds the gradient from both ends; nil only clears the end
    // and keeps the gradient drawn so far.
    void setStartGradentColor(const QColor& colour);
    void setEndGradentColor(const QColor& colour);

    QColor backColor() const { return m_backColor; }
    QColor borderColor() const { return m_borderColor; }
    double borderWidth() const { return m_borderWidth; }
    int lvViewType() const { return m_type; }
    QColor startGradentColor() const { return m_startGradentColor; }
    QColor endGradentColor() const { return m_endGradentColor; }
    // The colours the gradient is drawn with (top, bottom).
    QColor gradientTopColor() const { return m_gradentTop; }
    QColor gradientBottomColor() const { return m_gradentBottom; }

    // What a type draws: the background and whether the border is drawn.
    enum class Background { None, Solid, Gradient };
    static Background backgroundForType(int type);
    static bool drawsBorderForType(int type, double borderWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildGradient();
    void drawBackgroundColor(QPainter& painter);
    void drawBorder(QPainter& painter);

    QColor m_backColor;
    QColor m_borderColor;
    double m_borderWidth = 0;
    QColor m_startGradentColor;
    QColor m_endGradentColor;
    QColor m_gradentTop;
    QColor m_gradentBottom;
    int m_type = kTypeSolid;
};
