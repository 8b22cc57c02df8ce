#pragma once
// "Gray". Grey from weights 30, 50, 11 of bytes 0, 1, 2 (they add up to 91, so white becomes 232).
#include "COVBmpEffect.h"

class FILTRANO_EXPORT COVGrayEffect : public COVBmpEffect {
public:
    COVGrayEffect();
    ~COVGrayEffect() override;

    bool doBmpEffect(OVBmpEffectInfo* info) const override;
};
