#pragma once
// Pure geometry of the template thumbnail list (ZKImageListView), in the
// list's own lower-left coordinates: the origin is at the bottom left and the
// first row of the vertical grid lies at the top. Nothing here touches a widget.
//
// A is the item cell, B the list's size, clip the visible area it sits in.
#include "WidgettaExport.h"

#include <OVCoreLib/OVGeometry.h>

#include <cstdint>

struct WIDGETTA_EXPORT ZKImageListLayout {
    int scrollKind = 0;       // 1 vertical grid, 0 horizontal row, other values: a row that is neither sized nor hit
    COVSizeEx cell{40, 40};   // A
    COVSizeEx bounds;         // B
    double gapWidth = -1;     // width the columns and the gap come from; negative: B.width
    int64_t count = 0;

    static constexpr double kRowSpace = 20;   // between rows, and above the first
    static constexpr double kSelectInset = 6; // the selection fill grows by this on every side
    static constexpr double kNameHeight = 15;

    // Smallest k >= 0 with (k + 2) A.width >= width, at least 1.
    int64_t columnsPerLine() const;
    int64_t rows(int64_t itemCount) const;
    // trunc(width - columns A.width) div (columns + 1), as a double.
    double gap() const;
    COVRectEx cellRect(int64_t index) const;
    // The size the list takes in a clip area; other kinds keep current.
    COVSizeEx frameFor(const COVSizeEx& clip, const COVSizeEx& current) const;
    // The item whose cell strictly contains p, or -1 (also for other kinds).
    int64_t indexFromPoint(const COVPointEx& p) const;
    // Drop position: -100 before the first item, k after item k, -1 none.
    int64_t indexFromPointForInsert(const COVPointEx& p) const;
    // The picture fitted into the cell size keeping its aspect (drag picture).
    COVSizeEx draggedImageSize(const COVSizeEx& picture) const;
    // The picture fitted and centred in an area.
    static COVRectEx fitImage(const COVSizeEx& picture, const COVRectEx& area);
    // Scroll origin that brings item i's selection fill into a visible
    // rectangle, moving as little as possible; visible unchanged when it shows already.
    COVPointEx originToShow(int64_t index, const COVRectEx& visible) const;
    // Where a drag that started at selection s and is over insert position k
    // puts the item: -1 when it stays where it is.
    static int64_t dropTarget(int64_t s, int64_t k);
};
