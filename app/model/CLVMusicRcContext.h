#pragma once
#include "CLVRcContext.h"

// A music file.
class CLVMusicRcContext : public CLVRcContext {
public:
    bool loadFromXmlNode(xmlNode* node) override;
};
