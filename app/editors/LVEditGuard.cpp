/*
 * Holds a slideshow's edit lock for a scope and counts the holds of each thread, so that a preview
 * call made under one aborts with a message.
 */
#include "LVEditGuard.h"

#include "CLVSlideshow.h"
#include "LVMeasureLandings.h"

#include <OVCoreLib/COVObject.h>

#include <cstdio>
#include <cstdlib>

namespace {
thread_local int t_held = 0;
}

LVEditGuard::LVEditGuard(CLVSlideshow* slideshow)
{
    if (slideshow)
        m_lock = slideshow->editLock();
    ++t_held;
    // The model changes no show for a landed measure in the middle of an edit.
    LVMeasureLandings::noteEditHeld(true);
}

LVEditGuard::~LVEditGuard()
{
    // The lock is a member, so it is released only after this body: the end of the edit is noted
    // while it is still held.
    --t_held;
    LVMeasureLandings::noteEditHeld(false);
}

int LVEditGuard::heldCount()
{
    return t_held;
}

void LVEditGuard::checkNotHeld(const char* operation)
{
    if (t_held == 0)
        return;
    COVObject::LogMessage(OV_LOG_INFO, "ZOR: preview operation %s called while a slideshow edit is held; aborting.", operation);
    std::fprintf(stderr, "preview operation %s called while a slideshow edit is held\n", operation);
    std::abort();
}
