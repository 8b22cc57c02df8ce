/*
 * Finds picture files by base name or path, decodes them within size limits and converts them to
 * sRGB, and also makes and fills raw RGBA buffers. The named and path loaders first resolve an
 * OVImageSource, then pass its path to readPicture, where the limits, rotation and colour
 * conversion are applied. The buffer functions work as a set: one allocates, one wraps the memory
 * in a QImage for painting, one frees it. Nothing is cached, so each request searches and decodes
 * anew.
 */
#include "OVHandleImage.h"

#include <algorithm>

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/COVResourceLoad.h"
#include "OVCoreLib/OVPictureLimits.h"
#include "OVUI/OVUIGeometry.h"

#include <QColorSpace>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <cstdio>
#include <string>

namespace {

// The old loader wrote to standard error without a line end; the log gets the same text.
void report(const std::string& line)
{
    std::fputs(line.c_str(), stderr);
    // The text goes in as an argument, not as the format, because it can hold a picture name with
    // percent signs.
    COVObject::LogMessage(OV_LOG_ERROR, "%s", line.c_str());
}

} // namespace

QString OVHandleImage::designerResourceFolder()
{
    return QString::fromStdString(OVGetBundleResourceFolder("Pallenor"));
}

QString OVHandleImage::applicationResourceFolder()
{
    // path() drops the last component, so the parent of the designer's folder is the root that the
    // name search walks.
    return QFileInfo(designerResourceFolder()).path();
}

QImage OVHandleImage::loadImage(const char* name)
{
    const OVImageSource source = CreateImageSourceWithImageName(name);
    return source.isNull() ? QImage() : readPicture(source.path);
}

OVImageSource OVHandleImage::CreateImageSourceWithImageName(const char* name)
{
    const QString wanted = QString::fromUtf8(name ? name : "");
    if (!wanted.isEmpty()) {
        // Every lookup walks the tree from the root until the first match, so a missing name costs
        // a full walk. If two folders hold the same base name, the iterator's order decides which
        // one wins, and that order is not sorted.
        QDirIterator it(applicationResourceFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            // Exact, case-sensitive: "Frame01.PNG" is not "png", and the base name
            // is everything before the last dot.
            const QString suffix = info.suffix();
            if ((suffix == QLatin1String("png") || suffix == QLatin1String("jpg"))
                && info.completeBaseName() == wanted)
                return OVImageSource{info.filePath()};
        }
    }
    report(std::string("not find ") + (name ? name : "") + " or type is not \"jpg\",\"png\".");
    return OVImageSource{};
}

OVImageSource OVHandleImage::CreateImageSourceWithPath(const char* path)
{
    // isFile() turns away folders as well as missing paths, so a source that is not null named a
    // regular file at this moment; reading it can still fail later.
    if (!path || !*path || !QFileInfo(QString::fromUtf8(path)).isFile()) {
        report("Image source is NULL.");
        return OVImageSource{};
    }
    return OVImageSource{QString::fromUtf8(path)};
}

QImage OVHandleImage::CreateThumbnailImageWithImageName(const char* name, int)
{
    const OVImageSource source = CreateImageSourceWithImageName(name);
    // The lookup has already logged the missing name, so a failed search leaves two lines in the
    // log.
    if (source.isNull()) {
        report("Image source is NULL.");
        return QImage();
    }
    const QImage image = readPicture(source.path);
    if (image.isNull())
        report("Thumbnail image not created from image source.");
    return image;
}

QImage OVHandleImage::CreateThumbnailImageWithPath(const char* path, int)
{
    const OVImageSource source = CreateImageSourceWithPath(path);
    if (source.isNull()) {
        report("Image source is NULL.");
        return QImage();
    }
    const QImage image = readPicture(source.path);
    if (image.isNull())
        report("Thumbnail image not created from image source.");
    return image;
}

