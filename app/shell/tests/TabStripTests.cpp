// The tab strip with a recording delegate: layout and scrolling, deletion and
// selection order, shortening, renaming and click routing.
#include "LVImageViewForControl.h"
#include "LVContrast.h"
#include <OVUI/LVInlineEditField.h>
#include "OVTabLabelControl.h"
#include "OVTabLabelGeometry.h"
#include "OVUITestSupport.h"

#include <OVUI/OVUIGeometry.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace OVTabLabelGeometry;

namespace {

// Drives the tab strip and checks both what it shows and what it tells its delegate. Recorder
// writes the delegate calls down as strings in their order of arrival and answers them as its
// flags say. Strip puts a control with such a recorder into a shown window, and the tests click,
// rename, delete or resize and then compare the call list, the visible tab numbers or a rendering.
// The ByIndex methods and setSelect number tabs from 1, while itemAt and setTabThumbImage count
// from 0, so tab 1 is itemAt(0).
struct Recorder : OVTabLabelDelegate {
    std::vector<std::string> calls;
    // Makes the Deleting question answer false, which must leave the tab in place and keep Delete
    // from being called.
    bool refuseDelete = false;
    bool acceptNames = true;
    // When false, Selecting gives no answer at all and records nothing. That differs from
    // answering false: it stands for a delegate without this callback, and the strip then reports
    // Selected instead.
    bool respondsToSelecting = true;

    static std::string s(const QString& q) { return q.toStdString(); }
    void OVTablabelControlAdd(OVTabLabelControl*) override { calls.push_back("Add"); }
    std::optional<bool> OVTablabelControlSelecting(OVTabLabelControl*, const QString& id) override
    {
        if (!respondsToSelecting)
            return std::nullopt;
        calls.push_back("Selecting(" + s(id) + ")");
        return true;
    }
    void OVTablabelControlSelected(OVTabLabelControl*, const QString& id) override
    {
        calls.push_back("Selected(" + s(id) + ")");
    }
    std::optional<bool> OVTablabelControlEditing(OVTabLabelControl*, const QString& id) override
    {
        calls.push_back("Editing(" + s(id) + ")");
        return true;
    }
    std::optional<bool> OVTablabelControlEdited(OVTabLabelControl*, const QString& id, const QString& name) override
    {
        calls.push_back("Edited(" + s(id) + "," + s(name) + ")");
        return acceptNames;
    }
    std::optional<bool> OVTablabelControlDeleting(OVTabLabelControl*, qint64 k) override
    {
        // Deletion callbacks carry the tab's number, counted from 1, where the selection and
        // editing callbacks carry its identifier as text.
        calls.push_back("Deleting(" + std::to_string(k) + ")");
        return !refuseDelete;
    }
    void OVTablabelControlDelete(OVTabLabelControl*, qint64 k) override
    {
        calls.push_back("Delete(" + std::to_string(k) + ")");
    }
    void OVTablabelControlClickThumbImage() override { calls.push_back("ClickThumbImage"); }
    void OVTablabelControlDoubleClickThumbImage() override { calls.push_back("DoubleClickThumbImage"); }
};

// A strip of the given width and number of tabs, ready for a test. rec is declared before strip,
// so it is destroyed after it and the pointer handed to setDelegate stays valid for the strip's
// whole life.
struct Strip {
    Recorder rec;
    OVTabLabelControl strip;
    QWidget host;
    explicit Strip(int width, int tabs)
    {
        strip.setDelegate(&rec);
        strip.tabLabelView()->setParent(&host);
        host.resize(width + 10, 60);
        strip.tabLabelView()->setGeometry(0, 0, width, 40);
        // isVisible() is false for a child until its ancestors are shown, so without this shown()
        // would come back empty and the arrow checks would fail.
        host.show();
        for (int i = 0; i < tabs; ++i) {
            strip.addChildTablabelItem();
            strip.setTabItemNameByIndex(QString("Show %1").arg(i + 1), i + 1);
        }
        // Adding and naming the tabs may already have called the delegate; from here the list
        // holds only what the test itself causes.
        rec.calls.clear();
    }
    // The tab numbers shown, left to right.
    std::vector<int> shown() const
    {
        // Pairs of x position and tab number. Sorting compares x first, so the result follows the
        // places on screen and not the item order, and a tab put in the wrong place shows up as a
        // wrong sequence.
        std::vector<std::pair<int, int>> xs;
        for (int i = 0; i < strip.getTabItemCount(); ++i) {
            OVTabLabelItem* v = strip.itemAt(i)->itemView();
            if (v->isVisible())
                xs.push_back({v->x(), i + 1});
        }
        std::sort(xs.begin(), xs.end());
        std::vector<int> out;
        for (auto& p : xs)
            out.push_back(p.second);
        return out;
    }
    // The number of the first highlighted tab, counted from 1, or 0 when none is highlighted.
    int highlighted() const
    {
        for (int i = 0; i < strip.getTabItemCount(); ++i)
            if (strip.itemAt(i)->itemView()->isHighLight())
                return i + 1;
        return 0;
    }
};

// The numbers a to b with both ends included, so range(3, 8) has six entries; empty when a is
// greater than b.
std::vector<int> range(int a, int b)
{
    std::vector<int> v;
    for (int i = a; i <= b; ++i)
        v.push_back(i);
    return v;
}

} // namespace

