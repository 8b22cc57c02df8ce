/*
 * Keeps one category's ID, name and group number and moves them to and from a "Category" XML
 * element. Loading goes through the same setters that callers use, so an attribute the element
 * lacks leaves the old value and its flag as they were. An element of another name is logged and
 * refused before anything changes.
 */
#include "CLVResourceCategory.h"

#include "ModelXml.h"

#include <climits>

CLVResourceCategory::CLVResourceCategory(LVState state)
    : m_state(state)
{
}

CLVResourceCategory::~CLVResourceCategory() = default;

bool CLVResourceCategory::setID(const char* id)
{
    if (!id)
        return false;
    m_id = id;
    m_hasID = true;
    return true;
}

bool CLVResourceCategory::setName(const char* name)
{
    if (!name)
        return false;
    m_name = name;
    m_hasName = true;
    return true;
}

bool CLVResourceCategory::saveToXmlNode(xmlNode* node) const
{
    if (!node)
        return false;
    if (!lvxml::nameIs(node, "Category")) {
        COVObject::LogMessage(OV_LOG_WARNING, "ZOR:Save category:The category label is not match! category name=\"%s\"", m_name.c_str());
        return false;
    }
    lvxml::set(node, "id", m_id);
    lvxml::set(node, "name", m_name);
    lvxml::set(node, "group_index", lvxml::fromInt(m_group));
    return true;
}

bool CLVResourceCategory::loadFromXmlNode(xmlNode* node)
{
    if (!node)
        return false;
    if (!lvxml::nameIs(node, "Category")) {
        COVObject::LogMessage(OV_LOG_WARNING, "ZOR:Read category:The category label is not match! category name=\"%s\"", m_name.c_str());
        return false;
    }
    bool found = false;
    std::string v = lvxml::text(node, "id", &found);
    if (found)
        setID(v.c_str());
    v = lvxml::text(node, "name", &found);
    if (found)
        setName(v.c_str());
    v = lvxml::text(node, "group_index", &found);
    if (found) {
        // Parsed as 64 bits and checked before the cast: 3000000000 does not fit an int, so it is
        // logged and the old group stays instead of a wrapped number.
        const int64_t group = lvxml::toInt(v);
        if (group >= INT_MIN && group <= INT_MAX)
            m_group = static_cast<int>(group);
        else
            COVObject::LogMessage(OV_LOG_WARNING, "ZOR: category \"%s\" has a group index out of range; ignored.", m_name.c_str());
    }
    return true;
}

CLVResourceCategory* CLVResourceCategory::Clone() const
{
    auto* c = new CLVResourceCategory(m_state);
    c->m_group = m_group;
    // Only texts that were set are copied, so a null from getID or getName stays null in the copy.
    if (m_hasID)
        c->setID(m_id.c_str());
    if (m_hasName)
        c->setName(m_name.c_str());
    return c;
}
