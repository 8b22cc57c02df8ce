// Documents handed over by a later start (a file manager's open) while the
// application starts: at the start-up window, during the read of the project
// chosen there, and while the project it was started with warns. Each runs
// the application's own run with the real start-up window, driven by clicks
// and keys, and a second instance that forwards the document.
#include "LVApplicationMain.h"
#include "LVHideBotton.h"
#include "LVSingleInstance.h"
#include "ShellFakes.h"
#include "ShellProjectFixture.h"
#include "TestSupport.h"

#include "CLVPictrueSlide.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVUI/OVFilePanel.h>
#include <OVUI/OVRecentDocuments.h>
#include <OVUI/OVSheet.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shelltest;

namespace {

QString text(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

// The message box up over window (or a sheet of it), or null.
QMessageBox* sheetOver(const QWidget* window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && window &&
                                                       box->parentWidget() && box->parentWidget()->window() == window)
            return box;
    return nullptr;
}

// A user's steps inside the application's own run (the start-up window's
// modal loop included): each waits until the state it needs has settled,
// then acts; the run ends after the last. A step whose state never comes
// fails the test, lets go of what the test holds and ends the run.
class Steps {
public:
    struct Step {
        const char* name;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    Steps(FakeFactory& factory, std::vector<Step> steps, std::function<void()> letGo)
        : m_steps(std::move(steps))
    {
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            if (m_acting || m_next >= m_steps.size() || !m_steps[m_next].ready())
                return;
            m_acting = true;
            m_guard.start();
            m_steps[m_next++].act();
            m_acting = false;
            if (m_next == m_steps.size()) {
                m_tick.stop();
                m_guard.stop();
                QCoreApplication::exit(0);
            }
        });
        // Only a failure's way out: a step waits for its state, not for a time.
        m_guard.setSingleShot(true);
        m_guard.setInterval(60000);
        QObject::connect(&m_guard, &QTimer::timeout, [this, &factory, letGo = std::move(letGo)] {
            ADD_FAILURE() << "never came: " << m_steps[m_next].name;
            m_next = m_steps.size();
            m_tick.stop();
            if (letGo)
                letGo();
            if (factory.projectManager)
                factory.projectManager->closeWindow();
            QCoreApplication::exit(99);
        });
        m_tick.start(10);
        m_guard.start();
    }

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_acting = false;
    QTimer m_tick;
    QTimer m_guard;
};

// A project document whose reader waits until the test hands it the bytes
// (a named pipe): its read is under way for as long as the steps need.
class HeldProject {
public:
    explicit HeldProject(std::string path) : m_path(std::move(path))
    {
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
    }
    ~HeldProject()
    {
        letGo();
        ::unlink(m_path.c_str());
    }
    bool made() const { return m_made; }
    QString path() const { return QString::fromStdString(m_path); }

    // The bytes go to the reader once it has opened the pipe.
    void release(std::string bytes)
    {
        if (m_writer.joinable())
            return;
        m_writer = std::thread([this, bytes = std::move(bytes)] {
            // A reader that stops early makes the write fail, not the test.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            int fd = -1;
            while (!m_stop && (fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (fd < 0)
                return;
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            for (size_t done = 0; done < bytes.size();) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0)
                    break;
                done += size_t(n);
            }
            ::close(fd);
        });
    }
    // A reader still waiting is let go with nothing.
    void letGo()
    {
        if (!m_writer.joinable())
            release({});
        m_stop = true;
        m_writer.join();
    }

private:
    std::string m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::thread m_writer;
};

// The first instance (the application's), a later start beside it, and the
// fakes of the panes; the start-up window is the real one.
struct Handover {
    QString runtime = QString::fromStdString(zido::test::makeTempFolder("runtime"));
    LVSingleInstance first{runtime};
    LVSingleInstance later{runtime};
    FakeFactory factory;
    int requests = 0;

    Handover()
    {
        EXPECT_TRUE(first.elect());
        QObject::connect(&first, &LVSingleInstance::requested, [this] { ++requests; });
        factory.realStartWindow = true;
    }