TEST(TabStripLayout, PlacesTabsButtonsAndArrows)
{
    // Eight tabs in 1100 with the first two scrolled away: six tabs of 150 take 900, the add
    // button follows at 900 and the arrows at 930 and 950. Tab index 7 is the sixth shown, so it
    // stands at 5 * 150 = 750.
    Layout l = layout(1100, 8, 2);
    EXPECT_EQ(l.visible, 6);
    EXPECT_EQ(l.hiddenNumber, 2);
    // A hidden tab has an empty optional and no position; the dereferences below are valid only
    // for shown tabs.
    EXPECT_FALSE(l.tabX[0] || l.tabX[1]);
    EXPECT_EQ(*l.tabX[2], 0);
    EXPECT_EQ(*l.tabX[7], 750);
    EXPECT_EQ(l.add.x, 900);
    EXPECT_EQ(l.add.y, -5);
    EXPECT_TRUE(l.arrowsShown);
    EXPECT_EQ(l.left.x, 930);
    EXPECT_EQ(l.right.x, 950);
    // Wide enough for all: no arrows, the add button after the last tab.
    l = layout(1300, 8, 0);
    EXPECT_FALSE(l.arrowsShown);
    EXPECT_EQ(l.add.x, 1200);
    // Narrower than its buttons: nothing at a negative place.
    l = layout(60, 3, 0);
    EXPECT_EQ(l.visible, 0);
    EXPECT_EQ(l.hiddenNumber, 3);
    EXPECT_GE(l.add.x, 0);
    EXPECT_GE(l.left.x, 0);
    for (const auto& x : l.tabX)
        EXPECT_FALSE(x.has_value());
    // In Qt coordinates of the 40-high strip a tab stands at y 5.
    EXPECT_EQ(OVFlipRect(COVRectEx(0, 0, kTabWidth, kTabHeight), kStripHeight).y(), 5);
}

