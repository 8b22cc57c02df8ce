// Fuzz target of the output format catalogue reader: any bytes as
// "formatContext.xml", read whole as at start, every category, profile and
// format then asked for what the format chooser shows, and the catalogue's
// texts gathered for a name table as the translators' tool does.
#include "COVCategoryContext.h"
#include "COVProfileContext.h"
#include "COVProfileMgr.h"
#include "CProfilor.h"
#include "FuzzInputFile.h"

#include "OVCoreLib/COVLocalizedStrings.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInputFile file = fuzzInputFile(data, size);
    if (file.path.empty())
        return 0;
    COVProfileMgr catalogue(file.path.c_str());
    (void)catalogue.GetVersion();
    for (int c = 0; c < catalogue.GetCategoryCount(); ++c) {
        (void)catalogue.GetCategoryName(c);
        (void)catalogue.GetCategoryIconID(c);
        (void)catalogue.GetCategoryName(catalogue.GetCategoryID(c));
    }
    for (int p = 0; p < catalogue.GetProfileCount(); ++p) {
        const COVProfileContext* profile = catalogue.GetProfileContext(p);
        for (int f = 0; profile && f < profile->GetFormatCount(); ++f)
            (void)profile->GetFormatContext(f);
    }
    (void)catalogue.GetDefaultFmtContext();
    (void)catalogue.GetDefaultAudioFmtContext();
    (void)catalogue.GetDefaultHDFmtContext();
    COVLocalizedStrings names(nullptr);
    catalogue.saveLocalizedStrings(&names);
    return 0;
}
