#pragma once
// The pop-up skin of the designer's own pop-ups: "menu_pop_back",
// "menu_pop_up" and "menu_pop_down" from the designer's resources.
#include "OVPopUpSkin.h"

class PALLENOR_EXPORT PallenorPopUpButtonCell : public OVPopUpSkin {
public:
    void awakeFromNib() override;
};
