#pragma once
// Runs one outside program to its end: a program and an argument vector,
// never a shell. The program's absolute path is looked up once per name on
// the PATH; an environment variable may name another program in its place
// (tests put fakes there).
//
// Standard input may come from a file; standard output may go to a new file
// (never an existing one, never through a symbolic link) or to a procedure of
// the caller, or nowhere. Standard error is read line by line (a line ends in
// "\n" or "\r"): each line goes to the error-line procedure and to the log as
// information, and the last lines are logged again as errors when the program
// fails.
//
// run() blocks the calling thread, which may be any thread (also one Qt did
// not start). The program runs in a process group of its own. cancel() may
// come from any other thread: the run notices it within 100 ms, asks the
// whole group to end, kills it after a 2 s grace and waits for the program,
// so nothing it started outlives run(). A program ended so (or by a refusing
// output procedure) is logged as stopped, not as crashed.
#include "OVCoreExport.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct OVProcessResult {
    bool started = false;   // the program was found and ran
    bool crashed = false;   // ended by a signal the run did not send
    bool cancelled = false; // cancel() ended it
    bool outputFailed = false; // the output file could not be made or written
    int exitCode = -1;      // valid when it ended normally
    std::string error;      // why it failed, for the log and the user
    bool ok() const { return started && !crashed && !cancelled && !outputFailed && exitCode == 0; }
};

class OVCORE_EXPORT COVProcessRunner {
public:
    // program: a name looked up on the PATH (or an absolute path);
    // overrideVariable: an environment variable that, when set, names the
    // program to run instead (may be null).
    COVProcessRunner(const char* program, const char* overrideVariable);
    COVProcessRunner(const COVProcessRunner&) = delete;
    COVProcessRunner& operator=(const COVProcessRunner&) = delete;
    ~COVProcessRunner();

    // Absolute path of program (after the override); "" when not found.
    // Looked up once per (program, override value) and remembered.
    static std::string FindProgram(const char* program, const char* overrideVariable);
    const std::string& programPath() const { return m_program; }

    void setArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }
    // Added to (or replacing in) the process's own environment.
    void setEnvironment(const std::string& name, const std::string& value);
    void setWorkingDirectory(const std::string& folder) { m_workingDirectory = folder; }
    void setStandardInputFile(const std::string& path) { m_inputFile = path; }
    // A new file, made with mode 0600; the run fails when it exists.
    void setStandardOutputFile(const std::string& path) { m_outputFile = path; }
    // Called on the running thread with each piece of standard output; false
    // ends the program as a cancel does.
    void setOutputHandler(std::function<bool(const char* data, size_t size)> handler)
    {
        m_outputHandler = std::move(handler);
    }
    void setErrorLineHandler(std::function<void(const std::string& line)> handler)
    {
        m_errorLineHandler = std::move(handler);
    }
    // Prefix of this program's log lines ("dvdauthor").
    void setLogName(const std::string& name) { m_logName = name; }

    OVProcessResult run();
    void cancel() { m_cancel = true; }
    bool isCancelled() const { return m_cancel.load(); }

    // Grace after the request to end, before the kill (tests shorten it).
    void setGraceMs(int ms) { m_graceMs = ms; }

private:
    class Run; // one run's steps: spawn, pump, reap

    std::string m_program;
    std::string m_programName;
    std::vector<std::string> m_arguments;
    std::vector<std::pair<std::string, std::string>> m_environment;
    std::string m_workingDirectory;
    std::string m_inputFile;
    std::string m_outputFile;
    std::string m_logName;
    std::function<bool(const char*, size_t)> m_outputHandler;
    std::function<void(const std::string&)> m_errorLineHandler;
    std::atomic<bool> m_cancel{false};
    int m_graceMs = 2000;
};

// A folder of its own for one run of work, made with mkdtemp inside the
// process's private temporary folder (mode 0700) and removed with everything
// in it by its owner (the destructor, or remove()).
class OVCORE_EXPORT COVRunFolder {
public:
    // hint becomes the start of the folder's name.
    explicit COVRunFolder(const char* hint = "run");
    COVRunFolder(const COVRunFolder&) = delete;
    COVRunFolder& operator=(const COVRunFolder&) = delete;
    ~COVRunFolder();

    // "" when the folder could not be made.
    const std::string& path() const { return m_path; }
    bool isValid() const { return !m_path.empty(); }
    // path + "/" + name.
    std::string file(const std::string& name) const;
    void remove();

private:
    std::string m_path;
};
