/*
 * Keeps what slides have in common: the resource ID, the type, the start and the duration, with
 * their reading and writing as a "Slide" element. Times from a document are clamped first and then
 * pass the setters' own checks.
 */
#include "CLVSlide.h"

#include "ModelXml.h"

#include <algorithm>

int64_t LVClampDocumentMs(int64_t ms)
{
    return std::clamp<int64_t>(ms, 0, LVTime::kMaxMs);
}

CLVSlide::CLVSlide(LVResourceType type, const char* id)
    : m_type(type)
{
    if (id)
        setID(id);
}

CLVSlide::~CLVSlide() = default;

CLVSlide* CLVSlide::clone() const
{
    // The copy constructor copies the strings too, so the clone shares nothing with this slide;
    // the caller owns it.
    return new CLVSlide(*this);
}

LVTime CLVSlide::getSlideKeepTime() const
{
    return m_keep;
}

bool CLVSlide::setID(const char* id)
{
    if (!id)
        return false;
    m_id = id;
    m_hasID = true;
    return true;
}

bool CLVSlide::setKeepTime(LVTime t)
{
    // This also guards loading: a keep_time of -5 is clamped to 0, refused here, and the slide
    // keeps the duration it had.
    if (t.getTime() == 0)
        return false;
    m_keep = t;
    return true;
}

bool CLVSlide::saveToSlideShow(xmlNode* element) const
{
    if (!lvxml::nameIs(element, "Slide"))
        return false;
    lvxml::set(element, "resource_id", m_hasID ? m_id : std::string());
    const char* type = m_type == LV_RESOURCE_MUSIC ? "audio" : m_type == LV_RESOURCE_COLOR ? "color" : "pic";
    lvxml::set(element, "type", type);
    lvxml::set(element, "Begin_time", lvxml::fromInt(m_begin.getTime()));
    lvxml::set(element, "keep_time", lvxml::fromInt(m_keep.getTime()));
    return true;
}

bool CLVSlide::loadFromSlideShow(xmlNode* element)
{
    if (!lvxml::nameIs(element, "Slide"))
        return false;
    bool found = false;
    const std::string id = lvxml::text(element, "resource_id", &found);
    if (found)
        setID(id.c_str());
    // Any other type, "color" included, leaves the type the slide was constructed with.
    const std::string type = lvxml::text(element, "type", &found);
    if (found && type == "pic")
        m_type = LV_RESOURCE_PICTURE;
    else if (found && type == "audio")
        m_type = LV_RESOURCE_MUSIC;
    const std::string begin = lvxml::text(element, "Begin_time", &found);
    if (found)
        m_begin = LVTime(LVClampDocumentMs(lvxml::toInt(begin)));
    const std::string keep = lvxml::text(element, "keep_time", &found);
    if (found)
        setKeepTime(LVTime(LVClampDocumentMs(lvxml::toInt(keep))));
    return true;
}
