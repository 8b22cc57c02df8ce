#pragma once
// Finds the catalogue file among the Profilor resources (id 10000).
#include "OVCoreLib/COVResourceLoad.h"

class COVResourceFormat : public COVResourceLoad {
public:
    static constexpr int kFormatContextId = 10000;
    explicit COVResourceFormat(const char* bundleIdentifier);
    const char* getResourceName(int id) override;
    const char* getResourcePathName(int id) override;
};
