// The designer's view in a real window over the shipped library: the
// template list, the element list, the second page and the 4:3 pages.
#include "COVMenuControl.h"
#include "OVMenuWindowView.h"
#include "PallenorControl.h"
#include "PallenorModel.h"

#include "MenuTestSupport.h"
#include "OVUITestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The window as the server shows it, once it has painted what check wants.
QImage grabWhen(QWidget* window, const std::function<bool(const QImage&)>& check)
{
    QImage shot;
    ovtest::waitUntil([&] {
        shot = window->screen()->grabWindow(window->winId()).toImage();
        return !shot.isNull() && check(shot);
    }, 10000);
    return shot;
}

bool isBlack(const QImage& image, QPoint p)
{
    const QColor c = image.pixelColor(p);
    return c.red() < 8 && c.green() < 8 && c.blue() < 8;
}

TEST(MenuDesignerWindow, TemplateAndElementListsPagesAndAspect)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    PallenorState::reset();
    FakeVideoInfo info(7);
    OVMenuParam param;
    param.videoInfo = &info;
    COVMenuControl facade(&param);
    ASSERT_TRUE(facade.Init());
    facade.UpDateViewFace();
    PallenorControl* control = facade.controller();
    PallenorModel* model = facade.GetMenuModel();
    ASSERT_GE(model->menuTemplateList()->GetCount(), 8);

    QWidget* view = facade.GetMenuView();
    view->show();
    ASSERT_EQ(view->size(), QSize(1024, 496));
    // The page fills the 16:9 canvas: its middle is no longer the canvas's black.
    const QPoint middle(392, 220), leftEdge(20, 220);
    QImage shot = grabWhen(view, [&](const QImage& s) { return !isBlack(s, middle); });
    ovtest::saveRendering(shot, "menu-designer-templates");
    EXPECT_FALSE(isBlack(shot, middle));
    EXPECT_FALSE(isBlack(shot, leftEdge));
    EXPECT_EQ(control->tipsText(), "1/2");
    EXPECT_EQ(control->numberOfItemsInImageListView(control->templateList()),
              model->menuTemplateList()->GetCount());

    control->showTOrE(1);
    EXPECT_EQ(control->numberOfItemsInImageListView(control->templateList()),
              model->menuBackgroundList()->GetCount());
    shot = grabWhen(view, [](const QImage&) { return true; });
    ovtest::saveRendering(shot, "menu-designer-elements");

    control->showTOrE(0);
    control->nextBtn();
    EXPECT_EQ(control->tipsText(), "2/2");
    shot = grabWhen(view, [&](const QImage& s) { return !isBlack(s, middle); });
    ovtest::saveRendering(shot, "menu-designer-page-2");
    EXPECT_FALSE(isBlack(shot, middle));

    control->switchTemplateScale(0);
    EXPECT_EQ(model->getPixAspect(), OV_PIX_ASPECT_4X3);
    // The 4:3 page is narrower: the canvas shows black at its sides.
    shot = grabWhen(view, [&](const QImage& s) { return isBlack(s, leftEdge); });
    ovtest::saveRendering(shot, "menu-designer-page-2-4x3");
    EXPECT_TRUE(isBlack(shot, leftEdge));
    EXPECT_FALSE(isBlack(shot, middle));
    control->previousBtn();
    shot = grabWhen(view, [&](const QImage& s) { return isBlack(s, leftEdge) && !isBlack(s, middle); });
    ovtest::saveRendering(shot, "menu-designer-page-1-4x3");
    EXPECT_EQ(control->tipsText(), "1/2");
}

} // namespace
