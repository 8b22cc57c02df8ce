#pragma once
// Helpers shared by the document model's tests.
#include "Journa.h"
#include "TestSupport.h"

#include <QImage>

#include <clocale>
#include <string>
#include <vector>

namespace modeltest {

// Collects log lines while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    bool contains(const std::string& text) const;
    // How many lines hold text.
    int count(const std::string& text) const;
    std::vector<std::string> lines() const;
};

// Switches to a decimal-comma locale while alive.
struct GermanLocale {
    GermanLocale()
    {
        old = std::setlocale(LC_ALL, nullptr);
        active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~GermanLocale() { std::setlocale(LC_ALL, old.c_str()); }
    std::string old;
    bool active = false;
};

// Writes a solid picture file and returns its path.
std::string writePicture(const std::string& folder, const std::string& name, int w, int h, QColor color);

// PNG files a decoder must refuse quickly and with little memory, written
// into folder: a 155-byte file whose text chunk claims 1.7 GB, one whose
// data chunk claims 4 GB, one whose header claims 50000 x 50000 pixels, and
// a real picture cut in the middle of its data.
struct HostilePicture {
    std::string what;
    std::string path;
};
std::vector<HostilePicture> writeHostilePngs(const std::string& folder);
// The process's peak resident size so far, in MB.
long peakMegabytes();

} // namespace modeltest
