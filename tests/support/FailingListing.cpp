/*
 * Replaces readdir for the whole executable and makes one folder's listing end in an I/O error.
 * The object stores the folder's device and inode, and readdir compares them with those of the
 * stream it reads.
 */
#include "FailingListing.h"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

std::atomic<dev_t> g_failingDevice{0};
std::atomic<ino_t> g_failingFolder{0};

} // namespace

namespace zido::test {

FailingListing::FailingListing(const std::string& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        g_failingDevice = st.st_dev;
        g_failingFolder = st.st_ino;
    }
}

FailingListing::~FailingListing() { g_failingFolder = 0; }

} // namespace zido::test

extern "C" struct dirent* readdir(DIR* dir)
{
    using Readdir = struct dirent* (*)(DIR*);
    static const auto real = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir"));
    struct dirent* entry = real(dir);
    struct stat st;
    // Null means both end and failure to the caller; only errno tells them apart.
    if (!entry && g_failingFolder.load() != 0 && ::fstat(::dirfd(dir), &st) == 0
        && st.st_ino == g_failingFolder.load() && st.st_dev == g_failingDevice.load())
        errno = EIO;
    return entry;
}
