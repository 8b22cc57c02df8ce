#pragma once
// Geometry of the tab strip as pure functions, in the strip's lower-left
// coordinates (tabs at y 0 of the 40-high strip), flipped once by the strip.
#include <OVCoreLib/OVGeometry.h>

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace OVTabLabelGeometry {

inline constexpr double kTabWidth = 150;
inline constexpr double kTabHeight = 35;
inline constexpr double kStripHeight = 40;
inline constexpr double kAddWidth = 30;
inline constexpr double kAddHeight = 40;
inline constexpr double kArrowWidth = 20;
inline constexpr double kArrowHeight = 35;

// Within a 150 x 35 tab: the title (drawn), the thumbnail and the delete
// button, clear of the title.
inline const COVRectEx kTitleRect{50, 10, 79, 16};
inline const COVRectEx kThumbRect{5, 4, 40, 27};
inline const COVRectEx kDeleteRect{132, 10, 14, 14};

// How many whole tabs fit beside the add button and the arrows (never
// negative).
int visibleCount(double stripWidth, double addWidth = kAddWidth, double arrowWidth = kArrowWidth);

struct Layout {
    int visible = 0;
    int hiddenNumber = 0;   // tabs that do not fit, never negative
    // Per tab: its x when shown, nullopt when hidden.
    std::vector<std::optional<double>> tabX;
    COVRectEx add;
    bool arrowsShown = false;
    COVRectEx left, right;
};

// Places count tabs from index start (clamped at 0), the add button after
// the shown tabs and the arrows after the add button when not all fit.
Layout layout(double stripWidth, int count, int start, double addWidth = kAddWidth,
              double arrowWidth = kArrowWidth);

// The title as drawn in maxWidth: whole when it fits; titles of 3
// characters or fewer always whole; up to 8 characters elided at the right;
// longer ones elided in the middle keeping as many characters as fit (the
// start's half the larger), at least the first 4 and the last 3.
// Characters are code points, never half of a pair.
QString shortenTitle(const QString& title, double maxWidth, const std::function<double(const QString&)>& width);

// The thumbnail hit test, edges included.
bool hitsThumbnail(const COVPointEx& point);

} // namespace OVTabLabelGeometry
