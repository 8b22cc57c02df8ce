// Fuzz target of the resource library reader: any bytes as
// "lvResourceConfig.xml" of a resource folder (holding one picture the seeds
// name), read as a start reads it, and written back as the first change
// writes it: the damaged file kept aside, the file read again and merged
// with what this run holds.
#include "CLVRcContext.h"
#include "CLVRcLibrary.h"
#include "CLVResource.h"
#include "FuzzScratchFolder.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = fuzzScratchFolder() + "/Resource";
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    static const bool photoMade = [] {
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(0x3366cc);
        return picture.save(QString::fromStdString(fuzzScratchFolder() + "/photo.png"));
    }();
    if (photoMade)
        std::filesystem::copy_file(fuzzScratchFolder() + "/photo.png", folder + "/photo.png", error);
    if (!fuzzWriteFile(folder + "/lvResourceConfig.xml", data, size))
        return 0;
    CLVRcLibrary library;
    library.loadXml(folder.c_str());
    for (int i = 0; i < library.getResourceCount(); ++i)
        if (const CLVRcContext* context = library.getResourceByIndex(i)->getContext())
            (void)context->fullPath();
    library.writeNow(folder.c_str());
    return 0;
}
