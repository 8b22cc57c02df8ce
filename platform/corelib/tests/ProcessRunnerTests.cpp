// The process runner: argument vectors taken literally, input and output
// files, standard error as lines, exit codes, crashes, cancel from another
// thread, and runs on threads Qt did not start.
#include "OVCoreLib/COVFileManager.h"
#include "ProgramRun.h"
#include "OVCoreLib/COVProcessRunner.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {


// An executable script; the test's own stand-in for an outside program.
std::string writeScript(const std::string& name, const std::string& body)
{
    const std::string path = zido::test::makeTempFolder("bin") + "/" + name;
    zido::test::writeFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

bool processExists(pid_t pid)
{
    // Signal 0 delivers nothing and only tests whether the pid can be signalled. A dead child that
    // was not waited for still counts as existing, so false for a runner's child also means it was
    // reaped.
    return ::kill(pid, 0) == 0;
}

// True once no process of the group is left (killed members are reaped by
// init a moment after their end).
bool groupGone(pid_t group)
{
    // A negative pid addresses the whole process group, and the call fails once no member is left
    // to signal.
    return zido::test::waitOnWorkers([group] { return ::kill(-group, 0) != 0; });
}

} // namespace

TEST(ProcessRunner, ArgumentsReachTheProgramLiterally)
{
    // The bare name is looked up while the runner is built, which is why an absolute path can be
    // read before run().
    COVProcessRunner runner("printf", nullptr);
    ASSERT_FALSE(runner.programPath().empty());
    EXPECT_EQ(runner.programPath()[0], '/');
    // printf reuses its format for each further argument, so the six after "%s\n" come out on six
    // lines. A shell in between would split "a b", expand the star and run the substitution.
    const std::vector<std::string> arguments = {"%s\n", "a b", "$(touch x)", "; rm -rf /", "|", "*", "'\""};
    runner.setArguments(arguments);
    std::string output;
    // Output may arrive in several pieces, so they are joined here. Returning true lets the
    // program go on; false ends it.
    runner.setOutputHandler([&](const char* data, size_t size) {
        output.append(data, size);
        return true;
    });
    const OVProcessResult result = runner.run();
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(output, "a b\n$(touch x)\n; rm -rf /\n|\n*\n'\"\n");
}

