/*
 * Converts packed RGB to hue in degrees with lightness and saturation from 0 to 1, and back. Alpha
 * is ignored on the way in and set to full on the way out.
 */
#include "OVCoreLib/OVColor.h"

#include <algorithm>
#include <cmath>

namespace {

// A channel climbs from m1 to m2 over the first 60 degrees, holds until 180, falls back by 240 and
// then rests at m1. The hue is wrapped first, since callers shift it by 120 either way.
double hueToChannel(double m1, double m2, double hue)
{
    hue = std::fmod(hue, 360.0);
    if (hue < 0)
        hue += 360.0;
    if (hue < 60.0)
        return m1 + (m2 - m1) * hue / 60.0;
    if (hue < 180.0)
        return m2;
    if (hue < 240.0)
        return m1 + (m2 - m1) * (240.0 - hue) / 60.0;
    return m1;
}

unsigned int toByte(double v)
{
    return static_cast<unsigned int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

} // namespace

extern "C" {

void OVRGBToHLS(unsigned int argb, double* hue, double* lightness, double* saturation)
{
    const double r = ((argb >> 16) & 0xFF) / 255.0;
    const double g = ((argb >> 8) & 0xFF) / 255.0;
    const double b = (argb & 0xFF) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double l = (mx + mn) / 2.0;
    double h = 0.0, s = 0.0;
    const double d = mx - mn;
    // Greys have no spread between channels: hue and saturation stay 0 and the divisions are
    // avoided.
    if (d > 0.0) {
        s = l <= 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
        // 0xFF8000 has red on top: (0.502 - 0) / 1 * 60 is about 30 degrees. With more blue than
        // green, as in 0xFF0080, the result is about -30 and is wrapped to 330.
        if (mx == r)
            h = (g - b) / d;
        else if (mx == g)
            h = 2.0 + (b - r) / d;
        else
            h = 4.0 + (r - g) / d;
        h *= 60.0;
        if (h < 0.0)
            h += 360.0;
    }
    if (hue)
        *hue = h;
    if (lightness)
        *lightness = l;
    if (saturation)
        *saturation = s;
}

void OVHLSToRGB(double hue, double lightness, double saturation, unsigned int* argb)
{
    if (!argb)
        return;
    double r, g, b;
    const double l = std::clamp(lightness, 0.0, 1.0);
    const double s = std::clamp(saturation, 0.0, 1.0);
    if (s == 0.0) {
        r = g = b = l;
    } else {
        // Lightness 0.5 at saturation 1 gives m2 = 1 and m1 = 0, the widest range.
        const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
        const double m1 = 2.0 * l - m2;
        r = hueToChannel(m1, m2, hue + 120.0);
        g = hueToChannel(m1, m2, hue);
        b = hueToChannel(m1, m2, hue - 120.0);
    }
    *argb = 0xFF000000u | (toByte(r) << 16) | (toByte(g) << 8) | toByte(b);
}

} // extern "C"
