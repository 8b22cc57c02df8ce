#pragma once
#include "CRetouvoOrder.h"

class COVBmpEffect;

// Applies one bitmap effect, owned by the order. The effect's parameter
// values are stored as effectParam0..3 so that they survive a save.
class RETOUVO_EXPORT CRetouvoEffectOrder : public CRetouvoOrder {
public:
    CRetouvoEffectOrder();
    CRetouvoEffectOrder(const CRetouvoEffectOrder&) = delete;
    CRetouvoEffectOrder& operator=(const CRetouvoEffectOrder&) = delete;
    ~CRetouvoEffectOrder() override;

    bool loadFromXmlNode(xmlNode* element) override;
    bool saveToXmlNode(xmlNode* element) const override;
    CRetouvoOrder* clone() const override;

    // Keeps a clone (with its values); the caller keeps its effect; null is ignored.
    void setBmpEffect(const COVBmpEffect* effect);
    COVBmpEffect* getBmpEffect() const { return m_effect; }

private:
    COVBmpEffect* m_effect = nullptr;
};
