/*
 * Turns the settings, the visible size and the document size into positions. The visible size
 * (content) fixes n, the items per unit; an index then splits into unit index / n and position
 * index % n, and the pitches turn those into a box. Rows are counted down from bounds.h, so the
 * answers hold only for the document height they were asked with. resolveFrame() works before that
 * height is known: it needs just the settings, the count and the full area, and yields the size
 * the document should take.
 */
#include "OVImageListLayout.h"

#include <algorithm>
#include <cmath>

namespace {

int64_t truncIndex(double v)
{
    // A pitch of zero makes the callers divide by zero, and converting an infinity or NaN to an
    // integer is undefined, so such values become 0. Truncation goes toward zero: -0.5 gives 0,
    // not -1.
    if (!std::isfinite(v))
        return 0;
    return int64_t(std::trunc(v));
}

} // namespace

COVSizeEx OVImageListLayout::itemSize() const
{
    const double b = itemBorderSpace;
    return COVSizeEx(showImageSize.w + 2 * b, showImageSize.h + 2 * b + titleHeight());
}

int64_t OVImageListLayout::oneUnitItemCount() const
{
    // n boxes have only n - 1 gaps, so one gap is added before dividing by the pitch. With the
    // default sizes and a width of 700: (700 - 20 + 5) / 167 = 4.1, so 4 items, which take 683.
    const int64_t n = type == 1 ? truncIndex((content.w - 2 * borderHorizontalSpace + itemHorizontalSpace) / pitchX())
                                : truncIndex((content.h - 2 * borderVerticalSpace + itemVerticalSpace) / pitchY());
    return std::max<int64_t>(1, n);
}

int64_t OVImageListLayout::unitCount(int64_t itemCount) const
{
    if (itemCount <= 0)
        return 0;
    const int64_t n = oneUnitItemCount();
    // Integer division rounded up: 10 items at 4 per unit give (10 + 3) / 4 = 3 units.
    return (itemCount + n - 1) / n;
}

COVSizeEx OVImageListLayout::neededSize() const
{
    const COVSizeEx item = itemSize();
    const int64_t n = oneUnitItemCount();
    const double units = double(unitCount(count));
    const double mx = borderHorizontalSpace, my = borderVerticalSpace;
    const double gx = itemHorizontalSpace, gy = itemVerticalSpace;
    if (type == 1) {
        // A single item per unit needs no margins across, as itemPoint() centres it; a view
        // narrower than box plus margins thus gets no sideways scroller until the box itself no
        // longer fits.
        const double w = n == 1 ? item.w : 2 * mx + double(n) * item.w + double(n - 1) * gx;
        const double h = units == 0 ? 0 : 2 * my + units * item.h + (units - 1) * gy;
        return COVSizeEx(w, h);
    }
    const double w = units == 0 ? 0 : 2 * mx + units * item.w + (units - 1) * gx;
    const double h = n == 1 ? item.h : 2 * my + double(n) * item.h + double(n - 1) * gy;
    return COVSizeEx(w, h);
}

OVImageListLayout::Frame OVImageListLayout::resolveFrame(COVSizeEx fullContent, double barThickness) const
{
    // A scroller narrows the content area, which can change n and so the
    // needed size; scrollers only ever get switched on, so this settles.
    Frame f;
    OVImageListLayout probe = *this;
    COVSizeEx needed;
    // A pass that goes on has switched on at least one of two scrollers, so the third pass at the
    // latest changes nothing and breaks. On leaving, probe.content and needed belong to the final
    // scroller state.
    for (int pass = 0; pass < 4; ++pass) {
        probe.content = COVSizeEx(std::max(0.0, fullContent.w - (f.verticalScroller ? barThickness : 0)),
                                  std::max(0.0, fullContent.h - (f.horizontalScroller ? barThickness : 0)));
        needed = probe.neededSize();
        const bool h = f.horizontalScroller || needed.w > probe.content.w;
        const bool v = f.verticalScroller || needed.h > probe.content.h;
        if (h == f.horizontalScroller && v == f.verticalScroller)
            break;
        f.horizontalScroller = h;
        f.verticalScroller = v;
    }
    f.content = probe.content;
    f.size = COVSizeEx(std::max(needed.w, probe.content.w), std::max(needed.h, probe.content.h));
    return f;
}

