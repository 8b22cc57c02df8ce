#include "CLVRcContext.h"

#include "CLVRcLibrary.h"
#include "LVResourceSupport.h"
#include "ModelXml.h"

CLVRcContext::CLVRcContext() = default;
CLVRcContext::~CLVRcContext() = default;

IOVDecoderInterface* CLVRcContext::createObject()
{
    return nullptr;
}

bool CLVRcContext::createThumbnail()
{
    return false;
}

bool CLVRcContext::setPath(const char* path)
{
    if (!path)
        return false;
    m_path = path;
    m_hasPath = true;
    return true;
}

bool CLVRcContext::setName(const char* name)
{
    if (!name)
        return false;
    m_name = name;
    m_hasName = true;
    return true;
}

std::string CLVRcContext::fullPath() const
{
    return LVResolveResourcePath(getPath(), m_state);
}

QImage CLVRcContext::getThumbnail()
{
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    if (m_picture.isNull())
        createThumbnail();
    return m_picture;
}

bool CLVRcContext::setThumbnailFroCite(const QImage& picture)
{
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    m_picture = picture;
    m_owned = false;
    return true;
}

bool CLVRcContext::setThumbnailFroClone(const QImage& picture)
{
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    if (m_owned)
        m_picture = QImage();
    if (picture.isNull())
        return false;
    m_picture = picture.copy();
    m_owned = true;
    return true;
}

CLVRcContext* CLVRcContext::Clone() const
{
    auto* c = new CLVRcContext;
    if (m_hasName)
        c->setName(m_name.c_str());
    if (m_hasPath)
        c->setPath(m_path.c_str());
    c->m_picture = m_owned ? m_picture.copy() : m_picture;
    c->m_owned = m_owned;
    return c;
}

bool CLVRcContext::saveToXmlNode(xmlNode* node) const
{
    if (!lvxml::nameIs(node, "ResourceContext"))
        return false;
    lvxml::set(node, "name", m_name);
    lvxml::set(node, "path", m_path);
    return true;
}

bool CLVRcContext::loadFromXmlNode(xmlNode* node)
{
    if (!node)
        return false;
    bool found = false;
    std::string v = lvxml::text(node, "name", &found);
    if (found)
        setName(v.c_str());
    v = lvxml::text(node, "path", &found);
    if (found)
        setPath(v.c_str());
    return true;
}
