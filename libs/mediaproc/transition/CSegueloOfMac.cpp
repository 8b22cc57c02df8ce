#include "CSegueloOfMac.h"

#include "CSegueloOfMacImp.h"
#include "CSegueloParam.h"

#include <algorithm>
#include <cstring>

namespace {

struct FilterEntry {
    const char* displayName;
    const char* filterName;
};

constexpr FilterEntry kFilters[] = {
    {"Bars Swipe", "CIBarsSwipeTransition"},
    {"Copy Mechine", "CICopyMachineTransition"},
    {"Disintegrate with Mask", "CIDisintegrateWithMaskTransition"},
    {"Dissolve", "CIDissolveTransition"},
    {"Flash", "CIFlashTransition"},
    {"Mod", "CIModTransition"},
    {"Page Curl", "CIPageCurlTransition"},
    {"Page Curl with Shadow", "CIPageCurlWithShadowTransition"},
    {"Ripple", "CIRippleTransition"},
    {"Swipe", "CISwipeTransition"},
};

} // namespace

CSegueloOfMac::CSegueloOfMac(const char* name)
    : m_name(name ? name : "")
{
    if (const char* filter = getTransitionEffectName(name))
        m_imp = std::make_unique<CSegueloOfMacImp>(filter);
}

CSegueloOfMac::CSegueloOfMac(const CSegueloOfMac& other)
    : CSeguelo(), m_imp(other.m_imp ? std::make_unique<CSegueloOfMacImp>(*other.m_imp) : nullptr), m_name(other.m_name)
{
}

CSegueloOfMac::~CSegueloOfMac() = default;

CSeguelo* CSegueloOfMac::clone() const
{
    return new CSegueloOfMac(*this);
}

const char* CSegueloOfMac::getTransitionEffectName(const char* name)
{
    if (!name)
        return nullptr;
    for (const FilterEntry& e : kFilters)
        if (std::strcmp(e.displayName, name) == 0)
            return e.filterName;
    return nullptr;
}

bool CSegueloOfMac::excuteTransition(CSegueloParam* param)
{
    if (!m_imp || !canDraw(param))
        return false;
    const auto clampInt = [](int64_t v) { return static_cast<int>(std::min<int64_t>(std::max<int64_t>(v, -1), 1 << 30)); };
    return m_imp->imageForTransition(clampInt(param->getCurPos()), clampInt(param->getTransitionLength()),
                                     *param->getFrameA(), *param->getFrameB(), *param->getOutFrame());
}