QImage OVHandleImage::readPicture(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The limit is in megabytes: four bytes a pixel, divided down to whole megabytes, with 1 added
    // so that the division's remainder does not refuse a picture just within the bound. It is a
    // static setting of QImageReader and so holds for the whole process.
    reader.setAllocationLimit(static_cast<int>(kOVMaxDecodedPixels * 4 / (1024 * 1024)) + 1);
    // The size comes from the file's header, before any pixels are decoded. A format that cannot
    // tell its size counts as 0 pixels here, which leaves the allocation limit above as the bound.
    const QSize size = reader.size();
    const long long pixels = size.isValid() ? static_cast<long long>(size.width()) * size.height() : 0;
    // Only JPEG scales while decoding: a larger photo is read at a half, a
    // quarter or an eighth, whatever fits the decode bound.
    if (pixels > OVMaxPicturePixelsFor(reader.format() == "jpeg")) {
        COVObject::LogMessage(OV_LOG_ERROR, "Menu picture %s is too large (%dx%d); not loaded.",
                              path.toUtf8().constData(), size.width(), size.height());
        return QImage();
    }
    const int reduction = OVReductionWithinBound(pixels, 1);
    // Both sides are divided alike, and max keeps a thin picture from vanishing: 8000 x 6 at a
    // reduction of 8 becomes 1000 x 1, not 1000 x 0.
    if (reduction > 1)
        reader.setScaledSize(QSize(std::max(1, size.width() / reduction), std::max(1, size.height() / reduction)));
    // A failed read gives a null image, which has no valid colour space, so it skips the
    // conversion and reaches the caller as null.
    QImage image = reader.read();
    // Menus are drawn in sRGB: a picture that declares another space is converted.
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace::SRgb);
    return image;
}

unsigned char* OVHandleImage::CreateRGBABitmapData(unsigned long w, unsigned long h)
{
    return new unsigned char[w * 4 * h];
}

QImage OVHandleImage::CreateRGBABitmapContext(unsigned long w, unsigned long h, void* data)
{
    if (!data || w == 0 || h == 0)
        return QImage();
    return QImage(static_cast<uchar*>(data), static_cast<int>(w), static_cast<int>(h), static_cast<qsizetype>(w * 4),
                  QImage::Format_RGBA8888_Premultiplied);
}

QImage OVHandleImage::CreateRGBABitmapContext(const QImage& image, void* data)
{
    // Only the size is taken from image; its pixels are not copied into data. A null image has
    // width 0 and so yields a null result.
    return CreateRGBABitmapContext(static_cast<unsigned long>(image.width()), static_cast<unsigned long>(image.height()),
                                   data);
}

void OVHandleImage::ReleseRGBABitmapData(void* data)
{
    delete[] static_cast<unsigned char*>(data);
}

unsigned char* OVHandleImage::RequestImagePixelData(const QImage& image, const COVSizeEx& size)
{
    // Fractions are cut off, so 852.9 becomes 852 and a side below 1 becomes 0, which returns null
    // before anything is allocated.
    const auto w = static_cast<unsigned long>(size.w);
    const auto h = static_cast<unsigned long>(size.h);
    if (image.isNull() || w == 0 || h == 0)
        return nullptr;
    unsigned char* data = CreateRGBABitmapData(w, h);
    // target only wraps data, so painting on it fills the buffer that is returned. Keep it the
    // sole QImage on that memory: painting on a shared one detaches it to a copy and leaves data
    // without the picture.
    QImage target = CreateRGBABitmapContext(w, h, data);
    // The new buffer is uninitialised and drawImage blends over what is there, so it must be
    // cleared first.
    target.fill(Qt::transparent);
    QPainter p(&target);
    p.drawImage(QRectF(0, 0, static_cast<double>(w), static_cast<double>(h)), image);
    return data;
}

QImage OVHandleImage::combiningImage(const QImage& base, const COVRectEx& baseRect, const QImage& overlay,
                                     const COVRectEx& overlayRect)
{
    if (base.isNull())
        return QImage();
    QImage result(base.size(), QImage::Format_RGBA8888_Premultiplied);
    result.fill(Qt::transparent);
    QPainter p(&result);
    // The base is painted first so that the overlay lies on top. Both rectangles are flipped with
    // the result's height because QPainter counts y from the top.
    p.drawImage(OVFlipRect(baseRect, result.height()), base);
    if (!overlay.isNull())
        p.drawImage(OVFlipRect(overlayRect, result.height()), overlay);
    p.end();
    return result;
}

QRectF OVHandleImage::FillSourceRect(const QSizeF& pictureSize, const QSizeF& targetSize)
{
    const QRectF whole(QPointF(0, 0), pictureSize);
    if (pictureSize.isEmpty() || targetSize.isEmpty())
        return whole;
    // The larger ratio makes the picture cover the target on both sides. For a 400 x 300 picture
    // and a 160 x 90 target the ratios are 0.4 and 0.3, so scale is 0.4, the part is 400 x 225 and
    // it starts at y 37.5.
    const double scale = std::max(targetSize.width() / pictureSize.width(), targetSize.height() / pictureSize.height());
    const QSizeF part(targetSize.width() / scale, targetSize.height() / scale);
    return QRectF(QPointF((pictureSize.width() - part.width()) / 2, (pictureSize.height() - part.height()) / 2), part);
}
