/*
 * Extends a slide with a transition and a history of picture edits, and carries both through
 * copying, saving and loading. The transition is a flag, an ID and two times; the times are
 * refused until an ID is set, so loading sets the ID first. The keep time it reports is the
 * slide's own plus the transition's.
 */
#include "CLVPictrueSlide.h"

#include "ModelXml.h"

CLVPictrueSlide::CLVPictrueSlide()
    : CLVSlide(LV_RESOURCE_PICTURE, nullptr)
{
}

CLVPictrueSlide::~CLVPictrueSlide() = default;

CLVSlide* CLVPictrueSlide::clone() const
{
    auto* copy = new CLVPictrueSlide;
    copyPictureTo(*copy);
    return copy;
}

void CLVPictrueSlide::copyPictureTo(CLVPictrueSlide& to) const
{
    to.CLVSlide::operator=(*this);
    to.m_transitionID = m_transitionID;
    to.m_hasTransition = m_hasTransition;
    to.m_tsBegin = m_tsBegin;
    to.m_tsKeep = m_tsKeep;
    // Emptied first, so the target ends with just the source's orders in the same sequence, each a
    // clone of its own.
    to.m_context.clearOrder();
    for (int i = 0; i < m_context.getOrderCount(); ++i)
        if (const CRetouvoOrder* order = m_context.getOrderByIndex(i))
            to.m_context.push_backOrder(order->clone());
}

bool CLVPictrueSlide::hasTransition() const
{
    return m_hasTransition && m_transitionID != LV_EMPTY_EFFECT_ID;
}

LVTime CLVPictrueSlide::getSlideKeepTime() const
{
    if (!hasTransition())
        return m_keep;
    // A slide kept 3000 ms with a 1000 ms transition answers 4000.
    return LVTime(m_keep.getTime() + m_tsKeep.getTime());
}

void CLVPictrueSlide::setTransitionID(const char* id)
{
    m_transitionID = id ? id : LV_EMPTY_EFFECT_ID;
    m_hasTransition = true;
    // Without an effect nothing may lengthen the slide, so times left by an earlier transition are
    // reset.
    if (m_transitionID == LV_EMPTY_EFFECT_ID) {
        m_tsBegin = LVTime();
        m_tsKeep = LVTime();
    }
}

bool CLVPictrueSlide::setTsBeginTime(LVTime t)
{
    if (!m_hasTransition)
        return false;
    m_tsBegin = t;
    return true;
}

bool CLVPictrueSlide::setTsKeepTime(LVTime t)
{
    // Stricter than the begin time: the empty effect is refused too, which keeps its duration at
    // 0.
    if (!hasTransition())
        return false;
    m_tsKeep = t;
    return true;
}

bool CLVPictrueSlide::saveToSlideShow(xmlNode* element) const
{
    if (!CLVSlide::saveToSlideShow(element))
        return false;
    lvxml::set(element, "transitionID", m_hasTransition ? m_transitionID : std::string());
    lvxml::set(element, "TSBeginTime", lvxml::fromInt(m_tsBegin.getTime()));
    lvxml::set(element, "TSKeepTime", lvxml::fromInt(m_tsKeep.getTime()));
    xmlNode* child = xmlNewNode(nullptr, BAD_CAST "image_eidt_context");
    if (child) {
        // Once added, the child is freed with the element; one that failed to save has no owner
        // and is freed here.
        if (m_context.saveToXmlNode(child))
            xmlAddChild(element, child);
        else
            xmlFreeNode(child);
    }
    return true;
}

bool CLVPictrueSlide::loadFromSlideShow(xmlNode* element)
{
    if (!CLVSlide::loadFromSlideShow(element))
        return false;
    bool found = false;
    const std::string id = lvxml::text(element, "transitionID", &found);
    // An empty value means the slide never had a transition.
    if (found && !id.empty())
        setTransitionID(id.c_str());
    const std::string begin = lvxml::text(element, "TSBeginTime", &found);
    if (found)
        setTsBeginTime(LVTime(LVClampDocumentMs(lvxml::toInt(begin))));
    const std::string keep = lvxml::text(element, "TSKeepTime", &found);
    if (found)
        setTsKeepTime(LVTime(LVClampDocumentMs(lvxml::toInt(keep))));
    if (xmlNode* child = lvxml::firstChild(element, "image_eidt_context"))
        m_context.loadFromXmlNode(child);
    return true;
}
