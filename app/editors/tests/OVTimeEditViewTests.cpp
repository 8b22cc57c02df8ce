/*
 * Drives the four-group time field through clicks and key presses, and reads back each group's
 * value and what the delegate was told. A click or Tab asks the delegate whether the group may be
 * selected; digits then edit the selected group, and a commit reports the whole field in
 * milliseconds. A commit comes from the one-second timer, a second click, a move to another group,
 * Return or setNoSelect. The delegate has to be set before the click, because without one no group
 * is selected. The typing tests run on a manual clock, so the delay is stepped, not waited for.
 */
#include "OVTimeEditView.h"

#include "OVKeyboardWalk.h"
#include "OVUITestSupport.h"

#include <LVContrast.h>
#include <OVUI/OVClock.h>

#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps the calls in order, so a test can check both how often and in what sequence the field
// asked. Clearing allow in the middle of a test turns later selections down.
struct RecordingDelegate : OVTimeEditViewDelegate {
    bool allow = true;
    std::vector<int> asked;
    std::vector<long long> changes;
    std::optional<bool> OVTimeEditViewDelegate_Select(int type, OVTimeEditView*) override
    {
        asked.push_back(type);
        return allow;
    }
    std::optional<bool> OVTimeEditViewDelegate_ChangeValue(long long value, OVTimeEditView*) override
    {
        changes.push_back(value);
        return true;
    }
};

// The manual switch is static and outlives a test, so TearDown must put it back or later tests
// would run on a stopped clock.
class ManualClock : public ::testing::Test {
protected:
    void SetUp() override { OVClock::setManual(true); }
    void TearDown() override { OVClock::setManual(false); }
};

void typeDigits(OVTimeEditViewItem* item, const std::string& digits)
{
    // Qt numbers its digit keys consecutively, so '7' becomes Key_0 + 7, which is Key_7. The sum
    // holds for digits only.
    for (char c : digits)
        ovtest::keyPress(item, Qt::Key(Qt::Key_0 + (c - '0')));
}

} // namespace

TEST(OVTimeEditView, LayoutSplitAndValue)
{
    OVTimeEditView field(QRect(0, 0, 107, 17));
    // Each group starts 5 after the end of the one before: 1 + 20 + 5 = 26. The milliseconds are
    // wider for their third digit and end at 106, one short of the field's width.
    const int xs[4] = {1, 26, 51, 76};
    const int ws[4] = {20, 20, 20, 30};
    for (int i = 0; i < 4; ++i) {
        OVTimeEditViewItem* item = field.getItemByType(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->geometry(), QRect(xs[i], 1, ws[i], 15)) << i;
        EXPECT_EQ(field.itemType(item), i);
        EXPECT_EQ(item->focusPolicy(), Qt::TabFocus);
    }
    EXPECT_EQ(field.getItemByType(4), nullptr);
    EXPECT_EQ(field.getItemByType(-1), nullptr);
    const std::array<double, 3> seps = field.separatorX();
    EXPECT_DOUBLE_EQ(seps[0], 22);
    EXPECT_NEAR(seps[1], 47, 0.5);
    EXPECT_NEAR(seps[2], 72, 0.5);

    // 3723456 is 1 x 3600000 + 2 x 60000 + 3 x 1000 + 456, one term for each group.
    field.setValue(3723456);
    EXPECT_EQ(field.getItemByType(0)->text(), "01");
    EXPECT_EQ(field.getItemByType(1)->text(), "02");
    EXPECT_EQ(field.getItemByType(2)->text(), "03");
    EXPECT_EQ(field.getItemByType(3)->text(), "456");
    EXPECT_EQ(field.getValue(), 3723456);
    field.setValue(0);
    EXPECT_EQ(field.getItemByType(3)->text(), "000");
    EXPECT_EQ(OVTimeEditSplit(360000000 + 1)[0], 100); // hours are not capped by the split
}

