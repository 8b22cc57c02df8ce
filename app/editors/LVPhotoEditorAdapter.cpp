/*
 * Hands pictures to the one window controller it owns; a null picture, a missing context or a
 * scale that is not above zero, NaN included, opens nothing.
 */
#include "LVPhotoEditorAdapter.h"

#include <RetouvoCtrl.h>

#include <QImage>

LVPhotoEditorAdapter::LVPhotoEditorAdapter() : m_ctrl(std::make_unique<RetouvoCtrl>()) {}
LVPhotoEditorAdapter::~LVPhotoEditorAdapter() = default;

void LVPhotoEditorAdapter::startWithImage(const QImage& image, CRetouvoContext* context)
{
    startWithImageAtScale(image, context, 1.0);
}

void LVPhotoEditorAdapter::startWithImageAtScale(const QImage& image, CRetouvoContext* context, double scale)
{
    if (image.isNull() || !context || !(scale > 0))
        return;
    m_ctrl->startWithCGImage(image, context, scale);
}