TEST(TabStripLayout, ArrowsScrollOneTabAtATime)
{
    Strip s(1100, 8);
    // Filling the strip leaves it scrolled to its end: of eight tabs the last six are shown.
    EXPECT_EQ(s.shown(), range(3, 8));
    EXPECT_TRUE(s.strip.leftButton()->isVisible());
    EXPECT_EQ(s.strip.addButton()->x(), 900);
    EXPECT_EQ(s.strip.leftButton()->x(), 930);
    EXPECT_EQ(s.strip.rightButton()->x(), 950);
    // The repeated last entry is the click at the end of the way: once tab 1 is in view, a further
    // click must change nothing. The list for the right arrow ends the same way at tab 8.
    const std::vector<std::vector<int>> lefts = {range(2, 7), range(1, 6), range(1, 6)};
    for (const auto& expected : lefts) {
        s.strip.leftButton()->click();
        EXPECT_EQ(s.shown(), expected);
    }
    const std::vector<std::vector<int>> rights = {range(2, 7), range(3, 8), range(3, 8)};
    for (const auto& expected : rights) {
        s.strip.rightButton()->click();
        EXPECT_EQ(s.shown(), expected);
    }
    // Scrolls one step away from the end first, so that the add below has a jump to show: nine
    // tabs with room for six give 4 to 9.
    s.strip.leftButton()->click();
    EXPECT_EQ(s.shown(), range(2, 7));
    // An add jumps back to the last tabs.
    s.strip.addButton()->click();
    EXPECT_EQ(s.shown(), range(4, 9));
    // Widened until all fit: arrows hidden, add button after the last tab.
    s.strip.tabLabelView()->resize(1500, 40);
    // All nine tabs take 9 * 150 = 1350, which is also where the add button must then stand.
    EXPECT_EQ(s.shown(), range(1, 9));
    EXPECT_FALSE(s.strip.leftButton()->isVisible());
    EXPECT_EQ(s.strip.addButton()->x(), 1350);
    // Too narrow for any tab.
    s.strip.tabLabelView()->resize(60, 40);
    EXPECT_TRUE(s.shown().empty());
    EXPECT_GE(s.strip.addButton()->x(), 0);
}

TEST(TabStripDelete, SelectionMovesBeforeTheDeletionIsReported)
{
    {
        Strip s(1100, 3);
        s.strip.setSelect(1);
        s.rec.calls.clear();
        s.strip.deleteChildTablabelItemByIndex(1);
        // The neighbour is selected between the question and the report, while the old numbers
        // still hold: Selecting names tab 2, which becomes tab 1 only after the removal. A
        // delegate that looks up its data by number depends on this order.
        const std::vector<std::string> expected = {"Deleting(1)", "Selecting(2)", "Delete(1)"};
        EXPECT_EQ(s.rec.calls, expected);
        ASSERT_EQ(s.strip.getTabItemCount(), 2);
        // Identifiers are renumbered after a deletion so that they stay equal to the tab's place,
        // while the titles travel with their tabs: the new tab 1 is still called "Show 2".
        EXPECT_EQ(s.strip.itemAt(0)->identifer(), "1");
        EXPECT_EQ(s.strip.itemAt(1)->identifer(), "2");
        EXPECT_EQ(s.strip.itemAt(0)->itemView()->itemName(), "Show 2");
        EXPECT_EQ(s.highlighted(), 1);
    }
    {
        Strip s(1100, 3);
        s.strip.setSelect(3);
        s.rec.calls.clear();
        s.strip.deleteChildTablabelItemByIndex(3);
        // With no tab after the deleted one, the selection goes to the one before it.
        const std::vector<std::string> expected = {"Deleting(3)", "Selecting(2)", "Delete(3)"};
        EXPECT_EQ(s.rec.calls, expected);
        EXPECT_EQ(s.highlighted(), 2);
    }
    {
        Strip s(1100, 3);
        s.rec.refuseDelete = true;
        s.strip.deleteChildTablabelItemByIndex(2);
        EXPECT_EQ(s.strip.getTabItemCount(), 3);
        // The tab added last is the selected one, as no setSelect was called here; a refused
        // deletion must not move that selection.
        EXPECT_EQ(s.highlighted(), 3);
        EXPECT_EQ(s.rec.calls, std::vector<std::string>{"Deleting(2)"});
    }
}

