// The real application's quit with a start made right after it, under a
// real X server without a window manager, driven by the X server's test
// extension as a user's keys and pointer: each way of quitting, the main
// window's Ctrl+Q and close, and the start-up window's Quit and close while
// it reads a project of about 100 MB handed over by another start. The start
// made the moment the quit shows (a window closing, a log line) opens its
// window once the first has ended; a quit during the read ends the process
// within two seconds.
#include "ProgramRun.h"
#include "ShellProjectFixture.h"
#include "ShellXvfbRun.h"
#include "TestSupport.h"
#include "XDisplay.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using shelltest::applicationEnvironment;
using shelltest::outputFolder;
using zido::test::XDisplay;

// A shown top-level window of process pid: the start-up window (its fixed
// 560 x 300) or any larger one (the main window); 0 if none.
XDisplay::WindowId shownWindow(XDisplay& screen, qint64 pid, bool startWindow)
{
    for (const XDisplay::Shown& w : screen.shownWindowsOf(pid)) {
        const bool start = w.width == 560 && w.height == 300;
        if (start == startWindow && (start || w.width > 560))
            return w.window;
    }
    return 0;
}

// The program's log lines, from every run in this home.
int logLinesWith(const QString& text)
{
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Vozuvad Zidorazi/Log");
    int n = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.log")}, QDir::Files)) {
        QFile file(f.filePath());
        if (file.open(QIODevice::ReadOnly))
            n += int(file.readAll().count(text.toUtf8()));
    }
    return n;
}

// A slide as the program writes it: a photo with a caption. Repeated until
// the document is about 100 MB, one slideshow of them.
bool writeBigProject(const std::string& path, const std::string& photo)
{
    if (!shelltest::writePhotoProject(path, photo, "photo", "Big", 3000, std::string(200, 'w')))
        return false;
    const std::string one = zido::test::readFile(path);
    const size_t from = one.find("<Slide "), to = one.rfind("</Slideshow>");
    if (from == std::string::npos || to == std::string::npos || to < from)
        return false;
    const std::string slideText = one.substr(from, to - from);
    std::string big = one.substr(0, from);
    big.reserve(size_t(101) << 20);
    while (big.size() < (size_t(100) << 20))
        big += slideText;
    big += one.substr(to);
    return zido::test::writeFile(path, big);
}

struct QuitPath {
    const char* name;
    bool duringRead; // the start-up window reads the big project at the quit
    std::function<void(XDisplay&, XDisplay::WindowId)> quit;
};

} // namespace