TEST_F(ManualClock, TypingRulesAsKeyEvents)
{
    struct Case {
        int group;
        long long start;
        std::string keys;
        long long expected;
    };
    // A digit that would take the group past its limit is refused and the earlier ones stay: "75"
    // in the minutes leaves 7, "456" leaves 45, "5000" in the milliseconds leaves 500. Leading
    // zeros count for nothing, and a letter is skipped without ending the typing.
    const std::vector<Case> cases = {
        {1, 0, "75", 7},     {1, 0, "456", 45},     {3, 0, "123", 123}, {3, 0, "005", 5},
        {3, 0, "012", 12},   {3, 0, "5000", 500},   {0, 0, "99", 99},   {0, 0, "100", 10},
        {1, 45, "3", 3},     {2, 0, "0", 0},        {1, 0, "a7", 7},    {1, 0, "60", 6},
    };
    for (const Case& c : cases) {
        OVTimeEditView field(QRect(0, 0, 107, 17));
        RecordingDelegate delegate;
        field.setDelegate(&delegate);
        OVTimeEditViewItem* item = field.getItemByType(c.group);
        // Loaded before the click, so the first digit typed has to replace the old value: 45
        // followed by "3" gives 3, not 45 with the 3 refused.
        item->setValue(c.start);
        ovtest::click(item, QPointF(3, 3));
        for (char k : c.keys) {
            if (k >= '0' && k <= '9')
                typeDigits(item, std::string(1, k));
            else
                ovtest::keyPress(item, Qt::Key_A);
        }
        EXPECT_EQ(item->getValue(), c.expected) << c.group << " " << c.keys;
        // Typing counts as an edit even if the number stays the same: "0" over 0 still leaves the
        // group in edit and brings one report.
        EXPECT_TRUE(item->isCurEdit()) << c.keys;
        EXPECT_TRUE(field.isCurEdit());
        OVClock::advanceMs(1000);
        EXPECT_FALSE(field.isCurEdit());
        ASSERT_EQ(delegate.changes.size(), 1u) << c.keys;
        // The report carries the whole field, not the group: 7 minutes arrive as 420000.
        EXPECT_EQ(delegate.changes[0], field.getValue());
    }
}

TEST_F(ManualClock, CommitsOneSecondAfterTheLastAcceptedDigitOrOnReselection)
{
    OVTimeEditView field(QRect(0, 0, 107, 17));
    RecordingDelegate delegate;
    field.setDelegate(&delegate);
    OVTimeEditViewItem* minutes = field.getItemByType(1);
    ovtest::click(minutes, QPointF(3, 3));
    typeDigits(minutes, "7");
    OVClock::advanceMs(600);
    typeDigits(minutes, "5"); // refused: 75 > 59, the timer keeps running from the 7
    // 600 + 399 puts the clock 999 ms after the 7, one short of the commit. Had the refused 5
    // restarted the timer, the next millisecond would not fire it.
    OVClock::advanceMs(399);
    EXPECT_TRUE(delegate.changes.empty());
    OVClock::advanceMs(1);
    EXPECT_EQ(delegate.changes, (std::vector<long long>{7 * 60000}));
    OVClock::advanceMs(5000);
    EXPECT_EQ(delegate.changes.size(), 1u); // fires once

    // Clicking the selected group again commits at once.
    typeDigits(minutes, "3");
    ovtest::click(minutes, QPointF(3, 3));
    // The group stays selected after this commit, so the next digit needs no click. It also starts
    // a new number: the 4 typed below gives 4, although 34 would be within the limit.
    EXPECT_EQ(delegate.changes.back(), 3 * 60000);
    EXPECT_FALSE(minutes->isCurEdit());

    // Another allowed group: the old one commits, the new one is selected.
    typeDigits(minutes, "4");
    OVTimeEditViewItem* seconds = field.getItemByType(2);
    ovtest::click(seconds, QPointF(3, 3));
    EXPECT_EQ(delegate.changes.back(), 4 * 60000);
    EXPECT_TRUE(field.itemIsSelect(seconds));
    // Leaving the minutes has already committed them, so their timer must not report a second time
    // while the clock runs on.
    const size_t before = delegate.changes.size();
    OVClock::advanceMs(2000);
    EXPECT_EQ(delegate.changes.size(), before);

    // A refusing delegate keeps the selection and the typing.
    typeDigits(seconds, "9");
    // From here the click is still asked about but turned down, so the seconds keep both the
    // selection and their uncommitted 9.
    delegate.allow = false;
    ovtest::click(minutes, QPointF(3, 3));
    EXPECT_TRUE(field.itemIsSelect(seconds));
    EXPECT_TRUE(seconds->isCurEdit());
    typeDigits(minutes, "1"); // not selected: ignored
    EXPECT_EQ(minutes->getValue(), 4);

    // setNoSelect commits and leaves no selection.
    field.setNoSelect();
    // The clock has not moved since the 9 was typed, so this report comes from setNoSelect itself:
    // 240000 + 9000 = 249000.
    EXPECT_EQ(delegate.changes.back(), 4 * 60000 + 9 * 1000);
    EXPECT_FALSE(field.itemIsSelect(seconds));
    // One question for each click, the repeated and the refused one included; setNoSelect asks
    // nothing.
    EXPECT_EQ(delegate.asked, (std::vector<int>{1, 1, 2, 1}));
}

