// The menu canvas: hit test and selection, z-order, drags, hover cursors,
// the Delete key and the selection marks, through real mouse and key events
// at view points.
#include "CanvasTestSupport.h"

#include "OVUITestSupport.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

// Alpha, red, green, blue: opaque blue, the colour of the selection marks.
constexpr unsigned kBlue = 0xFF0000FFu;

// Moves a frame but keeps its size. The z-order is the frame's serial number, and the frame with
// the highest one is on top.
void place(COVMenuFrame* f, double x, double y, int z)
{
    const COVRectEx r = f->getFrameRect();
    f->setFrameRect(COVRectEx(x, y, r.w, r.h));
    f->setSerialNumber(z);
}

// Needs an exact match, so a blue blended with its surroundings by smoothing does not count.
bool anyPixel(const QImage& image, unsigned colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ovtest::pixelAt(image, x, y) == colour)
                return true;
    return false;
}

// Captions in index order, those of hidden frames included.
std::vector<QString> captions(COVMenuTemplate* page)
{
    std::vector<QString> out;
    for (int i = 0; i < page->getFrame()->GetCount(); ++i)
        out.push_back(QString::fromUtf8(page->frameAt(i)->getDescribe()));
    return out;
}

// The selection is one number: a frame's index from 0, -1000 for the page title, -1002 for button
// 1 and 1000 for nothing. The order tested is title, buttons, then frames by z-order.
TEST(MenuCanvas, HitTestAndSelection)
{
    // Three titles: frames 0 to 2 visible, frame 3 hidden (z-order -1).
    struct Case {
        const char* name;
        std::function<void(CanvasFixture&)> setUp;
        std::function<QPointF(CanvasFixture&)> press;
        int selected;
        std::vector<int> zAfter; // z-orders of frames 0 to 3 after the press, when given
    };
    // With frames of 170 x 110, frame 0 covers x 100 to 270 and y 100 to 210, and the others are
    // each shifted by 30 and 20. The point (200, 180) lies in all three, (110, 105) in frame 0
    // alone, which is why that press can pick the lowest one.
    const auto stack = [](CanvasFixture& fx) {
        place(fx.frame(0), 100, 100, 0);
        place(fx.frame(1), 130, 120, 1);
        place(fx.frame(2), 160, 140, 2);
    };
    // In the second case frame 0 goes from z-order 0 to 2, frames 1 and 2 each drop by one, and
    // the hidden frame keeps -1.
    const Case cases[] = {
        {"three overlapping frames: the highest z-order", stack,
         [](CanvasFixture& fx) { return fx.at(200, 180); }, 2, {0, 1, 2, -1}},
        {"a press on frame 0 alone brings it to the top", stack,
         [](CanvasFixture& fx) { return fx.at(110, 105); }, 0, {2, 0, 1, -1}},
        {"equal z-orders: the lower index",
         [](CanvasFixture& fx) {
             // Frame 2 stays at its own place, away from the press, or its z-order 2 would win
             // over both.
             place(fx.frame(0), 100, 100, 1);
             place(fx.frame(1), 130, 120, 1);
         },
         [](CanvasFixture& fx) { return fx.at(200, 180); }, 0, {}},
        {"a button over a frame on top still wins",
         [](CanvasFixture& fx) {
             place(fx.frame(0), 100, 100, 2);
             fx.page()->buttonAt(1)->setButtonRect(COVRectEx(150, 150, 44, 44));
         },
         [](CanvasFixture& fx) { return fx.at(170, 170); }, -1002, {}},
        {"a button at index 3 is never selected: the frame beneath is",
         [](CanvasFixture& fx) {
             place(fx.frame(0), 100, 100, 0);
             // The copy becomes the fourth button of the list, index 3. Button 1 itself is not
             // moved, so only the copy and frame 0 lie under the press.
             auto* extra = new COVMenuButton(*fx.page()->buttonAt(1));
             extra->setButtonRect(COVRectEx(150, 150, 44, 44));
             fx.page()->getButton()->AddObject(extra);
         },
         [](CanvasFixture& fx) { return fx.at(170, 170); }, 0, {}},
        {"the page title is tested first",
         [](CanvasFixture& fx) {
             place(fx.frame(0), 100, 100, 2);
             fx.page()->buttonAt(1)->setButtonRect(COVRectEx(150, 150, 44, 44));
             // The title's y counts downwards, unlike a view's y, so it has to be worked out from
             // the wanted view position.
             const COVRectEx t = fx.page()->getFontRect();
             // view y = 441 - T.y - 15 = 160: over the button and the frame
             fx.page()->setFontRect(COVRectEx(140, 441 - 15 - 160, t.w, t.h));
         },
         [](CanvasFixture& fx) { return fx.at(170, 170); }, -1000, {}},
        {"the background selects nothing", [](CanvasFixture&) {},
         [](CanvasFixture& fx) { return fx.at(5, 5); }, 1000, {}},
    };
    // The loop variable must stay a reference: the picture's name uses its address to get the
    // case's index.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new designer for each case, as a press changes z-orders and selection.
        CanvasFixture fx(3);
        c.setUp(fx);
        ovtest::mousePress(fx.canvas(), c.press(fx));
        EXPECT_EQ(fx.canvas()->selectedIndex(), c.selected);
        EXPECT_EQ(fx.canvas()->cursor().shape(), c.selected == 1000 ? Qt::ArrowCursor : Qt::ClosedHandCursor);
        ovtest::mouseRelease(fx.canvas(), c.press(fx));
        // After the release the mouse still rests on the pressed element, hence the open hand. The
        // background has no such state to check.
        if (c.selected != 1000) {
            EXPECT_EQ(fx.canvas()->cursor().shape(), Qt::OpenHandCursor);
        }
        for (size_t i = 0; i < c.zAfter.size(); ++i)
            EXPECT_EQ(fx.frame(int(i))->getSerialNumber(), c.zAfter[i]) << "frame " << i;
        // Every press marks the page for rendering again.
        EXPECT_TRUE(fx.page()->getBeEdited());
        EXPECT_TRUE(fx.page()->getReLoadFrame());
        fx.render(QStringLiteral("menu-canvas-hit-%1").arg(&c - cases));
    }
}

