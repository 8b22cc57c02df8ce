#include "CLVResource.h"

#include <atomic>

#include "CLVRcLibrary.h"
#include "COVImageDecode.h"
#include "LVResourceSupport.h"
#include "ModelXml.h"
#include "OVCoreLib/OVXmlRead.h"

#include "OVCodecs/COVDecoder.h"

CLVResource::CLVResource(LVState state, LVResourceType type)
    : m_type(type)
    , m_state(state)
{
}

CLVResource::~CLVResource()
{
    delete m_object;
    delete m_context;
}

bool CLVResource::setID(const char* id)
{
    if (!id)
        return false;
    m_id = id;
    m_hasID = true;
    return true;
}

namespace {
std::atomic<uint64_t> g_categoryChanges{0};
} // namespace

uint64_t CLVResource::categoryChanges()
{
    return g_categoryChanges.load(std::memory_order_acquire);
}

bool CLVResource::setCategoryID(const char* id)
{
    if (!id)
        return false;
    m_categoryID = id;
    m_hasCategory = true;
    g_categoryChanges.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

bool CLVResource::setState(LVState state)
{
    m_state = state;
    if (m_context)
        m_context->setState(state);
    return true;
}

bool CLVResource::setContext(CLVRcContext* context)
{
    if (!context)
        return false;
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    if (context != m_context)
        delete m_context;
    m_context = context;
    m_context->setState(m_state);
    return true;
}

bool CLVResource::setResourceObject(IOVDecoderInterface* object)
{
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    if (object != m_object)
        delete m_object;
    m_object = object;
    return true;
}

IOVDecoderInterface* CLVResource::getResourceObject()
{
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    if (!m_object)
        createObj();
    return m_object;
}

bool CLVResource::createObj()
{
    std::lock_guard<std::recursive_mutex> lock(CLVRcLibrary::lazyLock());
    if (!m_context)
        return true;
    if (m_type == LV_RESOURCE_MUSIC) {
        const std::string full = LVResolveResourcePath(m_context->getPath(), m_state);
        if (full.empty())
            return false;
        // Asked for on the main thread (drags, edits, a show's music): the
        // head comes from the head reader, the file is read at the first pull.
        auto* decoder = new COVDecoder(full.c_str(), COVDecoder::FromKnownHead{});
        if (decoder->getLastError() != 0) {
            delete decoder;
            return false;
        }
        m_object = decoder;
        return true;
    }
    if (m_type == LV_RESOURCE_PICTURE) {
        // Nothing is decoded here (the explorer asks on the main thread, for
        // every picture of a drag): the source asks the context for the
        // picture when it draws, on the pulling thread, so the picture stays
        // within the context's budget and comes back after it was let go.
        if (m_context->mayHavePicture())
            m_object = new COVImageDecode([this] { return m_context ? m_context->getThumbnail() : QImage(); });
        return true;
    }
    return true;
}

CLVResource::Stored CLVResource::stored() const
{
    Stored s;
    s.id = m_id;
    s.categoryID = m_categoryID;
    s.type = m_type;
    if (m_context) {
        s.hasContext = true;
        s.name = m_context->storedName();
        s.path = m_context->storedPath();
    }
    return s;
}

bool CLVResource::saveToXmlNode(const Stored& stored, xmlNode* node)
{
    if (!lvxml::nameIs(node, "Resource"))
        return false;
    lvxml::set(node, "id", stored.id);
    lvxml::set(node, "c_id", stored.categoryID);
    if (stored.type == LV_RESOURCE_PICTURE)
        lvxml::set(node, "type", "pic");
    else if (stored.type == LV_RESOURCE_MUSIC)
        lvxml::set(node, "type", "audio");
    if (stored.hasContext) {
        if (xmlNode* child = xmlNewNode(nullptr, BAD_CAST "ResourceContext")) {
            CLVRcContext::saveToXmlNode(stored.name, stored.path, child);
            xmlAddChild(node, child);
        }
    }
    return true;
}

bool CLVResource::loadFromXmlNode(xmlNode* node)
{
    if (!lvxml::nameIs(node, "Resource"))
        return false;
    bool found = false;
    const std::string type = lvxml::text(node, "type", &found);
    if (found && type == "pic")
        m_type = LV_RESOURCE_PICTURE;
    else if (found && type == "audio")
        m_type = LV_RESOURCE_MUSIC;
    // White space or a comment may stand before the context in a file a
    // person indented or another tool wrote.
    xmlNode* child = OVXmlFirstElement(node);
    if (!lvxml::nameIs(child, "ResourceContext")) {
        COVObject::LogMessage(OV_LOG_ERROR, "Read resource: Context node Read failure (resource \"%s\")",
                              lvxml::text(node, "id").c_str());
        return false;
    }
    CLVRcContext* context = LVCreateRcContext(m_type);
    if (!context)
        return false;
    delete m_context;
    m_context = context; // keeps its own state (user) as the file's resources are
    if (!context->loadFromXmlNode(child))
        return false;
    std::string v = lvxml::text(node, "id", &found);
    if (found)
        setID(v.c_str());
    v = lvxml::text(node, "c_id", &found);
    if (found)
        setCategoryID(v.c_str());
    return true;
}

CLVResource* CLVResource::Clone() const
{
    auto* r = new CLVResource(m_state, m_type);
    if (m_context)
        r->setContext(m_context->Clone());
    if (m_object)
        r->setResourceObject(m_object->Clone());
    if (m_hasID)
        r->setID(m_id.c_str());
    if (m_hasCategory)
        r->setCategoryID(m_categoryID.c_str());
    return r;
}
