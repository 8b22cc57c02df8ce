/*
 * Decodes picture files into upright sRGB images and answers cheaper questions (size, stored
 * thumbnail, whether a decode is worth trying) from a file's header or stamp. A full load runs
 * from LVLoadCGImageReduced into loadReducedUncached, which checks that the file is whole, sizes
 * it, refuses or reduces it, takes memory from the decode budget, decodes, falls back to FFmpeg
 * and converts the colours. The order matters: the size checks come before the memory they bound
 * is allocated. Threads share g_failed, the failures remembered by path and stamp, under
 * g_failedMutex. A stopped load gives a null image that is not remembered as a failure.
 */
#include "LVPictureLoader.h"

#include "LVDecodeBudget.h"
#include "LVExifBlock.h"
#include "LVJpegDecode.h"
#include "LVPictureColour.h"
#include "LVPictureFFmpeg.h"
#include "LVPictureWhole.h"
#include "LVPictureWholeFormats.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVFileStamp.h"

#include <QBuffer>
#include <QFile>
#include <QTransform>
#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include <sys/stat.h>

namespace {

// A null stop means the caller cannot end the work, so it reads as not raised.
bool raised(const std::atomic<bool>* stop)
{
    return stop && stop->load();
}

// A picture file whose reads end once the stop is raised: its decoder then
// meets the end of the data and finishes at once (a progressive JPEG's
// remaining scans are never decoded), and what it made is thrown away.
class StoppableFile : public QFile {
public:
    StoppableFile(const char* path, const std::atomic<bool>* stop) : QFile(QString::fromUtf8(path)), m_stop(stop) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override { return raised(m_stop) ? 0 : QFile::readData(data, maxSize); }

private:
    const std::atomic<bool>* m_stop;
};

// What a decode holds, from the decode budget: a progressive JPEG's
// coefficients, the pixels decoded (a JPEG reduced, other types whole and
// then scaled) and the picture given.
long long decodeBytes(QSize stored, const QByteArray& format, int reduction, const LVJpegHold& hold)
{
    if (!stored.isValid())
        return 0;
    // A 4000 x 3000 picture at reduction 2 gives 2000 x 1500 x 4 = 12,000,000 bytes. A JPEG counts
    // that plus its coefficients; a PNG counts 48,000,000 decoded plus the 12,000,000 given. At
    // reduction 1 both are the same size and are counted once.
    const long long given = static_cast<long long>(std::max(1, stored.width() / reduction))
                            * std::max(1, stored.height() / reduction) * 4;
    const long long decoded = format == "jpeg" ? given : static_cast<long long>(stored.width()) * stored.height() * 4;
    return std::max(0LL, hold.coefficientBytes) + decoded + (decoded != given ? given : 0);
}

// Cases 5 and 7 turn first and mirror second; with the steps swapped, each would give the other's
// result. Orientation 1 and values out of range leave the picture as it is.
QImage orientByExif(const QImage& img, unsigned orientation)
{
    switch (orientation) {
    case 2: return img.mirrored(true, false);
    case 3: return img.mirrored(true, true);
    case 4: return img.mirrored(false, true);
    case 5: return img.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: return img.transformed(QTransform().rotate(90));
    case 7: return img.transformed(QTransform().rotate(-90)).mirrored(true, false);
    case 8: return img.transformed(QTransform().rotate(-90));
    default: return img;
    }
}

// The turn a reader reports for a file, made as Qt's reader makes it.
QImage turnedAsStored(const QImage& img, QImageIOHandler::Transformations turn)
{
    if (turn == QImageIOHandler::TransformationNone)
        return img;
    // Rotate270 is the mirror, flip and quarter-turn bits all set, so it is compared whole before
    // the bits are read singly: one rotation replaces the three steps below.
    if (turn == QImageIOHandler::TransformationRotate270)
        return img.transformed(QTransform().rotate(270));
    // Mirror and flip come before the quarter turn, since the combined values are defined in that
    // order; the two together make the half turn.
    QImage out = img.mirrored(turn & QImageIOHandler::TransformationMirror, turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        out = out.transformed(QTransform().rotate(90));
    return out;
}

// Files that could not be decoded, with the stamp they had: the next-slide
// worker and the pull then decode (and log) such a file once, until it
// changes.
std::mutex g_failedMutex;
// Read and written under g_failedMutex. The map is never freed, so a thread still loading while
// the process exits does not find it destroyed.
std::unordered_map<std::string, OVFileStamp>* g_failed = new std::unordered_map<std::string, OVFileStamp>;

// Both path and stamp must match, so a file replaced or edited since its failure is tried again.
bool knownUndecodable(const char* path, const OVFileStamp& stamp)
{
    std::lock_guard<std::mutex> lock(g_failedMutex);
    auto it = g_failed->find(path);
    return it != g_failed->end() && it->second == stamp;
}

// A success drops an older failure of the same path. So does a failure with an unknown stamp, as
// there would be nothing to compare a later state with.
void rememberDecode(const char* path, const OVFileStamp& stamp, bool failed)
{
    std::lock_guard<std::mutex> lock(g_failedMutex);
    if (failed && stamp.known())
        (*g_failed)[path] = stamp;
    else
        g_failed->erase(path);
}

} // namespace

QSize LVFittingSize(QSize size, int maxSide)
{
    if (maxSide <= 0 || !size.isValid())
        return size;
    int d = 1;
    // Sides are rounded up, so 4097 wide at d = 2 is 2049 and misses a maxSide of 2048; d = 4 then
    // gives 1025. The divisor stops at 1024 whether or not the size fits by then.
    while (d < 1024 && ((size.width() + d - 1) / d > maxSide || (size.height() + d - 1) / d > maxSide))
        d *= 2;
    return QSize((size.width() + d - 1) / d, (size.height() + d - 1) / d);
}

QImage LVLoadCGImage(const char* path)
{
    return LVLoadCGImageReduced(path, 1);
}

QImage LVLoadCGImageFitting(const char* path, int maxSide)
{
    // The header is read for a size only when there is a limit to fit; with no limit or no size
    // the picture is loaded whole.
    const QSize full = maxSide > 0 ? LVPictureFileSize(path) : QSize();
    return LVLoadCGImageReduced(path, full.isValid() ? LVReductionToFit(full, maxSide) : 1);
}

QImage LVLoadEmbeddedThumbnail(const char* path, int minSide)
{
    if (!path || !*path)
        return QImage();
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    // The EXIF block is the APP1 segment near the start, at most 64 KB.
    const QByteArray head = file.read(128 * 1024);
    const auto* d = reinterpret_cast<const unsigned char*>(head.constData());
    const size_t n = static_cast<size_t>(head.size());
    // LVWalkJpegHead starts behind the two bytes of the start marker without looking at them, so
    // they are checked here.
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return QImage();
    QImage found;
    LVWalkJpegHead(d, n, [&](const LVJpegSegment& s) {
        // Returning true moves on to the next segment, as APP1 may also carry other data such as
        // XMP. The least length of 14 is the 6-byte Exif header plus the 8-byte TIFF header, which
        // keeps the reads of s.data[6] and the IFD0 offset within the payload.
        if (s.marker != 0xE1 || !s.whole || s.length < 14 || std::memcmp(s.data, "Exif\0\0", 6) != 0)
            return true;
        // Offsets in the block count from the TIFF header, six bytes into the payload; an 'I'
        // there marks little-endian numbers.
        const LVExifBlock tiff{s.data + 6, s.length - 6, s.data[6] == 'I'};
        unsigned ifd0 = 0, ifd1 = 0, orientation = 1, offset = 0, size = 0;
        if (!tiff.u32(4, &ifd0))
            return false;
        // The result is not tested because a photo without an orientation may still have a
        // thumbnail. The same call gives the offset of IFD1, the directory that describes the
        // thumbnail.
        tiff.tag(ifd0, 0x0112, &orientation, &ifd1);
        // Tags 0x0201 and 0x0202 are the thumbnail's offset and length. The sum is made in size_t,
        // so two large 32-bit values do not wrap round and pass the bound.
        if (!ifd1 || !tiff.tag(ifd1, 0x0201, &offset, nullptr) || !tiff.tag(ifd1, 0x0202, &size, nullptr)
            || size == 0 || static_cast<size_t>(offset) + size > tiff.size)
            return false;
        // These bytes are not copied but point into head, which therefore has to outlive the
        // buffer and the reader.
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(tiff.data + offset), int(size));
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "JPEG");
        reader.setAllocationLimit(kLVPictureAllocationLimitMB);
        // A few kilobytes may declare any size: what its decoder would hold is checked first.
        if (!LVPictureSizeRefusal(reader.size(), "jpeg", LVJpegHoldOf(bytes), bytes.size()).empty())
            return false;
        QImage thumb = reader.read();
        if (thumb.isNull() || std::max(thumb.width(), thumb.height()) < minSide)
            return false;
        // Stored in the colour space of the photo it stands for.
        LVConvertToSRGB(thumb, LVJpegDeclaredColour(head).space);
        // The turn comes from IFD0 and is made by hand: this reader's auto-transform is left off,
        // so the thumbnail is turned once.
        found = orientByExif(thumb, orientation);
        return false;
    });
    return found;
}

