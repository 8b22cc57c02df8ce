/*
 * Drives an editable two-level list through its public calls and through real mouse and key
 * events, and compares the questions it puts to its delegate with an expected log. The fixture
 * builds a small known tree under a manual clock, so the delayed creation of new rows happens only
 * when a test advances time. Removed rows and queued work are finished by settle(), which has to
 * run before a test looks at their effects. Item structure and layout arithmetic are tested apart,
 * without the fixture. Parent rows are addressed with child index -1.
 */
#include <OVUI/LVInlineEditField.h>
#include "OVListView.h"

#include "OVUITestSupport.h"

#include <OVUI/OVClock.h>
#include <OVUI/OVUIGeometry.h>

#include <QApplication>
#include <QFocusEvent>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::string num(int64_t v) { return std::to_string(v); }

QImage picture(int w, int h, QColor colour = QColor(220, 120, 40))
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Logs every question; answers yes unless told otherwise ("add0", "add1",
// "delete", "select", "start", "end", "rename").
struct Questions : OVListViewDelegateProtocol {
    // Filled before the answer is worked out, so refused questions appear too. Tests clear it to
    // look at one action at a time.
    std::vector<std::string> log;
    std::map<std::string, bool> answers;
    bool refuseAddRows = false; // type-0 adds of "Add item" rows only
    bool answer(const std::string& key)
    {
        auto it = answers.find(key);
        return it == answers.end() || it->second;
    }
    // Gives "parent child title", for example "2 -1 Paint" for a parent row. The title is read
    // when the question is asked, so a rename question still shows the old one before the arrow.
    static std::string where(int64_t p, int64_t c, OVListItem* row)
    {
        return num(p) + " " + num(c) + " " + row->getTitle().toStdString();
    }
    std::optional<bool> OVListViewWillAddItem(OVListView*, int64_t p, int64_t c, OVListItem* row, int type) override
    {
        log.push_back("add" + num(type) + " " + where(p, c, row));
        // Comes before the general answer, so add rows can be refused while ordinary adds of the
        // same type still pass.
        if (type == 0 && refuseAddRows && row->getISCustomItem())
            return false;
        return answer("add" + num(type));
    }
    std::optional<bool> OVListViewWillDelete(OVListView*, int64_t p, int64_t c, OVListItem* row) override
    {
        log.push_back("delete " + where(p, c, row));
        return answer("delete");
    }
    std::optional<bool> OVListViewWillSelect(OVListView*, int64_t p, int64_t c, OVListItem* row) override
    {
        log.push_back("select " + where(p, c, row));
        return answer("select");
    }
    std::optional<bool> OVListViewStartEdit(OVListView*, int64_t p, int64_t c, OVListItem* row) override
    {
        log.push_back("start " + where(p, c, row));
        return answer("start");
    }
    std::optional<bool> OVListViewEndEdit(OVListView*, int64_t p, int64_t c, OVListItem* row) override
    {
        log.push_back("end " + where(p, c, row));
        return answer("end");
    }
    std::optional<bool> OVListViewWillChangeItemTitle(OVListView*, int64_t p, int64_t c, OVListItem* row,
                                                      const QString& title) override
    {
        log.push_back("rename " + where(p, c, row) + " -> " + title.toStdString());
        return answer("rename");
    }
};

// Flattens the tree in display order, children indented by two spaces. Add rows are included, so
// one comparison covers both order and nesting.
std::vector<std::string> titles(const OVListView& list)
{
    std::vector<std::string> out;
    for (int64_t p = 0; p < list.getParentItemCount(); ++p) {
        const OVListItem* parent = list.getParentItemByIndex(p);
        out.push_back(parent->getTitle().toStdString());
        for (int64_t c = 0; c < parent->getChildCount(); ++c)
            out.push_back("  " + parent->getChildItemByIndex(c)->getTitle().toStdString());
    }
    return out;
}

// A list in a borderless scroll view 300 x 300, with a parent "Fruit"
// (children "Apple", "Pear") and a parent "Tools" (child "Saw").
struct EditListFixture : ::testing::Test {
    QWidget window;
    OVListView* list = new OVListView(&window);
    Questions q;
    void SetUp() override
    {
        // From here on time stands still until OVClock::advanceMs() moves it; TearDown() gives the
        // real clock back to the tests that follow.
        OVClock::setManual(true);
        window.resize(320, 320);
        list->setGeometry(0, 0, 300, 300);
        list->awakeFromNib();
        list->scrollView()->setFrameStyle(QFrame::NoFrame);
        // Lays the list out again after the frame has gone, so that it gets the full 300 x 300 and
        // the expected numbers hold.
        list->resetViewFrame();
        list->addParentItemWithTitle("Fruit");
        list->addChildItemWithTitle("Apple", 0);
        list->addChildItemWithTitle("Pear", 0);
        list->addParentItemWithTitle("Tools");
        list->addChildItemWithTitle("Saw", 1);
        // Set only after the rows are in place: building the tree asks nothing, and each test
        // starts with an empty log.
        list->setDelegate(&q);
        window.show();
        // Focus and key handling depend on an active window, so this is done before the events are
        // processed.
        QApplication::setActiveWindow(&window);
        ovtest::processEvents();
    }
    void TearDown() override { OVClock::setManual(false); }
    // Takes the parent first, while getChildItemByIndex() takes the child first. Leaving out the
    // child gives the parent row itself.
    OVListItem* row(int64_t p, int64_t c = -1)
    {
        return c < 0 ? list->getParentItemByIndex(p) : list->getChildItemByIndex(c, p);
    }
    void settle()
    {
        ovtest::processEvents();
        // processEvents() does not by itself carry out deleteLater() requests made at this loop
        // level, so they are sent explicitly. Pointers to removed rows must not be used after
        // this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST(OVListItem, StructureOperations)
{
    OVListItem parent("Parent");
    auto* a = new OVListItem("A");
    auto* b = new OVListItem("B");
    auto* grand = new OVListItem("Other parent");
    // Type 1 marks a child row. The other two items keep the default type and count as parent
    // rows, which is why one of them is refused as a child.
    a->setType(1);
    b->setType(1);
    struct Case {
        const char* what;
        bool result;
    } cases[] = {
        {"add A", parent.addChildItem(a)},
        {"add a parent row as child", parent.addChildItem(grand)},
        {"insert B at count + 1", parent.insertItem(b, 2)},
        {"insert B at count (appends)", parent.insertItem(b, 1)},
        {"remove -1", parent.removeChildItemByIndex(-1)},
        {"remove 2", parent.removeChildItemByIndex(2)},
        {"child takes a child as parent", a->setParentItem(b)},
        {"child takes the parent", a->setParentItem(&parent)},
        {"parent takes a parent", grand->setParentItem(&parent)},
        {"child clears its parent", b->setParentItem(nullptr)},
        {"clearChildItem", parent.clearChildItem()},
    };
    const bool expected[] = {true, false, false, true, false, false, false, true, false, true, false};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].result, expected[i]) << cases[i].what;
    // Two children are left: clearChildItem() returned false and removed nothing, and clearing B's
    // parent pointer did not take B out of the list.
    EXPECT_EQ(parent.getChildCount(), 2);
    EXPECT_EQ(parent.getChildItemByIndex(1), b);
    EXPECT_EQ(parent.getChildItemByIndex(2), nullptr);
    EXPECT_EQ(parent.getChildItemByIndex(-1), nullptr);
    EXPECT_EQ(parent.getchildItemByTitle("B"), b);
    EXPECT_EQ(parent.getchildItemByTitle("b"), nullptr); // case-sensitive
    EXPECT_EQ(parent.getchildItemByTitle(QString()), nullptr);
    EXPECT_EQ(parent.getChildIndex(a), 0);
    EXPECT_EQ(parent.getChildIndex(grand), -1);
    // The parent refused this item, so no one else took it over.
    delete grand;

    // Titles and images.
    EXPECT_TRUE(a->setTitle("A2"));
    // A null title returns false but is stored all the same, as the next check shows. The result
    // does not mean that the old title was kept.
    EXPECT_FALSE(a->setTitle(QString()));
    EXPECT_TRUE(a->getTitle().isNull());
    EXPECT_FALSE(a->setImage(QImage()));
    EXPECT_TRUE(a->setImage(picture(4, 4)));
}

TEST(OVListItem, GeometryOfImageEditAreaAndDeleteButton)
{
    // The longer side is scaled to 25, up as well as down: 40 x 20 becomes 25 x 12.5, and 10 x 10
    // grows to 25 x 25.
    EXPECT_EQ(OVListItem::imageBox(40, 20, 25), COVRectEx(0, 0, 25, 12.5));
    EXPECT_EQ(OVListItem::imageBox(10, 10, 25), COVRectEx(0, 0, 25, 25));
    EXPECT_EQ(OVListItem::imageBox(10, 20, 25), COVRectEx(0, 0, 12.5, 25));
    const COVRectEx frame(10, 50, 300, 25);
    // An image takes a square of the row's height off the left: x 10 + 25 = 35 and width 300 - 25
    // = 275. A delete button takes another 26 off the right, leaving 249.
    EXPECT_EQ(OVListItem::editRect(frame, true, true), COVRectEx(35, 50, 249, 25));
    EXPECT_EQ(OVListItem::editRect(frame, true, false), COVRectEx(35, 50, 275, 25));
    EXPECT_EQ(OVListItem::editRect(frame, false, false), COVRectEx(10, 50, 300, 25));
    // The button is 20 square: 300 - 20 - 3 = 277 across, and (25 - 20) / 2 = 2.5 centres it in
    // the row. The widget itself ends up at whole pixel 2.
    EXPECT_EQ(OVListItem::deleteButtonOrigin(300, 25), COVPointEx(277, 2.5));

    OVListItem item("Row");
    item.resize(300, 25);
    item.setHasDeleteBtn(true);
    // Switching off removes the button at once, without an event loop pass, and switching on twice
    // must not add a second one.
    item.setHasDeleteBtn(false);
    EXPECT_TRUE(item.findChildren<QToolButton*>().isEmpty());
    item.setHasDeleteBtn(true);
    item.setHasDeleteBtn(true);
    EXPECT_EQ(item.findChildren<QToolButton*>().size(), 1);
    EXPECT_EQ(item.deleteButton()->geometry(), QRect(277, 2, 20, 20));
    EXPECT_EQ(item.deleteButton()->objectName(), QStringLiteral("OVListItemDeleteButton"));
    EXPECT_EQ(item.deleteButton()->accessibleName(), QStringLiteral("Delete"));

    // Painting: selection over the whole row, the title right of the image.
    item.setImage(picture(40, 20));
    item.setSelect(true);
    QImage image = ovtest::renderWidget(&item);
    // The row is 25 high and the picture 12.5, so the picture covers the lower half: y 20 hits it
    // and y 3 lies above.
    EXPECT_EQ(ovtest::pixelAt(image, 10, 20), 0xFFDC7828u); // image: 25 x 12.5 at the bottom left
    EXPECT_EQ(ovtest::pixelAt(image, 10, 3), 0xFFA3D0F6u);  // selection above it
    item.setSelect(false);
    image = ovtest::renderWidget(&item);
    EXPECT_EQ(qAlpha(image.pixel(10, 3)), 0);
}

TEST(OVListLayout, FramesLinesAndContentHeight)
{
    const OVListLayout L;
    // Here y counts upwards from the bottom. The parent row sits at 200 - 6 - 25 = 169, its first
    // child at 169 - 3 - 20 = 146 and the second 23 lower at 123. Widths are what remains right of
    // the indent: 300 - 10 and 300 - 40.
    const auto frames = L.frames({2}, 300, 200);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], COVRectEx(10, 169, 290, 25));
    EXPECT_EQ(frames[1], COVRectEx(40, 146, 260, 20));
    EXPECT_EQ(frames[2], COVRectEx(40, 123, 260, 20));
    using S = OVListLayout::Segment;
    // Rows are joined at mid height: 169 + 12.5 = 181.5 for the parent, 156 and 133 for the
    // children. The last segment is the children's trunk, from the parent's lower edge to the
    // middle of its last child. With a single parent, the parent trunk shrinks to a point.
    EXPECT_EQ(OVListLayout::lines({2}, frames), (std::vector<S>{{{5, 181.5}, {5, 181.5}},
                                                               {{5, 181.5}, {10, 181.5}},
                                                               {{25, 156}, {40, 156}},
                                                               {{25, 133}, {40, 133}},
                                                               {{25, 169}, {25, 133}}}));
    EXPECT_TRUE(OVListLayout::lines({}, {}).empty());
    // Three parents at 31, four children at 23 and a final gap of 6 make 93 + 92 + 6 = 191. An
    // empty list is a case of its own: 31, not 6.
    EXPECT_EQ(L.contentHeight(3, 4), 191);
    EXPECT_EQ(L.contentHeight(0, 0), 31);
    // Next parent row after two children: one parent pitch below the last child.
    EXPECT_EQ(L.frames({2, 0}, 300, 200)[3].y, 123 - 31);

    OVListLayout odd;
    odd.pb = 2.5;
    odd.cb = 1.5;
    const auto f = odd.frames({1}, 300, 100);
    // The cut is made row by row and carried on. The child is placed from 72, not 72.5: 72 - 1.5 -
    // 20 = 50.5 gives 50, while the uncut value would have given 51.
    EXPECT_EQ(f[0].y, 72); // trunc(72.5)
    EXPECT_EQ(f[1].y, 50); // trunc(50.5)
}

