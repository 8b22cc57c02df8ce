// The main window controller's start-up, layout, services and shut-down,
// with recording fakes for its panes and wizards and the real model.
#include "LVApplicationMain.h"
#include "LVMainLayout.h"
#include "LVMainWindow.h"
#include "LVVozudodivControl.h"
#include "LVView.h"
#include "Lumi_VistaAppDelegate.h"
#include "ModelTestSupport.h"
#include "OVUITestSupport.h"
#include "ShellFakes.h"
#include "ShellProjectFixture.h"

#include <OVUI/OVRecentDocuments.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

using namespace shelltest;

namespace {

// The second argument is the height of the area the rectangle lies in, not of the rectangle: 800
// for panes in the content, 50 for the parts inside the bar.
QRect qt(const COVRectEx& r, double h)
{
    return LVMainLayout::toQt(r, h);
}

// Only the folder is made here. The file does not exist until a test writes it.
std::string temp(const std::string& name)
{
    return zido::test::makeTempFolder("shell") + "/" + name;
}

} // namespace

TEST(ShellLayout, LogFolderWithOrWithoutTrailingSlash)
{
    EXPECT_EQ(LVMainLayout::logFolderPath("/h/.local/share"), "/h/.local/share/Vozuvad Zidorazi/Log");
    // The slash already there is not doubled: "/h/x/" still gives one slash before the
    // application's folder.
    EXPECT_EQ(LVMainLayout::logFolderPath("/h/x/"), "/h/x/Vozuvad Zidorazi/Log");
}

