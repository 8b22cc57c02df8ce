// The thumbnail chooser with the real image lists, the real model over a
// small library and the application's thumbnail service.
#include "CLVColorSlide.h"
#include "CLVSlideshowManager.h"
#include "LVThumbnailService.h"
#include "LVThumbnailSetControl.h"
#include "OVUITestSupport.h"
#include "SlideshowFixture.h"

#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <cstring>

using namespace modeltest;

namespace {

// The centre of item i in the list's Qt coordinates.
QPointF itemCentre(OVImageListView* list, int64_t i)
{
    // The item rectangle counts y upwards from the bottom edge, while Qt counts down from the top.
    // In a list 340 high, an item at y 250 with height 90 has its centre at 295 from below, which
    // is 45 from the top.
    const COVRectEx r = list->getItemRect(i);
    return QPointF(r.x + r.w / 2, list->height() - (r.y + r.h / 2));
}

// Everything one chooser needs, with told counting how often the target was notified. The members
// are declared in order of dependence: the library first, then the project that points to it, and
// the chooser after both.
struct Chooser {
    SlideshowFixture fx;
    CLVSlideshowManager project;
    QWidget owner;
    std::unique_ptr<LVThumbnailSetControl> chooser;
    QObject target;
    int told = 0;

    Chooser()
    {
        project.setResourceLibrary(&fx.library);
        owner.resize(800, 600);
        owner.show();
        chooser = std::make_unique<LVThumbnailSetControl>(&project);
        chooser->setTarget(&target);
        chooser->setAction([this](QObject*) { ++told; });
    }
    ~Chooser()
    {
        // The chooser goes before the slideshows it reads are cleared, and they are cleared while
        // the library they point to still exists.
        chooser.reset();
        project.clearSlideshow();
    }
    CLVSlideshow* addShow(const char* name)
    {
        auto* show = new CLVSlideshow;
        show->setName(name);
        show->setRcLibrar(&fx.library);
        project.addSlideshow(show);
        return show;
    }
    // Pictures "a" (red) and "b" (blue), and a show of a then b.
    CLVSlideshow* addShowOfRedAndBlue(const char* name)
    {
        fx.addPicture("a", Qt::red);
        fx.addPicture("b", Qt::blue);
        CLVSlideshow* show = addShow(name);
        show->addSlide(fx.pictureSlide("a", 1000), LV_TRACK_VIDEO);
        show->addSlide(fx.pictureSlide("b", 1000), LV_TRACK_VIDEO);
        return show;
    }
    // Returns the slide because the cases compare pointers: two colour slides have the same id.
    CLVColorSlide* colourSlide(CLVSlideshow* show, QColor c)
    {
        auto* slide = new CLVColorSlide;
        slide->setKeepTime(LVTime(1000));
        slide->setColorComponents(c.redF(), c.greenF(), c.blueF(), 1.0);
        show->addSlide(slide, LV_TRACK_VIDEO);
        return slide;
    }
    void open()
    {
        // showWindow returns while the sheet is still up, so the events are processed here before
        // a case starts to click.
        chooser->showWindow(&owner);
        ovtest::processEvents();
        chooser->slideList()->setNeedsDisplay(true);
        chooser->slideshowList()->setNeedsDisplay(true);
    }
    // A real mouse click on the list, so the way from the widget to the delegate is exercised too.
    void choose(int64_t i) { ovtest::click(chooser->slideList(), itemCentre(chooser->slideList(), i)); }
    // Asks the delegate directly; no answer counts as not marked.
    bool marked(int64_t i) { return chooser->OVILV_Delegate_IsSelectItem(i, chooser->slideList()).value_or(false); }
};

} // namespace

