#include "OVSliderEdt.h"

#include "OVUITestSupport.h"

#include <OVUI/OVClock.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Image sizes of the slider's resources, which the geometry tests take as given.
OVSliderEdtGeometry geometry(double W, double H = 30, int64_t min = 0, int64_t max = 100)
{
    OVSliderEdtGeometry g;
    g.W = W;
    g.H = H;
    g.Kw = 14;
    g.Kh = 14;
    g.Gh = 6;
    g.Fh = 6;
    g.Sw = 8;
    g.Sh = 10;
    g.Ew = 8;
    g.Eh = 10;
    g.min = min;
    g.max = max;
    return g;
}

struct Reports : OVSliderMouseEvent {
    std::vector<std::string> calls;
    OVSliderEdt* slider = nullptr;
    void zkSliderMouseUp(QObject* sender) override { log("up", sender); }
    void zkSliderMouseDown(QObject* sender) override { log("down", sender); }
    void zkSliderMouseDrag(QObject* sender) override { log("drag", sender); }
    void log(const char* what, QObject* sender)
    {
        EXPECT_EQ(sender, nullptr); // the delegate reads the slider through its own reference
        calls.push_back(std::string(what) + " " + std::to_string(slider->getDragType()) + " " +
                        std::to_string(slider->getKnobValue()));
    }
};

} // namespace

TEST(OVSliderEdt, SettersKeepTheirInvariants)
{
    OVSliderEdt slider;
    EXPECT_EQ(slider.getMinValue(), 0);
    EXPECT_EQ(slider.getMaxValue(), 100);
    EXPECT_EQ(slider.getKnobValue(), 0);
    EXPECT_EQ(slider.getCutStartValue(), 0);
    EXPECT_EQ(slider.getCutEndValue(), 100);
    EXPECT_FALSE(slider.isEditable());
    slider.setknobValue(250);
    EXPECT_EQ(slider.getKnobValue(), 100);
    slider.setknobValue(-3);
    EXPECT_EQ(slider.getKnobValue(), 0);
    slider.setCutStartValue(150); // above the cut end: the cut end
    EXPECT_EQ(slider.getCutStartValue(), 100);
    slider.setCutStartValue(30);
    slider.setCutEndValue(10); // below the cut start: the cut start
    EXPECT_EQ(slider.getCutEndValue(), 30);
    slider.setCutEndValue(400); // not limited to the range
    EXPECT_EQ(slider.getCutEndValue(), 400);
    slider.setMinValue(50);
    slider.setMaxValue(20);
    slider.setknobValue(30); // min wins when min exceeds max
    EXPECT_EQ(slider.getKnobValue(), 50);
}

TEST(OVSliderEdtGeometry, LayoutOfBothModes)
{
    const OVSliderEdtGeometry g = geometry(200);
    auto plain = g.layout(false, 50, 0, 100);
    EXPECT_EQ(plain.background, COVRectEx(7, 12, 186, 6));
    EXPECT_EQ(plain.foreground, COVRectEx(7, 12, 93, 6));
    EXPECT_EQ(plain.knob, COVRectEx(93, 8, 14, 14));

    // Margin Sw + Ew = 16 (wider than the knob), track 184, track bottom y0 = 17.
    auto edit = g.layout(true, 50, 25, 75);
    EXPECT_EQ(edit.background, COVRectEx(8, 17, 184, 6));
    EXPECT_EQ(edit.cutStart, COVRectEx(46, 7, 8, 10));
    EXPECT_EQ(edit.cutEnd, COVRectEx(146, 7, 8, 10));
    EXPECT_EQ(edit.foreground, COVRectEx(54, 17, 92, 6));
    EXPECT_EQ(edit.knob, COVRectEx(93, 13, 14, 14));
    // A new editable slider's foreground spans the whole track.
    EXPECT_EQ(g.layout(true, 0, 0, 100).foreground, COVRectEx(8, 17, 184, 6));

    // Hit rectangles: one point wider each side, down to the lower edge.
    EXPECT_EQ(g.cutStartHitRect(25), COVRectEx(45, 0, 10, 17));
    EXPECT_EQ(g.cutEndHitRect(75), COVRectEx(145, 0, 10, 17));
    EXPECT_EQ(g.dragTypeForPress({45, 3}, 25, 75), OVSliderEdtGeometry::CutStart);
    EXPECT_EQ(g.dragTypeForPress({155, 0}, 25, 75), OVSliderEdtGeometry::CutEnd);
    EXPECT_EQ(g.dragTypeForPress({100, 20}, 25, 75), OVSliderEdtGeometry::Knob);
}

