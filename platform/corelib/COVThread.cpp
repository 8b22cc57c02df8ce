/*
 * Wraps one std::thread that runs Execute and can be started again once that has returned.
 * Stopping is cooperative: RequestStop only raises a flag, which Execute has to poll through
 * IsStopRequested, and JoinThread waits until it returns.
 */
#include "OVCoreLib/COVThread.h"

COVThread::~COVThread()
{
    RequestStop();
    JoinThread();
}

bool COVThread::startThread(void* argument, int, int)
{
    if (m_running.load() || m_thread.joinable()) {
        if (m_running.load())
            return false;
        m_thread.join(); // the previous run has ended: reap it
    }
    m_stop = false;
    // Set before the thread exists; set afterwards, it could overwrite the false that a short
    // Execute has already left.
    m_running = true;
    try {
        m_thread = std::thread([this, argument] {
            Execute(argument);
            m_running = false;
        });
    } catch (...) {
        m_running = false;
        return false;
    }
    return true;
}

std::thread* COVThread::GetThreadHandle()
{
    return m_thread.joinable() ? &m_thread : nullptr;
}

void COVThread::RequestStop()
{
    m_stop = true;
}

bool COVThread::IsStopRequested() const
{
    return m_stop.load();
}

bool COVThread::JoinThread()
{
    // A thread cannot join itself, so a call from inside Execute is refused.
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
        return false;
    m_thread.join();
    return true;
}

bool COVThread::IsRunning() const
{
    return m_running.load();
}
