#pragma once
// The numbers of the time-axis widget as pure functions, in the ruler view's
// lower-left coordinates (y grows upwards); the views flip them once where
// they meet Qt. Times are whole milliseconds, pixel and unit times above 0.
#include <OVCoreLib/OVGeometry.h>

#include <QString>

class QWidget;

#include <cstdint>
#include <utility>
#include <vector>

namespace OVTimeAxisLayout {

inline constexpr double kMarkWidth = 50;      // header column; x of time 0
inline constexpr double kTimeLineHeight = 30; // ruler band at the top
inline constexpr double kScrollerRoom = 15;
inline constexpr double kVideoTrackHeight = 80;
inline constexpr double kAudioTrackHeight = 50;
inline constexpr double kLongTick = 25, kMidTick = 15, kShortTick = 12;
inline constexpr double kPlayHeadWidth = 80;
inline constexpr double kPlayBoxHeight = 15;
inline constexpr double kEdgeZone = 5;
inline constexpr double kSplitZone = 2.5;
inline constexpr double kTileGap = 200;
// The lanes, top down: the pictures, then one lane per music layer.
inline constexpr int64_t kPictureLane = 0;
inline constexpr int64_t kFirstMusicLane = 1;

// Track height by type (LV_TRACK_VIDEO, LV_TRACK_AUDIO), anything else 0.
double trackHeight(int type);

double xForTime(int64_t ms, int64_t pixelMs);
// Truncated toward zero to whole milliseconds.
int64_t timeForX(double x, int64_t pixelMs);

// "HH:MM:SS" of the ruler labels and "HH:MM:SS.mmm" of the play head.
QString rulerLabel(int64_t ms);
QString playHeadLabel(int64_t ms);

struct Tick {
    double x;
    double length;
    int64_t ms;
    QString label; // only on every tenth tick
};
// Ticks of a ruler view width wide, only those with x in [markX, markX + visibleWidth + 10].
std::vector<Tick> ticks(double width, int64_t pixelMs, int64_t unitMs, double markX, double visibleWidth);

// Content size the slideshow needs: width = total / pixel + mark + 100, height = band + tracks.
COVSizeEx neededSize(int64_t totalMs, int64_t pixelMs, double tracksHeight);

// The ruler view's size and which scrollers show, for a scroll view of size visible.
struct ScrollFit {
    COVSizeEx size;
    bool horizontal = false;
    bool vertical = false;
};
ScrollFit fitScroll(const COVSizeEx& need, const COVSizeEx& visible);

// Bottom-left corner of track i in a view viewHeight tall: heights are those of tracks 0, 1, ...
COVPointEx trackPoint(int64_t i, double viewHeight, const std::vector<double>& heights);
// Track under p, or -1: left of time 0, over the header column (at markX), or outside every track;
// a point on the border of two tracks belongs to the upper one.
int64_t trackIndexAt(const COVPointEx& p, double markX, double viewHeight, const std::vector<double>& heights);

// Insert index of x among the slide frames of one track, in pool order:
// {x, width, on the track}. Left half before a slide, right half after it.
struct SlideSpan {
    double x, width;
    bool onTrack;
};
int64_t insertIndexAt(double x, const std::vector<SlideSpan>& slides);

// The play head's frame (fractional) for a time: 80 wide centred on the time's x.
COVRectEx playHeadFrame(int64_t ms, int64_t pixelMs, double startX, double height);
// The x of the play head's time box: centred on the line, but held between
// left and right (the visible part right of the header column) while the line
// is there, so that the time reads whole at either end.
double playBoxX(double lineX, double left, double right);
// The y of the play head's time box: on the ruler's base line, below the
// ruler's labels, so that the box never covers one (the first at time 0).
double playBoxY(double viewHeight);

// An image of size image fitted, aspect kept, into the box of size drawSize centred in r.
COVRectEx fitIcon(const COVSizeEx& image, const COVRectEx& r, const COVSizeEx& drawSize);

// A clip item's frame: whole points wide and placed, 3 points inside its track band.
COVRectEx itemFrame(const COVPointEx& trackStart, double trackHeight, int64_t pixelMs, int64_t keepMs,
                    int64_t startMs);

// Sets a clip item view's geometry to frame (lower-left in its parent) and repaints it.
void placeItemView(QWidget* view, const COVRectEx& frame);

// Picture tiles of a slide item: from the left up to the split line d.
std::vector<COVRectEx> pictureTiles(double d, const COVRectEx& bounds, const COVSizeEx& image);
// Transition tiles: from the right end back toward the split line.
std::vector<COVRectEx> transitionTiles(double d, const COVRectEx& bounds, const COVSizeEx& image);
// x of each copy of a music title titleWidth wide along a clip width wide.
std::vector<double> titleTiles(double titleWidth, double width);

// An edge or split-line step: a positive offset (points) moves toward the start of
// the timeline: {amount ms, isPlus}; a shortening step never exceeds keepMs.
std::pair<int64_t, bool> cutStep(double offset, int64_t pixelMs, int64_t keepMs);
// A music move step: isPlus for offset >= 0, no clamping.
std::pair<int64_t, bool> moveStep(double offset, int64_t pixelMs);

// Hover zones. Slide item: 1 end edge, 2 split line, -1 none.
int slideZone(const COVPointEx& p, double width, double height, double splitX);
// Music item: {1 edge, cutType 1 end / 0 start} or {-1, unchanged}.
int musicZone(const COVPointEx& p, double width, double height, int* cutType);

} // namespace OVTimeAxisLayout
