/*
 * Copies, empties and scales a title frame and formats its font for storage.
 */
#include "COVMenuFrame.h"

#include <cstdio>

COVMenuFrame::COVMenuFrame(const COVMenuFrame& other)
    : COVMenuFrame()
{
    *this = other;
    // The assignment above copies all members, the real image included, so it is dropped
    // afterwards.
    m_image = QImage();
}

void COVMenuFrame::Clear()
{
    m_image = QImage();
    m_thumbnail = QImage();
}

void COVMenuFrame::setDescribe(const char* text)
{
    // Null keeps the old caption; an empty string replaces it.
    if (text)
        copyText(m_describe, text);
}

std::string COVMenuFrame::getFontDescribe() const
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s, 0x%x, %d, %d,", m_font.name, m_font.color, static_cast<int>(m_font.size),
                  static_cast<int>(m_font.style));
    return buffer;
}

void COVMenuFrame::SwitchDimentionTo4x3(float fx, float fy)
{
    m_rect.w *= fx;
    m_rect.h *= fy;
    m_pictureRect.x *= fx;
    m_pictureRect.w *= fx;
    m_pictureRect.y *= fy;
    m_pictureRect.h *= fy;
}