// Frame, background and button each give three calls in a fixed order: the source list, the switch
// to the list view, then the item. The fourth press, on the title, must add none, so nine calls
// are expected from four presses.
TEST(MenuCanvas, PressShowsTheElementsKindInTheLibrary)
{
    CanvasFixture fx(3);
    ovtest::mousePress(fx.canvas(), fx.centre(fx.canvas()->frameViewRect(1)));
    ovtest::mousePress(fx.canvas(), fx.at(5, 5));
    ovtest::mousePress(fx.canvas(), fx.centre(fx.canvas()->buttonViewRect(1)));
    ovtest::mousePress(fx.canvas(), fx.centre(fx.canvas()->titleViewRect()));
    const std::vector<QString> expected = {"source 2", "switch 1", "item Frames",  "source 0", "switch 1",
                                           "item Backgrounds", "source 1", "switch 1", "item Buttons"};
    std::vector<QString> seen;
    for (const QString& call : fx.control->calls)
        if (!call.startsWith("select")) // the test library has no element lists
            seen.push_back(call);
    EXPECT_EQ(seen, expected);
}

TEST(MenuCanvas, HoverCursorsAndAFreshCanvasWithoutMarks)
{
    CanvasFixture fx;
    EXPECT_EQ(fx.canvas()->selectedIndex(), 1000);
    EXPECT_FALSE(anyPixel(fx.render("menu-canvas-fresh"), kBlue));
    ovtest::mouseMove(fx.canvas(), fx.centre(fx.canvas()->titleViewRect()));
    EXPECT_EQ(fx.canvas()->cursor().shape(), Qt::OpenHandCursor);
    // The background comes between title and frame so that the second open hand must come from a
    // new hit, not be left over from the first.
    ovtest::mouseMove(fx.canvas(), fx.at(5, 5));
    EXPECT_EQ(fx.canvas()->cursor().shape(), Qt::ArrowCursor);
    ovtest::mouseMove(fx.canvas(), fx.centre(fx.canvas()->frameViewRect(2)));
    EXPECT_EQ(fx.canvas()->cursor().shape(), Qt::OpenHandCursor);
}

