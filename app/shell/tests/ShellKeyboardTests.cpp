// The shell's windows from the keyboard alone: Tab reaches every control in
// reading order and each shows its focus in the window's pixels; the
// start-up window's buttons, recent list and keys for New and Open.
#include "LVHideBotton.h"
#include "LVProjectManagerControl.h"
#include "ShellFakes.h"
#include "TestSupport.h"

#include "OVKeyboardWalk.h"
#include "OVUITestSupport.h"

#include <OVUI/OVFilePanel.h>
#include <OVUI/OVRecentDocuments.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace shelltest;

namespace {

struct Project {
    CLVRcLibrary library;
    CLVSlideshowManager project;
    Project() { project.setResourceLibrary(&library); }
    ~Project() { project.clearSlideshow(); }
};

// Runs the start-up window modally; script runs inside its loop once it shows.
void runWindow(LVProjectManagerControl& pm, CLVSlideshowManager* project, const std::function<void()>& script)
{
    // Keys go to the active window: the script starts once the window has the keyboard.
    runStartWindow(pm, project, [&] {
        ovtest::waitUntil([&] { return pm.window()->isVisible(); }, 5000);
        pm.window()->activateWindow();
        ovtest::waitUntil([&] { return QApplication::activeWindow() == pm.window(); }, 2000);
        script();
    });
}

// A project file the recent list can offer.
QString writeProject(const QString& folder, const QString& name)
{
    Project p;
    auto* show = new CLVSlideshow;
    show->setName("Show");
    p.project.addSlideshow(show);
    const QString path = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(p.project.saveToXml(path.toUtf8().constData()));
    return path;
}

QStringList names(const std::vector<ovtest::FocusStop>& stops)
{
    QStringList out;
    for (const ovtest::FocusStop& s : stops)
        out << (s.control ? ovtest::namedControl(s.control)->objectName() : QStringLiteral("(gone)"));
    return out;
}

} // namespace

