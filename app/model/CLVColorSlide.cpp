/*
 * Keeps a slide's colour as four components from 0 to 1 with a flag that says whether one is set,
 * and paints the picture from them on request. setColor() and loadFromSlideShow() both end in
 * setColorComponents(), which does the clamping and raises the flag. Saving and loading let the
 * base class go first and give up if it fails.
 */
#include "CLVColorSlide.h"

#include "ModelXml.h"

#include <algorithm>
#include <cmath>

CLVColorSlide::CLVColorSlide()
{
    m_type = LV_RESOURCE_COLOR;
    setID(LV_COLOR_RESOURCE_ID);
}

CLVColorSlide::~CLVColorSlide() = default;

// The caller owns the copy. A new colour field must be copied here too, as copyPictureTo() is only
// given the picture part.
CLVSlide* CLVColorSlide::clone() const
{
    auto* copy = new CLVColorSlide;
    copyPictureTo(*copy);
    std::copy(std::begin(m_rgba), std::end(m_rgba), std::begin(copy->m_rgba));
    copy->m_hasColor = m_hasColor;
    return copy;
}

void CLVColorSlide::setColor(const QColor& color)
{
    if (!color.isValid()) {
        // Only the flag drops; the old components stay in m_rgba, so readers must check the flag
        // first.
        m_hasColor = false;
        return;
    }
    const QColor c = color.toRgb();
    setColorComponents(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

void CLVColorSlide::setColorComponents(double red, double green, double blue, double alpha)
{
    // Infinite components clamp like any other; a NaN is no amount at all.
    auto unit = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    m_rgba[0] = unit(red);
    m_rgba[1] = unit(green);
    m_rgba[2] = unit(blue);
    m_rgba[3] = unit(alpha);
    m_hasColor = true;
}

QColor CLVColorSlide::getColor() const
{
    if (!m_hasColor)
        return QColor();
    QColor c;
    c.setRgbF(float(m_rgba[0]), float(m_rgba[1]), float(m_rgba[2]), float(m_rgba[3]));
    return c;
}

QImage CLVColorSlide::getColorImage() const
{
    return getColorImage(QSize(720, 480));
}

QImage CLVColorSlide::getColorImage(QSize size) const
{
    // isEmpty() also catches a zero or negative side.
    if (!m_hasColor || size.isEmpty())
        return QImage();
    QImage img(size, QImage::Format_RGBX8888);
    // Frames are opaque: a translucent colour is drawn as it looks over black.
    const double a = m_rgba[3];
    // White at alpha 0.5 gives 127.5 per channel, rounded to 128.
    img.fill(QColor(qRound(m_rgba[0] * a * 255), qRound(m_rgba[1] * a * 255), qRound(m_rgba[2] * a * 255)));
    return img;
}

bool CLVColorSlide::saveToSlideShow(xmlNode* element) const
{
    if (!CLVPictrueSlide::saveToSlideShow(element))
        return false;
    lvxml::set(element, "lv_color_r_lab", lvxml::fromDouble(m_rgba[0]));
    lvxml::set(element, "lv_color_g_lab", lvxml::fromDouble(m_rgba[1]));
    lvxml::set(element, "lv_color_b_lab", lvxml::fromDouble(m_rgba[2]));
    lvxml::set(element, "lv_color_a_lab", lvxml::fromDouble(m_rgba[3]));
    return true;
}

bool CLVColorSlide::loadFromSlideShow(xmlNode* element)
{
    if (!CLVPictrueSlide::loadFromSlideShow(element))
        return false;
    auto comp = [element](const char* name) { return lvxml::toDouble(lvxml::text(element, name)); };
    setColorComponents(comp("lv_color_r_lab"), comp("lv_color_g_lab"), comp("lv_color_b_lab"), comp("lv_color_a_lab"));
    return true;
}