TEST(ShellLayout, PanesAtTheDesignSizeInQtCoordinates)
{
    struct Case {
        int type;
        QRect expected;
    };
    // From the bottom up, the editor fills 530 to 800 and the bar 480 to 530. The bar reaches 2
    // past the content on either side, from -2 to 1326. Explorer and preview share the width, 674
    // + 650 = 1324. The explorer starts at 1, so its last row lies under the top of the bar.
    const Case cases[] = {
        {LVMainLayout::kEditorPane, QRect(0, 530, 1324, 270)},
        {LVMainLayout::kTabAndExportBar, QRect(-2, 480, 1328, 50)},
        {LVMainLayout::kPreviewPane, QRect(674, 0, 650, 480)},
        {LVMainLayout::kExplorerPane, QRect(0, 1, 674, 480)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qt(*LVMainLayout::paneFrame(c.type, 1324, 800), 800), c.expected) << c.type;
    // An unknown type gives an empty optional. The loop above dereferences without asking, so its
    // table may hold real pane types only.
    EXPECT_FALSE(LVMainLayout::paneFrame(4, 1324, 800).has_value());
    EXPECT_EQ(qt(LVMainLayout::tabStripFrame(1328), 50), QRect(3, 10, 1171, 40));
    // The export area ends at the bar's right edge, 1178 + 150 = 1328. The tab strip ends at 3 +
    // 1171 = 1174, which leaves a gap of 4 between them.
    EXPECT_EQ(qt(LVMainLayout::exportAreaFrame(1328, 50), 50), QRect(1178, 5, 150, 40));
}

TEST(ShellLayout, ResizingFoldingAndUnfolding)
{
    // Unfolded at the design size the share is 673.99997, drawn as 674.
    EXPECT_NEAR(LVMainLayout::unfoldedExplorerWidth(1324), 673.99997, 1e-4);
    // The last argument is the explorer's width to keep while folded. Unfolded, the width is
    // worked out from the window, so 0 will do.
    LVMainLayout::Panes p = LVMainLayout::panes(1324, 800, false, 0);
    EXPECT_EQ(qt(p.explorer, 800), QRect(0, 1, 674, 480));
    EXPECT_EQ(qt(p.preview, 800), QRect(674, 0, 650, 480));

    // Narrower and taller: editor and bar keep their heights.
    p = LVMainLayout::panes(1152, 700, false, 0);
    // The editor keeps 270 and the bar 50, so the upper panes get 700 - 270 - 50 = 380. The
    // explorer keeps its share of about 0.509 of the width: 674 of 1324 becomes 586 of 1152, and
    // the preview takes the other 566.
    EXPECT_EQ(qt(p.editor, 700), QRect(0, 430, 1152, 270));
    EXPECT_EQ(qt(p.bar, 700), QRect(-2, 380, 1156, 50));
    EXPECT_EQ(qt(p.explorer, 700), QRect(0, 1, 586, 380));
    EXPECT_EQ(qt(p.preview, 700), QRect(586, 0, 566, 380));

    // Folded at the design size: a 16-wide strip stays.
    const double width = LVMainLayout::unfoldedExplorerWidth(1324);
    p = LVMainLayout::panes(1324, 800, true, width);
    // Folding moves the explorer instead of narrowing it: -658 + 674 = 16 stays in view. The
    // preview starts there and takes 1324 - 16 = 1308.
    EXPECT_EQ(qt(p.explorer, 800), QRect(-658, 1, 674, 480));
    EXPECT_EQ(qt(p.preview, 800), QRect(16, 0, 1308, 480));
    // Resized while folded: the explorer keeps its width.
    p = LVMainLayout::panes(1152, 745, true, width);
    // The height still follows the window, 745 - 270 - 50 = 425. Only the width is held, and the
    // preview gets 1152 - 16 = 1136.
    EXPECT_EQ(qt(p.explorer, 745), QRect(-658, 1, 674, 425));
    EXPECT_EQ(qt(p.preview, 745), QRect(16, 0, 1136, 425));
    // Folded at 1152.
    p = LVMainLayout::panes(1152, 745, true, LVMainLayout::unfoldedExplorerWidth(1152));
    // QRect::right() is the last column inside the rectangle, one less than the edge, hence the +
    // 1.
    EXPECT_EQ(qt(p.explorer, 745).right() + 1, 16);
    // Unfolded again at 1324.
    p = LVMainLayout::panes(1324, 800, false, width);
    EXPECT_EQ(qt(p.explorer, 800), QRect(0, 1, 674, 480));
}

TEST(ShellLayout, StartFrameIsCentredInTheAvailableArea)
{
    // The frame takes 0.8 of the width and 0.85 of the height, with fractions dropped: 1440 gives
    // 1152 and 877 gives 745. Half of what is left goes on either side: (1440 - 1152) / 2 = 144
    // and (877 - 745) / 2 = 66. In the last case the area's own top is added: 27 + 65.5 is cut to
    // 92.
    EXPECT_EQ(LVMainLayout::startFrame(QRect(0, 0, 1440, 877)), QRect(144, 66, 1152, 745));
    EXPECT_EQ(LVMainLayout::startFrame(QRect(0, 0, 1440, 900)), QRect(144, 67, 1152, 765));
    // Below a 27-high panel.
    EXPECT_EQ(LVMainLayout::startFrame(QRect(0, 27, 1440, 873)), QRect(144, 92, 1152, 742));
}

TEST(ShellStartup, LaunchDocumentSkipsTheStartWindow)
{
    OVRecentDocuments::clear();
    // The second name shows that the extension is recognised in upper case too.
    for (const char* name : {"trip.lvk", "TRIP.LVK"}) {
        const std::string path = temp(name);
        ASSERT_TRUE(writeColourProject(path, 3));
        Started s({QString::fromStdString(path)});
        EXPECT_TRUE(s.opened);
        EXPECT_EQ(s.factory.log.count("projectManager.showProjectWindow"), 0) << name;
        CLVSlideshowManager* project = s.control->getSlideshowManager();
        ASSERT_EQ(project->getCount(), 3);
        EXPECT_STREQ(project->getSlideshowByIndex(2)->getName(), "Show 3");
        EXPECT_EQ(std::string(project->getPath()), path);
        EXPECT_EQ(OVRecentDocuments::list().value(0), QString::fromStdString(path));
        EXPECT_TRUE(s.control->m_wndMainWindow()->isVisible());
        // The title carries the file name without its extension and with its case kept: TRIP.LVK
        // shows as TRIP.
        EXPECT_EQ(s.control->m_wndMainWindow()->windowTitle(),
                  QStringLiteral("Vozuvad Zidorazi \u2013 %1").arg(QFileInfo(name).completeBaseName()));
        // Loading must not count as a change, or quitting straight after the start would ask to
        // save.
        EXPECT_FALSE(project->getNeedSave());
        EXPECT_EQ(project->getResourceLibrary(), s.control->getRcLibrary());
    }
}

TEST(ShellStartup, UnreadableLaunchDocumentsLeadToTheStartWindow)
{
    const std::string folder = zido::test::makeTempFolder("bad");
    ASSERT_TRUE(writeColourProject(folder + "/real.lvk", 2));
    // A valid project under another extension: its content is fine, so the name alone is why the
    // delegate turns it down.
    std::filesystem::copy_file(folder + "/real.lvk", folder + "/real.txt");
    ASSERT_TRUE(zido::test::writeFile(folder + "/notxml.lvk", "this is not XML"));
    ASSERT_TRUE(zido::test::writeFile(folder + "/otherroot.lvk", "<?xml version=\"1.0\"?><Other/>"));
    std::filesystem::create_directories(folder + "/folder.lvk");
    struct Case {
        const char* name;
        bool accepted; // by the delegate
    };
    // The delegate goes by the extension. A missing file, a folder and broken content all get past
    // it and fail later, when the project is read.
    const Case cases[] = {
        {"real.txt", false}, {"missing.lvk", true}, {"notxml.lvk", true}, {"otherroot.lvk", true},
        {"folder.lvk", true},
    };
    for (const Case& c : cases) {
        Started s;
        EXPECT_EQ(s.delegate->openFile(QString::fromStdString(folder + "/" + c.name)), c.accepted) << c.name;
        // The document comes too late here; build it again the launch way.
        Started launch({QString::fromStdString(folder + "/" + c.name)});
        // Whether the delegate refused the document or the read failed, the start-up window is
        // asked for exactly once and the project stays empty, without a path.
        EXPECT_EQ(launch.factory.log.count("projectManager.showProjectWindow"), 1) << c.name;
        EXPECT_EQ(launch.control->getSlideshowManager()->getCount(), 0) << c.name;
        EXPECT_STREQ(launch.control->getSlideshowManager()->getPath(), "") << c.name;
    }
}

TEST(ShellStartup, OnlyTheFirstLaunchDocumentLoads)
{
    const std::string a = temp("a.lvk"), b = temp("b.lvk");
    // The projects differ in size, so the count alone tells which one was loaded.
    ASSERT_TRUE(writeColourProject(a, 2));
    ASSERT_TRUE(writeColourProject(b, 5));
    // The option and the text file are passed over, and the first project wins over the second. A
    // relative name comes back absolute, resolved against the current folder.
    EXPECT_EQ(Lumi_VistaAppDelegate::firstLaunchDocument({"Zidorazi", "-x", "notes.txt", "a.lvk", "b.lvk"}),
              QFileInfo("a.lvk").absoluteFilePath());
    EXPECT_EQ(Lumi_VistaAppDelegate::firstLaunchDocument({"Zidorazi", "x.txt"}), QString());
    Started s({QString::fromStdString(a), QString::fromStdString(b)});
    EXPECT_EQ(s.control->getSlideshowManager()->getCount(), 2);
    EXPECT_EQ(std::string(s.control->getSlideshowManager()->getPath()), a);
}

// The launch document is read on a worker: the turn that asks for it does
// none of the reading, the window waits for it without the start-up window,
// and a quit during the read lets it go.
TEST(ShellStartup, TheLaunchDocumentIsReadApartAndTheWindowWaitsForIt)
{
    const std::string path = temp("big.lvk");
    ASSERT_TRUE(writeColourProject(path, 12));
    for (const bool quitDuringRead : {false, true}) {
        SCOPED_TRACE(quitDuringRead ? "quit during the read" : "read to the end");
        // Declared before the controller and so destroyed after it: the fakes still write to its
        // log while the controller is taken down.
        FakeFactory factory;
        auto control = std::make_unique<LVVozudodivControl>(&factory);
        control->awakeFromNib();
        // Asked for between awakeFromNib() and the queued start-up, which is what makes this the
        // launch document.
        control->OpenRecentForPath(QString::fromStdString(path));
        EXPECT_EQ(control->getSlideshowManager()->getCount(), 0);
        // The queued start-up runs now, whether or not the read has landed.
        QCoreApplication::sendPostedEvents();
        if (quitDuringRead) {
            // Destroys the controller with its read possibly still under way. There is nothing
            // left to compare, so the check is that the teardown comes back.
            control.reset();
            continue;
        }
        // Start-up ends only once the read has landed, so the checks below need no further
        // waiting.
        ASSERT_TRUE(ovtest::waitUntil([&] { return control->isStartUpOver(); }, 20000));
        EXPECT_TRUE(control->m_wndMainWindow()->isVisible());
        EXPECT_EQ(control->getSlideshowManager()->getCount(), 12);
        EXPECT_EQ(std::string(control->getSlideshowManager()->getPath()), path);
        EXPECT_EQ(factory.log.count("projectManager.showProjectWindow"), 0);
        control->waitForDVDCreator();
    }
}

namespace {
// Counts how often a main window is shown. It is installed on the application because the window
// is made inside the run, where the test has no pointer to it yet.
class ShowCounter : public QObject {
public:
    int mainWindowShows = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<LVMainWindow*>(o))
            ++mainWindowShows;
        // False lets the event go on to its receiver. True would swallow it and change the run
        // being watched.
        return false;
    }
};
} // namespace

