/*
 * Finds the colour space a picture declares and brings its pixels into sRGB. The space the decoder
 * left on the image comes first; without one, the file's head is read and its segments searched
 * for an ICC profile, then for the EXIF colour tags. Whatever is found goes to one conversion
 * step, which leaves the picture alone when the space is invalid. Calls share a mutex-guarded set
 * of paths, which keeps the warning about an unusable profile to one per path.
 */
#include "LVPictureColour.h"

#include "LVExifBlock.h"
#include "LVPictureReader.h"

#include "OVCoreLib/COVObject.h"

#include <QFile>

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

constexpr qint64 kHeadBytes = 256 * 1024;

// EXIF ColorSpace: 1 sRGB, 0xFFFF uncalibrated; 2 is Adobe RGB in the files
// of some older cameras.
QColorSpace exifColourSpace(const LVExifBlock& tiff)
{
    unsigned ifd0 = 0, exif = 0, space = 0;
    // Follows the offsets down: the TIFF header's bytes 4 to 7 give the first directory, its tag
    // 0x8769 the EXIF directory, and that one's 0xA001 the colour space.
    if (!tiff.u32(4, &ifd0) || !tiff.tag(ifd0, 0x8769, &exif, nullptr) || !tiff.tag(exif, 0xA001, &space, nullptr))
        return QColorSpace();
    if (space == 1)
        return QColorSpace(QColorSpace::SRgb);
    if (space == 2)
        return QColorSpace(QColorSpace::AdobeRgb);
    if (space != 0xFFFF)
        return QColorSpace();
    unsigned interop = 0;
    if (!tiff.tag(exif, 0xA005, &interop, nullptr))
        return QColorSpace();
    // InteroperabilityIndex: ASCII, four bytes with the NUL, held in the entry.
    const size_t e = tiff.entry(interop, 0x0001);
    // An entry is tag (2 bytes), type (2) and count (4), so a value held in it starts at byte 8.
    if (e && std::memcmp(tiff.data + e + 8, "R03", 3) == 0)
        return QColorSpace(QColorSpace::AdobeRgb);
    return QColorSpace();
}

std::mutex g_loggedMutex;
std::set<std::string>* g_logged = new std::set<std::string>;

} // namespace

LVDeclaredColour LVJpegDeclaredColour(const QByteArray& head)
{
    LVDeclaredColour result;
    const auto* d = reinterpret_cast<const unsigned char*>(head.constData());
    const size_t n = static_cast<size_t>(head.size());
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return result;
    QColorSpace exif;
    // The profile may be split over several APP2 segments, numbered from 1.
    std::map<int, QByteArray> chunks;
    int chunkCount = 0;
    LVWalkJpegHead(d, n, [&](const LVJpegSegment& s) {
        // 14 bytes are the 6-byte identifier and the 8-byte TIFF header; once one block gives a
        // valid space, later ones are skipped.
        if (s.marker == 0xE1 && s.whole && s.length >= 14 && std::memcmp(s.data, "Exif\0\0", 6) == 0 && !exif.isValid()) {
            exif = exifColourSpace(LVExifBlock{s.data + 6, s.length - 6, s.data[6] == 'I'});
        } else if (s.marker == 0xE2 && s.length >= 12 && std::memcmp(s.data, "ICC_PROFILE\0", 12) == 0) {
            // Set even for a segment cut short, so a profile that cannot be put together still
            // rules out the EXIF answer below.
            result.hasProfile = true;
            if (s.whole && s.length >= 14) {
                // After the 12-byte identifier come the chunk's number and the count of chunks,
                // then the profile's bytes.
                chunkCount = s.data[13];
                chunks[s.data[12]] = QByteArray(reinterpret_cast<const char*>(s.data + 14), int(s.length - 14));
            }
        }
        return true;
    });
    if (result.hasProfile) {
        QByteArray icc;
        // The size alone does not prove the set complete: chunks 0, 1 and 2 of a count of 3 match
        // it, but the loop then misses number 3.
        bool whole = chunkCount > 0 && int(chunks.size()) == chunkCount;
        for (int i = 1; whole && i <= chunkCount; ++i) {
            const auto it = chunks.find(i);
            whole = it != chunks.end();
            if (whole)
                icc += it->second;
        }
        if (whole)
            result.space = QColorSpace::fromIccProfile(icc);
        return result;
    }
    result.space = exif;
    return result;
}

QByteArray LVReadJpegHead(const char* path)
{
    QFile file(QString::fromUtf8(path ? path : ""));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    char magic[2];
    // peek leaves the position at 0, so the read below still includes these two bytes.
    if (file.peek(magic, 2) != 2 || magic[0] != char(0xFF) || magic[1] != char(0xD8))
        return QByteArray();
    // Most heads fit the first 64 KB; a longer one (a large profile) is read
    // on to its image data.
    QByteArray head = file.read(64 * 1024);
    const bool ended = LVWalkJpegHead(reinterpret_cast<const unsigned char*>(head.constData()), size_t(head.size()),
                                      [](const LVJpegSegment&) { return true; });
    if (!ended && !file.atEnd())
        head += file.read(kHeadBytes - head.size());
    return head;
}

void LVConvertToSRGB(QImage& picture, const QColorSpace& declared)
{
    if (picture.isNull() || !declared.isValid() || declared == QColorSpace(QColorSpace::SRgb))
        return;
    // This only tags the pixels with their source space; the next call changes their values.
    picture.setColorSpace(declared);
    picture.convertToColorSpace(QColorSpace::SRgb);
}

void LVMakePictureSRGB(QImage& picture, const char* path)
{
    if (picture.isNull())
        return;
    QColorSpace declared = picture.colorSpace();
    if (!declared.isValid()) {
        const LVDeclaredColour jpeg = LVJpegDeclaredColour(LVReadJpegHead(path));
        if (jpeg.hasProfile && !jpeg.space.isValid()) {
            std::lock_guard<std::mutex> lock(g_loggedMutex);
            // insert reports true only for a path not yet in the set.
            if (g_logged->insert(path ? path : "").second)
                COVObject::LogMessage(OV_LOG_WARNING,
                                      "ZOR: the colour profile of %s cannot be converted; its colours are shown as they are stored.",
                                      path ? path : "");
        }
        declared = jpeg.space;
    }
    LVConvertToSRGB(picture, declared);
}
