#include "LVModelWorkers.h"

#include "CLVSlideshow.h"
#include "LVMeasureLandings.h"
#include "LVSlidePicturesAhead.h"
#include "LVThumbnailService.h"

void LVStopModelWorkers()
{
    // Every decoder is told before any is waited for: one still waiting for
    // memory would otherwise start its decode with what a stopped one frees.
    LVThumbnailService::shared().raiseStop();
    LVSlidePicturesAhead::raiseStop();
    LVThumbnailService::shared().stopWorkers();
    CLVSlideshow::stopAheadWorkers();
    LVMeasureLandings::shared().stop();
}
