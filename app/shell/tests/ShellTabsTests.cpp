// The main window controller's side of the slideshow tabs, with fakes for
// the panes and the DVD wizard and the real model.
#include "ShellFakes.h"
#include "ProgramRun.h"
#include "ShellProjectFixture.h"
#include "TestSupport.h"

#include "CLVMusicSlide.h"
#include "LVImageViewForControl.h"
#include "LVThumbnailService.h"
#include "LVThumbnailSetControl.h"
#include "ModelTestSupport.h"
#include "OVTabLabelItem.h"
#include "OVTablabelItemControl.h"

#include "CLVPictrueRcContext.h"
#include "CLVPictrueSlide.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QThread>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <algorithm>

using namespace shelltest;

namespace {

// A started controller whose project holds the named empty slideshows.
struct WithShows : Started {
    // Order matters here: the model is filled first, the DVD creator is waited for, the strip is
    // rebuilt from the model, and only then are the save flag and call log reset. What a test
    // finds in either therefore comes from its own actions.
    explicit WithShows(const std::vector<std::string>& names)
    {
        CLVSlideshowManager* p = control->getSlideshowManager();
        for (const std::string& n : names) {
            // The raw pointer is handed to the manager and is not deleted by the fixture.
            auto* s = new CLVSlideshow;
            s->setName(n.c_str());
            p->addSlideshow(s);
        }
        control->waitForDVDCreator();
        control->reloadTabControl();
        p->setNeedSave(false);
        // Taking the log also empties it, so each take returns just the calls made since the
        // previous one.
        factory.log.take();
    }
    CLVSlideshowManager* project() { return control->getSlideshowManager(); }
    OVTabLabelControl* strip() { return control->tabStrip(); }
};

// The warning sheet open on the main window, if any.
void answer(QMessageBox* box, const QString& button)
{
    // Buttons are matched by their visible text, so the caller passes the exact label, such as
    // "OK".
    for (QAbstractButton* b : box->buttons())
        if (b->text() == button) {
            b->click();
            ovtest::processEvents();
            // Returns straight after the click, so neither the box nor its buttons are touched
            // once the click has been handled.
            return;
        }
    // This failure does not stop the test; the caller's later checks still run.
    ADD_FAILURE() << "no button " << button.toStdString();
}

// Compares whole entries, arguments included: "dvd.deleteZORObject 1" does not match an entry
// ending in 10.
bool contains(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

} // namespace

TEST(ShellTabs, DefaultNamesTakeTheFirstFreeNumber)
{
    {
        // Numbers 1 and 3 are taken, so the gap at 2 is filled rather than counting on to 4.
        WithShows s({"MySlideshow1", "MySlideshow3"});
        EXPECT_EQ(s.control->createSlideshowName(), "MySlideshow2");
    }
    {
        WithShows s({"Holiday"});
        // A name outside the numbered pattern uses up no number, so counting starts at 1.
        EXPECT_EQ(s.control->createSlideshowName(), "MySlideshow1");
        s.control->clickAddSlideshow(nullptr);
        ASSERT_EQ(s.project()->getCount(), 2);
        EXPECT_STREQ(s.project()->getSlideshowByIndex(1)->getName(), "MySlideshow1");
        EXPECT_EQ(s.strip()->itemAt(1)->itemView()->itemName(), "MySlideshow1");
        // The new slideshow is appended at index 1 and becomes the selected one at once.
        EXPECT_EQ(s.project()->getSelect(), 1);
        EXPECT_TRUE(s.project()->getNeedSave());
        EXPECT_TRUE(contains(s.factory.log.take(), "dvd.addZORObject 1"));
    }
}

TEST(ShellTabs, RenamesAreCheckedAgainstTheProject)
{
    // The two ways of measuring length differ for this character, which shows which one the limit
    // uses. 84 of them make 252 UTF-8 bytes and are accepted; 85 make 255 and are refused, though
    // that is just 85 UTF-16 units.
    const std::string kanji = "\xE6\xBC\xA2"; // 3 bytes, 1 UTF-16 unit
    std::string k84, k85;
    for (int i = 0; i < 84; ++i)
        k84 += kanji;
    k85 = k84 + kanji;
    struct Case {
        const char* what;
        QString name;
        bool accepted;
        const char* sheet; // nullptr: none
    };
    // Three outcomes are covered: accepted, refused with a sheet, and refused silently for an
    // empty or unchanged name. "BETA" beside "Beta" is accepted because names are compared with
    // regard to case. The longest accepted name is 254 bytes.
    const Case cases[] = {
        {"other's name", "Beta", false, "Another slideshow already has this name."},
        {"other case", "BETA", true, nullptr},
        {"254 ASCII", QString(254, 'x'), true, nullptr},
        {"255 ASCII", QString(255, 'x'), false, "The slideshow name is too long."},
        {"empty", "", false, nullptr},
        {"unchanged", "Alpha", false, nullptr},
        {"84 kanji", QString::fromStdString(k84), true, nullptr},
        {"85 kanji", QString::fromStdString(k85), false, "The slideshow name is too long."},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh project, so an accepted rename cannot affect the next case.
        WithShows s({"Alpha", "Beta"});
        // The tab is named by a one-based number in a string: "1" is the model's index 0. An empty
        // optional counts as a refusal in the check below.
        const std::optional<bool> answer = s.control->OVTablabelControlEdited(s.strip(), "1", c.name);
        ovtest::processEvents();
        EXPECT_EQ(answer.value_or(false), c.accepted) << c.what;
        QMessageBox* box = openSheet();
        if (c.sheet) {
            ASSERT_NE(box, nullptr) << c.what;
            EXPECT_EQ(box->text(), c.sheet) << c.what;
            // The sheet is closed and its events run before the window goes away at the end of
            // this pass.
            box->close();
            ovtest::processEvents();
        } else {
            EXPECT_EQ(box, nullptr) << c.what;
        }
        const std::vector<std::string> calls = s.factory.log.take();
        if (c.accepted) {
            EXPECT_EQ(QString::fromUtf8(s.project()->getSlideshowByIndex(0)->getName()), c.name) << c.what;
            // The DVD side is told the new name followed by the zero-based index, for example
            // "dvd.updateZORTitle BETA 0".
            EXPECT_TRUE(contains(calls, "dvd.updateZORTitle " + c.name.toStdString() + " 0")) << c.what;
            EXPECT_TRUE(s.project()->getNeedSave()) << c.what;
        } else {
            // A refusal must leave both the old name and the save flag as they were.
            EXPECT_STREQ(s.project()->getSlideshowByIndex(0)->getName(), "Alpha") << c.what;
            EXPECT_FALSE(s.project()->getNeedSave()) << c.what;
        }
    }
}

TEST(ShellTabs, DeletionAsksForSlideshowsWithContent)
{
    // Empty: goes without a question.
    {
        WithShows s({"A", "B", "C"});
        // The strip counts from 1 and the model from 0, so deleting tab 2 removes B at index 1,
        // and C then moves down into that index.
        s.strip()->deleteChildTablabelItemByIndex(2);
        EXPECT_EQ(openSheet(), nullptr);
        ASSERT_EQ(s.project()->getCount(), 2);
        EXPECT_STREQ(s.project()->getSlideshowByIndex(1)->getName(), "C");
        EXPECT_TRUE(contains(s.factory.log.take(), "dvd.deleteZORObject 1"));
        EXPECT_TRUE(s.project()->getNeedSave());
    }
    // Music only: OK deletes, Cancel keeps.
    for (const char* button : {"OK", "Cancel"}) {
        WithShows s({"A", "B"});
        auto* music = new CLVMusicSlide;
        music->setKeepTime(LVTime(1000));
        // A single slide on the audio track, with nothing on the video track, is already enough
        // content to bring up the question.
        s.project()->getSlideshowByIndex(1)->addSlide(music, LV_TRACK_AUDIO);
        s.strip()->deleteChildTablabelItemByIndex(2);
        QMessageBox* box = openSheet();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "This slideshow has slides or music. Delete it anyway?");
        // Nothing is removed while the sheet is open; the deletion waits for the answer.
        EXPECT_EQ(s.project()->getCount(), 2);
        answer(box, button);
        // Wrapping the label in a std::string compares the text; two plain char pointers would
        // compare addresses.
        const bool ok = std::string(button) == "OK";
        EXPECT_EQ(s.project()->getCount(), ok ? 1 : 2) << button;
        EXPECT_EQ(s.strip()->getTabItemCount(), ok ? 1 : 2) << button;
        // Model, strip, DVD side and save flag must all agree: after Cancel none of them has
        // changed.
        EXPECT_EQ(contains(s.factory.log.take(), "dvd.deleteZORObject 1"), ok) << button;
        EXPECT_EQ(s.project()->getNeedSave(), ok) << button;
    }
    // The only slideshow stays.
    {
        WithShows s({"Only"});
        // The show is empty, so this sheet comes from its being the last one and not from the
        // content check.
        s.strip()->deleteChildTablabelItemByIndex(1);
        QMessageBox* box = openSheet();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "A project needs at least one slideshow; the last one cannot be deleted.");
        box->close();
        ovtest::processEvents();
        EXPECT_EQ(s.project()->getCount(), 1);
    }
}

