#pragma once
// "Flip Horizontally". Mirrors each row left to right, all four bytes of every pixel.
#include "COVBmpEffect.h"

class FILTRANO_EXPORT COVFlipHorizontalEffect : public COVBmpEffect {
public:
    COVFlipHorizontalEffect();
    ~COVFlipHorizontalEffect() override;

    bool doBmpEffect(OVBmpEffectInfo* info) const override;
};
