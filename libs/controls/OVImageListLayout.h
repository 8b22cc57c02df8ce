#pragma once
// Pure geometry of the thumbnail grid (OVImageListView), in the grid's own
// lower-left coordinates: the origin is at the bottom left of the document
// and y grows upward, so the first row lies at the top (largest y).
//
// The view copies its settings into a layout, sets the visible size (content)
// and the document size (bounds) and asks. Nothing here touches a widget.
//
// Terms: W x H is an item box, n the items per unit (a unit is a row for
// list type 1, a column otherwise), px/py the pitches (box plus gap).
#include "WidgettaExport.h"

#include <OVCoreLib/OVGeometry.h>

#include <cstdint>
#include <optional>
#include <vector>

struct WIDGETTA_EXPORT OVImageListLayout {
    int type = 1;                      // 1 rows scrolling vertically; other values columns scrolling sideways
    bool hasTitle = true;
    COVSizeEx showImageSize{150, 120}; // picture box
    double itemVerticalSpace = 8;      // gy
    double itemHorizontalSpace = 5;    // gx
    double borderVerticalSpace = 20;   // my
    double borderHorizontalSpace = 10; // mx
    double itemBorderSpace = 6;        // b
    double itemStringHeight = 0;       // t, used while titles are shown

    COVSizeEx content; // V: the visible area
    COVSizeEx bounds;  // D: the whole document
    int64_t count = 0;

    double titleHeight() const { return hasTitle ? itemStringHeight : 0; }
    COVSizeEx itemSize() const; // W = iw + 2b, H = ih + 2b + t
    double pitchX() const { return itemSize().w + itemHorizontalSpace; }
    double pitchY() const { return itemSize().h + itemVerticalSpace; }

    int64_t oneUnitItemCount() const;           // n, at least 1
    int64_t unitCount(int64_t itemCount) const; // itemCount / n rounded up
    // The document size the items need (0 along the unit axis without units).
    COVSizeEx neededSize() const;

    // Frame of the document inside a scroll view whose content area is full
    // without scrollers; a scroller takes barThickness. The document is never
    // smaller than the content area it finally gets.
    struct Frame {
        COVSizeEx size;
        COVSizeEx content;
        bool horizontalScroller = false;
        bool verticalScroller = false;
    };
    Frame resolveFrame(COVSizeEx fullContent, double barThickness) const;

    // Bottom-left corner of item i's box; (0, 0) for a negative index.
    COVPointEx itemPoint(int64_t index) const;
    COVRectEx itemRect(int64_t index) const;
    // The item whose box holds the point, edges included, or -1.
    int64_t indexAtPoint(COVPointEx p) const;
    // (x + b, y + b, W - 2b, title height); zero while titles are hidden.
    COVRectEx titleEditRect(int64_t index) const;
    int64_t indexForClickTitle(COVPointEx p) const;
    // (x + b, y + H - ih - b, iw, ih): the picture box at the top of the item.
    COVRectEx pictureBox(int64_t index) const;
    COVSizeEx zoomImageSize(COVSizeEx picture) const;
    // The fitted picture as the drag picture uses it: a wide one at the bottom of the box.
    COVRectEx zoomImageRect(COVSizeEx picture, int64_t index) const;
    // As drawn: wide pictures at the top (mode 0), centred (1) or at the bottom (others).
    std::optional<COVRectEx> drawnImageRect(COVSizeEx picture, int64_t index, int mode) const;
    double standLength() const;

    // Units and positions meeting a rectangle (the visible one, or a band),
    // clamped to the units and positions that exist.
    struct Range {
        int64_t firstUnit = 0, lastUnit = -1, firstPos = 0, lastPos = -1;
    };
    Range rangeInRect(const COVRectEx& r) const;
    // Items whose boxes meet the band with a non-zero width, ascending.
    std::vector<int64_t> itemsInBand(const COVRectEx& band) const;

    // Index before which a drop at p goes, 0..count; -1 when p lies outside
    // the visible rectangle.
    int64_t insertIndexAtPoint(COVPointEx p, const COVRectEx& visible, bool hasDataSource = true) const;
    // 1 vertical line (between neighbours of a row), 0 horizontal.
    int insertLineType() const;
    // The insert line drawn by item i for an insertion index, or none.
    std::optional<COVRectEx> insertLineRect(int64_t index, int64_t insertIndex, double lineWidth) const;

    // Selection step of an arrow key (old function-key characters); 0 for other keys.
    int64_t directionStep(char32_t key) const;

    // 0 item wholly visible, -1 further along the list, 1 before.
    int itemIsShow(int64_t index, const COVRectEx& visible) const;
    // Scroll origin (from the smallest one) that shows item i: type 2 at the
    // far edge, type 1 at the near edge; offsets clamped to the scroll range,
    // negative ones dropped.
    COVPointEx showItemOrigin(int64_t index, int showType) const;
    // Band from anchor to point.
    static COVRectEx bandRect(COVPointEx anchor, COVPointEx p);
};