TEST(ThumbnailChooser, AChosenSlideStaysTheThumbnailWhenSlidesMove)
{
    Chooser c;
    CLVSlideshow* show = c.addShow("Trip");
    const char* ids[] = {"a", "b", "c", "d", "e"};
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    for (int i = 0; i < 5; ++i) {
        c.fx.addPicture(ids[i], colours[i]);
        show->addSlide(c.fx.pictureSlide(ids[i], 1000), LV_TRACK_VIDEO);
    }
    c.project.setSelect(0);
    c.open();
    EXPECT_EQ(c.chooser->OVILV_DataSource_SourceCount(c.chooser->slideList()), 5);
    // Item 2 of a to e is "c".
    c.choose(2);
    EXPECT_STREQ(show->getThumbnailID(), "c");
    EXPECT_TRUE(show->getThumbnailIsFixity());
    EXPECT_TRUE(c.project.getNeedSave());
    EXPECT_TRUE(c.marked(2));
    EXPECT_FALSE(c.marked(0));
    // The order becomes e, a, b, c, d, so position 2 now holds "b". The thumbnail has to follow
    // the picture and not the position.
    show->moveSlideToIndex(4, 0, LV_TRACK_VIDEO);
    EXPECT_STREQ(show->getThumbnailID(), "c");

    // The saved rendering should show the decoded pictures; processing the events afterwards
    // delivers the redraws they ask for.
    LVThumbnailService::shared().waitForIdle();
    ovtest::processEvents();
    ovtest::saveRendering(ovtest::renderWidget(c.chooser->window()), "ThumbnailChooser");
    c.chooser->clickOk(nullptr);
    EXPECT_EQ(c.told, 1);
}

TEST(ThumbnailChooser, AnEmptyTrackOffersTheEmptyPicture)
{
    Chooser c;
    c.fx.addBlack();
    c.fx.addPicture("a", Qt::red);
    CLVSlideshow* show = c.addShow("Empty");
    // A thumbnail fixed on a slide that has gone.
    show->setThumbnailID("a");
    show->setThumbnailIsFixity(true);
    c.project.setSelect(0);
    c.open();
    // There is no slide, yet one row: the one that stands for the empty picture.
    EXPECT_EQ(c.chooser->OVILV_DataSource_SourceCount(c.chooser->slideList()), 1);
    // The fixed flag still set above keeps the row unmarked, even though it is the sole row.
    EXPECT_FALSE(c.marked(0));
    c.choose(0);
    EXPECT_STREQ(show->getThumbnailID(), LV_BLACK_ID);
    EXPECT_FALSE(show->getThumbnailIsFixity());
    EXPECT_TRUE(c.marked(0));
    EXPECT_TRUE(c.project.getNeedSave());
    // Choosing it again changes nothing and marks nothing.
    c.project.setNeedSave(false);
    c.choose(0);
    EXPECT_FALSE(c.project.getNeedSave());
}

TEST(ThumbnailChooser, MarksTheChosenColourSlideAndEverySlideOfAChosenPicture)
{
    Chooser c;
    c.fx.addPicture("p", Qt::red);
    CLVSlideshow* show = c.addShow("Mixed");
    c.colourSlide(show, Qt::green);
    c.colourSlide(show, Qt::blue);
    show->addSlide(c.fx.pictureSlide("p", 1000), LV_TRACK_VIDEO);
    show->addSlide(c.fx.pictureSlide("p", 1000), LV_TRACK_VIDEO);
    c.project.setSelect(0);
    c.open();
    // Slide 1 is the blue one. Green has the same id and must stay unmarked, which shows that
    // colour slides are compared by identity.
    c.choose(1);
    EXPECT_STREQ(show->getThumbnailID(), LV_COLOR_RESOURCE_ID);
    EXPECT_EQ((std::vector<bool>{c.marked(0), c.marked(1), c.marked(2), c.marked(3)}),
              (std::vector<bool>{false, true, false, false}));
    // Slides 2 and 3 both use "p", and pictures are compared by id, so choosing one marks both.
    c.choose(3);
    EXPECT_EQ((std::vector<bool>{c.marked(0), c.marked(1), c.marked(2), c.marked(3)}),
              (std::vector<bool>{false, false, true, true}));
}

TEST(ThumbnailChooser, ADoubleClickEndsTheSheetOnceAndCancelTellsNobody)
{
    // Either list can end the sheet: 0 stands for the slideshow list, 1 for the slide list.
    for (int listIndex : {0, 1}) {
        Chooser c;
        c.addShowOfRedAndBlue("One");
        c.addShow("Two")->addSlide(c.fx.pictureSlide("b", 1000), LV_TRACK_VIDEO);
        c.project.setSelect(0);
        c.open();
        OVImageListView* list = listIndex == 0 ? c.chooser->slideshowList() : c.chooser->slideList();
        ovtest::doubleClick(list, itemCentre(list, 0));
        ovtest::processEvents();
        EXPECT_EQ(c.told, 1) << listIndex;
        EXPECT_FALSE(c.chooser->window()->isVisible());
        EXPECT_TRUE(c.chooser->isClose());
        // Once closed, the delegate must refuse with false; value_or(true) makes a missing answer
        // fail as well.
        EXPECT_FALSE(c.chooser->OVILV_Delegate_SingleSelectItem(1, c.chooser->slideList()).value_or(true));
        // OK after the double click finds the chooser closed and returns early, so the count stays
        // at 1.
        c.chooser->clickOk(nullptr);
        EXPECT_EQ(c.told, 1);
    }
}

