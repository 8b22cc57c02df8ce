#include "LVModelWorkers.h"

#include "CLVSlideshow.h"
#include "LVThumbnailService.h"

void LVStopModelWorkers()
{
    LVThumbnailService::shared().stopWorkers();
    CLVSlideshow::stopAheadWorkers();
}
