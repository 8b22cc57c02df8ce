/*
 * Maps 64-bit values to positions along a slider bar and back, and drives an image-drawn slider
 * with a knob and, in editable mode, two cut markers. The geometry type is pure arithmetic in
 * lower-left coordinates; the view builds one anew from its size, images and limits for each paint
 * or mouse step. A press picks the part to drag, later drags and the release turn the pointer into
 * values for that part, and the setters clamp them and request a repaint. Qt's top-left
 * coordinates are converted only where events enter and images are drawn.
 */
#include "OVSliderEdt.h"


#include "LVNamedImage.h"

#include <OVUI/OVClock.h>
#include <OVUI/OVUIGeometry.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

// ---- geometry --------------------------------------------------------------

namespace {

// Negative when max lies below min, which is why callers test the result for being above zero.
double rangeOf(int64_t min, int64_t max)
{
    // The difference in 128 bits: max - min cannot overflow.
    return double(static_cast<__int128>(max) - static_cast<__int128>(min));
}

} // namespace

// With limits 0 to 200 and T 300, value 50 gives 50 * 300 / 200 = 75. A v below min gives a
// negative offset, since nothing is clamped here.
double OVSliderEdtGeometry::pos(int64_t v, double T) const
{
    const double R = rangeOf(min, max);
    // Written as negated comparisons so that a NaN length also ends here rather than reaching the
    // division.
    if (!(R > 0) || !(T > 0))
        return 0;
    return rangeOf(min, v) * T / R;
}

