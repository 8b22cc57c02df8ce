/*
 * Maps coordinates through a quarter turn and stores the angle. The saved size is that of the
 * picture before the turn, and both directions work from it although the turned picture has its
 * sides swapped. A forward map and its reverse must change together, or converting there and back
 * no longer returns the start.
 */
#include "CRetouvoRotationOrder.h"

#include "RetouvoXmlUtil.h"

using namespace retouvo;

CRetouvoRotationOrder::CRetouvoRotationOrder()
    : CRetouvoOrder(ImageEditOrderRotation)
{
}

CRetouvoRotationOrder::~CRetouvoRotationOrder() = default;

COVPointEx CRetouvoRotationOrder::getThisPointFromPreviousPoint(COVPointEx p) const
{
    const double W = m_savedSize.w, H = m_savedSize.h;
    // In a 400 x 300 picture, +90 takes (10, 20) to (280, 10) and -90 takes it to (20, 390).
    if (m_angle == 90.0)
        return {H - p.y, p.x};
    if (m_angle == -90.0)
        return {p.y, W - p.x};
    return {0.0, 0.0};
}

COVPointEx CRetouvoRotationOrder::getPreviousPointFromThisPoint(COVPointEx p) const
{
    const double W = m_savedSize.w, H = m_savedSize.h;
    if (m_angle == 90.0)
        return {p.y, H - p.x};
    if (m_angle == -90.0)
        return {W - p.y, p.x};
    return {0.0, 0.0};
}

COVRectEx CRetouvoRotationOrder::getThisRectFromPrevisousRect(COVRectEx r) const
{
    const double W = m_savedSize.w, H = m_savedSize.h;
    // Another corner becomes the lower left one, so the rectangle's height comes off as well: (10,
    // 20, 50 x 30) in 400 x 300 becomes (250, 10, 30 x 50).
    if (m_angle == 90.0)
        return {H - r.y - r.h, r.x, r.h, r.w};
    if (m_angle == -90.0)
        return {r.y, W - r.x - r.w, r.h, r.w};
    return {0.0, 0.0, 0.0, 0.0};
}

COVRectEx CRetouvoRotationOrder::getPrevisousRectFromThisRect(COVRectEx r) const
{
    const double W = m_savedSize.w, H = m_savedSize.h;
    if (m_angle == 90.0)
        return {r.y, H - r.x - r.w, r.h, r.w};
    if (m_angle == -90.0)
        return {W - r.y - r.h, r.x, r.h, r.w};
    return {0.0, 0.0, 0.0, 0.0};
}

bool CRetouvoRotationOrder::saveToXmlNode(xmlNode* element) const
{
    if (!CRetouvoOrder::saveToXmlNode(element))
        return false;
    setAttr(element, "rotationAngle", formatDouble(m_angle));
    return true;
}

bool CRetouvoRotationOrder::loadFromXmlNode(xmlNode* element)
{
    if (!CRetouvoOrder::loadFromXmlNode(element))
        return false;
    // Without the attribute the current angle stays.
    if (hasAttr(element, "rotationAngle"))
        m_angle = attrDouble(element, "rotationAngle", 0.0);
    return true;
}

CRetouvoOrder* CRetouvoRotationOrder::clone() const
{
    return new CRetouvoRotationOrder(*this);
}
