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

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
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

// The X server as the test sees it: the program's windows, and a user's
// pointer and keys.
class XDisplay {
public:
    XDisplay() : m_dpy(XOpenDisplay(nullptr)) {}
    ~XDisplay()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    bool open() const { return m_dpy != nullptr; }

    // A shown top-level window of process pid: the start-up window (its
    // fixed 560 x 300) or any larger one (the main window); None if none.
    Window shownWindow(qint64 pid, bool startWindow)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = None;
        if (!XQueryTree(m_dpy, DefaultRootWindow(m_dpy), &root, &parent, &children, &count))
            return None;
        for (unsigned i = 0; i < count && found == None; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(m_dpy, children[i], &a) || a.map_state != IsViewable || pidOf(children[i]) != pid)
                continue;
            const bool start = a.width == 560 && a.height == 300;
            if (start == startWindow && (start || a.width > 560))
                found = children[i];
        }
        if (children)
            XFree(children);
        return found;
    }
    Window focus()
    {
        Window w = None;
        int revert = 0;
        XGetInputFocus(m_dpy, &w, &revert);
        return w;
    }
    // A click of the first button at (x, y) of window.
    void click(Window window, int x, int y)
    {
        int rx = 0, ry = 0;
        Window child = None;
        XTranslateCoordinates(m_dpy, window, DefaultRootWindow(m_dpy), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(m_dpy, -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(m_dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_dpy, 1, False, CurrentTime);
        XSync(m_dpy, False);
    }
    void controlKey(KeySym key)
    {
        const KeyCode control = XKeysymToKeycode(m_dpy, XK_Control_L), code = XKeysymToKeycode(m_dpy, key);
        XTestFakeKeyEvent(m_dpy, control, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, code, False, CurrentTime);
        XTestFakeKeyEvent(m_dpy, control, False, CurrentTime);
        XSync(m_dpy, False);
    }
    // What a window manager's close button sends.
    void close(Window window)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(m_dpy, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(m_dpy, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_dpy, window, False, NoEventMask, &e);
        XSync(m_dpy, False);
    }

private:
    qint64 pidOf(Window w)
    {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        qint64 pid = -1;
        if (XGetWindowProperty(m_dpy, w, XInternAtom(m_dpy, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                               &format, &n, &after, &data) == Success &&
            data && n == 1)
            pid = qint64(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }

    Display* m_dpy;
};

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
    std::function<void(XDisplay&, Window)> quit;
};

} // namespace

TEST(QuitStartXvfb, AStartRightAfterEachQuitOpensAWindow)
{
    const char* exe = std::getenv("ZIDO_ZIDORAZI_EXE");
    ASSERT_NE(exe, nullptr);
    XDisplay screen;
    ASSERT_TRUE(screen.open());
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
        {"Ctrl+Q in the main window", false, [](XDisplay& s, Window) { s.controlKey(XK_q); }},
        {"the main window's close", false, [](XDisplay& s, Window w) { s.close(w); }},
        {"the start-up window's Quit during a read", true, [](XDisplay& s, Window w) { s.click(w, 485, 260); }},
        {"the start-up window's close during a read", true, [](XDisplay& s, Window w) { s.close(w); }},
    };
    const QString program = QString::fromLocal8Bit(exe);
    for (const QuitPath& path : paths) {
        SCOPED_TRACE(path.name);
        QProcess first;
        first.setProcessEnvironment(applicationEnvironment());
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(program, path.duringRead ? QStringList() : QStringList{QString::fromStdString(small)});
        ASSERT_TRUE(first.waitForStarted(10000));
        Window window = None;
        // Keys go to the main window once it has them.
        ASSERT_TRUE(zido::test::waitOnWorkers([&] {
            window = screen.shownWindow(first.processId(), path.duringRead);
            return first.state() == QProcess::NotRunning ||
                   (window != None && (path.duringRead || screen.focus() == window));
        }));
        ASSERT_NE(window, None) << "the first start showed no window";

        const int readsBefore = logLinesWith(QStringLiteral("reading the project"));
        const int stopsBefore = logLinesWith(QStringLiteral("was stopped"));
        if (path.duringRead) {
            // Another start hands the big project over; the window reads it.
            const zido::test::ProgramRun handed = zido::test::runProgram(program, {QString::fromStdString(big)});
            EXPECT_TRUE(handed.succeeded) << handed.output.toStdString();
            ASSERT_TRUE(zido::test::waitOnWorkers([&] {
                return first.state() == QProcess::NotRunning ||
                       logLinesWith(QStringLiteral("reading the project")) > readsBefore;
            }));
        }
        const int endsBefore = logLinesWith(QStringLiteral("the run ends"));
        const auto quitAt = Clock::now();
        path.quit(screen, window);
        // The quit shows: the start-up window closes, or the run says it ends.
        ASSERT_TRUE(zido::test::waitOnWorkers([&] {
            return first.state() == QProcess::NotRunning ||
                   (path.duringRead ? screen.shownWindow(first.processId(), true) == None
                                    : logLinesWith(QStringLiteral("the run ends")) > endsBefore);
        }));
        if (path.duringRead) {
            // A read that ended before the quit opens the main window over
            // the big project: the quit came too late to show anything.
            ASSERT_TRUE(zido::test::waitOnWorkers([&] {
                return first.state() == QProcess::NotRunning ||
                       logLinesWith(QStringLiteral("the run ends")) > endsBefore ||
                       screen.shownWindow(first.processId(), false) != None;
            }));
            if (logLinesWith(QStringLiteral("the run ends")) == endsBefore && first.state() != QProcess::NotRunning) {
                first.kill();
                first.waitForFinished(10000);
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

        ASSERT_TRUE(zido::test::waitOnProgram(first));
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
        ASSERT_TRUE(zido::test::waitOnProgram(second));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(QFile::exists(QDir(shots).filePath("LVProjectManagerWindow.png")))
            << "the start after the quit opened no window";
    }
}
