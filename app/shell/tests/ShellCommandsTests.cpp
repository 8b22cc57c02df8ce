// Menu commands: export and DVD with the converting state, the menus updated
// on demand, help, support and the minimise hooks.
#include "ShellFakes.h"
#include "ShellProjectFixture.h"
#include "ModelTestSupport.h"
#include "TestSupport.h"

#include <OVCoreLib/COVFileManager.h>
#include <OVCoreLib/COVResourceLoad.h>
#include <OVUI/OVOpener.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <filesystem>

using namespace shelltest;

namespace {


// Runs menu commands on a started control whose windows are fakes, and judges them by the fakes'
// log, the menus' enabled state and the static converting flags of CLVSlideshow. The fixture
// writes its project file while the base class is being initialised, lets start-up and the DVD
// creator finish, then empties the log. A test's expected list therefore holds only what its own
// commands caused, and a test with several steps empties the log between them.
struct Project : Started {
    // count colour slideshows, plus an empty one when asked.
    explicit Project(int count, bool withEmpty = false)
        : Started({QString::fromStdString(write(count))})
    {
        // The empty slideshow goes straight into the loaded project; the file on disk holds only
        // the coloured ones.
        if (withEmpty) {
            auto* s = new CLVSlideshow;
            s->setName("Empty");
            control->getSlideshowManager()->addSlideshow(s);
        }
        // The wait has to come before the log is emptied, or entries made while the creator is
        // still being built could land among a test's own.
        control->waitForDVDCreator();
        factory.log.take();
    }
    // Static because the base class initialiser calls it before this object's own part exists, and
    // because a test that starts the control by hand needs it too.
    static std::string write(int count)
    {
        const std::string path = zido::test::makeTempFolder("cmd") + "/p.lvk";
        writeColourProject(path, count);
        return path;
    }
    // One disabled menu is enough for false, so a true result means that all of them are back on.
    bool menusOn() const
    {
        for (QMenu* m : control->mainMenus())
            if (!m->menuAction()->isEnabled())
                return false;
        return true;
    }
};

} // namespace

TEST(ShellCommands, AnEmptySlideshowBlocksExportAndDVD)
{
    for (const char* command : {"export", "dvd"}) {
        // A fresh project for each command, with two filled slideshows and one empty, so nothing
        // left by the export round can affect the DVD round.
        Project p(2, true);
        if (std::string(command) == "export")
            p.control->clickCreateVideoFile(nullptr);
        else
            p.control->clickBurnDVD(nullptr);
        ovtest::processEvents();
        QMessageBox* box = openSheet();
        ASSERT_NE(box, nullptr) << command;
        EXPECT_EQ(box->text(), "A slideshow of the project is empty. Add slides to it or delete it first.");
        box->close();
        ovtest::processEvents();
        // The clearing of selections and preview is logged as well, so an empty log shows that the
        // command stopped before its first step, not just before its window.
        EXPECT_TRUE(p.factory.log.take().empty()) << command;
        EXPECT_TRUE(p.menusOn()) << command;
        EXPECT_FALSE(CLVSlideshow::isConverted()) << command;
    }
}

TEST(ShellCommands, ExportAndDVDEnterAndLeaveTheConvertingState)
{
    {
        Project p(2);
        p.control->clickCreateVideoFile(nullptr);
        ovtest::processEvents();
        // The comparison is exact, order included: selections and preview are cleared before the
        // export window shows.
        const std::vector<std::string> expected = {"explorer.clearSelect", "editor.clearSelect",
                                                   "preview.seekTime 0", "preview.clearDecode",
                                                   "export.showWindow"};
        EXPECT_EQ(p.factory.log.take(), expected);
        EXPECT_FALSE(p.control->mainMenus()[1]->menuAction()->isEnabled());
        EXPECT_TRUE(CLVSlideshow::isConverted());
        // Closing the window is what ends the converting state; the events are processed before
        // the menus and the flag are read.
        p.factory.exportWizard->close();
        ovtest::processEvents();
        EXPECT_TRUE(p.menusOn());
        EXPECT_FALSE(CLVSlideshow::isConverted());
    }
    {
        Project p(2);
        p.control->clickBurnDVD(nullptr);
        ovtest::processEvents();
        const std::vector<std::string> expected = {"explorer.clearSelect", "editor.clearSelect",
                                                   "preview.seekTime 0", "preview.clearDecode",
                                                   "dvd.loadDVDCreatorView"};
        EXPECT_EQ(p.factory.log.take(), expected);
        EXPECT_FALSE(p.control->mainMenus()[2]->menuAction()->isEnabled());
        EXPECT_TRUE(CLVSlideshow::isConverted());
        // This second flag tells a DVD run from an export; both must be off again after the close.
        EXPECT_TRUE(CLVSlideshow::isDVDCreate());
        // Menus switched off before by another command come back too.
        p.control->setEnableMenuItem(false);
        p.factory.dvd.load()->close();
        ovtest::processEvents();
        // The log was emptied after the window opened, so this single entry comes from the close.
        EXPECT_EQ(p.factory.log.take(), std::vector<std::string>{"dvd.resetWindow"});
        EXPECT_TRUE(p.menusOn());
        EXPECT_FALSE(CLVSlideshow::isConverted());
        EXPECT_FALSE(CLVSlideshow::isDVDCreate());
    }
}

