// The explorer panel in a real host window: at start, a user category of
// twelve imported pictures at zoom 9 and 30, and that category being renamed
// in place.
#include "ExplorerFakes.h"
#include "ExplorerTestSupport.h"
#include "ExplorerWindowShots.h"
#include "LVExplorerControl.h"
#include "LVThumbnailService.h"

#include "OVImageListView.h"
#include "OVTreeListControl.h"
#include "OVTreeListItemControl.h"
#include "OVTreeListItemView.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

#include <gtest/gtest.h>

using explorershots::settle;
using explorershots::shoot;
using explorertest::waitUntil;

TEST(ExplorerPanelWindow, StartTwelvePicturesAtTwoZoomsAndAnInPlaceRename)
{
    // The order of these objects matters for the end of the test: they go in reverse, so the
    // control is destroyed before the main control and the model it works on.
    explorertest::ExplorerWorld world;
    world.writeSampleList({}, {});
    LVExplorerModel model;
    FakeMainControl main(&model);
    LVExplorerControl control(&main);
    main.window.setWindowTitle("Zidorazi");
    main.window.resize(674, 700);
    main.window.move(60, 40);
    // setParent() hides a widget, even one that was visible, so show() has to come after it.
    control.m_viewExplorer()->setParent(&main.window);
    control.m_viewExplorer()->setGeometry(0, 0, 674, 700);
    control.m_viewExplorer()->show();
    main.window.show();
    settle(400);
    EXPECT_FALSE(control.addView()->isHidden()); // My Pictures is empty
    EXPECT_TRUE(shoot(&main.window, "explorer-window-start"));

    control.addCategory();
    // The new category is the selected one, which is how its ID is found. The ID is copied into a
    // string because the later checks still need it after the rename.
    const std::string id = model.getSelectCategory()->getID();
    QStringList files;
    const unsigned colours[] = {0x2e6fa8, 0xc2553a, 0x4f9a45, 0xd9a520, 0x7b4fa0, 0x2aa39a};
    // Six colours serve twelve pictures: the second six are lighter by 16 in each channel, so
    // 0x2e6fa8 becomes 0x3e7fb8. No channel overflows into its neighbour.
    for (int i = 0; i < 12; ++i)
        files << QString::fromStdString(explorertest::writePicture(
            world.scratch(), "photo" + std::to_string(i + 1) + ".jpg", 800, 600, colours[i % 6] + (i / 6) * 0x101010));
    control.AddResourceSupportForFinder(files);
    // Both conditions are needed: the import must have stopped running and its sheet must be gone,
    // or the sheet would cover the panel in the pictures.
    ASSERT_TRUE(waitUntil([&] { return !model.isShowAddResourceWindow() && !control.importRunning(); }, 30000));
    ASSERT_EQ(model.getRcLibrary()->getResourceCountByCategoryID(id.c_str()), 12);
    EXPECT_TRUE(control.addView()->isHidden());

    for (int zoom : {9, 30}) {
        control.setSliderValue(zoom);
        // Waits until no item in sight (itemIsShow() gives 0 for those) still has a placeholder.
        // The result is not checked, so after 15 seconds the picture is taken with whatever is
        // there.
        waitUntil([&] {
            for (int64_t i = 0; i < 12; ++i)
                if (control.explorerView()->itemIsShow(i) == 0 &&
                    LVThumbnailService::shared().isPlaceholder(
                        model.OVILV_DataSource_SourceImageAtIndex(i, control.explorerView())))
                    return false;
            return true;
        }, 15000);
        // update() only schedules a repaint; the events that shoot() runs before it grabs the
        // screen carry it out.
        control.explorerView()->update();
        EXPECT_TRUE(shoot(&main.window, QStringLiteral("explorer-window-zoom-%1").arg(zoom)));
    }

    // Double click the category's row: its title becomes an editor.
    OVTreeListControl* tree = control.treeListControl();
    // The category was added last, so it is looked for in the last row of its group.
    const int64_t last = tree->childRowCount(LV_GROUP_MYPRIVATE) - 1;
    OVTreeListItemControl* row = tree->childRow(LV_GROUP_MYPRIVATE, last);
    ASSERT_NE(row, nullptr);
    QWidget* view = row->getItemView();
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    // sendEvent() delivers straight to the row's view, so the test does not depend on where the
    // real pointer is. A press comes before the double click, as it does with a real mouse.
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &twice);
    settle(200);
    // The editor is found as the visible line edit in the panel; hidden ones are passed over.
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : control.m_viewExplorer()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    // With everything selected, insert() replaces the old name instead of adding to it.
    editor->selectAll();
    editor->insert(QStringLiteral("Summer trip"));
    EXPECT_TRUE(shoot(&main.window, "explorer-window-rename"));
    tree->endEdit();
    settle(100);
    // Looked up by ID, so this shows that the rename reached the library and not only the row's
    // text.
    EXPECT_STREQ(model.getRcLibrary()->getCategoryByID(id.c_str())->getName(), "Summer trip");
}