TEST(OVSliderEdtGeometry, PointerToValueTable)
{
    struct Case {
        double W;
        int64_t min, max;
        bool editable;
        int dragType;
        double x;
        std::vector<int64_t> values; // the setter calls, in order
    } cases[] = {
        // Not editable: W - Kw = 186.
        {200, 0, 100, false, 0, 5, {0}},
        {200, 0, 100, false, 0, 7, {0}},
        {200, 0, 100, false, 0, 100, {50}},   // trunc(93 * 100 / 186)
        {200, 0, 100, false, 0, 186, {100}},  // the threshold is W - Kw, not the track end
        {200, 0, 100, false, 0, 250, {100}},
        {200, 0, 100, false, 1, 100, {}},     // only the knob moves when not editable
        {200, 1000, 3000, false, 0, 100, {2000}},
        // Editable: U = W - 2 Sw = 184, cut start 25, cut end 75.
        {200, 0, 100, true, 0, 8, {0}},
        {200, 0, 100, true, 0, 100, {50}},    // trunc((100 - 7) * 100 / 184)
        {200, 0, 100, true, 0, 184, {100}},
        {200, 0, 100, true, 1, -5, {}},       // left of the view: the cut start stays
        {200, 0, 100, true, 1, 4, {0}},
        {200, 0, 100, true, 1, 50, {25}},     // trunc((50 - 4) * 100 / 184)
        {200, 0, 100, true, 1, 140, {75}},    // past the cut end's place (138)
        {200, 0, 100, true, 2, 40, {25}},     // before the cut start's place (46)
        {200, 0, 100, true, 2, 100, {50}},    // trunc((100 - 8) * 100 / 184)
        {200, 0, 100, true, 2, 190, {100}},
        {200, 0, 100, true, 3, 100, {}},
        // Degenerate: an empty range, or a view narrower than its images.
        {200, 40, 40, false, 0, 100, {40}},
        {200, 40, 40, true, 0, 100, {40}},
        {200, 40, 40, true, 1, 100, {40}},
        {200, 40, 40, true, 2, 100, {40}},
        {200, 60, 10, false, 0, 150, {60}},
        {10, 0, 100, false, 0, 5, {0}},
        {12, 0, 100, true, 0, 30, {0}},
    };
    for (const Case& c : cases) {
        const OVSliderEdtGeometry g = geometry(c.W, 30, c.min, c.max);
        const auto move = g.valuesForPointer(c.x, c.editable, c.dragType, 25, 75);
        std::vector<int64_t> got(move.values, move.values + move.count);
        EXPECT_EQ(got, c.values) << "W " << c.W << " editable " << c.editable << " type " << c.dragType << " x " << c.x;
    }
}

TEST(OVSliderEdtGeometry, DegenerateSlidersPutEverythingAtZero)
{
    for (const auto& g : {geometry(200, 30, 50, 50), geometry(200, 30, 80, 20), geometry(6)}) {
        EXPECT_EQ(g.pos(70, g.W - g.Kw), 0) << g.W << " " << g.min;
        EXPECT_EQ(g.layout(false, 70, 0, 100).foreground.w, 0);
        int64_t value = -1;
        if (g.knobValueForPress(100, &value)) {
            EXPECT_EQ(value, g.min);
        }
    }
    // The widest range neither overflows nor leaves the 64-bit range.
    const int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    const OVSliderEdtGeometry wide = geometry(200, 30, lo, hi);
    const int64_t middle = wide.valuesForPointer(100, false, 0, 0, 0).last();
    EXPECT_GT(middle, lo / 2);
    EXPECT_LT(middle, hi / 2);
    EXPECT_EQ(wide.valuesForPointer(190, false, 0, 0, 0).last(), hi);
    EXPECT_NEAR(wide.pos(0, 186), 93, 1e-6);
}

