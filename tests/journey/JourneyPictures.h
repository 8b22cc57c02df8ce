#pragma once
// Pixel checks of pictures the application shows or writes against what they
// should look like: coarse enough for scaling, colour conversion and video
// compression, fine enough to tell a crop, a turn or another photo apart.
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>

namespace journey {

// A look difference below this is the same picture.
inline constexpr double kSameLook = 24;

// The part of an image that is not black bars: the rows and columns in which
// a few pixels are brighter than black. Empty when all is black.
QRect pictureArea(const QImage& image);
// How far shown is from expected, both stretched over a grid x grid of cells:
// the mean difference (0 to 255) of the cells' average colours, leaving out
// the cells that meet skip (fractions of the picture).
double lookDifference(const QImage& shown, const QImage& expected, const QRectF& skip = QRectF(), int grid = 6);
// The picture file as it stands upright (its orientation tag applied), no
// larger than about maxSide a side.
QImage uprightPicture(const QString& path, int maxSide = 800);

} // namespace journey
