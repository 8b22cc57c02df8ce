#pragma once
// The play head: a red line at the playback position with a yellow time box
// in the ruler band; dragging the box asks for relative seeks. While a drag
// shows an insertion marker it marks the insert position instead. A child of
// the ruler view, placed at the whole point left of its fractional place,
// one point wider, with its line drawn at the fraction. Its mask is the box
// and the line, so presses elsewhere reach the clips or the ruler beneath; a
// press on the line below the box reaches the ruler too. Main thread only.
#include <LVTime.h>

#include <QWidget>

class OVTimeAxisPlayLineView;

class OVTimeAxisPlayLineView_Delegate {
public:
    virtual ~OVTimeAxisPlayLineView_Delegate() = default;
    virtual LVTime OVTimeAxisPlayLineView_getSeekTime(OVTimeAxisPlayLineView*) = 0;
    virtual LVTime OVTimeAxisPlayLineView_getPixelTime(OVTimeAxisPlayLineView*) = 0;
    virtual double OVTimeAxisPlayLineView_getStartX(OVTimeAxisPlayLineView*) = 0;
    virtual double OVTimeAxisPlayLineView_getDrawTimeY(OVTimeAxisPlayLineView*) = 0;
    virtual void OVTimeAxisPlayLineView_moveSeek(LVTime amount, bool isPlush, OVTimeAxisPlayLineView*) = 0;
};

class OVTimeAxisPlayLineView : public QWidget {
    Q_OBJECT
public:
    explicit OVTimeAxisPlayLineView(QWidget* parent = nullptr);
    ~OVTimeAxisPlayLineView() override;

    void setDelegate(OVTimeAxisPlayLineView_Delegate* delegate) { m_delegate = delegate; }
    // Places the view on the time to show (= resetFrame).
    void flush() { resetFrame(); }
    void resetFrame();
    // The line's x in the superview, as the fractional place gives it.
    double lineX() const { return m_lineX; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The box's lower edge in own lower-left coordinates.
    double boxY() const;

    OVTimeAxisPlayLineView_Delegate* m_delegate = nullptr;
    double m_grabX = 0; // where the box was grabbed, from the line, in the superview
    double m_boxX = 0;  // the box's and the line's x in own coordinates
    double m_lineInView = 0;
    double m_lineX = 0;
    LVTime m_shown;
};
