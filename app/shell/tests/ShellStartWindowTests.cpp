// The start-up project window, run modally as at start-up, with file panels
// answered through the panel seam and the real model.
#include "LVApplicationMain.h"
#include "LVHideBotton.h"
#include "LVProjectManagerControl.h"
#include "OVTabLabelControl.h"
#include "ShellFakes.h"
#include "ShellProjectFixture.h"
#include "TestSupport.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVUI/OVFilePanel.h>
#include <OVUI/OVRecentDocuments.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace shelltest;

namespace {

// A sheet has a parent yet is still a window of its own, so it is found among the top-level
// widgets. Matching the parent keeps a box on some other window from counting. The result is null
// while none is visible, which lets a caller poll it.
QMessageBox* sheetOn(QWidget* window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->parentWidget() == window)
            return box;
    return nullptr;
}

// The script runs while the window is up and its calls act on a live window. This returns once the
// window has closed, so checks on the outcome belong after the call.
void runWindow(LVProjectManagerControl& pm, CLVSlideshowManager* project, const std::function<void()>& script)
{
    runStartWindow(pm, project, script);
}

void press(LVHideBotton* button)
{
    ovtest::click(button, QRectF(button->rect()).center());
}

// Row i of the recent list, in the list's own coordinates.
QPointF rowCentre(LVProjectManagerControl& pm, int i)
{
    const LVInforListLayout& m = pm.recentList()->layoutMetrics();
    // The top margin comes first, then i full steps of row plus gap, then half a row. With a
    // margin of 10, rows of 40 and gaps of 5, row 1 would be centred at 10 + 45 + 20 = 75.
    return QPointF(100, m.borderVerticalSpace + i * (m.itemHeight + m.itemVerticalSpace) + m.itemHeight / 2);
}

// Answers file panels with a path for as long as it lives. The runner holds this object's address
// and reads the path when a panel is asked for, so a test may change the path between two presses.
// The object must not be copied or moved, and its end takes the runner away again.
struct Answer {
    QString path;
    Answer() { OVSetFilePanelRunner([this](QWidget*, const OVFilePanelOptions&, OVFilePanelDone done) { done(path); }); }
    ~Answer() { OVSetFilePanelRunner({}); }
};

// The library is declared first so that it is destroyed last. The destructor body runs before
// either member goes, so the slideshows are cleared while their library still exists.
struct Project {
    CLVRcLibrary library;
    CLVSlideshowManager project;
    Project() { project.setResourceLibrary(&library); }
    ~Project() { project.clearSlideshow(); }
};

} // namespace

TEST(StartWindow, NameForPath)
{
    struct Case {
        const char* path;
        QString name;
    };
    // Only the last extension is cut off, so "c.d.lvk" keeps its inner dot. A path without a slash
    // gives a null name, not "noslash".
    const Case cases[] = {
        {"/a/b/c.d.lvk", "c.d"},
        {"/a/b/c", "c"},
        {"noslash.lvk", QString()},
    };
    for (const Case& c : cases) {
        const QString name = LVProjectManagerControl::getNameForPath(c.path);
        EXPECT_EQ(name, c.name) << c.path;
        // Two QStrings compare equal when one is null and the other merely empty, so the null
        // result needs a check of its own.
        EXPECT_EQ(name.isNull(), c.name.isNull()) << c.path;
    }
}

TEST(StartWindow, ShowsTheThreeMostRecentProjects)
{
    OVRecentDocuments::clear();
    // The last one noted is the newest: the list shows five, four and three, and the two oldest
    // fall off.
    for (const char* p : {"/p/one.lvk", "/p/two.lvk", "/p/three.lvk", "/p/four.lvk", "/p/five.lvk"})
        OVRecentDocuments::note(p);
    LVProjectManagerControl pm;
    Project p;
    QImage shot;
    runWindow(pm, &p.project, [&] {
        LVInforListView* list = pm.recentList();
        EXPECT_EQ(pm.LVInforListView_DataSource_getCount(list), 3);
        EXPECT_EQ(pm.LVInforListView_DataSource_getItemTitleByIndex(0, list), "five");
        EXPECT_EQ(pm.LVInforListView_DataSource_getItemTitleByIndex(2, list), "three");
        EXPECT_EQ(pm.LVInforListView_DataSource_getItemInforByIndex(1, list), "/p/four.lvk");
        EXPECT_FALSE(pm.LVInforListView_DataSource_getItemImageByIndex(0, list).isNull());
        // Drawn while the window is up and saved after the run has ended.
        shot = ovtest::renderWidget(pm.window());
        pm.window()->close();
    });
    // Closing the window itself counts as a quit, unlike closeWindow(), which the tests below use
    // to end a run without one.
    EXPECT_TRUE(pm.isClickQuit());
    ovtest::saveRendering(shot, "StartWindow");
}

