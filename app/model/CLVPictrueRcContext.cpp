#include "CLVPictrueRcContext.h"

#include "LVResourceSupport.h"
#include "CLVRcLibrary.h"
#include "LVRemovedFiles.h"
#include "ModelXml.h"

#include "OVCoreLib/COVFileManager.h"

#include <sys/stat.h>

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
    // One look, not through a link, tells both that the file is there and
    // its mark (a link to nothing is no file, though it has one).
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode)
        || (S_ISLNK(st.st_mode) && !COVFileManager::PathFileExist(full.c_str(), false)))
        return false;
    context->setFileMarkAtRead(LVFileMark(st));
    return true;
}

bool CLVPictrueRcContext::loadFromXmlNode(xmlNode* node)
{
    return LVLoadStoredFileContext(this, node);
}

bool CLVPictrueRcContext::createThumbnail()
{
    return !loadPicture().isNull();
}

QImage CLVPictrueRcContext::loadPicture()
{
    std::string full;
    {
        std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
        if (!m_picture.isNull())
            return m_picture;
        full = fullPath();
    }
    if (full.empty())
        return QImage();
    const QSize size = getFullSize();
    QSize decodedFrom;
    QImage img = LVLoadCGImageReduced(full.c_str(), size.isValid() ? LVReductionToFit(size, kLVLibraryPictureSide) : 1,
                                      &decodedFrom);
    if (img.isNull())
        return QImage();
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    if (!m_picture.isNull())
        return m_picture;
    // Only when the file is still the one decoded.
    if (fullPath() != full)
        return img;
    if (decodedFrom.isValid())
        m_fullSize = decodedFrom;
    keepLoadedPicture(img);
    return img;
}

QSize CLVPictrueRcContext::getFullSize()
{
    std::string full;
    {
        std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
        if (m_fullSize.isValid())
            return m_fullSize;
        full = fullPath();
    }
    if (full.empty())
        return QSize();
    // The header is read outside the lock: a slow disk holds up no one else.
    const QSize size = LVPictureFileSize(full.c_str());
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    if (!m_fullSize.isValid() && fullPath() == full)
        m_fullSize = size;
    return m_fullSize.isValid() ? m_fullSize : size;
}