// Inverse of pos, cut toward zero: with limits 10 to 110, num 33 and den 200, 16.5 becomes 16 and
// the result is 26. A num outside 0 to den gives a value beyond the limits, which the knob setter
// then clamps.
int64_t OVSliderEdtGeometry::valueAt(double num, double den) const
{
    const double R = rangeOf(min, max);
    if (!(R > 0) || !(den > 0))
        return min;
    const double t = std::trunc(num * R / den);
    // Converting infinity or NaN to an integer is undefined, so these fall back to min. The 1e30
    // clamp below likewise keeps the cast and the sum within 128 bits.
    if (!std::isfinite(t))
        return min;
    // In 128 bits, then kept inside the 64-bit range.
    const __int128 v = static_cast<__int128>(min) + static_cast<__int128>(std::clamp(t, -1e30, 1e30));
    if (v > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (v < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

OVSliderEdtGeometry::Rects OVSliderEdtGeometry::layout(bool editable, int64_t knob, int64_t cutStart,
                                                       int64_t cutEnd) const
{
    Rects r;
    // The bar is inset by half a knob at each end, so the knob's centre sits where the foreground
    // ends. With W 220, Kw 20, limits 0 to 100 and knob 25, the foreground runs from 10 to 60 and
    // the knob from 50 to 70.
    if (!editable) {
        const double T = W - Kw;
        const double y = (H - Gh) / 2;
        r.background = COVRectEx(Kw / 2, y, T, Gh);
        r.foreground = COVRectEx(Kw / 2, y, pos(knob, T), Gh);
        r.knob = COVRectEx(pos(knob, T), (H - Kh) / 2, Kw, Kh);
        return r;
    }
    // The markers hang below the bar with their inner edges at the cuts: the start marker's right
    // edge and the end marker's left edge are exactly the two ends of the foreground.
    const double T = editTrack();
    const double y0 = editY0();
    r.background = COVRectEx(Sw, y0, T, Gh);
    r.cutStart = COVRectEx(pos(cutStart, T), y0 - Sh, Sw, Sh);
    r.cutEnd = COVRectEx(Sw + pos(cutEnd, T), y0 - Sh, Ew, Eh);
    r.foreground = COVRectEx(Sw + pos(cutStart, T), y0, pos(cutEnd, T) - pos(cutStart, T), Gh);
    // When Sw exceeds half a knob, this puts the knob's centre at Sw plus its offset, in line with
    // the bar's start: Sw 12 and Kw 16 give a shift of 4 and a centre 12 past the offset.
    const double knobShift = Sw > Kw / 2 ? Sw - Kw / 2 : Kw / 2;
    r.knob = COVRectEx(pos(knob, T) + knobShift, y0 - (Kh - Fh) / 2, Kw, Kh);
    return r;
}

// One unit wider than the marker on each side, and extended down to the bottom of the view.
COVRectEx OVSliderEdtGeometry::cutStartHitRect(int64_t cutStart) const
{
    return COVRectEx(pos(cutStart, editTrack()) - 1, 0, Sw + 2, editY0());
}

COVRectEx OVSliderEdtGeometry::cutEndHitRect(int64_t cutEnd) const
{
    return COVRectEx(Sw + pos(cutEnd, editTrack()) - 1, 0, Ew + 2, Eh + editY0() - Sh);
}

int OVSliderEdtGeometry::dragTypeForPress(const COVPointEx& p, int64_t cutStart, int64_t cutEnd) const
{
    // Edges included, as the old point-in-rectangle test of a mouse press.
    auto inside = [&](const COVRectEx& r) { return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h; };
    // The start marker is tested first, so it wins the two-unit strip where both areas overlap
    // when the cuts are equal. A press on neither marker drags the knob.
    if (inside(cutStartHitRect(cutStart)))
        return CutStart;
    if (inside(cutEndHitRect(cutEnd)))
        return CutEnd;
    return Knob;
}

bool OVSliderEdtGeometry::knobValueForPress(double x, int64_t* value) const
{
    // Presses within half a knob of either end are refused and leave *value untouched.
    if (!(x > Kw / 2 && x < W - Kw / 2))
        return false;
    if (value)
        *value = valueAt(x - Kw / 2, W - Kw);
    return true;
}

OVSliderEdtGeometry::Move OVSliderEdtGeometry::valuesForPointer(double x, bool editable, int dragType,
                                                                int64_t cutStart, int64_t cutEnd) const
{
    Move m;
    const bool degenerate = !(rangeOf(min, max) > 0);
    if (!editable) {
        // A cut drag type can be left over from editable mode; it moves nothing until a press
        // inside the view selects the knob again.
        if (dragType != Knob)
            return m;
        if (degenerate || !(W - Kw > 0)) { // no track to map onto
            m.add(min);
            return m;
        }
        // These tests are not exclusive. In a view 25 wide with a knob of 20, x = 8 meets both the
        // first and the second, and the caller applies the values in order, so the last one
        // stands.
        if (x <= Kw / 2)
            m.add(min);
        if (x >= W - Kw)
            m.add(max);
        if (x > Kw / 2 && x < W - Kw)
            m.add(valueAt(x - Kw / 2, W - Kw));
        return m;
    }
    const double U = W - 2 * Sw;
    switch (dragType) {
    case Knob:
        if (degenerate || !(U > 0)) {
            m.add(min);
            return m;
        }
        if (x <= Sw)
            m.add(min);
        if (x >= U)
            m.add(max);
        if (x > Sw && x < U)
            m.add(valueAt(x - Kw / 2, U));
        return m;
    case CutStart: {
        if (degenerate || !(U > 0)) {
            m.add(min);
            return m;
        }
        // From the cut end's position rightwards the start takes the cut end's own value, so a
        // drag cannot carry it past.
        const double Xe = pos(cutEnd, U);
        if (x >= 0 && x <= Sw)
            m.add(min);
        if (x >= Xe)
            m.add(cutEnd);
        if (x > Sw && x < Xe)
            m.add(valueAt(x - Ew / 2, U));
        return m;
    }
    case CutEnd: {
        // Without a usable track min is handed on, and setCutEndValue raises it to the cut start
        // if that is higher.
        if (degenerate || !(U > 0)) {
            m.add(min);
            return m;
        }
        const double Xs = pos(cutStart, U);
        if (x >= U)
            m.add(max);
        if (x <= Xs)
            m.add(cutStart);
        if (x > Xs && x <= U)
            m.add(valueAt(x - Sw, U));
        return m;
    }
    default: return m;
    }
}

// ---- the view --------------------------------------------------------------

OVSliderEdt::OVSliderEdt(QWidget* parent)
    : QWidget(parent),
      m_knobIMG(LVNamedImage(QStringLiteral("sldKnob"))),
      m_backgroundIMG(LVNamedImage(QStringLiteral("sldBackground"))),
      m_foregroundIMG(LVNamedImage(QStringLiteral("sldForeground"))),
      m_cutStartIMG(LVNamedImage(QStringLiteral("cutStart"))),
      m_cutEndIMG(LVNamedImage(QStringLiteral("cutEnd"))),
      m_lastPostMs(OVClock::nowMs())
{
    // Outside the images the view is transparent.
    setAttribute(Qt::WA_TranslucentBackground);

}

OVSliderEdt::~OVSliderEdt() = default;

void OVSliderEdt::setEditalbe(bool editable)
{
    isEditalbe = editable;
    update();
}

void OVSliderEdt::setknobValue(int64_t value)
{
    // The lower limit is applied last, so it wins should the limits be reversed. Neither the
    // delegate nor the action is told.
    if (value >= m_maxValue)
        value = m_maxValue;
    if (value <= m_minValue)
        value = m_minValue;
    m_dKnobValue = value;
    update();
}

// Limited by the current cut end, so the order of calls matters when both cuts move up: going from
// 10..20 to 30..40, setting the start first would stop it at 20. Set the end first.
void OVSliderEdt::setCutStartValue(int64_t value)
{
    if (value >= m_dCutEndValue)
        value = m_dCutEndValue;
    m_dCutStartValue = value;
    update();
}

// The mirror case: when both cuts move down, set the start first, or the end stops at the old
// start.
void OVSliderEdt::setCutEndValue(int64_t value)
{
    if (value <= m_dCutStartValue)
        value = m_dCutStartValue;
    m_dCutEndValue = value;
    update();
}

// An image that failed to load is null and counts as zero wide and high; layout still works and
// painting skips it.
OVSliderEdtGeometry OVSliderEdt::geometry() const
{
    OVSliderEdtGeometry g;
    g.W = width();
    g.H = height();
    g.Kw = m_knobIMG.width();
    g.Kh = m_knobIMG.height();
    g.Gh = m_backgroundIMG.height();
    g.Fh = m_foregroundIMG.height();
    g.Sw = m_cutStartIMG.width();
    g.Sh = m_cutStartIMG.height();
    g.Ew = m_cutEndIMG.width();
    g.Eh = m_cutEndIMG.height();
    g.min = m_minValue;
    g.max = m_maxValue;
    return g;
}

void OVSliderEdt::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const OVSliderEdtGeometry g = geometry();
    const auto r = g.layout(isEditalbe, m_dKnobValue, m_dCutStartValue, m_dCutEndValue);
    auto draw = [&](const QImage& image, const COVRectEx& rect) {
        if (!image.isNull() && rect.w > 0 && rect.h > 0)
            painter.drawImage(OVFlipRect(rect, g.H), image);
    };
    // Drawing order is stacking order: markers lowest, then bar and foreground, with the knob on
    // top.
    if (isEditalbe) {
        draw(m_cutStartIMG, r.cutStart);
        draw(m_cutEndIMG, r.cutEnd);
    }
    draw(m_backgroundIMG, r.background);
    draw(m_foregroundIMG, r.foreground);
    draw(m_knobIMG, r.knob);
}

void OVSliderEdt::mouseDownAt(const COVPointEx& p)
{
    const OVSliderEdtGeometry g = geometry();
    const bool inside = p.x >= 0 && p.y >= 0 && p.x < g.W && p.y < g.H;
    // A press outside keeps the previous drag type, though the delegate is still told. In editable
    // mode a press only chooses the part; its value first changes on the drag or release.
    if (inside) {
        if (!isEditalbe) {
            int64_t value = 0;
            if (g.knobValueForPress(p.x, &value))
                setknobValue(value);
            m_dragType = OVSliderEdtGeometry::Knob;
        } else {
            m_dragType = g.dragTypeForPress(p, m_dCutStartValue, m_dCutEndValue);
        }
    }
    if (m_delegate)
        m_delegate->zkSliderMouseDown(nullptr);
}

void OVSliderEdt::calculateValueFromPoint(const COVPointEx& p)
{
    const OVSliderEdtGeometry g = geometry();
    // The cuts are read once, before any setter runs, so all values of one move come from the same
    // state.
    const auto move = g.valuesForPointer(p.x, isEditalbe, m_dragType, m_dCutStartValue, m_dCutEndValue);
    for (int i = 0; i < move.count; ++i) {
        switch (m_dragType) {
        case OVSliderEdtGeometry::Knob: setknobValue(move.values[i]); break;
        case OVSliderEdtGeometry::CutStart: setCutStartValue(move.values[i]); break;
        case OVSliderEdtGeometry::CutEnd: setCutEndValue(move.values[i]); break;
        default: break;
        }
    }
}

void OVSliderEdt::mouseDraggedAt(const COVPointEx& p)
{
    calculateValueFromPoint(p);
    const qint64 now = OVClock::nowMs();
    // The value follows each drag event, but reports go out only when more than 100 ms have passed
    // since the last one. A drag 60 ms after a report is silent.
    if (now - m_lastPostMs > 100) {
        if (m_delegate)
            m_delegate->zkSliderMouseDrag(nullptr);
        OVSendAction(m_action, nullptr);
        m_lastPostMs = now;
    }
}

void OVSliderEdt::mouseUpAt(const COVPointEx& p)
{
    // The release may be at a point no drag event reported, so the value is computed again; this
    // final report is not throttled.
    calculateValueFromPoint(p);
    if (m_delegate)
        m_delegate->zkSliderMouseUp(nullptr);
    OVSendAction(m_action, nullptr);
}

void OVSliderEdt::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    mouseDownAt(OVUnflipPoint(event->position(), height()));
}

void OVSliderEdt::mouseMoveEvent(QMouseEvent* event)
{
    // For a move event Qt's button() is always NoButton, so the held buttons are tested instead.
    if (event->buttons() & Qt::LeftButton)
        mouseDraggedAt(OVUnflipPoint(event->position(), height()));
}

void OVSliderEdt::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseUpAt(OVUnflipPoint(event->position(), height()));
}