TEST(TabStripDelete, ThroughTheTabsOwnButton)
{
    Strip s(1100, 3);
    // A QPointer turns null when its object is destroyed, which lets the test see the item's end
    // without touching freed memory.
    QPointer<OVTablabelItemControl> doomed = s.strip.itemAt(1);
    doomed->deleteButton()->click();
    ovtest::processEvents();
    // Deferred deletions have to be asked for by event type here, since Qt leaves them queued when
    // events are processed with no event loop running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(doomed.isNull());
    EXPECT_EQ(s.strip.getTabItemCount(), 2);
    EXPECT_EQ(s.strip.itemAt(1)->itemView()->itemName(), "Show 3");
}

TEST(TabStripSelect, SelectedOnlyWithoutSelecting)
{
    Strip s(1100, 2);
    s.rec.respondsToSelecting = false;
    s.strip.setSelect(1);
    // The two callbacks are alternatives: Selected is called only when Selecting gave no answer,
    // which is why the lists in the deletion test hold no Selected.
    EXPECT_EQ(s.rec.calls, std::vector<std::string>{"Selected(1)"});
}

TEST(TabStripTitle, ShorteningKeepsWholeCharacters)
{
    // Every code point 10 wide, "." 2 wide.
    const auto width = [](const QString& t) {
        // Counts code points and not QChars, so a surrogate pair is 10 wide like any letter. The
        // three dots take 6: at a maximum of 86 there is room for 80, four characters on each
        // side, and at 79 for seven, of which the start gets four.
        double w = 0;
        for (uint cp : t.toUcs4())
            w += cp == '.' ? 2 : 10;
        return w;
    };
    struct Case {
        QString title;
        double max;
        QString expected;
    };
    // One character that fills two QChars in a QString, so a cut made by QChar index could split
    // it.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const Case cases[] = {
        {"ABCDEFGHIJKL", 86, "ABCD...IJKL"},
        {"ABCDEFGHIJKL", 79, "ABCD...JKL"},
        {"ABCDEFGHIJKL", 100, "ABCDE...IJKL"}, // the room is used, not only 4 and 4
        {"ABCDEFGHIJKL", 115, "ABCDE...HIJKL"},
        {"ABC", 10, "ABC"},
        {"ABCDE", 40, "ABC..."},
        {"ABCDE", 50, "ABCDE"},
        {emoji + "BCD" + "EFGH" + emoji + "JK", 86, emoji + "BCD..." + "H" + emoji + "JK"},
        {"ABC" + emoji + "EFGHIJK" + emoji, 86, "ABC" + emoji + "...IJK" + emoji},
    };
    for (const Case& c : cases) {
        const QString out = shortenTitle(c.title, c.max, width);
        EXPECT_EQ(out, c.expected) << c.title.toStdString();
        // A result ending in a high surrogate would have lost the second half of its last
        // character. The empty check comes first because back() needs a non-empty string.
        EXPECT_FALSE(out.isEmpty() || out.back().isHighSurrogate()) << c.title.toStdString();
    }
}

