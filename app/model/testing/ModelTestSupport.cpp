/*
 * Gives model tests a capture of the program's log, malformed PNG files, plain pictures and a
 * reading of peak memory. The log callback appends to one list shared by the whole process, which
 * LogCapture clears and connects when constructed and disconnects when destroyed, so only one
 * capture should live at a time. The PNGs are built by hand from chunks, so their headers can
 * claim what the data does not hold.
 */
#include "ModelTestSupport.h"

#include <cstdio>
#include <mutex>
#include <sys/resource.h>

namespace modeltest {

namespace {
// Guards g_lines, as lines may be logged on other threads than the one reading them.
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
    static const std::string folder = zido::test::makeTempFolder("log");
    OVInitializeLogA(folder.c_str());
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_lines.clear();
    }
    // Connected after the clearing and outside the lock: collect takes the same non-recursive
    // mutex, so a line logged during this call would otherwise deadlock.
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

// Counts lines, not occurrences: a line holding the text twice adds 1.
int LogCapture::count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    int n = 0;
    for (const auto& l : g_lines)
        n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_lines;
}

namespace {

uint32_t crc32(const std::string& bytes)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        // The mask is all ones when the lowest bit is set and zero otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::string be32(uint32_t v)
{
    return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

// A chunk whose length field says `claimed` and which holds `data`.
std::string chunk(const char* type, const std::string& data, uint32_t claimed)
{
    const std::string body = type + data;
    // The CRC covers the bytes really present, whatever length is claimed.
    return be32(claimed) + body + be32(crc32(body));
}

std::string chunk(const char* type, const std::string& data)
{
    return chunk(type, data, uint32_t(data.size()));
}

std::string header(uint32_t w, uint32_t h)
{
    // The explicit lengths keep the zero bytes, at which a plain literal would end. The result is
    // 33 bytes.
    return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", be32(w) + be32(h) + std::string("\x08\x02\0\0\0", 5));
}

} // namespace

std::vector<HostilePicture> writeHostilePngs(const std::string& folder)
{
    std::vector<HostilePicture> out;
    auto put = [&](const std::string& what, const std::string& name, const std::string& bytes) {
        const std::string path = folder + "/" + name;
        zido::test::writeFile(path, bytes);
        out.push_back({what, path});
    };
    // One pixel, then a text chunk of 1.7 GB of which 114 bytes are there.
    std::string text = header(1, 1) + be32(1700000000u) + "tEXtComment";
    // 33 bytes of header, 4 of length and 11 of type and keyword make 48, so 107 fill the file to
    // 155.
    text += std::string(155 - text.size(), 'x');
    put("text chunk claiming 1.7 GB", "text.png", text);
    std::string data = header(64, 64) + be32(0xFFFFFFF0u) + "IDAT";
    data += std::string(200, '\0');
    put("data chunk claiming 4 GB", "data.png", data);
    // Lengths and CRCs are right here and only the size is extreme: a 65-byte file asks for 2.5
    // billion pixels, 10 GB at four bytes each.
    put("50000 x 50000 pixels", "huge.png",
        header(50000, 50000) + chunk("IDAT", std::string("\x78\x9C\x03\0\0\0\0\x01", 8)) + chunk("IEND", ""));
    // Varied pixels compress poorly, so half of the file ends well inside the image data.
    QImage noise(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y * 13) % 251, (x * y) % 253, (x ^ y) & 0xFF));
    const std::string whole = folder + "/whole.png";
    noise.save(QString::fromStdString(whole), "PNG");
    const std::string bytes = zido::test::readFile(whole);
    put("cut in the middle of its data", "cut.png", bytes.substr(0, bytes.size() / 2));
    std::remove(whole.c_str());
    return out;
}

long peakMegabytes()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes: 204800 gives 200.
    return usage.ru_maxrss / 1024;
}

std::string writePicture(const std::string& folder, const std::string& name, int w, int h, QColor color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    const std::string path = folder + "/" + name;
    // Qt picks the format from the extension in name.
    img.save(QString::fromStdString(path));
    return path;
}

} // namespace modeltest
