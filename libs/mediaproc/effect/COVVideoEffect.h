#pragma once
// "Video". Imitates the stripes of a screen: in a repeating pattern of
// pixels, one colour byte of each pixel is doubled (up to 255). Parameter
// "Level" picks one of four patterns (0-24, 25-49, 50-74, 75 and above).
#include "COVBmpEffect.h"

class FILTRANO_EXPORT COVVideoEffect : public COVBmpEffect {
public:
    COVVideoEffect();
    ~COVVideoEffect() override;

    bool doBmpEffect(OVBmpEffectInfo* info) const override;
};
