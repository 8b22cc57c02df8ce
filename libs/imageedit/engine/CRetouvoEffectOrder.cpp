/*
 * Wraps one bitmap effect as a step in the edit history and stores its id and up to four
 * parameters in XML. The order owns its effect: setting one stores a clone, loading creates a new
 * one from the id, and whichever is replaced gets released.
 */
#include "CRetouvoEffectOrder.h"

#include "Filtrano.h"
#include "RetouvoXmlUtil.h"

#include <string>

using namespace retouvo;

CRetouvoEffectOrder::CRetouvoEffectOrder()
    : CRetouvoOrder(ImageEditOrderEffect)
{
}

CRetouvoEffectOrder::~CRetouvoEffectOrder()
{
    OVReleaseBmpEffect(m_effect);
}

void CRetouvoEffectOrder::setBmpEffect(const COVBmpEffect* effect)
{
    if (!effect)
        return;
    // Cloned before the old effect is released, so a failed clone keeps the old one and passing in
    // this order's own effect works.
    COVBmpEffect* copy = effect->clone();
    if (!copy)
        return;
    OVReleaseBmpEffect(m_effect);
    m_effect = copy;
}

bool CRetouvoEffectOrder::saveToXmlNode(xmlNode* element) const
{
    if (!CRetouvoOrder::saveToXmlNode(element))
        return false;
    // An order without an effect is written as "none" rather than left unreadable.
    setAttr(element, "effectPtr", formatInt(m_effect ? static_cast<int>(m_effect->getEffectID()) : OVBmpEffectNone));
    if (m_effect) {
        // Named effectParam0 to effectParam3; loading uses the same names and limit, so change
        // both together.
        for (int i = 0; i < m_effect->getEffectParamCount() && i < 4; ++i)
            setAttr(element, ("effectParam" + std::to_string(i)).c_str(), formatInt(m_effect->getEffectParamValue(i)));
    }
    return true;
}

bool CRetouvoEffectOrder::loadFromXmlNode(xmlNode* element)
{
    if (!CRetouvoOrder::loadFromXmlNode(element))
        return false;
    if (!hasAttr(element, "effectPtr"))
        return true;
    COVBmpEffect* effect = OVCreateBmpEffectByID(static_cast<OVBmpEffectID>(attrInt(element, "effectPtr", OVBmpEffectNone)));
    if (!effect)
        return true;
    // A parameter missing from the file keeps the value the effect was created with.
    for (int i = 0; i < effect->getEffectParamCount() && i < 4; ++i) {
        const std::string name = "effectParam" + std::to_string(i);
        if (hasAttr(element, name.c_str()))
            effect->setEffectParamValue(attrInt(element, name.c_str(), 0), i);
    }
    OVReleaseBmpEffect(m_effect);
    m_effect = effect;
    return true;
}

CRetouvoOrder* CRetouvoEffectOrder::clone() const
{
    // Built by hand because a plain member copy would share the effect pointer and both
    // destructors would release it. A new field must be copied here as well.
    auto* copy = new CRetouvoEffectOrder;
    copy->m_enabled = m_enabled;
    copy->m_savedSize = m_savedSize;
    copy->setBmpEffect(m_effect);
    return copy;
}
