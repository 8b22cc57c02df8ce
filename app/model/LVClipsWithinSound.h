#pragma once
// The rule that brings music clips placed before their song was measured
// within the sound once the measure is known, and keeps the clips that
// stand end to end with them joined. Pure: the slideshow gathers its music
// track into spans, applies the rule under its lock and writes back.
#include <cstdint>
#include <vector>

struct LVClipSpan {
    int64_t beginMs = 0;
    int64_t keepMs = 0;
    int64_t cutStart = 0;  // ticks into the song
    int64_t cutEnd = -1;   // ticks into the song; -1 to the song's end
    bool waits = false;    // its length waits for the measure
    int64_t placedEnd = -1; // the cut end it was placed with (ticks)
    int64_t sound = 0;     // the song's measured sound (ticks); 0 while not known
};

// Every waiting clip whose sound is known comes within it: an end left as
// placed becomes the sound's end, an end the user cut stays where it lies
// inside the sound and is pulled back to its end where it lies past it, a
// start trim stays (moved earlier only as far as the shortest clip needs);
// it then waits no more. A clip that began where another ended before the
// rule moves with that one's end, so joined clips stay joined however they
// were placed. How many clips changed their times or cut.
int LVBringClipsWithinSound(std::vector<LVClipSpan>& clips);