// Positions follow from the distance between the press and the present mouse point, not from the
// last move. Each expected value is therefore counted from the rectangle taken before the drag.
TEST(MenuCanvas, DragHoldsFramesAndButtonsInsideTheEditArea)
{
    CanvasFixture fx;
    OVMenuWindowView* canvas = fx.canvas();
    // A frame dragged left past the edge stops at x 8; its y follows the mouse.
    const COVRectEx before = fx.frame(0)->getFrameRect();
    const COVPointEx start(before.x + 20, before.y + 20);
    ovtest::mousePress(canvas, fx.at(start.x, start.y));
    ovtest::mouseMove(canvas, fx.at(start.x - 30, start.y - 10), true);
    // A move that stays inside the limits is taken in full: from x 60 the frame would go to 30.
    EXPECT_DOUBLE_EQ(fx.frame(0)->getFrameRect().x, before.x - 30);
    // 300 to the left would take a frame from x 60 to -240, so x is held at 8. The y limit is
    // checked apart, and y still moves by the full 20.
    ovtest::mouseMove(canvas, fx.at(start.x - 300, start.y - 20), true);
    ovtest::mouseRelease(canvas, fx.at(start.x - 300, start.y - 20));
    EXPECT_DOUBLE_EQ(fx.frame(0)->getFrameRect().x, 8);
    EXPECT_DOUBLE_EQ(fx.frame(0)->getFrameRect().y, before.y - 20);
    EXPECT_TRUE(fx.control->menuDataChanged());

    // A button dragged past the top stops 8 below the edit area's height.
    const COVRectEx button = canvas->buttonViewRect(1);
    ovtest::mousePress(canvas, fx.centre(button));
    ovtest::mouseMove(canvas, fx.at(button.x + 20, button.y + 600), true);
    const COVRectEx moved = fx.page()->buttonAt(1)->getButtonRect();
    // The limit applies to the button's upper edge, y plus height, so y itself ends at the area's
    // height less the button's height less 8.
    EXPECT_DOUBLE_EQ(moved.y, fx.model->getEditBgHeight() - moved.h - 8);

    // The page title has no limit.
    const COVRectEx title = fx.page()->getFontRect();
    const COVRectEx titleView = canvas->titleViewRect();
    ovtest::mousePress(canvas, fx.centre(titleView));
    // The mouse goes 500 left and 100 up. The title's y counts downwards, so going up makes it
    // smaller.
    ovtest::mouseMove(canvas, fx.at(titleView.x + titleView.w / 2 - 500, titleView.y + titleView.h / 2 + 100), true);
    EXPECT_DOUBLE_EQ(fx.page()->getFontRect().x, title.x - 500);
    EXPECT_DOUBLE_EQ(fx.page()->getFontRect().y, title.y - 100);
    fx.render("menu-canvas-dragged");

    // Nothing selected: a drag moves nothing.
    fx.control->setMenuDataIsChanged(false);
    // The title is still selected from the drag above; this press on the background clears the
    // selection, so the following move has nothing to carry.
    ovtest::mousePress(canvas, fx.at(5, 5));
    ovtest::mouseMove(canvas, fx.at(300, 300), true);
    EXPECT_FALSE(fx.control->menuDataChanged());
}