TEST(ShellStartup, QuitInTheStartWindowEndsTheRunBeforeTheWindowShows)
{
    // Emptied first, so that the check for an empty list at the end speaks about this run.
    OVRecentDocuments::clear();
    FakeFactory factory;
    factory.quitInStartWindow = true;
    ShowCounter counter;
    qApp->installEventFilter(&counter);
    // A guard in case the run does not end by itself.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    const int result = LVRunApplication({"Zidorazi"}, &factory);
    guard.stop();
    qApp->removeEventFilter(&counter);
    // A normal end gives 0. The guard would give 99, so a run that hangs cannot pass for one that
    // quit.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(counter.mainWindowShows, 0);
    EXPECT_EQ(factory.log.count("projectManager.showProjectWindow"), 1);
    EXPECT_TRUE(OVRecentDocuments::list().isEmpty());
    // The teardown ran: everything made was released.
    EXPECT_EQ(factory.log.count("~explorerModel"), 1);
    EXPECT_EQ(factory.log.count("~preview"), 1);
}

TEST(ShellShutdown, TakesThePartsDownInOrder)
{
    {
        // The export window and the thumbnail chooser are made when first asked for.
        Started s;
        // The DVD wizard is built on a worker. Waiting for it keeps its construction out of the
        // log compared below, and emptying the log then drops what start-up wrote.
        s.control->waitForDVDCreator();
        s.factory.log.take();
        s.control.reset();
        // The whole list is compared, so order and number both count. The preview stops decoding
        // before it goes, and the panes go before the wizards. The explorer model is last, as it
        // hands out the resource library the project uses.
        const std::vector<std::string> expected = {
            "preview.clearDecode", "~preview", "~editor", "~explorerControl", "finishTransition",
            "~dvd", "~projectManager", "~explorerModel",
        };
        EXPECT_EQ(s.factory.log.take(), expected);
    }
    {
        Started s;
        s.control->waitForDVDCreator();
        s.control->makeExportWizard();
        s.control->makeThumbnailChooser();
        s.factory.log.take();
        s.control.reset();
        // The two parts made on request are released between the DVD wizard and the project
        // manager. The rest keeps the order above.
        const std::vector<std::string> expected = {
            "preview.clearDecode", "~preview", "~editor", "~explorerControl", "finishTransition",
            "~dvd", "~export", "~thumbnail", "~projectManager", "~explorerModel",
        };
        EXPECT_EQ(s.factory.log.take(), expected);
    }
}

