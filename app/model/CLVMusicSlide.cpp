#include "CLVMusicSlide.h"

#include "ModelXml.h"

#include <algorithm>

namespace {
// Present only on a clip that waits for its measure: the cut end it was
// placed with, in ticks. Readers that do not know it pass over it; a
// document without it holds measured clips.
constexpr const char* kAwaitsMeasure = "awaits_measure";
} // namespace

CLVMusicSlide::CLVMusicSlide()
    : CLVSlide(LV_RESOURCE_MUSIC, nullptr)
{
}

CLVMusicSlide::~CLVMusicSlide() = default;

bool CLVMusicSlide::saveToSlideShow(xmlNode* element) const
{
    if (!CLVSlide::saveToSlideShow(element))
        return false;
    if (m_awaitsMeasure)
        lvxml::set(element, kAwaitsMeasure, lvxml::fromInt(m_placedCutEnd));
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
    bool waits = false;
    const std::string placed = lvxml::text(element, kAwaitsMeasure, &waits);
    m_awaitsMeasure = waits;
    // A value that is no cut end matches none: the end counts as the user's.
    m_placedCutEnd = waits ? std::max<int64_t>(lvxml::toInt(placed), -1) : -1;
    return true;
}