TEST(ShellTabs, SelectingFollowsTheOrderOfCalls)
{
    WithShows s({"A", "B", "C"});
    // Only the address of this object matters: it is compared below with the target the preview
    // received.
    QObject timeline;
    s.factory.editor->timeline = &timeline;
    // Tab 3 is the model's index 2.
    s.strip()->setSelect(3);
    const std::vector<std::string> expected = {
        "editor.updateShow", "explorer.clearSelect", "editor.clearSelect",
        "preview.setDecode", "preview.setTarget", "preview.setAction",
    };
    // The whole list is compared, so an extra, missing or reordered call fails the test.
    EXPECT_EQ(s.factory.log.take(), expected);
    EXPECT_EQ(s.project()->getSelect(), 2);
    // The cast gives both sides the same interface type, so that the same base address is
    // compared.
    EXPECT_EQ(s.factory.preview->getDecode(), static_cast<IOVDecoderInterface*>(s.project()->getSlideshowByIndex(2)));
    EXPECT_EQ(s.factory.preview->getTarget(), &timeline);
    // A tab without a slideshow is refused.
    EXPECT_FALSE(s.control->OVTablabelControlSelecting(s.strip(), "4").value_or(true));
    // With three tabs the valid numbers are "1" to "3", so "4" and "0" lie just outside each end.
    // A missing answer is read as true and fails the check, so the refusal has to be explicit.
    EXPECT_FALSE(s.control->OVTablabelControlSelecting(s.strip(), "0").value_or(true));
}