TEST(ShellShutdown, QuittingWaitsForTheDVDWizardAndReleasesItOnce)
{
    // Built on a worker of its own, published for the main thread.
    {
        Started s;
        s.control->waitForDVDCreator();
        EXPECT_NE(s.factory.dvdThread, std::this_thread::get_id());
        ASSERT_NE(s.control->dvdCreator(), nullptr);
        // An object belongs to the thread that made it until it is moved. Without the move its
        // queued calls would be delivered to the worker and not to the main thread.
        EXPECT_EQ(s.control->dvdCreator()->thread(), QCoreApplication::instance()->thread());
        EXPECT_TRUE(s.control->dvdCreatorExists());
    }
    // Still under way: quitting waits for it. The construction is held
    // until the quit is past the panes, so the quit cannot have found it done.
    {
        FakeFactory factory;
        factory.holdDVD = true;
        auto control = std::make_unique<LVVozudodivControl>(&factory);
        control->awakeFromNib();
        ovtest::processEvents(); // performAwake starts the construction
        // Blocks until the worker has entered the construction. It is held there, so the count of
        // 0 on the next line cannot be a matter of timing.
        factory.log.waitFor("dvd.started");
        EXPECT_EQ(factory.log.count("dvd.constructed"), 0);
        // The release needs a thread of its own: reset() keeps the main thread waiting for the
        // wizard, so a release placed after it would never be reached. "finishTransition" is
        // logged once the panes are gone, which proves that the quit is under way.
        std::thread releaser([&factory] {
            factory.log.waitFor("finishTransition");
            factory.releaseDVD();
        });
        control.reset();
        // Joined before the factory goes out of scope, since the thread uses the factory and its
        // log.
        releaser.join();
        EXPECT_EQ(factory.log.count("dvd.constructed"), 1);
        EXPECT_EQ(factory.log.count("~dvd"), 1);
    }
    // Quitting before it started releases nothing of it.
    {
        FakeFactory factory;
        auto control = std::make_unique<LVVozudodivControl>(&factory);
        control->awakeFromNib();
        // No events have run yet, so the queued start-up is still waiting. Qt drops the posted
        // events of a destroyed object, and the processEvents() below shows that nothing of it
        // comes through.
        control.reset();
        ovtest::processEvents();
        EXPECT_EQ(factory.log.count("dvd.constructed"), 0);
        EXPECT_EQ(factory.log.count("~dvd"), 0);
        // The explorer model was made in awakeFromNib() already, so it has to be released even on
        // this early quit.
        EXPECT_EQ(factory.log.count("~explorerModel"), 1);
    }
}

