/*
 * Drives COVMenuControl from outside, checking the view size it picks, the calls it passes on, how
 * it behaves without video info, and the rounding of its rectangles. Where a working facade is
 * expected, the template library and a FakeVideoInfo exist before the constructor runs, because
 * the parameter block carries a plain pointer to the info. Results are then read back through the
 * facade itself and through the model, view and controller it hands out.
 */
#include "COVMenuControl.h"
#include "PallenorControl.h"
#include "PallenorModel.h"

#include "LogCapture.h"
#include "MenuTestSupport.h"
#include "OVUITestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(MenuFacade, ViewSizeAndEditArea)
{
    ScopedResources resources;
    writeTemplateLibrary(resources, 4, 4);
    FakeVideoInfo info(7);
    struct Case {
        COVSizeEx view;
        COVSizeEx expected;
        COVSizeEx wide; // the 16:9 area of the edit area (the view less 240 by 55)
    };
    // For 1200 by 700 the edit area is 960 by 645, and 16:9 at width 960 needs 540 lines, which
    // fit. A width of 1e-9 counts as empty, so the whole default size replaces it and the height
    // of 500 is dropped too.
    const Case cases[] = {
        {COVSizeEx(0, 0), COVSizeEx(1024, 496), COVSizeEx(784, 441)},
        {COVSizeEx(1200, 700), COVSizeEx(1200, 700), COVSizeEx(960, 540)},
        {COVSizeEx(1e-9, 500), COVSizeEx(1024, 496), COVSizeEx(784, 441)},
    };
    for (const Case& c : cases) {
        OVMenuParam param;
        param.videoInfo = &info;
        param.viewSize = c.view;
        COVMenuControl facade(&param);
        EXPECT_EQ(facade.viewSize(), c.expected);
        EXPECT_EQ(facade.GetMenuView()->size(), QSize(int(c.expected.w), int(c.expected.h)));
        const COVRectEx wide = facade.GetMenuModel()->getBgRect(true);
        EXPECT_DOUBLE_EQ(wide.w, c.wide.w);
        EXPECT_DOUBLE_EQ(wide.h, c.wide.h);
    }
}

TEST(MenuFacade, ForwardsToTheDesigner)
{
    ScopedResources resources;
    writeTemplateLibrary(resources, 4, 4);
    FakeVideoInfo info(7);
    OVMenuParam param;
    param.videoInfo = &info;
    auto facade = std::make_unique<COVMenuControl>(&param);
    int calls = 0;
    uint64_t lastSize = 0;
    struct Seen {
        int* calls;
        uint64_t* size;
    } seen{&calls, &lastSize};
    // The callback has no capture, so its results travel through the user pointer to the locals
    // above.
    facade->SetMenuSizeProc(
        [](void* size, int n, void* user) {
            auto* s = static_cast<Seen*>(user);
            ++*s->calls;
            *s->size = *static_cast<uint64_t*>(size);
            EXPECT_EQ(n, 5);
        },
        5, &seen);
    EXPECT_TRUE(facade->Init());
    facade->UpDateViewFace();
    // One call in total is expected across Init and UpDateViewFace.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastSize, facade->getMenuSize());
    // Seven videos fill two pages of four and three, hence the tips text and the three buttons on
    // page 1 below.
    EXPECT_EQ(facade->getMenuCount(), 2);
    EXPECT_EQ(facade->controller()->tipsText(), "1/2");
    EXPECT_FALSE(facade->controller()->previousActive());
    EXPECT_TRUE(facade->controller()->nextActive());
    EXPECT_TRUE(facade->hasNextBtn(0));
    EXPECT_FALSE(facade->hasPreviousBtn(0));
    EXPECT_TRUE(facade->hasPreviousBtn(1));
    EXPECT_FALSE(facade->hasNextBtn(1));
    EXPECT_EQ(facade->getBtnCount(1, 0), 3);

    IOVDecoderInterface* page = facade->menuPage(0);
    ASSERT_NE(page, nullptr);
    // The clone belongs to the caller and is freed here, while the page itself stays with the
    // facade.
    std::unique_ptr<IOVDecoderInterface> clone(page->Clone());
    EXPECT_EQ(clone->GetNextVideoFrame()->GetFrameWidth(), 852);

    const COVRect title = facade->getMenuTitleRect(0, 0);
    EXPECT_GT(title.w, 0);
    const COVRect play = facade->getMenuButtonRect(0, 1);
    EXPECT_GT(play.y, 300); // near the bottom of a 480-line picture

    // The info reports the new count before the facade is told: with 8 videos the added index 7 is
    // the last one. Removal follows the same order.
    info.setCount(8);
    EXPECT_TRUE(facade->addObject(7));
    EXPECT_TRUE(facade->menuDataChanged());
    info.setCount(7);
    EXPECT_TRUE(facade->deleteObject(7));
    EXPECT_FALSE(facade->deleteObjects(3, 2));
    facade->setPixAspect(0);
    EXPECT_EQ(facade->getPixAspect(), 0);
    facade->setNorm(1);
    EXPECT_EQ(facade->getNorm(), 1);
    facade->updateVideoTitle("Holiday", 0);
    EXPECT_STREQ(facade->GetMenuModel()->pageAt(0)->frameAt(0)->getDescribe(), "Holiday");

    QWidget* view = facade->GetMenuView();
    view->resize(1024, 496);
    ovtest::saveRendering(ovtest::renderWidget(view), "menu-designer-view");
}

