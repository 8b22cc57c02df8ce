/*
 * Resolves a display name to a filter through the catalogue table and leaves the drawing to a
 * companion built for that filter. A name without a filter gives an object with no companion,
 * whose excuteTransition returns false.
 */
#include "CSegueloOfMac.h"

#include "CSegueloOfMacImp.h"
#include "CSegueloParam.h"
#include "SegueloCatalogue.h"

#include <algorithm>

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
    const seguelo::TransitionRow* row = seguelo::transitionRowByName(name);
    return row ? row->filterName : nullptr;
}

const char* CSegueloOfMac::nameAt(int filterIndex)
{
    // Rows 0 and 1 are the fade and the downward wipe, so filter 0 is row 2 and filter 9 is row
    // 11.
    constexpr int kFirstFilter = 2;
    return seguelo::kTransitionRows[kFirstFilter + filterIndex].displayName;
}

bool CSegueloOfMac::excuteTransition(CSegueloParam* param)
{
    if (!m_imp || !canDraw(param))
        return false;
    // Narrows 64-bit values to int without wrapping: 300 passes unchanged, 5000000000 becomes
    // 1073741824 and -7 becomes -1.
    const auto clampInt = [](int64_t v) { return static_cast<int>(std::min<int64_t>(std::max<int64_t>(v, -1), 1 << 30)); };
    return m_imp->imageForTransition(clampInt(param->getCurPos()), clampInt(param->getTransitionLength()),
                                     *param->getFrameA(), *param->getFrameB(), *param->getOutFrame());
}