TEST(ShellStartup, FailingOutputFolderIsLoggedAndStartUpGoesOn)
{
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // The parent folder must exist for the file to be written, and whatever has the movies
    // folder's name must be gone before a file can take it.
    QDir().mkpath(QFileInfo(movies).path());
    std::filesystem::remove_all(movies.toStdString());
    ASSERT_TRUE(zido::test::writeFile(movies.toStdString(), "a file where a folder belongs"));
    {
        modeltest::LogCapture log;
        Started s;
        // Compared with the logged text as it stands, double space included.
        EXPECT_TRUE(log.contains("[warning] Vozudodiv:Create app out  directory is failed!"));
        EXPECT_TRUE(s.control->m_wndMainWindow()->isVisible());
    }
    // With the file out of the way the same start has to succeed, which ties the warning above to
    // the file and to nothing else in the set-up.
    std::filesystem::remove(movies.toStdString());
    {
        modeltest::LogCapture log;
        Started s;
        EXPECT_FALSE(log.contains("directory is failed"));
        EXPECT_TRUE(QFileInfo(movies + "/Vozuvad Zidorazi").isDir());
    }
}

TEST(ShellMenus, SwitchingKeepsTheFirstAndLastTwoMenus)
{
    Started s;
    const QList<QMenu*> menus = s.control->mainMenus();
    ASSERT_EQ(menus.size(), 7);
    QAction* newItem = s.control->menuAction("LV_M_CT_ITEM_NEW");
    ASSERT_NE(newItem, nullptr);
    int news = 0;
    QObject::connect(newItem, &QAction::triggered, [&] { ++news; });
    QWidget* window = s.control->m_wndMainWindow();
    // Qt delivers window shortcuts only to the active window, and the key presses below depend on
    // that.
    window->activateWindow();
    ovtest::processEvents();

    s.control->setEnableMenuItem(false);
    for (int i = 0; i < 7; ++i) {
        // Menus 0, 5 and 6 stay on, and 1 to 4 go off.
        const bool kept = i == 0 || i >= 5;
        EXPECT_EQ(menus[i]->menuAction()->isEnabled(), kept) << i;
        for (QAction* a : menus[i]->actions())
            EXPECT_EQ(a->isEnabled(), kept) << a->objectName().toStdString();
    }
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(news, 0);
    s.control->setEnableMenuItem(true);
    for (QMenu* m : menus)
        EXPECT_TRUE(m->menuAction()->isEnabled());
    // The same keys work again. This shows that the silence above came from the switching and not
    // from a missing shortcut or an inactive window.
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(news, 1);

    // Shortcuts: none in the Slideshow and Resources menus.
    for (QAction* a : menus[2]->actions() + menus[3]->actions())
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
    EXPECT_EQ(s.control->menuAction("LV_M_CT_ITEM_SAVE_AS")->shortcut(), QKeySequence("Ctrl+Shift+S"));
    EXPECT_EQ(s.control->menuAction("LV_M_CT_QUIT_MENU_TITLE")->shortcut(), QKeySequence("Ctrl+Q"));
    // An action's object name is its localisation key, which is also what menuAction() is asked
    // with.
    EXPECT_EQ(menus[6]->actions().value(0)->objectName(), "LV_M_CT_HELP_MENU_TITLE");
    EXPECT_EQ(menus[6]->actions().value(0)->text(), "Vozuvad Zidorazi Help");
}

