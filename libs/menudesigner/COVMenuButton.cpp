/*
 * Copies, empties and scales a button; the copy constructor names its members one by one and
 * leaves out m_image, so a copied button starts without one.
 */
#include "COVMenuButton.h"

#include <cstring>

COVMenuButton::COVMenuButton(const COVMenuButton& other)
    : COVMenuItem(other)
    , m_thumbnail(other.m_thumbnail)
    , m_type(other.m_type)
    , m_category(other.m_category)
    , m_rect(other.m_rect)
    , m_visible(other.m_visible)
{
    std::memcpy(m_imageID, other.m_imageID, sizeof m_imageID);
}

void COVMenuButton::Clear()
{
    m_image = QImage();
    m_thumbnail = QImage();
}

void COVMenuButton::SwitchDimentionTo4x3(float f)
{
    m_rect.w *= f;
    m_rect.h *= f;
}
