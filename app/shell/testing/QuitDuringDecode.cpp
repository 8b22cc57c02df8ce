#include "QuitDuringDecode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace quittest {

namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// The process that owns window w or the nearest of its parents that says
// (_NET_WM_PID, which Qt sets on its windows); 0 when none does.
long ownerOf(Display* dpy, Window w)
{
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    if (pidAtom == None)
        return 0;
    const Window root = DefaultRootWindow(dpy);
    while (w && w != root) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = 0;
        if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
                == Success
            && data && count == 1 && format == 32)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        if (pid)
            return pid;
        Window parentRoot = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy, w, &parentRoot, &parent, &children, &n))
            return 0;
        if (children)
            XFree(children);
        w = parent;
    }
    return 0;
}

bool hasKeyboard(Display* dpy, qint64 pid)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    return focus != None && focus != PointerRoot && ownerOf(dpy, focus) == pid;
}

void pressCtrlQ(Display* dpy)
{
    const KeyCode control = XKeysymToKeycode(dpy, XK_Control_L), q = XKeysymToKeycode(dpy, XK_q);
    XTestFakeKeyEvent(dpy, control, True, CurrentTime);
    XTestFakeKeyEvent(dpy, q, True, CurrentTime);
    XTestFakeKeyEvent(dpy, q, False, CurrentTime);
    XTestFakeKeyEvent(dpy, control, False, CurrentTime);
    XSync(dpy, False);
}

} // namespace

DecodeLog decodesIn(const QByteArray& log, const QString& fileName)
{
    DecodeLog d;
    const QByteArray name = "/" + fileName.toUtf8() + " ";
    for (const QByteArray& line : log.split('\n')) {
        const int at = line.indexOf("ZOR: decoding picture ");
        if (at < 0 || line.indexOf(name, at) < 0)
            continue;
        if (line.endsWith(" began"))
            ++d.began;
        else if (line.endsWith(" was stopped midway"))
            ++d.stopped;
        else if (line.endsWith(" ended") || line.endsWith(" failed"))
            ++d.ended;
    }
    return d;
}

QString logFolder(const QString& dataHome)
{
    return QDir(dataHome).filePath(QStringLiteral("Vozuvad Zidorazi/Log"));
}

RunLog::RunLog(const QString& folder) : m_folder(folder)
{
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
        m_before.insert(f.fileName(), f.size());
}

QByteArray RunLog::written()
{
    if (m_file.isEmpty()) {
        for (const QFileInfo& f : QDir(m_folder).entryInfoList(QDir::Files, QDir::Name)) {
            const qint64 before = m_before.value(f.fileName(), 0);
            if (f.size() > before) {
                m_file = f.filePath();
                m_from = before;
                break;
            }
        }
    }
    QFile file(m_file);
    if (m_file.isEmpty() || !file.open(QIODevice::ReadOnly) || !file.seek(m_from))
        return QByteArray();
    return file.readAll();
}

bool pressCtrlQWhenFocused(qint64 pid, QProcess& program)
{
    DisplayPtr dpy(XOpenDisplay(nullptr));
    if (!dpy)
        return false;
    while (program.state() != QProcess::NotRunning && !hasKeyboard(dpy.get(), pid))
        program.waitForFinished(10);
    if (program.state() == QProcess::NotRunning)
        return false;
    pressCtrlQ(dpy.get());
    return true;
}

QuitRun quitDuringDecode(QProcess& program, const QString& exe, const QStringList& arguments, const QString& dataHome,
                         const QString& fileName, const std::function<void()>& rightAfter)
{
    QuitRun run;
    DisplayPtr dpy(XOpenDisplay(nullptr));
    if (!dpy) {
        run.failure = "no X display (DISPLAY) to press the keys on";
        return run;
    }
    RunLog log(logFolder(dataHome));
    program.start(exe, arguments);
    if (!program.waitForStarted(60000)) {
        run.failure = "the program did not start";
        return run;
    }
    // The decode's start in the program's own log, then the window with the
    // keyboard while that decode still runs.
    DecodeLog seen;
    while (program.state() != QProcess::NotRunning && !seen.began) {
        seen = decodesIn(log.written(), fileName);
        if (!seen.began)
            program.waitForFinished(10);
    }
    while (program.state() != QProcess::NotRunning && seen.underWay() && !hasKeyboard(dpy.get(), program.processId())) {
        program.waitForFinished(10);
        seen = decodesIn(log.written(), fileName);
    }
    if (program.state() == QProcess::NotRunning) {
        run.failure = "the program ended before its quit";
        return run;
    }
    if (!seen.underWay()) {
        // Nothing to quit during: the run proves nothing, and ends here.
        run.failure = "the decode ended before the program's window took the keyboard";
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.atQuit = decodesIn(log.written(), fileName);
    pressCtrlQ(dpy.get());
    const auto pressed = std::chrono::steady_clock::now();
    if (rightAfter)
        rightAfter();
    if (!program.waitForFinished(600000)) {
        run.failure = "the program did not end within ten minutes of Ctrl+Q";
        return run;
    }
    run.keyToEndMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed).count();
    run.atEnd = decodesIn(log.written(), fileName);
    run.exitCode = program.exitCode();
    run.normalExit = program.exitStatus() == QProcess::NormalExit;
    return run;
}

} // namespace quittest