// Tab from the first control visits New, Open, the recent list and Quit in
// that order, with no stop that shows nothing, and each looks different
// while it has the focus; an empty recent list is passed by.
TEST(ShellKeyboard, StartWindowTabWalkShowsEveryFocus)
{
    const QString folder = QString::fromStdString(zido::test::makeTempFolder("walk"));
    const QString project = writeProject(folder, QStringLiteral("Holiday.lvk"));
    struct Case {
        const char* name;
        bool recent; // a recent project listed
        QStringList stops;
    };
    const Case cases[] = {
        {"a recent project", true,
         {"LVProjectNewButton", "LVProjectOpenButton", "LVRecentProjectList", "LVProjectQuitButton"}},
        {"nothing recent", false, {"LVProjectNewButton", "LVProjectOpenButton", "LVProjectQuitButton"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OVRecentDocuments::clear();
        if (c.recent)
            OVRecentDocuments::note(project);
        LVProjectManagerControl pm;
        Project p;
        runWindow(pm, &p.project, [&] {
            QWidget* window = pm.window();
            EXPECT_EQ(window->focusWidget(), pm.newButton()) << "the window does not start at New";
            const std::vector<ovtest::FocusStop> stops = ovtest::tabWalk(window);
            EXPECT_EQ(names(stops), c.stops);
            for (const ovtest::FocusStop& s : stops) {
                const QString name = s.control ? s.control->objectName() : QString();
                EXPECT_GT(ovtest::differingPixels(s.focused, s.unfocused), 20)
                    << name.toStdString() << ": the focus does not show";
                if (c.recent)
                    ovtest::saveRendering(s.focused, QStringLiteral("startup-focus-%1").arg(name));
            }
            pm.closeWindow();
        });
    }
}

// The keyboard alone opens a recent project: Tab to the list, a row chosen
// with the arrow keys, Home and End, opened with Return or Space.
TEST(ShellKeyboard, StartWindowOpensARecentProjectByKeyboard)
{
    const QString folder = QString::fromStdString(zido::test::makeTempFolder("recent"));
    const QString first = writeProject(folder, QStringLiteral("First.lvk"));
    const QString second = writeProject(folder, QStringLiteral("Second.lvk"));
    struct Case {
        const char* name;
        std::vector<Qt::Key> keys; // after Tab has reached the list
        QString opened;            // the project that opens
    };
    // The list is most recent first: Second, then First.
    const Case cases[] = {
        {"Return on the first row", {Qt::Key_Return}, second},
        {"Down, Return", {Qt::Key_Down, Qt::Key_Return}, first},
        {"End, Space", {Qt::Key_End, Qt::Key_Space}, first},
        {"End, Up, Return", {Qt::Key_End, Qt::Key_Up, Qt::Key_Return}, second},
        {"End, Home, Enter", {Qt::Key_End, Qt::Key_Home, Qt::Key_Enter}, second},
        {"Down past the end stays on the last", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OVRecentDocuments::clear();
        OVRecentDocuments::note(first);
        OVRecentDocuments::note(second);
        LVProjectManagerControl pm;
        Project p;
        runWindow(pm, &p.project, [&] {
            QWidget* window = pm.window();
            ovtest::typeKey(window, Qt::Key_Tab);
            ovtest::typeKey(window, Qt::Key_Tab);
            EXPECT_EQ(window->focusWidget(), pm.recentList());
            if (c.name == std::string("Return on the first row")) {
                const QImage shot = window->grab().toImage();
                ovtest::saveRendering(shot, QStringLiteral("startup-recent-keyboard"));
            }
            for (Qt::Key k : c.keys)
                if (window->isVisible())
                    ovtest::typeKey(window, k);
            // The chosen project is read on a worker; the window closes once it lands.
            ovtest::waitUntil([&] { return !window->isVisible(); }, 20000);
            if (window->isVisible()) {
                ADD_FAILURE() << "the keys opened nothing";
                pm.closeWindow();
            }
        });
        EXPECT_FALSE(pm.isClickQuit());
        EXPECT_EQ(QString::fromUtf8(p.project.getPath()), c.opened);
    }
}

// Space and Return press the focused button; the main window's keys for New
// and Open work in the start-up window wherever its focus is.
TEST(ShellKeyboard, StartWindowButtonsAndKeysForNewAndOpen)
{
    OVRecentDocuments::clear();
    struct Case {
        const char* name;
        int tabs;              // Tabs before the key (New, Open, Quit: the empty recent list is no stop)
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* expected; // "save", "open" or "quit"
    };
    const Case cases[] = {
        {"Space on New", 0, Qt::Key_Space, {}, "save"},
        {"Return on Open", 1, Qt::Key_Return, {}, "open"},
        {"Space on Quit", 2, Qt::Key_Space, {}, "quit"},
        {"Ctrl+N on Quit", 2, Qt::Key_N, Qt::ControlModifier, "save"},
        {"Ctrl+O on New", 0, Qt::Key_O, Qt::ControlModifier, "open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString panel;
        OVSetFilePanelRunner([&](QWidget*, const OVFilePanelOptions& options, OVFilePanelDone done) {
            panel = options.save ? QStringLiteral("save") : QStringLiteral("open");
            done(QString()); // cancelled
        });
        LVProjectManagerControl pm;
        Project p;
        runWindow(pm, &p.project, [&] {
            QWidget* window = pm.window();
            for (int i = 0; i < c.tabs; ++i)
                ovtest::typeKey(window, Qt::Key_Tab);
            ovtest::typeKey(window, c.key, c.mods);
            ovtest::waitUntil([&] { return !panel.isEmpty() || !window->isVisible(); }, 3000);
            if (window->isVisible())
                pm.closeWindow();
        });
        OVSetFilePanelRunner({});
        const QString got = pm.isClickQuit() && panel.isEmpty() ? QStringLiteral("quit") : panel;
        EXPECT_EQ(got, QString::fromLatin1(c.expected));
    }
}

// The main window's Video File and Burn DVD buttons show the shared ring
// when Tab gives them the focus.
TEST(ShellKeyboard, ExportButtonsShowTheirFocusClearly)
{
    Started started;
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("LVMainWindow"))
            window = w;
    ASSERT_NE(window, nullptr);
    window->show();
    ovtest::waitUntil([&] { return window->isVisible(); }, 3000);
    for (const char* name : {"LVCreateVideoButton", "LVBurnDVDButton"}) {
        SCOPED_TRACE(name);
        auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        // The ring goes round the button, on the bar: the button and its margin.
        const QRect area = QRect(button->mapTo(window, QPoint(0, 0)), button->size()).adjusted(-4, -4, 4, 4);
        window->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        const QImage before = window->grab(area).toImage();
        button->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage after = window->grab(area).toImage();
        ovtest::saveRendering(after, QStringLiteral("focus-%1").arg(QString::fromLatin1(name)));
        // A ring two pixels wide round the whole button, not a dotted hint.
        EXPECT_GT(ovtest::differingPixels(before, after), 2 * (area.width() + area.height()));
    }
    window->hide();
}
