#include "CSeguelo.h"

#include "CSegueloFactory.h"
#include "CSegueloFrame.h"
#include "CSegueloParam.h"

CSeguelo::~CSeguelo() = default;

bool CSeguelo::isAEqualB(const CSegueloParam* param)
{
    if (!param || !param->getFrameA() || !param->getFrameB() || !param->getOutFrame())
        return false;
    const CSegueloFrame* a = param->getFrameA();
    const CSegueloFrame* b = param->getFrameB();
    const CSegueloFrame* out = param->getOutFrame();
    return a->getWidth() == b->getWidth() && a->getWidth() == out->getWidth() && a->getHeight() == b->getHeight()
           && a->getHeight() == out->getHeight();
}

bool CSeguelo::canDraw(const CSegueloParam* param)
{
    return isAEqualB(param) && param->getFrameA()->getData() && param->getFrameB()->getData()
           && param->getOutFrame()->getData();
}

QImage CSeguelo::getThumbnail() const
{
    return CSegueloFactory::GetTransitionFactory()->getTransitionThumbnailByName(getTransitionName());
}

COVRectEx CSeguelo::adjustRect(const COVSizeEx& image, const COVSizeEx& box)
{
    if (image.w <= 0 || image.h <= 0)
        return COVRectEx(0, 0, 0, 0);
    if (image.h * box.w >= image.w * box.h) {
        const double w = image.w * (box.h / image.h);
        return COVRectEx((box.w - w) / 2, 0, w, box.h);
    }
    const double h = image.h * (box.w / image.w);
    return COVRectEx(0, (box.h - h) / 2, box.w, h);
}

QRectF CSeguelo::toQtRect(const COVRectEx& rect, double boxHeight)
{
    return QRectF(rect.x, boxHeight - rect.y - rect.h, rect.w, rect.h);
}

float CSeguelo::transitionTime(int64_t length, int64_t pos)
{
    if (length < 2)
        return 1.0f;
    if (pos <= 0)
        return 0.0f;
    if (pos >= length - 1)
        return 1.0f;
    return static_cast<float>(static_cast<int>(pos)) * (1.0f / static_cast<float>(static_cast<int>(length - 1)));
}
