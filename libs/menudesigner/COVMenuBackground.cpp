/*
 * Builds and copies menu backgrounds, drops their pictures and switches their shape.
 */
#include "COVMenuBackground.h"

COVMenuBackground::COVMenuBackground(const COVRectEx& rect)
    : m_rect(rect)
{
}

// Dereferences other, so it must not be null.
COVMenuBackground::COVMenuBackground(const COVMenuBackground* other)
    : COVMenuBackground(*other)
{
}

void COVMenuBackground::Clear()
{
    m_image = QImage();
    m_thumbnail = QImage();
}

void COVMenuBackground::SwitchDimention(bool to4x3, COVRectEx r)
{
    m_rect = r;
    m_aspect = to4x3 ? OV_PIX_ASPECT_4X3 : OV_PIX_ASPECT_16X9;
}
