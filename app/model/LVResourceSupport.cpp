#include "LVResourceSupport.h"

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

#include <QFile>
#include <QSettings>

#include "OVCoreLib/OVSettingsWrite.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include <sys/random.h>

namespace {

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

} // namespace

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
        const QImage part = LVLoadPictureRegion(path.c_str(), region, stop);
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