TEST(StartWindow, AMissingRecentProjectIsReportedAndDropped)
{
    const std::string folder = zido::test::makeTempFolder("recent");
    const QString a = QString::fromStdString(folder + "/A.lvk");
    const QString b = QString::fromStdString(folder + "/B.lvk");
    const QString c = QString::fromStdString(folder + "/C.lvk");
    ASSERT_TRUE(writeColourProject(a.toStdString(), 1));
    ASSERT_TRUE(writeColourProject(c.toStdString(), 1));
    OVRecentDocuments::clear();
    // Noted from C to A, so the list reads A, B, C. B, the one without a file, is then the middle
    // row, with a readable project on either side of it.
    for (const QString& p : {c, b, a})
        OVRecentDocuments::note(p);
    ASSERT_EQ(OVRecentDocuments::list(), (QStringList{a, b, c}));
    LVProjectManagerControl pm;
    Project p;
    runWindow(pm, &p.project, [&] {
        ovtest::click(pm.recentList(), rowCentre(pm, 1));
        // The project is read on a worker, and the window says it reads: the
        // sheet comes once the read has failed, and the pointer is its own again.
        EXPECT_EQ(pm.window()->cursor().shape(), Qt::BusyCursor);
        QMessageBox* box = nullptr;
        // The predicate stores the box it finds, so the wait and the lookup are one step. After 20
        // seconds without a sheet the box is still null and the assertion ends the script.
        ovtest::waitUntil([&] { return (box = sheetOn(pm.window())) != nullptr; }, 20000);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(pm.window()->cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(box->text(), QString::fromUtf8(OVLocalizedString("LV_M_TP_PROJECT_FAILED_LOAD")) + ": " + b);
        box->close();
        // B is gone and the other two have changed places: A, B, C has become C, A.
        EXPECT_EQ(OVRecentDocuments::list(), (QStringList{c, a}));
        EXPECT_EQ(pm.LVInforListView_DataSource_getCount(pm.recentList()), 2);
        EXPECT_EQ(p.project.getCount(), 0);
        EXPECT_TRUE(pm.window()->isVisible());
        pm.closeWindow();
    });
    EXPECT_FALSE(pm.isClickQuit());
}

TEST(StartWindow, ADoubleClickOnARowLoadsOnce)
{
    const std::string path = zido::test::makeTempFolder("double") + "/three.lvk";
    ASSERT_TRUE(writeColourProject(path, 3));
    OVRecentDocuments::clear();
    OVRecentDocuments::note(QString::fromStdString(path));
    LVProjectManagerControl pm;
    Project p;
    // The script ends with the clicks and closes nothing itself: the run returns because the
    // loaded project closes the window.
    runWindow(pm, &p.project, [&] { ovtest::doubleClick(pm.recentList(), rowCentre(pm, 0)); });
    EXPECT_FALSE(pm.isClickQuit());
    EXPECT_FALSE(pm.isLoadField());
    EXPECT_EQ(p.project.getCount(), 3);
    EXPECT_EQ(std::string(p.project.getPath()), path);
}

// The chosen project is read on a worker: the click's turn reads nothing,
// the window closes once it lands, and a Quit meanwhile keeps the project empty.
TEST(StartWindow, AChosenProjectIsReadApartAndAQuitMeanwhileKeepsItOut)
{
    const std::string path = zido::test::makeTempFolder("apart") + "/twelve.lvk";
    ASSERT_TRUE(writeColourProject(path, 12));
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "Quit during the read" : "read to the end");
        OVRecentDocuments::clear();
        OVRecentDocuments::note(QString::fromStdString(path));
        LVProjectManagerControl pm;
        Project p;
        runWindow(pm, &p.project, [&] {
            ovtest::click(pm.recentList(), rowCentre(pm, 0));
            // This is still the turn of the click. A count of 0 here shows that the project was
            // not read on the spot.
            EXPECT_EQ(p.project.getCount(), 0);
            EXPECT_TRUE(pm.window()->isVisible());
            if (quit)
                press(pm.quitButton());
        });
        EXPECT_EQ(pm.isClickQuit(), quit);
        EXPECT_EQ(p.project.getCount(), quit ? 0 : 12);
        // The path is checked as well as the count, since a project that was let go must not leave
        // its path behind for a later save.
        EXPECT_EQ(std::string(p.project.getPath()), quit ? std::string() : path);
    }
}

