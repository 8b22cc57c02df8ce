#pragma once
// A plain-colour picture slide. Every colour slide carries the resource ID
// "lv_color_resource_id". The colour picture is 720 x 480 (or the size asked), drawn each time it
// is asked for and never kept: a project of thousands of slides holds none.
#include "CLVPictrueSlide.h"

#include <QColor>
#include <QImage>

class CLVColorSlide : public CLVPictrueSlide {
public:
    CLVColorSlide();
    ~CLVColorSlide() override;

    CLVSlide* clone() const override;

    bool saveToSlideShow(xmlNode* element) const override;
    bool loadFromSlideShow(xmlNode* element) override;

    // An invalid colour clears it.
    void setColor(const QColor& color);
    // Components 0 to 1 (clamped), kept exactly as given for the document.
    void setColorComponents(double red, double green, double blue, double alpha);
    QColor getColor() const;
    bool hasColor() const { return m_hasColor; }
    // The colour over black (alpha scales the components); null image while
    // no colour is set.
    QImage getColorImage() const;
    QImage getColorImage(QSize size) const;

private:
    double m_rgba[4] = {0, 0, 0, 1};
    bool m_hasColor = false;
};