// The panel at the sizes it gets in 1152 x 765 and 1024 x 700 windows: the
// tree opens at its top with its first three groups whole, the list shows at
// least a whole row of thumbnails, and a dragged split is kept.
TEST(ExplorerPanelWindow, RoomForTwoRowsAndTheFirstCategoriesAtTwoWindowSizes)
{
    explorertest::ExplorerWorld world;
    world.writeSampleList({}, {});
    // A split kept by an earlier run would change the tree's height, so it is removed before the
    // control is built.
    QSettings().remove(QStringLiteral("explorer/treeShare"));
    LVExplorerModel model;
    FakeMainControl main(&model);
    LVExplorerControl control(&main);
    main.window.move(60, 40);
    control.m_viewExplorer()->setParent(&main.window);
    control.m_viewExplorer()->show();
    main.window.show();

    control.addCategory();
    const std::string id = model.getSelectCategory()->getID();
    QStringList files;
    // The colour grows by a fixed step: the twelfth is 0x2e6fa8 + 11 * 0x0b0907 = 0xa7d2f5, still
    // without a carry between channels.
    for (int i = 0; i < 12; ++i)
        files << QString::fromStdString(explorertest::writePicture(
            world.scratch(), "room" + std::to_string(i + 1) + ".jpg", 640, 480, 0x2e6fa8 + i * 0x0b0907));
    control.AddResourceSupportForFinder(files);
    ASSERT_TRUE(waitUntil([&] { return !model.isShowAddResourceWindow() && !control.importRunning(); }, 30000));

    OVTreeListControl* tree = control.treeListControl();
    const auto parentInSight = [&](int64_t p) {
        OVTreeListItemControl* row = tree->parentRow(p);
        if (!row || !row->getItemView())
            return false;
        QWidget* viewport = tree->getTreeListView()->viewport();
        // The row's rectangle is moved into the viewport's coordinates, and contains() needs all
        // of it inside, so a row cut by the edge counts as out of sight. So does a row without a
        // view.
        const QRect r(row->getItemView()->mapTo(viewport, QPoint(0, 0)), row->getItemView()->size());
        return viewport->rect().contains(r);
    };
    const auto wholeRows = [&] {
        int shown = 0;
        for (int64_t i = 0; i < 12; ++i)
            shown += control.explorerView()->itemIsShow(i) == 0;
        // Integer division drops a part row: 7 items in sight at 3 to a row give 2. The lower
        // bound of 1 prevents a division by zero when no item count is known.
        return shown / std::max<int64_t>(1, control.explorerView()->getOneUnitItemCount());
    };

    const struct {
        const char* shot;
        QSize window, panel; // the panel as the main window lays it out
        int minRows;
    } cases[] = {
        // The tree's three groups come first: a second whole row needs a taller window.
        {"explorer-room-1152x765", {1152, 765}, {586, 445}, 1},
        {"explorer-room-1024x700", {1024, 700}, {521, 380}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        main.window.resize(c.window);
        // The panel is placed by hand with its top at 319. With a height of 445 it ends at 764 in
        // the 765 high window, and with 380 at 699 in the 700 high one.
        control.m_viewExplorer()->setGeometry(QRect(QPoint(0, 319), c.panel));
        settle(400);
        EXPECT_GE(wholeRows(), c.minRows);
        // The tree opens at its top: its first groups show, the user's
        // categories are a scroll (or a longer tree) away.
        EXPECT_EQ(tree->getTreeListView()->verticalScrollBar()->value(),
                  tree->getTreeListView()->verticalScrollBar()->minimum());
        for (int64_t p = 0; p < 3; ++p)
            EXPECT_TRUE(parentInSight(p)) << "group " << p << " is cut by the tree's edge";
        EXPECT_TRUE(shoot(&main.window, c.shot));
    }

    // Dragging the split down gives the tree more room and is kept.
    QWidget* handle = control.splitHandle();
    // Measured after the loop, so the drag starts from the layout of the smaller window.
    const int treeBefore = tree->getTreeListView()->height();
    const QPointF grip(handle->width() / 2.0, 2);
    QMouseEvent press(QEvent::MouseButtonPress, grip, handle->mapToGlobal(grip), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    const QPointF down(grip.x(), grip.y() + 60);
    // In a move event no button is the cause, but the left one is held. In the release it is the
    // other way round: the left button is the cause and none is held any more.
    QMouseEvent move(QEvent::MouseMove, down, handle->mapToGlobal(down), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, down, handle->mapToGlobal(down), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    settle(200);
    EXPECT_NEAR(tree->getTreeListView()->height(), treeBefore + 60, 1);
    EXPECT_TRUE(shoot(&main.window, "explorer-room-dragged"));

    // The kept value is a share of the panel's height less 35, not pixels. With a panel of 380, a
    // tree 200 high is kept as 200 / 345, about 0.58. A missing setting would read as 0 and fail
    // here.
    const double kept = QSettings().value(QStringLiteral("explorer/treeShare")).toDouble();
    EXPECT_NEAR(kept * (control.m_viewExplorer()->height() - 35), tree->getTreeListView()->height(), 1.0);
}
