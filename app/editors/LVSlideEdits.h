#pragma once
// The slideshow edits both editors make. Each takes the slideshow's edit
// guard itself and leaves the document consistent, begin times included;
// the editors only translate their views' gestures into these calls and
// then reload, seek and mark the project changed. An edit answers true only
// when the slideshow changed: one that leaves it as it was (a trim held at
// its limit, a clip already at 0) must not mark the project unsaved.
#include <cstdint>
#include <string>
#include <vector>

class CLVColorSlide;
class CLVMusicSlide;
class CLVPictrueSlide;
class CLVResource;
class CLVSlide;
class CLVSlideshow;
class COVSelector;
class LVTime;
class QColor;

namespace LVSlideEdits {

// The picture or music slide at `index` of its track; null outside it.
CLVPictrueSlide* pictureAt(CLVSlideshow* show, int64_t index);
CLVMusicSlide* musicAt(CLVSlideshow* show, int64_t index);
// Where slide `index` of `track` begins, in ms; -1 when there is none.
int64_t beginMs(CLVSlideshow* show, int64_t index, int track);
// The slide as the project document holds it (times, transition, edit
// settings): equal texts before and after an edit mean it changed nothing.
std::string documentText(const CLVSlide* slide);

// A new picture's duration and a new transition's, in ms.
constexpr int64_t kPictureMs = 2000;
constexpr int64_t kTransitionMs = 1000;

// Puts a picture slide of `resource` at `index` (appended when the index is
// outside the track) and shifts the selection behind it.
CLVPictrueSlide* insertPicture(CLVSlideshow* show, CLVResource* resource, int64_t index, COVSelector& selection);
// Puts pictures of `resources`, in their order, from `index` on; how many.
int insertPictures(CLVSlideshow* show, const std::vector<CLVResource*>& resources, int64_t index,
                   COVSelector& selection);
// A colour slide at `index`, or appended when `index` is the track's length;
// null for any other index.
CLVColorSlide* insertColour(CLVSlideshow* show, const QColor& colour, int64_t index);

// Adds a music clip of `resource`, as long as its sound, from `begin` on;
// null (and a log line) when its sound cannot be read. A song whose sound
// is not measured yet is placed at its container's length (or a stand-in
// before its head is read), and the clip waits for the measure: the model
// brings it within the sound when it lands (CLVMusicSlide).
CLVMusicSlide* insertMusic(CLVSlideshow* show, CLVResource* resource, LVTime begin);
// Adds clips of `resources` one after another from `begin` on, passing over
// those without readable sound; how many.
int insertMusicClips(CLVSlideshow* show, const std::vector<CLVResource*>& resources, LVTime begin);

// Gives picture `index` the transition `id` at the default duration; the
// empty effect clears it. False when it had just that already.
bool setTransition(CLVSlideshow* show, int64_t index, const char* id);

// A picture's duration or its transition's; false when the slide refuses it
// or has it already.
bool setSlideDuration(CLVSlideshow* show, int64_t index, int64_t ms);
bool setTransitionDuration(CLVSlideshow* show, int64_t index, int64_t ms);
// Trims picture `index` by `amountMs`: `cutType` 1 moves its end (isPlus:
// later), a picture has no start to trim (false). Kept at 100 ms at least.
bool trimPicture(CLVSlideshow* show, int64_t index, int64_t amountMs, bool isPlus, int cutType);
// Moves the boundary between picture `index` and its transition by
// `amountMs` (isPlus: later), each kept at 100 ms at least; false without a
// transition.
bool moveTransitionStart(CLVSlideshow* show, int64_t index, int64_t amountMs, bool isPlus);

// Removes one slide of `track` and updates the selection; a removed picture
// that gave the fixed thumbnail lets the thumbnail follow the show again.
bool removeSlide(CLVSlideshow* show, int64_t index, int track, COVSelector& selection);
// Removes every selected slide of `track` and clears the selection; how many went.
int deleteSelection(CLVSlideshow* show, int track, COVSelector& selection);

// Trims music clip `index` by `amountMs`: `cutType` 1 moves its end, any
// other its start (isPlus: outward). Kept within the source and 100 ms.
bool cutMusic(CLVSlideshow* show, int64_t index, int64_t amountMs, bool isPlus, int cutType);
// Moves music clip `index` by `amountMs` (isPlus: later), not before 0;
// false when it already starts at 0 and would move earlier.
bool moveMusic(CLVSlideshow* show, int64_t index, int64_t amountMs, bool isPlus);
// After the clip editor changed clip `index`'s cut: its duration follows.
void takeMusicCut(CLVSlideshow* show, int64_t index);

} // namespace LVSlideEdits

// Moves the selected picture slides, in their order, to stand together from
// `slot` on, and keeps the selection on them. The storyboard and the timeline
// reorder this way. Takes the slideshow's edit guard itself. True when the
// order changed.
bool LVMoveSelectedSlides(CLVSlideshow* show, COVSelector& selection, int slot);
