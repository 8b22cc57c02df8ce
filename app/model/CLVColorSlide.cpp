#include "CLVColorSlide.h"

#include "ModelXml.h"

#include <algorithm>

CLVColorSlide::CLVColorSlide()
{
    m_type = LV_RESOURCE_COLOR;
    setID(LV_COLOR_RESOURCE_ID);
}

CLVColorSlide::~CLVColorSlide() = default;

void CLVColorSlide::setColor(const QColor& color)
{
    if (!color.isValid()) {
        m_hasColor = false;
        m_picture = QImage();
        return;
    }
    const QColor c = color.toRgb();
    setColorComponents(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

void CLVColorSlide::setColorComponents(double red, double green, double blue, double alpha)
{
    m_rgba[0] = std::clamp(red, 0.0, 1.0);
    m_rgba[1] = std::clamp(green, 0.0, 1.0);
    m_rgba[2] = std::clamp(blue, 0.0, 1.0);
    m_rgba[3] = std::clamp(alpha, 0.0, 1.0);
    m_hasColor = true;
    drawColorImage();
}

QColor CLVColorSlide::getColor() const
{
    if (!m_hasColor)
        return QColor();
    QColor c;
    c.setRgbF(float(m_rgba[0]), float(m_rgba[1]), float(m_rgba[2]), float(m_rgba[3]));
    return c;
}

QImage CLVColorSlide::getColorImage()
{
    if (m_picture.isNull())
        drawColorImage();
    return m_picture;
}

void CLVColorSlide::drawColorImage()
{
    m_picture = QImage();
    if (!m_hasColor)
        return;
    QImage img(720, 480, QImage::Format_RGBX8888);
    // The fourth byte is ignored: the components fill red, green and blue.
    img.fill(QColor(qRound(m_rgba[0] * 255), qRound(m_rgba[1] * 255), qRound(m_rgba[2] * 255)));
    m_picture = img;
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
    auto comp = [element](const char* name) {
        return std::clamp(lvxml::toDouble(lvxml::text(element, name)), 0.0, 1.0);
    };
    setColorComponents(comp("lv_color_r_lab"), comp("lv_color_g_lab"), comp("lv_color_b_lab"), comp("lv_color_a_lab"));
    return true;
}
