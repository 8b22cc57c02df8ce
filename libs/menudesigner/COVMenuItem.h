#pragma once
// Base of the menu elements (background, navigation button, title frame) and
// of menu pages. Rectangles are designer coordinates, origin at the lower left.
//
// Pictures are QImage values. The thumbnail is the element's picture at the
// file's full size, drawn everywhere; the real image is filled only by pages
// (their rendered picture). Copies share pictures (same cacheKey), and the
// library elements own them: Clear empties both slots, ReleaseRealImage the
// real one.
#include "PallenorExport.h"

#include "OVCoreLib/COVFont.h"
#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVGeometry.h"

#include <QImage>

#include <string>

class PALLENOR_EXPORT COVMenuItem : public COVObject {
public:
    ~COVMenuItem() override = default;

    virtual void setImageID(const char* id) = 0;
    virtual const char* getImageID() const = 0;
    virtual QImage getImage() = 0;
    virtual void setImage(const QImage& image) = 0;
    virtual QImage getThumbnail() const = 0;
    virtual void setThumbnail(const QImage& image) = 0;
    virtual void setCategory(unsigned char) {}
    virtual unsigned char getCategory() { return 0; }
    virtual void Clear() = 0;
    virtual void ReleaseRealImage() = 0;
    // Horizontal and vertical centre of r (callers pass the element's own rectangle).
    virtual long double positionX(COVRectEx r) { return r.x + r.w / 2; }
    virtual void setPositionX(long double) {}
    virtual long double positionY(COVRectEx r) { return r.y + r.h / 2; }
    virtual void setPositionY(long double) {}

    // An application picture by base name (OVHandleImage::loadImage).
    static QImage loadImage(const char* name);

protected:
    // Copies text into a 128-byte field, cut at 127 bytes on a character boundary.
    static void copyText(char (&field)[128], const char* text);
};
