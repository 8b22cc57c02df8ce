/*
 * Gives one run at a time the turn to write a library file, for as long as the lock object lives.
 * The constructor tries flock first and goes to takeWritingFile only when flock fails for a reason
 * other than a signal or another holder. There, creating the file exclusively is the lock, and a
 * file left behind is judged by its holder's PID or by how long it stays unchanged. The destructor
 * gives back whichever was taken.
 */
#include "LVLibraryLock.h"

#include "ModelXml.h"

#include "OVCoreLib/COVObject.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> g_pretendLockless{false};

// "/home/lib.xml" with ".lock" gives "/home/.lib.xml.lock"; the result stays in the same folder.
std::string besideFile(const std::string& path, const char* suffix)
{
    const size_t slash = path.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + "." + path.substr(name) + suffix;
}

std::string firstLine(const char* path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// This machine's boot and PID namespace: a PID is only told alive or gone
// by a run that shares both.
std::string machineAndSpace()
{
    // readlink adds no terminating zero, so the length it returns bounds the text.
    char space[128] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", space, sizeof space - 1);
    return firstLine("/proc/sys/kernel/random/boot_id") + "/" + (n > 0 ? std::string(space, size_t(n)) : "");
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    // The inode alone is not enough: a file system may give a removed file's number to the next
    // one, so size and time must match too.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The holder named in the file ended on this machine.
bool holderEnded(const std::string& path)
{
    std::istringstream in(firstLine(path.c_str()));
    std::string where;
    long pid = 0;
    // A file still empty or half written does not parse and counts as held. Zero and negative
    // numbers are refused because kill would take them for process groups.
    if (!(in >> where >> pid) || where != machineAndSpace() || pid <= 0)
        return false;
    // Only ESRCH proves the process is gone; EPERM means it exists under another user.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Moves the left file away and removes it, when it is still the one judged.
void takeOver(const std::string& path, const struct stat& judged)
{
    // The rename is atomic, so of several runs judging the same file only one moves it. What was
    // moved is then compared with what was judged, as a new holder's file may have taken the name
    // in between.
    const std::string aside = path + ".left." + std::to_string(::getpid());
    if (::rename(path.c_str(), aside.c_str()) != 0)
        return;
    struct stat moved {};
    if (::stat(aside.c_str(), &moved) == 0 && sameFile(moved, judged)) {
        ::unlink(aside.c_str());
        COVObject::LogMessage(OV_LOG_WARNING, "ZOR: a write turn of the library left by an ended run is taken over");
    } else {
        ::rename(aside.c_str(), path.c_str()); // a new holder's: given back
    }
}

} // namespace

void LVLibraryLock::pretendLockless(bool on)
{
    g_pretendLockless = on;
}

LVLibraryLock::LVLibraryLock(const std::string& filePath, bool wait)
{
    const std::string lockPath = besideFile(filePath, ".lock");
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        m_failure = lvxml::systemReason(errno);
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR: no lock on the library file can be taken (%s); not written",
                              m_failure.c_str());
        return;
    }
    // Returning on EWOULDBLOCK leaves failure() empty, which is how LVLibraryWriter tells a lock
    // held elsewhere, worth waiting for, from one that cannot be had.
    for (;;) {
        int result = g_pretendLockless ? -1 : ::flock(m_fd, LOCK_EX | (wait ? 0 : LOCK_NB));
        if (g_pretendLockless)
            errno = ENOLCK;
        if (result == 0) {
            m_held = true;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return; // another run writes: a worker waits for it
        break;
    }
    // No locks on this file system.
    m_lockless = true;
    m_writingPath = besideFile(filePath, ".writing");
    m_held = takeWritingFile(wait);
}

bool LVLibraryLock::takeWritingFile(bool wait)
{
    // All zero, so the first file found differs from it and starts the minute. The time is counted
    // on this run's steady clock, not from the file's own time, which another machine may have
    // set.
    struct stat seen {};
    auto seenSince = std::chrono::steady_clock::now();
    for (;;) {
        const int fd = ::open(m_writingPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const std::string holder = machineAndSpace() + " " + std::to_string(::getpid()) + "\n";
            const bool written = ::write(fd, holder.data(), holder.size()) == static_cast<ssize_t>(holder.size());
            ::close(fd);
            // Set before the write is judged, so that the destructor also removes a file whose
            // holder line was cut short.
            m_ownsWritingFile = true;
            if (written)
                return true;
            m_failure = lvxml::systemReason(errno);
            return false;
        }
        if (errno != EEXIST) {
            m_failure = lvxml::systemReason(errno);
            COVObject::LogMessage(OV_LOG_ERROR, "ZOR: no write turn on the library file can be taken (%s); not written",
                                  m_failure.c_str());
            return false;
        }
        struct stat now {};
        if (::stat(m_writingPath.c_str(), &now) != 0)
            continue; // let go just now
        if (!sameFile(now, seen)) {
            seen = now;
            seenSince = std::chrono::steady_clock::now();
        }
        // Without wait only a holder known to have ended is replaced. After a takeover the loop
        // competes for the file again, as another run may create it first.
        if (holderEnded(m_writingPath) || (wait && std::chrono::steady_clock::now() - seenSince > std::chrono::minutes(1))) {
            takeOver(m_writingPath, now);
            continue;
        }
        if (!wait)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

LVLibraryLock::~LVLibraryLock()
{
    // A run that never created the file must leave it, since it is another holder's turn.
    if (m_ownsWritingFile)
        ::unlink(m_writingPath.c_str());
    // Closing the descriptor lets go of the flock. The lock file itself stays: if it were
    // unlinked, one run could hold the old file while another locked a new one of the same name.
    if (m_fd >= 0)
        ::close(m_fd);
}