TEST(ProcessRunner, InputFileToANewOutputFileAndEnvironment)
{
    const std::string folder = zido::test::makeTempFolder("io");
    ASSERT_TRUE(zido::test::writeFile(folder + "/in.txt", "some input\n"));
    // cat copies standard input to its end before echo adds the variable, so one output file
    // proves the input, the output and the environment together.
    const std::string program = writeScript("tool", "cat\necho \"$VIDEO_FORMAT\"\n");
    COVProcessRunner runner(program.c_str(), nullptr);
    runner.setEnvironment("VIDEO_FORMAT", "PAL");
    runner.setEnvironment("VIDEO_FORMAT", "NTSC"); // the last value holds
    runner.setStandardInputFile(folder + "/in.txt");
    runner.setStandardOutputFile(folder + "/out.txt");
    const OVProcessResult result = runner.run();
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(zido::test::readFile(folder + "/out.txt"), "some input\nNTSC\n");
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/out.txt").c_str(), &st), 0);
    // Only the owner may read or write the new file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ProcessRunner, OutputFileIsNeverAnExistingFileOrALink)
{
    const std::string folder = zido::test::makeTempFolder("io");
    ASSERT_TRUE(zido::test::writeFile(folder + "/kept.txt", "kept"));
    ASSERT_EQ(::symlink((folder + "/kept.txt").c_str(), (folder + "/link.txt").c_str()), 0);
    // Both names lead to kept.txt, so reading that file after each run shows that neither direct
    // writing nor writing through the link touched it.
    for (const char* name : {"/kept.txt", "/link.txt"}) {
        COVProcessRunner runner("printf", nullptr);
        runner.setArguments({"new"});
        runner.setStandardOutputFile(folder + name);
        const OVProcessResult result = runner.run();
        EXPECT_FALSE(result.ok()) << name;
        EXPECT_TRUE(result.outputFailed) << name;
        // The output file is opened before the program is launched, so a refused one means that
        // nothing ran.
        EXPECT_FALSE(result.started) << name;
        EXPECT_EQ(zido::test::readFile(folder + "/kept.txt"), "kept");
    }
}

TEST(ProcessRunner, ErrorLinesEndInNewlineOrCarriageReturn)
{
    zido::test::LogCapture log;
    // The doubled backslashes leave the escapes to the shell's printf. "one" ends at the carriage
    // return, "two" at the newline, the empty line after it is dropped, and "three" is delivered
    // at the end of the stream although nothing ends it.
    const std::string program = writeScript("talker", "printf 'one\\rtwo\\n\\nthree' >&2\nexit 3\n");
    COVProcessRunner runner(program.c_str(), nullptr);
    runner.setLogName("talker");
    std::vector<std::string> lines;
    runner.setErrorLineHandler([&](const std::string& line) { lines.push_back(line); });
    const OVProcessResult result = runner.run();
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(log.contains("talker: two", "info")) << log.all();
    EXPECT_TRUE(log.contains("talker: three", "error")); // the last lines again, as errors
    EXPECT_TRUE(log.contains("exited with code 3", "error"));
}

TEST(ProcessRunner, CrashAndMissingProgramAreFailures)
{
    // $$ is the script's own pid, so the runner's direct child dies by the signal instead of
    // exiting with a code.
    const std::string crasher = writeScript("crasher", "kill -SEGV $$\n");
    COVProcessRunner crash(crasher.c_str(), nullptr);
    const OVProcessResult crashed = crash.run();
    EXPECT_TRUE(crashed.started);
    EXPECT_TRUE(crashed.crashed);
    EXPECT_FALSE(crashed.ok());

    // A program that cannot be found does not fail the construction: the path stays empty, and
    // run() then reports the error without starting anything.
    COVProcessRunner missing("zidorazi-no-such-program", nullptr);
    EXPECT_TRUE(missing.programPath().empty());
    const OVProcessResult notRun = missing.run();
    EXPECT_FALSE(notRun.started);
    EXPECT_FALSE(notRun.ok());
    EXPECT_FALSE(notRun.error.empty());
}

TEST(ProcessRunner, OverrideVariableNamesAnotherProgram)
{
    const std::string fake = writeScript("fake-tool", "echo fake\n");
    ::setenv("ZIDORAZI_TEST_TOOL", fake.c_str(), 1);
    // The variable is read during construction. It is unset again before programPath() and run(),
    // and both must still use the script.
    COVProcessRunner runner("true", "ZIDORAZI_TEST_TOOL");
    ::unsetenv("ZIDORAZI_TEST_TOOL");
    EXPECT_EQ(runner.programPath(), fake);
    std::string output;
    runner.setOutputHandler([&](const char* data, size_t size) {
        output.append(data, size);
        return true;
    });
    EXPECT_TRUE(runner.run().ok());
    EXPECT_EQ(output, "fake\n");
    // Without the variable the real program is found again.
    EXPECT_NE(COVProcessRunner::FindProgram("true", "ZIDORAZI_TEST_TOOL"), fake);
}

// Cancel from the main thread while the run blocks a thread Qt did not start;
// a program that ignores the request to end is killed after the grace, and
// what the program started itself ends with it.
TEST(ProcessRunner, CancelFromAnotherThreadEndsTheChild)
{
    struct Case {
        const char* name;
        const char* body;
    };
    // Each script writes its pid to the file named by its first argument. exec in the first keeps
    // that pid for sleep itself; the second sets its trap before writing, so a pid that can be
    // read means TERM is already ignored; wait in the third keeps the group's leader alive beside
    // its background jobs.
    const Case cases[] = {
        {"polite", "echo $$ > \"$1\"\nexec sleep 30\n"},
        {"stubborn", "trap '' TERM\necho $$ > \"$1\"\nwhile true; do sleep 0.05; done\n"},
        // A pipeline's stage and a loop in the background, one deaf to TERM.
        {"family", "sleep 30 | cat &\n(trap '' TERM; while true; do sleep 0.05; done) &\necho $$ > \"$1\"\nwait\n"},
    };
    for (const Case& c : cases) {
        zido::test::LogCapture log;
        const std::string folder = zido::test::makeTempFolder("cancel");
        const std::string program = writeScript(c.name, c.body);
        COVProcessRunner runner(program.c_str(), nullptr);
        runner.setArguments({folder + "/pid"});
        // A short grace, as the scripts deaf to TERM have to sit through it before they are
        // killed.
        runner.setGraceMs(300);
        OVProcessResult result;
        // run() blocks this worker until the child has ended. result is written there and may be
        // read only after the join.
        std::thread worker([&] { result = runner.run(); });
        pid_t pid = 0;
        // Waits for a positive number, as atoi gives 0 for an empty file. The cancel below thus
        // meets a program that is already running, not a run still starting.
        zido::test::waitOnWorkers(
            [&] { return (pid = std::atoi(zido::test::readFile(folder + "/pid").c_str())) > 0; });
        ASSERT_GT(pid, 0) << c.name;
        // The program leads a group of its own.
        EXPECT_EQ(::getpgid(pid), pid) << c.name;
        const auto start = std::chrono::steady_clock::now();
        runner.cancel();
        worker.join();
        // The programs would run 30 s; a cancel that waited for them fails this.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 15s) << c.name;
        EXPECT_TRUE(result.cancelled) << c.name;
        // Ending by the runner's own signal, even a kill after the grace, counts as cancelled and
        // not as a crash.
        EXPECT_FALSE(result.crashed) << c.name;
        EXPECT_FALSE(result.ok()) << c.name;
        // Checked once without waiting, because run() has to reap its direct child before it
        // returns; the rest of the group is given time below.
        EXPECT_FALSE(processExists(pid)) << c.name;
        // Nothing of its group is left.
        EXPECT_TRUE(groupGone(pid)) << c.name;
        EXPECT_TRUE(log.contains(std::string(c.name) + ": stopped")) << c.name;
        EXPECT_FALSE(log.contains("crashed")) << c.name;
    }
}

TEST(ProcessRunner, OutputHandlerRefusalEndsTheProgram)
{
    zido::test::LogCapture log;
    // yes writes without end, so only the handler's refusal can finish this run.
    COVProcessRunner runner("yes", nullptr);
    size_t seen = 0;
    runner.setOutputHandler([&](const char*, size_t size) {
        seen += size;
        // The piece that crosses the limit is counted before it is refused, so the total may end
        // above 100000: with pieces of 65536 bytes, the second brings it to 131072.
        return seen < 100000;
    });
    const OVProcessResult result = runner.run();
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(result.crashed);
    // A refusal sets neither cancelled nor crashed, so the error text is what tells the caller why
    // the run failed.
    EXPECT_EQ(result.error, "yes stopped");
    EXPECT_GE(seen, 100000u);
    EXPECT_TRUE(log.contains("yes: stopped"));
    EXPECT_FALSE(log.contains("crashed"));
}

TEST(RunFolder, PrivateFolderInsideTheTemporaryFolderRemovedByItsOwner)
{
    char temp[1024];
    ASSERT_TRUE(COVFileManager::GetUserTempPath(temp, sizeof temp));
    std::string path;
    {
        // Two folders with the same name live at the same time and must still get different paths.
        COVRunFolder first("dvd/run");
        COVRunFolder second("dvd/run");
        ASSERT_TRUE(first.isValid());
        // Copied out of the scope, since the path is checked again after its owner is gone.
        path = first.path();
        EXPECT_NE(first.path(), second.path());
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(path.rfind(std::string(temp) + "/", 0), 0u);
        // The slash in the name must not turn into a nested folder.
        EXPECT_EQ(path.find("dvd/run"), std::string::npos);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // A file and nested folders are left inside, so the removal at the end of the scope has to
        // be recursive.
        ASSERT_TRUE(zido::test::writeFile(first.file("a.txt"), "x"));
        std::filesystem::create_directories(first.file("sub/deeper"));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}
