// Fuzz target of the photo library index reader: any bytes as
// "AlbumData.xml" of the library folder the preference names, read as the
// explorer's "Photo Albums" reads it, and every album and photo path asked
// for as the category lists them.
#include "CAlbumeta.h"
#include "FuzzScratchFolder.h"

#include "OVCoreLib/OVPreferences.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string config = fuzzScratchFolder() + "/config", library = fuzzScratchFolder() + "/Photo Library";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(library);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    OVSetAppPreference(ALBUMETA_PREFERENCE_DOMAIN, ALBUMETA_PREFERENCE_KEY, library.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzWriteFile(fuzzScratchFolder() + "/Photo Library/AlbumData.xml", data, size))
        return 0;
    CAlbumeta reader;
    if (!reader.loadIphotoData())
        return 0;
    for (int album = 0; album < reader.getMenuCount(); ++album) {
        const char* name = reader.getMenuName(album);
        for (int photo = 0; photo < reader.getPhotoCount(album); ++photo)
            (void)reader.getPhotoPath(photo, album);
        (void)reader.getPhotoPath(0, name);
    }
    return 0;
}
