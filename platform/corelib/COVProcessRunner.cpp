/*
 * Runs an external program to its end and reports how it ended, sending its standard output to a
 * new file or a handler and its error lines to the log. A run goes through spawn, pump and reap on
 * the calling thread, and these steps share one result, one process and the flags that say who
 * ended it. Cancelling is a flag that is polled while the program runs. A separate class provides
 * a temporary folder that is deleted along with its object.
 */
#include "OVCoreLib/COVProcessRunner.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVObject.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 100;
constexpr size_t kKeptErrorLines = 12;

// Guards the map of paths, which all runners in the process share.
std::mutex g_pathsLock;
std::map<std::string, std::string> g_paths; // "override\nprogram" -> absolute path

// Splits standard error into lines ending in "\n" or "\r"; empty lines are dropped.
class LineSplitter {
public:
    template <typename Fn>
    void feed(const char* data, size_t size, Fn&& sink)
    {
        // A partial line waits here for the next chunk: "ab" followed by "c\r\nd" delivers "abc"
        // and keeps "d", and the empty line between "\r" and "\n" is dropped.
        for (size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (c == '\n' || c == '\r') {
                if (!m_line.empty())
                    sink(m_line);
                m_line.clear();
            } else if (m_line.size() < 16384) {
                // Characters past 16384 in one line are dropped, so output without line breaks
                // cannot grow the buffer without limit.
                m_line.push_back(c);
            }
        }
    }
    template <typename Fn>
    void finish(Fn&& sink)
    {
        // The last line may lack a line end and would otherwise be lost.
        if (!m_line.empty())
            sink(m_line);
        m_line.clear();
    }

private:
    std::string m_line;
};


} // namespace

COVProcessRunner::COVProcessRunner(const char* program, const char* overrideVariable)
    : m_program(FindProgram(program, overrideVariable)), m_programName(program ? program : "")
{
    m_logName = m_programName;
}

COVProcessRunner::~COVProcessRunner() = default;

std::string COVProcessRunner::FindProgram(const char* program, const char* overrideVariable)
{
    if (!program || !*program)
        return {};
    std::string name = program;
    if (overrideVariable) {
        const char* value = std::getenv(overrideVariable);
        // A set, non-empty override replaces the program name altogether; there is no falling back
        // to the original name if it cannot be found.
        if (value && *value)
            name = value;
    }
    std::lock_guard<std::mutex> hold(g_pathsLock);
    auto found = g_paths.find(name);
    if (found != g_paths.end())
        return found->second;
    std::string path;
    if (name.find('/') != std::string::npos) {
        // An explicit path (from the override) is taken when it can run.
        if (name[0] == '/' && ::access(name.c_str(), X_OK) == 0)
            path = name;
    } else {
        path = QStandardPaths::findExecutable(QString::fromStdString(name)).toStdString();
    }
    // Failures are remembered too, as an empty path, so a program installed later is not found
    // until this process restarts. The key is the name after the override, so a changed override
    // gets its own lookup.
    g_paths.emplace(name, path);
    return path;
}

void COVProcessRunner::setEnvironment(const std::string& name, const std::string& value)
{
    // Setting a name again replaces its value, so each name is kept once.
    for (auto& entry : m_environment) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    m_environment.emplace_back(name, value);
}

// One run of the program in three steps: spawn starts it in a group of its
// own (with its output file), pump moves both pipes until it ends or is
// stopped, reap waits for it and turns its end into the result and the log.
class COVProcessRunner::Run {
public:
    // The log name points into the runner's own string, which must not change while the run lasts.
    explicit Run(COVProcessRunner& runner) : m_runner(runner), m_logName(runner.m_logName.c_str()) {}

    // false when the program did not start; the result says why.
    bool spawn();
    void pump();
    void reap();
    const OVProcessResult& result() const { return m_result; }

private:
    void fail(std::string error);
    bool openOutput();
    void start();
    void drain();
    void onErrorLine(const std::string& line);
    // TERM to the group, KILL after the grace; the program is waited for.
    void stop();
    void closeOutput();
    void report();

    COVProcessRunner& m_runner;
    const char* m_logName;
    OVProcessResult m_result;
    std::optional<QProcess> m_process; // made by start()
    int m_outFd = -1;
    // Set by openOutput and read by start and drain; when false, standard output goes to the null
    // device.
    bool m_wantOutput = false;
    pid_t m_group = 0;
    std::deque<std::string> m_lastLines;
    LineSplitter m_splitter;
    bool m_refused = false; // the handler or the output file asked to stop
    bool m_stopped = false; // ended by this run, not by itself
};

OVProcessResult COVProcessRunner::run()
{
    // When spawn fails there is no process to wait for, and the result already holds the reason.
    Run run(*this);
    if (run.spawn()) {
        run.pump();
        run.reap();
    }
    return run.result();
}

