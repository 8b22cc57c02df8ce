// The waits on a program's and on a worker's progress and the fixtures made
// once, against small shell programs that behave as a slow, a talkative or a
// hung tool, and threads that work or block.
#include "ProgramRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using zido::test::ProgramRun;
using zido::test::runProgram;

namespace {

// Whether a process whose command line is exactly words is still there.
bool running(const QByteArray& words)
{
    QDirIterator it("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile cmdline(it.next() + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll() == words)
            return true;
    }
    return false;
}

// Lines in a file.
int lines(const std::string& path)
{
    const std::string text = zido::test::readFile(path);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

// A program longer than the stall bound ends as long as it keeps working;
// one that stands still is killed at the bound with what it started, and
// told as not ended.
// A process that ends between the open of its command line and the read:
// the read fails ("No such process"), which a stream's buffer throws and a
// scan of every process must pass over.
TEST(ProgramRun, AProcessEndingWhileItsFileIsReadGivesNothing)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    const std::string cmdline = "/proc/" + std::to_string(child) + "/cmdline";
    EXPECT_FALSE(zido::test::procFile(cmdline).empty()); // alive: its command line
    std::ifstream opened(cmdline);
    const int fd = ::open(cmdline.c_str(), O_RDONLY | O_CLOEXEC);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    char byte = 0;
    errno = 0;
    EXPECT_EQ(::read(fd, &byte, 1), -1);
    EXPECT_EQ(errno, ESRCH);
    ::close(fd);
    EXPECT_THROW(std::string((std::istreambuf_iterator<char>(opened)), std::istreambuf_iterator<char>()),
                 std::ios_base::failure);
    EXPECT_EQ(zido::test::procFile(cmdline), "");
}

TEST(ProgramRun, WaitsOnProgressNotOnTheClock)
{
    const std::string busyUntil =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count() + 3);
    // Seconds no other run of this test on the machine sleeps for, so the
    // look for leftovers below sees this run's programs only.
    const QString hung = QString("511.%1").arg(::getpid());
    const QString hungChild = QString("517.%1").arg(::getpid());
    struct Case {
        const char* name;
        QString program;
        QStringList arguments;
        bool ends;
        int exitCode;
    };
    const std::vector<Case> cases{
        {"busy on the CPU for three stall bounds", "sh",
         {"-c", QString("while [ \"$(date +%s)\" -le %1 ]; do :; done").arg(QString::fromStdString(busyUntil))},
         true, 0},
        {"writing a line every half bound for four bounds", "sh", {"-c", "for i in 1 2 3 4 5 6 7 8; do echo $i; sleep 0.5; done"},
         true, 0},
        {"failing at once", "sh", {"-c", "exit 3"}, true, 3},
        {"hung", "sleep", {hung}, false, -1},
        {"hung in a child of its own", "sh", {"-c", "sleep " + hungChild + "; :"}, false, -1},
        {"not there", "/nonexistent/program", {}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(c.program, c.arguments, 1s);
        EXPECT_EQ(run.ended, c.ends) << run.output.toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.succeeded, c.exitCode == 0);
    }
    const auto words = [](const QString& seconds) { return "sleep" + QByteArray(1, '\0') + seconds.toUtf8() + QByteArray(1, '\0'); };
    EXPECT_FALSE(running(words(hung)));
    EXPECT_FALSE(running(words(hungChild))) << "the hung program's child is ended with it";
}