COVPointEx OVImageListLayout::itemPoint(int64_t index) const
{
    if (index < 0)
        return COVPointEx(0, 0);
    const COVSizeEx item = itemSize();
    const int64_t n = oneUnitItemCount();
    const double u = double(index / n), p = double(index % n);
    const double mx = borderHorizontalSpace, my = borderVerticalSpace;
    if (type == 1) {
        // A lone item is centred in the document; otherwise x runs from the left margin. The first
        // row lies just under the top margin: with bounds.h 503 and a box height of 149, its y is
        // 503 - 20 - 149 = 334.
        const double x = n == 1 ? (bounds.w - item.w) / 2 : mx + p * pitchX();
        return COVPointEx(x, bounds.h - my - u * pitchY() - item.h);
    }
    const double y = n == 1 ? (bounds.h - item.h) / 2 : bounds.h - my - p * pitchY() - item.h;
    return COVPointEx(mx + u * pitchX(), y);
}

COVRectEx OVImageListLayout::itemRect(int64_t index) const
{
    const COVPointEx o = itemPoint(index);
    const COVSizeEx s = itemSize();
    return COVRectEx(o.x, o.y, s.w, s.h);
}

int64_t OVImageListLayout::indexAtPoint(COVPointEx p) const
{
    if (count <= 0)
        return -1;
    const int64_t n = oneUnitItemCount();
    const double fromTop = bounds.h - borderVerticalSpace - p.y;
    const double fromLeft = p.x - borderHorizontalSpace;
    int64_t u, pos;
    if (type == 1) {
        // Floor, not truncation: a point in the margin before the first unit must give -1 and be
        // refused, where truncation would give unit 0.
        u = int64_t(std::floor(fromTop / pitchY()));
        pos = n == 1 ? 0 : int64_t(std::floor(fromLeft / pitchX()));
    } else {
        u = int64_t(std::floor(fromLeft / pitchX()));
        pos = n == 1 ? 0 : int64_t(std::floor(fromTop / pitchY()));
    }
    if (u < 0 || pos < 0 || pos >= n)
        return -1;
    const int64_t index = u * n + pos;
    if (index >= count)
        return -1;
    // The unit and position name a whole pitch cell, gap included, so the box itself is tested.
    // This also settles the single-item case, where the position was taken as 0 without looking at
    // the point.
    const COVRectEx r = itemRect(index);
    const bool inside = p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
    return inside ? index : -1;
}

COVRectEx OVImageListLayout::titleEditRect(int64_t index) const
{
    if (!hasTitle)
        return COVRectEx();
    const COVPointEx o = itemPoint(index);
    const double b = itemBorderSpace;
    return COVRectEx(o.x + b, o.y + b, itemSize().w - 2 * b, itemStringHeight);
}

int64_t OVImageListLayout::indexForClickTitle(COVPointEx p) const
{
    // A scan over the items, so its cost grows with the count. The far edges are excluded here,
    // unlike in indexAtPoint(), and a zero rectangle (titles hidden) therefore matches no point.
    for (int64_t i = 0; i < count; ++i) {
        const COVRectEx r = titleEditRect(i);
        if (p.x >= r.x && p.y >= r.y && p.x < r.x + r.w && p.y < r.y + r.h)
            return i;
    }
    return -1;
}

COVRectEx OVImageListLayout::pictureBox(int64_t index) const
{
    const COVPointEx o = itemPoint(index);
    const double b = itemBorderSpace;
    const COVSizeEx item = itemSize();
    return COVRectEx(o.x + b, o.y + item.h - showImageSize.h - b, showImageSize.w, showImageSize.h);
}

COVSizeEx OVImageListLayout::zoomImageSize(COVSizeEx picture) const
{
    const double iw = showImageSize.w, ih = showImageSize.h;
    // Written as negated comparisons so that NaN fails too; a zero box height would divide by zero
    // below.
    if (!(picture.w > 0) || !(picture.h > 0) || !(ih > 0))
        return COVSizeEx(0, 0);
    // The picture is wider than the box's shape: full width, height in proportion. In a 150 x 120
    // box, 300 x 100 becomes 150 x 50 and 100 x 200 becomes 60 x 120. Small pictures are enlarged
    // by the same rule.
    if (picture.w > (iw / ih) * picture.h)
        return COVSizeEx(iw, iw * (picture.h / picture.w));
    return COVSizeEx(ih * (picture.w / picture.h), ih);
}

COVRectEx OVImageListLayout::zoomImageRect(COVSizeEx picture, int64_t index) const
{
    const COVRectEx box = pictureBox(index);
    const COVSizeEx s = zoomImageSize(picture);
    // The exact comparison works because zoomImageSize() returns the box height itself, not a
    // computed value, for a picture that fills the height.
    if (s.h == box.h) // narrower: full height, centred across
        return COVRectEx(box.x + (box.w - s.w) / 2, box.y, s.w, s.h);
    return COVRectEx(box.x, box.y, s.w, s.h);
}

