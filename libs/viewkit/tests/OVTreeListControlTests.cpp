#include <OVUI/LVInlineEditField.h>
#include "LVFocusRing.h"
#include "LVScroller.h"
#include "OVTreeListControl.h"

#include "OVKeyboardWalk.h"
#include "OVUITestSupport.h"

#include <OVUI/OVDragResourceData.h>

#include <QApplication>
#include <QFocusEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Layout = OVTreeListLayout;

std::string num(int64_t v) { return std::to_string(v); }

// Groups of named items; the delegate's answers and a log of every call.
struct Tree : OVTLC_DataSource, OVTLC_Delegate {
    struct Group {
        QString title;
        std::vector<QString> items;
    };
    std::vector<Group> groups{{"Pictures", {"Holiday", "Family"}}, {"Music", {"Songs"}}};
    int64_t selP = -1, selC = -1;
    bool deleteButtons = false, images = false;
    bool answer = true;
    std::optional<bool> dragAnswer; // nullopt: the control's own type test
    std::vector<std::string> log;

    int parentCountCalls = 0;
    int64_t OVTLC_DataSource_getParentCount(OVTreeListControl*) override
    {
        ++parentCountCalls;
        return int64_t(groups.size());
    }
    int64_t OVTLC_DataSource_getChildCountByParentIndex(int64_t p, OVTreeListControl*) override
    {
        return int64_t(groups[size_t(p)].items.size());
    }
    QString OVTLC_DataSource_getItemTitle(int64_t p, int64_t c, int type, OVTreeListControl*) override
    {
        return type == 0 ? groups[size_t(p)].title : groups[size_t(p)].items[size_t(c)];
    }
    QImage OVTLC_DataSource_getItemDrawImage(int64_t, int64_t, int type, OVTreeListControl*) override
    {
        if (!images)
            return {};
        QImage image(36, 18, QImage::Format_ARGB32); // 2:1
        image.fill(type == 0 ? QColor(230, 140, 30) : QColor(40, 150, 60));
        return image;
    }
    bool OVTLC_DataSource_getItemIsSelect(int64_t p, int64_t c, int type, OVTreeListControl*) override
    {
        return type == 1 && p == selP && c == selC;
    }
    bool OVTLC_DataSource_getItemHasDeleteBtn(int64_t, int64_t, int type, OVTreeListControl*) override
    {
        return deleteButtons && type == 1;
    }

    bool OVTLC_Delegate_SingSlectItem(int64_t p, int64_t c, OVTreeListControl*) override
    {
        log.push_back("select " + num(p) + " " + num(c));
        if (answer)
            selP = p, selC = c;
        return answer;
    }
    bool OVTLC_Delegate_WillEditItem(int64_t p, int64_t c, int type, OVTreeListControl*) override
    {
        log.push_back("willEdit " + num(p) + " " + num(c) + " " + num(type));
        return answer;
    }
    bool OVTLC_Delegate_endEditItem(const QString& title, int64_t p, int64_t c, int type,
                                    OVTreeListControl*) override
    {
        log.push_back("endEdit " + title.toStdString() + " " + num(p) + " " + num(c) + " " + num(type));
        groups[size_t(p)].items[size_t(c)] = title;
        return true;
    }
    bool OVTLC_Delegate_WillDeleteItem(int64_t p, int64_t c, int type, OVTreeListControl*) override
    {
        log.push_back("delete " + num(p) + " " + num(c) + " " + num(type));
        if (answer && type == 1)
            groups[size_t(p)].items.erase(groups[size_t(p)].items.begin() + c);
        return answer;
    }
    std::optional<bool> OVTLC_Delegate_willDragIn(int dragType, const QStringList&, const OVDragResourceData*,
                                                  const QString&, int64_t p, int64_t c, int type,
                                                  OVTreeListControl*) override
    {
        if (dragAnswer)
            log.push_back("willDrag " + num(dragType) + " " + num(p) + " " + num(c) + " " + num(type));
        return dragAnswer;
    }
    bool OVTLC_Delegate_dragInEnd(int dragType, const QStringList& paths, const OVDragResourceData* data,
                                  const QString& type, int64_t p, int64_t c, int t, OVTreeListControl*) override
    {
        std::string what = dragType == 1 ? type.toStdString() + " " + data->resourceIds().join(',').toStdString()
                                         : paths.join(',').toStdString();
        log.push_back("drop " + num(dragType) + " " + what + " " + num(p) + " " + num(c) + " " + num(t));
        return answer;
    }
};

