/*
 * Finds the picture for a slide on the picture track, in one of two ways. LVSlidePicture asks the
 * shared thumbnail service by colour or by resource, and can be called again once onReady reports
 * the thumbnail. LVSlideEditPicture bypasses the service and takes the image straight from the
 * slide or its resource, along with its scale.
 */
#include "LVSlidePicture.h"

#include "LVThumbnailService.h"

#include "CLVRcLibrary.h"
#include "CLVSlideshow.h"

#include <QPointer>

QImage LVSlidePicture(CLVSlideshow* show, int index, const LVSlidePictureRequest& request)
{
    if (!show || index < 0 || index >= show->getSlideCountByTrackType(LV_TRACK_VIDEO))
        return request.none;
    auto* slide = dynamic_cast<CLVPictrueSlide*>(show->getSlideByIndex(index, LV_TRACK_VIDEO));
    if (!slide)
        return request.none;
    LVThumbnailService& service = LVThumbnailService::shared();
    // The callback is copied into the lambda because the request is only a reference and may be
    // gone when the thumbnail arrives.
    std::function<void()> onReady = request.onReady;
    auto ready = [onReady](const QImage&) {
        if (onReady)
            onReady();
    };
    if (auto* colour = dynamic_cast<CLVColorSlide*>(slide)) {
        if (!colour->hasColor())
            return request.none;
        return service.request(LVThumbnailSubject::color(colour->getColor()), request.size, request.requester, ready);
    }
    CLVRcLibrary* library = show->getRcLibrary();
    CLVResource* resource = library && slide->getID() ? library->getResourceByID(slide->getID()) : nullptr;
    if (!resource || !resource->getContext())
        return request.none;
    const LVThumbnailSubject subject = LVThumbnailSubject::resource(resource);
    // A subject that has failed gets the fallback image and is not requested again on the next
    // draw.
    if (service.hasFailed(subject))
        return request.none;
    // The size rule is the drawn picture's (the thumbnail's), never the
    // file's: a photo of any size the preview shows has a cell picture.
    const QImage picture = service.request(subject, request.size, request.requester, ready);
    if (picture.width() < 1 || picture.height() < 1 || picture.width() > 10000 || picture.height() > 10000)
        return {};
    return picture;
}

// `scale` must not be null: it is set to 1 before the checks, so an empty answer from them leaves
// it at 1.
QImage LVSlideEditPicture(CLVSlideshow* show, int index, double* scale)
{
    *scale = 1.0;
    if (!show || index < 0 || index >= show->getSlideCountByTrackType(LV_TRACK_VIDEO))
        return {};
    CLVSlide* slide = show->getSlideByIndex(index, LV_TRACK_VIDEO);
    if (auto* colour = dynamic_cast<CLVColorSlide*>(slide))
        return colour->getColorImage();
    if (!slide || slide->getType() != LV_RESOURCE_PICTURE || !slide->getID())
        return {};
    CLVRcLibrary* library = show->getRcLibrary();
    CLVResource* resource = library ? library->getResourceByID(slide->getID()) : nullptr;
    return resource && resource->getContext() ? resource->getContext()->getThumbnail(scale) : QImage();
}
