#include "ProgramRun.h"

#include "WaitOnProgress.h"

#include <QCryptographicHash>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace zido::test {

namespace {

// The fields of /proc/<pid>/stat after the command's name: [0] is the
// state, [1] the parent, [11]..[14] user, system, waited children's user
// and system time. Empty when pid has gone.
std::vector<uint64_t> statFields(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return {};
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream rest(line.substr(close + 1));
    std::vector<uint64_t> fields;
    std::string field;
    while (fields.size() < 15 && rest >> field)
        fields.push_back(fields.empty() ? 0 : std::strtoull(field.c_str(), nullptr, 10));
    if (fields.size() < 15)
        return {};
    return fields;
}

// Every process below pid, as the process table stands now (each thread
// lists the children it started).
std::vector<pid_t> descendantsOf(pid_t pid)
{
    std::vector<pid_t> found;
    std::vector<pid_t> next{pid};
    while (!next.empty()) {
        const std::string tasks = "/proc/" + std::to_string(next.back()) + "/task";
        next.pop_back();
        std::error_code error;
        for (std::filesystem::directory_iterator it(tasks, error), end; !error && it != end; it.increment(error)) {
            std::ifstream in(it->path() / "children");
            for (pid_t child = 0; in >> child;) {
                found.push_back(child);
                next.push_back(child);
            }
        }
    }
    return found;
}

uint64_t ticksOf(pid_t pid)
{
    const std::vector<uint64_t> fields = statFields(pid);
    return fields.empty() ? 0 : fields[11] + fields[12] + fields[13] + fields[14];
}

std::string fixtureStore()
{
    const char* store = std::getenv("ZIDO_FIXTURE_STORE");
    return store && *store ? store : ZIDO_FIXTURE_STORE;
}

} // namespace

uint64_t cpuTicksOfTree(pid_t pid)
{
    if (statFields(pid).empty())
        return 0;
    uint64_t ticks = ticksOf(pid);
    for (const pid_t child : descendantsOf(pid))
        ticks += ticksOf(child);
    return ticks;
}

uint64_t workerTicks()
{
    const std::string own = std::to_string(::gettid());
    uint64_t ticks = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename() == own)
            continue;
        const pid_t thread = static_cast<pid_t>(std::atoi(it->path().filename().c_str()));
        // A thread's own times: its task entry outside /proc/self/task is the process's.
        std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/stat");
        std::string line;
        if (!std::getline(in, line) || line.rfind(')') == std::string::npos)
            continue;
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        std::string field;
        for (int i = 0; i < 13 && rest >> field; ++i)
            if (i == 11 || i == 12)
                ticks += std::strtoull(field.c_str(), nullptr, 10);
    }
    // The programs started, running or ended and waited for.
    const std::vector<uint64_t> self = statFields(::getpid());
    if (!self.empty())
        ticks += self[13] + self[14];
    for (const pid_t child : descendantsOf(::getpid()))
        ticks += ticksOf(child);
    return ticks;
}

bool waitOnWorkers(const std::function<bool()>& done, std::chrono::milliseconds stall,
                   const std::function<void()>& idle, const std::function<uint64_t()>& progress)
{
    // Looked at a few times a second: the process table is not free to read.
    uint64_t seen = 0;
    auto looked = std::chrono::steady_clock::time_point();
    return waitOnProgress(
        done,
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (now - looked >= std::chrono::milliseconds(200)) {
                looked = now;
                seen = workerTicks();
            }
            return seen + (progress ? progress() : 0);
        },
        stall, idle);
}

