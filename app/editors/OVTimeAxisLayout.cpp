/*
 * Pure arithmetic behind the timeline: time to x and back, ruler ticks, scroll fitting, track and
 * item frames, tile positions, drag steps and hover zones. Nothing is kept between calls, so the
 * caller passes in the scale, scroll position and track heights. Vertical positions start at the
 * view's top, take off the ruler band and then the track heights, so drawing and hit testing agree
 * only when given the same heights. placeItemView is the exception, as it changes a widget.
 */
#include "OVTimeAxisLayout.h"

#include "LVResourceTypes.h"

#include <OVUI/OVUIGeometry.h>

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace OVTimeAxisLayout {

double trackHeight(int type)
{
    return type == LV_TRACK_VIDEO ? kVideoTrackHeight : type == LV_TRACK_AUDIO ? kAudioTrackHeight : 0;
}

double xForTime(int64_t ms, int64_t pixelMs)
{
    return kMarkWidth + double(ms) / double(pixelMs);
}

int64_t timeForX(double x, int64_t pixelMs)
{
    // Left of time 0 the result is negative and not clamped: at 20 ms per point, x 40 gives -200.
    return int64_t(std::trunc((x - kMarkWidth) * double(pixelMs)));
}

static QString clockText(int64_t ms, bool withMs)
{
    // Negative times read as zero, and hours do not wrap at 24: 3661005 gives 01:01:01, or
    // 01:01:01.005 with milliseconds.
    ms = std::max<int64_t>(0, ms);
    QString text = QString::asprintf("%02lld:%02lld:%02lld", (long long)(ms / 3600000), (long long)(ms / 60000 % 60),
                                     (long long)(ms / 1000 % 60));
    if (withMs)
        text += QString::asprintf(".%03lld", (long long)(ms % 1000));
    return text;
}

QString rulerLabel(int64_t ms) { return clockText(ms, false); }
QString playHeadLabel(int64_t ms) { return clockText(ms, true); }

std::vector<Tick> ticks(double width, int64_t pixelMs, int64_t unitMs, double markX, double visibleWidth)
{
    std::vector<Tick> out;
    const int64_t count = int64_t((width + 10) * double(pixelMs)) / unitMs;
    // Whole points between ticks. It is 0 when a unit is shorter than the time of one point, hence
    // the guards on step below.
    const int64_t step = unitMs / pixelMs;
    const double last = markX + visibleWidth + 10;
    // Start at the first tick that can be visible: the drawing costs the visible part only.
    int64_t first = 0;
    // With step 10 and markX 255, first is 20 at x 250; the loop drops that one and begins with
    // 260.
    if (step > 0 && markX > kMarkWidth)
        first = int64_t((markX - kMarkWidth) / double(step));
    for (int64_t i = first; i < count; ++i) {
        const double x = kMarkWidth + double(i * step);
        if (x > last)
            break;
        if (x < markX)
            continue;
        Tick t{x, i % 10 == 0 ? kLongTick : i % 5 == 0 ? kMidTick : kShortTick, i * unitMs, {}};
        if (i % 10 == 0)
            t.label = rulerLabel(t.ms);
        out.push_back(std::move(t));
        if (step <= 0)
            break; // every tick at the same x: one is enough
    }
    return out;
}

COVSizeEx neededSize(int64_t totalMs, int64_t pixelMs, double tracksHeight)
{
    // Integer division keeps the width in whole points: 10000 ms at 20 ms per point need 500 + 50
    // + 100 = 650.
    return COVSizeEx(double(totalMs / pixelMs) + kMarkWidth + 100, kTimeLineHeight + tracksHeight);
}

ScrollFit fitScroll(const COVSizeEx& need, const COVSizeEx& v)
{
    ScrollFit f;
    const double s = kScrollerRoom;
    if (v.w >= need.w) {
        f.size.w = v.w;
    } else {
        f.size.w = need.w;
        f.horizontal = true;
    }
    // Each scroller takes room from the other direction. For a need of 790 x 200 in a view of 800
    // x 190 the width fits at first, but the height does not; the vertical scroller then leaves
    // too little width (790 + 15 > 800), so both show.
    double h = f.horizontal ? s : 0;
    if (v.h >= need.h + h) {
        f.size.h = v.h - h;
    } else {
        f.vertical = true;
        f.size.h = need.h;
        if (need.w + s > v.w) {
            f.size.w = need.w;
            f.horizontal = true;
        } else {
            f.size.w = v.w - s;
        }
    }
    return f;
}

COVPointEx trackPoint(int64_t i, double viewHeight, const std::vector<double>& heights)
{
    double sum = 0;
    // Track i's own height is included because the point is its bottom edge: heights 80 and 50 in
    // a view 300 tall put track 1 at 300 - 30 - 130 = 140.
    for (int64_t k = 0; k <= i && k < int64_t(heights.size()); ++k)
        sum += heights[size_t(k)];
    return COVPointEx(kMarkWidth, viewHeight - kTimeLineHeight - sum);
}

int64_t trackIndexAt(const COVPointEx& p, double markX, double viewHeight, const std::vector<double>& heights)
{
    if (p.x <= kMarkWidth)
        return -1;
    if (markX <= p.x && p.x < markX + kMarkWidth)
        return -1;
    double top = viewHeight - kTimeLineHeight;
    for (size_t i = 0; i < heights.size(); ++i) {
        const double bottom = top - heights[i];
        // Both ends are inclusive, so it is the downward walk that gives a shared border to the
        // upper track.
        if (bottom <= p.y && p.y <= top)
            return int64_t(i);
        top = bottom;
    }
    return -1;
}

int64_t insertIndexAt(double x, const std::vector<SlideSpan>& slides)
{
    int64_t result = 0;
    for (size_t i = 0; i < slides.size(); ++i) {
        const SlideSpan& f = slides[i];
        // Slides off the track are passed over, yet the index returned still counts them, as it is
        // a place in the whole list.
        if (!f.onTrack)
            continue;
        if (x < f.x + f.width / 2)
            return int64_t(i);
        // Remembered in case x lies beyond this slide and no later one claims it. An empty list
        // gives 0.
        result = int64_t(i) + 1;
        if (x < f.x + f.width)
            return result;
    }
    return result;
}

COVRectEx playHeadFrame(int64_t ms, int64_t pixelMs, double startX, double height)
{
    return COVRectEx(startX + double(ms) / double(pixelMs) - kPlayHeadWidth / 2, 0, kPlayHeadWidth, height);
}

double playBoxX(double lineX, double left, double right)
{
    const double centred = lineX - kPlayHeadWidth / 2;
    if (lineX < left || lineX > right)
        return centred; // the line is out of sight: the box goes with it
    // Between 50 and 850, a line at 60 gets its box at 50 instead of 20, and one at 840 at 770
    // instead of 800. If the span is narrower than the box, the left limit wins.
    return std::max(left, std::min(centred, right - kPlayHeadWidth));
}

double playBoxY(double viewHeight)
{
    return viewHeight - kTimeLineHeight + 2;
}

COVRectEx fitIcon(const COVSizeEx& image, const COVRectEx& r, const COVSizeEx& s)
{
    COVRectEx box(r.x + (r.w - s.w) / 2, r.y + (r.h - s.h) / 2, s.w, s.h);
    // Without this an empty image would lead to a division by zero below.
    if (image.w <= 0 || image.h <= 0)
        return box;
    // A 90 x 20 image in a 45 x 20 box is too wide (90 > 45), so it becomes 45 x 10, moved up by
    // 5.
    if (image.w > image.h * (s.w / s.h)) {
        const double h = s.w * image.h / image.w;
        box.y += (box.h - h) / 2;
        box.h = h;
    } else {
        const double w = s.h * image.w / image.h;
        box.x += (box.w - w) / 2;
        box.w = w;
    }
    return box;
}

COVRectEx itemFrame(const COVPointEx& p, double h, int64_t pixelMs, int64_t keepMs, int64_t startMs)
{
    // Start and length are truncated separately, so a clip can end a point short of the next one's
    // start: at 10 ms per point, 1005 + 2009 ms ends at 300, while a clip starting at 3014 begins
    // at 301.
    return COVRectEx(p.x + double(startMs / pixelMs), p.y + 3, double(keepMs / pixelMs), h - 6);
}

void placeItemView(QWidget* view, const COVRectEx& frame)
{
    // Without a parent the frame's own top serves as the height, which puts the view at y 0.
    const double H = view->parentWidget() ? view->parentWidget()->height() : frame.y + frame.h;
    const QRect geometry = OVFlipRect(frame, H).toRect();
    if (geometry != view->geometry())
        view->setGeometry(geometry);
    view->update();
}

// The box fitted to the image, aspect kept: wider images shrink in height
// (centred vertically), others in width. Null when nothing fits.
static bool fitTile(COVRectEx& b, const COVSizeEx& image)
{
    if (b.w <= 0 || image.w <= 0 || image.h <= 0 || b.h <= 0)
        return false;
    if (image.w > image.h * (b.w / b.h)) {
        const double h = b.w * image.h / image.w;
        b.y += (b.h - h) / 2;
        b.h = h;
    } else {
        // The x stays at the left here; transitionTiles sets its own x afterwards.
        b.w = b.h * image.w / image.h;
    }
    return b.w > 0;
}

std::vector<COVRectEx> pictureTiles(double d, const COVRectEx& bounds, const COVSizeEx& image)
{
    std::vector<COVRectEx> out;
    COVRectEx b(bounds.x + 3, bounds.y + 3, d - 6, bounds.h - 3);
    if (!fitTile(b, image))
        return out;
    const double tile = b.w;
    // The first tile is placed even if it is the only one. With d 600 and tiles 100 wide they land
    // at 3 and 303; 603 is past the split.
    do {
        out.push_back(b);
        b.x += tile + kTileGap;
    } while (d - b.x > tile);
    return out;
}

std::vector<COVRectEx> transitionTiles(double d, const COVRectEx& bounds, const COVSizeEx& image)
{
    std::vector<COVRectEx> out;
    COVRectEx b(d + 3, bounds.y + 3, bounds.w - (d + 6), bounds.h - 3);
    if (!fitTile(b, image))
        return out;
    const double tile = b.w;
    // Replaces the x used for fitting, so that the row starts flush with the right end, 3 points
    // in.
    b.x = bounds.w - 3 - tile;
    do {
        out.push_back(b);
        b.x -= tile + kTileGap;
    } while (b.x - d > tile);
    return out;
}

std::vector<double> titleTiles(double titleWidth, double width)
{
    std::vector<double> out;
    double x = 3;
    do {
        out.push_back(x);
        x += titleWidth + kTileGap;
    } while (width - x > titleWidth);
    return out;
}

std::pair<int64_t, bool> cutStep(double offset, int64_t pixelMs, int64_t keepMs)
{
    // Growing has no upper limit here. At 20 ms per point, -12 gives 240 ms longer; +12 gives 240
    // ms shorter, or 200 if keepMs is 200.
    if (offset <= 0)
        return {int64_t(std::trunc(double(pixelMs) * -offset)), true};
    const int64_t amount = int64_t(std::trunc(double(pixelMs) * offset));
    return {std::min(amount, keepMs), false};
}

std::pair<int64_t, bool> moveStep(double offset, int64_t pixelMs)
{
    // The sign runs opposite to cutStep: here a positive offset is the plus direction.
    return {int64_t(std::trunc(double(pixelMs) * std::abs(offset))), offset >= 0};
}

static bool inEndZone(const COVPointEx& p, double width, double height)
{
    return width - kEdgeZone <= p.x && p.x <= width && 0 <= p.y && p.y <= height;
}

int slideZone(const COVPointEx& p, double width, double height, double d)
{
    // Tested before the split line, so the end edge wins where the two zones overlap, as with a
    // very short transition.
    if (inEndZone(p, width, height))
        return 1;
    if (d - kSplitZone <= p.x && p.x <= d + kSplitZone && 0 <= p.y && p.y <= height)
        return 2;
    return -1;
}

int musicZone(const COVPointEx& p, double width, double height, int* cutType)
{
    // On a clip narrower than 10 points the zones overlap and the end edge wins: at width 8, x 4
    // is an end cut.
    if (inEndZone(p, width, height)) {
        *cutType = 1;
        return 1;
    }
    if (0 <= p.x && p.x <= kEdgeZone && 0 <= p.y && p.y <= height) {
        *cutType = 0;
        return 1;
    }
    return -1;
}

} // namespace OVTimeAxisLayout
