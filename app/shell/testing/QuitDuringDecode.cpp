/*
 * Runs a program, waits until its log says a given picture is being decoded, presses Ctrl+Q in its
 * window and records how it ends. RunLog notes the log sizes before the start so that only this
 * run's lines count, and decodesIn turns those lines into counts. The waits for the decode and for
 * the keyboard focus go through waitOnRun, which gives up on lack of progress and not after a
 * fixed time. In the QuitRun that comes back, failure says why a run was given up and the other
 * fields hold what was seen.
 */
#include "QuitDuringDecode.h"

#include "ProgramRun.h"
#include "WaitOnProgress.h"
#include "XDisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <X11/keysym.h>

#include <chrono>

namespace quittest {

namespace {

using zido::test::XDisplay;

// Ctrl+Q, sent only while the keyboard focus is in a window of pid.
bool pressCtrlQInto(XDisplay& x, qint64 pid)
{
    return x.pressKeyInto(static_cast<long>(pid), XK_q, {XK_Control_L});
}

// The last lines of what the run logged, for a failure's message.
std::string lastLines(const QByteArray& log, int count = 6)
{
    QList<QByteArray> lines = log.trimmed().split('\n');
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    // Splitting an empty log still gives one empty line, so lines.isEmpty() alone would miss it.
    return lines.isEmpty() || log.trimmed().isEmpty() ? std::string("(nothing)")
                                                      : QByteArray("\n  ").append(lines.join("\n  ")).toStdString();
}

enum class Waited { Done, Ended, StoodStill };

// Waits until done() holds, as long as the program works: its CPU time (its
// children's included) or logged() grows. Ended when it ends first,
// StoodStill once neither moved for the programs' stall.
Waited waitOnRun(QProcess& program, const std::function<bool()>& done, const std::function<uint64_t()>& logged)
{
    // Taken once up front, since processId() is 0 after the program has ended.
    const pid_t pid = static_cast<pid_t>(program.processId());
    bool ended = false;
    const bool finished = zido::test::waitOnProgress(
        [&] {
            // Asked before the exit check, so a condition that holds in a program that has just
            // ended still counts as Done.
            if (done())
                return true;
            // waitForFinished(10) also paces the loop and lets QProcess notice the exit without an
            // event loop; the state comes first because the wait returns false for a process that
            // is no longer running.
            ended = program.state() == QProcess::NotRunning || program.waitForFinished(10);
            return ended;
        },
        [&] { return zido::test::cpuTicksOfTree(pid) + (logged ? logged() : 0); },
        zido::test::kProgramStall);
    if (!finished)
        return Waited::StoodStill;
    return ended ? Waited::Ended : Waited::Done;
}

std::string stoodStill(const char* before, RunLog& log, XDisplay& x)
{
    return std::string("the program stood still (no CPU time used, nothing logged) for ") +
           std::to_string(zido::test::kProgramStall.count() / 1000) + " s " + before + "; " + x.describeFocus() +
           "; its log's last lines: " + lastLines(log.written());
}

} // namespace

DecodeLog decodesIn(const QByteArray& log, const QString& fileName)
{
    DecodeLog d;
    // The slash and the space hold the match to the whole name: a.png is not found in a line about
    // /ba.png or /a.png.bak.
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

// Must be built before the program starts: whatever is in the folder now counts as old.
RunLog::RunLog(const QString& folder) : m_folder(folder)
{
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
        m_before.insert(f.fileName(), f.size());
}

QByteArray RunLog::written()
{
    // The first file by name that grew is kept for later calls, and reading starts at its old
    // size: 500 bytes before and 620 now give the last 120. A new file counts from 0.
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
    XDisplay x;
    if (!x.isOpen())
        return false;
    return waitOnRun(program, [&] { return pressCtrlQInto(x, pid); }, {}) == Waited::Done;
}

QuitRun quitDuringDecode(QProcess& program, const QString& exe, const QStringList& arguments, const QString& dataHome,
                         const QString& fileName, const std::function<void()>& rightAfter)
{
    QuitRun run;
    XDisplay x;
    if (!x.isOpen()) {
        run.failure = "no X display (DISPLAY) to press the keys on";
        return run;
    }
    RunLog log(logFolder(dataHome));
    program.start(exe, arguments);
    if (!program.waitForStarted(-1)) {
        run.failure = "the program did not start: " + program.errorString().toStdString();
        return run;
    }
    const qint64 pid = program.processId();
    // The decode's start in the program's own log, then the window with the
    // keyboard while that decode still runs.
    const auto logged = [&] { return static_cast<uint64_t>(log.written().size()); };
    Waited waited = waitOnRun(program, [&] { return decodesIn(log.written(), fileName).began > 0; }, logged);
    // Ctrl+Q goes in the same look that finds the decode under way and the
    // keyboard in the program's window.
    bool pressed = false;
    if (waited == Waited::Done)
        waited = waitOnRun(
            program,
            [&] {
                const DecodeLog now = decodesIn(log.written(), fileName);
                // Ends the wait with pressed still false, which is how the code below tells a
                // finished decode from a sent key.
                if (!now.underWay())
                    return true;
                // Noted before the key goes out, so atQuit shows the decode as it stood then; a
                // later look overwrites it if the key could not be sent yet.
                run.atQuit = now;
                pressed = pressCtrlQInto(x, pid);
                return pressed;
            },
            logged);
    // The clock starts once the wait returns, and the time rightAfter takes counts into
    // keyToEndMs.
    const auto pressedAt = std::chrono::steady_clock::now();
    const DecodeLog seen = decodesIn(log.written(), fileName);
    if (waited == Waited::StoodStill) {
        run.failure = stoodStill(seen.began ? "while its log said the decode of the picture was under way, before "
                                              "its window took the keyboard"
                                            : "before its log said a decode of the picture began",
                                 log, x);
        program.kill();
        // Waits for the killed process to be gone, so the caller does not get back a QProcess that
        // is still running.
        program.waitForFinished(-1);
        return run;
    }
    if (waited == Waited::Ended) {
        run.failure = "the program ended before its quit; its log's last lines: " + lastLines(log.written());
        return run;
    }
    if (!pressed) {
        // Nothing to quit during: the run proves nothing, and ends here.
        run.failure = "the decode ended before the program's window took the keyboard; " + x.describeFocus();
        program.kill();
        program.waitForFinished(-1);
        return run;
    }
    if (rightAfter)
        rightAfter();
    if (!zido::test::waitOnProgram(program)) {
        run.failure = stoodStill("after Ctrl+Q without ending, and was killed", log, x);
        return run;
    }
    run.keyToEndMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressedAt).count();
    // Read once the program has ended, so its last lines are in.
    run.atEnd = decodesIn(log.written(), fileName);
    run.exitCode = program.exitCode();
    // exitCode means something only when this is true.
    run.normalExit = program.exitStatus() == QProcess::NormalExit;
    return run;
}

} // namespace quittest
