#pragma once

class CLVSlideshow;
class COVSelector;

// Moves the selected picture slides, in their order, to stand together from
// `slot` on, and keeps the selection on them. The storyboard and the timeline
// reorder this way. Takes the slideshow's edit guard itself.
void LVMoveSelectedSlides(CLVSlideshow* show, COVSelector& selection, int slot);
