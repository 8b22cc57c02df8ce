#include "LVResourceSupport.h"

#include "LVDecodeBudget.h"
#include "LVExifBlock.h"
#include "LVJpegDecode.h"
#include "LVJpegMemory.h"
#include "LVPictureColour.h"
#include "LVPictureWhole.h"
#include "LVPictureWholeFormats.h"

#include "CLVMusicRcContext.h"
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"

#include "CRetouvoClipingOrder.h"
#include "Retouvo.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVFileStamp.h"
#include "OVCoreLib/OVXmlRead.h"
#include "OVCoreLib/COVResourceLoad.h"
#include "OVCoreLib/OVPreferences.h"

#include "OVPaddedScale.h"

#include <QBuffer>
#include <QFile>
#include <QTransform>
#include <QImageIOHandler>
#include <QImageReader>
#include <QSettings>

#include "OVCoreLib/OVSettingsWrite.h"

#include <libxml/parser.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <unordered_map>

#include <sys/random.h>
#include <sys/stat.h>

namespace {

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
    const long long given = static_cast<long long>(std::max(1, stored.width() / reduction))
                            * std::max(1, stored.height() / reduction) * 4;
    const long long decoded = format == "jpeg" ? given : static_cast<long long>(stored.width()) * stored.height() * 4;
    return std::max(0LL, hold.coefficientBytes) + decoded + (decoded != given ? given : 0);
}

// Pictures Qt cannot read (or reads wrongly) go through FFmpeg's image
// decoders, converted straight to a 1/reduction size; *decoded gets the size
// the decoder gave.
QImage loadWithFFmpeg(const char* path, int reduction, QSize* decoded)
{
    AVFormatContext* fmt = nullptr;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    if (avformat_open_input(&fmt, path, nullptr, &opts) < 0) {
        av_dict_free(&opts);
        return QImage();
    }
    av_dict_free(&opts);
    QImage result;
    AVCodecContext* ctx = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    do {
        if (!pkt || !frame || avformat_find_stream_info(fmt, nullptr) < 0)
            break;
        const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index < 0)
            break;
        const AVCodecParameters* par = fmt->streams[index]->codecpar;
        if (static_cast<long long>(par->width) * par->height > kLVMaxDecodedPixels || par->width <= 0 || par->height <= 0)
            break;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec || !(ctx = avcodec_alloc_context3(codec)) || avcodec_parameters_to_context(ctx, par) < 0)
            break;
        // The decoder itself refuses larger pictures than the bound, whatever
        // a later header in the file declares.
        ctx->max_pixels = kLVMaxDecodedPixels;
        if (avcodec_open2(ctx, codec, nullptr) < 0)
            break;
        bool got = false;
        while (!got && av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == index && avcodec_send_packet(ctx, pkt) >= 0)
                got = avcodec_receive_frame(ctx, frame) >= 0;
            av_packet_unref(pkt);
        }
        if (!got && avcodec_send_packet(ctx, nullptr) >= 0)
            got = avcodec_receive_frame(ctx, frame) >= 0;
        if (!got || frame->width <= 0 || frame->height <= 0
            || static_cast<long long>(frame->width) * frame->height > kLVMaxDecodedPixels)
            break;
        const int width = std::max(1, frame->width / reduction), height = std::max(1, frame->height / reduction);
        QImage img(width, height, QImage::Format_RGBA8888);
        if (img.isNull())
            break;
        SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                                         height, AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!sws)
            break;
        uint8_t* dst[4] = {img.bits(), nullptr, nullptr, nullptr};
        const int dstStride[4] = {static_cast<int>(img.bytesPerLine()), 0, 0, 0};
        // The image's rows are packed: converted through a padded frame.
        ovav::PaddedScale scaled;
        const bool converted = scaled.run(sws, frame->data, frame->linesize, frame->height, AV_PIX_FMT_RGBA, width,
                                          height, dst, dstStride);
        sws_freeContext(sws);
        if (!converted)
            break;
        // The profile the decoder found (the loader converts from it).
        if (const AVFrameSideData* icc = av_frame_get_side_data(frame, AV_FRAME_DATA_ICC_PROFILE))
            img.setColorSpace(QColorSpace::fromIccProfile(
                QByteArray(reinterpret_cast<const char*>(icc->data), static_cast<int>(icc->size))));
        if (decoded)
            *decoded = QSize(frame->width, frame->height);
        result = img;
    } while (false);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return result;
}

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
    if (turn == QImageIOHandler::TransformationRotate270)
        return img.transformed(QTransform().rotate(270));
    QImage out = img.mirrored(turn & QImageIOHandler::TransformationMirror, turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        out = out.transformed(QTransform().rotate(90));
    return out;
}

