#pragma once
// The scroll bar of the dark skin: its slot (the track behind the knob) is one
// flat colour, the knob keeps the system look. The application's scroller has
// no arrow buttons in either look: the whole length is track. The photo
// editor's variant keeps the system arrows (Arrows::System). Install it with
// QAbstractScrollArea::setVerticalScrollBar / setHorizontalScrollBar.
// Main thread only.
#include <QColor>
#include <QScrollBar>
#include <QStyle>

#include <utility>

class LVScroller : public QScrollBar {
    Q_OBJECT
public:
    enum class Arrows { None, System };

    explicit LVScroller(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr,
                        Arrows arrows = Arrows::None);
    ~LVScroller() override;

    // Keeps a copy; nil returns to the system slot. Shows at the next repaint.
    void setScrollerColor(const QColor& colour);
    QColor scrollerColor() const { return m_scrollerColor; }

    // The knob's place in the bar's own coordinates, as drawn now.
    QRect knobRect() const;

    // Where the slot and the knob lie along a bar of the given length (pixels),
    // for a range, page step and position: {knob start, knob length}.
    // minKnob is the style's smallest knob length.
    static std::pair<int, int> knobSpan(int length, int minimum, int maximum, int pageStep, int position,
                                        int minKnob, bool upsideDown = false);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The part a press holds or the pointer is over, for the pressed and hover looks.
    QStyle::SubControl activePart(const class QStyleOptionSlider& opt) const;

    QColor m_scrollerColor;
    Arrows m_arrows;
};
