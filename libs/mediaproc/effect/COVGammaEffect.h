#pragma once
// "Gamma" (table effect). A power curve: parameter "Gamma" is the exponent in hundredths.
#include "COVLutEffect.h"

class FILTRANO_EXPORT COVGammaEffect : public COVLutEffect {
public:
    COVGammaEffect();
    ~COVGammaEffect() override;

    bool InitializeLut() override;
};
