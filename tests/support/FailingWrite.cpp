/*
 * Replaces write for the whole executable and refuses it for chosen files. The object stores a
 * piece of path and an errno, and each write asks refusal about its descriptor before it reaches
 * the C library.
 */
#include "FailingWrite.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <limits.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

std::atomic<bool> g_armed{false};
std::mutex g_mutex;
std::string g_part;
int g_error = 0;

// The errno a write to fd fails with; 0 when it goes through.
int refusal(int fd)
{
    if (!g_armed.load())
        return 0;
    char link[PATH_MAX];
    // readlink adds no terminator, so the length n bounds the text. A pipe has a name here too,
    // like pipe:[123].
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    if (n <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::string(link, size_t(n)).find(g_part) != std::string::npos ? g_error : 0;
}

} // namespace

namespace zido::test {

FailingWrite::FailingWrite(const std::string& pathPart, int error)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_part = pathPart;
    g_error = error;
    // Set last, so a write that sees it finds both values in place.
    g_armed = true;
}

FailingWrite::~FailingWrite()
{
    g_armed = false;
}

} // namespace zido::test

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    if (const int error = refusal(fd)) {
        errno = error;
        return -1;
    }
    using Write = ssize_t (*)(int, const void*, size_t);
    static const auto real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    return real(fd, data, size);
}
