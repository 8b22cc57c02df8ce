#pragma once
// The time-axis widget's drawing surface: the document of the timeline's
// scroll view, as large as the slideshow's length and tracks need. Draws the
// dark background, the track lines and the time ruler band along its top;
// sizes itself and switches the scrollers (resetFrame, run by the widget's
// layout pass, never while painting); turns a click in the ruler band right
// of time 0 into a seek; hands drags to its delegate. It owns the two zoom
// values. Geometry is in lower-left coordinates (OVTimeAxisLayout).
// Main thread only.
#include <LVTime.h>
#include <OVCoreLib/OVGeometry.h>

#include <QWidget>

#include <cstdint>
#include <vector>

class QMimeData;
class QScrollArea;
class OVTimeAxisView;

// What the ruler asks of the widget. point: the pointer in the ruler's
// lower-left coordinates; data: the drag's data, valid during the call.
class OVTimeAxisViewDelegate {
public:
    virtual ~OVTimeAxisViewDelegate() = default;
    virtual bool OVTimeAxisViewDelegate_WillSeekTime(LVTime t, OVTimeAxisView*) = 0;
    // A drag operation: 0 none, 1 copy, 2 link.
    virtual int OVTimeAxisViewDelegate_willDragIn(const QMimeData* data, const COVPointEx& point, OVTimeAxisView*) = 0;
    virtual bool OVTimeAxisViewDelegate_EndDragIn(const QMimeData* data, const COVPointEx& point, OVTimeAxisView*) = 0;
    // The drag left the ruler without a drop.
    virtual void OVTimeAxisViewDelegate_dragExited(OVTimeAxisView*) = 0;
    // The ruler was resized or scrolled: lay out again.
    virtual void OVTimeAxisViewDelegate_willFlush(OVTimeAxisView*) = 0;
    virtual LVTime OVTimeAxisViewDelegate_getSoucreKeepTime(OVTimeAxisView*) = 0;
    virtual int64_t OVTimeAxisViewDelegate_getTrackCount(OVTimeAxisView*) = 0;
    virtual double OVTimeAxisViewDelegate_getTrackHeight(int64_t track, OVTimeAxisView*) = 0;
};

class OVTimeAxisView : public QWidget {
    Q_OBJECT
public:
    explicit OVTimeAxisView(QWidget* parent = nullptr);
    ~OVTimeAxisView() override;

    void setDelegate(OVTimeAxisViewDelegate* delegate) { m_delegate = delegate; }
    // The enclosing scroll area, whose scrollers this view switches.
    void setScrollView(QScrollArea* scroll);

    // No check, no redisplay; both must stay above 0.
    void setUnitTime(LVTime t) { m_unitTime = t; }
    LVTime getUnitTime() const { return m_unitTime; }
    void setPixcelTime(LVTime t) { m_pixelTime = t; }
    LVTime getPixelTime() const { return m_pixelTime; }

    double getTimeLineHeight() const;
    // The header column's size: (mark width, own height).
    COVSizeEx getMarkSize() const;
    // How far the view is scrolled: the x of the visible left edge.
    double getMarkX() const;
    COVPointEx getTrackPoint(int64_t i) const;
    double getDrawPlayViewY() const;
    COVSizeEx getShouldShowSize() const;
    // The track heights the delegate gives, tracks 0 to count - 1.
    std::vector<double> trackHeights() const;
    // Sizes the view and switches the scrollers.
    void resetFrame();

    // The click handling, in lower-left coordinates: true when it sought.
    bool clickAt(const COVPointEx& p);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void askFlush();

    OVTimeAxisViewDelegate* m_delegate = nullptr;
    QScrollArea* m_scrollView = nullptr;
    LVTime m_pixelTime{10};
    LVTime m_unitTime{100};
};
