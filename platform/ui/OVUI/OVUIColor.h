#pragma once
// Colours of the old platform. A nil colour is an invalid QColor.
#include <QColor>

// Device RGB with components and alpha from 0 to 1.
inline QColor OVDeviceRGB(double r, double g, double b, double a = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// The colour when it is set, otherwise the fallback.
inline QColor OVColorOr(const QColor& colour, const QColor& fallback)
{
    return colour.isValid() ? colour : fallback;
}

// Named colours of the old platform that the views use as defaults.
inline QColor OVBlackColor() { return OVDeviceRGB(0, 0, 0); }
inline QColor OVWhiteColor() { return OVDeviceRGB(1, 1, 1); }
inline QColor OVRedColor() { return OVDeviceRGB(1, 0, 0); }
inline QColor OVGrayColor() { return OVDeviceRGB(0.5, 0.5, 0.5); }
// Light grey of table grid lines; hover and selection of light lists.
inline QColor OVGridColor() { return OVDeviceRGB(0.8, 0.8, 0.8); }