std::optional<COVRectEx> OVImageListLayout::drawnImageRect(COVSizeEx picture, int64_t index, int mode) const
{
    if (!(picture.w > 0) || !(picture.h > 0))
        return std::nullopt;
    const COVRectEx box = pictureBox(index);
    const COVSizeEx s = zoomImageSize(picture);
    if (picture.w > (box.w / box.h) * picture.h) {
        // y grows upward, so box.y is the bottom. A 150 x 50 picture in a 120 high box is raised
        // by 70 in mode 0 and by 35 in mode 1.
        double y = box.y;
        if (mode == 0)
            y = box.y + box.h - s.h;
        else if (mode == 1)
            y = box.y + (box.h - s.h) / 2;
        return COVRectEx(box.x, y, s.w, s.h);
    }
    return COVRectEx(box.x + (box.w - s.w) / 2, box.y, s.w, s.h);
}

double OVImageListLayout::standLength() const
{
    // Extent across the units that one item takes with both margins, for example 2 * 10 + 162 =
    // 182 for rows with the default sizes.
    const COVSizeEx item = itemSize();
    return type == 1 ? 2 * borderHorizontalSpace + item.w : 2 * borderVerticalSpace + item.h;
}

OVImageListLayout::Range OVImageListLayout::rangeInRect(const COVRectEx& r) const
{
    const double mx = borderHorizontalSpace, my = borderVerticalSpace;
    const int64_t hFirst = std::max<int64_t>(0, truncIndex((r.x - mx) / pitchX()));
    const int64_t hLast = std::max<int64_t>(0, truncIndex((r.x + r.w - mx) / pitchX()));
    // Starts one row early, so the result may hold a row that lies wholly above the rectangle;
    // itemsInBand() tests the boxes again. With bounds.h 503, pitch 157 and a rectangle from y 100
    // to 300, the rows are 0 to 2.
    const int64_t vFirst = std::max<int64_t>(0, truncIndex((bounds.h - (r.y + r.h) - my) / pitchY()) - 1);
    const int64_t vLast = std::max<int64_t>(0, truncIndex((bounds.h - r.y - my) / pitchY()));
    Range range;
    if (type == 1) {
        range = {vFirst, vLast, hFirst, hLast};
    } else {
        range = {hFirst, hLast, vFirst, vLast};
    }
    const int64_t n = oneUnitItemCount();
    // A single unit is centred, not at the margin: its one position is 0.
    if (n == 1)
        range.firstPos = 0;
    range.lastPos = std::min(range.lastPos, n - 1);
    // Without items this gives -1, so loops from firstUnit to lastUnit do not run.
    range.lastUnit = std::min(range.lastUnit, unitCount(count) - 1);
    return range;
}

std::vector<int64_t> OVImageListLayout::itemsInBand(const COVRectEx& band) const
{
    std::vector<int64_t> items;
    const Range range = rangeInRect(band);
    const int64_t n = oneUnitItemCount();
    for (int64_t u = range.firstUnit; u <= range.lastUnit; ++u) {
        for (int64_t p = range.firstPos; p <= range.lastPos; ++p) {
            const int64_t index = u * n + p;
            // The last unit may be partly filled; its remaining positions have no item.
            if (index >= count)
                break;
            const COVRectEx r = itemRect(index);
            const double w = std::min(r.x + r.w, band.x + band.w) - std::max(r.x, band.x);
            const double h = std::min(r.y + r.h, band.y + band.h) - std::max(r.y, band.y);
            // Both overlaps must be positive: a box that merely touches the band, or a band
            // without width or height, selects nothing.
            if (w > 0 && h > 0)
                items.push_back(index);
        }
    }
    return items;
}

