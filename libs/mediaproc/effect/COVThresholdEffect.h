#pragma once
// "Threshold". Black and white: white where the grey (weights 11, 30, 50) is above parameter "Level" in percent of 255.
#include "COVBmpEffect.h"

class FILTRANO_EXPORT COVThresholdEffect : public COVBmpEffect {
public:
    COVThresholdEffect();
    ~COVThresholdEffect() override;

    bool doBmpEffect(OVBmpEffectInfo* info) const override;
};
