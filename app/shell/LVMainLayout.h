#pragma once
// Geometry of the main window, as pure functions. Frames are in the
// lower-left convention of the content view (y grows upwards) and are
// flipped into Qt rectangles once, by toQt, which also rounds them.
#include <OVCoreLib/OVGeometry.h>

#include <QRect>
#include <QString>

#include <optional>

namespace LVMainLayout {

// Pane types of addSubView.
enum : int { kEditorPane = 1, kPreviewPane = 2, kExplorerPane = 3, kTabAndExportBar = 6 };

// The size the content is built at; later sizes follow the resizing rules.
inline constexpr double kDesignWidth = 1324;
inline constexpr double kDesignHeight = 800;
inline constexpr double kEditorHeight = 270;
inline constexpr double kBarHeight = 50;
inline constexpr double kFoldedStrip = 16;

// The frame a pane type gets in a content view of width w and height h;
// nullopt for any other type.
std::optional<COVRectEx> paneFrame(int type, double w, double h);

struct Panes {
    COVRectEx editor, bar, explorer, preview;
};
// Every pane at content size w x h. Unfolded, the explorer takes its share
// of the width; folded, it keeps foldedExplorerWidth and shows a 16-wide
// strip, and the preview spans the rest.
Panes panes(double w, double h, bool folded, double foldedExplorerWidth);
// The explorer's width when unfolded at content width w (single precision,
// as 674 / 1324 has always been stored).
double unfoldedExplorerWidth(double w);

// Inside the bar (width w, height h).
COVRectEx tabStripFrame(double barWidth);
COVRectEx exportAreaFrame(double barWidth, double barHeight);

// Flips a frame of a parent of the given height into Qt coordinates and
// rounds its edges to whole pixels, so neighbours keep meeting.
QRect toQt(const COVRectEx& frame, double parentHeight);

// The main window's start frame: 80 % of the available width and 85 % of
// its height (single precision, truncated), centred in it.
QRect startFrame(const QRect& available);

// The log folder below the Application Support folder, with or without a
// trailing "/".
QString logFolderPath(const QString& applicationSupport);

} // namespace LVMainLayout