// Only OK keeps the choices: every other end puts each slideshow's thumbnail
// back as the sheet found it (the picture, whether it is fixed and which
// colour slide it is), so the owner's view and the project agree.
TEST(ThumbnailChooser, OnlyOkKeepsTheChoices)
{
    // Each case names an ending, carries it out through the widgets and says whether the choices
    // should survive it.
    const struct {
        const char* end;
        std::function<void(LVThumbnailSetControl&)> close;
        bool kept;
    } cases[] = {
        {"OK", [](LVThumbnailSetControl& t) { t.okButton()->click(); }, true},
        {"Cancel", [](LVThumbnailSetControl& t) { t.cancelButton()->click(); }, false},
        {"Escape", [](LVThumbnailSetControl& t) { ovtest::keyPress(t.slideList(), Qt::Key_Escape); }, false},
        {"the window closed", [](LVThumbnailSetControl& t) { t.window()->close(); }, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.end);
        Chooser c;
        // "One" starts on its automatic thumbnail, the first picture "a", not fixed. A restore has
        // to bring back both facts.
        CLVSlideshow* one = c.addShowOfRedAndBlue("One");
        CLVSlideshow* two = c.addShow("Two");
        CLVColorSlide* green = c.colourSlide(two, Qt::green);
        CLVColorSlide* blue = c.colourSlide(two, Qt::blue);
        // "Two" starts fixed on blue. As green has the same id, restoring by id alone would not
        // bring blue back.
        two->setThumbnailForColorSlide(blue);
        two->setThumbnailIsFixity(true);
        c.project.setSelect(0);
        c.open();
        c.choose(1);
        // Moves the right list to "Two", so that one sheet holds changes to two slideshows and the
        // restore has to cover both.
        c.chooser->OVILV_Delegate_SingleSelectItem(1, c.chooser->slideshowList());
        c.chooser->slideList()->setNeedsDisplay(true);
        c.choose(0);
        // Makes sure the choice really took effect; otherwise finding blue after Cancel would
        // prove nothing.
        ASSERT_EQ(two->getThumbnailColorSlide(), green);
        k.close(*c.chooser);
        ovtest::processEvents();
        EXPECT_FALSE(c.chooser->window()->isVisible());
        EXPECT_TRUE(c.chooser->isClose());
        EXPECT_EQ(c.told, k.kept ? 1 : 0);
        EXPECT_STREQ(one->getThumbnailID(), k.kept ? "b" : "a");
        EXPECT_EQ(one->getThumbnailIsFixity(), k.kept);
        EXPECT_STREQ(two->getThumbnailID(), LV_COLOR_RESOURCE_ID);
        EXPECT_EQ(two->getThumbnailColorSlide(), k.kept ? green : blue);
        // True either way: the chosen green was fixed by the click, and the restored blue was
        // fixed before the sheet opened.
        EXPECT_TRUE(two->getThumbnailIsFixity());
    }
}

TEST(ThumbnailChooser, AProjectWithoutSlideshowsListsNothing)
{
    Chooser c;
    c.open();
    EXPECT_EQ(c.chooser->OVILV_DataSource_SourceCount(c.chooser->slideshowList()), 0);
    // Zero, not the single row of an empty track, because no slideshow is chosen at all.
    EXPECT_EQ(c.chooser->OVILV_DataSource_SourceCount(c.chooser->slideList()), 0);
    EXPECT_FALSE(c.marked(0));
    c.chooser->clickCancel(nullptr);
}