TEST_F(EditListFixture, LayoutSizesTheListToItsScrollView)
{
    EXPECT_EQ(titles(*list), (std::vector<std::string>{"Fruit", "  Apple", "  Pear", "Tools", "  Saw"}));
    // Widget geometry counts y downwards, so the gap of 6 is now at the top and the first child
    // starts at 6 + 25 + 3 = 34.
    EXPECT_EQ(row(0)->geometry(), QRect(10, 6, 290, 25));
    EXPECT_EQ(row(0, 0)->geometry(), QRect(40, 34, 260, 20));
    EXPECT_EQ(row(1)->geometry(), QRect(10, 6 + 25 + 2 * 23 + 6, 290, 25));
    // The content is 2 * 31 + 3 * 23 + 6 = 137 high. A window of 120 is returned as it is, while
    // one of 1000 is cut down to the content.
    EXPECT_EQ(list->getWindowShowHeight({0, 120}), 120);
    EXPECT_EQ(list->getWindowShowHeight({0, 1000}), list->getViewShowHeight());

    // Ten parent rows (316 points) overflow a view 300 high; nine (285) do not.
    OVListView* big = new OVListView(&window);
    big->setGeometry(0, 0, 300, 300);
    big->awakeFromNib();
    big->scrollView()->setFrameStyle(QFrame::NoFrame);
    for (int i = 0; i < 9; ++i)
        big->addParentItemWithTitle("Row " + QString::number(i));
    EXPECT_EQ(big->getViewShowHeight(), 285);
    // Content shorter than the scroll view is stretched to its 300, so the list still covers the
    // whole area.
    EXPECT_EQ(big->size(), QSize(300, 300));
    EXPECT_EQ(big->scrollView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    big->addParentItemWithTitle("Row 9");
    EXPECT_EQ(big->height(), 316);
    // Once the scroll bar appears it takes its width from the list, so the rows become narrower as
    // well.
    EXPECT_EQ(big->width(), 300 - big->scrollView()->verticalScrollBar()->sizeHint().width());
    EXPECT_EQ(big->scrollView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(big->getParentItemByIndex(0)->geometry().y(), 6); // from the top either way

    // A negative size is refused and the previous value stays in force.
    EXPECT_FALSE(list->setParentItemBothWidth(-1));
    EXPECT_EQ(list->getParentItemBothWidth(), 6);
    EXPECT_FALSE(list->setHeight(-1));
    EXPECT_EQ(list->getHeight(), 300);
    // Passing a null image is an error here, unlike the form without an image, which adds the row.
    EXPECT_FALSE(list->addParentItemWithTitle("No picture", QImage()));
    EXPECT_EQ(list->getParentItemByTitle("Tools"), row(1));
    EXPECT_EQ(list->getParentItemByTitle("tools"), nullptr);
    EXPECT_EQ(list->getChildItemByTitle("Saw", "Tools"), row(1, 0));
}

TEST_F(EditListFixture, AddRowsWithADelegateThatAccepts)
{
    list->setHasCustomParentItem(true);
    list->setHasCustomChildItem(true);
    // Turning the flags on goes through the delegate like other adds, so the getters tell whether
    // it agreed. The child flag gives each ordinary parent an add row, but not the parent add row.
    EXPECT_TRUE(list->getHasCustomParentItem());
    EXPECT_TRUE(list->getHasCustomChildItem());
    EXPECT_EQ(titles(*list), (std::vector<std::string>{"Fruit", "  Apple", "  Pear", "  Add item", "Tools", "  Saw",
                                                       "  Add item", "Add item"}));
    // New rows land just above their "Add item"; the question names the place they take.
    q.log.clear();
    list->addParentItemWithTitle("Paint");
    list->addChildItemWithTitle("Plum", 0);
    // "Paint" takes index 2 and pushes the parent add row to 3. Because the child flag is on, the
    // new parent gets an add row of its own at once, and that one is asked about too.
    EXPECT_EQ(q.log, (std::vector<std::string>{"add0 2 -1 Paint", "add0 2 0 Add item", "add0 0 2 Plum"}));
    EXPECT_EQ(titles(*list), (std::vector<std::string>{"Fruit", "  Apple", "  Pear", "  Plum", "  Add item", "Tools",
                                                       "  Saw", "  Add item", "Paint", "  Add item", "Add item"}));
    EXPECT_EQ(list->getParentItemCount(), 4); // the add row counts

    // Turning the flags off removes the add rows and nothing else.
    list->setHasCustomChildItem(false);
    list->setHasCustomParentItem(false);
    settle();
    EXPECT_EQ(titles(*list),
              (std::vector<std::string>{"Fruit", "  Apple", "  Pear", "  Plum", "Tools", "  Saw", "Paint"}));
}

TEST_F(EditListFixture, AddRowsWithADelegateThatRefuses)
{
    q.refuseAddRows = true;
    list->setHasCustomParentItem(true);
    list->setHasCustomChildItem(true);
    // A refused add row turns the flag back off, so the flag does not claim a row that is not
    // there.
    EXPECT_FALSE(list->getHasCustomParentItem());
    EXPECT_FALSE(list->getHasCustomChildItem());
    EXPECT_EQ(list->getParentItemCount(), 2);

    // An add row the client removed: turning the flag off keeps the real rows.
    q.refuseAddRows = false;
    list->setHasCustomParentItem(true);
    ASSERT_EQ(list->getParentItemCount(), 3);
    // The add row is removed like an ordinary row while the flag stays on. Turning the flag off
    // must then recognise that the last row, "Tools", is a real one.
    EXPECT_TRUE(list->removeItem(row(2)));
    settle();
    list->setHasCustomParentItem(false);
    EXPECT_EQ(titles(*list), (std::vector<std::string>{"Fruit", "  Apple", "  Pear", "Tools", "  Saw"}));
    // A refused ordinary add changes nothing.
    q.answers["add0"] = false;
    EXPECT_FALSE(list->addParentItemWithTitle("Nope"));
    EXPECT_EQ(list->getParentItemCount(), 2);
    q.answers["delete"] = false;
    // A refused delete returns false and leaves the row and its siblings in place.
    EXPECT_FALSE(list->removeItem(row(0, 0)));
    EXPECT_EQ(row(0)->getChildCount(), 2);
}

TEST_F(EditListFixture, SelectionByClickShiftAndCtrl)
{
    ovtest::click(row(0, 1), QPointF(50, 10));
    EXPECT_EQ(list->getSelectItem(), row(0, 1));
    // Shift and Ctrl do not extend: one row is selected at a time.
    ovtest::click(row(1, 0), QPointF(50, 10), Qt::ShiftModifier);
    EXPECT_EQ(list->getSelectItem(), row(1, 0));
    EXPECT_FALSE(row(0, 1)->getIsSelect());
    ovtest::click(row(1), QPointF(50, 10), Qt::ControlModifier);
    EXPECT_EQ(list->getSelectItem(), row(1));
    EXPECT_EQ(list->getSelectForParentItem(), 1);
    EXPECT_EQ(list->getSelectForchildItem(), -1);
    // One question per click, with -1 as the child index for the parent row; the modifiers add
    // nothing to the log.
    EXPECT_EQ(q.log, (std::vector<std::string>{"select 0 1 Pear", "select 1 0 Saw", "select 1 -1 Tools"}));
    // A click beside the rows keeps the selection.
    ovtest::click(list, QPointF(2, 290));
    EXPECT_EQ(list->getSelectItem(), row(1));

    // Parent index first, then child index. Without the second argument the parent row is meant,
    // and an index past the end fails.
    EXPECT_TRUE(list->setSelectWithParentItemIndex(0, 1));
    EXPECT_EQ(list->getSelectForParentItem(), 0);
    EXPECT_EQ(list->getSelectForchildItem(), 1);
    EXPECT_FALSE(list->setSelectWithParentItemIndex(5));

    // Refused, or not allowed for the kind: the selection stays.
    q.answers["select"] = false;
    EXPECT_FALSE(list->setSelectItem(row(0, 0)));
    EXPECT_EQ(list->getSelectItem(), row(0, 1));
    // Back to answering yes, so the refusal that follows can come only from the list's own
    // setting.
    q.answers.clear();
    list->setCanSelectParentItem(false);
    EXPECT_FALSE(list->setSelectItem(row(0)));
    // Removing a parent whose child is selected leaves nothing selected.
    EXPECT_TRUE(list->removeItem(row(0)));
    // The selected "Pear" went together with its parent. The selection has to be dropped at once,
    // before the rows are deleted in settle(), or it would point at a dead row.
    EXPECT_EQ(list->getSelectItem(), nullptr);
    EXPECT_EQ(list->getSelectForParentItem(), -1);
    settle();
}

TEST_F(EditListFixture, AddItemCreatesANewRowAfterItsTimer)
{
    list->setHasCustomChildItem(true);
    // Index 2, just after "Apple" and "Pear".
    OVListItem* addRow = row(0, 2);
    ASSERT_TRUE(addRow->getISCustomItem());
    q.log.clear();
    ovtest::click(addRow, QPointF(50, 10));
    EXPECT_EQ(list->getSelectItem(), addRow); // no select question for an add row
    EXPECT_TRUE(q.log.empty());
    // The delay is exactly 250 ms: nothing has happened at 249, and one more millisecond creates
    // the row.
    OVClock::advanceMs(249);
    settle();
    EXPECT_EQ(row(0)->getChildCount(), 3);
    OVClock::advanceMs(1);
    settle();
    ASSERT_EQ(row(0)->getChildCount(), 4);
    // The new row takes the add row's old index and pushes the add row to 3. It exists before the
    // delegate has agreed to it.
    OVListItem* fresh = row(0, 2);
    EXPECT_EQ(fresh->getTitle(), "New item");
    EXPECT_EQ(list->getSelectItem(), fresh);
    EXPECT_EQ(list->getEditItem(), fresh);
    EXPECT_TRUE(list->editField()->isVisible());
    EXPECT_EQ(list->editField()->text(), "New item");
    // The item gives its edit area with y upwards, so it is flipped by the list's height to match
    // the field's widget geometry.
    EXPECT_EQ(list->editField()->geometry(), OVFlipRect(fresh->getEditRect(), list->height()).toRect());
    EXPECT_TRUE(q.log.empty()); // nothing is asked while the new row is edited
    EXPECT_FALSE(list->isAddTimerRunning());

    // Kept: typed title, then selected with a question.
    list->editField()->setText("Cherry");
    ovtest::keyPress(list->editField(), Qt::Key_Return);
    // Only committing asks about the new row, as type 1 and with the typed title; rows added by a
    // call use type 0. The select question comes twice, and the log fixes that.
    EXPECT_EQ(q.log, (std::vector<std::string>{"add1 0 2 Cherry", "select 0 2 Cherry", "select 0 2 Cherry"}));
    EXPECT_EQ(row(0, 2)->getTitle(), "Cherry");
    EXPECT_FALSE(list->isAdding());

    // Refused: the new row goes again and nothing is selected.
    q.log.clear();
    q.answers["add1"] = false;
    // "Cherry" has moved the add row to index 3. Selecting it by a call starts the timer just as a
    // click does.
    list->setSelectItem(row(0, 3));
    OVClock::advanceMs(250);
    settle();
    // Five counts the provisional row along with the three fruits and the add row. It is shown
    // first and withdrawn after the refusal.
    ASSERT_EQ(row(0)->getChildCount(), 5);
    ovtest::keyPress(list->editField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(row(0)->getChildCount(), 4);
    EXPECT_EQ(list->getSelectItem(), nullptr);
    EXPECT_FALSE(list->editField()->isVisible());
    // Withdrawing a row the delegate refused is not a deletion for the delegate to decide on, so
    // no delete question may appear.
    EXPECT_EQ(std::count_if(q.log.begin(), q.log.end(), [](auto& s) { return s.rfind("delete", 0) == 0; }), 0);
}

TEST_F(EditListFixture, DelayedCreationChecksItsAddRowStillExists)
{
    list->setHasCustomParentItem(true);
    // Row 2 is the parent add row. No settle() follows the advance, so the creation is still
    // waiting when its add row disappears.
    list->setSelectItem(row(2));
    OVClock::advanceMs(250); // the creation is queued...
    list->setHasCustomParentItem(false); // ...and its add row goes first
    settle();
    EXPECT_EQ(titles(*list), (std::vector<std::string>{"Fruit", "  Apple", "  Pear", "Tools", "  Saw"}));
    EXPECT_FALSE(list->isAdding());

    // Two clicks on ordinary rows within 0.25 s leave one timer that creates nothing.
    ovtest::click(row(0), QPointF(50, 10));
    OVClock::advanceMs(100);
    ovtest::click(row(1), QPointF(50, 10));
    // Selecting an ordinary row starts the timer too. The second click comes 100 ms into the first
    // wait, and a further 250 ms leaves no timer running and no new row.
    EXPECT_TRUE(list->isAddTimerRunning());
    OVClock::advanceMs(250);
    settle();
    EXPECT_FALSE(list->isAddTimerRunning());
    EXPECT_EQ(list->getParentItemCount(), 2);
}

TEST_F(EditListFixture, EditingCommitsAndCancels)
{
    // With editing off a double click only selects.
    ovtest::doubleClick(row(0, 0), QPointF(50, 10));
    EXPECT_EQ(list->getEditItem(), nullptr);
    list->setCanEditChildItem(true);
    q.log.clear();
    ovtest::doubleClick(row(0, 0), QPointF(50, 10));
    // A double click asks to select first and to start editing second, so a refusal of either can
    // be told from the log.
    EXPECT_EQ(q.log, (std::vector<std::string>{"select 0 0 Apple", "start 0 0 Apple"}));
    ASSERT_EQ(list->getEditItem(), row(0, 0));
    q.log.clear();
    list->editField()->setText("Green apple");
    ovtest::keyPress(list->editField(), Qt::Key_Return);
    // Ending is asked before renaming, and both still name the old title. The two select questions
    // come after the change and already show the new one.
    EXPECT_EQ(q.log, (std::vector<std::string>{"end 0 0 Apple", "rename 0 0 Apple -> Green apple",
                                               "select 0 0 Green apple", "select 0 0 Green apple"}));
    EXPECT_EQ(row(0, 0)->getTitle(), "Green apple");
    EXPECT_FALSE(list->editField()->isVisible());

    // Escape: the title stays, the edit ends.
    list->setEditItem(row(0, 1));
    // Editing started by a call behaves like editing started by a double click from here on.
    list->editField()->setText("typed");
    ovtest::keyPress(list->editField(), Qt::Key_Escape);
    EXPECT_EQ(row(0, 1)->getTitle(), "Pear");
    EXPECT_EQ(list->getEditItem(), nullptr);

    // Focus loss ends the edit too.
    list->setEditItem(row(0, 1));
    list->editField()->setText("Nashi");
    // Sent directly, so the loss of focus does not depend on the window system and has taken
    // effect when sendEvent() returns.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(list->editField(), &out);
    EXPECT_EQ(row(0, 1)->getTitle(), "Nashi");

    // A refused end keeps the field open with the typed text.
    q.answers["end"] = false;
    list->setEditItem(row(0, 1));
    list->editField()->setText("Quince");
    ovtest::keyPress(list->editField(), Qt::Key_Return);
    EXPECT_TRUE(list->editField()->isVisible());
    EXPECT_EQ(list->editField()->text(), "Quince");
    EXPECT_EQ(row(0, 1)->getTitle(), "Nashi");
    // A refused rename keeps the old title, yet the edit ends.
    q.answers["end"] = true;
    q.answers["rename"] = false;
    // The field is still open with "Quince" from the refused end, so a second Return tries again
    // without a new setEditItem().
    ovtest::keyPress(list->editField(), Qt::Key_Return);
    EXPECT_FALSE(list->editField()->isVisible());
    EXPECT_EQ(row(0, 1)->getTitle(), "Nashi");
    // Add rows are never edited.
    list->setHasCustomChildItem(true);
    // Index 2 is the add row. It is refused even though editing child rows is allowed.
    EXPECT_FALSE(list->setEditItem(row(0, 2)));
}

TEST_F(EditListFixture, DeleteButtonOfTheEditedRowEndsTheEditFirst)
{
    list->setHasDeleteBtnChildItem(true);
    list->setCanEditChildItem(true);
    // The flag covers child rows only, and rows that already exist get their button as well.
    ASSERT_NE(row(1, 0)->deleteButton(), nullptr);
    EXPECT_EQ(row(1)->deleteButton(), nullptr);
    list->setEditItem(row(1, 0));
    list->editField()->setText("Hammer");
    q.log.clear();
    row(1, 0)->deleteButton()->click();
    // An assertion, because the lines below index the log. The number of select questions is left
    // open; only the first four places and the last one are fixed.
    ASSERT_GE(q.log.size(), 4u);
    EXPECT_EQ(q.log[0], "end 1 0 Saw");
    EXPECT_EQ(q.log[1], "rename 1 0 Saw -> Hammer");
    EXPECT_EQ(q.log[2], "select 1 0 Hammer");
    // Committing comes first, so the delegate is asked about the row under its new title.
    EXPECT_EQ(q.log.back(), "delete 1 0 Hammer");
    settle();
    EXPECT_EQ(row(1)->getChildCount(), 0);
    EXPECT_EQ(list->getSelectItem(), nullptr);
}

TEST_F(EditListFixture, RendersRowsLinesAndAddRows)
{
    list->setHasLine(true);
    list->setHasCustomParentItem(true);
    list->setHasCustomChildItem(true);
    list->setHasDeleteBtnParentItem(true);
    // Set after the rows were added, so it has to reach existing child rows and not just later
    // ones.
    list->setDefualtChildItemImage(picture(16, 16, QColor(60, 160, 90)));
    list->setSelectItem(row(0, 1));
    settle();
    const QImage image = ovtest::renderWidget(list->scrollView());
    ovtest::saveRendering(image, "OVListView");
    // With the add rows the parents run from a middle at 18.5 down to one at 195.5. The trunk at x
    // 5 therefore passes y 150, which is beside the children of "Tools".
    EXPECT_EQ(ovtest::pixelAt(image, 5, 150), 0xFF000000u); // the trunk of parent rows
    // The second child starts at 6 + 25 + 3 + 23 = 57, and 10 more is its middle. Column 250 is
    // right of the title.
    EXPECT_EQ(ovtest::pixelAt(image, 250, 6 + 25 + 23 + 3 + 10), 0xFFA3D0F6u); // selected child row
    EXPECT_EQ(ovtest::pixelAt(image, 2, 2), 0xFFEDEDEDu); // the list's grey
    // Default images: the child rows have it, the add rows keep theirs.
    EXPECT_EQ(row(0, 0)->getImage().pixel(0, 0), QColor(60, 160, 90).rgb());
    EXPECT_TRUE(row(0, 2)->getISCustomItem());
    // Copies of a QImage share their cache key, so different keys show that the add row did not
    // take over the default picture.
    EXPECT_NE(row(0, 2)->getImage().cacheKey(), row(0, 0)->getImage().cacheKey());
    // A null default returns false but still takes effect: the ordinary child rows lose their
    // picture.
    EXPECT_FALSE(list->setDefualtChildItemImage(QImage()));
    EXPECT_TRUE(row(0, 0)->getImage().isNull());
}
