/*
 * Puts its own renameat2 and link ahead of the C library's and checks the new name against one
 * process-wide folder, set and cleared by RefusingRename under the mutex. A refused call sets
 * errno and changes nothing on disk; others go on to the next definition.
 */
#include "RefusingRename.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

std::mutex g_mutex;
std::string g_folder; // empty: not armed

// True when path names an entry directly inside the armed folder.
bool refused(const char* path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_folder.empty() || !path)
        return false;
    const std::string p(path);
    // The text is compared as given. With "/a/b" armed, "/a/b/c" is refused, while "/a/bcd",
    // "/a/b/c/d" and "/a/b/" are not.
    return p.size() > g_folder.size() + 1 && p.compare(0, g_folder.size(), g_folder) == 0
           && p[g_folder.size()] == '/' && p.find('/', g_folder.size() + 1) == std::string::npos;
}

} // namespace

namespace zido::test {

RefusingRename::RefusingRename(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_folder = folder;
}

RefusingRename::~RefusingRename()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_folder.clear();
}

} // namespace zido::test

extern "C" int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags)
{
    // Without RENAME_NOREPLACE the rename goes through, even into the armed folder.
    if ((flags & RENAME_NOREPLACE) && refused(newpath)) {
        errno = EINVAL;
        return -1;
    }
    using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);
    static const auto real = reinterpret_cast<Renameat2>(::dlsym(RTLD_NEXT, "renameat2"));
    return real(olddirfd, oldpath, newdirfd, newpath, flags);
}

extern "C" int link(const char* oldpath, const char* newpath)
{
    if (refused(newpath)) {
        errno = EPERM;
        return -1;
    }
    using Link = int (*)(const char*, const char*);
    // RTLD_NEXT skips this definition, which would otherwise call itself.
    static const auto real = reinterpret_cast<Link>(::dlsym(RTLD_NEXT, "link"));
    return real(oldpath, newpath);
}
