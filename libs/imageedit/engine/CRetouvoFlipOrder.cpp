/*
 * Mirrors coordinates across the saved picture size and stores the flip type beside the base
 * attributes. The base load or save runs first, and a failure there stops the flip's own part. A
 * flip keeps the picture's size, so one saved size serves both directions.
 */
#include "CRetouvoFlipOrder.h"

#include "RetouvoXmlUtil.h"

using namespace retouvo;

CRetouvoFlipOrder::CRetouvoFlipOrder()
    : CRetouvoOrder(ImageEditOrderFlip)
{
}

CRetouvoFlipOrder::~CRetouvoFlipOrder() = default;

// A mirror is its own inverse, so both directions share one map.
COVPointEx CRetouvoFlipOrder::getThisPointFromPreviousPoint(COVPointEx p) const
{
    // With a width of 100, x = 30 goes to 70, and 70 goes back to 30.
    if (m_flipType == 7)
        return {m_savedSize.w - p.x, p.y};
    if (m_flipType == 8)
        return {p.x, m_savedSize.h - p.y};
    return {0.0, 0.0};
}

COVPointEx CRetouvoFlipOrder::getPreviousPointFromThisPoint(COVPointEx p) const
{
    return getThisPointFromPreviousPoint(p);
}

COVRectEx CRetouvoFlipOrder::getThisRectFromPrevisousRect(COVRectEx r) const
{
    // The right edge becomes the left one, so the rectangle's own width comes off too: x = 10, w =
    // 20 in a width of 100 gives 70.
    if (m_flipType == 7)
        return {m_savedSize.w - r.x - r.w, r.y, r.w, r.h};
    if (m_flipType == 8)
        return {r.x, m_savedSize.h - r.y - r.h, r.w, r.h};
    return {0.0, 0.0, r.w, r.h};
}

COVRectEx CRetouvoFlipOrder::getPrevisousRectFromThisRect(COVRectEx r) const
{
    return getThisRectFromPrevisousRect(r);
}

bool CRetouvoFlipOrder::saveToXmlNode(xmlNode* element) const
{
    if (!CRetouvoOrder::saveToXmlNode(element))
        return false;
    setAttr(element, "flipType", formatInt(m_flipType));
    return true;
}

bool CRetouvoFlipOrder::loadFromXmlNode(xmlNode* element)
{
    if (!CRetouvoOrder::loadFromXmlNode(element))
        return false;
    // Without the attribute the current type stays.
    if (hasAttr(element, "flipType"))
        m_flipType = attrInt(element, "flipType", 0);
    return true;
}

CRetouvoOrder* CRetouvoFlipOrder::clone() const
{
    return new CRetouvoFlipOrder(*this);
}
