// Fuzz target of the reader of the record of removed photos' files a run
// that died left: any bytes as such a record in a resource folder whose
// library names one photo and not another, settled as a start settles it.
// Whatever the bytes, the photo an entry names and a file beside the folder
// stay ("@MARK@" in the input stands for the unnamed file's mark, so a seed
// can name the very file).
#include "CLVRcLibrary.h"
#include "FuzzScratchFolder.h"
#include "LVRemovedFiles.h"

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const char kLibrary[] = R"(<?xml version="1.0"?>
<VozudodivResource version="2.0"><Resource id="photo" c_id="9" type="pic"><ResourceContext name="photo" path="photo.png"/></Resource><Category id="9" name="Trip" group_index="3"/></VozudodivResource>
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = fuzzScratchFolder() + "/Resource";
    const std::string beside = fuzzScratchFolder() + "/beside.png";
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder + "/sub", error);
    static const bool photoMade = [] {
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(0x3366cc);
        return picture.save(QString::fromStdString(fuzzScratchFolder() + "/photo.png"));
    }();
    if (!photoMade)
        return 0;
    for (const char* name : {"photo.png", "removed.png", "sub/removed.png"})
        std::filesystem::copy_file(fuzzScratchFolder() + "/photo.png", folder + "/" + name, error);
    std::filesystem::copy_file(fuzzScratchFolder() + "/photo.png", beside,
                               std::filesystem::copy_options::skip_existing, error);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string mark = LVFileMark(folder + "/removed.png");
    for (size_t at = bytes.find("@MARK@"); at != std::string::npos; at = bytes.find("@MARK@", at + mark.size()))
        bytes.replace(at, 6, mark);
    if (!fuzzWriteFile(folder + "/lvResourceConfig.xml", reinterpret_cast<const uint8_t*>(kLibrary), sizeof kLibrary - 1)
        || !fuzzWriteFile(folder + "/.lvResourceConfig.removing-fuzz.xml",
                          reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        return 0;
    {
        CLVRcLibrary library;
        library.loadXml(folder.c_str());
    }
    // What no record can prove removable.
    if (!std::filesystem::exists(folder + "/photo.png") || !std::filesystem::exists(beside))
        std::abort();
    return 0;
}