TEST(OVSliderEdt, GestureReportsInOrderAndThrottlesDrags)
{
    OVClock::setManual(true);
    OVSliderEdt slider;
    slider.resize(200, 30);
    Reports reports;
    reports.slider = &slider;
    slider.setDelegate(&reports);
    int actions = 0;
    slider.setAction([&](QObject* sender) {
        EXPECT_EQ(sender, nullptr);
        ++actions;
        reports.calls.push_back("action " + std::to_string(slider.getKnobValue()));
    });

    // A press on the track makes the knob jump; the down report follows it.
    ovtest::mousePress(&slider, QPointF(100, 15));
    EXPECT_EQ(slider.getKnobValue(), 50);
    EXPECT_EQ(reports.calls, (std::vector<std::string>{"down 0 50"}));
    reports.calls.clear();

    // The first drag reports at once (the last report is older than 0.1 s),
    // then nothing within 0.1 s while the value still follows.
    OVClock::advanceMs(150);
    ovtest::mouseMove(&slider, QPointF(110, 15), true);
    for (int i = 0; i < 30; ++i)
        ovtest::mouseMove(&slider, QPointF(120 + i, 15), true);
    EXPECT_EQ(slider.getKnobValue(), 76); // trunc((149 - 7) * 100 / 186)
    EXPECT_EQ(reports.calls, (std::vector<std::string>{"drag 0 55", "action 55"}));
    OVClock::advanceMs(100); // exactly 0.1 s: still no report
    ovtest::mouseMove(&slider, QPointF(130, 15), true);
    EXPECT_EQ(reports.calls.size(), 2u);
    OVClock::advanceMs(1);
    ovtest::mouseMove(&slider, QPointF(130, 15), true);
    EXPECT_EQ(reports.calls.size(), 4u);
    reports.calls.clear();

    // Release: the value first, then the up report, then the action.
    ovtest::mouseRelease(&slider, QPointF(3, 15));
    EXPECT_EQ(reports.calls, (std::vector<std::string>{"up 0 0", "action 0"}));
    reports.calls.clear();

    // A press outside the bounds keeps the drag type and still reports.
    slider.setEditalbe(true);
    slider.setCutStartValue(25);
    ovtest::mousePress(&slider, QPointF(46, 25)); // on the cut-start marker (Qt y 25 is 5 up)
    EXPECT_EQ(slider.getDragType(), 1);
    ovtest::mouseRelease(&slider, QPointF(50, 25));
    EXPECT_EQ(slider.getCutStartValue(), 25);
    slider.mouseDownAt(COVPointEx(250, 10));
    EXPECT_EQ(slider.getDragType(), 1);
    EXPECT_EQ(reports.calls.back(), "down 1 0");
    OVClock::setManual(false);
}

TEST(OVSliderEdt, RendersFromItsImages)
{
    QWidget backdrop;
    backdrop.resize(220, 80);
    backdrop.setStyleSheet("background: rgb(40, 40, 44)");
    auto* plain = new OVSliderEdt(&backdrop);
    plain->setGeometry(10, 5, 200, 30);
    plain->setknobValue(40);
    auto* edit = new OVSliderEdt(&backdrop);
    edit->setGeometry(10, 45, 200, 30);
    edit->setEditalbe(true);
    edit->setCutStartValue(20);
    edit->setCutEndValue(80);
    edit->setknobValue(50);
    const QImage image = ovtest::renderWidget(&backdrop, QColor(40, 40, 44));
    ovtest::saveRendering(image, "OVSliderEdt");
    // The knob of the plain slider is light at its centre: x = 10 + pos(40, 186) + 7.
    EXPECT_GT(qRed(image.pixel(10 + 74 + 7, 5 + 15)), 150);
    // The editable slider's foreground is blue between the markers, the track dark outside.
    EXPECT_GT(qBlue(image.pixel(10 + 8 + 60, 45 + 10)), 150);
    EXPECT_LT(qBlue(image.pixel(10 + 8 + 170, 45 + 10)), 120);
}

// The knob by keys: each key moves it as a press and release of the knob
// there would, within the range; other keys pass on.
TEST(OVSliderEdt, KeysMoveTheKnob)
{
    OVSliderEdt slider;
    slider.setFocusPolicy(Qt::StrongFocus);
    slider.resize(300, 30);
    slider.setEditalbe(true);
    slider.setMinValue(0);
    slider.setMaxValue(1000);
    Reports reports;
    reports.slider = &slider;
    slider.setDelegate(&reports);
    int actions = 0;
    slider.setAction([&](QObject*) { ++actions; });
    struct Case {
        Qt::Key key;
        int64_t knob;
    };
    const Case cases[] = {{Qt::Key_Right, 10},  {Qt::Key_Up, 20},   {Qt::Key_PageUp, 120}, {Qt::Key_Left, 110},
                          {Qt::Key_PageDown, 10}, {Qt::Key_Down, 0}, {Qt::Key_Left, 0},     {Qt::Key_End, 1000},
                          {Qt::Key_Right, 1000}, {Qt::Key_Home, 0}};
    int expectedActions = 0;
    for (const Case& c : cases) {
        reports.calls.clear();
        EXPECT_TRUE(ovtest::keyPress(&slider, c.key)) << c.key;
        EXPECT_EQ(slider.getKnobValue(), c.knob) << c.key;
        const std::string knob = std::to_string(c.knob);
        EXPECT_EQ(reports.calls.back(), "up 0 " + knob) << c.key;
        EXPECT_EQ(actions, ++expectedActions);
    }
    EXPECT_FALSE(ovtest::keyPress(&slider, Qt::Key_A));
}
