/*
 * Builds small RGBX pictures, runs one effect over them and reads back pixels or log lines. A test
 * makes an input picture, gets an effect from makeEffect and passes both to applied, which wraps
 * the pictures in an OVBmpEffectInfo and returns a fresh output to inspect with pixelAt. The info
 * struct holds raw pointers into the pictures, so those must stay alive and unshared while it is
 * used. LogCapture works apart from this and keeps its lines in static storage.
 */
#pragma once
// Fixtures and helpers shared by the effect tests.
#include "Filtrano.h"
#include "Journa.h"
#include "TestSupport.h"

#include <QImage>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace effecttest {

using Pixel = std::array<int, 4>;

// Pictures in the engine's layout: byte 0 red, 1 green, 2 blue, 3 ignored.
inline QImage makePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBX8888);
    // QImage leaves new pixels uninitialised, so this fill is what makes the pictures repeatable.
    image.fill(0);
    return image;
}

// Values are cut to their low 8 bits, so 256 is stored as 0. Row and column are not checked, and
// the non-const scanLine first detaches a picture that shares its data.
inline void setPixel(QImage& image, int row, int column, const Pixel& p)
{
    unsigned char* at = image.scanLine(row) + column * 4;
    for (int k = 0; k < 4; ++k)
        at[k] = static_cast<unsigned char>(p[k]);
}

inline Pixel pixelAt(const QImage& image, int row, int column)
{
    const unsigned char* at = image.constScanLine(row) + column * 4;
    return {at[0], at[1], at[2], at[3]};
}

// Byte 3 of every fixture pixel: a value no effect would produce by chance.
constexpr int kMark = 0x5A;

// 4 x 3 picture of chosen colours; the expected values of the pixel table
// were worked out by hand from these.
inline QImage smallFixture()
{
    static const int kRows[3][4][3] = {
        {{255, 255, 255}, {0, 0, 0}, {110, 110, 110}, {200, 100, 50}},
        {{10, 20, 30}, {128, 127, 126}, {60, 120, 180}, {255, 0, 128}},
        {{1, 2, 3}, {250, 240, 230}, {90, 45, 0}, {17, 34, 51}},
    };
    QImage image = makePicture(4, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            setPixel(image, r, c, {kRows[r][c][0], kRows[r][c][1], kRows[r][c][2], kMark});
    return image;
}

// Grey in all three colour bytes, with kMark in byte 3 so that a change to the ignored byte shows
// up.
inline QImage uniformPicture(int width, int height, int value)
{
    QImage image = makePicture(width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            setPixel(image, r, c, {value, value, value, kMark});
    return image;
}

// Deterministic noise, so neighbours and every byte differ.
inline QImage noisePicture(int width, int height, unsigned seed)
{
    QImage image = makePicture(width, height);
    unsigned state = seed;
    for (int r = 0; r < height; ++r) {
        unsigned char* line = image.scanLine(r);
        for (int i = 0; i < width * 4; ++i) {
            // Unsigned arithmetic wraps by definition, so one seed gives the same picture on each
            // run. The top byte is taken because the low bits of such a generator repeat after
            // short periods.
            state = state * 1664525u + 1013904223u;
            line[i] = static_cast<unsigned char>(state >> 24);
        }
    }
    return image;
}

// The stride comes from the input alone, so an output must have the same width and format. Without
// one, m_outData is null.
inline OVBmpEffectInfo infoFor(QImage& in, QImage* out = nullptr)
{
    OVBmpEffectInfo info;
    info.m_data = in.bits();
    info.m_outData = out ? out->bits() : nullptr;
    info.m_nstrideWidth = static_cast<unsigned>(in.bytesPerLine());
    info.m_nWidth = static_cast<unsigned>(in.width());
    info.m_nHeight = static_cast<unsigned>(in.height());
    return info;
}

struct EffectDeleter {
    void operator()(COVBmpEffect* effect) const { OVReleaseBmpEffect(effect); }
};
using EffectPtr = std::unique_ptr<COVBmpEffect, EffectDeleter>;

// The position in values is the parameter index: {30, 70} sets parameter 0 to 30 and parameter 1
// to 70. When no effect is created for the id, the loop is skipped and the result is null.
inline EffectPtr makeEffect(OVBmpEffectID id, const std::vector<int>& values = {})
{
    EffectPtr effect(OVCreateBmpEffectByID(id));
    for (size_t i = 0; effect && i < values.size(); ++i)
        effect->setEffectParamValue(values[i], static_cast<int>(i));
    return effect;
}

// Applies out of place into a fresh picture whose bytes all start as fill.
inline QImage applied(const COVBmpEffect& effect, QImage input, int fill = 0)
{
    // The input was taken by value, so bits() in infoFor detaches it and the caller's picture
    // cannot change. Running with two different fills reveals output bytes the effect never wrote.
    // A failed effect gives a null QImage.
    QImage output = makePicture(input.width(), input.height());
    std::memset(output.bits(), fill, static_cast<size_t>(output.sizeInBytes()));
    OVBmpEffectInfo info = infoFor(input, &output);
    if (!effect.doBmpEffect(&info))
        return QImage();
    return output;
}

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture()
    {
        const std::string folder = zido::test::makeTempFolder("log");
        OVInitializeLogA(folder.c_str());
        {
            // Lines left by an earlier capture are dropped before collect is registered. The lock
            // ends with this block, so a line logged during registration can take it.
            std::lock_guard<std::mutex> lock(mutex());
            lines().clear();
        }
        OVInitializeLogEx(&LogCapture::collect);
    }
    ~LogCapture() { OVDeInitializeLog(); }

    bool contains(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mutex());
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    size_t count() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return lines().size();
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> l;
        return l;
    }
    // A plain function pointer carries no object, which is why the lines are static and two
    // captures alive together would share them. The text is copied into a string of its own, under
    // the lock because logging may come from several threads.
    static void collect(const void* text)
    {
        std::lock_guard<std::mutex> lock(mutex());
        lines().emplace_back(static_cast<const char*>(text));
    }
};

} // namespace effecttest
