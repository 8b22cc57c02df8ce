/*
 * Keeps the background of a menu page: a full picture and a thumbnail, with the id, category,
 * rectangle, aspect and norm that go with them. The accessors only store and return values;
 * changing one leaves the others as they are. The full picture can be dropped by itself to save
 * memory while the thumbnail stays usable, or both can be cleared together, and neither step
 * touches the other settings.
 */
#pragma once
// The background picture of a menu page. A copy shares both pictures.
#include "COVMenuItem.h"

class PALLENOR_EXPORT COVMenuBackground : public COVMenuItem {
public:
    explicit COVMenuBackground(const COVRectEx& rect = COVRectEx());
    COVMenuBackground(const COVMenuBackground& other) = default;
    explicit COVMenuBackground(const COVMenuBackground* other);
    COVMenuBackground& operator=(const COVMenuBackground& other) = default;

    void setImageID(const char* id) override { copyText(m_imageID, id); }
    const char* getImageID() const override { return m_imageID; }
    QImage getImage() override { return m_image; }
    void setImage(const QImage& image) override { m_image = image; }
    QImage getThumbnail() const override { return m_thumbnail; }
    void setThumbnail(const QImage& image) override { m_thumbnail = image; }
    void setCategory(unsigned char c) override { m_category = c; }
    unsigned char getCategory() override { return m_category; }
    void Clear() override;
    void ReleaseRealImage() override { m_image = QImage(); }

    void setBackgroundRect(const COVRectEx& r) { m_rect = r; }
    COVRectEx getBackgroundRect() const { return m_rect; }
    bool BgHasDoubleTypes() const { return m_hasDoubleTypes; }
    void setBgHasDoubleTypes(bool b) { m_hasDoubleTypes = b; }
    void setPixAspect(OVPixAspect a) { m_aspect = a; }
    OVPixAspect getPixAspect() const { return m_aspect; }
    void setNorm(OVNorm n) { m_norm = n; }
    OVNorm getNorm() const { return m_norm; }
    // Sets the rectangle and the aspect in one call, so the two stay matched; the pictures are not
    // rescaled.
    void SwitchDimention(bool to4x3, COVRectEx r);

private:
    char m_imageID[128] = {0};
    QImage m_image;
    COVRectEx m_rect;
    QImage m_thumbnail;
    unsigned char m_category = 0;
    bool m_hasDoubleTypes = false;
    OVPixAspect m_aspect = OV_PIX_ASPECT_16X9;
    OVNorm m_norm = OV_NORM_NTSC;
};