// The index 7 is in the range used for frames, but the page has only indices 0 to 3. Press, drag,
// key and painting must each cope with it.
TEST(MenuCanvas, ASelectionThatNamesNoElementLeavesThePageAlone)
{
    CanvasFixture fx(3);
    const COVRectEx before = fx.frame(0)->getFrameRect();
    fx.canvas()->setSelectedIndex(7); // no frame 7 on a page of four
    ovtest::mousePress(fx.canvas(), fx.at(5, 5));
    // The press on the background has reset the selection, so the index is set again before the
    // drag and the key.
    fx.canvas()->setSelectedIndex(7);
    ovtest::mouseMove(fx.canvas(), fx.at(100, 100), true);
    // The canvas takes the key even though it deletes nothing.
    EXPECT_TRUE(ovtest::keyPress(fx.canvas(), Qt::Key_Delete));
    EXPECT_EQ(fx.frame(0)->getFrameRect().x, before.x);
    // The count of four includes the hidden frame, as there are only three titles.
    EXPECT_EQ(fx.page()->getFrame()->GetCount(), 4);
    EXPECT_FALSE(anyPixel(fx.render("menu-canvas-stale-selection"), kBlue));
}

// Delete takes away a frame position, not a title: the titles close up over the frames that
// remain, and the one left over moves to the next page.
TEST(MenuCanvas, DeleteRemovesTheFramePositionAndShiftsTheTitles)
{
    struct Case {
        const char* name;
        int titles;
        std::function<void(CanvasFixture&)> setUp;
        Qt::Key key;
        int selected;
        bool removes;
    };
    // With four frames a page, 4 titles fill one page, 5 leave a single visible frame on page 2,
    // and 128 make the 32 pages at which nothing may be added.
    const Case cases[] = {
        {"on the last page a new page takes the last title", 4, [](CanvasFixture&) {}, Qt::Key_Delete, 1, true},
        {"Backspace deletes as well", 4, [](CanvasFixture&) {}, Qt::Key_Backspace, 1, true},
        {"with 32 pages nothing happens", 128, [](CanvasFixture& fx) { fx.control->setCurrentPage(32); },
         Qt::Key_Delete, 0, false},
        {"a page with one visible frame ignores it", 5, [](CanvasFixture& fx) { fx.control->setCurrentPage(2); },
         Qt::Key_Delete, 0, false},
        {"another key is ignored", 4, [](CanvasFixture&) {}, Qt::Key_Left, 1, false},
        {"nothing selected", 4, [](CanvasFixture&) {}, Qt::Key_Delete, 1000, false},
        {"the page title selected", 4, [](CanvasFixture&) {}, Qt::Key_Delete, -1000, false},
        {"no titles on the disc", 0, [](CanvasFixture&) {}, Qt::Key_Delete, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasFixture fx(c.titles);
        c.setUp(fx);
        const int pages = fx.model->getMenuCount();
        const std::vector<QString> before = captions(fx.page());
        fx.canvas()->setSelectedIndex(c.selected);
        EXPECT_TRUE(ovtest::keyPress(fx.canvas(), c.key));
        // The key leaves the changed flag alone, also where a frame is removed.
        EXPECT_FALSE(fx.control->menuDataChanged());
        if (!c.removes) {
            EXPECT_EQ(fx.model->getMenuCount(), pages);
            EXPECT_EQ(captions(fx.page()), before);
            continue;
        }
        EXPECT_EQ(fx.canvas()->selectedIndex(), 1000);
        // Four titles with three positions left on page 1 need a second page for Title 3.
        ASSERT_EQ(fx.model->getMenuCount(), 2);
        EXPECT_EQ(fx.model->totalPage, 2);
        EXPECT_EQ(captions(fx.page(0)), (std::vector<QString>{"Title 0", "Title 1", "Title 2"}));
        EXPECT_EQ(fx.page(0)->getNuberOfFrame(), 3);
        COVMenuFrame* moved = fx.page(1)->frameAt(0);
        EXPECT_TRUE(moved->IsVisiable());
        EXPECT_STREQ(moved->getDescribe(), "Title 3");
        // The thumbnail index must move with the caption, or the frame would show another title's
        // picture.
        EXPECT_EQ(moved->getChapterThnumbnailIndex(), 3);
        for (int i = 1; i < fx.page(1)->getFrame()->GetCount(); ++i)
            EXPECT_FALSE(fx.page(1)->frameAt(i)->IsVisiable());
        // Navigation follows the page positions.
        EXPECT_TRUE(fx.page(0)->buttonAt(2)->IsVisible());
        EXPECT_TRUE(fx.page(1)->buttonAt(0)->IsVisible());
        EXPECT_TRUE(fx.control->addFrameActive());
        // The last frame keeps z-order 3 on a page of three frames and is still drawn,
        // on the canvas and in the full-size page.
        const COVRectEx last = fx.page(0)->frameAt(2)->getFrameRect();
        const QImage composed = fx.control->currentBackgound(1000);
        // QImage counts y from the top and the frame's rectangle from the bottom, hence the
        // subtraction. A point 3 inside the corner lies on the frame's own border, since its
        // thumbnail starts only at 10, 9.
        EXPECT_EQ(composed.pixel(int(last.x + 3), int(composed.height() - last.y - 3)), qRgb(230, 200, 80));
        fx.model->combinRealImageForTemplate(fx.page(0));
        const QImage full = fx.page(0)->getImage();
        // The full-size page may differ in size from the edit area, so the same point is scaled on
        // each axis.
        const double sx = full.width() / fx.model->getEditBgWidth(), sy = full.height() / fx.model->getEditBgHeight();
        EXPECT_EQ(full.pixel(int((last.x + 3) * sx), int(full.height() - (last.y + 3) * sy)), qRgb(230, 200, 80));
        fx.render("menu-canvas-after-delete");
    }
}

TEST(MenuCanvas, DeleteShowsOnlyTheFirstHiddenFrameFurtherOn)
{
    // Six titles: page 2 shows two frames and hides two; a third page hides all.
    CanvasFixture fx(6);
    // The copy brings page 2's two visible frames with it, so the loop hides all of them: not
    // visible, and z-order -1.
    auto* third = new COVMenuTemplate(*fx.page(1));
    for (int i = 0; i < third->getFrame()->GetCount(); ++i) {
        third->frameAt(i)->setVisiable(false);
        third->frameAt(i)->setSerialNumber(-1);
    }
    fx.model->customTemplateList()->AddObject(static_cast<COVMenuItem*>(third));
    fx.canvas()->setSelectedIndex(0);
    ovtest::keyPress(fx.canvas(), Qt::Key_Delete);

    // No page is added, because page 2 has a free position for the title pushed off page 1.
    EXPECT_EQ(fx.model->getMenuCount(), 3);
    EXPECT_EQ(captions(fx.page(0)), (std::vector<QString>{"Title 0", "Title 1", "Title 2"}));
    COVMenuTemplate* second = fx.page(1);
    EXPECT_TRUE(second->frameAt(2)->IsVisiable());
    // The newly shown frame gets z-order 2, on top of frames 0 and 1.
    EXPECT_EQ(second->frameAt(2)->getSerialNumber(), 2);
    EXPECT_FALSE(second->frameAt(3)->IsVisiable());
    // Page 1 now holds titles 0 to 2, so page 2 starts at 3: its frames 0, 1 and 2 show titles 3,
    // 4 and 5.
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(second->frameAt(i)->getDescribe(), ("Title " + std::to_string(3 + i)).c_str());
        EXPECT_EQ(second->frameAt(i)->getChapterThnumbnailIndex(), 3 + i);
    }
    for (int i = 0; i < fx.page(2)->getFrame()->GetCount(); ++i)
        EXPECT_FALSE(fx.page(2)->frameAt(i)->IsVisiable());
}

