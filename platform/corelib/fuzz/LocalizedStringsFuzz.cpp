// Fuzz target of the name table reader: any bytes as a ".strings" table (the
// catalogue's "localizedformat", the application's own), read as the
// program loads one and looked up.
#include "FuzzInputFile.h"

#include "OVCoreLib/COVLocalizedStrings.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInputFile file = fuzzInputFile(data, size);
    if (file.path.empty())
        return 0;
    COVLocalizedStrings table(file.path.c_str());
    (void)table.GetCount();
    (void)table.getLocalizedString("MPEG-4");
    (void)table.getLocalizedString("", "comment");
    return 0;
}
