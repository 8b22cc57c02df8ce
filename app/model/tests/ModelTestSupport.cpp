/*
 * Gathers the log lines a test causes and writes one-colour pictures for tests to load. The log
 * passes its text to collect, which appends to a single list shared by the whole process under a
 * mutex. A capture empties that list when it starts, so two captures alive at once would mix their
 * lines.
 */
#include "ModelTestSupport.h"

#include <mutex>

namespace modeltest {

namespace {
std::mutex g_mutex;
std::vector<std::string> g_lines;
void collect(const void* text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.emplace_back(static_cast<const char*>(text));
}
} // namespace

LogCapture::LogCapture()
{
    // Static, so every capture in the process uses the folder made for the first one.
    static const std::string folder = zido::test::makeTempFolder("log");
    OVInitializeLogA(folder.c_str());
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_lines.clear();
    }
    OVInitializeLogEx(collect);
}

LogCapture::~LogCapture()
{
    OVInitializeLogEx(nullptr);
}

bool LogCapture::contains(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto& l : g_lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_lines;
}

std::string writePicture(const std::string& folder, const std::string& name, int w, int h, QColor color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    const std::string path = folder + "/" + name;
    img.save(QString::fromStdString(path));
    return path;
}

} // namespace modeltest
