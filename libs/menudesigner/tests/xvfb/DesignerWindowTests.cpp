// The menu designer in a real window, made the way the application makes it
// (the facade over a disc of four titles): a click selects a frame, a drag
// moves it, a double click on a caption opens the caption editor, typing
// renames the title and the colour panel recolours the caption.
#include "COVMenuControl.h"
#include "MenuTestSupport.h"
#include "OVMenuWindowView.h"
#include "PallenorControl.h"
#include "PallenorModel.h"

#include "OVUI/OVUIGeometry.h"
#include "OVUITestSupport.h"

#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QImage grab(QWidget* window)
{
    return window->screen()->grabWindow(window->winId()).toImage();
}

// Does the grab hold a pixel near colour inside r (view coordinates of canvas)?
bool colourIn(const QImage& shot, QWidget* window, OVMenuWindowView* canvas, const COVRectEx& r, QColor colour)
{
    const QRect box = OVFlipRect(r, canvas->height()).toAlignedRect().translated(canvas->mapTo(window, QPoint()));
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 30 && std::abs(c.green() - colour.green()) < 30 &&
                std::abs(c.blue() - colour.blue()) < 30)
                return true;
        }
    return false;
}

} // namespace

TEST(DesignerWindow, SelectDragAndEditACaption)
{
    OVMenuDesignerState::resetForTests();
    ScopedResources resources;
    writeTemplateLibrary(resources, 4, 4);
    FakeVideoInfo info(4);
    OVMenuParam param;
    param.videoInfo = &info;
    param.inOwnWindow = true;
    COVMenuControl facade(&param);
    ASSERT_TRUE(facade.Init());
    facade.UpDateViewFace();
    QWidget* window = facade.GetMenuView();
    window->show();
    pump(500);
    PallenorControl* control = facade.controller();
    OVMenuWindowView* canvas = control->dvdMenuWindowView();
    PallenorModel* model = facade.GetMenuModel();
    COVMenuTemplate* page = model->pageAt(0);
    const auto at = [&](double x, double y) { return OVFlipPoint(COVPointEx(x, y), canvas->height()); };
    ovtest::saveRendering(grab(window), "menu-designer-window-start");

    // A click selects frame 1: blue corner marks around it.
    const COVRectEx frame = canvas->frameViewRect(1);
    ovtest::mousePress(canvas, at(frame.x + 40, frame.y + 40));
    ovtest::mouseRelease(canvas, at(frame.x + 40, frame.y + 40));
    pump(300);
    EXPECT_EQ(canvas->selectedIndex(), 1);
    QImage shot = grab(window);
    ovtest::saveRendering(shot, "menu-designer-window-selected");
    EXPECT_TRUE(colourIn(shot, window, canvas, COVRectEx(frame.x - 7, frame.y - 7, 6, 6), Qt::blue));

    // A drag moves it down and left, the marks with it.
    ovtest::mousePress(canvas, at(frame.x + 40, frame.y + 40));
    for (int step = 1; step <= 5; ++step)
        ovtest::mouseMove(canvas, at(frame.x + 40 - 20 * step, frame.y + 40 - 20 * step), true);
    ovtest::mouseRelease(canvas, at(frame.x - 60, frame.y - 60));
    pump(300);
    const COVRectEx moved = canvas->frameViewRect(1);
    EXPECT_NEAR(moved.x, frame.x - 100, 0.01);
    EXPECT_NEAR(moved.y, frame.y - 100, 0.01);
    EXPECT_TRUE(control->menuDataChanged());
    shot = grab(window);
    ovtest::saveRendering(shot, "menu-designer-window-dragged");
    EXPECT_TRUE(colourIn(shot, window, canvas, COVRectEx(moved.x + 1, moved.y + 1, 4, 4), QColor(230, 200, 80)));

    // A double click on frame 2's caption opens the editor; typing renames it.
    const COVRectEx caption = canvas->captionViewRect(2);
    ovtest::doubleClick(canvas, at(caption.x + caption.w / 2, caption.y + caption.h / 2));
    pump(300);
    PallenorTextEditControl* editor = canvas->menuTextEditControl();
    ASSERT_TRUE(editor->view()->isVisible());
    EXPECT_EQ(editor->textInput()->text(), "Title 2");
    for (Qt::Key key : {Qt::Key_A, Qt::Key_B})
        ovtest::keyPress(editor->textInput(), key);
    pump(300);
    EXPECT_STREQ(page->frameAt(2)->getDescribe(), "Title 2ab");
    shot = grab(window);
    ovtest::saveRendering(shot, "menu-designer-window-caption-editor");
    EXPECT_TRUE(colourIn(shot, window, canvas,
                         OVUnflipRect(QRectF(editor->view()->geometry()).adjusted(1, 1, -1, -1), canvas->height()),
                         QColor(255, 255, 0)) ||
                colourIn(shot, window, canvas,
                         OVUnflipRect(QRectF(editor->view()->geometry()), canvas->height()),
                         QColor(145, 148, 45))); // yellow at half alpha over the dark page

    // The colour button opens the colour panel; a colour chosen there recolours the caption.
    editor->fontColorButton()->click();
    pump(300);
    QColorDialog* panel = canvas->colorPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->frameGeometry().intersects(QRect(canvas->mapToGlobal(QPoint()), canvas->size())));
    panel->setCurrentColor(QColor(255, 0, 0));
    pump(300);
    EXPECT_EQ(page->frameAt(2)->getFont().color, 0xFFFF0000u);
    shot = grab(window);
    ovtest::saveRendering(shot, "menu-designer-window-recoloured");
    EXPECT_TRUE(colourIn(shot, window, canvas, canvas->captionViewRect(2), QColor(255, 0, 0)));

    // The next press on the canvas closes the panel and the editor.
    ovtest::mousePress(canvas, at(5, 5));
    ovtest::mouseRelease(canvas, at(5, 5));
    pump(300);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(editor->view()->isVisible());
    EXPECT_EQ(canvas->selectedIndex(), 1000);
    ovtest::saveRendering(grab(window), "menu-designer-window-end");
    OVMenuDesignerState::resetForTests();
}
