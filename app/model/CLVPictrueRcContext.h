#pragma once
#include "CLVRcContext.h"

// A picture file; its picture is decoded on first use, at half, a quarter
// or an eighth of its size when that still fits kLVLibraryPictureSide.
class CLVPictrueRcContext : public CLVRcContext {
public:
    bool loadFromXmlNode(xmlNode* node) override;
    bool createThumbnail() override;
    QSize getFullSize() override;

protected:
    // Decodes outside the library's lock; two threads asking at once may
    // both decode, and the first picture kept is the one that stays.
    QImage loadPicture() override;
};

// True when node is a "ResourceContext" whose stored file lies inside the
// resource folder and exists; logs a refused path.
bool LVLoadStoredFileContext(CLVRcContext* context, xmlNode* node);
