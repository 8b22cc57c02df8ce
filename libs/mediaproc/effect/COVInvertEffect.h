#pragma once
// "Invert". Every colour byte becomes 255 minus its value.
#include "COVBmpEffect.h"

class FILTRANO_EXPORT COVInvertEffect : public COVBmpEffect {
public:
    COVInvertEffect();
    ~COVInvertEffect() override;

    bool doBmpEffect(OVBmpEffectInfo* info) const override;
};
