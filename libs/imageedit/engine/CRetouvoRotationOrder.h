/*
 * Declares the order that turns a picture by 90 degrees either way and remembers the angle; the
 * size saved in the base supplies the sides its coordinate maps need.
 */
#pragma once
#include "CRetouvoOrder.h"

// A quarter turn: +90 counter-clockwise, -90 clockwise (y-up). Other angles
// are stored but neither map nor render.
class RETOUVO_EXPORT CRetouvoRotationOrder : public CRetouvoOrder {
public:
    CRetouvoRotationOrder();
    ~CRetouvoRotationOrder() override;

    COVPointEx getPreviousPointFromThisPoint(COVPointEx p) const override;
    COVPointEx getThisPointFromPreviousPoint(COVPointEx p) const override;
    COVRectEx getPrevisousRectFromThisRect(COVRectEx r) const override;
    COVRectEx getThisRectFromPrevisousRect(COVRectEx r) const override;
    bool loadFromXmlNode(xmlNode* element) override;
    bool saveToXmlNode(xmlNode* element) const override;
    CRetouvoOrder* clone() const override;

    // Stored as given. The maps compare it exactly, so 89.999 counts as another angle.
    void setAngle(double angle) { m_angle = angle; }
    double getAngle() const { return m_angle; }

private:
    double m_angle = 0.0;
};