bool LVPictureChunksFit(QIODevice* device)
{
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A sequential or closed device cannot be walked and put back, so it passes unchecked; a null
    // device does not.
    if (!device || !device->isOpen() || device->isSequential())
        return device != nullptr;
    unsigned char head[8];
    if (device->peek(reinterpret_cast<char*>(head), 8) != 8 || std::memcmp(head, kPngSignature, 8) != 0)
        return true;
    // The file may end after any whole chunk up to IEND; its decoder says the rest.
    LVPictureReader reader(device);
    // The callback ends the walk at IEND, so bytes stored after the picture's end are not taken
    // for chunks.
    const bool fits = LVWalkPngChunks(reader, [](const unsigned char* type, long long, long long) {
        return std::memcmp(type, "IEND", 4) != 0;
    });
    return fits && !reader.failed();
}

bool LVPictureFileChunksFit(const char* path)
{
    QFile file(QString::fromUtf8(path ? path : ""));
    return file.open(QIODevice::ReadOnly) && LVPictureChunksFit(&file);
}

bool LVPictureFileIsCutOff(const char* path)
{
    return LVCheckPictureFile(path).state == LVPictureWholeness::CutOff;
}

QSize LVPictureFileSize(const char* path)
{
    if (!path || !*path || !LVPictureFileChunksFit(path))
        return QSize();
    QImageReader reader(QString::fromUtf8(path));
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid())
        return QSize(); // a type only a full decode can size
    // The quarter-turn bit is also set in the 270-degree turn and in the mirrored quarter turns,
    // which swap width and height as well.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}