TEST(StartWindow, NewWritesTheProjectOrReportsTheFailedWrite)
{
    const std::string folder = zido::test::makeTempFolder("new");
    Answer answer;
    OVRecentDocuments::clear();
    {
        // A regular file as a folder component: the write fails.
        ASSERT_TRUE(zido::test::writeFile(folder + "/file", "x"));
        // The answer is already installed, and setting its path is enough to steer the next panel.
        answer.path = QString::fromStdString(folder + "/file/new.lvk");
        LVProjectManagerControl pm;
        Project p;
        runWindow(pm, &p.project, [&] {
            press(pm.newButton());
            ovtest::processEvents();
            EXPECT_EQ(p.project.getCount(), 0);
            EXPECT_TRUE(pm.window()->isVisible());
            QMessageBox* box = sheetOn(pm.window());
            ASSERT_NE(box, nullptr);
            // The message starts with localised text, so the end is compared: the path asked for,
            // then the reason the system gave.
            EXPECT_TRUE(box->text().endsWith(": " + answer.path + "\n\nNot a directory.")) << box->text().toStdString();
            box->close();
            // A failed write leaves the window open, so the script has to close it or the run
            // would not return.
            pm.closeWindow();
        });
        // A project that could not be written must not turn up among the recent ones.
        EXPECT_TRUE(OVRecentDocuments::list().isEmpty());
    }
    answer.path = QString::fromStdString(folder + "/new.lvk");
    LVProjectManagerControl pm;
    Project p;
    runWindow(pm, &p.project, [&] { press(pm.newButton()); });
    EXPECT_FALSE(pm.isClickQuit());
    ASSERT_EQ(p.project.getCount(), 1);
    EXPECT_STREQ(p.project.getSlideshowByIndex(0)->getName(), "MySlideshow1");
    EXPECT_EQ(QString::fromUtf8(p.project.getPath()), answer.path);
    EXPECT_EQ(OVRecentDocuments::list().value(0), answer.path);
    // Read back from disk into a second model, so the check covers what was written and not what
    // the first model still holds in memory.
    Project reread;
    ASSERT_TRUE(reread.project.loadOfXml(answer.path.toUtf8().constData()));
    ASSERT_EQ(reread.project.getCount(), 1);
    EXPECT_STREQ(reread.project.getSlideshowByIndex(0)->getName(), "MySlideshow1");
}

TEST(StartWindow, QuitAndTheCloseButtonBothQuit)
{
    for (bool closeButton : {false, true}) {
        LVProjectManagerControl pm;
        Project p;
        // The quit is told while the window is still up: later starts stop
        // being taken before its run ends and a read under way is waited for.
        std::vector<bool> toldWhileUp;
        // Each signal adds one entry, so comparing with a single true checks two things: the quit
        // was told exactly once, and the window was still visible then.
        QObject::connect(&pm, &LVProjectManagerControl::quitChosen,
                         [&] { toldWhileUp.push_back(pm.window()->isVisible()); });
        runWindow(pm, &p.project, [&] {
            if (closeButton)
                pm.window()->close();
            else
                press(pm.quitButton());
        });
        EXPECT_TRUE(pm.isClickQuit()) << closeButton;
        EXPECT_FALSE(pm.window()->isVisible());
        EXPECT_EQ(toldWhileUp, std::vector<bool>{true}) << closeButton;
    }
}

