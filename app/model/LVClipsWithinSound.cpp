#include "LVClipsWithinSound.h"

#include "LVTime.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace {

constexpr int64_t kShortestMs = 100; // as short as a trim may make a clip

// One waiting clip within its known sound; its begin stays.
void withinSound(LVClipSpan& c)
{
    const bool endAsPlaced = c.cutEnd < 0 || c.cutEnd == c.placedEnd;
    const int64_t end = endAsPlaced ? c.sound : std::min(c.cutEnd, c.sound);
    int64_t start = std::clamp<int64_t>(c.cutStart, 0, end);
    if (end - start < LVTime::msToTicks(kShortestMs))
        start = std::max<int64_t>(0, end - LVTime::msToTicks(kShortestMs));
    c.cutStart = start;
    c.cutEnd = end;
    c.keepMs = std::max<int64_t>(LVTime::ticksToMs(end - start), 1);
    c.waits = false;
}

} // namespace

int LVBringClipsWithinSound(std::vector<LVClipSpan>& clips)
{
    std::vector<size_t> order(clips.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return clips[a].beginMs < clips[b].beginMs; });
    // Where a clip ended before the rule, and how far that end moved.
    std::map<int64_t, int64_t> endMoved;
    int changed = 0;
    for (size_t i : order) {
        LVClipSpan& c = clips[i];
        const LVClipSpan before = c;
        const auto joined = endMoved.find(before.beginMs);
        if (joined != endMoved.end())
            c.beginMs = std::max<int64_t>(0, c.beginMs + joined->second);
        if (c.waits && c.sound > 0)
            withinSound(c);
        if (c.beginMs != before.beginMs || c.keepMs != before.keepMs || c.cutStart != before.cutStart
            || c.cutEnd != before.cutEnd)
            ++changed;
        const int64_t moved = (c.beginMs + c.keepMs) - (before.beginMs + before.keepMs);
        // Of two clips that ended at one time, the one that moved leads.
        auto [at, fresh] = endMoved.emplace(before.beginMs + before.keepMs, moved);
        if (!fresh && at->second == 0)
            at->second = moved;
    }
    return changed;
}