std::string LVPictureSizeRefusal(QSize stored, const QByteArray& format, const LVJpegHold& hold, long long fileBytes)
{
    // With no size there is nothing to measure, so the picture is not refused here; the reader's
    // allocation limit still applies when it is read.
    if (!stored.isValid())
        return {};
    // Widened before multiplying: 65535 x 65535 is about 4.29 thousand million, more than an int
    // holds.
    const long long pixels = static_cast<long long>(stored.width()) * stored.height();
    const bool reducible = format == "jpeg";
    const long long bound = OVMaxPicturePixelsFor(reducible);
    char text[200];
    if (pixels > bound) {
        std::snprintf(text, sizeof text, "the picture is too large (%d x %d pixels; at most %lld megapixels for %s)",
                      stored.width(), stored.height(), bound / 1000000, reducible ? "JPEG photos" : "this type");
        return text;
    }
    // Checked before anything is allocated for it: its decoder would hold
    // the coefficients of the whole declared picture.
    if (fileBytes >= 0 && hold.leastCodedBytes > fileBytes) {
        std::snprintf(text, sizeof text,
                      "the picture declares %d x %d pixels stored in steps, more than its %lld KB file can hold",
                      stored.width(), stored.height(), fileBytes / 1024);
        return text;
    }
    if (hold.coefficientBytes > kLVMaxJpegCoefficientBytes) {
        std::snprintf(text, sizeof text,
                      "the picture is too large to decode (%d x %d pixels stored in steps, which needs %lld MB; at "
                      "most %lld MB)",
                      stored.width(), stored.height(), hold.coefficientBytes >> 20, kLVMaxJpegCoefficientBytes >> 20);
        return text;
    }
    return {};
}

