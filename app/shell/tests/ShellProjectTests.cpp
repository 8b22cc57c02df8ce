// Project commands: the save question, Open, Import, New, Save and Save As,
// with file panels answered through the panel seam and the real model.
#include "ShellFakes.h"
#include "ShellProjectFixture.h"
#include "ModelTestSupport.h"
#include "TestSupport.h"

#include <OVUI/OVFilePanel.h>
#include <OVUI/OVRecentDocuments.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/resource.h>
#include <csignal>

using namespace shelltest;

namespace {


void closeSheets()
{
    while (QMessageBox* box = openSheet()) {
        box->close();
        ovtest::processEvents();
    }
}

// Answers every panel with path (empty: cancelled) and records whether the
// main menu was off while the panel was up.
struct Panels {
    // Read when a panel opens, not when Panels is made, so a test can change it between commands.
    QString answer;
    // One entry for each panel that was opened, in order. An empty vector therefore shows that a
    // command never got as far as its panel.
    std::vector<bool> menuOffDuring;
    LVVozudodivControl* control = nullptr;
    // The runner captures this, so the object must stay where it is for as long as a panel can
    // open.
    explicit Panels(LVVozudodivControl* c) : control(c)
    {
        OVSetFilePanelRunner([this](QWidget*, const OVFilePanelOptions&, OVFilePanelDone done) {
            // Sampled before done(), because done() hands the command its answer and the menu may
            // be on again by the time it returns. The menu at index 1 stands for the whole menu
            // bar.
            menuOffDuring.push_back(!control->mainMenus()[1]->menuAction()->isEnabled());
            done(answer);
        });
    }
    // An empty runner replaces the lambda, which would otherwise be left pointing at a destroyed
    // Panels.
    ~Panels() { OVSetFilePanelRunner({}); }
};

// The slideshow names in project order, so one comparison checks count, order and naming together.
std::vector<std::string> names(CLVSlideshowManager* p)
{
    std::vector<std::string> out;
    for (int i = 0; i < p->getCount(); ++i)
        out.push_back(p->getSlideshowByIndex(i)->getName());
    return out;
}

// Matches the whole recorded line, arguments included: "dvd.deleteZORObject 3 4" does not match a
// call with other indexes.
bool has(const std::vector<std::string>& calls, const std::string& c)
{
    return std::find(calls.begin(), calls.end(), c) != calls.end();
}

} // namespace

// Going from five slideshows to three makes both halves of the DVD update visible: the titles that
// stay are renamed and the surplus ones are deleted.
TEST(ShellProject, OpenReplacesTheProjectAndKeepsTheDVDTitlesInStep)
{
    const std::string folder = zido::test::makeTempFolder("open");
    ASSERT_TRUE(writeColourProject(folder + "/five.lvk", 5));
    ASSERT_TRUE(writeColourProject(folder + "/three.lvk", 3));
    Started s({QString::fromStdString(folder + "/five.lvk")});
    s.control->waitForDVDCreator();
    CLVSlideshowManager* p = s.control->getSlideshowManager();
    ASSERT_EQ(p->getCount(), 5);
    // Drops what start-up recorded, so the calls checked below come from Open. The wait for the
    // DVD creator above has to come first, or its late calls would land among them.
    s.factory.log.take();
    Panels panels(s.control.get());
    panels.answer = QString::fromStdString(folder + "/three.lvk");
    // The project was just loaded and has no changes, so no save question comes up and the panel
    // opens directly.
    s.control->OpenProject(nullptr);
    ovtest::processEvents();
    EXPECT_EQ(p->getCount(), 3);
    EXPECT_EQ(s.control->tabStrip()->getTabItemCount(), 3);
    EXPECT_EQ(std::string(p->getPath()), folder + "/three.lvk");
    EXPECT_FALSE(p->getNeedSave());
    EXPECT_EQ(OVRecentDocuments::list().value(0), panels.answer);
    EXPECT_EQ(panels.menuOffDuring, std::vector<bool>{true});
    EXPECT_TRUE(s.control->mainMenus()[1]->menuAction()->isEnabled());
    const std::vector<std::string> calls = s.factory.log.take();
    // The position of a call in the log, or calls.size() when it is absent. An absent call on the
    // left of EXPECT_LT therefore fails the check.
    const auto at = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) - calls.begin(); };
    // Indexes count from zero: with three of five titles kept, 3 and 4 are the first and last to
    // go. It is an ASSERT because the order check on this call below needs a real position.
    ASSERT_TRUE(has(calls, "dvd.deleteZORObject 3 4"));
    // The name comes first, then the index: "Show 3" sits at index 2.
    EXPECT_TRUE(has(calls, "dvd.updateZORTitle Show 3 2"));
    EXPECT_LT(at("dvd.updateZORTitle Show 1 0"), at("dvd.resetMenuTempLate"));
    EXPECT_LT(at("preview.clearDecode"), at("dvd.deleteZORObject 3 4"));

    // Not a project: nothing changes, no sheet, a log line.
    ASSERT_TRUE(zido::test::writeFile(folder + "/notes.lvk", "<?xml version=\"1.0\"?><Other/>"));
    modeltest::LogCapture log;
    s.control->OpenProjectForPath(QString::fromStdString(folder + "/notes.lvk"));
    ovtest::processEvents();
    EXPECT_EQ(p->getCount(), 3);
    EXPECT_EQ(std::string(p->getPath()), folder + "/three.lvk");
    EXPECT_EQ(openSheet(), nullptr);
    EXPECT_TRUE(log.contains("could not be opened"));
}

