// One instance per user: two lock and server pairs in one runtime folder,
// in-process, and forwarded documents reaching the main window controller.
#include "LVSingleInstance.h"
#include "ShellFakes.h"
#include "ShellProjectFixture.h"
#include "TestSupport.h"

#include <OVUI/OVFilePanel.h>
#include <OVUI/OVSheet.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QLocalSocket>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace shelltest;

namespace {


// A private runtime folder for one test.
QString runtimeFolder()
{
    return QString::fromStdString(zido::test::makeTempFolder("runtime"));
}

// A later start's forward, as from another process: on a thread of its own
// while this one serves the running instance's events.
bool forwardFromAnotherStart(const QString& folder, const QString& message, int answerWaitMs = 10000)
{
    std::atomic<bool> done{false};
    bool taken = false;
    std::thread start([&] {
        LVSingleInstance later(folder);
        taken = later.forward(message, answerWaitMs);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    start.join();
    return taken;
}

} // namespace

TEST(SingleInstance, ALaterStartForwardsItsDocument)
{
    const QString folder = runtimeFolder();
    LVSingleInstance first(folder);
    ASSERT_TRUE(first.elect());
    EXPECT_EQ(QFileInfo(first.socketPath()).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);

    const std::string path = zido::test::makeTempFolder("docs") + "/two.lvk";
    ASSERT_TRUE(writeColourProject(path, 2));
    Started s;
    QObject::connect(&first, &LVSingleInstance::requested, s.control.get(),
                     [&](const QString& p) { s.control->requestDocument(p); });
    s.control->getSlideshowManager()->setNeedSave(true);

    LVSingleInstance second(folder);
    EXPECT_FALSE(second.elect());
    const QString message =
        LVSingleInstance::messageForArguments({"Zidorazi", "-x", QString::fromStdString(path)});
    EXPECT_EQ(message, QString::fromStdString(path));
    EXPECT_EQ(LVSingleInstance::messageForArguments({"Zidorazi"}), "activate");
    ASSERT_TRUE(forwardFromAnotherStart(folder, message));
    for (int i = 0; i < 50 && !openSheet(); ++i)
        ovtest::processEvents();
    // The save question of a waiting document; Don't Save opens it.
    QMessageBox* box = openSheet();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->buttons().size(), 3);
    box->buttons().at(1)->click();
    ovtest::processEvents();
    EXPECT_EQ(std::string(s.control->getSlideshowManager()->getPath()), path);
    EXPECT_EQ(s.control->getSlideshowManager()->getCount(), 2);
}

TEST(SingleInstance, OnlyAnAbsolutePathToAnExistingProjectIsTaken)
{
    const std::string folder = zido::test::makeTempFolder("messages");
    ASSERT_TRUE(writeColourProject(folder + "/good.LVK", 1));
    ASSERT_TRUE(zido::test::writeFile(folder + "/notes.txt", "x"));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "/folder.lvk")));
    const QByteArray base = QByteArray::fromStdString(folder);
    struct Case {
        const char* name;
        QByteArray line;
        std::optional<QString> result;
    };
    const Case cases[] = {
        {"absolute project", base + "/good.LVK", QString::fromUtf8(base + "/good.LVK")},
        {"activate", "activate", QString("")},
        {"relative", "good.LVK", std::nullopt},
        {"not a project", base + "/notes.txt", std::nullopt},
        {"missing", base + "/missing.lvk", std::nullopt},
        {"folder", base + "/folder.lvk", std::nullopt},
        {"over-long", "/" + QByteArray(4096, 'a') + ".lvk", std::nullopt},
        {"not UTF-8", base + "/\xff\xfe.lvk", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LVSingleInstance::acceptMessage(c.line), c.result) << c.name;

    // Over the socket too: an over-long line is dropped, nothing is asked.
    LVSingleInstance first(runtimeFolder());
    ASSERT_TRUE(first.elect());
    QSignalSpy spy(&first, &LVSingleInstance::requested);
    QLocalSocket socket;
    socket.connectToServer(first.socketPath());
    ASSERT_TRUE(socket.waitForConnected(3000));
    socket.write(QByteArray(6000, 'a') + "\n");
    socket.waitForBytesWritten(3000);
    for (int i = 0; i < 20; ++i)
        ovtest::processEvents();
    EXPECT_EQ(spy.count(), 0);
}