TEST(TabStripRename, DoubleClickEditsAndReturnEndsOnce)
{
    Strip s(1100, 2);
    OVTablabelItemControl* item = s.strip.itemAt(0);
    OVTabLabelItem* view = item->itemView();
    // Outside the thumbnail: rename.
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(100, 17));
    ASSERT_FALSE(item->editField()->isHidden());
    EXPECT_EQ(item->editField()->text(), "Show 1");
    // Asks only that the call is in the list, so other calls caused by the same clicks do no harm.
    EXPECT_NE(std::find(s.rec.calls.begin(), s.rec.calls.end(), "Editing(1)"), s.rec.calls.end());
    s.rec.calls.clear();
    item->editField()->setText("Trip");
    QTest::keyClick(item->editField(), Qt::Key_Return);
    // Losing the focus can end an edit too. After Return has ended it, this must not report the
    // new name a second time, hence the exact list with one Edited below.
    item->editField()->clearFocus();
    ovtest::processEvents();
    EXPECT_EQ(s.rec.calls, std::vector<std::string>{"Edited(1,Trip)"});
    EXPECT_EQ(view->itemName(), "Trip");
    EXPECT_TRUE(item->editField()->isHidden());

    // Ways in which an edit leaves the title alone. Each case starts from "Trip", the title set
    // above, and must end with it. Only the refused name reaches the delegate; an empty, cancelled
    // or unchanged one is dropped before the delegate is asked.
    struct Case {
        const char* name;
        QString typed;
        Qt::Key key;
        bool accept;
        QString title;
        bool asked;
    };
    const Case cases[] = {
        {"refused", "Other", Qt::Key_Return, false, "Trip", true},
        {"emptied", "", Qt::Key_Return, true, "Trip", false},
        {"escape", "Typed", Qt::Key_Escape, true, "Trip", false},
        {"unchanged", "Trip", Qt::Key_Return, true, "Trip", false},
    };
    for (const Case& c : cases) {
        s.rec.calls.clear();
        s.rec.acceptNames = c.accept;
        s.strip.doubleClickedTablabel(1);
        item->editField()->setText(c.typed);
        QTest::keyClick(item->editField(), c.key);
        ovtest::processEvents();
        EXPECT_EQ(view->itemName(), c.title) << c.name;
        EXPECT_EQ(item->editName(), c.title) << c.name;
        bool asked = false;
        // rfind with position 0 tests for a prefix, so "Editing(1)", which each case also causes,
        // does not count as "Edited".
        for (const auto& call : s.rec.calls)
            asked |= call.rfind("Edited", 0) == 0;
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_TRUE(item->editField()->isHidden()) << c.name;
    }
}

TEST(TabStripClicks, ThumbnailHitTestIncludesItsEdges)
{
    Strip s(1100, 1);
    OVTabLabelItem* view = s.strip.itemAt(0)->itemView();
    const QRect thumb = s.strip.itemAt(0)->thumbImageView()->geometry();
    EXPECT_TRUE(QRect(0, 0, 150, 35).contains(thumb));
    // Clear of the title and of the delete button.
    const QRect title = OVFlipRect(kTitleRect, kTabHeight).toRect();
    EXPECT_FALSE(thumb.intersects(title));
    EXPECT_FALSE(s.strip.itemAt(0)->deleteButton()->geometry().intersects(title));
    // QRect::bottomRight() is the last pixel inside the rectangle; one further each way is the far
    // edge, x + width and y + height, which still has to count as a hit.
    const QPoint corners[] = {thumb.topLeft(), thumb.bottomRight() + QPoint(1, 1), thumb.center()};
    for (const QPoint& p : corners) {
        s.rec.calls.clear();
        QTest::mouseDClick(view, Qt::LeftButton, {}, p);
        EXPECT_NE(std::find(s.rec.calls.begin(), s.rec.calls.end(), "DoubleClickThumbImage"), s.rec.calls.end())
            << p.x() << "," << p.y();
        // A double-click on the picture must not also start renaming the tab.
        for (const auto& call : s.rec.calls)
            EXPECT_TRUE(call.rfind("Editing", 0) != 0) << call;
    }
    EXPECT_TRUE(hitsThumbnail(COVPointEx(kThumbRect.x, kThumbRect.y)));
    EXPECT_TRUE(hitsThumbnail(COVPointEx(kThumbRect.x + kThumbRect.w, kThumbRect.y + kThumbRect.h)));
    EXPECT_FALSE(hitsThumbnail(COVPointEx(kThumbRect.x + kThumbRect.w + 1, kThumbRect.y)));
}

