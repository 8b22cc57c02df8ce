#pragma once
// "Contrast" (table effect). Raises or lowers contrast: parameter "Contrast", 50 is nearly unchanged.
#include "COVLutEffect.h"

class FILTRANO_EXPORT COVContrastEffect : public COVLutEffect {
public:
    COVContrastEffect();
    ~COVContrastEffect() override;

    bool InitializeLut() override;
};