int64_t OVImageListLayout::insertIndexAtPoint(COVPointEx pt, const COVRectEx& visible, bool hasDataSource) const
{
    if (pt.x < visible.x || pt.y < visible.y || pt.x > visible.x + visible.w || pt.y > visible.y + visible.h)
        return -1;
    if (!hasDataSource)
        return 0;
    const int64_t n = oneUnitItemCount();
    const double mx = borderHorizontalSpace, my = borderVerticalSpace;
    const double gx = itemHorizontalSpace, gy = itemVerticalSpace;
    const double px = pitchX(), py = pitchY(), Dh = bounds.h;
    int64_t p = 0;
    double q = 0;
    if (type == 1) {
        if (n == 1) {
            q = (Dh - my + py / 2 - pt.y) / py;
        } else {
            // Half a pitch is added along the line of items, so the border between two places is
            // near the middle of an item: with pitch 167 and margin 10, x 90 gives place 0 and x
            // 100 gives place 1. With one item per unit the units themselves form that line, so
            // the half pitch goes into q instead and p stays 0.
            p = truncIndex((pt.x - mx + px / 2) / px);
            q = (Dh - pt.y - my + gy / 2) / py;
        }
    } else {
        if (n == 1) {
            q = (pt.x - mx + px / 2) / px;
        } else {
            q = (pt.x - mx + gx / 2) / px;
            p = truncIndex((py / 2 + Dh - my - pt.y) / py);
        }
    }
    int64_t u = std::max<int64_t>(0, truncIndex(q));
    if (u > unitCount(count))
        u -= 1;
    // Past the last item of a unit is the end of that unit, never a place in the next one.
    p = std::clamp<int64_t>(p, 0, n);
    // Places past the last item mean appending: with 10 items at 4 per row, row 3 and place 1 give
    // 13, cut to 10.
    return std::min(p + u * n, count);
}

int OVImageListLayout::insertLineType() const
{
    const int64_t n = oneUnitItemCount();
    // Vertical where neighbouring items stand side by side: rows of several items, or columns that
    // hold one item each.
    return (type == 1 && n != 1) || (type != 1 && n == 1) ? 1 : 0;
}

std::optional<COVRectEx> OVImageListLayout::insertLineRect(int64_t index, int64_t insertIndex, double w) const
{
    if (insertIndex != index && insertIndex != index + 1)
        return std::nullopt;
    const COVPointEx o = itemPoint(index);
    const COVSizeEx item = itemSize();
    const double b = itemBorderSpace;
    if (insertLineType() == 1) {
        // The line is centred in the gap between two boxes, so item i asked for i + 1 and item i +
        // 1 asked for itself give the same rectangle within a unit. Where a unit ends they differ,
        // and both places are marked.
        const double span = 2 * b + itemHorizontalSpace;
        const double x = insertIndex == index ? o.x + b - span / 2 - w / 2 : o.x + item.w - b + span / 2 - w / 2;
        return COVRectEx(x, o.y, w, item.h);
    }
    const double span = 2 * b + itemVerticalSpace;
    const double y = insertIndex == index ? o.y + item.h - b + span / 2 - w / 2 : o.y + b - span / 2 - w / 2;
    return COVRectEx(o.x, y, item.w, w);
}

int64_t OVImageListLayout::directionStep(char32_t key) const
{
    const int64_t n = oneUnitItemCount();
    const bool rows = type == 1;
    switch (key) {
    case 0xF700: return rows ? -n : -1; // up
    case 0xF701: return rows ? n : 1;   // down
    case 0xF702: return rows ? -1 : -n; // left
    case 0xF703: return rows ? 1 : n;   // right
    default: return 0;
    }
}

int OVImageListLayout::itemIsShow(int64_t index, const COVRectEx& R) const
{
    const COVRectEx B = itemRect(index);
    const bool inside = B.x >= R.x && B.y >= R.y && B.x + B.w <= R.x + R.w && B.y + B.h <= R.y + R.h;
    const double bTop = B.y + B.h, rTop = R.y + R.h;
    const bool edge = B.x == R.x && (B.y == R.y || B.y == rTop || bTop == R.y || bTop == rTop);
    if (inside || edge)
        return 0;
    // y grows upward, so a box whose bottom lies below the visible bottom is further down the
    // list.
    if (type == 1)
        return R.y > B.y ? -1 : 1;
    return B.x > R.x ? -1 : 1;
}

COVPointEx OVImageListLayout::showItemOrigin(int64_t index, int showType) const
{
    const COVPointEx o = itemPoint(index);
    const COVSizeEx item = itemSize();
    double dx = 0, dy = 0;
    if (showType == 2) {
        dx = o.x - content.w + item.w;
        dy = o.y;
    } else if (showType == 1) {
        dx = o.x;
        dy = o.y - content.h + item.h;
    }
    // The upper limit comes first and the zero limit last, so a document no larger than the
    // visible area yields 0.
    dx = std::min(dx, bounds.w - content.w);
    dy = std::min(dy, bounds.h - content.h);
    return COVPointEx(std::max(0.0, dx), std::max(0.0, dy));
}

COVRectEx OVImageListLayout::bandRect(COVPointEx a, COVPointEx p)
{
    // The two corners may come in either order; the result has no negative width or height.
    return COVRectEx(std::min(a.x, p.x), std::min(a.y, p.y), std::abs(a.x - p.x), std::abs(a.y - p.y));
}
