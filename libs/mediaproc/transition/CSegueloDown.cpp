/*
 * Draws one step of the wipe: once canDraw accepts the record, downRows gets both pictures, the
 * transition length, the current position and the whole output height as its row range.
 */
#include "CSegueloDown.h"

#include "CSegueloParam.h"
#include "SegueloCatalogue.h"
#include "SegueloKernels.h"

bool CSegueloDown::excuteTransition(CSegueloParam* param)
{
    if (!canDraw(param))
        return false;
    CSegueloFrame& out = *param->getOutFrame();
    seguelo::downRows(*param->getFrameA(), *param->getFrameB(), out, param->getTransitionLength(), param->getCurPos(), 0,
                 static_cast<int>(out.getHeight()));
    return true;
}

const char* CSegueloDown::name()
{
    return seguelo::kTransitionRows[1].displayName;
}
