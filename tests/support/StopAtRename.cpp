/*
 * Puts its own rename ahead of the C library's and compares destinations with the target that a
 * StopAtRename object stored in the globals under g_mutex.
 */
#include "StopAtRename.h"

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

std::atomic<bool> g_armed{false};
std::mutex g_mutex;
std::string g_target;
int g_status = 0;

} // namespace

namespace zido::test {

StopAtRename::StopAtRename(const std::string& target, int status)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_target = target;
    g_status = status;
    g_armed = true;
}

StopAtRename::~StopAtRename()
{
    g_armed = false;
}

} // namespace zido::test

extern "C" int rename(const char* from, const char* to)
{
    if (g_armed.load() && to) {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The paths are compared as text, so "./a" does not match a target of "a".
        if (g_target == to)
            ::_exit(g_status);
    }
    using Rename = int (*)(const char*, const char*);
    // RTLD_NEXT finds the definition after this one; calling rename by name would recurse.
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}
