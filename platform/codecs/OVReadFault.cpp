#include "testing/OVReadFault.h"

#include "OVAVUtil.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> g_armed{false};
std::mutex g_lock;
std::string g_path;
int64_t g_offset = 0;

} // namespace

void OVFailReadsFrom(const char* path, int64_t offset)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_path = path ? path : "";
    g_offset = offset;
    g_armed = path != nullptr;
}

namespace ovav {

int injectedReadFault(const std::string& path, int64_t position)
{
    if (!g_armed.load(std::memory_order_relaxed))
        return 0;
    std::lock_guard<std::mutex> hold(g_lock);
    return path == g_path && position >= g_offset ? AVERROR(EIO) : 0;
}

} // namespace ovav
