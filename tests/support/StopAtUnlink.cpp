/*
 * Puts its own unlink ahead of the C library's and counts down g_left, set by a StopAtUnlink
 * object, on matching paths.
 */
#include "StopAtUnlink.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

std::atomic<bool> g_armed{false};
std::mutex g_mutex;
std::string g_folder;
int g_left = 0;

} // namespace

namespace zido::test {

StopAtUnlink::StopAtUnlink(const std::string& folder, int nth)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_folder = folder;
    g_left = nth;
    g_armed = true;
}

StopAtUnlink::~StopAtUnlink()
{
    g_armed = false;
}

} // namespace zido::test

extern "C" int unlink(const char* path)
{
    if (g_armed.load()) {
        std::lock_guard<std::mutex> lock(g_mutex);
        const char* slash = std::strrchr(path, '/');
        // The countdown comes last so that other paths leave it alone. With folder "/p" and nth 2,
        // "/p/.x" is skipped, "/p/a" takes it to 1 and "/p/b" to 0.
        if (slash && slash[1] != '.' && std::string(path, size_t(slash - path)) == g_folder && --g_left == 0)
            ::kill(::getpid(), SIGKILL);
    }
    using Unlink = int (*)(const char*);
    static const auto real = reinterpret_cast<Unlink>(::dlsym(RTLD_NEXT, "unlink"));
    return real(path);
}
