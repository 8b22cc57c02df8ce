/*
 * Holds a button's rectangle, kind, visibility and two picture slots, mostly as plain stored
 * values. The centre setters compute x and y from the current size, so the size has to be set
 * before the centre.
 */
#pragma once
// A navigation button of a menu page (previous, play, next).
#include "COVMenuItem.h"

class PALLENOR_EXPORT COVMenuButton : public COVMenuItem {
public:
    COVMenuButton() = default;
    // A copy shares the thumbnail and has no real image.
    COVMenuButton(const COVMenuButton& other);
    // Unlike the copy constructor, assignment takes over m_image as well, so both buttons then
    // share the real image.
    COVMenuButton& operator=(const COVMenuButton& other) = default;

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
    // v is the wanted centre, not the left edge: with a width of 40, v = 100 stores x = 80. A
    // later change of width moves the centre, because only x is kept.
    void setPositionX(long double v) override { m_rect.x = static_cast<double>(v - m_rect.w / 2); }
    void setPositionY(long double v) override { m_rect.y = static_cast<double>(v - m_rect.h / 2); }

    void setButtonRect(const COVRectEx& r) { m_rect = r; }
    COVRectEx getButtonRect() const { return m_rect; }
    void setButtonType(OVMenuButtonType t) { m_type = t; }
    OVMenuButtonType getButtonType() const { return m_type; }
    void setIsVisible(bool v) { m_visible = v; }
    bool IsVisible() const { return m_visible; }
    // Scales width and height by f; x and y stay.
    void SwitchDimentionTo4x3(float f);

private:
    char m_imageID[128] = {0};
    QImage m_image;
    QImage m_thumbnail;
    OVMenuButtonType m_type = OV_MENU_BUTTON_NONE;
    unsigned char m_category = 0;
    COVRectEx m_rect;
    bool m_visible = true;
};