std::string LVPictureFileSizeRefusal(const char* path, QSize stored, const QByteArray& format, LVJpegHold* holdOut)
{
    LVJpegHold hold;
    // Stays -1 for other formats or when stat fails, which skips the comparison with the file's
    // size.
    long long fileBytes = -1;
    if (format == "jpeg") {
        hold = LVJpegFileHold(path);
        struct stat st;
        if (path && ::stat(path, &st) == 0)
            fileBytes = static_cast<long long>(st.st_size);
    }
    if (holdOut)
        *holdOut = hold;
    return LVPictureSizeRefusal(stored, format, hold, fileBytes);
}

int LVReductionToFit(QSize size, int maxSide)
{
    int r = 1;
    // Sides are rounded down: 4032 x 3024 for a maxSide of 2048 stops at 2, as 2016 x 1512.
    while (r < 8 && maxSide > 0 && (size.width() / r > maxSide || size.height() / r > maxSide))
        r *= 2;
    return r;
}

int LVReductionForSide(QSize size, int side)
{
    const int longer = std::max(size.width(), size.height());
    int r = 1;
    // Halves only while the next step still leaves enough: 4000 x 3000 for side 1000 goes to 4
    // (4000 / 4 = 1000), since 8 would leave 500.
    while (r < 8 && side > 0 && longer / (r * 2) >= side)
        r *= 2;
    return r;
}

namespace {

// Decoders show a cut or damaged file with a grey or missing part, or with
// leftover memory: such a picture is not loaded at all (a slide then shows
// black and is named as unreadable). A missing file is left to the caller.
bool pictureIsWhole(const char* path, const std::atomic<bool>* stop)
{
    std::error_code ec;
    // Lets a missing file through, so that loadReducedUncached can log it as missing rather than
    // broken.
    if (!std::filesystem::is_regular_file(path, ec))
        return true;
    const LVPictureFileCheck check = LVCheckPictureFileOnce(path, stop);
    if (!check.broken())
        return true;
    COVObject::LogMessage(OV_LOG_ERROR, "ZOR: picture file %s is %s; not loaded.", path, LVPictureWholenessText(check.state));
    return false;
}

QImage loadReducedUncached(const char* path, int reduction, QSize* fullSize, const std::atomic<bool>* stop)
{
    if (fullSize)
        *fullSize = QSize();
    if (!path || !*path)
        return QImage();
    if (reduction != 2 && reduction != 4 && reduction != 8)
        reduction = 1;
    // The stop is looked at after the check too, as a check cut short must not lead on to a
    // decode.
    if (!pictureIsWhole(path, stop) || raised(stop))
        return QImage();
    std::error_code missing;
    // LVPictureFileChunksFit is false for a file it cannot open; the test for a regular file keeps
    // a missing one from being logged as damaged.
    if (std::filesystem::is_regular_file(path, missing) && !LVPictureFileChunksFit(path)) {
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR: picture file %s is damaged (a part runs past its end); not loaded.", path);
        return QImage();
    }
    StoppableFile file(path, stop);
    file.open(QIODevice::ReadOnly);
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kLVPictureAllocationLimitMB);
    const QSize stored = reader.size();
    LVJpegHold hold;
    if (stored.isValid()) {
        const std::string refusal = LVPictureFileSizeRefusal(path, stored, reader.format(), &hold);
        if (!refusal.empty()) {
            COVObject::LogMessage(OV_LOG_ERROR, "ZOR: picture %s is not loaded: %s.", path, refusal.c_str());
            return QImage();
        }
        // The reduction may change here, so the scaled size, the budget and both decoders below
        // must use this value and not the caller's.
        reduction = OVReductionWithinBound(static_cast<long long>(stored.width()) * stored.height(), reduction);
    }
    QSize upright = stored;
    if (upright.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        upright.transpose();
    // Rounded down so the JPEG reader's own 1/2, 1/4, 1/8 steps are taken
    // (orientation is applied after scaling, so the stored size is scaled).
    if (reduction > 1 && stored.isValid())
        reader.setScaledSize(QSize(std::max(1, stored.width() / reduction), std::max(1, stored.height() / reduction)));
    // Held until the function returns, so the FFmpeg fallback and the colour conversion run within
    // it too.
    const LVDecodeBudget::Hold memory(decodeBytes(stored, reader.format(), reduction, hold), stop);
    if (!memory)
        return QImage();
    QImage img;
    QString failure;
    if (reader.format() == "jpeg") {
        // Our own decode, which a stop ends between rows of any pass.
        LVJpegDecoded decoded = LVDecodeJpegFile(path, reduction, QRect(), stop);
        // For a JPEG the reader supplies just the header's facts, so its turn has to be applied
        // here; reader.read() below applies it by itself.
        img = turnedAsStored(decoded.image, reader.transformation());
        failure = QString::fromStdString(decoded.error);
    } else {
        img = reader.read();
        failure = reader.errorString();
    }
    // Must come before the null test: a stopped decode would otherwise go on to FFmpeg and be
    // logged as unreadable.
    if (raised(stop))
        return QImage();
    if (img.isNull()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            COVObject::LogMessage(OV_LOG_ERROR, "ZOR: picture file %s is missing.", path);
            return QImage();
        }
        // If this fails too, the log line gives the first decoder's error, kept in failure.
        img = LVDecodeJpegWithFFmpeg(path, reduction, &upright);
        if (img.isNull()) {
            COVObject::LogMessage(OV_LOG_ERROR, "ZOR: picture file %s cannot be read (%s).", path,
                                  failure.toUtf8().constData());
            return QImage();
        }
    }
    // After the reduction: converting costs by the pixel.
    LVMakePictureSRGB(img, path);
    if (fullSize)
        *fullSize = upright.isValid() ? upright : img.size();
    return img;
}

} // namespace

