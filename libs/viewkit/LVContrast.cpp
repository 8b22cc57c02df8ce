/*
 * Moves a text colour's HSL lightness towards black or white until it reaches a contrast ratio, by
 * bisection between the given lightness and that end. The list form feeds each result into the
 * search on the next background, and the dimmed form mixes the readable colour into its face.
 */
#include "LVContrast.h"

#include <algorithm>
#include <cmath>

QColor readableOn(const QColor& colour, const QColor& background, double minRatio)
{
    if (contrastRatio(colour, background) >= minRatio)
        return colour;
    const QColor hsl = colour.toHsl();
    const float hue = hsl.hslHueF();
    const float sat = hsl.hslSaturationF();
    const float alpha = hsl.alphaF();
    const auto withLightness = [&](float l) { return QColor::fromHslF(hue, sat, l, alpha).toRgb(); };
    // Go the way that can reach the ratio: darker on a light face, lighter on a dark one.
    const bool darker = contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background);
    float near = hsl.lightnessF();
    float far = darker ? 0.0f : 1.0f;
    // Even black or white may miss a high ratio; the end colour is then the best to be had.
    if (contrastRatio(withLightness(far), background) < minRatio)
        return withLightness(far);
    // From here on far meets the ratio and near does not, so far is the answer; 24 halvings leave
    // a gap below 0.0000001.
    for (int i = 0; i < 24; ++i) {
        const float mid = (near + far) / 2;
        if (contrastRatio(withLightness(mid), background) >= minRatio)
            far = mid;
        else
            near = mid;
    }
    return withLightness(far);
}

QColor readableOnAll(const QColor& colour, const std::vector<QColor>& backs, double minRatio)
{
    QColor c = colour;
    for (const QColor& back : backs)
        c = readableOn(c, back, minRatio);
    return c;
}

QColor dimmedOn(const QColor& colour, const QColor& background)
{
    const QColor c = readableOn(colour, background).toRgb();
    const QColor b = background.toRgb();
    // Two parts title to three parts face: 200 on 50 gives (400 + 150) / 5 = 110.
    const auto mix = [](int x, int y) { return (x * 2 + y * 3) / 5; };
    return QColor(mix(c.red(), b.red()), mix(c.green(), b.green()), mix(c.blue(), b.blue()));
}