TEST(TabStripLook, RenderedWithHighlightAndRenaming)
{
    Strip s(1300, 8);
    for (int i = 0; i < 8; ++i) {
        QImage picture(72, 48, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 45, 180, 220));
        s.strip.setTabThumbImage(picture, i);
    }
    s.strip.setTabItemNameByIndex("A rather long slideshow title", 3);
    s.strip.setSelect(2);
    s.strip.editingChildTablabelItemNameByIndex(5);
    QWidget* view = s.strip.tabLabelView();
    // Gives the strip a known dark ground, so what shows through the transparent parts of the
    // pictures does not depend on the desktop's palette.
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, QColor(44, 44, 44));
    view->setPalette(pal);
    const QImage image = ovtest::renderWidget(view);
    ovtest::saveRendering(image, "TabStrip");
    // Title greys read on their tab (4.5:1 against the lightest of the face
    // behind them), the highlighted tab's lighter than a plain tab's.
    const auto brightest = [&](int tab) {
        // Moves the flipped title rectangle from the tab to the whole strip: tab 2 lies 150 to the
        // right, and each tab stands 5 below the strip's top edge.
        const QRect title = OVFlipRect(kTitleRect, kTabHeight).toRect().translated((tab - 1) * 150, 5);
        int best = 0;
        // Glyph edges are blended with the background, so the highest value found is the one
        // nearest to the full text colour. Red alone is enough because the titles are grey.
        for (int y = title.top(); y <= title.bottom(); ++y)
            for (int x = title.left(); x <= title.right(); ++x)
                best = std::max(best, qRed(image.pixel(x, y)));
        return best;
    };
    const auto face = [&](int tab) {
        const QRect title = OVFlipRect(kTitleRect, kTabHeight).toRect().translated((tab - 1) * 150, 5);
        return QColor(image.pixel(title.right() - 1, title.bottom())); // right of a short title
    };
    EXPECT_GT(brightest(2), brightest(1));
    for (int tab : {1, 2}) {
        const QColor text = OVTabLabelItem::titleAttributes(tab == 2).color;
        EXPECT_NEAR(brightest(tab), text.red(), 8) << tab;
        EXPECT_GE(contrastRatio(text, face(tab)), 4.5) << tab;
    }
}

// The default title is drawn whole and its rename field shows it from its first letter.
TEST(TabStripTitle, DefaultTitleFitsAndTheRenameFieldShowsItsStart)
{
    Strip s(1100, 2);
    OVTablabelItemControl* item = s.strip.itemAt(0);
    s.strip.setTabItemNameByIndex("MySlideshow1", 1);
    EXPECT_EQ(item->itemView()->drawnTitle(), "MySlideshow1");
    // A long title: as many characters as fit, not only 4 and 4.
    s.strip.setTabItemNameByIndex("MySlideshow of the summer", 1);
    // Four characters, three dots and four characters make 11, so a longer result shows that the
    // spare room was used.
    EXPECT_GT(item->itemView()->drawnTitle().size(), 11);

    s.strip.setTabItemNameByIndex("MySlideshow1", 1);
    s.strip.editingChildTablabelItemNameByIndex(1);
    LVInlineEditField* field = item->editField();
    ASSERT_FALSE(field->isHidden());
    // All the text is selected, yet the cursor is at 0: the selection has to run backwards,
    // because a line edit scrolls to keep its cursor in view and a cursor at the end could push
    // the first letters out.
    EXPECT_EQ(field->selectedText(), "MySlideshow1");
    EXPECT_EQ(field->cursorPosition(), 0);
    // The whole text fits the field, which shows it from its start: nothing scrolled off.
    EXPECT_LE(field->fontMetrics().horizontalAdvance("MySlideshow1") + 4, field->width());
    EXPECT_FALSE(field->geometry().intersects(item->deleteButton()->geometry()));
    EXPECT_FALSE(field->geometry().intersects(item->thumbImageView()->geometry()));
    ovtest::saveRendering(ovtest::renderWidget(item->itemView()), "TabRenameField");
}