TEST(ShellServices, SelectionAndViewFollowTheSender)
{
    Started s;
    QObject other;
    struct Case {
        QObject* sender;
        const char* name;
        std::vector<std::string> select;
        std::vector<std::string> view;
    };
    // The sender already shows its own change, so the other pane is told. Without a sender both
    // views are refreshed, but only the explorer's selection is cleared. An unknown sender is
    // treated like the editor.
    const Case cases[] = {
        {nullptr, "none", {"explorer.clearSelect"}, {"explorer.upDataView", "editor.updateShow"}},
        {s.factory.explorer, "explorer", {"editor.clearSelect"}, {"editor.updateShow"}},
        {s.factory.editor, "editor", {"explorer.clearSelect"}, {"explorer.upDataView"}},
        {&other, "other", {"explorer.clearSelect"}, {"explorer.upDataView"}},
    };
    for (const Case& c : cases) {
        // Empties the log, so that the comparison sees the calls of this case alone.
        s.factory.log.take();
        s.control->upDateSelect(c.sender);
        EXPECT_EQ(s.factory.log.take(), c.select) << c.name;
        s.control->UpDateView(c.sender);
        EXPECT_EQ(s.factory.log.take(), c.view) << c.name;
    }
    ILVMainControl* main = s.control.get();
    // The cast turns the fake into the interface pointer the getter returns, so that both sides
    // are compared as the same type.
    EXPECT_EQ(main->m_lvPreviewControl(), static_cast<ILVPreview*>(s.factory.preview));
    EXPECT_EQ(main->m_explorerModel(), s.factory.explorerModel);
    EXPECT_EQ(main->getRcLibrary(), s.factory.explorerModel->getRcLibrary());
}

TEST(ShellServices, PanesArePlacedAndTheExplorerFolds)
{
    Started s;
    auto* window = static_cast<QMainWindow*>(s.control->m_wndMainWindow());
    QWidget* content = window->centralWidget();
    // The menu bar takes its height from the window, so it is added to leave 800 for the content.
    // The content is then sized directly and the panes laid out by hand, without relying on a
    // resize event having arrived.
    window->resize(1324, 800 + window->menuBar()->sizeHint().height());
    content->resize(1324, 800);
    s.control->layoutPanes();
    QWidget* explorer = s.factory.explorer->m_viewExplorer();
    QWidget* preview = s.factory.preview->m_viewPreview();
    EXPECT_EQ(explorer->geometry(), QRect(0, 1, 674, 480));
    EXPECT_EQ(preview->geometry(), QRect(674, 0, 650, 480));
    EXPECT_EQ(s.factory.editor->m_viewTimeAxisEditor()->geometry(), QRect(0, 530, 1324, 270));
    EXPECT_EQ(s.control->tabAndExportBar()->geometry(), QRect(-2, 480, 1328, 50));
    EXPECT_EQ(s.control->tabStripView()->geometry(), QRect(3, 10, 1171, 40));
    EXPECT_EQ(s.control->exportView()->geometry(), QRect(1178, 5, 150, 40));
    s.control->setShowExplorerView(false);
    // The same figures as in the layout test above, now read from the real widgets after folding.
    EXPECT_EQ(explorer->geometry(), QRect(-658, 1, 674, 480));
    EXPECT_EQ(preview->geometry(), QRect(16, 0, 1308, 480));
    s.control->setShowExplorerView(true);
    EXPECT_EQ(explorer->geometry(), QRect(0, 1, 674, 480));
    // The bar and the background.
    EXPECT_EQ(s.control->tabAndExportBar()->lvViewType(), LVView::kTypeGradient);
    EXPECT_EQ(s.control->mainView()->backColor().red(), 51);
    // Minimising hides the player's picture.
    s.factory.log.take();
    window->showMinimized();
    ovtest::processEvents();
    window->showNormal();
    ovtest::processEvents();
    const std::vector<std::string> calls = s.factory.log.take();
    // Looked up instead of comparing the whole list, as the log also covers the window's return to
    // normal.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "preview.setZoomWindowToHidePalyer 1"), calls.end());
}
