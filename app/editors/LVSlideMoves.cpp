#include "LVSlideMoves.h"

#include "COVSelector.h"
#include "LVEditGuard.h"

#include "CLVSlideshow.h"
#include "LVResourceTypes.h"

void LVMoveSelectedSlides(CLVSlideshow* show, COVSelector& selection, int slot)
{
    LVEditGuard guard(show);
    selection.sort(0);
    for (int j = 0; j < selection.getSelectCount(); ++j) {
        const int s = selection.getSelectByIndex(j);
        if (s < slot)
            --slot;
        show->moveSlideToIndex(s, slot, LV_TRACK_VIDEO);
        selection.changeSelectForMove(s, slot);
        ++slot;
    }
}