TEST(ShellTabs, RebuildFillsTheStripFromTheProject)
{
    {
        WithShows s({});
        EXPECT_EQ(s.strip()->getTabItemCount(), 0);
        // An empty project has no selection, which the model reports as -1.
        EXPECT_EQ(s.project()->getSelect(), -1);
    }
    {
        WithShows s({"One", "Two", "Three"});
        ASSERT_EQ(s.strip()->getTabItemCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.strip()->itemAt(i)->itemView()->itemName(), QString::fromUtf8(s.project()->getSlideshowByIndex(i)->getName()));
        EXPECT_TRUE(s.strip()->itemAt(0)->itemView()->isHighLight());
        EXPECT_EQ(s.project()->getSelect(), 0);
        // Selection is moved to the last tab first; otherwise the checks for index 0 after the
        // reload would hold even if the reload never reset it.
        s.strip()->setSelect(3);
        // Drops the calls made by the selection above, which would otherwise be added to the
        // counts below.
        s.factory.log.take();
        s.control->reloadTabControl();
        // The editors and the preview are loaded once, with the first show,
        // not with every tab as it is added.
        const std::vector<std::string> calls = s.factory.log.take();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("preview.setDecode")), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("editor.updateShow")), 1);
        EXPECT_EQ(s.factory.preview->getDecode(), static_cast<IOVDecoderInterface*>(s.project()->getSlideshowByIndex(0)));
        EXPECT_EQ(s.project()->getSelect(), 0);
        EXPECT_TRUE(s.strip()->itemAt(0)->itemView()->isHighLight());
        for (int i = 1; i < 3; ++i)
            EXPECT_FALSE(s.strip()->itemAt(i)->itemView()->isHighLight()) << i;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: a rebuild sends nothing to the DVD side.
        for (const std::string& call : calls)
            EXPECT_NE(call.rfind("dvd.", 0), 0u) << call;
        // Rebuilding the view is not an edit, so the project must not ask to be saved.
        EXPECT_FALSE(s.project()->getNeedSave());
    }
}

TEST(ShellTabs, DeletingTheShownSlideshowUnloadsThePreview)
{
    WithShows s({"A", "B", "C"});
    s.strip()->setSelect(2);
    // The preview shows B while tab 1 is highlighted elsewhere (a refused
    // move can leave them apart): deleting B must not leave it loaded.
    s.factory.preview->setDecode(s.project()->getSlideshowByIndex(1));
    s.strip()->setSelect(1);
    // Selecting tab 1 loads A into the preview, so B has to be put back by hand to set the two
    // apart.
    s.factory.preview->setDecode(s.project()->getSlideshowByIndex(1));
    // Emptied here so that the clearDecode found below can only come from the deletion.
    s.factory.log.take();
    s.strip()->deleteChildTablabelItemByIndex(2);
    EXPECT_TRUE(contains(s.factory.log.take(), "preview.clearDecode"));
    EXPECT_EQ(s.factory.preview->getDecode(), nullptr);
}