void COVProcessRunner::Run::fail(std::string error)
{
    // Used before the program has started, when report will not be reached to log the error.
    m_result.error = std::move(error);
    COVObject::LogMessage(OV_LOG_ERROR, "%s: %s", m_logName, m_result.error.c_str());
}

bool COVProcessRunner::Run::spawn()
{
    if (m_runner.m_program.empty()) {
        fail("program not found: " + m_runner.m_programName);
        return false;
    }
    // A cancel that came before the start ends here, before an output file is made.
    if (m_runner.m_cancel) {
        m_result.cancelled = true;
        m_result.error = "cancelled";
        return false;
    }
    // The file comes before the program, so a path that cannot be created costs no run.
    if (!openOutput())
        return false;
    start();
    if (!m_process->waitForStarted(-1)) {
        fail("cannot start " + m_runner.m_program + ": " + m_process->errorString().toStdString());
        if (m_outFd >= 0) {
            ::close(m_outFd);
            ::unlink(m_runner.m_outputFile.c_str());
        }
        return false;
    }
    m_result.started = true;
    // The child made itself a group leader, so its process id is also the group id that stop
    // signals.
    m_group = static_cast<pid_t>(m_process->processId());
    return true;
}

bool COVProcessRunner::Run::openOutput()
{
    const std::string& file = m_runner.m_outputFile;
    if (!file.empty()) {
        // O_EXCL refuses an existing file, so the unlink after a failed run concerns a file that
        // this run created. The descriptor is closed on exec because the program writes to a pipe
        // and this process does the writing to the file.
        m_outFd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_outFd < 0) {
            m_result.outputFailed = true;
            fail("cannot make " + file + ": " + std::strerror(errno));
            return false;
        }
    }
    m_wantOutput = m_outFd >= 0 || static_cast<bool>(m_runner.m_outputHandler);
    return true;
}

void COVProcessRunner::Run::start()
{
    m_process.emplace();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& entry : m_runner.m_environment)
        environment.insert(QString::fromStdString(entry.first), QString::fromStdString(entry.second));
    m_process->setProcessEnvironment(environment);
    if (!m_runner.m_workingDirectory.empty())
        m_process->setWorkingDirectory(QString::fromStdString(m_runner.m_workingDirectory));
    const std::string& input = m_runner.m_inputFile;
    // With no input file, a program that reads standard input sees its end at once and does not
    // wait.
    m_process->setStandardInputFile(input.empty() ? QProcess::nullDevice() : QString::fromStdString(input));
    if (!m_wantOutput)
        m_process->setStandardOutputFile(QProcess::nullDevice());
    // pump waits on this channel only. When output is wanted, error text is picked up after each
    // wait, at most about one poll interval late.
    m_process->setReadChannel(m_wantOutput ? QProcess::StandardOutput : QProcess::StandardError);

    QStringList arguments;
    for (const auto& argument : m_runner.m_arguments)
        arguments << QString::fromStdString(argument);
    // A group of its own: a stop reaches the program's own children too
    // (a shell's pipeline, a tool that starts helpers).
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    m_process->start(QString::fromStdString(m_runner.m_program), arguments, QIODevice::ReadOnly);
}

void COVProcessRunner::Run::onErrorLine(const std::string& line)
{
    COVObject::LogMessage(OV_LOG_INFO, "%s: %s", m_logName, line.c_str());
    m_lastLines.push_back(line);
    // Keeps the latest 12 lines for report: the 13th pushes out the first.
    if (m_lastLines.size() > kKeptErrorLines)
        m_lastLines.pop_front();
    if (m_runner.m_errorLineHandler)
        m_runner.m_errorLineHandler(line);
}

void COVProcessRunner::Run::drain()
{
    const QByteArray errors = m_process->readAllStandardError();
    if (!errors.isEmpty())
        m_splitter.feed(errors.constData(), static_cast<size_t>(errors.size()),
                        [this](const std::string& line) { onErrorLine(line); });
    if (!m_wantOutput)
        return;
    // Output is still read after a refusal and then thrown away.
    const QByteArray output = m_process->readAllStandardOutput();
    if (output.isEmpty() || m_refused)
        return;
    if (m_outFd >= 0) {
        if (!COVFileManager::WriteAll(m_outFd, output.constData(), static_cast<size_t>(output.size()))) {
            m_result.outputFailed = true;
            // Only noted here; report logs it once the run is over.
            m_result.error = "cannot write " + m_runner.m_outputFile + ": " + std::strerror(errno);
            m_refused = true;
        }
    } else if (!m_runner.m_outputHandler(output.constData(), static_cast<size_t>(output.size()))) {
        m_refused = true;
    }
}

void COVProcessRunner::Run::pump()
{
    while (m_process->state() != QProcess::NotRunning) {
        // Checked before each wait, so a cancel is noticed within about 100 ms even if the program
        // prints nothing.
        if (m_runner.m_cancel || m_refused) {
            stop();
            return;
        }
        m_process->waitForReadyRead(kPollMs);
        drain();
    }
}

