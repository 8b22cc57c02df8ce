#pragma once
// "Brightness" (table effect). Lightens or darkens: parameter "Brightness", 50 leaves the picture unchanged.
#include "COVLutEffect.h"

class FILTRANO_EXPORT COVBrightnessEffect : public COVLutEffect {
public:
    COVBrightnessEffect();
    ~COVBrightnessEffect() override;

    bool InitializeLut() override;
};
