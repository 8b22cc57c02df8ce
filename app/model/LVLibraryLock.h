#pragma once
// The lock every run takes on the library file while it reads it back and
// writes it: flock on a file beside it ("." + name + ".lock", never removed),
// which the system lets go when its holder ends, also when it is killed.
// A file system that lends no such locks (a home mounted without them:
// ENOLCK) gets one fallback: a file beside the library made only when it is
// not there ("." + name + ".writing"), naming its holder and removed when
// the write is done. One left by a run that ended on this machine is taken
// over; one from another machine once it has stood unchanged for a minute
// (a write takes far less).
#include <string>

class LVLibraryLock {
public:
    // wait: false tries once (on the main thread); true waits until it is
    // had (on a worker).
    LVLibraryLock(const std::string& filePath, bool wait);
    ~LVLibraryLock();
    LVLibraryLock(const LVLibraryLock&) = delete;
    LVLibraryLock& operator=(const LVLibraryLock&) = delete;

    bool held() const { return m_held; }
    // The file system lends no locks: the fallback was used (held or not).
    bool lockless() const { return m_lockless; }
    // Why no lock can be had at all, in the system's words; empty otherwise.
    const std::string& failure() const { return m_failure; }

    // Tests: flock fails as on a file system without locks.
    static void pretendLockless(bool on);

private:
    bool takeWritingFile(bool wait);

    std::string m_writingPath;
    int m_fd = -1;
    bool m_held = false;
    bool m_lockless = false;
    bool m_ownsWritingFile = false;
    std::string m_failure;
};
