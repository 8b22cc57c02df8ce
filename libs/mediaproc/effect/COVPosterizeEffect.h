#pragma once
// "Posterization" (table effect). Reduces every colour byte to a few levels: parameter "Level".
#include "COVLutEffect.h"

class FILTRANO_EXPORT COVPosterizeEffect : public COVLutEffect {
public:
    COVPosterizeEffect();
    ~COVPosterizeEffect() override;

    bool InitializeLut() override;
};
