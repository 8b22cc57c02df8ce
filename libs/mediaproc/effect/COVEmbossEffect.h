#pragma once
// "Emboss". Grey relief from the difference of each pixel and its right neighbour, scaled by parameter "Emboss" around 128.
#include "COVBmpEffect.h"

class FILTRANO_EXPORT COVEmbossEffect : public COVBmpEffect {
public:
    COVEmbossEffect();
    ~COVEmbossEffect() override;

    bool doBmpEffect(OVBmpEffectInfo* info) const override;
};
