#include "LVResourceSupport.h"

#include "CLVMusicRcContext.h"
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/COVResourceLoad.h"
#include "OVCoreLib/OVPreferences.h"

#include <QDateTime>
#include <QImageReader>
#include <QSettings>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include <sys/stat.h>

namespace {

// Pictures Qt cannot read (or reads wrongly) go through FFmpeg's image decoders.
QImage loadWithFFmpeg(const char* path)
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
        if (avformat_find_stream_info(fmt, nullptr) < 0)
            break;
        const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index < 0)
            break;
        const AVCodecParameters* par = fmt->streams[index]->codecpar;
        if (static_cast<long long>(par->width) * par->height > kLVMaxPicturePixels || par->width <= 0 || par->height <= 0)
            break;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec || !(ctx = avcodec_alloc_context3(codec)) || avcodec_parameters_to_context(ctx, par) < 0
            || avcodec_open2(ctx, codec, nullptr) < 0)
            break;
        bool got = false;
        while (!got && av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == index && avcodec_send_packet(ctx, pkt) >= 0)
                got = avcodec_receive_frame(ctx, frame) >= 0;
            av_packet_unref(pkt);
        }
        if (!got && avcodec_send_packet(ctx, nullptr) >= 0)
            got = avcodec_receive_frame(ctx, frame) >= 0;
        if (!got || frame->width <= 0 || frame->height <= 0)
            break;
        QImage img(frame->width, frame->height, QImage::Format_RGBA8888);
        if (img.isNull())
            break;
        SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                         frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!sws)
            break;
        uint8_t* dst[4] = {img.bits(), nullptr, nullptr, nullptr};
        int dstStride[4] = {static_cast<int>(img.bytesPerLine()), 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        sws_freeContext(sws);
        result = img;
    } while (false);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return result;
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

std::mutex g_idMutex;
unsigned long long g_lastStamp = 0;
int g_lastSequence = -1;
char g_lastID[64];

// Files that could not be decoded, with the size and time they had: the
// next-slide worker and the pull then decode (and log) such a file once,
// until it changes.
struct FileIdentity {
    long long size = -1;
    long long mtimeNs = -1;
    bool operator==(const FileIdentity& o) const { return size == o.size && mtimeNs == o.mtimeNs; }
};
QImage decodePicture(const char* path, int maxSide);

std::mutex g_failedMutex;
std::unordered_map<std::string, FileIdentity>* g_failed = new std::unordered_map<std::string, FileIdentity>;

FileIdentity identityOf(const char* path)
{
    struct stat st;
    if (::stat(path, &st) != 0)
        return {};
    return {static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

bool knownUndecodable(const char* path, const FileIdentity& id)
{
    std::lock_guard<std::mutex> lock(g_failedMutex);
    auto it = g_failed->find(path);
    return it != g_failed->end() && it->second == id;
}

void rememberDecode(const char* path, const FileIdentity& id, bool failed)
{
    std::lock_guard<std::mutex> lock(g_failedMutex);
    if (failed && id.size >= 0)
        (*g_failed)[path] = id;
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
    return LVLoadCGImageFitting(path, 0);
}

QImage LVLoadCGImageFitting(const char* path, int maxSide)
{
    if (!path || !*path)
        return QImage();
    const FileIdentity identity = identityOf(path);
    if (identity.size >= 0 && knownUndecodable(path, identity))
        return QImage();
    QImage img = decodePicture(path, maxSide);
    if (identity.size >= 0)
        rememberDecode(path, identity, img.isNull());
    return img;
}

namespace {

QImage decodePicture(const char* path, int maxSide)
{
    QImageReader reader(QString::fromUtf8(path));
    reader.setAutoTransform(true);
    reader.setAllocationLimit(static_cast<int>(kLVMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    const QSize size = reader.size();
    if (size.isValid() && static_cast<long long>(size.width()) * size.height() > kLVMaxPicturePixels) {
        COVObject::LogMessage(1, "ZOR: picture %s is too large (%dx%d); not loaded.", path, size.width(), size.height());
        return QImage();
    }
    if (maxSide > 0 && size.isValid() && (size.width() > maxSide || size.height() > maxSide)) {
        // Orientation is applied after scaling, so fit the stored size.
        reader.setScaledSize(LVFittingSize(size, maxSide));
    }
    QImage img = reader.read();
    if (img.isNull()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            COVObject::LogMessage(1, "ZOR: picture file %s is missing.", path);
            return QImage();
        }
        img = loadWithFFmpeg(path);
        if (!img.isNull() && maxSide > 0 && (img.width() > maxSide || img.height() > maxSide))
            img = img.scaled(LVFittingSize(img.size(), maxSide), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (img.isNull())
            COVObject::LogMessage(1, "ZOR: picture file %s cannot be read (%s).", path,
                                  reader.errorString().toUtf8().constData());
    }
    return img;
}

} // namespace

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
    return dir + "/" + storedPath;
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
    std::lock_guard<std::mutex> lock(g_idMutex);
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    unsigned long long stamp = 0;
    stamp = static_cast<unsigned long long>(d.year()) * 10000000000ULL + d.month() * 100000000ULL
        + d.day() * 1000000ULL + t.hour() * 10000ULL + t.minute() * 100ULL + t.second();
    int sequence = 0;
    // The same second, or a clock that stepped back: continue after the last
    // ID; past 9999 borrow the next second, so IDs keep growing.
    if (g_lastSequence >= 0 && stamp <= g_lastStamp) {
        stamp = g_lastStamp;
        sequence = g_lastSequence + 1;
        if (sequence > 9999) {
            ++stamp;
            sequence = 0;
        }
    }
    g_lastStamp = stamp;
    g_lastSequence = sequence;
    std::snprintf(g_lastID, sizeof g_lastID, "%014llu%04d", stamp, sequence);
    return g_lastID;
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
    QSettings settings;
    settings.setValue(QString::fromUtf8(key), QString::fromUtf8(value));
    return true;
}

bool LVUserDefaultRemoveValue(const char* key, const char* domain)
{
    if (!key || domain)
        return false;
    QSettings settings;
    settings.remove(QString::fromUtf8(key));
    return true;
}

bool LVUserDefaultUpdate(const char* domain)
{
    if (domain)
        return true;
    QSettings settings;
    settings.sync();
    return settings.status() == QSettings::NoError;
}
