#pragma once
// Collects the text log's lines while alive (one at a time per process).
#include <string>
#include <vector>

namespace zido::test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // A line holding text (and "[level]" when level is given: info, error, warning).
    bool contains(const std::string& text, const std::string& level = {}) const;
    std::vector<std::string> lines() const;
    // Every line, for failure messages.
    std::string all() const;
};

} // namespace zido::test