bool safeRelative(const std::string& p)
{
    if (p.empty() || p.front() == '/' || p.find('\0') != std::string::npos)
        return false;
    // A URL or a home-relative name is not a name inside the folder.
    if (p.front() == '~' || p.rfind("file:", 0) == 0 || p.find("://") != std::string::npos)
        return false;
    for (const auto& part : std::filesystem::path(p))
        if (part == "..")
            return false;
    return true;
}

// Files that could not be decoded, with the stamp they had: the next-slide
// worker and the pull then decode (and log) such a file once, until it
// changes.
std::mutex g_failedMutex;
std::unordered_map<std::string, OVFileStamp>* g_failed = new std::unordered_map<std::string, OVFileStamp>;

bool knownUndecodable(const char* path, const OVFileStamp& stamp)
{
    std::lock_guard<std::mutex> lock(g_failedMutex);
    auto it = g_failed->find(path);
    return it != g_failed->end() && it->second == stamp;
}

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
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return QImage();
    QImage found;
    LVWalkJpegHead(d, n, [&](const LVJpegSegment& s) {
        if (s.marker != 0xE1 || !s.whole || s.length < 14 || std::memcmp(s.data, "Exif\0\0", 6) != 0)
            return true;
        const LVExifBlock tiff{s.data + 6, s.length - 6, s.data[6] == 'I'};
        unsigned ifd0 = 0, ifd1 = 0, orientation = 1, offset = 0, size = 0;
        if (!tiff.u32(4, &ifd0))
            return false;
        tiff.tag(ifd0, 0x0112, &orientation, &ifd1);
        if (!ifd1 || !tiff.tag(ifd1, 0x0201, &offset, nullptr) || !tiff.tag(ifd1, 0x0202, &size, nullptr)
            || size == 0 || static_cast<size_t>(offset) + size > tiff.size)
            return false;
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
        found = orientByExif(thumb, orientation);
        return false;
    });
    return found;
}

bool LVPictureChunksFit(QIODevice* device)
{
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!device || !device->isOpen() || device->isSequential())
        return device != nullptr;
    unsigned char head[8];
    if (device->peek(reinterpret_cast<char*>(head), 8) != 8 || std::memcmp(head, kPngSignature, 8) != 0)
        return true;
    // The file may end after any whole chunk up to IEND; its decoder says the rest.
    LVPictureReader reader(device);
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
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}

std::string LVPictureSizeRefusal(QSize stored, const QByteArray& format, const LVJpegHold& hold, long long fileBytes)
{
    if (!stored.isValid())
        return {};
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
    while (r < 8 && maxSide > 0 && (size.width() / r > maxSide || size.height() / r > maxSide))
        r *= 2;
    return r;
}

