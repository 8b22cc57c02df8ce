#pragma once
// The timeline's scroll area: a back colour behind its document and the view
// kit's skinned scrollers on both sides. Setters keep copies and leave the
// redraw to the caller. Main thread only.
#include <QColor>
#include <QScrollArea>

class LVScroller;

class LVScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit LVScrollView(QWidget* parent = nullptr);
    ~LVScrollView() override;

    // nil: no fill.
    void setBackColor(const QColor& colour);
    QColor backColor() const { return m_backColor; }
    // Both scrollers' slot colour (nil: the system look).
    void setScrollerColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backColor;
};
