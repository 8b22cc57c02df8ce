#pragma once
// The designer's picture loader and bitmap maker; no state, static members only.
//
// "The application's resources" is the whole resource tree beside the program
// (every deliverable's folder); the designer's own pictures live in its
// Pallenor folder within it. $ZIDORAZI_RESOURCES moves both.
// Pictures come at the file's full size, upright (EXIF orientation applied),
// and never larger than the picture limit of the core library, checked before
// decoding. Failures return a null image (or an empty source) and write a line
// to standard error and the log. Safe on any thread.
#include "PallenorExport.h"

#include "OVCoreLib/OVGeometry.h"

#include <QImage>
#include <QRectF>
#include <QString>

// A picture file found but not read yet; empty when nothing was found.
struct OVImageSource {
    QString path;
    bool isNull() const { return path.isEmpty(); }
};

class PALLENOR_EXPORT OVHandleImage {
public:
    // Root of the application's resources and the designer's own folder.
    static QString applicationResourceFolder();
    static QString designerResourceFolder();

    // An application picture by base name (a png or jpg file anywhere in the
    // resources), or a null image.
    static QImage loadImage(const char* name);
    // The first file, in directory-walk order over the resources and their
    // subfolders, whose extension is exactly "png" or "jpg" and whose base name
    // is exactly name.
    static OVImageSource CreateImageSourceWithImageName(const char* name);
    static OVImageSource CreateImageSourceWithPath(const char* path);
    // The picture at full size: maxPixelSize is accepted and ignored, since the
    // full-size page rendering draws these pictures at the DVD size.
    static QImage CreateThumbnailImageWithImageName(const char* name, int maxPixelSize);
    static QImage CreateThumbnailImageWithPath(const char* path, int maxPixelSize);

    // w x 4 x h bytes, uninitialised; free with ReleseRGBABitmapData.
    static unsigned char* CreateRGBABitmapData(unsigned long w, unsigned long h);
    // A premultiplied RGBA image over data (w x h pixels, w x 4 bytes a row);
    // the buffer stays the caller's and must outlive the image.
    static QImage CreateRGBABitmapContext(unsigned long w, unsigned long h, void* data);
    static QImage CreateRGBABitmapContext(const QImage& image, void* data);
    // Null is allowed.
    static void ReleseRGBABitmapData(void* data);

    // The image drawn into a new buffer of size w x h (the caller frees it).
    static unsigned char* RequestImagePixelData(const QImage& image, const COVSizeEx& size);
    // base drawn into baseRect and overlay into overlayRect of a picture of the
    // base's size; rectangles with the origin at the lower left.
    static QImage combiningImage(const QImage& base, const COVRectEx& baseRect, const QImage& overlay,
                                 const COVRectEx& overlayRect);

    // Reads a picture file upright, within the picture limits: at full size,
    // or a JPEG above the decode bound at the first half, quarter or eighth
    // within it.
    static QImage readPicture(const QString& path);

    // The centred part of a picture of pictureSize with the shape of
    // targetSize: drawn into the target, the picture fills it without being
    // stretched, cut evenly on the two longer sides. The whole picture when
    // either size is empty.
    static QRectF FillSourceRect(const QSizeF& pictureSize, const QSizeF& targetSize);
};
