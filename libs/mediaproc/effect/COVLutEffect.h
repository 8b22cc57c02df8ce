#pragma once
// Base of the effects that map every selected colour byte through one table
// of 256 entries. The table always matches the parameters: it is built by
// the effect's constructor and rebuilt on every parameter change or load.
#include "COVBmpEffect.h"

class FILTRANO_EXPORT COVLutEffect : public COVBmpEffect {
public:
    explicit COVLutEffect(OVPixelChannel channels);
    ~COVLutEffect() override;

    bool doBmpEffect(OVBmpEffectInfo* info) const override;

    // Fills the table from the current parameters.
    virtual bool InitializeLut() = 0;

protected:
    void effectParamsChanged() override;

    unsigned char m_lut[256];
    bool m_bChannel0; // byte 0
    bool m_bChannel2; // byte 2
    bool m_bChannel1; // byte 1
};
