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
#include <ctime>
#include <iterator>
#include <thread>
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

// The X server the tests' windows are shown on (Xvfb for DISPLAY), or 0:
// its drawing and its delivery of events are work the tests wait on too.
pid_t displayServer()
{
    static const pid_t server = [] {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return pid_t(0);
        const std::string wanted(display);
        std::error_code error;
        for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename();
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const std::string all = procFile(it->path() / "cmdline");
            std::vector<std::string> args;
            for (size_t at = 0; at < all.size();) {
                const size_t zero = all.find('\0', at);
                args.push_back(all.substr(at, zero == std::string::npos ? std::string::npos : zero - at));
                at = zero == std::string::npos ? all.size() : zero + 1;
            }
            if (args.empty() || std::filesystem::path(args[0]).filename() != "Xvfb")
                continue;
            for (const std::string& arg : args)
                if (arg == wanted)
                    return static_cast<pid_t>(std::atoi(name.c_str()));
        }
        return pid_t(0);
    }();
    return server;
}

// Processor time of the calling thread, in nanoseconds.
uint64_t ownThreadNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

std::string fixtureStore()
{
    const char* store = std::getenv("ZIDO_FIXTURE_STORE");
    return store && *store ? store : ZIDO_FIXTURE_STORE;
}

} // namespace

// Read plainly: a stream's buffer throws when the process ends while it is
// read (the read fails with "No such process"), and a scan of every process
// meets that.
std::string procFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string all;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            all.append(buffer, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            all.clear();
        break;
    }
    ::close(fd);
    return all;
}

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
        for (int i = 0; i < 13 && rest >> field; ++i) {
            // A thread waiting on the disk is at work too, though it uses no CPU.
            if (i == 0 && field == "D")
                ++ticks;
            if (i == 11 || i == 12)
                ticks += std::strtoull(field.c_str(), nullptr, 10);
        }
    }
    // The programs started, running or ended and waited for.
    const std::vector<uint64_t> self = statFields(::getpid());
    if (!self.empty())
        ticks += self[13] + self[14];
    for (const pid_t child : descendantsOf(::getpid()))
        ticks += ticksOf(child);
    if (const pid_t server = displayServer())
        ticks += ticksOf(server);
    return ticks;
}

bool waitOnWorkers(const std::function<bool()>& done, std::chrono::milliseconds stall,
                   const std::function<void()>& idle, const std::function<uint64_t()>& progress)
{
    // Looked at a few times a second: the process table is not free to read.
    uint64_t seen = 0;
    auto looked = std::chrono::steady_clock::time_point();
    // The events idle runs on this thread are the program's work as well.
    uint64_t idleNs = 0;
    const std::function<void()> timedIdle = [&] {
        if (!idle)
            return;
        const uint64_t before = ownThreadNs();
        idle();
        idleNs += ownThreadNs() - before;
    };
    const uint64_t nsPerTick = 1000000000ull / static_cast<uint64_t>(::sysconf(_SC_CLK_TCK));
    return waitOnProgress(
        done,
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (now - looked >= std::chrono::milliseconds(200)) {
                looked = now;
                seen = workerTicks();
            }
            return seen + idleNs / nsPerTick + (progress ? progress() : 0);
        },
        stall, timedIdle);
}

bool waitWhileWorking(const std::function<bool()>& done, std::chrono::milliseconds least,
                      const std::function<void()>& idle)
{
    if (done())
        return true;
    if (least.count() <= 0) {
        if (idle)
            idle();
        return done();
    }
    // Work is what moved the count by more than a trickle (a blinking
    // cursor, the looks themselves) over the last quiet span.
    constexpr auto quiet = std::chrono::seconds(1);
    const uint64_t nsPerTick = 1000000000ull / static_cast<uint64_t>(::sysconf(_SC_CLK_TCK));
    const uint64_t trickle = 20000000ull / nsPerTick + 1; // 20 ms of CPU
    const auto start = std::chrono::steady_clock::now();
    uint64_t idleNs = 0;
    auto work = [&] { return workerTicks() + idleNs / nsPerTick; };
    uint64_t mark = work();
    auto marked = start;
    auto looked = start;
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now - looked >= std::chrono::milliseconds(100)) {
            looked = now;
            if (const uint64_t seen = work(); seen >= mark + trickle) {
                mark = seen;
                marked = now;
            }
        }
        if (now - start >= least && (now - marked >= quiet || now - start >= least + kProgramStall))
            return false;
        if (idle) {
            const uint64_t before = ownThreadNs();
            idle();
            idleNs += ownThreadNs() - before;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(idle ? 1 : 10));
    }
    return true;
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
