#pragma once
// "Solarization" (table effect). Inverts the values at or above a threshold: parameter "Threshold" in percent of 255.
#include "COVLutEffect.h"

class FILTRANO_EXPORT COVSolarizeEffect : public COVLutEffect {
public:
    COVSolarizeEffect();
    ~COVSolarizeEffect() override;

    bool InitializeLut() override;
};
