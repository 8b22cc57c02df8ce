#pragma once
// Helpers for the catalogue tests: log capture and catalogue files written
// from XML text.
#include "TestSupport.h"

#include "Journa.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace profilor_test {

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture()
    {
        static bool opened = OVInitializeLogA(zido::test::makeTempFolder("log").c_str());
        (void)opened;
        lines().clear();
        OVInitializeLogEx(&LogCapture::collect);
    }
    ~LogCapture() { OVInitializeLogEx(nullptr); }

    int count(const std::string& text) const
    {
        std::lock_guard<std::mutex> guard(lock());
        return static_cast<int>(std::count_if(lines().begin(), lines().end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    bool has(const std::string& text) const { return count(text) > 0; }
    std::string all() const
    {
        std::lock_guard<std::mutex> guard(lock());
        std::string text;
        for (const std::string& line : lines())
            text += line + "\n";
        return text;
    }

private:
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> v;
        return v;
    }
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    static void collect(const void* text)
    {
        std::lock_guard<std::mutex> guard(lock());
        lines().emplace_back(static_cast<const char*>(text));
    }
};

// Writes xml to a new file and returns its path.
inline std::string writeCatalogue(const std::string& xml)
{
    const std::string path = zido::test::makeTempFolder("cat") + "/formatContext.xml";
    zido::test::writeFile(path, xml);
    return path;
}

// A catalogue with one category, profile and format around the given format content.
inline std::string oneFormat(const std::string& content, const std::string& formatAttrs =
                                                            R"(name="F" id="7" iconid="i" langID="0")")
{
    return R"(<ZiravevFileFormat version="1"><Category name="C" id="1" iconid="c" langID="0">)"
           R"(<Profile name="P" id="1" iconid="p" langID="0"><FileFormat )"
        + formatAttrs + ">" + content + "</FileFormat></Profile></Category></ZiravevFileFormat>";
}

} // namespace profilor_test