TEST_F(ManualClock, NoDelegateOrOneThatDoesNotRespondSelectsNothing)
{
    OVTimeEditView field(QRect(0, 0, 107, 17));
    OVTimeEditViewItem* hours = field.getItemByType(0);
    ovtest::click(hours, QPointF(3, 3));
    typeDigits(hours, "5");
    EXPECT_FALSE(field.itemIsSelect(hours));
    EXPECT_EQ(hours->getValue(), 0);
    EXPECT_FALSE(field.itemChangValue(hours));

    // An empty optional is not a yes: the field treats it like having no delegate at all.
    OVTimeEditViewDelegate silent; // answers nothing
    field.setDelegate(&silent);
    ovtest::click(hours, QPointF(3, 3));
    EXPECT_FALSE(field.itemIsSelect(hours));
    EXPECT_FALSE(field.itemChangValue(hours));
}

TEST(OVTimeEditView, RendersGroupsAndSelection)
{
    OVTimeEditView field(QRect(0, 0, 107, 17));
    RecordingDelegate delegate;
    field.setDelegate(&delegate);
    field.setValue(3723456);
    ovtest::click(field.getItemByType(3), QPointF(3, 3));
    const QImage image = ovtest::renderWidget(&field, Qt::white);
    ovtest::saveRendering(image, "time_field");
    EXPECT_EQ(ovtest::pixelAt(image, 0, 8), 0xFF000000u);  // border
    // Near the top right corner of the milliseconds group, which spans x 76 to 106. The colour is
    // 163, 208, 255, the same selection colour the contrast test measures against.
    EXPECT_EQ(ovtest::pixelAt(image, 104, 2), 0xFFA3D0FFu); // selected milliseconds
}

// The thin grey digits are drawn with the margin item text needs, on the
// face's lightest line and on the light selection.
TEST(OVTimeEditView, DigitsReadOnTheFaceAndOnTheSelection)
{
    OVTimeEditView field(QRect(0, 0, 107, 17));
    RecordingDelegate delegate;
    field.setDelegate(&delegate);
    field.setValue(3723456);
    ovtest::click(field.getItemByType(2), QPointF(3, 3));
    const QImage image = ovtest::renderWidget(&field, Qt::white);
    const std::vector<QColor> face = OVTimeEditView::faceColours();
    ASSERT_FALSE(face.empty());
    for (int type = 0; type < 4; ++type) {
        QWidget* group = field.getItemByType(type);
        const bool selected = type == 2;
        const QColor behind = selected ? QColor(163, 208, 255) : face.front(); // the lightest face
        // Equal colours have a contrast ratio of 1, the lowest there is, so a group without
        // visible digits stays at 1 and fails.
        double strongest = 1;
        const QRect r = group->geometry();
        // QRect's bottom and right are the last pixels inside, hence <= in both loops.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                strongest = std::max(strongest, contrastRatio(image.pixelColor(x, y), behind));
        // Drawn here at full strength, so the margin shows whole.
        EXPECT_GE(strongest, kItemTextContrast - 0.1) << "group " << type << (selected ? ", selected" : "");
    }
}