TEST(MenuFacade, NullVideoInfoGivesAnInertFacade)
{
    // The capture has to start before the constructor, which is where the message is logged.
    zido::test::LogCapture log;
    OVMenuParam param;
    COVMenuControl facade(&param);
    EXPECT_TRUE(log.contains("COVMenuControl Initialize falure, param is NULL!"));
    EXPECT_TRUE(facade.Init());
    EXPECT_EQ(facade.GetMenuView(), nullptr);
    EXPECT_EQ(facade.getMenuCount(), 0);
    EXPECT_EQ(facade.getMenuSize(), 0u);
    EXPECT_EQ(facade.menuPage(0), nullptr);
    EXPECT_FALSE(facade.addObject(0));
    EXPECT_FALSE(facade.hasNextBtn(0));
    EXPECT_EQ(facade.getMenuTitleRect(0, 0), COVRect());
    EXPECT_EQ(facade.noneMenu(), nullptr);
    EXPECT_FALSE(facade.ShowWindow());
    // These last two calls have no result to compare; the test passes if they return normally.
    facade.UpDateViewFace();
    facade.setPixAspect(0);
}

TEST(MenuFacade, RectanglesAreTruncatedTowardZero)
{
    ScopedResources resources;
    writeTemplateLibrary(resources, 4, 4);
    FakeVideoInfo info(2);
    OVMenuParam param;
    param.videoInfo = &info;
    COVMenuControl facade(&param);
    PallenorModel* model = facade.GetMenuModel();
    // Frame rectangles chosen so that the DVD rectangle is (100.9, 50.2, 200.7, 120.99).
    const double sx = 784.0 / 720, sy = 441.0 / 480;
    // The model's frame measures y from the bottom of the 784 by 441 edit area, while the DVD
    // rectangle measures it from the top of 720 by 480. So y is 308.81 here, which scales to about
    // 283.72. Rounding to nearest would give 101, 201 and 121 instead of 100, 200 and 120.
    const double y = 480 - 50.2 - 120.99;
    model->pageAt(0)->frameAt(0)->setFrameRect(COVRectEx(100.9 * sx, y * sy, 200.7 * sx, 120.99 * sy));
    EXPECT_EQ(facade.getMenuTitleRect(0, 0), COVRect(100, 50, 200, 120));
}

} // namespace