TEST(ShellCommands, BurnDVDRightAfterStartWaitsForTheWizard)
{
    // Built by hand because the Project fixture waits for the DVD creator, which is the very wait
    // under test. The factory is declared before the control, so it outlives it.
    FakeFactory factory;
    factory.dvdDelayMs = 300;
    const std::string path = Project::write(1);
    auto control = std::make_unique<LVVozudodivControl>(&factory);
    Lumi_VistaAppDelegate delegate(control.get());
    control->awakeFromNib();
    delegate.openFile(QString::fromStdString(path));
    // Start-up, once the project's read lands, begins the construction.
    ASSERT_TRUE(ovtest::waitUntil([&] { return control->m_wndMainWindow()->isVisible(); }, 20000));
    // The window can be visible while the creator, delayed by 300 ms, is still being built. Only
    // one round of events follows, so the click itself has to wait for the creator for the entry
    // to be there.
    control->clickBurnDVD(nullptr);
    ovtest::processEvents();
    EXPECT_EQ(factory.log.count("dvd.loadDVDCreatorView"), 1);
    // No window is closed here, so the DVD state is ended directly; its flags are static and would
    // otherwise carry over into later tests.
    control->endBurnDVD();
}

TEST(ShellCommands, MenusUpdatedOnDemand)
{
    Project p(1);
    QMenu* slideshow = p.control->mainMenus()[2];
    QMenu* resources = p.control->mainMenus()[3];
    QAction* edit = p.control->menuAction("LV_M_CT_ITEM_EDIT_SLIDE");
    QAction* add = p.control->menuAction("LV_M_CT_ITEM_ADD_RESOURCES");
    // The two conditions are set opposite to each other, so one action's state cannot pass for the
    // other's. Three rounds switch each action both ways: edit goes on, off, on, while add goes
    // off, on, off.
    for (bool on : {true, false, true}) {
        p.factory.editor->selected = on;
        p.factory.explorer->canAdd = !on;
        // Qt emits this signal just before a menu shows; emitting it by hand runs the update
        // without opening a menu.
        emit slideshow->aboutToShow();
        emit resources->aboutToShow();
        EXPECT_EQ(edit->isEnabled(), on);
        EXPECT_EQ(add->isEnabled(), !on);
    }
    // A shortcut would trigger the action without the menu opening, and so without the update made
    // at that moment.
    EXPECT_TRUE(edit->shortcut().isEmpty());
    EXPECT_TRUE(add->shortcut().isEmpty());
    p.factory.log.take();
    // The last round left the edit action enabled, which matters because triggering a disabled
    // action does nothing.
    edit->trigger();
    p.control->menuAction("LV_M_CT_ITEM_ADD_COLOR_SLIDE")->trigger();
    p.control->menuAction("LV_M_CT_ITEM_ADD_CATEGORY")->trigger();
    p.control->menuAction("LV_M_CT_ITEM_RECORD")->trigger();
    const std::vector<std::string> expected = {"editor.editSlide", "editor.addColorSlide", "explorer.addCategory",
                                               "explorer.Recoding"};
    EXPECT_EQ(p.factory.log.take(), expected);
}

TEST(ShellCommands, HelpReplacesWhatStandsAtItsPlace)
{
    Project p(1);
    std::vector<QUrl> opened;
    OVSetURLOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    char caches[1024] = {};
    COVFileManager::GetUserCachesPath(caches, sizeof caches);
    const std::string folder = std::string(caches) + "/Vozuvad Zidorazi";
    const std::string copy = folder + "/Vozuvad Zidorazi.pdf";
    const std::string resource = OVGetBundleResourceFolder("Zidorazi") + "/Vozuvad Zidorazi.pdf";
    const std::string bytes = zido::test::readFile(resource);
    // An unreadable resource would give empty bytes, and the comparisons below could then match a
    // missing copy.
    ASSERT_FALSE(bytes.empty());
    // The link case points at this folder. Its file must survive, which shows that help replaces
    // the link itself and does not clear out or write into what it points to.
    const std::string outside = zido::test::makeTempFolder("outside");
    ASSERT_TRUE(zido::test::writeFile(outside + "/keep.txt", "keep"));
    // Each round rebuilds the cache folder with one kind of obstacle at the copy's place, then
    // expects the resource's exact bytes there and one opened address.
    for (const char* before : {"nothing", "file", "folder", "link"}) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string b = before;
        if (b == "file")
            zido::test::writeFile(copy, "old");
        if (b == "folder") {
            // The folder is given contents, so removing it as if it were an empty folder would not
            // be enough.
            std::filesystem::create_directories(copy + "/inner");
            zido::test::writeFile(copy + "/inner/x", "x");
        }
        if (b == "link")
            std::filesystem::create_directory_symlink(outside, copy);
        opened.clear();
        p.control->softHelp(nullptr);
        EXPECT_EQ(zido::test::readFile(copy), bytes) << before;
        ASSERT_EQ(opened.size(), 1u) << before;
        EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(copy))) << before;
    }
    EXPECT_EQ(zido::test::readFile(outside + "/keep.txt"), "keep");
    // Support opens our page.
    opened.clear();
    p.control->clickSupport(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].scheme(), "https");
    // The opener refers to the local list, so it is taken out before that list goes away.
    OVSetURLOpener({});
}
