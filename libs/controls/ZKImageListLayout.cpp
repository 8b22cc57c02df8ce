/*
 * Turns an item count, a cell size and a list size into cell rectangles, and points back into item
 * or insert positions, for a grid or a single row. Placing rests on columnsPerLine and gap, from
 * which cellRect puts down each cell; hit tests and scroll targets build on that. No call changes
 * the struct, so an answer holds only for the fields as they stand.
 */
#include "ZKImageListLayout.h"

#include <algorithm>
#include <cmath>

int64_t ZKImageListLayout::columnsPerLine() const
{
    // A width of 200 with cells of 40 gives ceil(5 - 2) = 3 columns; at most two cells' width is
    // left over for the gaps.
    const double width = gapWidth >= 0 ? gapWidth : bounds.w;
    if (!(cell.w > 0))
        return 1;
    // The smallest k with (k + 2) A.width >= width, found without a loop.
    const double k = std::ceil(width / cell.w - 2);
    return std::max<int64_t>(1, k > 0 ? int64_t(k) : 0);
}

int64_t ZKImageListLayout::rows(int64_t itemCount) const
{
    if (itemCount <= 0)
        return 0;
    const int64_t c = columnsPerLine();
    return (itemCount + c - 1) / c;
}

double ZKImageListLayout::gap() const
{
    const double width = gapWidth >= 0 ? gapWidth : bounds.w;
    const int64_t c = columnsPerLine();
    // 80 spare with 3 columns gives 80 / 4 = 20, a gap on both sides of each cell. Whole-number
    // division drops the remainder, and a cell wider than the list can give a negative gap.
    const int64_t spare = int64_t(std::trunc(width - double(c) * cell.w));
    return double(spare / (c + 1));
}

COVRectEx ZKImageListLayout::cellRect(int64_t index) const
{
    const double g = gap();
    if (scrollKind == 1) {
        const int64_t c = columnsPerLine();
        return COVRectEx(double(index % c) * (cell.w + g) + g,
                         bounds.h - double(index / c + 1) * (cell.h + kRowSpace), cell.w, cell.h);
    }
    return COVRectEx(double(index) * (cell.w + g) + g, (bounds.h - cell.h) / 2, cell.w, cell.h);
}

COVSizeEx ZKImageListLayout::frameFor(const COVSizeEx& clip, const COVSizeEx& current) const
{
    if (scrollKind == 1) {
        // The added row space leaves 20 free below the last row: 3 rows of 40 need 3 * 60 + 20 =
        // 200.
        const double needed = double(rows(count)) * (cell.h + kRowSpace) + kRowSpace;
        return needed >= clip.h ? COVSizeEx(clip.w, needed) : clip;
    }
    if (scrollKind == 0) {
        const double g = gap();
        const double needed = double(count) * (cell.w + g) + g;
        return needed >= clip.w ? COVSizeEx(needed, clip.h) : clip;
    }
    return current;
}

int64_t ZKImageListLayout::indexFromPoint(const COVPointEx& p) const
{
    if (count <= 0 || (scrollKind != 0 && scrollKind != 1))
        return -1;
    for (int64_t i = 0; i < count; ++i) {
        const COVRectEx r = cellRect(i);
        if (p.x > r.x && p.y > r.y && p.x < r.x + r.w && p.y < r.y + r.h)
            return i;
    }
    return -1;
}

int64_t ZKImageListLayout::indexFromPointForInsert(const COVPointEx& p) const
{
    if (count <= 0 || (scrollKind != 0 && scrollKind != 1))
        return -1;
    for (int64_t i = 0; i < count; ++i) {
        const COVRectEx r = cellRect(i);
        // For a first cell from y 240 to 280, a point at 270 answers -100 and one at 250 answers
        // 0.
        if (scrollKind == 1 && i == 0) {
            // The upper third of the first cell, and the space above it, is before it.
            if (p.y > r.y && p.x > r.x && p.x < r.x + r.w)
                return p.y < r.y + r.h * 2 / 3 ? 0 : -100;
            continue;
        }
        if (p.x > r.x && p.y > r.y && p.x < r.x + r.w && p.y < r.y + r.h)
            return i;
    }
    return -1;
}

COVSizeEx ZKImageListLayout::draggedImageSize(const COVSizeEx& picture) const
{
    if (!(picture.w > 0) || !(picture.h > 0))
        return cell;
    const double heightAtFullWidth = cell.w * picture.h / picture.w;
    if (heightAtFullWidth > cell.h)
        return COVSizeEx(cell.h * picture.w / picture.h, cell.h);
    return COVSizeEx(cell.w, heightAtFullWidth);
}

COVRectEx ZKImageListLayout::fitImage(const COVSizeEx& picture, const COVRectEx& area)
{
    if (!(picture.w > 0) || !(picture.h > 0))
        return COVRectEx(area.x, area.y, 0, 0);
    const double heightAtFullWidth = area.w * picture.h / picture.w;
    if (heightAtFullWidth > area.h) {
        const double w = area.h * picture.w / picture.h;
        return COVRectEx(area.x + (area.w - w) / 2, area.y, w, area.h);
    }
    return COVRectEx(area.x, area.y + (area.h - heightAtFullWidth) / 2, area.w, heightAtFullWidth);
}

COVPointEx ZKImageListLayout::originToShow(int64_t index, const COVRectEx& V) const
{
    const COVRectEx r = cellRect(index);
    COVPointEx origin(V.x, V.y);
    if (scrollKind == 1) {
        // A cell at y 240, 40 high, needs 234 to 286; a view 200 high at origin 0 therefore moves
        // to 86.
        const double y0 = r.y - kSelectInset, h0 = r.h + 2 * kSelectInset;
        if (V.y > y0)
            origin.y = y0;
        else if (y0 + h0 - V.h > V.y)
            origin.y = y0 + h0 - V.h;
    } else {
        const double x0 = r.x - kSelectInset, w0 = r.w + 2 * kSelectInset;
        if (V.x > x0)
            origin.x = x0;
        else if (x0 + w0 - V.w > V.x)
            origin.x = x0 + w0 - V.w;
    }
    return origin;
}

int64_t ZKImageListLayout::dropTarget(int64_t s, int64_t k)
{
    if (s == k || s == k + 1 || (s == 0 && k == -100))
        return -1;
    if (k == -100 || k == -1)
        return 0;
    // Positions count the dragged item as still in place: item 1 put after 3 ends at 3, item 3 put
    // after 1 ends at 2.
    return s > k ? k + 1 : k;
}