// Both files contain a "Show 1", so the imported one has to be renamed, here to "Show 1_1", and it
// goes after the slideshows already there.
TEST(ShellProject, ImportAppendsWithUniqueNames)
{
    const std::string folder = zido::test::makeTempFolder("import");
    ASSERT_TRUE(writeColourProject(folder + "/a.lvk", 2));
    ASSERT_TRUE(writeColourProject(folder + "/b.lvk", 1));
    Started s({QString::fromStdString(folder + "/a.lvk")});
    s.control->waitForDVDCreator();
    s.factory.log.take();
    Panels panels(s.control.get());
    panels.answer = QString::fromStdString(folder + "/b.lvk");
    s.control->clickImportProject(nullptr);
    ovtest::processEvents();
    CLVSlideshowManager* p = s.control->getSlideshowManager();
    EXPECT_EQ(names(p), (std::vector<std::string>{"Show 1", "Show 2", "Show 1_1"}));
    // Import changes the open project without writing it: it now needs saving, and its path is
    // still that of a.lvk.
    EXPECT_TRUE(p->getNeedSave());
    EXPECT_EQ(std::string(p->getPath()), folder + "/a.lvk");
    EXPECT_TRUE(has(s.factory.log.take(), "dvd.addZORObject 1"));
    EXPECT_EQ(s.control->tabStrip()->getTabItemCount(), 3);
    EXPECT_EQ(panels.menuOffDuring, std::vector<bool>{true});
}

