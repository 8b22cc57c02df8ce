// Fuzz target of the project reader: any bytes as a .lvk file, read as the
// program opens a project (its slideshows against the library, each show's
// slides then looked up as the opened project's are), and the project saved
// again as a save after the open would write it.
#include "CLVPictrueRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVResource.h"
#include "CLVSlideshowManager.h"
#include "FuzzInputFile.h"
#include "FuzzScratchFolder.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// A library holding the picture "a" the seeds name, with a real file.
CLVRcLibrary* library()
{
    static CLVRcLibrary* shared = [] {
        auto* lib = new CLVRcLibrary;
        const std::string photo = fuzzScratchFolder() + "/a.png";
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(0x3366cc);
        picture.save(QString::fromStdString(photo));
        auto* resource = new CLVResource(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
        resource->setID("a");
        auto* context = new CLVPictrueRcContext;
        context->setPath(photo.c_str());
        resource->setContext(context);
        lib->addResource(resource);
        return lib;
    }();
    return shared;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInputFile file = fuzzInputFile(data, size);
    if (file.path.empty())
        return 0;
    std::vector<std::unique_ptr<CLVSlideshow>> shows;
    bool recovered = false;
    if (!CLVSlideshowManager::readSlideshows(file.path.c_str(), library(), &shows, &recovered))
        return 0;
    for (const std::unique_ptr<CLVSlideshow>& show : shows)
        show->updateSlide();
    CLVSlideshowManager project;
    project.setResourceLibrary(library());
    project.adoptSlideshows(std::move(shows));
    project.saveToXml((fuzzScratchFolder() + "/saved.lvk").c_str());
    return 0;
}
