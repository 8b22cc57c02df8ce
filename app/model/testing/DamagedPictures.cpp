/*
 * Encodes one picture in several image formats and then damages the bytes in known ways: cut
 * short, end marker missing, or data altered. damagedPictures works on the caller's picture and
 * fallbackPictures on one it draws itself. Both encode through encodePicture, which sends GIF to
 * the small writer here and the other types to Qt, and then edit the bytes at offsets the file
 * formats fix. The results stay in memory under a file name until writeBytes puts one on disk.
 */
#include "DamagedPictures.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QImageWriter>

#include <zlib.h>

namespace modeltest {

namespace {

void putLe16(QByteArray& out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// An uncompressed GIF: every pixel a 9-bit literal, a clear code before the
// table would need wider codes.
QByteArray gifOf(const QImage& picture)
{
    QByteArray out("GIF89a");
    putLe16(out, picture.width());
    putLe16(out, picture.height());
    out.append(char(0xF7)).append(char(0)).append(char(0));
    // The palette is a 6 x 6 x 6 colour cube with the levels 0, 51 and so on up to 255. That makes
    // 216 colours, so entries 216 to 255 repeat the last one to fill the 256 the header announces.
    for (int i = 0; i < 256; ++i) {
        const int c = i < 216 ? i : 215;
        out.append(char(c / 36 * 51)).append(char(c / 6 % 6 * 51)).append(char(c % 6 * 51));
    }
    out.append(char(0x2C));
    putLe16(out, 0);
    putLe16(out, 0);
    putLe16(out, picture.width());
    putLe16(out, picture.height());
    out.append(char(0));
    out.append(char(8));
    QByteArray codes;
    unsigned long bits = 0;
    int count = 0;
    // Packs codes from the lowest bit up. Whole bytes leave at once, so at most 7 bits wait and
    // the buffer holds no more than 16.
    auto put = [&](int code) {
        bits |= static_cast<unsigned long>(code) << count;
        count += 9;
        while (count >= 8) {
            codes.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    int run = 0;
    put(256);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // A decoder adds a table entry for each literal after the first, from 258 on. After
            // 250 literals the next free entry is 507, still below 512, where codes would grow to
            // 10 bits.
            if (run == 250) {
                put(256);
                run = 0;
            }
            const QRgb p = picture.pixel(x, y);
            // Adding 25 rounds a channel to its nearest level: 25 gives 0, 26 gives 1, 255 gives
            // 5.
            put((qRed(p) + 25) / 51 * 36 + (qGreen(p) + 25) / 51 * 6 + (qBlue(p) + 25) / 51);
            ++run;
        }
    put(257);
    if (count > 0)
        codes.append(char(bits & 0xFF));
    // A sub-block states its length in one byte, hence pieces of at most 255; the zero length
    // after them ends the data.
    for (int at = 0; at < codes.size(); at += 255) {
        const int n = std::min(255, int(codes.size()) - at);
        out.append(char(n));
        out.append(codes.mid(at, n));
    }
    out.append(char(0));
    out.append(char(0x3B));
    return out;
}

quint32 be32(const QByteArray& b, int at)
{
    // The uchar casts keep a byte of 0x80 or more from being sign-extended over the higher bytes
    // where char is signed.
    return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) | (quint32(uchar(b[at + 2])) << 8)
        | uchar(b[at + 3]);
}

// Overwrites four bytes that must already be there; it does not grow the array.
void setBe32(QByteArray& b, int at, quint32 v)
{
    b[at] = char(v >> 24);
    b[at + 1] = char(v >> 16);
    b[at + 2] = char(v >> 8);
    b[at + 3] = char(v);
}

// Where each chunk of a PNG starts.
std::vector<int> pngChunks(const QByteArray& png)
{
    std::vector<int> at;
    // A chunk takes 12 bytes (length, type and CRC) besides its data, and the first one follows
    // the 8-byte signature.
    for (int pos = 8; pos + 12 <= png.size(); pos += 12 + int(be32(png, pos)))
        at.push_back(pos);
    return at;
}

} // namespace

QImage detailedPicture(int w, int h)
{
    // Each pixel follows from its coordinates alone, so a size always gives the same picture: (10,
    // 3) is red 73, green 15, blue 27.
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255));
    return picture;
}

// Gives an empty array when Qt cannot write the type. "jpeg-progressive" is a name of this
// function only, passed to Qt as "jpeg" with progressive scans switched on.
QByteArray encodePicture(const QImage& picture, const std::string& type)
{
    if (type == "gif")
        return gifOf(picture);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool progressive = type == "jpeg-progressive";
    QImageWriter writer(&buffer, progressive ? "jpeg" : QByteArray::fromStdString(type));
    writer.setProgressiveScanWrite(progressive);
    if (type == "jpeg" || progressive)
        writer.setQuality(90);
    if (!writer.write(picture))
        return {};
    return bytes;
}

