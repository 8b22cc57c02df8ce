#pragma once
// Thread base class: startThread runs Execute on a new thread. Stopping is
// cooperative: RequestStop sets a flag that Execute polls, JoinThread waits.
// A subclass must join in its own destructor (Execute must not outlive it);
// the base destructor joins as a last resort.
#include "COVObject.h"

#include <atomic>
#include <thread>

class OVCORE_EXPORT COVThread : public COVObject {
public:
    COVThread() = default;
    COVThread(const COVThread&) = delete;
    COVThread& operator=(const COVThread&) = delete;
    ~COVThread() override;

    // The thread body; first virtual member after those of COVObject.
    virtual void Execute(void* argument) = 0;

    // Starts Execute(argument) on a new thread. False when one is already running.
    bool startThread(void* argument = nullptr, int priority = 0, int stackSize = 0);
    // The running thread, null when none was started (or it was joined).
    std::thread* GetThreadHandle();
    void RequestStop();
    bool IsStopRequested() const;
    // Waits for the thread to end; true when there was one to join.
    bool JoinThread();
    bool IsRunning() const;

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
};
