/*
 * Tells from a picture file's leading bytes which format it has and lets that format's walker
 * judge whether the picture is all there. A second entry point puts a memory in front of this: a
 * result is kept by path and given again while the file's size and modification time stay the
 * same. That memory is shared by all threads under one mutex.
 */
#include "LVPictureWhole.h"

#include "LVPictureWholeFormats.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using W = LVPictureWholeness;

std::mutex g_onceMutex;
struct Remembered {
    long long size;
    long long mtimeNs;
    LVPictureFileCheck check;
};
// Never deleted, so a thread still checking while the process exits finds it intact.
std::unordered_map<std::string, Remembered>* g_once = new std::unordered_map<std::string, Remembered>;

} // namespace

LVPictureFileCheck LVCheckPictureFile(const char* path, const std::atomic<bool>* stop)
{
    LVPictureFileCheck out;
    if (!path || !*path) {
        out.state = W::Unreadable;
        return out;
    }
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer; the fstat below
    // then turns away whatever is not a regular file.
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
    // Only a failed or stopped read ends here. A file under 12 bytes goes on to the tests below,
    // some of which ask just for their own minimum, such as 2 bytes for JPEG.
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
    struct stat st;
    if (!path || ::stat(path, &st) != 0)
        return LVCheckPictureFile(path, stop);
    const long long size = st.st_size;
    const long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    {
        std::lock_guard<std::mutex> lock(g_onceMutex);
        auto it = g_once->find(path);
        if (it != g_once->end() && it->second.size == size && it->second.mtimeNs == mtime)
            return it->second.check;
    }
    // Runs without the lock, so a slow file holds up no other lookup; two threads may check the
    // same file, and the later result stays. Size and time were taken before the check, so a file
    // changed meanwhile no longer matches its entry.
    const LVPictureFileCheck check = LVCheckPictureFile(path, stop);
    // An I/O error may pass; only what the structure says is kept.
    if (check.state != W::Unreadable && check.state != W::Stopped) {
        std::lock_guard<std::mutex> lock(g_onceMutex);
        (*g_once)[path] = Remembered{size, mtime, check};
    }
    return check;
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