TEST(ShellTabs, ColourThumbnailsOnTheTabs)
{
    const std::string path = zido::test::makeTempFolder("tabs") + "/colours.lvk";
    ASSERT_TRUE(writeColourProject(path, 3));
    Started s({QString::fromStdString(path)});
    OVTabLabelControl* strip = s.control->tabStrip();
    ASSERT_EQ(strip->getTabItemCount(), 3);
    // The thumbnails are made in the background: first the service is allowed to finish, then
    // events are run so the pictures can reach the tabs.
    LVThumbnailService::shared().waitForIdle();
    ovtest::processEvents();
    for (int i = 0; i < 3; ++i) {
        const QImage picture = strip->itemAt(i)->thumbImageView()->image();
        ASSERT_FALSE(picture.isNull()) << i;
        // The centre pixel is sampled, which keeps the check away from the picture's edges.
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2).rgb(), colourOf(i).rgb()) << i;
    }
}

// The chooser lists every slideshow: OK puts each chosen thumbnail on its
// own tab, not only on the selected slideshow's.
TEST(ShellTabs, TheChoosersOkShowsEveryChosenThumbnailOnItsTab)
{
    const std::string path = zido::test::makeTempFolder("tabs") + "/chosen.lvk";
    ASSERT_TRUE(writeColourProject(path, 3));
    Started s({QString::fromStdString(path)});
    CLVSlideshow* second = s.control->getSlideshowManager()->getSlideshowByIndex(1);
    auto* added = new CLVColorSlide;
    added->setKeepTime(LVTime(2000));
    // Colour 5 is outside the 0 to 2 range used by the three shows, so the new slide can be told
    // from the file's own.
    const QColor colour = colourOf(5);
    added->setColorComponents(colour.redF(), colour.greenF(), colour.blueF(), 1.0);
    second->addSlide(added, LV_TRACK_VIDEO);
    // Keeps the first show selected, so the tab checked at the end belongs to a show that is not.
    s.control->getSlideshowManager()->setSelect(0);
    s.control->makeThumbnailChooser();
    LVThumbnailSetControl* chooser = s.control->thumbnailChooser();
    ASSERT_NE(chooser, nullptr);
    // The real sheet, not the factory's stand-in for it.
    chooser->LVThumbnailSetControl::showWindow(s.control->m_wndMainWindow());
    ovtest::processEvents();
    // The slideshow is picked before the slide because the slide list belongs to the chosen show.
    // Row 1 is the second show, and row 1 of its slides is the one added above, after the slide
    // from the file.
    chooser->OVILV_Delegate_SingleSelectItem(1, chooser->slideshowList());
    chooser->OVILV_Delegate_SingleSelectItem(1, chooser->slideList());
    // The choice is already in the model before OK is clicked; what the click must still do is
    // bring it to the tab.
    ASSERT_EQ(second->getThumbnailColorSlide(), added);
    chooser->okButton()->click();
    LVThumbnailService::shared().waitForIdle();
    ovtest::processEvents();
    const QImage picture = s.control->tabStrip()->itemAt(1)->thumbImageView()->image();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2).rgb(), colour.rgb());
}

TEST(ShellTabs, PictureThumbnailsComeFromTheServiceOffTheMainThread)
{
    // Atomics, because the observer may run on a worker thread while the test reads these values.
    std::atomic<int> decodes{0};
    std::atomic<bool> onMainThread{false};
    const std::thread::id mainThread = std::this_thread::get_id();
    LVThumbnailService::setDecodeObserver([&](const std::string&) {
        ++decodes;
        // The flag is never set back to false, so one decode on the main thread is enough to fail
        // the test.
        if (std::this_thread::get_id() == mainThread)
            onMainThread = true;
    });
    WithShows s({"Photos"});
    const std::string folder = zido::test::makeTempFolder("tabpics");
    const std::string file = modeltest::writePicture(folder, "green.png", 300, 200, QColor(20, 200, 40));
    auto* r = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
    r->setID("tab-green");
    r->setCategoryID("test");
    auto* c = new CLVPictrueRcContext;
    c->setPath(file.c_str());
    c->setName("green");
    r->setContext(c);
    s.control->getRcLibrary()->addResource(r);
    auto* slide = new CLVPictrueSlide;
    // The slide carries no path of its own; it shares its ID with the library resource above,
    // which holds the file.
    slide->setID("tab-green");
    slide->setKeepTime(LVTime(2000));
    s.project()->getSlideshowByIndex(0)->addSlide(slide, LV_TRACK_VIDEO);

    s.control->setSlideShowThumbnail(0);
    LVImageViewForControl* view = s.strip()->itemAt(0)->thumbImageView();
    EXPECT_TRUE(LVThumbnailService::shared().isPlaceholder(view->image()));
    LVThumbnailService::shared().waitForIdle();
    ovtest::processEvents();
    const QImage picture = view->image();
    ASSERT_FALSE(picture.isNull());
    EXPECT_FALSE(LVThumbnailService::shared().isPlaceholder(picture));
    // The source is 300 pixels wide, so the tab holds a reduced copy and not the full picture.
    EXPECT_LE(picture.width(), 40);
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2).rgb(), QColor(20, 200, 40).rgb());
    // Painting asks nobody to decode again.
    const int before = decodes.load();
    ovtest::renderWidget(s.strip()->tabLabelView());
    // Asking again for the same thumbnail must be answered without another decode, so the count
    // stays at its earlier value.
    s.control->setSlideShowThumbnail(0);
    LVThumbnailService::shared().waitForIdle();
    EXPECT_EQ(decodes.load(), before);
    EXPECT_FALSE(onMainThread.load());
    // The observer is shared by the whole service and refers to local variables here, so it is
    // taken off before they go out of scope.
    LVThumbnailService::setDecodeObserver({});
}

