#include "LVPicturesAhead.h"

#include <algorithm>

namespace {

// From this size on, H.264 is encoded in slices over every core.
constexpr long kLargeFramePixels = 1280L * 720;

} // namespace

LVAheadPlan LVAheadPlanFor(bool exporting, int frameWidth, int frameHeight, int cores)
{
    cores = std::max(1, cores);
    if (!exporting)
        return {std::max(2, cores / 3), 0};
    if (static_cast<long>(frameWidth) * frameHeight >= kLargeFramePixels) {
        // The encoder takes most of the cores and a slide's frames cost it
        // far more than a decode does; each picture ahead holds a full frame
        // (8 MB at 1080p), so a few are enough.
        return {std::max(2, cores / 4), 2};
    }
    // Standard definition: an encoder thread or two beside the fades.
    return {std::max(2, cores / 2), 5};
}
