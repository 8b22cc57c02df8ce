/*
 * Pauses before the guard is taken, since the preview's pause must not run under one.
 */
#include "LVModalEdit.h"

#include "ILVPreview.h"
#include "LVEditGuard.h"

void LVRunModalEdit(ILVPreview* preview, CLVSlideshow* slideshow, const std::function<void()>& session)
{
    if (preview)
        preview->pause();
    LVEditGuard guard(slideshow);
    if (session)
        session();
}
