/*
 * Collects log lines through a callback into one list shared by the process. The lock guards that
 * list, since lines may arrive while a test reads it.
 */
#include "LogCapture.h"

#include "Journa.h"
#include "TestSupport.h"

#include <mutex>

namespace zido::test {

namespace {
std::mutex g_lock;
std::vector<std::string> g_lines;
void collect(const void* text)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_lines.emplace_back(static_cast<const char*>(text));
}
} // namespace

LogCapture::LogCapture()
{
    // Made once and used again by later captures.
    static const std::string folder = makeTempFolder("log");
    OVInitializeLogA(folder.c_str());
    {
        // Drops an earlier capture's lines; the lock is released before the callback is
        // registered.
        std::lock_guard<std::mutex> hold(g_lock);
        g_lines.clear();
    }
    OVInitializeLogEx(collect);
}

LogCapture::~LogCapture()
{
    OVInitializeLogEx(nullptr);
}

bool LogCapture::contains(const std::string& text, const std::string& level) const
{
    std::lock_guard<std::mutex> hold(g_lock);
    for (const auto& line : g_lines) {
        if (line.find(text) == std::string::npos)
            continue;
        if (level.empty() || line.find("[" + level + "]") != std::string::npos)
            return true;
    }
    return false;
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_lines;
}

std::string LogCapture::all() const
{
    std::string text;
    // Works on the copy from lines(); holding the lock here as well would deadlock.
    for (const auto& line : lines())
        text += line + "\n";
    return text;
}

} // namespace zido::test