// With the keyboard focus (a client that gives it one): arrows move the knob
// a hundredth of the range, Page Up and Page Down a tenth, Home and End to the ends.
void OVSliderEdt::keyPressEvent(QKeyEvent* event)
{
    const int64_t range = m_maxValue - m_minValue;
    // The floor of 1 keeps short ranges movable: for a range of 50, 50 / 100 is 0, so the step
    // becomes 1, while the page is 5.
    const int64_t step = std::max<int64_t>(1, range / 100), page = std::max<int64_t>(1, range / 10);
    int64_t value = m_dKnobValue;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: value -= step; break;
    case Qt::Key_Right:
    case Qt::Key_Up: value += step; break;
    case Qt::Key_PageDown: value -= page; break;
    case Qt::Key_PageUp: value += page; break;
    case Qt::Key_Home: value = m_minValue; break;
    case Qt::Key_End: value = m_maxValue; break;
    // Other keys go to the base class and return before anything is reported or changed.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
    // As a press and drag of the knob to there, ended at once.
    m_dragType = OVSliderEdtGeometry::Knob;
    // The delegate hears the press while the old value is still set, and the release and action
    // once the new one is in place.
    if (m_delegate)
        m_delegate->zkSliderMouseDown(nullptr);
    // A step past an end is clamped here: with limits 0 to 1000, knob 995 plus 10 becomes 1000.
    setknobValue(value);
    if (m_delegate)
        m_delegate->zkSliderMouseUp(nullptr);
    OVSendAction(m_action, nullptr);
}