TEST(ThumbnailChooser, PicturesComeFromTheServiceAndPaintingNeverDecodes)
{
    // Atomic because the observer runs on the service's worker while this thread reads the
    // results.
    std::atomic<int> decodesOnMain{0};
    std::atomic<int> decodes{0};
    // The worker's decode waits until the first answer is taken, so that
    // answer is the placeholder however fast the machine is.
    std::atomic<bool> released{false};
    QThread* main = QThread::currentThread();
    LVThumbnailService::setDecodeObserver([&](const std::string&) {
        ++decodes;
        // A decode on this thread is counted and let through at once: waiting here would block the
        // thread that has to set released.
        if (QThread::currentThread() == main) {
            ++decodesOnMain;
            return;
        }
        // The wait is bounded at 5000 steps of 1 ms, about five seconds, so a failed assumption
        // ends the case instead of hanging it.
        for (int i = 0; i < 5000 && !released.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Pictures left in memory by earlier cases could otherwise answer the first request.
    LVThumbnailService::shared().clearMemory();
    Chooser c;
    // A size no other test uses, so the disk cache has nothing yet.
    c.fx.addPicture("fresh", QColor(12, 34, 56), 97, 61);
    CLVSlideshow* show = c.addShow("One");
    show->addSlide(c.fx.pictureSlide("fresh", 1000), LV_TRACK_VIDEO);
    c.project.setSelect(0);
    c.open();
    const QImage first = c.chooser->OVILV_DataSource_SourceImageAtIndex(0, c.chooser->slideList());
    EXPECT_TRUE(LVThumbnailService::shared().isPlaceholder(first));
    // Paints both lists while the worker is held back, so a decode done by painting would show up
    // in decodesOnMain.
    ovtest::renderWidget(c.chooser->window());
    // This has to precede waitForIdle, which would otherwise sit out the worker's full wait.
    released = true;
    LVThumbnailService::shared().waitForIdle();
    ovtest::processEvents();
    const QImage later = c.chooser->OVILV_DataSource_SourceImageAtIndex(0, c.chooser->slideList());
    EXPECT_FALSE(LVThumbnailService::shared().isPlaceholder(later));
    // The centre pixel shows that the later image is the requested picture and not just something
    // other than a placeholder.
    EXPECT_EQ(QColor(later.pixel(later.width() / 2, later.height() / 2)), QColor(12, 34, 56));
    EXPECT_EQ(decodesOnMain.load(), 0);
    // The observer captures local variables by reference, so it is removed before they go out of
    // scope.
    LVThumbnailService::setDecodeObserver({});
    c.chooser->clickCancel(nullptr);
}

// The arrows move the choice through the picture grid as clicks do; a key
// that would leave the grid keeps the choice and is still taken (the list's
// scroll view would scroll instead).
TEST(ThumbnailChooser, TheArrowsMoveTheChoiceAndStopAtTheGridsEdges)
{
    Chooser c;
    CLVSlideshow* show = c.addShow("Trip");
    const char* ids[] = {"a", "b", "c", "d", "e"};
    for (const char* id : ids) {
        c.fx.addPicture(id, Qt::gray);
        show->addSlide(c.fx.pictureSlide(id, 1000), LV_TRACK_VIDEO);
    }
    c.project.setSelect(0);
    c.open();
    OVImageListView* list = c.chooser->slideList();
    // The number of pictures in one row, which is also how far Up and Down move the choice.
    const int64_t n = list->getOneUnitItemCount();
    ASSERT_GE(n, 2);
    ASSERT_LT(n, 5) << "the test wants a second row";
    // Nothing has been chosen yet: the automatic thumbnail is the first picture, and the mark
    // follows from that.
    ASSERT_TRUE(c.marked(0));
    // With three to a row, Down goes from 1 to 4, the second Down would reach 7 of 5 and stays, Up
    // returns to 1 and Right goes to 2. Left and Up at 0 stay as well.
    const struct {
        Qt::Key key;
        int64_t chosen;
    } steps[] = {
        {Qt::Key_Left, 0}, {Qt::Key_Up, 0}, {Qt::Key_Right, 1}, {Qt::Key_Down, 1 + n},
        {Qt::Key_Down, 1 + n}, {Qt::Key_Up, 1}, {Qt::Key_Right, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << int(step.key));
        EXPECT_TRUE(ovtest::keyPress(list, step.key)) << "the key went on to the scroll view";
        EXPECT_TRUE(c.marked(step.chosen));
        // The five ids differ, so the thumbnail's id confirms the position that the mark shows.
        EXPECT_STREQ(show->getThumbnailID(), ids[step.chosen]);
    }
    EXPECT_TRUE(show->getThumbnailIsFixity());
    // Cancel puts the first picture back, and a closed chooser changes nothing.
    c.chooser->clickCancel(nullptr);
    ovtest::processEvents();
    // The list still gets the key, but the delegate refuses it because the chooser is closed.
    ovtest::keyPress(list, Qt::Key_Right);
    EXPECT_STREQ(show->getThumbnailID(), "a");
    EXPECT_FALSE(show->getThumbnailIsFixity());
}
