#pragma once
// A title frame of a menu page: the picture and caption of one disc title.
#include "COVMenuItem.h"

class PALLENOR_EXPORT COVMenuFrame : public COVMenuItem {
public:
    COVMenuFrame() = default;
    // A copy shares the thumbnail and has no real image.
    COVMenuFrame(const COVMenuFrame& other);
    COVMenuFrame& operator=(const COVMenuFrame& other) = default;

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
    void setPositionX(long double v) override { m_rect.x = static_cast<double>(v - m_rect.w / 2); }
    void setPositionY(long double v) override { m_rect.y = static_cast<double>(v - m_rect.h / 2); }

    // Place in the page's z order.
    void setSerialNumber(int n) { m_serial = n; }
    int getSerialNumber() const { return m_serial; }
    void SerialNumberReduce() { --m_serial; }
    void setFrameRect(const COVRectEx& r) { m_rect = r; }
    COVRectEx getFrameRect() const { return m_rect; }
    // True while the caption is the template's default text.
    bool IsDefaultFrame() const { return m_defaultFrame; }
    void setIsDefaultFrame(bool b) { m_defaultFrame = b; }
    bool IsVisiable() const { return m_visible; }
    void setVisiable(bool b) { m_visible = b; }
    // Disc title whose picture the frame shows, -1 for none.
    void setChapterThumbnailIndex(signed char i) { m_titleIndex = i; }
    signed char getChapterThnumbnailIndex() const { return m_titleIndex; }
    void ChapterThumbnailIncrease() { ++m_titleIndex; }
    void ChapterThumbnailDescrease() { --m_titleIndex; }
    // Where the title's picture goes, relative to the frame.
    void setThumbnailRect(const COVRectEx& r) { m_pictureRect = r; }
    COVRectEx getThumbnialRect() const { return m_pictureRect; }
    void setFont(const COVFont& f) { m_font = f; }
    COVFont getFont() const { return m_font; }
    // Caption rectangle, relative to the frame.
    void setFontRect(const COVRectEx& r) { m_fontRect = r; }
    COVRectEx getFontRect() const { return m_fontRect; }
    const char* getDescribe() const { return m_describe; }
    // Null is ignored; at most 127 bytes, cut on a character boundary.
    void setDescribe(const char* text);
    // "family, 0xcolour, size, style," as the menu document stores it.
    std::string getFontDescribe() const;
    // Frame width by fx and height by fy; the picture rectangle's x and width by
    // fx, y and height by fy. The caption rectangle stays.
    void SwitchDimentionTo4x3(float fx, float fy);

private:
    char m_imageID[128] = {0};
    QImage m_image;
    QImage m_thumbnail;
    int m_serial = -1;
    unsigned char m_category = 255;
    COVRectEx m_rect;
    bool m_defaultFrame = true;
    bool m_visible = true;
    signed char m_titleIndex = -1;
    COVRectEx m_pictureRect;
    COVFont m_font;
    COVRectEx m_fontRect;
    char m_describe[128] = "add text";
};
