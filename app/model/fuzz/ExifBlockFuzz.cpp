// Fuzz target of the EXIF block readers: any bytes as the TIFF structure of a
// JPEG's EXIF segment, read by the colour space lookup and the embedded
// thumbnail loader as they read a photo, and every directory of it walked
// through the block's own reads.
#include "FuzzInputFile.h"
#include "LVExifBlock.h"
#include "LVPictureColour.h"
#include "LVResourceSupport.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>

namespace {

// SOI, the EXIF segment holding data (as much as a segment holds), EOI.
QByteArray jpegWithExif(const uint8_t* data, size_t size)
{
    const size_t n = std::min<size_t>(size, 65535 - 2 - 6);
    QByteArray jpeg("\xFF\xD8\xFF\xE1", 4);
    jpeg.append(char((n + 8) >> 8));
    jpeg.append(char((n + 8) & 0xFF));
    jpeg.append("Exif\0\0", 6);
    jpeg.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(n));
    jpeg.append("\xFF\xD9", 2);
    return jpeg;
}

// Every directory from the first on, as far as their links go.
void walkDirectories(const LVExifBlock& tiff)
{
    unsigned at = 0;
    if (!tiff.u32(4, &at))
        return;
    for (int i = 0; i < 8 && at; ++i) {
        unsigned value = 0, next = 0, sub = 0;
        for (const unsigned tag : {0x0112u, 0x0201u, 0x0202u, 0xA001u})
            tiff.tag(at, tag, &value, nullptr);
        if (tiff.tag(at, 0x8769, &sub, nullptr))
            tiff.entry(sub, 0xA005);
        tiff.entry(at, 0x0001);
        tiff.tag(at, 0x0112, &value, &next);
        at = next;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    walkDirectories(LVExifBlock{data, size, data[0] == 'I'});
    const QByteArray jpeg = jpegWithExif(data, size);
    (void)LVJpegDeclaredColour(jpeg);
    const FuzzInputFile file = fuzzInputFile(reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()));
    if (!file.path.empty())
        (void)LVLoadEmbeddedThumbnail(file.path.c_str(), 1);
    return 0;
}
