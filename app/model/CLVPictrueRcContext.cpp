#include "CLVPictrueRcContext.h"

#include "LVResourceSupport.h"
#include "CLVRcLibrary.h"
#include "ModelXml.h"

#include "OVCoreLib/COVFileManager.h"

bool LVLoadStoredFileContext(CLVRcContext* context, xmlNode* node)
{
    if (!lvxml::nameIs(node, "ResourceContext"))
        return false;
    context->CLVRcContext::loadFromXmlNode(node);
    // Stored paths are outside input: they must name a file inside the folder.
    const std::string full = LVResolveResourcePath(context->getPath(), LV_STATE_USER);
    if (full.empty()) {
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR: refused resource path \"%s\" outside the resource folder.",
                              context->getPath() ? context->getPath() : "");
        return false;
    }
    return COVFileManager::PathFileExist(full.c_str(), false);
}

bool CLVPictrueRcContext::loadFromXmlNode(xmlNode* node)
{
    return LVLoadStoredFileContext(this, node);
}

bool CLVPictrueRcContext::createThumbnail()
{
    if (!m_picture.isNull())
        return true;
    const std::string full = fullPath();
    if (full.empty())
        return false;
    const QSize size = getFullSize();
    QSize decodedFrom;
    QImage img = LVLoadCGImageReduced(full.c_str(), size.isValid() ? LVReductionToFit(size, kLVLibraryPictureSide) : 1,
                                      &decodedFrom);
    if (img.isNull())
        return false;
    if (decodedFrom.isValid())
        m_fullSize = decodedFrom;
    keepLoadedPicture(img);
    return true;
}

QSize CLVPictrueRcContext::getFullSize()
{
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    if (!m_fullSize.isValid()) {
        const std::string full = fullPath();
        if (!full.empty())
            m_fullSize = LVPictureFileSize(full.c_str());
    }
    return m_fullSize;
}
