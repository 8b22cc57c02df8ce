#pragma once
// A horizontal slider drawn from five named images over a signed 64-bit range:
// a knob (the position) and, when editable, two trim markers below the track
// (cut start and cut end) with the foreground bar spanning the kept part.
// A press picks what the gesture moves (knob, cut start or cut end); drags and
// the release move it to the pointer. The delegate hears the press, drags at
// most every 0.1 s and the release (always with a null argument: it reads the
// slider through its own reference); the action is sent with each drag report
// and on release.
//
// All geometry lives in OVSliderEdtGeometry, in the old lower-left convention
// (origin at the bottom left, y upwards). A range with max <= min, or a view
// no wider than its images, puts every element at position 0 and maps every
// pointer to the minimum. Main thread only.
#include <OVCoreLib/OVGeometry.h>
#include <OVUI/OVTargetAction.h>

#include <QImage>
#include <QWidget>

#include <cstdint>

// Mouse reports; the drag report is optional (its default does nothing).
class OVSliderMouseEvent {
public:
    virtual ~OVSliderMouseEvent() = default;
    virtual void zkSliderMouseUp(QObject* sender) = 0;
    virtual void zkSliderMouseDown(QObject* sender) = 0;
    virtual void zkSliderMouseDrag(QObject*) {}
};

// Pure geometry of the slider in lower-left coordinates.
struct OVSliderEdtGeometry {
    double W = 0, H = 0;      // view bounds
    double Kw = 0, Kh = 0;    // knob image
    double Gh = 0;            // background image height
    double Fh = 0;            // foreground image height
    double Sw = 0, Sh = 0;    // cut-start image
    double Ew = 0, Eh = 0;    // cut-end image
    int64_t min = 0, max = 100;

    enum DragType { Knob = 0, CutStart = 1, CutEnd = 2 };

    // v's distance from the start of a track of width T; 0 when the range or
    // the track is empty.
    double pos(int64_t v, double T) const;
    // Margin and track width of the editable layout; track lower edge y0.
    double editMargin() const { return Kw > Sw + Ew ? Kw : Sw + Ew; }
    double editTrack() const { return W - editMargin(); }
    double editY0() const { return (H - Gh - Sh) / 2 + Sh; }

    struct Rects {
        COVRectEx background, foreground, knob, cutStart, cutEnd; // markers empty when not editable
    };
    Rects layout(bool editable, int64_t knob, int64_t cutStart, int64_t cutEnd) const;

    // Editable hit rectangles of the markers (one point wider on each side,
    // down to the view's lower edge).
    COVRectEx cutStartHitRect(int64_t cutStart) const;
    COVRectEx cutEndHitRect(int64_t cutEnd) const;
    // The element a press at p picks when editable.
    int dragTypeForPress(const COVPointEx& p, int64_t cutStart, int64_t cutEnd) const;
    // Not editable: the knob value a press at x jumps to, or false when the
    // press lies on the track's end caps (x <= Kw/2 or x >= W - Kw/2).
    bool knobValueForPress(double x, int64_t* value) const;

    // Where a drag or the release at x moves the element of dragType. The
    // values are those the setters get, in order (a later one overrides an
    // earlier); an empty result changes nothing.
    struct Move {
        int count = 0;
        int64_t values[3] = {0, 0, 0};
        void add(int64_t v) { values[count++] = v; }
        int64_t last() const { return values[count - 1]; }
    };
    Move valuesForPointer(double x, bool editable, int dragType, int64_t cutStart, int64_t cutEnd) const;

    // min + trunc(num * R / den), the minimum when the range or den is empty,
    // kept inside the 64-bit range.
    int64_t valueAt(double num, double den) const;
};

class OVSliderEdt : public QWidget {
    Q_OBJECT
public:
    explicit OVSliderEdt(QWidget* parent = nullptr);
    ~OVSliderEdt() override;

    void setEditalbe(bool editable);
    bool isEditable() const { return isEditalbe; }
    // Stored as given; a minimum at or above the maximum makes the degenerate
    // slider described above.
    void setMinValue(int64_t value) { m_minValue = value; }
    void setMaxValue(int64_t value) { m_maxValue = value; }
    void setknobValue(int64_t value);
    void setCutStartValue(int64_t value);
    void setCutEndValue(int64_t value);
    int64_t getMinValue() const { return m_minValue; }
    int64_t getMaxValue() const { return m_maxValue; }
    int64_t getKnobValue() const { return m_dKnobValue; }
    int64_t getCutStartValue() const { return m_dCutStartValue; }
    int64_t getCutEndValue() const { return m_dCutEndValue; }
    int getDragType() const { return m_dragType; }

    // Not owned.
    void setDelegate(OVSliderMouseEvent* delegate) { m_delegate = delegate; }
    void setAction(OVAction action) { m_action = std::move(action); }
    const OVAction& action() const { return m_action; }

    // The geometry for the current size, images and range.
    OVSliderEdtGeometry geometry() const;

    // The gesture, with positions in the view's lower-left coordinates.
    void mouseDownAt(const COVPointEx& p);
    void mouseDraggedAt(const COVPointEx& p);
    void mouseUpAt(const COVPointEx& p);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void calculateValueFromPoint(const COVPointEx& p);

    QImage m_knobIMG;
    QImage m_backgroundIMG;
    QImage m_foregroundIMG;
    QImage m_cutStartIMG;
    QImage m_cutEndIMG;
    bool isEditalbe = false;
    int64_t m_maxValue = 100;
    int64_t m_minValue = 0;
    int64_t m_dKnobValue = 0;
    int64_t m_dCutStartValue = 0;
    int64_t m_dCutEndValue = 100;
    int m_dragType = 0;
    OVSliderMouseEvent* m_delegate = nullptr;
    OVAction m_action;
    qint64 m_lastPostMs = 0;
};