bool waitOnProgram(QProcess& process, std::chrono::milliseconds stall, const std::function<uint64_t()>& more,
                   const std::function<void()>& each)
{
    if (process.state() == QProcess::Starting && !process.waitForStarted(-1))
        return false;
    if (process.state() == QProcess::NotRunning)
        return process.error() != QProcess::FailedToStart;
    const pid_t pid = static_cast<pid_t>(process.processId());
    uint64_t arrivals = 0;
    const auto counted = [&arrivals] { ++arrivals; };
    const QMetaObject::Connection out = QObject::connect(&process, &QProcess::readyReadStandardOutput, counted);
    const QMetaObject::Connection err = QObject::connect(&process, &QProcess::readyReadStandardError, counted);
    // waitForFinished reads the pipes as they fill, so a talkative program
    // never blocks on a full one.
    const bool ended = waitOnProgress(
        [&] { return process.state() == QProcess::NotRunning || process.waitForFinished(250); },
        [&] { return cpuTicksOfTree(pid) + arrivals + (more ? more() : 0); }, stall, each);
    QObject::disconnect(out);
    QObject::disconnect(err);
    if (ended)
        return true;
    std::cerr << "[program] " << process.program().toStdString() << " stood still for " << stall.count()
              << " ms; killed\n";
    for (const pid_t child : descendantsOf(pid))
        ::kill(child, SIGKILL);
    process.kill();
    process.waitForFinished(-1);
    return false;
}

ProgramRun runProgram(const QString& program, const QStringList& arguments, std::chrono::milliseconds stall)
{
    ProgramRun run;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    run.ended = waitOnProgram(process, stall);
    run.output = process.readAll();
    if (run.ended && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
        run.succeeded = run.exitCode == 0;
    }
    return run;
}

std::string madeOnce(const QString& program, const QStringList& arguments, const std::string& extension)
{
    QCryptographicHash recipe(QCryptographicHash::Sha256);
    recipe.addData(program.toUtf8());
    for (const QString& argument : arguments) {
        recipe.addData(QByteArray(1, '\0'));
        recipe.addData(argument.toUtf8());
    }
    recipe.addData(QByteArray(1, '\0'));
    recipe.addData(QByteArray::fromStdString(extension));
    const std::string store = fixtureStore();
    const std::string name = store + "/" + recipe.result().toHex().left(32).toStdString();
    const std::string kept = name + extension;
    std::error_code error;
    if (std::filesystem::is_regular_file(kept, error))
        return kept;
    std::filesystem::create_directories(store, error);
    // One maker per recipe across the test programs ctest runs side by side;
    // the others wait for it and take its file.
    const int lock = ::open((name + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0) {
        std::perror(("[fixture] " + name + ".lock").c_str());
        return {};
    }
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::string result;
    if (std::filesystem::is_regular_file(kept, error)) {
        result = kept;
    } else {
        const std::string part = name + ".part" + std::to_string(::getpid()) + extension;
        const ProgramRun run = runProgram(program, arguments + QStringList{QString::fromStdString(part)});
        if (run.succeeded && std::filesystem::is_regular_file(part, error)
            && std::rename(part.c_str(), kept.c_str()) == 0) {
            result = kept;
        } else {
            std::cerr << "[fixture] " << program.toStdString() << " could not make " << kept << ":\n"
                      << run.output.toStdString() << "\n";
            std::filesystem::remove(part, error);
        }
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return result;
}

bool madeOnceInto(const QString& program, const QStringList& arguments, const std::string& out)
{
    std::error_code error;
    for (const QString& argument : arguments) {
        // Its arguments don't tell what a recipe reading files makes: made afresh.
        if (argument.startsWith('/') && std::filesystem::exists(argument.toStdString(), error)) {
            const ProgramRun run = runProgram(program, arguments + QStringList{QString::fromStdString(out)});
            if (!run.succeeded)
                std::cerr << "[fixture] " << program.toStdString() << " could not make " << out << ":\n"
                          << run.output.toStdString() << "\n";
            return run.succeeded && std::filesystem::is_regular_file(out, error);
        }
    }
    const std::string kept = madeOnce(program, arguments, std::filesystem::path(out).extension().string());
    return !kept.empty()
        && std::filesystem::copy_file(kept, out, std::filesystem::copy_options::overwrite_existing, error);
}

} // namespace zido::test