struct TreeFixture : ::testing::Test {
    QWidget window;
    OVTreeListControl control;
    Tree tree;
    void SetUp() override
    {
        window.resize(300, 400);
        control.getTreeListView()->setParent(&window);
        control.getTreeListView()->setGeometry(0, 0, 300, 400);
        control.setDataSource(&tree);
        control.setDelegate(&tree);
        window.show();
        QApplication::setActiveWindow(&window);
        control.flush();
        ovtest::processEvents();
    }
    OVTreeListItemView* parentView(int64_t p) { return control.parentRow(p)->getItemView(); }
    OVTreeListItemView* childView(int64_t p, int64_t c) { return control.childRow(p, c)->getItemView(); }
    QPointF middle(QWidget* w) { return QPointF(w->width() / 2.0, w->height() / 2.0); }
    static OVDragResourceData* video(QStringList ids)
    {
        QList<OVDraggedResource> resources;
        static int objects[4];
        for (int i = 0; i < ids.size(); ++i)
            resources.push_back({&objects[i % 4], ids[i]});
        return new OVDragResourceData(QString(OVDragTypeVideo), resources);
    }
};

} // namespace

TEST(OVTreeListLayout, RowsHangFromTheTop)
{
    const double H = 500, W = 300;
    const std::vector<Layout::Parent> two{{2, true}, {4, false}};
    EXPECT_EQ(Layout::parentTop(two, 0), 6);
    EXPECT_EQ(Layout::itemRect(two, 0, -1, 0, W, H), COVRectEx(5, H - 6 - 40, 295, 40));
    EXPECT_EQ(Layout::itemRect(two, 0, 0, 1, W, H), COVRectEx(40, H - 49 - 30, 260, 30));
    EXPECT_EQ(Layout::itemRect(two, 0, 1, 1, W, H), COVRectEx(40, H - 82 - 30, 260, 30));
    EXPECT_EQ(Layout::parentTop(two, 1), 121);
    EXPECT_EQ(Layout::listHeight(two), 167);
    // Children of a collapsed parent, indices out of range and other types are not seen.
    for (auto [p, c, type] : {std::tuple{1, 0, 1}, {0, 2, 1}, {2, -1, 0}, {0, 0, 7}})
        EXPECT_EQ(Layout::itemRect(two, p, c, type, W, H), COVRectEx(0, H, 0, 0)) << p << c << type;
    EXPECT_EQ(Layout::listHeight({}), 6);
    EXPECT_EQ(Layout::listHeight({{0, true}}), 40 + 12 + 3); // an open parent without children adds a gap
    EXPECT_EQ(Layout::listHeight({{0, false}}), 52);
}