TEST(ShellProject, NewSaveAndSaveAsReportFailedWrites)
{
    const std::string folder = zido::test::makeTempFolder("new");
    ASSERT_TRUE(writeColourProject(folder + "/three.lvk", 3));
    Started s({QString::fromStdString(folder + "/three.lvk")});
    s.control->waitForDVDCreator();
    CLVSlideshowManager* p = s.control->getSlideshowManager();
    Panels panels(s.control.get());
    // A regular file where a folder belongs: the write fails.
    ASSERT_TRUE(zido::test::writeFile(folder + "/blocker", "x"));
    const std::string before = zido::test::readFile(folder + "/three.lvk");
    for (const char* command : {"new", "saveAs"}) {
        // A path below a regular file fails with "Not a directory" even for root, whom a read-only
        // folder would not stop.
        panels.answer = QString::fromStdString(folder + "/blocker/new.lvk");
        if (std::string(command) == "new")
            s.control->clickNewProject(nullptr);
        else
            s.control->saveASProject(nullptr);
        ovtest::processEvents();
        QMessageBox* box = openSheet();
        ASSERT_NE(box, nullptr) << command;
        // The path, then why in the system's words.
        EXPECT_EQ(box->text(), QString("The project could not be written: %1\n\nNot a directory.").arg(panels.answer))
            << command;
        closeSheets();
        // A failed New must not have emptied the project, nor a failed Save As have moved it to
        // the new path.
        EXPECT_EQ(p->getCount(), 3) << command;
        EXPECT_EQ(std::string(p->getPath()), folder + "/three.lvk") << command;
        // The menu goes off for the panel and must come back on the failure path too.
        EXPECT_TRUE(s.control->mainMenus()[1]->menuAction()->isEnabled()) << command;
    }
    EXPECT_EQ(zido::test::readFile(folder + "/three.lvk"), before);

    // New to a writable path: one "MySlideshow1", DVD titles 1..2 dropped.
    s.factory.log.take();
    panels.answer = QString::fromStdString(folder + "/fresh.lvk");
    s.control->clickNewProject(nullptr);
    ovtest::processEvents();
    EXPECT_EQ(names(p), std::vector<std::string>{"MySlideshow1"});
    EXPECT_EQ(std::string(p->getPath()), folder + "/fresh.lvk");
    EXPECT_TRUE(std::filesystem::exists(folder + "/fresh.lvk"));
    EXPECT_TRUE(has(s.factory.log.take(), "dvd.deleteZORObject 1 2"));
    EXPECT_FALSE(p->getNeedSave());
    EXPECT_EQ(s.control->m_wndMainWindow()->windowTitle(), QString::fromUtf8("Vozuvad Zidorazi \u2013 fresh"));

    // Save As then Save.
    panels.answer = QString::fromStdString(folder + "/copy.lvk");
    // New has just left the project clean. Setting the flag by hand makes the check below prove
    // that Save As clears it.
    p->setNeedSave(true);
    s.control->saveASProject(nullptr);
    ovtest::processEvents();
    EXPECT_EQ(std::string(p->getPath()), folder + "/copy.lvk");
    EXPECT_FALSE(p->getNeedSave());
    p->getSlideshowByIndex(0)->setName("Renamed");
    p->setNeedSave(true);
    // Save asks for no path: it writes to the one Save As left, so the new name must turn up in
    // copy.lvk.
    s.control->clickSave(nullptr);
    EXPECT_FALSE(p->getNeedSave());
    EXPECT_NE(zido::test::readFile(folder + "/copy.lvk").find("Renamed"), std::string::npos);
}

