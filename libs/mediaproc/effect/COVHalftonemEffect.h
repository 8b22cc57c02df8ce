#pragma once
// "Halftone". Black and white by ordered dither of a quarter of the grey (weights 30, 50, 11) against an 8 x 8 Bayer matrix.
#include "COVBmpEffect.h"

class FILTRANO_EXPORT COVHalftonemEffect : public COVBmpEffect {
public:
    COVHalftonemEffect();
    ~COVHalftonemEffect() override;

    bool doBmpEffect(OVBmpEffectInfo* info) const override;

    // The standard 8 x 8 ordered-dither matrix of the values 0 to 63.
    static const unsigned char m_BayerPattern[8][8];
};