bool LVPictureFileMayDecode(const char* path)
{
    OVFileStamp stamp;
    return path && *path && OVFileStampOf(path, &stamp) && !knownUndecodable(path, stamp);
}

QImage LVLoadCGImageReduced(const char* path, int reduction, QSize* fullSize, const std::atomic<bool>* stop)
{
    if (fullSize)
        *fullSize = QSize();
    if (!path || !*path)
        return QImage();
    OVFileStamp stamp;
    // Taken before the decode: if the file is replaced meanwhile, a failure is filed under the old
    // stamp and the new file still gets its try.
    OVFileStampOf(path, &stamp);
    if (stamp.known() && knownUndecodable(path, stamp))
        return QImage();
    QImage img = loadReducedUncached(path, reduction, fullSize, stop);
    // A stopped decode says nothing of the file.
    if (stamp.known() && !raised(stop))
        rememberDecode(path, stamp, img.isNull());
    return img;
}

QImage LVLoadPictureRegion(const char* path, QRect region, const std::atomic<bool>* stop)
{
    // The chunk check goes first because it also turns away a null path, which pictureIsWhole does
    // not test for.
    if (!LVPictureFileChunksFit(path) || !pictureIsWhole(path, stop) || raised(stop))
        return QImage();
    StoppableFile file(path, stop);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kLVPictureAllocationLimitMB);
    LVJpegHold hold;
    const bool jpeg = reader.format() == "jpeg";
    // The region is in stored pixels, so a file with a turn is refused rather than mapped. Other
    // formats must be able to clip, or the whole picture would be decoded.
    if (reader.transformation() != QImageIOHandler::TransformationNone
        || (!jpeg && !reader.supportsOption(QImageIOHandler::ClipRect))
        || !LVPictureFileSizeRefusal(path, reader.size(), reader.format(), &hold).empty())
        return QImage();
    reader.setClipRect(region);
    // The pixels counted are the region's, but a progressive JPEG's coefficients are held for the
    // whole picture.
    const LVDecodeBudget::Hold memory(std::max(0LL, hold.coefficientBytes)
                                          + static_cast<long long>(region.width()) * region.height() * 4,
                                      stop);
    if (!memory)
        return QImage();
    QImage img = jpeg ? LVDecodeJpegFile(path, 1, region, stop).image : reader.read();
    // The size test catches a failed decode, whose image is empty, as well as a region the decoder
    // had to cut short.
    if (raised(stop) || img.size() != region.size())
        return QImage();
    LVMakePictureSRGB(img, path);
    return img;
}

std::string LVFileStampKey(const OVFileStamp& stamp)
{
    if (!stamp.known())
        return "-";
    // The colons keep neighbouring numbers apart: 1 and 23 give 1:23, while 12 and 3 give 12:3.
    return std::to_string(stamp.device) + ':' + std::to_string(stamp.inode) + ':' + std::to_string(stamp.size) + ':'
        + std::to_string(stamp.modified) + ':' + std::to_string(stamp.changed);
}
