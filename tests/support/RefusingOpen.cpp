/*
 * Defines open and open64 ahead of the C library's, so calls bound by name arrive here first. Each
 * takes the optional mode, then fails with EACCES when the path equals the armed one, or passes
 * the call on. The armed path is process-wide: a second object replaces it, and the end of either
 * disarms.
 */
#include "RefusingOpen.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>

namespace {

std::atomic<bool> g_armed{false};
std::mutex g_mutex;
std::string g_path;

bool refused(const char* path)
{
    // Read before the lock, so opens take no mutex while nothing is armed.
    if (!g_armed.load() || !path)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_path == path;
}

using Open = int (*)(const char*, int, ...);

int forward(const char* symbol, const char* path, int flags, mode_t mode)
{
    static const auto realOpen = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
    static const auto realOpen64 = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open64"));
    // Index 4 is the closing null of "open" but the '6' of "open64".
    const Open real = symbol[4] == '6' ? realOpen64 : realOpen;
    return real(path, flags, mode);
}

mode_t modeOf(int flags, va_list args)
{
    // O_TMPFILE contains O_DIRECTORY's bit, so the whole mask is compared; a plain directory open
    // carries no mode to read.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

} // namespace

namespace zido::test {

RefusingOpen::RefusingOpen(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_path = path;
    g_armed = true;
}

RefusingOpen::~RefusingOpen()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_armed = false;
    g_path.clear();
}

} // namespace zido::test

extern "C" int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (refused(path)) {
        errno = EACCES;
        return -1;
    }
    return forward("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (refused(path)) {
        errno = EACCES;
        return -1;
    }
    return forward("open64", path, flags, mode);
}