TEST(MenuCanvas, MarksAndFlicker)
{
    CanvasFixture fx;
    OVMenuWindowView* canvas = fx.canvas();
    const int h = canvas->height();
    // Blue corner strokes: 10 long, 3 wide, from the corners pushed 5 outwards.
    struct Mark {
        int selection;
        COVRectEx rect;
    };
    const Mark marks[] = {{1, canvas->frameViewRect(1)}, {-1002, canvas->buttonViewRect(1)}};
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.selection);
        canvas->setSelectedIndex(m.selection);
        const QImage image = fx.render(QStringLiteral("menu-canvas-marks-%1").arg(-m.selection));
        const COVRectEx r = m.rect;
        // View coordinates count y upwards, so bottom is the smaller value; blueAt turns it round
        // for the image.
        const double left = r.x - 5, right = r.x + r.w + 5, bottom = r.y - 5, top = r.y + r.h + 5;
        const auto blueAt = [&](double x, double y) {
            return ovtest::pixelAt(image, int(x), int(h - y)) == kBlue;
        };
        // The middle of each of the eight strokes.
        EXPECT_TRUE(blueAt(left + 5, bottom));
        EXPECT_TRUE(blueAt(left, bottom + 5));
        EXPECT_TRUE(blueAt(right - 5, bottom));
        EXPECT_TRUE(blueAt(right, bottom + 5));
        EXPECT_TRUE(blueAt(right - 5, top));
        EXPECT_TRUE(blueAt(right, top - 5));
        EXPECT_TRUE(blueAt(left + 5, top));
        EXPECT_TRUE(blueAt(left, top - 5));
        // Nothing beyond a stroke's end.
        EXPECT_FALSE(blueAt(left + 14, bottom));
        EXPECT_FALSE(blueAt(left, bottom + 14));
    }
    // A selected title gets no marks, unlike a frame or a button.
    canvas->setSelectedIndex(-1000);
    EXPECT_FALSE(anyPixel(fx.render("menu-canvas-title-selected"), kBlue));

    // The flicker strokes the last frame in red once.
    canvas->setSelectedIndex(1000);
    canvas->setIsFlicker(true);
    const COVRectEx last = canvas->frameViewRect(3);
    // Painting the canvas uses up the flicker flag, so this first picture shows the red stroke and
    // the next one must not.
    QImage image = fx.render("menu-canvas-flicker");
    EXPECT_FALSE(canvas->isFlicker());
    // The point is the middle of the last frame's lower edge, where the stroke runs.
    EXPECT_EQ(ovtest::pixelAt(image, int(last.x + last.w / 2), int(h - last.y)), 0xFFFF0000u);
    image = ovtest::renderWidget(canvas);
    EXPECT_NE(ovtest::pixelAt(image, int(last.x + last.w / 2), int(h - last.y)), 0xFFFF0000u);
}

} // namespace

