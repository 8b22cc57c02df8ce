#pragma once
// Bundle resources: plain files under resources/<bundle>/ beside the
// executable ($ZIDORAZI_RESOURCES overrides that folder, for tests).
// A bundle identifier maps to its folder through its last dotted component
// ("com.vozuvad.Profilor" -> "Profilor").
#include "COVObject.h"

#include <string>

struct COVResourceData {
    char path[1024] = {0};
};

// Folder of one bundle's resources, without a trailing "/".
OVCORE_EXPORT std::string OVGetBundleResourceFolder(const char* bundleIdentifier);

class OVCORE_EXPORT COVResourceLoad : public COVObject {
public:
    explicit COVResourceLoad(const char* bundleIdentifier);
    ~COVResourceLoad() override;

    // File name of resource id, null when the subclass does not know it.
    virtual const char* getResourceName(int id) = 0;
    // Sub-folder inside the bundle's resources, null for none.
    virtual const char* getResourcePathName(int id);

    // 1 when the file of id exists, with its full path in result; 0 otherwise.
    // type is accepted for compatibility (2: a file path).
    int OVLoadResource(int id, int type, COVResourceData* result);

    const std::string& bundleFolder() const { return m_folder; }

private:
    std::string m_folder;
};
