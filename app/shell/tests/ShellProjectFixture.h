#pragma once
// Project documents for the shell's tests, written through the model.
#include "CLVColorSlide.h"
#include "CLVPictrueRcContext.h"
#include "CLVPictrueSlide.h"
#include "CLVRcLibrary.h"
#include "CLVSlideshowManager.h"
#include "CRetouvoTextOrder.h"

#include <QColor>

#include <string>

namespace shelltest {

// The colour of slideshow i's slide in colourProject.
inline QColor colourOf(int i)
{
    static const QColor colours[] = {QColor(220, 40, 40), QColor(40, 180, 60), QColor(40, 80, 220),
                                     QColor(230, 200, 30), QColor(200, 60, 200), QColor(30, 200, 200),
                                     QColor(240, 140, 20), QColor(120, 120, 120)};
    return colours[i % 8];
}

// A project of count slideshows ("Show 1", ...) of one colour slide each,
// written to path; false when it could not be written.
inline bool writeColourProject(const std::string& path, int count)
{
    CLVRcLibrary library;
    CLVSlideshowManager project;
    project.setResourceLibrary(&library);
    for (int i = 0; i < count; ++i) {
        auto* show = new CLVSlideshow;
        show->setName(("Show " + std::to_string(i + 1)).c_str());
        auto* slide = new CLVColorSlide;
        slide->setKeepTime(LVTime(2000));
        const QColor c = colourOf(i);
        slide->setColorComponents(c.redF(), c.greenF(), c.blueF(), 1.0);
        show->addSlide(slide, LV_TRACK_VIDEO);
        show->setThumbnailForColorSlide(slide);
        project.addSlideshow(show);
    }
    return project.saveToXml(path.c_str());
}

// A project of one slideshow, name, of one slide showing photo as the
// library's picture id for keepMs, with a caption when one is given; false
// when it could not be written.
inline bool writePhotoProject(const std::string& path, const std::string& photo, const char* id, const char* name,
                              int keepMs, const std::string& caption = {})
{
    CLVRcLibrary library;
    auto* resource = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
    resource->setID(id);
    auto* context = new CLVPictrueRcContext;
    context->setPath(photo.c_str());
    resource->setContext(context);
    library.addResource(resource);
    CLVSlideshowManager project;
    project.setResourceLibrary(&library);
    auto* show = new CLVSlideshow;
    show->setRcLibrar(&library);
    show->setName(name);
    auto* slide = new CLVPictrueSlide;
    slide->setID(id);
    slide->setKeepTime(LVTime(keepMs));
    if (!caption.empty()) {
        auto* text = new CRetouvoTextOrder;
        text->setTextStr(caption.c_str());
        slide->getImageContext()->push_backOrder(text);
    }
    show->addSlide(slide, LV_TRACK_VIDEO);
    project.addSlideshow(show);
    return project.saveToXml(path.c_str());
}

} // namespace shelltest
