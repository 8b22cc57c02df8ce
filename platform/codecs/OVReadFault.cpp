#include "testing/OVReadFault.h"

#include "OVAVUtil.h"

#include <atomic>
#include <mutex>

namespace {

struct Fault {
    std::atomic<bool> armed{false};
    std::mutex lock;
    std::string path;
    int64_t offset = 0;

    void set(const char* p, int64_t from)
    {
        std::lock_guard<std::mutex> hold(lock);
        path = p ? p : "";
        offset = from;
        armed = p != nullptr;
    }
    // The byte reads of path fail from, or -1.
    int64_t from(const std::string& p)
    {
        if (!armed.load(std::memory_order_relaxed))
            return -1;
        std::lock_guard<std::mutex> hold(lock);
        return armed && p == path ? offset : -1;
    }
};

Fault g_packets; // before each packet read
Fault g_bytes;   // in the file's reader, the open's reads included

} // namespace

void OVFailReadsFrom(const char* path, int64_t offset)
{
    g_packets.set(path, offset);
}

void OVFailFileReadsFrom(const char* path, int64_t offset)
{
    g_bytes.set(path, offset);
}

namespace ovav {

int injectedReadFault(const std::string& path, int64_t position)
{
    const int64_t from = g_packets.from(path);
    return from >= 0 && position >= from ? AVERROR(EIO) : 0;
}

int64_t injectedFileFault(const std::string& path)
{
    return g_bytes.from(path);
}

} // namespace ovav