// Under the application's own run: New in the start-up window leads to the
// main window, and the closing window does not end the run.
TEST(StartWindow, NewLeadsToTheMainWindow)
{
    OVRecentDocuments::clear();
    const QString path = QString::fromStdString(zido::test::makeTempFolder("run") + "/first.lvk");
    Answer answer;
    answer.path = path;
    FakeFactory factory;
    // The factory hands out the real start-up window here, so that its button can be pressed.
    factory.realStartWindow = true;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        // The window is up now: its modal loop runs this.
        ASSERT_NE(factory.projectManager, nullptr);
        press(factory.projectManager->newButton());
    });
    QTimer stop;
    stop.setSingleShot(true);
    // The exit code tells how the run ended: 7 when the main window was seen, 99 when the guard
    // ran out after 20 seconds.
    QObject::connect(&stop, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(20000);
    // The main window's first show is seen through the controller's signal.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("LVMainWindow") && w->isVisible() && !shown) {
                // Set before the timer starts, so that later probes leave it alone. The probe
                // fires every 20 ms, and restarting a 300 ms timer that often would keep it from
                // running out.
                shown = true;
                // The run has to last another 300 ms after the main window appears. Had the
                // closing start-up window ended it, the result would not be 7.
                stop.start(300);
            }
    });
    probe.start(20);
    const int result = LVRunApplication({"Zidorazi"}, &factory);
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(shown);
    EXPECT_EQ(OVRecentDocuments::list().value(0), path);
    EXPECT_TRUE(QFile::exists(path));
}

// What a screen reader announces for each control of the start-up window and
// the tab strip: the user's word, never an internal name.
TEST(StartWindow, ControlsCarryTheirSpokenNames)
{
    // Looks the text up by the key the control should use, so the comparison holds in whichever
    // language is loaded.
    const auto spoken = [](const char* key) { return QString::fromUtf8(OVLocalizedString(key)); };
    LVProjectManagerControl pm;
    Project p;
    runWindow(pm, &p.project, [&] {
        struct Case {
            const char* objectName;
            const char* key;
        };
        const Case cases[] = {{"LVProjectNewButton", "LV_M_CT_CREATE_PROJECT"},
                              {"LVProjectOpenButton", "LV_M_CT_OPEN_PROJECT"},
                              {"LVProjectQuitButton", "LV_M_CT_QUIT"},
                              {"LVRecentProjectList", "LV_A_RECENT_PROJECTS"}};
        for (const Case& c : cases) {
            auto* w = pm.window()->findChild<QWidget*>(c.objectName);
            ASSERT_NE(w, nullptr) << c.objectName;
            EXPECT_EQ(w->accessibleName(), spoken(c.key)) << c.objectName;
            // Equal names could both be empty if the key had no text, so emptiness is ruled out
            // separately.
            EXPECT_FALSE(w->accessibleName().isEmpty()) << c.objectName;
        }
        pm.closeWindow();
    });

    OVTabLabelControl strip;
    strip.addChildTablabelItem();
    strip.setTabItemNameByIndex(QStringLiteral("Holiday"), 1);
    struct Case2 {
        const char* objectName;
        QString spoken;
    };
    // The buttons and the name field speak fixed localised texts. The tab speaks the name it was
    // given above, so its expected value is not looked up.
    const Case2 tabs[] = {{"OVTabAddButton", spoken("LV_M_CT_ITEM_ADD_SLIDESHOW")},
                          {"OVTabLeftButton", spoken("LV_A_EARLIER_SLIDESHOWS")},
                          {"OVTabRightButton", spoken("LV_A_LATER_SLIDESHOWS")},
                          {"OVTabDeleteButton", spoken("LV_A_DELETE_SLIDESHOW")},
                          {"OVTabNameField", spoken("LV_A_SLIDESHOW_NAME")},
                          {"OVTabItem", QStringLiteral("Holiday")}};
    for (const Case2& c : tabs) {
        auto* w = strip.tabLabelView()->findChild<QWidget*>(c.objectName);
        ASSERT_NE(w, nullptr) << c.objectName;
        EXPECT_EQ(w->accessibleName(), c.spoken) << c.objectName;
    }
}
