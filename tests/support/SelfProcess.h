#pragma once
// This test program run again as another process for one of its own tests
// (a DISABLED_ one that plays the other process's part), sharing this run's
// HOME, XDG folders and TMPDIR; optionally in a PID namespace of its own, as
// a start in a container or a sandbox would be.
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zido::test {

// The variables a child takes over from its parent (see adoptParentFolders).
inline const std::vector<std::string>& sharedFolderVariables()
{
    static const std::vector<std::string> names = {"HOME",           "XDG_DATA_HOME",   "XDG_CACHE_HOME",
                                                   "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};
    return names;
}

// In the child: the parent's folders instead of the fresh ones every test
// program starts with. Call first, before anything reads them.
inline void adoptParentFolders()
{
    for (const std::string& name : sharedFolderVariables())
        if (const char* value = std::getenv(("ZIDO_PARENT_" + name).c_str()))
            ::setenv(name.c_str(), value, 1);
}

// The command that starts a program in a new PID namespace here: as root a
// PID namespace alone, otherwise inside a user namespace. None when this
// machine lends none.
inline const std::optional<std::vector<std::string>>& pidNamespacePrefix()
{
    static const std::optional<std::vector<std::string>> prefix = []() -> std::optional<std::vector<std::string>> {
        const std::vector<std::vector<std::string>> ways = {
            {"unshare", "--pid", "--fork", "--mount-proc"},
            {"unshare", "--user", "--map-root-user", "--pid", "--fork", "--mount-proc"},
        };
        for (const auto& way : ways) {
            const pid_t child = ::fork();
            if (child == 0) {
                std::vector<std::string> args = way;
                args.push_back("true");
                std::vector<char*> argv;
                for (std::string& a : args)
                    argv.push_back(a.data());
                argv.push_back(nullptr);
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::dup2(null, 2);
                ::execvp(argv[0], argv.data());
                ::_exit(127);
            }
            int status = 0;
            if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return way;
        }
        return std::nullopt;
    }();
    return prefix;
}

struct SelfProcess {
    std::string test;                                      // "Suite.DISABLED_Name"
    std::vector<std::pair<std::string, std::string>> env;  // set in the child besides the folders
    bool newPidNamespace = false;                          // needs pidNamespacePrefix()
    int stdinFd = -1;                                      // the child's standard input, when given

    // The child's process id (in this namespace), or -1.
    pid_t start() const
    {
        std::vector<std::string> args;
        if (newPidNamespace) {
            if (!pidNamespacePrefix())
                return -1;
            args = *pidNamespacePrefix();
        }
        args.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
        args.push_back("--gtest_filter=" + test);
        args.push_back("--gtest_also_run_disabled_tests");
        // Everything made before the fork: the child only execs.
        // Ours first: the first of a name is the one a lookup finds.
        std::vector<std::string> vars;
        for (const auto& [name, value] : env)
            vars.push_back(name + "=" + value);
        for (const std::string& name : sharedFolderVariables())
            if (const char* value = std::getenv(name.c_str()))
                vars.push_back("ZIDO_PARENT_" + name + "=" + value);
        for (char** e = environ; *e; ++e)
            vars.emplace_back(*e);
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t child = ::fork();
        if (child == 0) {
            if (stdinFd >= 0)
                ::dup2(stdinFd, 0);
            if (null >= 0)
                ::dup2(null, 1);
            ::execvpe(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (null >= 0)
            ::close(null);
        return child;
    }
};

// Waits for a child; its exit status, or -1 when it did not exit by itself.
inline int waitExit(pid_t child)
{
    int status = 0;
    if (child <= 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace zido::test
