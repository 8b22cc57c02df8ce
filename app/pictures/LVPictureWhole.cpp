/*
 * Tells a picture's format from its first 12 bytes and hands the open file to that format's
 * walker. The once variant keeps verdicts by path, each good only while the file's stamp matches.
 * A thread that finds the same stamp being walked waits on a condition variable; the walking
 * thread settles or erases the entry before it wakes the waiters. The map is touched only under
 * g_onceMutex, which is let go during walks and observer calls.
 */
#include "LVPictureWhole.h"

#include "LVPictureWholeFormats.h"

#include "OVCoreLib/OVFileStamp.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using W = LVPictureWholeness;

// A file's verdict for one stamp, or the walk of that state under way.
struct Remembered {
    OVFileStamp stamp;
    LVPictureFileCheck check;
    // While true, check is still a default value and must not be handed out as a verdict.
    bool walking = false;
};
std::mutex g_onceMutex;
std::condition_variable g_walkEnded;
// Never deleted, so no static destructor tears the map down under a thread still checking a
// picture at exit.
std::unordered_map<std::string, Remembered>* g_once = new std::unordered_map<std::string, Remembered>;

std::mutex g_observerMutex;
std::function<void(const char*, bool)> g_observer;

// Calls a copy of the observer with the mutex released, so an observer that sets another one does
// not deadlock.
void observe(const char* path, bool walks)
{
    std::function<void(const char*, bool)> observer;
    {
        std::lock_guard<std::mutex> lock(g_observerMutex);
        observer = g_observer;
    }
    if (observer)
        observer(path, walks);
}

} // namespace

LVPictureFileCheck LVCheckPictureFile(const char* path, const std::atomic<bool>* stop)
{
    LVPictureFileCheck out;
    if (!path || !*path) {
        out.state = W::Unreadable;
        return out;
    }
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; the fstat below then turns
    // away whatever is not a regular file.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        out.state = W::Unreadable;
        return out;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        out.state = W::Unreadable;
        return out;
    }
    LVPictureReader r(fd, st.st_size, stop);
    unsigned char head[12] = {};
    const bool enough = r.read(0, head, sizeof head);
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A short read alone is no error: a small file goes on to the signatures that need fewer
    // bytes, each guarded by r.size(). With no match, out stays Unchecked.
    if (!enough && (r.failed() || r.stopped()))
        out.state = LVPictureEndOf(r, W::Unreadable);
    else if (r.size() >= 2 && head[0] == 0xFF && head[1] == 0xD8)
        out = LVWalkJpeg(r);
    else if (enough && std::memcmp(head, kPng, 8) == 0)
        out = LVWalkPng(r);
    else if (enough && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0)
        out = LVWalkWebp(r);
    else if (r.size() >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
        out = LVWalkGif(r);
    else if (r.size() >= 2 && head[0] == 'B' && head[1] == 'M')
        out = LVWalkBmp(r);
    else if (r.size() >= 8 && std::memcmp(head, "II*\0", 4) == 0)
        out = LVWalkTiff(r, true);
    else if (r.size() >= 8 && std::memcmp(head, "MM\0*", 4) == 0)
        out = LVWalkTiff(r, false);
    ::close(fd);
    return out;
}

LVPictureFileCheck LVCheckPictureFileOnce(const char* path, const std::atomic<bool>* stop)
{
    OVFileStamp stamp;
    // Without a stamp there is nothing to remember a verdict under, so the file is walked directly
    // and the observer is not told.
    if (!path || !OVFileStampOf(path, &stamp))
        return LVCheckPictureFile(path, stop);
    std::unique_lock<std::mutex> lock(g_onceMutex);
    bool waited = false;
    for (;;) {
        const auto it = g_once->find(path);
        if (it == g_once->end() || !(it->second.stamp == stamp))
            break;
        if (!it->second.walking)
            return it->second.check;
        // Another thread walks this very state: its verdict is this one's.
        if (!waited) {
            waited = true;
            lock.unlock();
            observe(path, false);
            lock.lock();
            // The walk may have ended while the lock was released, its notification missed, so the
            // entry is looked up again before any wait.
            continue;
        }
        // A quit ends the wait too: the walk under way may take seconds.
        if (stop && stop->load()) {
            LVPictureFileCheck stopped;
            stopped.state = W::Stopped;
            return stopped;
        }
        // Raising the stop flag notifies nobody; the 50 ms limit is what gets it seen.
        g_walkEnded.wait_for(lock, std::chrono::milliseconds(50));
    }
    (*g_once)[path] = Remembered{stamp, {}, true};
    lock.unlock();
    observe(path, true);
    const LVPictureFileCheck check = LVCheckPictureFile(path, stop);
    // An I/O error may pass, and a file that changed while it was read is
    // walked again: only what the structure of this state says is kept.
    OVFileStamp after;
    const bool keep = check.state != W::Unreadable && check.state != W::Stopped && OVFileStampOf(path, &after)
        && after == stamp;
    lock.lock();
    const auto it = g_once->find(path);
    // A thread that found a newer stamp may have replaced this entry during the walk, and its
    // entry must be left alone.
    if (it != g_once->end() && it->second.stamp == stamp && it->second.walking) {
        if (keep)
            it->second = Remembered{stamp, check, false};
        else
            g_once->erase(it); // a waiter walks it itself
    }
    // One condition variable serves every path, so all waiters wake and each rechecks its own
    // entry.
    g_walkEnded.notify_all();
    return check;
}

void LVSetPictureCheckObserver(std::function<void(const char* path, bool walks)> observer)
{
    std::lock_guard<std::mutex> lock(g_observerMutex);
    g_observer = std::move(observer);
}

const char* LVPictureWholenessText(LVPictureWholeness state)
{
    switch (state) {
    case W::Whole: return "whole";
    case W::CutOff: return "cut off (the file ends before the picture does)";
    case W::Damaged: return "damaged";
    case W::Unreadable: return "unreadable";
    case W::Unchecked: return "not checked";
    case W::Stopped: return "not checked (stopped)";
    }
    return "";
}
