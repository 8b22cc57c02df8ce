#include "CLVMusicSlide.h"

#include "ModelXml.h"

CLVMusicSlide::CLVMusicSlide()
    : CLVSlide(LV_RESOURCE_MUSIC, nullptr)
{
}

CLVMusicSlide::~CLVMusicSlide() = default;

bool CLVMusicSlide::saveToSlideShow(xmlNode* element) const
{
    if (!CLVSlide::saveToSlideShow(element))
        return false;
    xmlNode* child = xmlNewNode(nullptr, BAD_CAST "audio_editContext");
    if (child) {
        if (m_context.saveToXMLNode(child))
            xmlAddChild(element, child);
        else
            xmlFreeNode(child);
    }
    return true;
}

bool CLVMusicSlide::loadFromSlideShow(xmlNode* element)
{
    if (!CLVSlide::loadFromSlideShow(element))
        return false;
    xmlNode* child = lvxml::firstChild(element, "audio_editContext");
    if (!child)
        return false;
    m_context.loadFromXMLNode(child);
    return true;
}
