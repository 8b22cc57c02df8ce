#pragma once
// The slideshow edits both editors make. Each takes the slideshow's edit
// guard itself and leaves the document consistent, begin times included;
// the editors only translate their views' gestures into these calls and
// then reload, seek and mark the project changed.
#include <cstdint>

class CLVMusicSlide;
class CLVPictrueSlide;
class CLVResource;
class CLVSlideshow;
class COVSelector;
class LVTime;

namespace LVSlideEdits {

// The picture or music slide at `index` of its track; null outside it.
CLVPictrueSlide* pictureAt(CLVSlideshow* show, int64_t index);
CLVMusicSlide* musicAt(CLVSlideshow* show, int64_t index);

// A new picture's duration and a new transition's, in ms.
constexpr int64_t kPictureMs = 2000;
constexpr int64_t kTransitionMs = 1000;

// Puts a picture slide of `resource` at `index` (appended when the index is
// outside the track) and shifts the selection behind it.
CLVPictrueSlide* insertPicture(CLVSlideshow* show, CLVResource* resource, int64_t index, COVSelector& selection);

// Adds a music clip of `resource`, as long as its sound, from `begin` on;
// null (and a log line) when its sound cannot be read.
CLVMusicSlide* insertMusic(CLVSlideshow* show, CLVResource* resource, LVTime begin);

// Gives picture `index` the transition `id` at the default duration.
bool setTransition(CLVSlideshow* show, int64_t index, const char* id);
// Gives picture `index` the empty effect; its transition duration is kept.
bool clearTransition(CLVSlideshow* show, int64_t index);

// A picture's duration or its transition's; false when the slide refuses it.
bool setSlideDuration(CLVSlideshow* show, int64_t index, int64_t ms);
bool setTransitionDuration(CLVSlideshow* show, int64_t index, int64_t ms);

// Removes one slide of `track` and updates the selection; a removed picture
// that gave the fixed thumbnail lets the thumbnail follow the show again.
bool removeSlide(CLVSlideshow* show, int64_t index, int track, COVSelector& selection);
// Removes every selected slide of `track` and clears the selection.
void deleteSelection(CLVSlideshow* show, int track, COVSelector& selection);

// Trims music clip `index` by `amountMs`: `cutType` 1 moves its end, any
// other its start (isPlus: outward). Kept within the source and 100 ms.
bool cutMusic(CLVSlideshow* show, int64_t index, int64_t amountMs, bool isPlus, int cutType);

} // namespace LVSlideEdits

// Moves the selected picture slides, in their order, to stand together from
// `slot` on, and keeps the selection on them. The storyboard and the timeline
// reorder this way. Takes the slideshow's edit guard itself.
void LVMoveSelectedSlides(CLVSlideshow* show, COVSelector& selection, int slot);