TEST(ShellProject, TheSaveQuestionGuardsEveryWayOut)
{
    const std::string folder = zido::test::makeTempFolder("question");
    struct Case {
        const char* answer; // button title, "Escape", or "" for a clean project
        bool expectWritten;
        // Whether Open went on to its file panel once the question was answered.
        bool expectAction;
    };
    const Case cases[] = {
        {"", false, true},
        {"Save", true, true},
        {"Don't Save", false, true},
        {"Cancel", false, false},
        {"Escape", false, false},
    };
    for (const Case& c : cases) {
        // The index of the case names the file (p0.lvk to p4.lvk), so "Changed" written by one
        // case cannot be found by the next.
        const std::string path = folder + "/p" + std::to_string(&c - cases) + ".lvk";
        ASSERT_TRUE(writeColourProject(path, 2));
        Started s({QString::fromStdString(path)});
        CLVSlideshowManager* p = s.control->getSlideshowManager();
        Panels panels(s.control.get());
        // Cancelling the panel leaves the same project open, so its flag can still be checked
        // after Open has gone ahead.
        panels.answer = ""; // the panel of Open is cancelled
        if (*c.answer) {
            p->getSlideshowByIndex(0)->setName("Changed");
            p->setNeedSave(true);
        }
        s.control->OpenProject(nullptr);
        ovtest::processEvents();
        if (*c.answer) {
            QMessageBox* box = openSheet();
            ASSERT_NE(box, nullptr) << c.answer;
            // The question has to be answered before any panel opens.
            EXPECT_TRUE(panels.menuOffDuring.empty()) << c.answer;
            if (std::string(c.answer) == "Escape") {
                ovtest::keyPress(box, Qt::Key_Escape);
            } else {
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == c.answer)
                        b->click();
            }
            ovtest::processEvents();
        }
        EXPECT_EQ(!panels.menuOffDuring.empty(), c.expectAction) << c.answer;
        EXPECT_EQ(zido::test::readFile(path).find("Changed") != std::string::npos, c.expectWritten) << c.answer;
        // The flag stays set only where the way out was refused. Cancel gives !false and a
        // non-empty answer, so true; "Don't Save" gives !true, so false, even though its panel was
        // then cancelled.
        EXPECT_EQ(p->getNeedSave(), !c.expectAction && *c.answer) << c.answer;
        closeSheets();
    }
    // A failing Save warns, runs nothing, keeps the flag and the old bytes.
    const std::string path = folder + "/failing.lvk";
    ASSERT_TRUE(writeColourProject(path, 2));
    Started s({QString::fromStdString(path)});
    CLVSlideshowManager* p = s.control->getSlideshowManager();
    Panels panels(s.control.get());
    const std::string bytes = zido::test::readFile(path);
    // Only the path in memory moves below the blocker. The file the project was loaded from stays
    // at path, to be compared with bytes at the end.
    p->setPath((folder + "/blocker/x.lvk").c_str());
    ASSERT_TRUE(zido::test::writeFile(folder + "/blocker", "x"));
    p->setNeedSave(true);
    s.control->OpenProject(nullptr);
    ovtest::processEvents();
    QMessageBox* box = openSheet();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* b : box->buttons())
        if (b->text() == "Save")
            b->click();
    ovtest::processEvents();
    // Looked up again because the answered question is gone and the sheet now open is the failure
    // alert.
    box = openSheet();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString::fromStdString("The project could not be written: " + folder +
                                                  "/blocker/x.lvk\n\nNot a directory."));
    closeSheets();
    // A save that failed must stop Open before its panel, or the unsaved changes could be lost.
    EXPECT_TRUE(panels.menuOffDuring.empty());
    EXPECT_TRUE(p->getNeedSave());
    EXPECT_EQ(zido::test::readFile(path), bytes);
}

// A save the file system refuses part-way (a file-size limit, as a full disk
// does) says why in the alert and in the log, and keeps the old file whole.
TEST(ShellProject, AFailedSaveSaysWhyInTheAlertAndTheLog)
{
    const std::string folder = zido::test::makeTempFolder("limited");
    const std::string path = folder + "/eight.lvk";
    ASSERT_TRUE(writeColourProject(path, 8));
    Started s({QString::fromStdString(path)});
    CLVSlideshowManager* p = s.control->getSlideshowManager();
    const std::string bytes = zido::test::readFile(path);
    // The file must be clearly larger than the 512-byte limit set below, or the save would fit and
    // succeed. Eight slideshows are enough for that.
    ASSERT_GT(bytes.size(), 600u);
    p->setNeedSave(true);
    modeltest::LogCapture log;
    // Tests run as root: a limit on the file's size makes the write fail.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error the
    // program can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard one stays, so the old value can be put back
    // afterwards.
    small.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so nothing but the save runs under it. It is lifted
    // before events are processed and the rendering is written.
    s.control->clickSave(nullptr);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    ovtest::processEvents();
    QMessageBox* box = openSheet();
    ASSERT_NE(box, nullptr);
    ovtest::saveRendering(ovtest::renderWidget(box), "ShellProject-save-failed-file-too-large");
    EXPECT_EQ(box->text(), QString::fromStdString("The project could not be written: " + path + "\n\nFile too large."));
    EXPECT_TRUE(log.contains("File too large")) << "the log does not say why";
    closeSheets();
    EXPECT_TRUE(p->getNeedSave());
    // The bytes that fitted under the limit must not have replaced the old file.
    EXPECT_EQ(zido::test::readFile(path), bytes);
}
