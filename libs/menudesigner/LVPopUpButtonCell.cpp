/*
 * Draws a pop-up button from three named pictures fetched in awakeFromNib: the base class paints
 * it while it is not down, and the down state paints the back picture with a single arrow.
 */
#include "LVPopUpButtonCell.h"

#include "LVNamedImage.h"

void LVPopUpButtonCell::awakeFromNib()
{
    m_backImage = LVNamedImage(QStringLiteral("pic_burn_pop_back"));
    m_upImage = LVNamedImage(QStringLiteral("pic_burn_pop_up"));
    m_downImage = LVNamedImage(QStringLiteral("pic_burn_pop_down"));
    m_titColor = QColor(200, 200, 200);
}

void LVPopUpButtonCell::setBackImage(const QImage& image)
{
    // copy() duplicates the pixels, so the caller may change or free its own buffer afterwards.
    if (!image.isNull())
        m_backImage = image.copy();
}

void LVPopUpButtonCell::setDownImage(const QImage& image)
{
    if (!image.isNull())
        m_downImage = image.copy();
}

bool LVPopUpButtonCell::drawInteriorWithFrame(QPainter* painter, const COVRectEx& frame, double viewHeight)
{
    if (!m_isDown)
        return OVPopUpSkin::drawInteriorWithFrame(painter, frame, viewHeight);
    if (!hasSkin())
        return false;
    drawImage(painter, m_backImage, frame, viewHeight);
    // The arrow box ends 10 units from the right edge: with a frame at x 0, 200 wide, and a down
    // picture 12 wide, w is 14 and x is 176.
    const double w = m_downImage.width() + 2;
    const double h = m_downImage.height() + 2;
    drawImage(painter, m_upImage, COVRectEx(frame.x + frame.w - w - 10, frame.y + (frame.h - h) / 2, w, h), viewHeight);
    return true;
}