void COVProcessRunner::Run::stop()
{
    // The leader is not reaped yet, so the group's id is still ours.
    ::kill(-m_group, SIGTERM);
    // The grace period lets the program clean up after TERM; if it runs out, KILL follows and the
    // wait has no limit.
    if (!m_process->waitForFinished(m_runner.m_graceMs)) {
        ::kill(-m_group, SIGKILL);
        m_process->waitForFinished(-1);
    }
    // Members that outlived the leader's end (a TERM ignored); the group's id
    // stays taken while any of them lives.
    ::kill(-m_group, SIGKILL);
    // Tells a cancelled run from one stopped because the handler or the output file refused data.
    m_result.cancelled = m_runner.m_cancel.load();
    m_stopped = true;
}

void COVProcessRunner::Run::reap()
{
    // The order matters: the last bytes can arrive as the program ends, so they are drained before
    // the splitter gives up its unfinished line, and the file is closed after that. report comes
    // last because closing can still turn a good run into a failed one.
    m_process->waitForFinished(-1);
    drain();
    m_splitter.finish([this](const std::string& line) { onErrorLine(line); });

    if (m_stopped) {
        // Neither a crash nor an exit code of its own.
    } else if (m_process->exitStatus() == QProcess::CrashExit) {
        m_result.crashed = true;
    } else {
        m_result.exitCode = m_process->exitCode();
    }
    closeOutput();
    report();
}

void COVProcessRunner::Run::closeOutput()
{
    if (m_outFd < 0)
        return;
    const std::string& file = m_runner.m_outputFile;
    // EINVAL means that the file does not support syncing, which is not a failed write.
    if (!m_result.outputFailed && (::fsync(m_outFd) != 0 && errno != EINVAL)) {
        m_result.outputFailed = true;
        m_result.error = "cannot write " + file + ": " + std::strerror(errno);
    }
    // close can be the first call to report a delayed write error, so its result counts as well.
    if (::close(m_outFd) != 0 && !m_result.outputFailed) {
        m_result.outputFailed = true;
        m_result.error = "cannot write " + file + ": " + std::strerror(errno);
    }
    m_outFd = -1;
    // A run that is not ok leaves no partial output file behind.
    if (!m_result.ok())
        ::unlink(file.c_str());
}

void COVProcessRunner::Run::report()
{
    if (m_result.ok())
        return;
    const std::string& name = m_runner.m_programName;
    // An error set earlier, such as a failed write, is kept; otherwise the text follows from how
    // the run ended, for example "name exited with code 3".
    if (m_result.error.empty()) {
        if (m_result.cancelled)
            m_result.error = "cancelled";
        else if (m_stopped)
            m_result.error = name + " stopped";
        else if (m_result.crashed)
            m_result.error = name + " crashed";
        else
            m_result.error = name + " exited with code " + std::to_string(m_result.exitCode);
    }
    // A program this run ended has not failed by itself.
    const bool quiet = m_stopped && !m_result.outputFailed;
    const OVLogLevel level = quiet ? OV_LOG_INFO : OV_LOG_ERROR;
    COVObject::LogMessage(level, "%s: %s", m_logName, quiet ? "stopped" : m_result.error.c_str());
    if (!quiet) {
        for (const auto& line : m_lastLines)
            COVObject::LogMessage(OV_LOG_ERROR, "%s: %s", m_logName, line.c_str());
    }
}

// ---- run folder -----------------------------------------------------------

COVRunFolder::COVRunFolder(const char* hint)
{
    char base[1024];
    if (!COVFileManager::GetUserTempPath(base, sizeof base) || !*base)
        return;
    std::string name = (hint && *hint) ? hint : "run";
    // Slashes are replaced so that the hint stays a single folder name: "a/b" becomes "a_b".
    for (char& c : name) {
        if (c == '/' || c == '\0')
            c = '_';
    }
    std::string templ = std::string(base) + "/" + name + "-XXXXXX";
    // mkdtemp fills in the X characters in place and creates the folder, so the path is copied
    // only afterwards. On failure the path stays empty.
    if (::mkdtemp(templ.data()))
        m_path = templ;
    else
        COVObject::LogMessage(OV_LOG_ERROR, "Cannot make a run folder in %s: %s", base, std::strerror(errno));
}

COVRunFolder::~COVRunFolder()
{
    remove();
}

std::string COVRunFolder::file(const std::string& name) const
{
    return m_path + "/" + name;
}

void COVRunFolder::remove()
{
    if (m_path.empty())
        return;
    std::error_code ec;
    // With an error code the call reports file system errors without throwing, which matters
    // because the destructor comes through here.
    std::filesystem::remove_all(m_path, ec);
    // The empty path makes a second call do nothing, so an explicit remove before destruction is
    // fine.
    m_path.clear();
}
