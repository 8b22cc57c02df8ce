/*
 * Loads a stored music file through the loader that picture contexts use.
 */
#include "CLVMusicRcContext.h"

#include "CLVPictrueRcContext.h"

bool CLVMusicRcContext::loadFromXmlNode(xmlNode* node)
{
    return LVLoadStoredFileContext(this, node);
}
