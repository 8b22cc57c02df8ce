#pragma once
// "Sepia". Tints a grey version of the picture (weights 11, 30, 50) with a
// tone colour made of parameters "Red", "Green" and "Blue" in percent.
// The tables are applied crosswise, byte 0 from the tone's blue and byte 2
// from its red; stored projects render that way, so it stays.
#include "COVBmpEffect.h"

class FILTRANO_EXPORT COVColortoneEffect : public COVBmpEffect {
public:
    COVColortoneEffect();
    ~COVColortoneEffect() override;

    bool doBmpEffect(OVBmpEffectInfo* info) const override;

protected:
    void effectParamsChanged() override;

private:
    void buildToneTables();

    int m_nToneRed[256];
    int m_nToneGreen[256];
    int m_nToneBlue[256];
};
