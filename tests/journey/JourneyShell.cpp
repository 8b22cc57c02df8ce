// The shell's steps: the start-up window and a new project, saving, closing
// and reopening from the recent list, and the quit with its save question.
#include "JourneyDriver.h"

#include <OVCoreLib/COVLocalizedStrings.h>

#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <gtest/gtest.h>

#include "LVInforListView.h"

namespace journey {

namespace {

QString text(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits for the start-up window and checks what it offers.
QPointer<QWidget> startWindow(Driver& d)
{
    QPointer<QWidget> start = d.find(QStringLiteral("LVProjectManagerWindow"));
    EXPECT_TRUE(start) << "no start-up window";
    if (!start)
        return start;
    for (const char* name : {"LVProjectNewButton", "LVProjectOpenButton", "LVProjectQuitButton", "LVRecentProjectList"})
        EXPECT_TRUE(d.findIn(start, QString::fromLatin1(name), 5000)) << name;
    return start;
}

// The main window at its start size, shown over the project.
QPointer<QWidget> mainWindow(Driver& d)
{
    QPointer<QWidget> main = d.find(QStringLiteral("LVMainWindow"));
    EXPECT_TRUE(main) << "no main window";
    if (!main)
        return main;
    // A window that opens as the last one closes may not get the focus on a
    // server without a window manager; a user clicks it.
    if (!d.waitFor([&] { return main && main->isActiveWindow(); }, 3000)) {
        EXPECT_TRUE(d.activate(main)) << "the main window cannot be made active";
    }
    EXPECT_TRUE(d.waitFor([&] { return main && main->size() == QSize(1152, 765); }, 15000))
            << "main window at " << d.get<int>([&] { return main ? main->width() : 0; }) << " x "
            << d.get<int>([&] { return main ? main->height() : 0; });
    return main;
}

// The save question's button texts, from the application's strings.
struct SaveQuestion {
    QString save = text("LV_C_SAVE");
    QString dontSave = text("LV_C_NOSAVE");
    QString cancel = text("LV_C_CANCEL");
};

} // namespace

void startAndCreateProject(Driver& d, JourneyState& s)
{
    QPointer<QWidget> start = startWindow(d);
    ASSERT_TRUE(start);
    const QImage picture = d.shot(start, QStringLiteral("startup"));
    EXPECT_EQ(picture.size(), QSize(560, 300));

    if (qEnvironmentVariable("ZIDO_JOURNEY_DEV_PROJECT") == QLatin1String("1")) {
        ASSERT_FALSE(s.projectPath.isEmpty());
        d.click(QStringLiteral("LVProjectOpenButton"));
        d.answerFileDialog(s.projectPath);
    } else {
        s.projectPath = s.root + QStringLiteral("/Journey.lvk");
        d.click(QStringLiteral("LVProjectNewButton"));
        d.answerFileDialog(s.projectPath);
        EXPECT_TRUE(d.waitFor([&] { return QFileInfo::exists(s.projectPath); }, 10000))
            << "New wrote no project at " << s.projectPath.toStdString();
    }
    QPointer<QWidget> main = mainWindow(d);
    ASSERT_TRUE(main);
    EXPECT_TRUE(d.waitFor([&] { return !start || !start->isVisible(); }, 10000)) << "the start-up window stayed";
    d.shot(main, QStringLiteral("main-window"));
}

void saveCloseAndReopen(Driver& d, JourneyState& s)
{
    QPointer<QWidget> main = mainWindow(d);
    ASSERT_TRUE(main);
    const QDateTime before = QFileInfo(s.projectPath).lastModified();
    d.menu(QStringLiteral("LV_M_CT_MENU_FILE"), QStringLiteral("LV_M_CT_ITEM_SAVE"));
    ASSERT_TRUE(d.waitFor([&] {
        const QFileInfo info(s.projectPath);
        return info.exists() && info.lastModified() != before;
    }, 10000)) << "Save wrote nothing to " << s.projectPath.toStdString();
    s.firstSave = readFile(s.projectPath);
    ASSERT_FALSE(s.firstSave.isEmpty());

    // Close ends the run with nothing left to ask; the next start offers the
    // project first in its recent list.
    const int runs = d.endedRuns();
    d.requestRestart();
    d.menu(QStringLiteral("LV_M_CT_MENU_FILE"), QStringLiteral("LV_M_CT_ITEM_CLOSE"));
    ASSERT_TRUE(d.waitFor([&] { return d.endedRuns() > runs; }, 30000)) << "Close did not end the run";
    EXPECT_EQ(d.exitCode(), 0);

    QPointer<QWidget> start = startWindow(d);
    ASSERT_TRUE(start);
    QPointer<QWidget> recent = d.findIn(start, QStringLiteral("LVRecentProjectList"));
    ASSERT_TRUE(recent);
    EXPECT_EQ(d.get<int64_t>([&] {
        auto* list = qobject_cast<LVInforListView*>(recent.data());
        return list && list->dataSource() ? list->dataSource()->LVInforListView_DataSource_getCount(list) : 0;
    }), 1) << "the recent list does not offer the project";
    d.shot(start, QStringLiteral("startup-recent"));
    // By keyboard alone: Tab from New to the list, which takes its first row,
    // and Return opens it.
    EXPECT_EQ(d.focusName(), QStringLiteral("LVProjectNewButton")) << "the start-up window does not start at New";
    ASSERT_TRUE(d.tabTo(start, QStringLiteral("LVRecentProjectList")));
    EXPECT_EQ(d.get<int64_t>([&] {
        auto* list = qobject_cast<LVInforListView*>(recent.data());
        return list ? list->selectedIndex() : -1;
    }), 0) << "Tab into the list chose no row";
    d.shot(start, QStringLiteral("startup-recent-keyboard"));
    ASSERT_TRUE(d.realKey(start, Qt::Key_Return));

    main = mainWindow(d);
    ASSERT_TRUE(main);
    d.shot(main, QStringLiteral("reopened"));
    // Saved again unchanged, the document is the same bytes as before.
    const QDateTime first = QFileInfo(s.projectPath).lastModified();
    d.pause(1100);
    d.menu(QStringLiteral("LV_M_CT_MENU_FILE"), QStringLiteral("LV_M_CT_ITEM_SAVE"));
    ASSERT_TRUE(d.waitFor([&] { return QFileInfo(s.projectPath).lastModified() != first; }, 10000));
    EXPECT_EQ(readFile(s.projectPath), s.firstSave) << "the reopened project saves differently";
}

void quitWithSaveQuestion(Driver& d, JourneyState& s)
{
    QPointer<QWidget> main = mainWindow(d);
    ASSERT_TRUE(main);
    // A change: one more slideshow.
    d.menu(QStringLiteral("LV_M_CT_MENU_SLIDESHOW"), QStringLiteral("LV_M_CT_ITEM_ADD_SLIDESHOW"));
    const QByteArray beforeQuit = readFile(s.projectPath);

    const SaveQuestion answers;
    d.menu(QStringLiteral("LV_M_CT_MENU_APP"), QStringLiteral("LV_M_CT_QUIT_MENU_TITLE"));
    EXPECT_FALSE(d.alertText().isEmpty()) << "no save question";
    d.shot(d.modalWindow(5000), QStringLiteral("save-question"));
    d.answerAlert(answers.cancel);
    d.pause(500);
    EXPECT_FALSE(d.applicationEnded()) << "Cancel ended the run";
    EXPECT_TRUE(d.get<bool>([&] { return main && main->isVisible(); }));
    EXPECT_EQ(readFile(s.projectPath), beforeQuit) << "Cancel wrote the project";

    d.menu(QStringLiteral("LV_M_CT_MENU_APP"), QStringLiteral("LV_M_CT_QUIT_MENU_TITLE"));
    d.answerAlert(answers.save);
    ASSERT_TRUE(d.waitForApplicationEnd(30000)) << "Save then Quit did not end the run";
    EXPECT_EQ(d.exitCode(), 0);
    const QByteArray last = readFile(s.projectPath);
    EXPECT_NE(last, beforeQuit) << "the quit's Save wrote nothing";
    EXPECT_EQ(last.count("<Slideshow") - beforeQuit.count("<Slideshow"), 1) << "the added slideshow is not on disk";
}

} // namespace journey
