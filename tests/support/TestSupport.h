#pragma once
// Shared helpers for the GoogleTest executables.
#include <csignal>
#include <string>
#include <sys/resource.h>

namespace zido::test {

// The private folder that HOME and the XDG_* variables point into for this run.
const std::string& sandboxRoot();

// A fresh, empty folder below the sandbox, unique per call.
std::string makeTempFolder(const std::string& hint = "t");

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

// Writes a whole file; false on failure.
bool writeFile(const std::string& path, const std::string& bytes);

// Lowers the process's file-size limit to bytes while alive, as a full disk
// would: a write past it fails (EFBIG) instead of raising SIGXFSZ. The limit
// and the signal's handler come back at the end of the scope.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes)
    {
        if (::getrlimit(RLIMIT_FSIZE, &m_old) != 0)
            return;
        m_read = true;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tiny = m_old;
        tiny.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &tiny) == 0;
    }
    ~FullDisk()
    {
        if (!m_read)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool active() const { return m_active; }

private:
    struct rlimit m_old {};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_read = false;
    bool m_active = false;
};

} // namespace zido::test