namespace {

// What the strip shows: each tab's name, highlight, and place when in view.
std::vector<std::string> stripState(OVTabLabelControl* strip)
{
    // An entry reads like "Show 1 lit at 0" or "Show 7 hidden". Positions of hidden tabs are left
    // out, so two strips compare equal whatever those are.
    std::vector<std::string> out;
    for (int i = 0; i < strip->getTabItemCount(); ++i) {
        OVTabLabelItem* view = strip->itemAt(i)->itemView();
        out.push_back(view->itemName().toStdString() + (view->isHighLight() ? " lit" : "") +
                      (view->isHidden() ? " hidden" : " at " + std::to_string(view->x())));
    }
    return out;
}

} // namespace

TEST(ShellTabs, LaunchTabsBuiltOverTurnsEndAsAReloadBuildsThem)
{
    const std::string folder = zido::test::makeTempFolder("turns");
    const std::string path = folder + "/ten.lvk";
    ASSERT_TRUE(writeColourProject(path, 10));
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "finished by a key" : "finished by the turns");
        // Declared before the controller, so the factory is destroyed after it. The controller is
        // set up by hand here to let the test look at the strip halfway through launch.
        FakeFactory factory;
        LVVozudodivControl control(&factory);
        control.awakeFromNib();
        control.OpenRecentForPath(QString::fromStdString(path));
        // The read lands from its worker and the window is set up a turn
        // later; posted events only, so no timer runs yet.
        zido::test::waitOnWorkers([&] { return control.m_wndMainWindow()->isVisible(); },
                                  zido::test::kProgramStall, [] { QCoreApplication::sendPostedEvents(); });
        // The wait can also end by running out of time, so the result is checked before going on.
        ASSERT_TRUE(control.m_wndMainWindow()->isVisible());
        OVTabLabelControl* strip = control.tabStrip();
        // Fewer than ten tabs shows that building is still under way, without which the rest would
        // prove nothing.
        EXPECT_LT(strip->getTabItemCount(), 10);
        if (byKey) {
            // Input never reaches a strip that is not whole.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
            // The event is delivered before this call returns, so the strip must have been
            // completed inside it; no turn of the event loop comes between this and the count.
            QApplication::sendEvent(control.m_wndMainWindow(), &key);
            EXPECT_EQ(strip->getTabItemCount(), 10);
        } else {
            EXPECT_TRUE(ovtest::waitUntil([&] { return strip->getTabItemCount() == 10; }, 20000));
        }
        ovtest::processEvents();
        const std::vector<std::string> calls = factory.log.take();
        // The log has not been emptied since launch, so this covers the whole start: the preview
        // is loaded once, not once per turn or per tab.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "preview.setDecode"), 1);
        EXPECT_EQ(control.getSlideshowManager()->getSelect(), 0);
        // Recorded before the reload replaces the tabs, so the two ways of building can be
        // compared.
        const std::vector<std::string> turns = stripState(strip);
        control.reloadTabControl();
        EXPECT_EQ(stripState(strip), turns);
        // Only the start of the entry is compared, leaving the tab's position open.
        EXPECT_EQ(turns.front().rfind("Show 1 lit", 0), 0u) << turns.front();
        // Lets the DVD creator finish before the controller and the factory are destroyed at the
        // end of this pass.
        control.waitForDVDCreator();
    }
}