// The groups of a storyboard field are narrow: a click anywhere in the field
// goes to the group it is in or nearest to, gaps split at their middle.
TEST(OVTimeEditView, AClickSelectsTheNearestGroup)
{
    // 107 wide: groups 1-21, 26-46, 51-71, 76-106.
    struct Case {
        double x;
        int group;
    };
    // The first gap runs from 21 to 26 with its middle at 23.5, so 23.4 goes to group 0 and 23.6
    // to group 1. Positions past the last group, such as 200, still go to it.
    const Case cases[] = {{0, 0},  {1, 0},  {21, 0},  {23.4, 0}, {23.6, 1}, {26, 1},  {46, 1},  {48.4, 1},
                          {48.6, 2}, {60, 2}, {71, 2}, {73.5, 2}, {73.6, 3}, {76, 3}, {106, 3}, {200, 3}};
    const std::array<COVRectEx, 4> groups = OVTimeEditLayout(107, 17);
    for (const Case& c : cases)
        EXPECT_EQ(OVTimeEditNearestGroup(groups, c.x), c.group) << "x " << c.x;

    // Through the field as a click lands: on a separator, past the last digit.
    OVTimeEditView field(QRect(0, 0, 78, 15));
    RecordingDelegate delegate;
    field.setDelegate(&delegate);
    const std::array<COVRectEx, 4> small = OVTimeEditLayout(78, 15);
    const double between = small[2].x + small[2].w + 0.5; // just right of the seconds
    // Sent to the field, not to a group, so the field has to pick the group by distance.
    ovtest::click(&field, QPointF(between, 7));
    EXPECT_TRUE(field.itemIsSelect(field.getItemByType(2)));
    ovtest::click(&field, QPointF(77, 7));
    EXPECT_TRUE(field.itemIsSelect(field.getItemByType(3)));
    EXPECT_EQ(delegate.asked, (std::vector<int>{2, 3}));
}

// Tab reaches each group in turn and selects it as a click does, committing
// the group it leaves; Return commits typed digits at once.
TEST_F(ManualClock, TabSelectsEachGroupAndReturnCommits)
{
    QWidget window;
    window.resize(200, 40);
    // Made before the field because Qt's tab order follows creation; with the focus here, the
    // first Tab lands on the hours.
    auto* before = new QWidget(&window);
    before->setFocusPolicy(Qt::TabFocus);
    auto* field = new OVTimeEditView(QRect(10, 10, 107, 17), &window);
    RecordingDelegate delegate;
    field->setDelegate(&delegate);
    window.show();
    QApplication::setActiveWindow(&window);
    before->setFocus(Qt::OtherFocusReason);
    for (int type = 0; type < 4; ++type) {
        ovtest::typeKey(&window, Qt::Key_Tab);
        EXPECT_EQ(window.focusWidget(), field->getItemByType(type))
            << (window.focusWidget() ? window.focusWidget()->objectName().toStdString() : "none");
        EXPECT_TRUE(field->itemIsSelect(field->getItemByType(type))) << type;
    }
    EXPECT_EQ(delegate.asked, (std::vector<int>{0, 1, 2, 3}));
    ovtest::typeKey(&window, Qt::Key_Backtab);
    EXPECT_TRUE(field->itemIsSelect(field->getItemByType(2)));
    typeDigits(field->getItemByType(2), "42");
    // The manual clock stands still, so the 42 waits until Return commits it as 42000.
    EXPECT_TRUE(delegate.changes.empty());
    ovtest::typeKey(&window, Qt::Key_Return);
    EXPECT_EQ(delegate.changes, (std::vector<long long>{42000}));
    EXPECT_FALSE(field->isCurEdit());
    // Goes past the one-second delay to show that Return also ended the pending timer.
    OVClock::advanceMs(1500);
    EXPECT_EQ(delegate.changes.size(), 1u) << "the timer committed again";
}