int LVReductionForSide(QSize size, int side)
{
    const int longer = std::max(size.width(), size.height());
    int r = 1;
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
    if (!pictureIsWhole(path, stop) || raised(stop))
        return QImage();
    std::error_code missing;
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
        reduction = OVReductionWithinBound(static_cast<long long>(stored.width()) * stored.height(), reduction);
    }
    QSize upright = stored;
    if (upright.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        upright.transpose();
    // Rounded down so the JPEG reader's own 1/2, 1/4, 1/8 steps are taken
    // (orientation is applied after scaling, so the stored size is scaled).
    if (reduction > 1 && stored.isValid())
        reader.setScaledSize(QSize(std::max(1, stored.width() / reduction), std::max(1, stored.height() / reduction)));
    const LVDecodeBudget::Hold memory(decodeBytes(stored, reader.format(), reduction, hold), stop);
    if (!memory)
        return QImage();
    QImage img;
    QString failure;
    if (reader.format() == "jpeg") {
        // Our own decode, which a stop ends between rows of any pass.
        LVJpegDecoded decoded = LVDecodeJpegFile(path, reduction, QRect(), stop);
        img = turnedAsStored(decoded.image, reader.transformation());
        failure = QString::fromStdString(decoded.error);
    } else {
        img = reader.read();
        failure = reader.errorString();
    }
    if (raised(stop))
        return QImage();
    if (img.isNull()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            COVObject::LogMessage(OV_LOG_ERROR, "ZOR: picture file %s is missing.", path);
            return QImage();
        }
        img = loadWithFFmpeg(path, reduction, &upright);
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
    OVFileStampOf(path, &stamp);
    if (stamp.known() && knownUndecodable(path, stamp))
        return QImage();
    QImage img = loadReducedUncached(path, reduction, fullSize, stop);
    // A stopped decode says nothing of the file.
    if (stamp.known() && !raised(stop))
        rememberDecode(path, stamp, img.isNull());
    return img;
}

int LVReductionForFrame(QSize fullSize, const CRetouvoContext* edits, QSize frame)
{
    if (!fullSize.isValid() || fullSize.isEmpty() || !frame.isValid() || frame.isEmpty())
        return 1;
    const COVSizeEx region = Retouvo_ContextOutputSize(edits, COVSizeEx{double(fullSize.width()), double(fullSize.height())});
    if (!(region.w > 0 && region.h > 0))
        return 1;
    // Frame pixels per region pixel once the region is fitted into the frame.
    const double k = std::min(frame.width() / region.w, frame.height() / region.h);
    int r = 1;
    while (r < 8 && 2 * r * k <= 1.0)
        r *= 2;
    return r;
}

std::string LVEditHistoryXml(const CRetouvoContext* edits)
{
    std::string out;
    if (!edits || edits->getOrderCount() == 0)
        return out;
    xmlNode* node = xmlNewNode(nullptr, BAD_CAST "image_eidt_context");
    if (!node)
        return out;
    if (edits->saveToXmlNode(node)) {
        xmlBufferPtr buffer = xmlBufferCreate();
        if (buffer && xmlNodeDump(buffer, nullptr, node, 0, 0) >= 0)
            out.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
        if (buffer)
            xmlBufferFree(buffer);
    }
    xmlFreeNode(node);
    return out;
}

