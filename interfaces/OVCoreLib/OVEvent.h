#pragma once
// Event objects with the semantics of the old platform's events, over a
// mutex and a condition variable.
#include "OVCoreExport.h"

typedef struct OVMacEvent* OVEventHandle;

enum : unsigned int {
    OV_WAIT_OBJECT_0 = 0,       // the event was signalled
    OV_WAIT_TIMEOUT = 0x102,    // the time ran out
    OV_WAIT_FAILED = 0xFFFFFFFFu,
    OV_INFINITE = 0xFFFFFFFFu,  // as a time-out: wait without limit
};

extern "C" {
// manualReset: the event stays signalled until reset; otherwise one waiter
// consumes the signal. name is accepted and ignored.
OVCORE_EXPORT OVEventHandle OVMacCreateEvent(bool manualReset, bool initialState, const char* name);
OVCORE_EXPORT bool OVMacSetEvent(OVEventHandle event);
OVCORE_EXPORT bool OVMacResetEvent(OVEventHandle event);
// Milliseconds, or OV_INFINITE. Gives OV_WAIT_OBJECT_0, OV_WAIT_TIMEOUT or OV_WAIT_FAILED.
OVCORE_EXPORT unsigned int OVMacWaitForSingleEvent(OVEventHandle event, unsigned int timeoutMs);
OVCORE_EXPORT void OVMacDeleteEvent(OVEventHandle event);
}
