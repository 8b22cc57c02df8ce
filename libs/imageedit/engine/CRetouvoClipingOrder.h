/*
 * Declares the crop step of an edit history, which keeps one rectangle and uses its origin for all
 * four coordinate maps.
 */
#pragma once
#include "CRetouvoOrder.h"

// Crops to a rectangle; the maps move the origin only.
class RETOUVO_EXPORT CRetouvoClipingOrder : public CRetouvoOrder {
public:
    CRetouvoClipingOrder();
    ~CRetouvoClipingOrder() override;

    COVPointEx getPreviousPointFromThisPoint(COVPointEx p) const override;
    COVPointEx getThisPointFromPreviousPoint(COVPointEx p) const override;
    COVRectEx getPrevisousRectFromThisRect(COVRectEx r) const override;
    COVRectEx getThisRectFromPrevisousRect(COVRectEx r) const override;
    bool loadFromXmlNode(xmlNode* element) override;
    bool saveToXmlNode(xmlNode* element) const override;
    CRetouvoOrder* clone() const override;

    // Takes the rectangle as given; the range check is in loadFromXmlNode.
    void setClipRect(COVRectEx rect) { m_clip = rect; }
    COVRectEx getClipRect() const { return m_clip; }

private:
    // Measured in the picture as it was before this crop.
    COVRectEx m_clip;
};
