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

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 100;
constexpr size_t kKeptErrorLines = 12;

std::mutex g_pathsLock;
std::map<std::string, std::string> g_paths; // "override\nprogram" -> absolute path

// Splits standard error into lines ending in "\n" or "\r"; empty lines are dropped.
class LineSplitter {
public:
    template <typename Fn>
    void feed(const char* data, size_t size, Fn&& sink)
    {
        for (size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (c == '\n' || c == '\r') {
                if (!m_line.empty())
                    sink(m_line);
                m_line.clear();
            } else if (m_line.size() < 16384) {
                m_line.push_back(c);
            }
        }
    }
    template <typename Fn>
    void finish(Fn&& sink)
    {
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
    g_paths.emplace(name, path);
    return path;
}

void COVProcessRunner::setEnvironment(const std::string& name, const std::string& value)
{
    for (auto& entry : m_environment) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    m_environment.emplace_back(name, value);
}

OVProcessResult COVProcessRunner::run()
{
    OVProcessResult result;
    const char* logName = m_logName.c_str();
    if (m_program.empty()) {
        result.error = "program not found: " + m_programName;
        COVObject::LogMessage(OV_LOG_ERROR, "%s: %s", logName, result.error.c_str());
        return result;
    }
    if (m_cancel) {
        result.cancelled = true;
        result.error = "cancelled";
        return result;
    }

    int outFd = -1;
    if (!m_outputFile.empty()) {
        outFd = ::open(m_outputFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (outFd < 0) {
            result.outputFailed = true;
            result.error = "cannot make " + m_outputFile + ": " + std::strerror(errno);
            COVObject::LogMessage(OV_LOG_ERROR, "%s: %s", logName, result.error.c_str());
            return result;
        }
    }
    const bool wantOutput = outFd >= 0 || static_cast<bool>(m_outputHandler);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& entry : m_environment)
        environment.insert(QString::fromStdString(entry.first), QString::fromStdString(entry.second));
    process.setProcessEnvironment(environment);
    if (!m_workingDirectory.empty())
        process.setWorkingDirectory(QString::fromStdString(m_workingDirectory));
    process.setStandardInputFile(m_inputFile.empty() ? QProcess::nullDevice() : QString::fromStdString(m_inputFile));
    if (!wantOutput)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(wantOutput ? QProcess::StandardOutput : QProcess::StandardError);

    QStringList arguments;
    for (const auto& argument : m_arguments)
        arguments << QString::fromStdString(argument);
    // A group of its own: a stop reaches the program's own children too
    // (a shell's pipeline, a tool that starts helpers).
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QString::fromStdString(m_program), arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        result.error = "cannot start " + m_program + ": " + process.errorString().toStdString();
        COVObject::LogMessage(OV_LOG_ERROR, "%s: %s", logName, result.error.c_str());
        if (outFd >= 0) {
            ::close(outFd);
            ::unlink(m_outputFile.c_str());
        }
        return result;
    }
    result.started = true;
    const pid_t group = static_cast<pid_t>(process.processId());

    std::deque<std::string> lastLines;
    LineSplitter splitter;
    auto onLine = [&](const std::string& line) {
        COVObject::LogMessage(OV_LOG_INFO, "%s: %s", logName, line.c_str());
        lastLines.push_back(line);
        if (lastLines.size() > kKeptErrorLines)
            lastLines.pop_front();
        if (m_errorLineHandler)
            m_errorLineHandler(line);
    };
    bool refused = false; // the handler or the output file asked to stop
    auto drain = [&] {
        const QByteArray errors = process.readAllStandardError();
        if (!errors.isEmpty())
            splitter.feed(errors.constData(), static_cast<size_t>(errors.size()), onLine);
        if (!wantOutput)
            return;
        const QByteArray output = process.readAllStandardOutput();
        if (output.isEmpty() || refused)
            return;
        if (outFd >= 0) {
            if (!COVFileManager::WriteAll(outFd, output.constData(), static_cast<size_t>(output.size()))) {
                result.outputFailed = true;
                result.error = "cannot write " + m_outputFile + ": " + std::strerror(errno);
                refused = true;
            }
        } else if (!m_outputHandler(output.constData(), static_cast<size_t>(output.size()))) {
            refused = true;
        }
    };

    bool stopped = false; // ended by this run, not by itself
    while (process.state() != QProcess::NotRunning) {
        if (m_cancel || refused) {
            // The leader is not reaped yet, so the group's id is still ours.
            ::kill(-group, SIGTERM);
            if (!process.waitForFinished(m_graceMs)) {
                ::kill(-group, SIGKILL);
                process.waitForFinished(-1);
            }
            // Members that outlived the leader's end (a TERM ignored); the
            // group's id stays taken while any of them lives.
            ::kill(-group, SIGKILL);
            result.cancelled = m_cancel.load();
            stopped = true;
            break;
        }
        process.waitForReadyRead(kPollMs);
        drain();
    }
    process.waitForFinished(-1);
    drain();
    splitter.finish(onLine);

    if (stopped) {
        // Neither a crash nor an exit code of its own.
    } else if (process.exitStatus() == QProcess::CrashExit) {
        result.crashed = true;
    } else {
        result.exitCode = process.exitCode();
    }
    if (outFd >= 0) {
        if (!result.outputFailed && (::fsync(outFd) != 0 && errno != EINVAL)) {
            result.outputFailed = true;
            result.error = "cannot write " + m_outputFile + ": " + std::strerror(errno);
        }
        if (::close(outFd) != 0 && !result.outputFailed) {
            result.outputFailed = true;
            result.error = "cannot write " + m_outputFile + ": " + std::strerror(errno);
        }
        if (!result.ok())
            ::unlink(m_outputFile.c_str());
    }

    if (!result.ok()) {
        if (result.error.empty()) {
            if (result.cancelled)
                result.error = "cancelled";
            else if (stopped)
                result.error = m_programName + " stopped";
            else if (result.crashed)
                result.error = m_programName + " crashed";
            else
                result.error = m_programName + " exited with code " + std::to_string(result.exitCode);
        }
        // A program this run ended has not failed by itself.
        const bool quiet = stopped && !result.outputFailed;
        const OVLogLevel level = quiet ? OV_LOG_INFO : OV_LOG_ERROR;
        COVObject::LogMessage(level, "%s: %s", logName, quiet ? "stopped" : result.error.c_str());
        if (!quiet) {
            for (const auto& line : lastLines)
                COVObject::LogMessage(OV_LOG_ERROR, "%s: %s", logName, line.c_str());
        }
    }
    return result;
}

// ---- run folder -----------------------------------------------------------

COVRunFolder::COVRunFolder(const char* hint)
{
    char base[1024];
    if (!COVFileManager::GetUserTempPath(base, sizeof base) || !*base)
        return;
    std::string name = (hint && *hint) ? hint : "run";
    for (char& c : name) {
        if (c == '/' || c == '\0')
            c = '_';
    }
    std::string templ = std::string(base) + "/" + name + "-XXXXXX";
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
    std::filesystem::remove_all(m_path, ec);
    m_path.clear();
}