namespace {

// CanvasFixture always writes a template library, so this test builds its designer by hand and
// resets the process-wide state at both ends.
TEST(MenuCanvas, WithoutPagesTheCanvasIsBlackAndInert)
{
    // No template library: the designer has no page to show.
    OVMenuDesignerState::resetForTests();
    ScopedResources resources;
    FakeVideoInfo info(3);
    auto model = PallenorModel::init();
    model->setVideoInfo(&info);
    RecordingControl control(model);
    ASSERT_EQ(model->getMenuCount(), 0);
    OVMenuWindowView* canvas = control.dvdMenuWindowView();
    // An index that would name a frame, so that the events below meet a selection without a page,
    // not just an empty selection.
    canvas->setSelectedIndex(0);
    const QPointF middle(canvas->width() / 2.0, canvas->height() / 2.0);
    ovtest::mousePress(canvas, middle);
    ovtest::doubleClick(canvas, middle);
    // The first move is a drag and the second a hover, so both ways through the mouse handling run
    // without a page.
    ovtest::mouseMove(canvas, middle + QPointF(20, 20), true);
    ovtest::mouseMove(canvas, middle);
    ovtest::keyPress(canvas, Qt::Key_Delete);
    const QImage image = ovtest::renderWidget(canvas);
    ovtest::saveRendering(image, "menu-canvas-without-pages");
    EXPECT_EQ(ovtest::pixelAt(image, int(middle.x()), int(middle.y())), 0xFF000000u);
    // No event may reach the library list either, not even the press, which on a page's background
    // shows the backgrounds.
    EXPECT_TRUE(control.calls.empty());
    OVMenuDesignerState::resetForTests();
}

} // namespace
