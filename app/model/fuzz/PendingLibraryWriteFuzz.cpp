// Fuzz target of the reader of library changes another run kept aside:
// any bytes as such a file in a resource folder that holds a library file
// and two photos, read and made as the next write makes them (its entries
// merged, its removed photos' files settled). "@FOLDER@" in the input
// stands for the folder's path, so seeds can name the library they are for.
#include "CLVRcLibrary.h"
#include "CLVResource.h"
#include "FuzzScratchFolder.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

const char kLibrary[] = R"(<?xml version="1.0"?>
<VozudodivResource version="2.0"><Resource id="photo" c_id="9" type="pic"><ResourceContext name="photo" path="photo.png"/></Resource><Resource id="gone" c_id="9" type="pic"><ResourceContext name="gone" path="gone.png"/></Resource><Category id="9" name="Trip" group_index="3"/></VozudodivResource>
)";

} // namespace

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
    if (!photoMade)
        return 0;
    for (const char* name : {"photo.png", "gone.png"})
        std::filesystem::copy_file(fuzzScratchFolder() + "/photo.png", folder + "/" + name, error);
    // The library a kept file names is its folder with links resolved.
    const std::string real = std::filesystem::canonical(folder, error).string();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (size_t at = bytes.find("@FOLDER@"); at != std::string::npos; at = bytes.find("@FOLDER@", at + real.size()))
        bytes.replace(at, 8, real);
    if (!fuzzWriteFile(folder + "/lvResourceConfig.xml", reinterpret_cast<const uint8_t*>(kLibrary), sizeof kLibrary - 1)
        || !fuzzWriteFile(folder + "/.lvResourceConfig.pending-fuzz.xml", reinterpret_cast<const uint8_t*>(bytes.data()),
                          bytes.size()))
        return 0;
    CLVRcLibrary library;
    library.loadXml(folder.c_str());
    // A change, so that the write merges the file and makes the kept changes.
    if (CLVResource* photo = library.getResourceByID("photo")) {
        CLVRcLibrary::Batch batch(library);
        photo->setCategoryID("10");
        batch.markChanged();
    }
    library.writeNow(folder.c_str());
    return 0;
}
