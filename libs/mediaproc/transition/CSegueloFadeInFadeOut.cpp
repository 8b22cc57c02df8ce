/*
 * Draws one step of the cross-fade: once canDraw accepts the record, fadeRows gets both pictures,
 * the transition length, the current position and the whole output height as its row range.
 */
#include "CSegueloFadeInFadeOut.h"

#include "CSegueloParam.h"
#include "SegueloCatalogue.h"
#include "SegueloKernels.h"

bool CSegueloFadeInFadeOut::excuteTransition(CSegueloParam* param)
{
    if (!canDraw(param))
        return false;
    CSegueloFrame& out = *param->getOutFrame();
    seguelo::fadeRows(*param->getFrameA(), *param->getFrameB(), out, param->getTransitionLength(), param->getCurPos(), 0,
                 static_cast<int>(out.getHeight()));
    return true;
}

const char* CSegueloFadeInFadeOut::name()
{
    return seguelo::kTransitionRows[0].displayName;
}