TEST_F(TreeFixture, RowsFollowTheDataSourceAndKeepTheirState)
{
    ASSERT_EQ(control.parentRowCount(), 2);
    EXPECT_EQ(parentView(0)->geometry(), QRect(5, 6, 295, 40));
    EXPECT_EQ(childView(0, 0)->geometry(), QRect(40, 49, 260, 30));
    EXPECT_EQ(childView(0, 1)->geometry(), QRect(40, 82, 260, 30));
    EXPECT_EQ(parentView(1)->geometry().y(), 121);
    EXPECT_FALSE(control.getTreeListView()->verticalScrollBar()->isVisible());
    EXPECT_EQ(control.documentView()->height(), 400);

    control.setItemExpand(1, false);
    tree.groups.push_back({"Effects", {"Fade"}});
    control.flush();
    ASSERT_EQ(control.parentRowCount(), 3);
    EXPECT_FALSE(control.parentRow(1)->getIsExpand()); // kept
    EXPECT_TRUE(control.parentRow(2)->getIsExpand());  // new rows start open
    tree.groups.resize(1);
    control.flush();
    EXPECT_EQ(control.parentRowCount(), 1);
    EXPECT_EQ(control.childRowCount(0), 2);
    control.setItemExpand(5, false); // outside: ignored
    control.setItemExpand(-1, false);

    // A list one point higher than the view shows the scroller; an equal one does not.
    tree.groups = {};
    control.flush();
    control.setDefaultItemExpand(false);
    for (int i = 0; i < 8; ++i)
        tree.groups.push_back({"Group", {}});
    control.flush(); // 8·40 + 9·6 = 374
    control.getTreeListView()->setGeometry(0, 0, 300, 374);
    control.flush();
    EXPECT_EQ(control.getTreeListView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    control.getTreeListView()->setGeometry(0, 0, 300, 373);
    control.flush();
    EXPECT_EQ(control.getTreeListView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(control.documentView()->height(), 374);
}

TEST_F(TreeFixture, ExpandCollapseAndSelection)
{
    // A press on a parent row toggles it; its children hide and the next parent moves up.
    ovtest::click(parentView(0), QPointF(150, 20));
    EXPECT_FALSE(control.parentRow(0)->getIsExpand());
    EXPECT_FALSE(childView(0, 0)->isVisible());
    EXPECT_EQ(parentView(1)->geometry().y(), 52);
    // The delegate hears nothing of parent clicks.
    EXPECT_TRUE(tree.log.empty());
    control.parentRow(0)->clickExpand(); // the expand button
    EXPECT_TRUE(control.parentRow(0)->getIsExpand());
    EXPECT_TRUE(childView(0, 1)->isVisible());

    // Expanding a parent without children is refused and hides its button.
    tree.groups[1].items.clear();
    control.flush();
    control.setItemExpand(1, false);
    EXPECT_TRUE(control.parentRow(1)->getIsExpand());
    EXPECT_TRUE(control.parentRow(1)->expandButton()->isHidden());

    ovtest::click(childView(0, 1), QPointF(100, 15));
    EXPECT_EQ(tree.log, (std::vector<std::string>{"select 0 1"}));
    EXPECT_EQ(tree.selP, 0);
    const QImage image = ovtest::renderWidget(control.getTreeListView());
    // Row (0, 1) lies at y 82 in the list and is filled with the selection colour.
    EXPECT_EQ(ovtest::pixelAt(image, 280, 90), 0xFFA3D0F6u);
    EXPECT_EQ(ovtest::pixelAt(image, 280, 55), 0xFFFFFFFFu);
}

TEST_F(TreeFixture, InlineEditingEndsOnReturnEscapeAndFocusLoss)
{
    OVTreeListItemControl* row = control.childRow(0, 1);
    ovtest::doubleClick(row->getItemView(), QPointF(100, 15));
    EXPECT_EQ(tree.log, (std::vector<std::string>{"select 0 1", "willEdit 0 1 1"}));
    ASSERT_TRUE(row->isEditing());
    EXPECT_EQ(control.editRow(), row);
    EXPECT_EQ(row->editor()->text(), "Family");
    EXPECT_EQ(row->editor()->geometry(), QRect(0, 0, 260, 30)); // the whole content: no image, no button
    tree.log.clear();

    row->editor()->setText("Kids");
    ovtest::keyPress(row->editor(), Qt::Key_Return);
    EXPECT_EQ(tree.log, (std::vector<std::string>{"endEdit Kids 0 1 1"})); // once
    EXPECT_FALSE(row->isEditing());
    EXPECT_EQ(control.editRow(), nullptr);
    tree.log.clear();

    // Escape ends the edit with the title it began with; unchanged text is reported too.
    ovtest::doubleClick(row->getItemView(), QPointF(100, 15));
    row->editor()->setText("typed");
    ovtest::keyPress(row->editor(), Qt::Key_Escape);
    EXPECT_EQ(tree.log.back(), "endEdit Kids 0 1 1");
    tree.log.clear();

    // Losing the focus ends it as well.
    ovtest::doubleClick(row->getItemView(), QPointF(100, 15));
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(row->editor(), &out);
    EXPECT_EQ(tree.log.back(), "endEdit Kids 0 1 1");
    EXPECT_FALSE(row->isEditing());
    tree.log.clear();

    // A click on another row commits the typed text before the selection.
    ovtest::doubleClick(row->getItemView(), QPointF(100, 15));
    row->editor()->setText("Children");
    tree.log.clear();
    ovtest::click(childView(0, 0), QPointF(100, 15));
    EXPECT_EQ(tree.log, (std::vector<std::string>{"endEdit Children 0 1 1", "select 0 0"}));

    // A refused edit opens nothing.
    tree.answer = false;
    ovtest::doubleClick(row->getItemView(), QPointF(100, 15));
    EXPECT_FALSE(row->isEditing());
    EXPECT_EQ(control.editRow(), nullptr);
}

TEST_F(TreeFixture, RemovedRowsAreForgottenWithoutAReport)
{
    OVTreeListItemControl* row = control.childRow(0, 1);
    ovtest::doubleClick(row->getItemView(), QPointF(100, 15));
    ASSERT_TRUE(row->isEditing());
    QPointer<LVInlineEditField> editor = row->editor();
    tree.log.clear();
    tree.groups[0].items.pop_back(); // the edited row goes away
    control.flush();
    EXPECT_EQ(control.editRow(), nullptr);
    if (editor) { // until the row is deleted a late focus loss reports nothing
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(editor, &out);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(tree.log.empty());

    // The insert row goes the same way.
    control.addSupportDragInType(OVDragTypeVideo, 1);
    std::unique_ptr<OVDragResourceData> data(video({"r1"}));
    ASSERT_TRUE(childView(1, 0)->draggingUpdated(data.get()));
    EXPECT_EQ(control.insertRow(), control.childRow(1, 0));
    tree.groups[1].items.clear();
    control.flush();
    EXPECT_EQ(control.insertRow(), nullptr);
    ovtest::processEvents();
}

TEST_F(TreeFixture, DropsOfOurDragDataReachTheRowUnderThem)
{
    control.addSupportDragInTypes({OVDragTypeVideo, OVDragTypeVideo, OVDragTypeAudio}, 1);
    EXPECT_EQ(control.supportedCustomTypes(), (QStringList{OVDragTypeVideo, OVDragTypeAudio})); // no duplicates
    std::unique_ptr<OVDragResourceData> data(video({"r1", "r2"}));

    // Each child row takes the drop for its own (p, c).
    for (auto [p, c] : {std::pair{0, 0}, {0, 1}, {1, 0}}) {
        tree.log.clear();
        OVTreeListItemView* view = childView(p, c);
        EXPECT_TRUE(view->draggingUpdated(data.get()));
        EXPECT_EQ(control.insertRow(), control.childRow(p, c));
        EXPECT_TRUE(view->performDragOperation(data.get()));
        EXPECT_EQ(tree.log, (std::vector<std::string>{"drop 1 DragAppSourceForVideo r1,r2 " + num(p) + " " + num(c) +
                                                      " 1"}));
        EXPECT_EQ(control.insertRow(), nullptr);
    }

    // The same drop through the platform's drag events.
    tree.log.clear();
    OVTreeListItemView* target = childView(0, 0);
    QDragEnterEvent enter(QPoint(50, 10), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 10), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(tree.log.back(), "drop 1 DragAppSourceForVideo r1,r2 0 0 1");

    // A collapsed parent under the drag opens but never takes the drop.
    control.setItemExpand(1, false);
    EXPECT_FALSE(parentView(1)->draggingUpdated(data.get()));
    EXPECT_TRUE(control.parentRow(1)->getIsExpand());
    EXPECT_FALSE(parentView(1)->performDragOperation(data.get()));
    // The background refuses and clears the mark.
    ASSERT_TRUE(childView(0, 0)->draggingUpdated(data.get()));
    EXPECT_FALSE(control.documentView()->draggingUpdated());
    EXPECT_EQ(control.insertRow(), nullptr);

    // The delegate's own verdict decides when it gives one.
    tree.dragAnswer = false;
    tree.log.clear();
    EXPECT_FALSE(childView(0, 1)->draggingUpdated(data.get()));
    EXPECT_EQ(tree.log, (std::vector<std::string>{"willDrag 1 0 1 1"}));
}

TEST_F(TreeFixture, ForeignDragsAreRefusedUnread)
{
    control.addSupportDragInType(OVDragTypeVideo, 1);
    // Another program offering the same type: bytes that look like a pointer.
    QMimeData foreign;
    foreign.setData(OVDragTypeVideo, QByteArray(8, '\x41'));
    tree.log.clear();
    EXPECT_FALSE(childView(0, 0)->draggingUpdated(&foreign));
    EXPECT_FALSE(childView(0, 0)->performDragOperation(&foreign));
    QDragEnterEvent enter(QPoint(50, 10), Qt::CopyAction, &foreign, Qt::LeftButton, {});
    QApplication::sendEvent(childView(0, 0), &enter);
    QDropEvent drop(QPointF(50, 10), Qt::CopyAction, &foreign, Qt::LeftButton, {});
    QApplication::sendEvent(childView(0, 0), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_TRUE(tree.log.empty());
    EXPECT_EQ(control.insertRow(), nullptr);
    // Our data of a type the tree does not take is refused too.
    OVDragResourceData audio(QString(OVDragTypeAudio), {{&tree, "a1"}});
    EXPECT_FALSE(childView(0, 0)->draggingUpdated(&audio));
    // After clearSupport the views take file names only.
    std::unique_ptr<OVDragResourceData> data(video({"r1"}));
    control.clearSupport();
    EXPECT_FALSE(childView(0, 0)->draggingUpdated(data.get()));
}

TEST_F(TreeFixture, FileDropsMatchExtensionsWithoutCase)
{
    control.addSupportDragInTypes({"jpg", "png", "jpg"}, 0);
    EXPECT_EQ(control.supportedFileExtensions(), (QStringList{"jpg", "png"}));
    struct Case {
        QStringList paths;
        bool taken;
    } cases[] = {
        {{"/tmp/a/IMG_1.JPG"}, true},
        {{"/tmp/a/notes.txt", "/tmp/a/b.png"}, true},
        {{"/tmp/a/README"}, false},
        {{"/tmp/a/clip.mov"}, false},
    };
    for (const Case& c : cases) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : c.paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        EXPECT_EQ(childView(0, 0)->draggingUpdated(&mime), c.taken) << c.paths.join(',').toStdString();
    }
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/x/pic.png")});
    tree.log.clear();
    EXPECT_TRUE(childView(1, 0)->performDragOperation(&mime));
    EXPECT_EQ(tree.log, (std::vector<std::string>{"drop 0 /tmp/x/pic.png 1 0 1"}));
}

TEST_F(TreeFixture, DeleteButtonsToolTipsAndRendering)
{
    tree.deleteButtons = true;
    tree.images = true;
    tree.selP = 0;
    tree.selC = 0;
    control.setShowTips(true);
    control.flush();
    // Once laid out, painting asks for no further layout.
    ovtest::processEvents();
    ovtest::processEvents();
    const int settled = tree.parentCountCalls;
    ovtest::processEvents();
    ovtest::processEvents();
    EXPECT_EQ(tree.parentCountCalls, settled);
    OVTreeListItemControl* row = control.childRow(0, 1);
    EXPECT_TRUE(row->deleteButton()->isVisible());
    EXPECT_FALSE(control.parentRow(0)->deleteButton()->isVisible());
    // Content ends at the delete button (260 - 25); the editor starts right of the image square.
    EXPECT_EQ(row->contentRect(), COVRectEx(0, 0, 235, 30));
    EXPECT_EQ(row->getEditRect(), COVRectEx(30, 0, 205, 30));
    EXPECT_EQ(OVTreeListItemView::getDrawImageRect(COVRectEx(0, 0, 235, 30)), COVRectEx(6, 6, 18, 18));
    // Parent content starts right of the expand button.
    EXPECT_EQ(control.parentRow(0)->contentRect().x, 25);
    EXPECT_EQ(control.OVTreeListItemControl_Delegate_getItemTipsString(row), "Family");
    control.setShowTips(false);
    EXPECT_TRUE(control.OVTreeListItemControl_Delegate_getItemTipsString(row).isNull());

    tree.groups[0].items[1] = "A title far too long to fit into the row beside its picture";
    control.setChildTitleColor(QColor(20, 20, 120));
    // A drag held over "Songs" marks it in the insert colour.
    control.addSupportDragInType(OVDragTypeVideo, 1);
    std::unique_ptr<OVDragResourceData> data(video({"r1"}));
    ASSERT_TRUE(childView(1, 0)->draggingUpdated(data.get()));
    const QImage image = ovtest::renderWidget(control.getTreeListView());
    ovtest::saveRendering(image, "OVTreeListControl");
    // The wide image (2:1) is drawn 18 × 9, centred in its square of row (0, 0) at list y 49.
    EXPECT_EQ(ovtest::pixelAt(image, 40 + 15, 49 + 15), 0xFF28963Cu);
    EXPECT_EQ(ovtest::pixelAt(image, 40 + 15, 49 + 8), 0xFFA3D0F6u); // selected row, above the image
    const QRect songs = childView(1, 0)->geometry();
    EXPECT_EQ(ovtest::pixelAt(image, songs.x() + 150, songs.y() + 3), 0xFFC86464u);

    row->deleteButton()->click();
    EXPECT_EQ(tree.log.back(), "delete 0 1 1");
    EXPECT_EQ(control.childRowCount(0), 1);
    ovtest::processEvents();
}

TEST_F(TreeFixture, ScrolledListShowsItsKnobInBothLooks)
{
    for (int g = 0; g < 12; ++g)
        tree.groups.push_back({QString("Album %1").arg(g), {"One", "Two", "Three"}});
    control.flush();
    ovtest::processEvents();
    QScrollArea* view = control.getTreeListView();
    auto* bar = qobject_cast<LVScroller*>(view->verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    bar->setValue(bar->maximum() / 2);
    for (const QColor& slot : {QColor(), QColor(60, 60, 60)}) {
        control.setScrollerColor(slot);
        const QImage image = ovtest::renderWidget(view);
        ovtest::saveRendering(image, slot.isValid() ? "OVTreeListControl-scrolled-coloured"
                                                    : "OVTreeListControl-scrolled");
        // The knob in the middle of the bar, the groove towards its ends.
        const QRect placed(bar->mapTo(view, QPoint(0, 0)), bar->size());
        const QRect knob = bar->knobRect().translated(placed.topLeft());
        ASSERT_GT(knob.top(), placed.top() + 5);
        const QRgb middle = image.pixel(knob.center());
        const QRgb end = image.pixel(knob.center().x(), placed.bottom() - 20);
        EXPECT_EQ(qAlpha(end), 255);
        EXPECT_NE(middle, end) << slot.isValid();
    }
}

// Rows share one object name and carry their titles as accessible names, so
// a screen reader announces "Holiday" and a test finds the row by it; a
// renamed item's row follows.
TEST_F(TreeFixture, RowsCarryTheirTitlesAsAccessibleNames)
{
    const struct {
        int64_t p, c;
        const char* title;
    } rows[] = {{0, -1, "Pictures"}, {0, 0, "Holiday"}, {0, 1, "Family"}, {1, -1, "Music"}, {1, 0, "Songs"}};
    for (const auto& r : rows) {
        OVTreeListItemView* view = r.c < 0 ? parentView(r.p) : childView(r.p, r.c);
        EXPECT_EQ(view->objectName(), QStringLiteral("OVTreeListRow")) << r.title;
        EXPECT_EQ(view->accessibleName().toStdString(), r.title);
    }
    for (const char* name : {"OVTreeListExpandButton", "OVTreeListDeleteButton", "OVTreeListTitleField"}) {
        QWidget* w = parentView(0)->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << name;
    }
    tree.groups[0].items[0] = QStringLiteral("Summer");
    control.flush();
    EXPECT_EQ(childView(0, 0)->accessibleName(), QStringLiteral("Summer"));
}

// The tree from the keyboard: one Tab stop (the rows, not the frame round
// them) with the shared ring; Up, Down, Home and End walk the rows in sight,
// groups included, choosing a child as a click does; Left and Right close and
// open a group or step between it and its children, as in any tree; the row
// the keys stand on scrolls into sight.
TEST_F(TreeFixture, KeysChooseRowsAndTheFocusShows)
{
    tree.groups = {{"Effects", {"Fade", "Wipe"}}, {"Closed", {"Hidden"}}, {"Mine", {"Pictures", "Music"}}};
    control.flush();
    control.setItemExpand(1, false);
    ovtest::processEvents();
    auto* outside = new QPushButton("before", &window);
    outside->setGeometry(0, 380, 50, 20);
    outside->show();
    outside->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = window.grab().toImage();
    ovtest::typeKey(&window, Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), control.documentView()) << "Tab stopped on something else";
    const QImage focused = window.grab().toImage();
    ovtest::saveRendering(focused, QStringLiteral("tree-focus"));
    EXPECT_NE(LVFocusRingWidget(), nullptr);
    // The ring runs down the tree's left edge.
    const QPoint edge = control.getTreeListView()->mapTo(&window, QPoint(0, 200));
    EXPECT_EQ(focused.pixelColor(edge), LVFocusRingColour());
    EXPECT_NE(unfocused.pixelColor(edge), LVFocusRingColour());

    struct Case {
        Qt::Key key;
        int64_t p, c;     // where the keys stand after it: a child (chosen) or, with c -1, group p
        const char* open; // which groups are open, "1" for open
    };
    const Case cases[] = {
        {Qt::Key_Down, 0, -1, "101"}, {Qt::Key_Down, 0, 0, "101"},  {Qt::Key_Down, 0, 1, "101"},
        {Qt::Key_Down, 1, -1, "101"}, {Qt::Key_Right, 1, -1, "111"}, {Qt::Key_Right, 1, 0, "111"},
        {Qt::Key_Right, 1, 0, "111"}, {Qt::Key_Left, 1, -1, "111"},  {Qt::Key_Left, 1, -1, "101"},
        {Qt::Key_Left, 1, -1, "101"}, {Qt::Key_Down, 2, -1, "101"},  {Qt::Key_End, 2, 1, "101"},
        {Qt::Key_Down, 2, 1, "101"},  {Qt::Key_Up, 2, 0, "101"},     {Qt::Key_Left, 2, -1, "101"},
        {Qt::Key_Left, 2, -1, "100"}, {Qt::Key_Up, 1, -1, "100"},    {Qt::Key_Home, 0, -1, "100"},
        {Qt::Key_Up, 0, -1, "100"},   {Qt::Key_Right, 0, 0, "100"},  {Qt::Key_Up, 0, -1, "100"},
    };
    for (const Case& c : cases) {
        const QImage before = ovtest::renderWidget(parentView(c.p));
        ovtest::typeKey(&window, c.key);
        const std::string where = "after key " + std::to_string(c.key) + " towards " + num(c.p) + " " + num(c.c);
        for (int64_t g = 0; g < 3; ++g) {
            EXPECT_EQ(control.parentRow(g)->getIsExpand(), c.open[g] == '1') << where << ", group " << g;
            EXPECT_EQ(control.OVTreeListItemControl_Delegate_getItemIsSelect(control.parentRow(g)), c.c < 0 && g == c.p)
                << where << ", group " << g;
        }
        if (c.c >= 0) {
            EXPECT_EQ(tree.selP, c.p) << where;
            EXPECT_EQ(tree.selC, c.c) << where;
        } else if (c.key == Qt::Key_Down) {
            // Reached from a row below or above it: the group row now shows it is where the keys are.
            EXPECT_GT(ovtest::differingPixels(before, ovtest::renderWidget(parentView(c.p))), 100) << where;
        }
    }
    EXPECT_EQ(window.focusWidget(), control.documentView());
}

// A row a click deletes with its button, Delete (or Backspace) deletes on
// the chosen row; on a group or a row without the button it does nothing.
TEST_F(TreeFixture, DeleteKeyDoesWhatTheChosenRowsButtonDoes)
{
    struct Case {
        const char* name;
        bool buttons;                // the rows show delete buttons
        std::vector<Qt::Key> walk;   // keys to the row, after Tab
        Qt::Key key;
        std::vector<std::string> log; // the delegate's calls after the walk
    };
    const Case cases[] = {
        {"Delete on a child", true, {Qt::Key_Down, Qt::Key_Down}, Qt::Key_Delete, {"delete 0 0 1"}},
        {"Backspace on a child", true, {Qt::Key_End}, Qt::Key_Backspace, {"delete 1 0 1"}},
        {"Delete on a group", true, {Qt::Key_Down}, Qt::Key_Delete, {}},
        {"Delete without a button", false, {Qt::Key_Down, Qt::Key_Down}, Qt::Key_Delete, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.groups = {{"Pictures", {"Holiday", "Family"}}, {"Music", {"Songs"}}};
        tree.selP = tree.selC = -1;
        tree.deleteButtons = c.buttons;
        control.flush();
        ovtest::processEvents();
        control.documentView()->setFocus(Qt::TabFocusReason);
        for (Qt::Key k : c.walk)
            ovtest::typeKey(&window, k);
        tree.log.clear();
        ovtest::typeKey(&window, c.key);
        std::vector<std::string> deletes;
        for (const std::string& line : tree.log)
            if (line.rfind("delete", 0) == 0)
                deletes.push_back(line);
        EXPECT_EQ(deletes, c.log);
        EXPECT_EQ(window.focusWidget(), control.documentView());
        window.setFocus(); // the keys leave the tree between cases
        ovtest::processEvents();
    }
}