// The first flag of an entry is true just where the picture data is complete and unchanged, even
// if an end marker is missing or bytes follow it.
std::vector<DamagedPicture> damagedPictures(const QImage& picture)
{
    std::vector<DamagedPicture> out;
    const QByteArray jpeg = encodePicture(picture, "jpeg");
    const QByteArray progressive = encodePicture(picture, "jpeg-progressive");
    const QByteArray png = encodePicture(picture, "png");
    const QByteArray webp = encodePicture(picture, "webp");
    const QByteArray tiff = encodePicture(picture, "tiff");
    const QByteArray gif = encodePicture(picture, "gif");
    const QByteArray bmp = encodePicture(picture, "bmp");
    auto half = [](const QByteArray& b) { return b.left(b.size() / 2); };

    out.push_back({"whole.jpg", jpeg, true, false});
    out.push_back({"cut.jpg", half(jpeg), false, false});
    out.push_back({"cut-late.jpg", jpeg.left(jpeg.size() * 9 / 10), false, false});
    out.push_back({"no-end-marker.jpg", jpeg.left(jpeg.size() - 2), true, false});
    out.push_back({"trailing-data.jpg", jpeg + QByteArray(5000, '\x42'), true, false});
    out.push_back({"whole-progressive.jpg", progressive, true, false});
    out.push_back({"cut-progressive.jpg", half(progressive), false, false});
    out.push_back({"no-end-marker-progressive.jpg", progressive.left(progressive.size() - 2), true, false});
    // Ends between two scans: every block has data, but not all its bits.
    const int lastScan = progressive.lastIndexOf(QByteArray("\xFF\xDA", 2));
    // JPEG stuffs a zero after a data byte of 0xFF, so the last match is a real scan marker and
    // the cut drops that whole scan.
    out.push_back({"scans-missing-progressive.jpg", progressive.left(lastScan), false, false});

    out.push_back({"whole.png", png, true, false});
    out.push_back({"cut.png", half(png), false, false});
    // The closing IEND chunk has no data, so it is exactly the last 12 bytes.
    out.push_back({"no-end-chunk.png", png.left(png.size() - 12), true, false});
    // Ends after a whole chunk whose compressed data stops half way.
    {
        const std::vector<int> chunks = pngChunks(png);
        int idat = -1;
        for (int at : chunks)
            if (png.mid(at + 4, 4) == "IDAT")
                idat = at;
        QByteArray shortened = png.left(idat + 8);
        // With 1000 bytes of data, 500 are kept, the length field is set to 500 and the new CRC
        // goes to idat + 508. The CRC covers type and data but not the length, hence length + 4
        // bytes from idat + 4.
        const int length = int(be32(png, idat)) / 2;
        shortened.append(png.mid(idat + 8, length));
        setBe32(shortened, idat, quint32(length));
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(shortened.constData() + idat + 4), uInt(length + 4)));
        shortened.append(4, '\0');
        setBe32(shortened, idat + 8 + length, crc);
        out.push_back({"data-cut-at-a-chunk.png", shortened, false, false});
        QByteArray flipped = png;
        // One bit changes in the middle of the data while the stored CRC stays, so the two no
        // longer match.
        flipped[idat + 8 + int(be32(png, idat)) / 2] = char(flipped[idat + 8 + int(be32(png, idat)) / 2] ^ 0x10);
        out.push_back({"bad-checksum.png", flipped, false, true});
    }
    out.push_back({"whole-webp.jpg", webp, true, false});
    out.push_back({"cut-webp.jpg", half(webp), false, false});
    out.push_back({"whole.tif", tiff, true, false});
    out.push_back({"cut.tif", half(tiff), false, false});
    out.push_back({"whole.gif", gif, true, false});
    out.push_back({"cut.gif", half(gif), false, false});
    out.push_back({"no-trailer.gif", gif.left(gif.size() - 1), true, false});
    out.push_back({"whole.bmp", bmp, true, false});
    out.push_back({"cut.bmp", half(bmp), false, false});
    // A row takes at most four bytes a pixel, so this removes more than one whole row.
    out.push_back({"row-short.bmp", bmp.left(bmp.size() - picture.width() * 4 - 1), false, false});
    return out;
}

// A case is added only if the encoder's output has the expected layout, so callers may get fewer
// than three entries.
std::vector<DamagedPicture> fallbackPictures()
{
    const QImage picture = detailedPicture(56, 126);
    std::vector<DamagedPicture> out;
    QByteArray jpeg = encodePicture(picture, "jpeg");
    // A DC table's first symbol: 0x20 is no valid size class, which libjpeg
    // refuses and FFmpeg takes.
    const int table = int(jpeg.indexOf("\xFF\xC4"));
    // After the marker and length (4 bytes) comes the class and id byte, whose high half is 0 for
    // a DC table; 16 code counts follow, which puts the first symbol at table + 21.
    if (table > 0 && table + 5 + 16 < jpeg.size() && (jpeg[table + 4] & 0xF0) == 0) {
        jpeg[table + 5 + 16] = char(0x20);
        out.push_back({"huffman-changed.jpg", jpeg, false, false});
    }
    const QByteArray webp = encodePicture(picture, "webp");
    // Lossy: RIFF header, "VP8 " chunk header, frame tag, start code, then
    // the 14-bit width and height.
    if (webp.size() > 40 && webp.mid(12, 4) == "VP8 " && webp.mid(23, 3) == "\x9d\x01\x2a") {
        QByteArray wider = webp;
        // The low byte of the width goes from 56 to 98, so the header asks for 7 macroblocks a row
        // where 4 were encoded.
        wider[26] = char(98);
        out.push_back({"wider-webp.jpg", wider, false, false});
        QByteArray garbled = webp;
        // Byte 30 is the first after the dimensions, so the size still reads correctly and only
        // compressed data is altered.
        garbled[30] = char(garbled[30] ^ 0x5A);
        out.push_back({"garbled-webp.jpg", garbled, false, true});
    }
    return out;
}

std::string writeBytes(const std::string& folder, const std::string& name, const QByteArray& bytes)
{
    const std::string path = folder + "/" + name;
    zido::test::writeFile(path, bytes.toStdString());
    return path;
}

} // namespace modeltest
