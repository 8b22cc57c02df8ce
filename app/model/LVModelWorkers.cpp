#include "LVModelWorkers.h"

#include "CLVSlideshow.h"
#include "LVMeasureLandings.h"
#include "LVThumbnailService.h"

void LVStopModelWorkers()
{
    LVThumbnailService::shared().stopWorkers();
    CLVSlideshow::stopAheadWorkers();
    LVMeasureLandings::shared().stop();
}
