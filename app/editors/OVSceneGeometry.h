#pragma once
// Layout of the storyboard's slide strip and its cells as pure functions, in
// the lower-left convention (y grows upwards); the views flip once.
#include "OVCoreLib/OVGeometry.h"

#include <QSizeF>
#include <QString>

#include <cstdint>

namespace ovscene {

inline constexpr double kCellWidth = 214;
inline constexpr double kCellHeight = 115;
inline constexpr double kWidthSpace = 20;                   // gap before each cell
inline constexpr double kPitch = kWidthSpace + kCellWidth;  // 234

// n cells and the gap after the last.
inline double stripLength(int64_t n) { return static_cast<double>(n) * kPitch + kWidthSpace; }
// The gap (slot) a drop at x aims at: x / p, plus one past the middle of a pitch.
int64_t insertSlotAt(double x);
// The cell under x.
inline int64_t cellIndexAt(double x) { return static_cast<int64_t>(x / kPitch); }
inline double cellX(int64_t index) { return kWidthSpace + static_cast<double>(index) * kPitch; }
inline double cellY(double stripHeight) { return (stripHeight - kCellHeight - 7) / 2; }
// The insert bar before cell slot, 3 wide and 105 high.
COVRectEx insertBarRect(int64_t slot, double stripHeight);

// Width of the strip and whether the horizontal scroller shows, for n
// cells in a visible width c: the strip fills c while everything fits.
struct StripFit {
    double width;
    bool scroller;
};
StripFit fitStrip(int64_t n, double visibleWidth);

// The cell's parts for a cell of W x H.
struct CellLayout {
    COVRectEx pictureBox, transitionBox, pictureField, transitionField, editButton, deleteButton, background;
};
CellLayout cellLayout(double W = kCellWidth, double H = kCellHeight);
// The picture area inside a box: the frame above the time field, shrunk to 0.9 about its centre.
COVRectEx pictureArea(const COVRectEx& box);
// Where a picture of that size is drawn in area, its aspect kept and centred.
COVRectEx fitPicture(const QSizeF& picture, const COVRectEx& area);

// Music list times: "%02d:%02d:%02d.%03d", negatives as 0.
QString timeString(int64_t ms);

} // namespace ovscene
