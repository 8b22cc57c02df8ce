#pragma once
#include "CRetouvoOrder.h"

// Mirrors the picture: type 7 left to right, 8 top to bottom (the ids of the
// two flip effects). Other types neither map nor render.
class RETOUVO_EXPORT CRetouvoFlipOrder : public CRetouvoOrder {
public:
    CRetouvoFlipOrder();
    ~CRetouvoFlipOrder() override;

    COVPointEx getPreviousPointFromThisPoint(COVPointEx p) const override;
    COVPointEx getThisPointFromPreviousPoint(COVPointEx p) const override;
    COVRectEx getPrevisousRectFromThisRect(COVRectEx r) const override;
    COVRectEx getThisRectFromPrevisousRect(COVRectEx r) const override;
    bool loadFromXmlNode(xmlNode* element) override;
    bool saveToXmlNode(xmlNode* element) const override;
    CRetouvoOrder* clone() const override;

    void setFlipType(int type) { m_flipType = type; }
    int getFlipType() const { return m_flipType; }

private:
    int m_flipType = 0; // unset until its creator or the file gives one
};
