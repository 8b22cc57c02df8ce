#pragma once
// Writes JPEGs that carry an EXIF block with an orientation and a small
// embedded thumbnail, as cameras and phones do (for tests and benchmarks).
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

namespace exiffix {

inline void put16(QByteArray& b, unsigned v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

inline void put32(QByteArray& b, unsigned v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

inline void entry(QByteArray& b, unsigned tag, unsigned type, unsigned value)
{
    put16(b, tag);
    put16(b, type);
    put32(b, 1);
    if (type == 3) {
        put16(b, value);
        put16(b, 0);
    } else {
        put32(b, value);
    }
}

// The JPEG `jpeg` with an APPn segment (marker 0xE0 + n) of `payload` right
// after its start marker, as cameras place EXIF and profiles.
inline QByteArray withSegment(const QByteArray& jpeg, unsigned char marker, const QByteArray& payload)
{
    QByteArray out = jpeg.left(2); // SOI
    out.append(char(0xFF));
    out.append(char(marker));
    out.append(char(((payload.size() + 2) >> 8) & 0xFF));
    out.append(char((payload.size() + 2) & 0xFF));
    out.append(payload);
    out.append(jpeg.mid(2));
    return out;
}

// Saves `photo` as a JPEG at path with an EXIF orientation (1..8) and
// `thumb` stored as its embedded thumbnail. False on failure.
inline bool writeJpegWithThumbnail(const QString& path, const QImage& photo, const QImage& thumb, int orientation,
                                   int quality = 90)
{
    QByteArray main, small;
    {
        QBuffer buffer(&main);
        buffer.open(QIODevice::WriteOnly);
        if (!photo.save(&buffer, "JPEG", quality))
            return false;
    }
    {
        QBuffer buffer(&small);
        buffer.open(QIODevice::WriteOnly);
        if (!thumb.save(&buffer, "JPEG", 85))
            return false;
    }
    // Little-endian TIFF: header, IFD0 (orientation), IFD1 (the thumbnail).
    QByteArray tiff("II*\0", 4);
    put32(tiff, 8);
    put16(tiff, 1);
    entry(tiff, 0x0112, 3, unsigned(orientation));
    const unsigned ifd1 = 8 + 2 + 12 + 4;
    put32(tiff, ifd1);
    put16(tiff, 3);
    const unsigned data = ifd1 + 2 + 3 * 12 + 4;
    entry(tiff, 0x0103, 3, 6);
    entry(tiff, 0x0201, 4, data);
    entry(tiff, 0x0202, 4, unsigned(small.size()));
    put32(tiff, 0);
    tiff.append(small);
    QByteArray app1("Exif\0\0", 6);
    app1.append(tiff);
    if (app1.size() + 2 > 0xFFFF)
        return false;
    const QByteArray out = withSegment(main, 0xE1, app1);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

} // namespace exiffix
