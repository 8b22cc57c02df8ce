#pragma once
#include "CLVRcContext.h"

// A picture file; its picture is decoded on first use, at half, a quarter
// or an eighth of its size when that still fits kLVLibraryPictureSide.
class CLVPictrueRcContext : public CLVRcContext {
public:
    bool loadFromXmlNode(xmlNode* node) override;
    bool createThumbnail() override;
    QSize getFullSize() override;
};

// True when node is a "ResourceContext" whose stored file lies inside the
// resource folder and exists; logs a refused path.
bool LVLoadStoredFileContext(CLVRcContext* context, xmlNode* node);
