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

#include <gtest/gtest.h>

using explorershots::settle;
using explorershots::shoot;
using explorertest::waitUntil;

TEST(ExplorerPanelWindow, StartTwelvePicturesAtTwoZoomsAndAnInPlaceRename)
{
    explorertest::ExplorerWorld world;
    world.writeSampleList({}, {});
    LVExplorerModel model;
    FakeMainControl main(&model);
    LVExplorerControl control(&main);
    main.window.setWindowTitle("Zidorazi");
    main.window.resize(674, 700);
    main.window.move(60, 40);
    control.m_viewExplorer()->setParent(&main.window);
    control.m_viewExplorer()->setGeometry(0, 0, 674, 700);
    control.m_viewExplorer()->show();
    main.window.show();
    settle(400);
    EXPECT_FALSE(control.addView()->isHidden()); // My Pictures is empty
    EXPECT_TRUE(shoot(&main.window, "explorer-window-start"));

    control.addCategory();
    const std::string id = model.getSelectCategory()->getID();
    QStringList files;
    const unsigned colours[] = {0x2e6fa8, 0xc2553a, 0x4f9a45, 0xd9a520, 0x7b4fa0, 0x2aa39a};
    for (int i = 0; i < 12; ++i)
        files << QString::fromStdString(explorertest::writePicture(
            world.scratch(), "photo" + std::to_string(i + 1) + ".jpg", 800, 600, colours[i % 6] + (i / 6) * 0x101010));
    control.AddResourceSupportForFinder(files);
    ASSERT_TRUE(waitUntil([&] { return !model.isShowAddResourceWindow() && !control.importRunning(); }, 30000));
    ASSERT_EQ(model.getRcLibrary()->getResourceCountByCategoryID(id.c_str()), 12);
    EXPECT_TRUE(control.addView()->isHidden());

    for (int zoom : {9, 30}) {
        control.setSliderValue(zoom);
        waitUntil([&] {
            for (int64_t i = 0; i < 12; ++i)
                if (control.explorerView()->itemIsShow(i) == 0 &&
                    LVThumbnailService::shared().isPlaceholder(
                        model.OVILV_DataSource_SourceImageAtIndex(i, control.explorerView())))
                    return false;
            return true;
        }, 15000);
        control.explorerView()->update();
        EXPECT_TRUE(shoot(&main.window, QStringLiteral("explorer-window-zoom-%1").arg(zoom)));
    }

    // Double click the category's row: its title becomes an editor.
    OVTreeListControl* tree = control.treeListControl();
    const int64_t last = tree->childRowCount(LV_GROUP_MYPRIVATE) - 1;
    OVTreeListItemControl* row = tree->childRow(LV_GROUP_MYPRIVATE, last);
    ASSERT_NE(row, nullptr);
    QWidget* view = row->getItemView();
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &twice);
    settle(200);
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : control.m_viewExplorer()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    editor->insert(QStringLiteral("Summer trip"));
    EXPECT_TRUE(shoot(&main.window, "explorer-window-rename"));
    tree->endEdit();
    settle(100);
    EXPECT_STREQ(model.getRcLibrary()->getCategoryByID(id.c_str())->getName(), "Summer trip");
}
