#pragma once
// "Flip Vertically". Mirrors the picture top to bottom, all four bytes of every pixel of the width.
#include "COVBmpEffect.h"

class FILTRANO_EXPORT COVFlipVerticalEffect : public COVBmpEffect {
public:
    COVFlipVerticalEffect();
    ~COVFlipVerticalEffect() override;

    bool doBmpEffect(OVBmpEffectInfo* info) const override;
};