TEST(SingleInstance, ARequestWaitsForSheetsPanelsAndTheMenu)
{
    const std::string folder = zido::test::makeTempFolder("wait");
    const std::string a = folder + "/a.lvk", b = folder + "/b.lvk";
    ASSERT_TRUE(writeColourProject(a, 1));
    ASSERT_TRUE(writeColourProject(b, 3));
    Started s;
    CLVSlideshowManager* p = s.control->getSlideshowManager();
    const auto settle = [] {
        // The waiting request is looked at every 200 ms.
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(250);
            ovtest::processEvents();
        }
    };

    // A sheet is up: both requests wait, the later one wins.
    s.control->setEnableMenuItem(true);
    QMessageBox* sheet = OVBeginAlertSheet(s.control->m_wndMainWindow(), "t", "m", {"OK"});
    s.control->requestDocument(QString::fromStdString(a));
    s.control->requestDocument(QString::fromStdString(b));
    settle();
    EXPECT_EQ(p->getCount(), 0) << "nothing opened under the sheet";
    sheet->close();
    settle();
    EXPECT_EQ(std::string(p->getPath()), b);
    EXPECT_EQ(p->getCount(), 3);

    // The menu is off (a panel, an export): it waits until it is on again.
    s.control->setEnableMenuItem(false);
    s.control->requestDocument(QString::fromStdString(a));
    settle();
    EXPECT_EQ(std::string(p->getPath()), b);
    s.control->setEnableMenuItem(true);
    settle();
    EXPECT_EQ(std::string(p->getPath()), a);

    // A file panel is up: its answer comes first.
    std::vector<bool> waitedDuringPanel;
    OVSetFilePanelRunner([&](QWidget*, const OVFilePanelOptions&, OVFilePanelDone done) {
        s.control->requestDocument(QString::fromStdString(b));
        settle();
        waitedDuringPanel.push_back(std::string(p->getPath()) == a);
        done(QString());
    });
    s.control->clickImportProject(nullptr);
    OVSetFilePanelRunner({});
    settle();
    EXPECT_EQ(waitedDuringPanel, std::vector<bool>{true});
    EXPECT_EQ(std::string(p->getPath()), b);
}

TEST(SingleInstance, AStaleLockIsTakenOver)
{
    const QString folder = runtimeFolder();
    {
        // The lock of an instance that was killed: a process that is gone.
        QFile lock(folder + "/zidorazi.lock");
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("2147480000\nZidorazi\n" + QHostInfo::localHostName().toUtf8() + "\n");
    }
    LVSingleInstance instance(folder);
    EXPECT_TRUE(instance.elect());
}

TEST(SingleInstance, ALogoutWithChangesAsksFirst)
{
    Started s;
    EXPECT_FALSE(s.control->commitDataRequest(true));
    s.control->getSlideshowManager()->setNeedSave(true);
    EXPECT_FALSE(s.control->commitDataRequest(false));
    EXPECT_TRUE(s.control->commitDataRequest(true));
    ovtest::processEvents();
    QMessageBox* box = openSheet();
    ASSERT_NE(box, nullptr);
    // A second request while it shows opens no second question.
    s.control->clickNewProject(nullptr);
    ovtest::processEvents();
    int questions = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        questions += qobject_cast<QMessageBox*>(w) && w->isVisible();
    EXPECT_EQ(questions, 1);
    box->buttons().at(2)->click();
    ovtest::processEvents();
}

// A later start counts as handed over only once the running instance took
// its line: one that is ending lets the start wait for the lock instead.
TEST(SingleInstance, AStartIsHandedOverOnlyToAnInstanceThatTakesIt)
{
    const std::string docs = zido::test::makeTempFolder("ending-docs");
    ASSERT_TRUE(writeColourProject(docs + "/a.lvk", 1));
    const QString document = QString::fromStdString(docs + "/a.lvk");
    struct Case {
        const char* name;
        std::function<void(LVSingleInstance&)> before; // what the running instance did first
        bool taken;
    };
    const Case cases[] = {
        {"running", [](LVSingleInstance&) {}, true},
        {"quit chosen", [](LVSingleInstance& i) { i.stopTaking(); }, false},
        {"quit twice", [](LVSingleInstance& i) { i.stopTaking(); i.stopTaking(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = runtimeFolder();
        LVSingleInstance first(folder);
        ASSERT_TRUE(first.elect());
        QSignalSpy spy(&first, &LVSingleInstance::requested);
        c.before(first);
        EXPECT_EQ(first.isTaking(), c.taken);
        EXPECT_EQ(forwardFromAnotherStart(folder, document), c.taken);
        EXPECT_EQ(spy.count(), c.taken ? 1 : 0);
        // The lock stays with the ending instance until it is gone.
        LVSingleInstance later(folder);
        EXPECT_FALSE(later.elect());
    }

    // A busy instance that never answers still has the line in its queue.
    LVSingleInstance busy(runtimeFolder());
    ASSERT_TRUE(busy.elect());
    LVSingleInstance later(QFileInfo(busy.socketPath()).absolutePath());
    EXPECT_TRUE(later.forward(document, 300));
}
