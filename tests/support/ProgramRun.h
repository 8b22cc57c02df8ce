#pragma once
// Programs a test starts (ffmpeg, the DVD tools, the application itself) and
// the test's own workers, waited on by their progress rather than by a
// wall-clock total: a loaded machine slows them down, a hang stops them
// using the CPU.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>

namespace zido::test {

// How long a program may go without using the CPU or writing before it is
// taken for hung.
constexpr std::chrono::milliseconds kProgramStall = std::chrono::seconds(60);

// A file of /proc (a process's command line, its state) read whole; empty
// when it cannot be read, also when the process ended while it was.
std::string procFile(const std::filesystem::path& path);

// Clock ticks of CPU time used by pid and every process below it (those
// already ended and waited for included); 0 once pid has gone.
uint64_t cpuTicksOfTree(pid_t pid);

// Waits until process, started, has ended, as long as it keeps working: its
// CPU time (its children's included) or the bytes it wrote to its pipes grow,
// or more() changes. True when it ended by itself; false when it did not
// start, or stood still for stall and was killed. each runs between looks
// (the caller taking the output as it comes).
bool waitOnProgram(QProcess& process, std::chrono::milliseconds stall = kProgramStall,
                   const std::function<uint64_t()>& more = {}, const std::function<void()>& each = {});

// Clock ticks of CPU time used by this process's threads other than the
// calling one and by the programs it started: the progress of its workers,
// which a waiting loop's own looks do not move.
uint64_t workerTicks();

// Waits until done() holds, as long as the workers keep using the CPU (or
// progress() changes): false once neither moved for stall. idle runs
// between looks (a main loop's events).
bool waitOnWorkers(const std::function<bool()>& done, std::chrono::milliseconds stall = kProgramStall,
                   const std::function<void()>& idle = {}, const std::function<uint64_t()>& progress = {});

// Waits until done() holds for at least least; past it, as long as the
// process is still at work (its other threads, the programs it started, the
// X server, the events idle runs on this thread) and for at most
// kProgramStall more. False once least has passed and a second went by
// without work: what was waited for is not coming. A least of 0 looks once.
// For waits that may rightly end without done() (a window that may stay
// shut); a wait that must end with it is waitOnWorkers.
bool waitWhileWorking(const std::function<bool()>& done, std::chrono::milliseconds least,
                      const std::function<void()>& idle = {});

// A run of a program to its end: whether it ended with exit code 0, its
// standard output and error together.
struct ProgramRun {
    bool ended = false; // started and ended by itself
    bool succeeded = false; // ended normally with 0
    int exitCode = -1;
    QByteArray output;
};
ProgramRun runProgram(const QString& program, const QStringList& arguments,
                      std::chrono::milliseconds stall = kProgramStall);

// A file that program makes from arguments (followed by the file's path),
// made once per build folder and kept there by its recipe (in the folder
// ZIDO_FIXTURE_STORE names, when set), so every test
// and every test program that asks for it again shares it. The extension
// (".m4a") tells the program the file's format. The kept file's path, empty
// when it could not be made. Read it; copy it to change it.
std::string madeOnce(const QString& program, const QStringList& arguments, const std::string& extension);

// madeOnce's file, copied to out; false when it could not be made or copied.
// A recipe that reads a file (an argument names one) is made into out
// afresh each time.
bool madeOnceInto(const QString& program, const QStringList& arguments, const std::string& out);

} // namespace zido::test
