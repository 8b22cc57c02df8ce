#include "CanvasTestSupport.h"

#include "OVUITestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(MenuCanvas, Probe)
{
    CanvasFixture fx;
    auto* c = fx.canvas();
    printf("canvas %d x %d\n", c->width(), c->height());
    for (int i = 0; i < 4; ++i) {
        COVRectEx r = c->frameViewRect(i), k = c->captionViewRect(i);
        printf("frame %d %g %g %g %g z %d caption %g %g %g %g\n", i, r.x, r.y, r.w, r.h, fx.frame(i)->getSerialNumber(), k.x, k.y, k.w, k.h);
    }
    for (int i = 0; i < 3; ++i) {
        COVRectEx r = c->buttonViewRect(i);
        printf("button %d %g %g %g %g vis %d\n", i, r.x, r.y, r.w, r.h, fx.page()->buttonAt(i)->IsVisible());
    }
    COVRectEx t = c->titleViewRect();
    printf("title %g %g %g %g pages %d\n", t.x, t.y, t.w, t.h, fx.model->getMenuCount());
    fx.render("probe");
}

} // namespace
