#pragma once
// The pop-up skin of the application's pop-ups (the export wizard's format
// chooser): "pic_burn_pop_back", "pic_burn_pop_up" and "pic_burn_pop_down"
// among the application's pictures. In the down state it draws one arrow.
#include "OVPopUpSkin.h"

class PALLENOR_EXPORT LVPopUpButtonCell : public OVPopUpSkin {
public:
    void awakeFromNib() override;
    // A non-null picture replaces the old one; a null one is ignored.
    void setBackImage(const QImage& image);
    void setDownImage(const QImage& image);
    void setIsDown(bool down) { m_isDown = down; }
    bool isDown() const { return m_isDown; }

    bool drawInteriorWithFrame(QPainter* painter, const COVRectEx& frame, double viewHeight) override;

private:
    bool m_isDown = false;
};
