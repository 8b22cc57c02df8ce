/*
 * Pairs a picture with its name; both are fixed at construction, a null name is stored as empty,
 * and a long one is cut to fit the 128-byte field.
 */
#pragma once
// A loaded 4:3 background picture, cached under its background's name.
#include "PallenorExport.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVUtf8.h"

#include <QImage>

class PALLENOR_EXPORT COVMenuImageLoadedRecode : public COVObject {
public:
    COVMenuImageLoadedRecode(const char* name, const QImage& image) : m_image(image)
    {
        OVUtf8CopyToField(m_name, sizeof m_name, name ? name : "");
    }
    QImage getImage() const { return m_image; }
    const char* getImageID() const { return m_name; }

private:
    QImage m_image;
    char m_name[128] = {0};
};