// Test programs asking at once for one recipe share one making of it; a
// making that failed is not kept, and the next ask makes it again.
TEST(ProgramRun, AFixtureIsMadeOnceAndSharedByItsRecipe)
{
    const std::string dir = zido::test::makeTempFolder("made-once");
    // A store of this test's own, so the build's keeps nothing of it.
    ASSERT_EQ(::setenv("ZIDO_FIXTURE_STORE", (dir + "/store").c_str(), 1), 0);
    const QString runs = QString::fromStdString(dir + "/runs");
    // The recipe names its own count file: new at every run of this test.
    const QStringList recipe{"-c", "echo run >> '" + runs + "'; sleep 0.3; printf made > \"$0\""};
    std::vector<std::string> kept(4);
    std::vector<std::thread> askers;
    for (std::string& path : kept)
        askers.emplace_back([&path, &recipe] { path = zido::test::madeOnce("sh", recipe, ".txt"); });
    for (std::thread& asker : askers)
        asker.join();
    for (const std::string& path : kept) {
        EXPECT_EQ(path, kept[0]);
        EXPECT_EQ(zido::test::readFile(path), "made");
    }
    EXPECT_EQ(lines(runs.toStdString()), 1);
    EXPECT_EQ(kept[0].rfind(dir + "/store/", 0), 0u);
    const std::string copy = dir + "/copy.txt";
    ASSERT_TRUE(zido::test::madeOnceInto("sh", recipe, copy));
    EXPECT_EQ(zido::test::readFile(copy), "made");
    EXPECT_EQ(lines(runs.toStdString()), 1);

    const QString failures = QString::fromStdString(dir + "/failures");
    const QStringList failing{"-c", "echo run >> '" + failures + "'; printf half > \"$0\"; exit 1"};
    EXPECT_EQ(zido::test::madeOnce("sh", failing, ".txt"), "");
    EXPECT_EQ(zido::test::madeOnce("sh", failing, ".txt"), "");
    EXPECT_EQ(lines(failures.toStdString()), 2);
    EXPECT_FALSE(zido::test::madeOnceInto("sh", failing, dir + "/nothing.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/nothing.txt"));
    ::unsetenv("ZIDO_FIXTURE_STORE");
}

// A worker longer than the stall bound is waited for as long as it keeps
// using the CPU; one blocked for good is given up at the bound.
TEST(WaitOnWorkers, WaitsWhileTheyWork)
{
    struct Case {
        const char* name;
        // The worker's body: sets done when it has finished, or never.
        std::function<void(std::atomic<bool>& done, const std::function<void()>& blocked)> work;
        // Slices of work the waiting thread's own event loop does (idle) before done holds.
        int idleSlices;
        bool ends;
    };
    const std::vector<Case> cases{
        {"busy for three stall bounds",
         [](std::atomic<bool>& done, const std::function<void()>&) {
             const auto end = std::chrono::steady_clock::now() + 3s;
             volatile uint64_t spins = 0;
             while (std::chrono::steady_clock::now() < end)
                 spins = spins + 1;
             done = true;
         },
         0, true},
        {"blocked on a condition nobody signals",
         [](std::atomic<bool>&, const std::function<void()>& blocked) { blocked(); },
         0, false},
        {"the waiting thread's own events busy for three stall bounds",
         [](std::atomic<bool>&, const std::function<void()>&) {}, 60, true},
    };
    // Both waits: on workers that must end, and the one a window's wait
    // uses past its least time (300 ms, then a second without work).
    const std::vector<std::pair<const char*, std::function<bool(const std::function<bool()>&,
                                                                 const std::function<void()>&)>>>
        waits{
            {"waitOnWorkers",
             [](const std::function<bool()>& done, const std::function<void()>& idle) {
                 return zido::test::waitOnWorkers(done, 1s, idle);
             }},
            {"waitWhileWorking",
             [](const std::function<bool()>& done, const std::function<void()>& idle) {
                 return zido::test::waitWhileWorking(done, 300ms, idle);
             }},
        };
    for (const auto& [waitName, wait] : waits)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(waitName) + ": " + c.name);
            std::atomic<bool> done{false};
            std::mutex mutex;
            std::condition_variable wake;
            bool release = false;
            const std::function<void()> blocked = [&] {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return release; });
            };
            int slices = c.idleSlices;
            const std::function<void()> idle = [&] {
                if (slices <= 0)
                    return;
                const auto end = std::chrono::steady_clock::now() + 50ms;
                volatile uint64_t spins = 0;
                while (std::chrono::steady_clock::now() < end)
                    spins = spins + 1;
                if (--slices == 0)
                    done = true;
            };
            std::thread worker([&] { c.work(done, blocked); });
            EXPECT_EQ(wait([&] { return done.load(); }, idle), c.ends);
            {
                std::lock_guard<std::mutex> lock(mutex);
                release = true;
            }
            wake.notify_all();
            worker.join();
        }
}

TEST(WaitWhileWorking, LooksOnceWithoutALeastTime)
{
    int looks = 0;
    EXPECT_FALSE(zido::test::waitWhileWorking([&] { return ++looks > 5; }, 0ms));
    EXPECT_EQ(looks, 2);
    EXPECT_TRUE(zido::test::waitWhileWorking([] { return true; }, 0ms));
}
