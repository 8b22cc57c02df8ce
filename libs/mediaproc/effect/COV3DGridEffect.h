#pragma once
// "3DGrid". Embosses a grid of square cells: parameter "Size" is the cell size in pixels, "Depth" the brightness step of the cell edges.
#include "COVBmpEffect.h"

class FILTRANO_EXPORT COV3DGridEffect : public COVBmpEffect {
public:
    COV3DGridEffect();
    ~COV3DGridEffect() override;

    bool doBmpEffect(OVBmpEffectInfo* info) const override;
};
