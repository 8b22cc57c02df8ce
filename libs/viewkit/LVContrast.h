#pragma once
// Text legibility rules: the contrast ratio of two colours as WCAG defines
// it, and a colour's lightness moved (its hue kept) until it reads on a
// background. Pure, so they are tested directly.
#include "OVUI/OVContrast.h"

#include <QColor>

#include <vector>

// Text drawn small inside items (list rows, cells, digits, names under
// thumbnails, clips) has strokes thinner than a pixel: anti-aliased, hardly a
// pixel of it reaches its colour. Its colour is chosen at this ratio, so that
// what the window shows still reads at 4.5:1.
constexpr double kItemTextContrast = 5.5;

// The colour itself when it already reaches `minRatio` on `background`;
// otherwise the same hue and saturation with the lightness moved away from the
// background just far enough (to black or white at most).
QColor readableOn(const QColor& colour, const QColor& background, double minRatio = 4.5);

// The colour moved (hue kept) until it reads on every one of backs (the ends
// of a gradient, the looks of one face).
QColor readableOnAll(const QColor& colour, const std::vector<QColor>& backs, double minRatio = 4.5);

// A disabled title: the readable colour mixed into the face, so it reads as dimmed.
QColor dimmedOn(const QColor& colour, const QColor& background);
