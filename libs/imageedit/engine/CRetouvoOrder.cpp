/*
 * Supplies what the kinds of order share: coordinates pass through unchanged, and the type and
 * saved picture size go to and from the XML element. The flip, rotation and text orders call this
 * load and save before handling their own attributes.
 */
#include "CRetouvoOrder.h"

#include "Retouvo.h"
#include "RetouvoXmlUtil.h"

using namespace retouvo;

CRetouvoOrder::CRetouvoOrder(ImageEditOrderType type)
    : m_type(type)
{
}

CRetouvoOrder::~CRetouvoOrder() = default;

// Identity maps suit an order that leaves the geometry alone, such as a caption; flips and turns
// override them.
COVPointEx CRetouvoOrder::getPreviousPointFromThisPoint(COVPointEx p) const { return p; }
COVPointEx CRetouvoOrder::getThisPointFromPreviousPoint(COVPointEx p) const { return p; }
COVRectEx CRetouvoOrder::getPrevisousRectFromThisRect(COVRectEx r) const { return r; }
COVRectEx CRetouvoOrder::getThisRectFromPrevisousRect(COVRectEx r) const { return r; }

bool CRetouvoOrder::loadFromXmlNode(xmlNode* element)
{
    if (!element)
        return false;
    if (hasAttr(element, "imageEditOrderType")) {
        const int t = attrInt(element, "imageEditOrderType", -1);
        // A number outside the range keeps the type the order already has.
        if (t >= ImageEditOrderText && t <= ImageEditOrderClip)
            m_type = static_cast<ImageEditOrderType>(t);
    }
    // A missing side reads as 0, which passes the check below. The size is stored before that
    // check, so a refused load has already changed it.
    m_savedSize.w = attrDouble(element, "imageSize_width", 0.0);
    m_savedSize.h = attrDouble(element, "imageSize_hight", 0.0);
    // The size maps points for turns and flips; one no picture can have
    // would carry any number into the editor's integer geometry.
    if (!Retouvo_CaptionRectAllowed(COVRectEx(0, 0, m_savedSize.w, m_savedSize.h))) {
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR: edit order for a picture of %g x %g is outside what a picture can have; the order is left out.",
                              m_savedSize.w, m_savedSize.h);
        return false;
    }
    return true;
}

bool CRetouvoOrder::saveToXmlNode(xmlNode* element) const
{
    if (!element)
        return false;
    if (m_type >= ImageEditOrderText && m_type <= ImageEditOrderClip)
        setAttr(element, "imageEditOrderType", formatInt(m_type));
    // These names, spelling included, must match the ones loadFromXmlNode reads.
    setAttr(element, "imageSize_width", formatDouble(m_savedSize.w));
    setAttr(element, "imageSize_hight", formatDouble(m_savedSize.h));
    return true;
}