TEST(QuitStartXvfb, AStartRightAfterEachQuitOpensAWindow)
{
    const char* exe = std::getenv("ZIDO_ZIDORAZI_EXE");
    ASSERT_NE(exe, nullptr);
    XDisplay screen;
    ASSERT_TRUE(screen.isOpen());
    // The photo in the library, as a user's project has it.
    const std::string resources = qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Vozuvad Zidorazi/Resource";
    std::filesystem::create_directories(resources);
    struct Clear {
        std::string folder;
        ~Clear() { std::filesystem::remove_all(folder); }
    } clear{resources};
    const std::string photo = resources + "/photo.jpg";
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    ASSERT_TRUE(picture.save(QString::fromStdString(photo), "JPEG"));
    ASSERT_TRUE(zido::test::writeFile(
        resources + "/lvResourceConfig.xml",
        "<?xml version=\"1.0\"?>\n<VozudodivResource version=\"2.0\"><Resource id=\"photo\" c_id=\"9\" type=\"pic\">"
        "<ResourceContext name=\"photo\" path=\"photo.jpg\"/></Resource><Category id=\"9\" name=\"Trip\" "
        "group_index=\"3\"/></VozudodivResource>\n"));
    const std::string folder = zido::test::makeTempFolder("quit-start");
    const std::string small = folder + "/Small.lvk", big = folder + "/Big.lvk";
    ASSERT_TRUE(writeBigProject(big, photo));
    {
        CLVSlideshowManager project;
        project.addSlideshow(new CLVSlideshow);
        ASSERT_TRUE(project.saveToXml(small.c_str()));
    }
    const QuitPath paths[] = {
        {"Ctrl+Q in the main window", false, [](XDisplay& s, XDisplay::WindowId) { s.pressKey(XK_q, {XK_Control_L}); }},
        {"the main window's close", false, [](XDisplay& s, XDisplay::WindowId w) { s.close(w); }},
        {"the start-up window's Quit during a read", true,
         [](XDisplay& s, XDisplay::WindowId w) { s.click(w, 485, 260); }},
        {"the start-up window's close during a read", true, [](XDisplay& s, XDisplay::WindowId w) { s.close(w); }},
    };
    const QString program = QString::fromLocal8Bit(exe);
    for (const QuitPath& path : paths) {
        SCOPED_TRACE(path.name);
        QProcess first;
        first.setProcessEnvironment(applicationEnvironment());
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(program, path.duringRead ? QStringList() : QStringList{QString::fromStdString(small)});
        ASSERT_TRUE(first.waitForStarted(-1)) << first.errorString().toStdString();
        XDisplay::WindowId window = 0;
        // Keys go to the main window once it has them.
        ASSERT_TRUE(zido::test::waitOnWorkers([&] {
            window = shownWindow(screen, first.processId(), path.duringRead);
            return first.state() == QProcess::NotRunning ||
                   (window != 0 && (path.duringRead || screen.focusIn(window)));
        })) << "the first start's window did not come up with the keys; " << screen.describeFocus();
        ASSERT_NE(window, 0u) << "the first start showed no window";

        const int readsBefore = logLinesWith(QStringLiteral("reading the project"));
        const int stopsBefore = logLinesWith(QStringLiteral("was stopped"));
        if (path.duringRead) {
            // Another start hands the big project over; the window reads it.
            const zido::test::ProgramRun handed = zido::test::runProgram(program, {QString::fromStdString(big)});
            EXPECT_TRUE(handed.succeeded) << handed.output.toStdString();
            ASSERT_TRUE(zido::test::waitOnWorkers([&] {
                return first.state() == QProcess::NotRunning ||
                       logLinesWith(QStringLiteral("reading the project")) > readsBefore;
            })) << "the handed-over project's read never began (the program stood still)";
        }
        const int endsBefore = logLinesWith(QStringLiteral("the run ends"));
        const auto quitAt = Clock::now();
        path.quit(screen, window);
        // The quit shows: the start-up window closes, or the run says it ends.
        ASSERT_TRUE(zido::test::waitOnWorkers([&] {
            return first.state() == QProcess::NotRunning ||
                   (path.duringRead ? shownWindow(screen, first.processId(), true) == 0
                                    : logLinesWith(QStringLiteral("the run ends")) > endsBefore);
        })) << "the program stood still without showing the quit; " << screen.describeFocus();
        if (path.duringRead) {
            // A read that ended before the quit opens the main window over
            // the big project: the quit came too late to show anything.
            ASSERT_TRUE(zido::test::waitOnWorkers([&] {
                return first.state() == QProcess::NotRunning ||
                       logLinesWith(QStringLiteral("the run ends")) > endsBefore ||
                       shownWindow(screen, first.processId(), false) != 0;
            })) << "the program stood still with its start-up window closed, neither ending nor showing the "
                   "main window";
            if (logLinesWith(QStringLiteral("the run ends")) == endsBefore && first.state() != QProcess::NotRunning) {
                first.kill();
                first.waitForFinished(-1);
                FAIL() << "the read had ended before the quit";
            }
        }

        // The user starts it again at once.
        const QString shots = outputFolder(QStringLiteral("QuitStartXvfb-%1").arg(&path - paths));
        QDir(shots).removeRecursively();
        QProcess second;
        QProcessEnvironment secondEnv = applicationEnvironment();
        secondEnv.insert("ZIDORAZI_TEST_SNAPSHOT_DIR", shots);
        secondEnv.insert("ZIDORAZI_TEST_QUIT_AFTER_MS", "0");
        second.setProcessEnvironment(secondEnv);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(program, {});

        ASSERT_TRUE(zido::test::waitOnProgram(first)) << "the first start stood still after its quit without ending";
        const auto endedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quitAt).count();
        std::printf("%s: the process ended %lld ms after the quit\n", path.name, static_cast<long long>(endedMs));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0);
        if (path.duringRead) {
            // The read was under way at the quit, and the quit stopped it.
            EXPECT_EQ(logLinesWith(QStringLiteral("was stopped")), stopsBefore + 1);
#if defined(__SANITIZE_ADDRESS__)
            EXPECT_LT(endedMs, 6000);
#else
            EXPECT_LT(endedMs, 2000);
#endif
        }
        ASSERT_TRUE(zido::test::waitOnProgram(second)) << "the start after the quit stood still without ending";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(QFile::exists(QDir(shots).filePath("LVProjectManagerWindow.png")))
            << "the start after the quit opened no window";
    }
}
