/*
 * Translates points and rectangles between the picture before the crop and the picture after it,
 * and stores the crop as XML attributes. Going forward subtracts the crop's origin and going back
 * adds it, so the two directions undo each other. With the origin at (10, 20), the point (15, 25)
 * becomes (5, 5) and maps back to (15, 25). Loading checks the rectangle before keeping it.
 */
#include "CRetouvoClipingOrder.h"

#include "Retouvo.h"
#include "RetouvoXmlUtil.h"

using namespace retouvo;

CRetouvoClipingOrder::CRetouvoClipingOrder()
    : CRetouvoOrder(ImageEditOrderClip)
{
}

CRetouvoClipingOrder::~CRetouvoClipingOrder() = default;

COVPointEx CRetouvoClipingOrder::getThisPointFromPreviousPoint(COVPointEx p) const
{
    return {p.x - m_clip.x, p.y - m_clip.y};
}

COVPointEx CRetouvoClipingOrder::getPreviousPointFromThisPoint(COVPointEx p) const
{
    return {p.x + m_clip.x, p.y + m_clip.y};
}

COVRectEx CRetouvoClipingOrder::getThisRectFromPrevisousRect(COVRectEx r) const
{
    // Nothing is cut to the crop here: a rectangle left of or above it gets negative coordinates,
    // and its size stays as it was.
    return {r.x - m_clip.x, r.y - m_clip.y, r.w, r.h};
}

COVRectEx CRetouvoClipingOrder::getPrevisousRectFromThisRect(COVRectEx r) const
{
    return {r.x + m_clip.x, r.y + m_clip.y, r.w, r.h};
}

bool CRetouvoClipingOrder::saveToXmlNode(xmlNode* element) const
{
    // The base part goes first; if it fails, no crop attributes are written.
    if (!CRetouvoOrder::saveToXmlNode(element))
        return false;
    setAttr(element, "clipRect_OriginX", formatDouble(m_clip.x));
    setAttr(element, "clipRect_OriginY", formatDouble(m_clip.y));
    setAttr(element, "clipRect_Size_Width", formatDouble(m_clip.w));
    setAttr(element, "clipRect_Size_Height", formatDouble(m_clip.h));
    return true;
}

bool CRetouvoClipingOrder::loadFromXmlNode(xmlNode* element)
{
    if (!CRetouvoOrder::loadFromXmlNode(element))
        return false;
    // A missing attribute counts as 0 and goes through the same range check as a written one.
    const COVRectEx rect(attrDouble(element, "clipRect_OriginX", 0.0), attrDouble(element, "clipRect_OriginY", 0.0),
                         attrDouble(element, "clipRect_Size_Width", 0.0),
                         attrDouble(element, "clipRect_Size_Height", 0.0));
    // Refused here, once: every render then sees the same history.
    if (!Retouvo_ClipRectAllowed(rect)) {
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR: crop order (%g, %g, %g x %g) is outside what a picture can have; the order is left out.",
                              rect.x, rect.y, rect.w, rect.h);
        return false;
    }
    // Reached only after the check, so a refused load leaves the earlier crop rectangle in place.
    setClipRect(rect);
    return true;
}

CRetouvoOrder* CRetouvoClipingOrder::clone() const
{
    return new CRetouvoClipingOrder(*this);
}