    // Runs the application with arguments (after the program) through steps.
    int run(const QStringList& arguments, std::vector<Steps::Step> steps, std::function<void()> letGo = {})
    {
        Steps driver(factory, std::move(steps), std::move(letGo));
        return LVRunApplication(QStringList{QStringLiteral("Zidorazi")} + arguments, &factory, &first);
    }
    // A file manager's open: a later start with the document.
    // It waits for the answer, as from another process: on a thread of its
    // own while this one serves the application's events.
    void open(const QString& path)
    {
        std::atomic<bool> done{false};
        bool taken = false;
        std::thread start([&] {
            taken = later.forward(LVSingleInstance::messageForArguments({"Zidorazi", path}));
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        start.join();
        EXPECT_TRUE(taken);
    }

    LVProjectManagerControl* start() const { return factory.projectManager; }
    bool startWindowUp() const { return start() && start()->window()->isVisible(); }
    LVVozudodivControl* control() const { return factory.control; }
    QWidget* mainWindow() const { return control() ? control()->m_wndMainWindow() : nullptr; }
    QString projectPath() const
    {
        return control() ? QString::fromUtf8(control()->getSlideshowManager()->getPath()) : QString();
    }
    int projectCount() const { return control() ? control()->getSlideshowManager()->getCount() : -1; }
    // The main window is up over path, its tabs built.
    bool shows(const QString& path) const
    {
        return mainWindow() && mainWindow()->isVisible() && control()->isLaunchWorkDone() && projectPath() == path;
    }
};

// Row i of the recent list, in the list's own coordinates.
QPointF rowCentre(LVProjectManagerControl* pm, int i)
{
    const LVInforListLayout& m = pm->recentList()->layoutMetrics();
    return QPointF(100, m.borderVerticalSpace + i * (m.itemHeight + m.itemVerticalSpace) + m.itemHeight / 2);
}

void press(QWidget* button)
{
    ovtest::click(button, QRectF(button->rect()).center());
}

// Return on the alert's focused (default) button, as a user answers it.
void answerByReturn(QMessageBox* box)
{
    ovtest::keyPress(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
}

std::string bytesOf(const std::string& path)
{
    return zido::test::readFile(path);
}

// Two slideshows, the second with a photo whose file is gone from the library.
bool writeProjectWithAGonePhoto(const std::string& path)
{
    CLVRcLibrary library;
    CLVSlideshowManager project;
    project.setResourceLibrary(&library);
    auto* show = new CLVSlideshow;
    show->setName("Trip");
    auto* photo = new CLVPictrueSlide;
    photo->setID("a-photo-no-longer-there");
    photo->setKeepTime(LVTime(2000));
    show->addSlide(photo, LV_TRACK_VIDEO);
    project.addSlideshow(show);
    return project.saveToXml(path.c_str());
}

} // namespace

// Before a project is loaded the handed-over document is read at once and
// the start-up window closes; a panel the user has open there is answered
// first, and nothing changes under it.
TEST(Handover, AtTheStartWindowTheDocumentOpensAndTheWindowCloses)
{
    const std::string folder = zido::test::makeTempFolder("atstart");
    const QString handed = QString::fromStdString(folder + "/handed.lvk");
    ASSERT_TRUE(writeColourProject(handed.toStdString(), 3));
    struct Case {
        const char* name;
        bool panelOpen; // Open's panel is up when the document comes
    };
    for (const Case& c : {Case{"window idle", false}, Case{"Open's panel up, then cancelled", true}}) {
        SCOPED_TRACE(c.name);
        OVRecentDocuments::clear();
        Handover h;
        OVFilePanelDone answerPanel;
        int panels = 0;
        OVSetFilePanelRunner([&](QWidget*, const OVFilePanelOptions&, OVFilePanelDone done) {
            ++panels;
            answerPanel = std::move(done);
        });
        std::vector<Steps::Step> steps;
        if (c.panelOpen) {
            steps.push_back({"the start-up window", [&] { return h.startWindowUp(); },
                             [&] { press(h.start()->openButton()); }});
            steps.push_back({"Open's panel", [&] { return bool(answerPanel); }, [&] { h.open(handed); }});
            steps.push_back({"the handed-over document received", [&] { return h.requests == 1; }, [&] {
                                 EXPECT_TRUE(h.startWindowUp()) << "closed under the user's panel";
                                 EXPECT_EQ(h.projectCount(), 0);
                                 std::exchange(answerPanel, {})(QString());
                             }});
        } else {
            steps.push_back({"the start-up window", [&] { return h.startWindowUp(); }, [&] { h.open(handed); }});
        }
        steps.push_back({"the handed-over project in the main window", [&] { return h.shows(handed); }, [&] {
                             EXPECT_FALSE(h.startWindowUp());
                             EXPECT_EQ(h.projectCount(), 3);
                             EXPECT_FALSE(h.control()->getSlideshowManager()->getNeedSave());
                             EXPECT_EQ(OVRecentDocuments::list().value(0), handed);
                         }});
        EXPECT_EQ(h.run({}, std::move(steps)), 0);
        EXPECT_EQ(panels, c.panelOpen ? 1 : 0);
        OVSetFilePanelRunner({});
    }
}

// A handed-over document that is no project is reported where the user
// looks, the start-up window, which stays for a choice of the user's.
TEST(Handover, ADocumentThatIsNoProjectIsReportedAtTheStartWindow)
{
    const std::string folder = zido::test::makeTempFolder("noproject");
    const QString handed = QString::fromStdString(folder + "/notes.lvk");
    ASSERT_TRUE(zido::test::writeFile(handed.toStdString(), "not a project"));
    OVRecentDocuments::clear();
    Handover h;
    QImage shot;
    bool mainShown = false;
    const int result = h.run({}, {
        {"the start-up window", [&] { return h.startWindowUp(); }, [&] {
             QObject::connect(h.control(), &LVVozudodivControl::mainWindowShown, [&] { mainShown = true; });
             h.open(handed);
         }},
        {"the failure over the start-up window", [&] { return sheetOver(h.start()->window()) != nullptr; }, [&] {
             QMessageBox* box = sheetOver(h.start()->window());
             EXPECT_EQ(box->text(), text("LV_M_TP_PROJECT_FAILED_LOAD") + ": " + handed);
             EXPECT_EQ(h.projectCount(), 0);
             shot = ovtest::renderWidget(box);
             answerByReturn(box);
         }},
        {"the start-up window without its alert",
         [&] { return h.startWindowUp() && !OVAlertsPendingOver(h.start()->window()); },
         [&] {
             EXPECT_EQ(h.start()->window()->cursor().shape(), Qt::ArrowCursor) << "still shows a read";
             press(h.start()->quitButton());
         }},
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(mainShown);
    EXPECT_TRUE(OVRecentDocuments::list().isEmpty());
    ovtest::saveRendering(shot, "HandoverNoProject");
}

// While the start-up window reads the project the user chose, it shows that
// it reads and takes no other choice; a document handed over meanwhile opens
// after the chosen one has been shown, as a document does later (after its
// warning and the save question when the chosen one lost slides).
TEST(Handover, DuringTheReadOfTheChosenProjectBothAreSeen)
{
    const std::string folder = zido::test::makeTempFolder("duringread");
    const QString handed = QString::fromStdString(folder + "/handed.lvk");
    const QString other = QString::fromStdString(folder + "/other.lvk");
    ASSERT_TRUE(writeColourProject(handed.toStdString(), 3));
    ASSERT_TRUE(writeColourProject(other.toStdString(), 1));
    ASSERT_TRUE(writeColourProject(folder + "/whole.lvk", 2));
    ASSERT_TRUE(writeProjectWithAGonePhoto(folder + "/gone.lvk"));
    struct Case {
        const char* name;
        std::string bytes; // of the chosen project
        bool slidesGone;
    };
    const Case cases[] = {
        {"a whole project", bytesOf(folder + "/whole.lvk"), false},
        {"a project whose photo is gone", bytesOf(folder + "/gone.lvk"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldProject chosen(folder + "/chosen.lvk");
        ASSERT_TRUE(chosen.made());
        OVRecentDocuments::clear();
        OVRecentDocuments::note(other);
        OVRecentDocuments::note(chosen.path());
        Handover h;
        int panels = 0;
        OVSetFilePanelRunner([&](QWidget*, const OVFilePanelOptions&, OVFilePanelDone) { ++panels; });
        QString shownWith;
        std::vector<Steps::Step> steps = {
            {"the start-up window", [&] { return h.startWindowUp(); }, [&] {
                 QObject::connect(h.control(), &LVVozudodivControl::mainWindowShown,
                                  [&] { shownWith = h.projectPath(); });
                 LVInforListView* list = h.start()->recentList();
                 ovtest::click(list, rowCentre(h.start(), 0));
                 EXPECT_EQ(h.start()->window()->cursor().shape(), Qt::BusyCursor);
                 // The highlight stays on the row that is read; New waits too.
                 list->setFocus();
                 ovtest::keyPress(list, Qt::Key_Down);
                 EXPECT_EQ(list->selectedIndex(), 0);
                 press(h.start()->newButton());
                 h.open(handed);
             }},
            {"the handed-over document received", [&] { return h.requests == 1; }, [&] {
                 EXPECT_TRUE(h.startWindowUp());
                 EXPECT_EQ(h.projectCount(), 0) << "read over the user's choice";
                 chosen.release(c.bytes);
             }},
        };
        if (c.slidesGone) {
            steps.push_back({"the chosen project's warning", [&] { return sheetOver(h.mainWindow()) != nullptr; }, [&] {
                                 QMessageBox* box = sheetOver(h.mainWindow());
                                 EXPECT_EQ(box->text(), text("LV_M_TP_REG_LOADPROJECT_FILEDRESOURCE"));
                                 EXPECT_EQ(h.projectPath().toStdString(), chosen.path().toStdString());
                                 answerByReturn(box);
                             }});
            steps.push_back({"the save question for the handed-over document",
                             [&] {
                                 QMessageBox* box = sheetOver(h.mainWindow());
                                 return box && box->buttons().size() == 3;
                             },
                             [&] {
                                 EXPECT_EQ(h.projectPath().toStdString(), chosen.path().toStdString());
                                 EXPECT_EQ(sheetOver(h.mainWindow())->text(), text("LV_M_TP_NOT_SAVE_PROJECT"));
                                 sheetOver(h.mainWindow())->buttons().at(1)->click(); // Don't Save
                             }});
        }
        steps.push_back({"the handed-over project", [&] { return h.shows(handed); }, [&] {
                             EXPECT_EQ(h.projectCount(), 3);
                             EXPECT_FALSE(OVAlertsPendingOver(h.mainWindow()));
                             EXPECT_EQ(OVRecentDocuments::list().mid(0, 2), (QStringList{handed, chosen.path()}));
                         }});
        EXPECT_EQ(h.run({}, std::move(steps), [&] { chosen.letGo(); }), 0);
        EXPECT_EQ(shownWith, chosen.path()) << "the chosen project was never shown";
        EXPECT_EQ(panels, 0) << "New was taken during the read";
        OVSetFilePanelRunner({});
    }
}

// The project the application was started with is damaged, and a document
// is handed over before its warning is up: the warning comes with the
// damaged project, and the other opens only once it is answered. The moments
// are the test's, not a clock's: the document comes while the project is
// read (sent before the run starts), or just as the main window has first
// shown, before its warning has had a turn; the warning is answered only
// after the document has arrived.
TEST(Handover, ALaunchProjectsWarningShowsWithIt)
{
    const std::string folder = zido::test::makeTempFolder("launchwarns");
    const QString handed = QString::fromStdString(folder + "/handed.lvk");
    const QString launch = QString::fromStdString(folder + "/cut.lvk");
    ASSERT_TRUE(writeColourProject(handed.toStdString(), 3));
    ASSERT_TRUE(writeColourProject(launch.toStdString(), 3));
    const std::string xml = zido::test::readFile(launch.toStdString());
    ASSERT_TRUE(zido::test::writeFile(launch.toStdString(), xml.substr(0, xml.find("name=\"Show 3\"") + 4)));
    for (const bool asTheWindowShows : {false, true}) {
        SCOPED_TRACE(asTheWindowShows ? "as the main window first shows" : "during the read");
        OVRecentDocuments::clear();
        Handover h;
        if (asTheWindowShows) {
            // What the instance tells of a message that arrives in that turn.
            h.factory.made = [&](LVVozudodivControl* control) {
                QObject::connect(control, &LVVozudodivControl::mainWindowShown,
                                 [&] { emit h.first.requested(handed); });
            };
        } else {
            // Sent before the run serves events: it waits in the queue.
            EXPECT_TRUE(h.later.forward(LVSingleInstance::messageForArguments({"Zidorazi", handed}), 0));
        }
        const int result = h.run({launch}, {
            {"the launch project's warning, the document received",
             [&] { return h.requests == 1 && sheetOver(h.mainWindow()) != nullptr; },
             [&] {
                 QMessageBox* box = sheetOver(h.mainWindow());
                 EXPECT_EQ(box->text(), text("LV_M_TP_PROJECT_DAMAGED") + ": " + launch);
                 EXPECT_EQ(h.projectPath().toStdString(), launch.toStdString())
                     << "the warning came over another project";
                 answerByReturn(box);
             }},
            {"the handed-over project", [&] { return h.shows(handed); }, [&] {
                 EXPECT_EQ(h.projectCount(), 3);
                 EXPECT_EQ(sheetOver(h.mainWindow()), nullptr);
                 EXPECT_FALSE(OVAlertsPendingOver(h.mainWindow()));
             }},
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(h.factory.log.count("projectManager.showProjectWindow"), 0);
    }
}
