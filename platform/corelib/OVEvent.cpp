/*
 * Builds a waitable event from a mutex, a condition variable and a flag. The flag remembers a set
 * that comes before the wait, though several sets in a row count as one. A manual-reset event
 * stays signalled until it is reset; otherwise the first waiter to get through clears it.
 */
#include "OVCoreLib/OVEvent.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

struct OVMacEvent {
    std::mutex mutex;
    std::condition_variable cond;
    bool signalled = false;
    bool manualReset = false;
};

extern "C" {

OVEventHandle OVMacCreateEvent(bool manualReset, bool initialState, const char*)
{
    auto* ev = new OVMacEvent;
    ev->manualReset = manualReset;
    ev->signalled = initialState;
    return ev;
}

bool OVMacSetEvent(OVEventHandle ev)
{
    if (!ev)
        return false;
    {
        std::lock_guard<std::mutex> lock(ev->mutex);
        ev->signalled = true;
    }
    if (ev->manualReset)
        ev->cond.notify_all();
    else
        ev->cond.notify_one();
    return true;
}

bool OVMacResetEvent(OVEventHandle ev)
{
    if (!ev)
        return false;
    std::lock_guard<std::mutex> lock(ev->mutex);
    ev->signalled = false;
    return true;
}

unsigned int OVMacWaitForSingleEvent(OVEventHandle ev, unsigned int timeoutMs)
{
    if (!ev)
        return OV_WAIT_FAILED;
    std::unique_lock<std::mutex> lock(ev->mutex);
    // Checked on every wake-up, so a spurious one does not end the wait.
    auto ready = [ev] { return ev->signalled; };
    if (timeoutMs == OV_INFINITE) {
        ev->cond.wait(lock, ready);
    } else if (!ev->cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return OV_WAIT_TIMEOUT;
    }
    // Still under the lock, so two waiters cannot both use up one signal.
    if (!ev->manualReset)
        ev->signalled = false;
    return OV_WAIT_OBJECT_0;
}

void OVMacDeleteEvent(OVEventHandle ev)
{
    delete ev;
}

} // extern "C"