bool LVEditHistoryFromXml(const std::string& xml, CRetouvoContext* edits)
{
    if (!edits)
        return false;
    if (xml.empty())
        return true;
    xmlDocPtr doc = OVXmlReadMemory(xml.data(), static_cast<int>(xml.size()), XML_PARSE_NOERROR | XML_PARSE_NOWARNING,
                                    "edit history");
    if (!doc)
        return false;
    const bool ok = edits->loadFromXmlNode(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    return ok;
}

namespace {

// The region of an upright picture of `full` pixels that a history starting
// with a crop keeps, in Qt's top-left rows; empty when the history does not
// start with a whole-pixel crop inside the picture.
QRect leadingCrop(const CRetouvoContext* edits, QSize full, int* index)
{
    for (int i = 0; edits && i < edits->getOrderCount(); ++i) {
        const CRetouvoOrder* order = edits->getOrderByIndex(i);
        if (!order || !order->getAble())
            continue;
        if (order->getType() != ImageEditOrderClip)
            return QRect();
        const COVRectEx r = static_cast<const CRetouvoClipingOrder*>(order)->getClipRect();
        // Checked in floating point first: a stored rectangle may hold any
        // number, and only one inside the picture may become an int.
        const double top = full.height() - r.y - r.h;
        const bool whole = r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.w == std::floor(r.w)
                           && r.h == std::floor(r.h);
        if (!whole || !(r.w >= 1 && r.h >= 1 && r.x >= 0 && top >= 0 && r.x + r.w <= full.width()
                        && top + r.h <= full.height()))
            return QRect();
        const QRect region(int(r.x), int(top), int(r.w), int(r.h));
        *index = i;
        return region;
    }
    return QRect();
}

// Only `region` of a picture stored upright (no EXIF turn), at full size:
// readers that can (JPEG) never hold the rest. Null when not possible.
QImage loadRegion(const char* path, QRect region, const std::atomic<bool>* stop)
{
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
    if (reader.transformation() != QImageIOHandler::TransformationNone
        || (!jpeg && !reader.supportsOption(QImageIOHandler::ClipRect))
        || !LVPictureFileSizeRefusal(path, reader.size(), reader.format(), &hold).empty())
        return QImage();
    reader.setClipRect(region);
    const LVDecodeBudget::Hold memory(std::max(0LL, hold.coefficientBytes)
                                          + static_cast<long long>(region.width()) * region.height() * 4,
                                      stop);
    if (!memory)
        return QImage();
    QImage img = jpeg ? LVDecodeJpegFile(path, 1, region, stop).image : reader.read();
    if (raised(stop) || img.size() != region.size())
        return QImage();
    LVMakePictureSRGB(img, path);
    return img;
}

} // namespace

QImage LVFitPictureToFrame(const QImage& picture, QSize fitTo, double pixelAspect)
{
    if (picture.isNull() || !fitTo.isValid())
        return picture;
    if (pixelAspect == 1.0) {
        if (picture.width() > fitTo.width() || picture.height() > fitTo.height())
            return picture.scaled(fitTo, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return picture;
    }
    // One resampling, straight to the size it is drawn at: a small picture
    // made larger later would magnify the rounding of its shape.
    QSizeF shape(picture.width() / pixelAspect, picture.height());
    shape.scale(QSizeF(fitTo), Qt::KeepAspectRatio);
    const QSize size(std::max(1, int(std::lround(shape.width()))), std::max(1, int(std::lround(shape.height()))));
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage LVRenderEditedPicture(const std::string& path, const CRetouvoContext* edits, QSize frame, QSize fitTo,
                             double pixelAspect, const std::atomic<bool>* stop)
{
    if (!(pixelAspect > 0) || !std::isfinite(pixelAspect))
        pixelAspect = 1.0;
    // The frame as shown, at the finer of its two pixel pitches: what the
    // picture must have pixels for.
    if (pixelAspect > 1.0)
        frame.setWidth(int(std::ceil(frame.width() * pixelAspect)));
    else if (pixelAspect < 1.0)
        frame.setHeight(int(std::ceil(frame.height() / pixelAspect)));
    const QSize full = LVPictureFileSize(path.c_str());
    const int reduction = full.isValid() ? LVReductionForFrame(full, edits, frame) : 1;
    int cropIndex = -1;
    const QRect region = reduction == 1 ? leadingCrop(edits, full, &cropIndex) : QRect();
    if (!region.isEmpty()) {
        // A crop at full size: the cropped part alone is decoded, and the
        // orders after the crop are replayed on it.
        const QImage part = loadRegion(path.c_str(), region, stop);
        if (!part.isNull()) {
            const std::unique_ptr<CRetouvoContext> rest = edits->clone();
            rest->deleteOrderByIndex(cropIndex);
            return LVFitPictureToFrame(Retouvo_CreateImageByContext(part, rest.get(), nullptr, 1.0), fitTo, pixelAspect);
        }
    }
    QSize decodedFrom;
    const QImage picture = LVLoadCGImageReduced(path.c_str(), reduction, &decodedFrom, stop);
    if (picture.isNull())
        return QImage();
    const double scale = decodedFrom.width() > 0 ? double(picture.width()) / decodedFrom.width() : 1.0;
    return LVFitPictureToFrame(Retouvo_CreateImageByContext(picture, edits, nullptr, scale), fitTo, pixelAspect);
}

std::string LVFileStampKey(const OVFileStamp& stamp)
{
    if (!stamp.known())
        return "-";
    return std::to_string(stamp.device) + ':' + std::to_string(stamp.inode) + ':' + std::to_string(stamp.size) + ':'
        + std::to_string(stamp.modified) + ':' + std::to_string(stamp.changed);
}

int LVTransitionCatalogueIndex(const char* id)
{
    if (!id || std::strlen(id) != 4)
        return -1;
    for (int i = 0; i < 4; ++i)
        if (id[i] < '0' || id[i] > '9')
            return -1;
    const int n = std::atoi(id);
    return (n >= 1001 && n <= 1012) ? n - 1001 : -1;
}

QImage LVLoadCGImageFromMainBundle(const char* name, const char* type)
{
    if (!name || !type || std::strchr(name, '/') || std::strchr(type, '/'))
        return QImage();
    const std::string path = OVGetBundleResourceFolder("Zidorazi") + "/" + name + "." + type;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return QImage();
    return LVLoadCGImage(path.c_str());
}

const char* LVGetResourceDir()
{
    return CLVRcLibrary::getResourceDir();
}

std::string LVResolveResourcePath(const char* storedPath, LVState state)
{
    if (!storedPath || !*storedPath)
        return {};
    if (state != LV_STATE_USER)
        return storedPath;
    if (!safeRelative(storedPath))
        return {};
    const std::string dir = LVGetResourceDir();
    if (dir.empty())
        return {};
    // "./" only keeps a name from reading as a home path or a URL.
    const char* name = std::strncmp(storedPath, "./", 2) == 0 ? storedPath + 2 : storedPath;
    return dir + "/" + name;
}

std::string LVStoredResourcePath(const std::string& fileName)
{
    if (!fileName.empty() && !safeRelative(fileName) && fileName.find('/') == std::string::npos &&
        safeRelative("./" + fileName))
        return "./" + fileName;
    return fileName;
}

CLVRcContext* LVCreateRcContext(LVResourceType type)
{
    switch (type) {
    case LV_RESOURCE_MUSIC: return new CLVMusicRcContext;
    case LV_RESOURCE_PICTURE: return new CLVPictrueRcContext;
    default: return nullptr;
    }
}

const char* LVCreateID()
{
    // Random, not the clock: two runs (on one machine or two) that add in
    // the same second, or a clock set back, would otherwise repeat IDs. 18
    // digits without a leading zero, the form libraries and projects hold.
    constexpr unsigned long long kFirst = 100000000000000000ULL;
    constexpr unsigned long long kCount = 900000000000000000ULL;
    // The largest multiple of kCount below 2^64: no value is likelier.
    constexpr unsigned long long kLimit = ~0ULL - (~0ULL % kCount) - 1;
    unsigned long long value = 0;
    do {
        if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
            value = std::random_device{}() * 0x100000000ULL ^ std::random_device{}();
    } while (value > kLimit);
    thread_local char id[32];
    std::snprintf(id, sizeof id, "%018llu", kFirst + value % kCount);
    return id;
}

std::optional<std::string> LVUserDefaultCopyValue(const char* key, const char* domain)
{
    if (!key)
        return std::nullopt;
    if (domain) {
        std::string v;
        if (OVCopyAppPreference(domain, key, &v))
            return v;
        return std::nullopt;
    }
    QSettings settings;
    const QVariant v = settings.value(QString::fromUtf8(key));
    if (!v.isValid())
        return std::nullopt;
    return v.toString().toStdString();
}

bool LVUserDefaultSetValue(const char* key, const char* value, const char* domain)
{
    if (!key || !value)
        return false;
    if (domain)
        return OVSetAppPreference(domain, key, value);
    // A failure keeps the old file and is logged by the writer.
    return OVWriteSettings(OVApplicationSettingsPath(), [&](QSettings& settings) {
        settings.setValue(QString::fromUtf8(key), QString::fromUtf8(value));
    });
}

bool LVUserDefaultRemoveValue(const char* key, const char* domain)
{
    if (!key || domain)
        return false;
    return OVWriteSettings(OVApplicationSettingsPath(),
                           [&](QSettings& settings) { settings.remove(QString::fromUtf8(key)); });
}

bool LVUserDefaultUpdate(const char* domain)
{
    if (domain)
        return true;
    QSettings settings;
    settings.sync();
    return settings.status() == QSettings::NoError;
}
