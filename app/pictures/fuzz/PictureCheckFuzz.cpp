// Fuzz target of the picture check: any bytes, as a file, walked by every
// format's walker (through the dispatch by content, and by each walker
// directly), and the JPEG head and PNG chunk walks the loader uses. Built
// with libFuzzer under the sanitizers (ZIDO_FUZZ, see cmake/ZidoFuzz.cmake).
#include "FuzzInputFile.h"
#include "LVPictureReader.h"
#include "LVPictureWhole.h"
#include "LVPictureWholeFormats.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInputFile file = fuzzInputFile(data, size);
    if (file.path.empty())
        return 0;
    const int fd = file.fd;
    const LVPictureFileCheck check = LVCheckPictureFile(file.path.c_str());
    (void)LVPictureWholenessText(check.state);

    // Every walker on every input: the dispatch by content reaches each only
    // with its signature, the walkers must not rely on it.
    const long long length = static_cast<long long>(size);
    {
        LVPictureReader r(fd, length);
        LVWalkJpeg(r);
    }
    for (int walker = 0; walker < 6; ++walker) {
        LVPictureReader r(fd, length);
        switch (walker) {
        case 0: LVWalkPng(r); break;
        case 1: LVWalkGif(r); break;
        case 2: LVWalkBmp(r); break;
        case 3: LVWalkTiff(r, true); break;
        case 4: LVWalkTiff(r, false); break;
        case 5: LVWalkWebp(r); break;
        }
    }

    LVWalkJpegHead(data, size, [](const LVJpegSegment& s) { return s.length < (1u << 20); });
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    LVPictureReader device(&buffer);
    LVWalkPngChunks(device, [](const unsigned char*, long long, long long) { return true; });
    return 0;
}
