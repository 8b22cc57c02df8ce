/*
 * Shares the bands of one job between the helper threads and the caller: both draw band numbers
 * from m_next under m_lock and run the job with the lock released.
 */
#include "COVBandWorkers.h"

COVBandWorkers::COVBandWorkers(int helpers)
{
    for (int i = 0; i < helpers; ++i)
        m_threads.emplace_back([this] { work(); });
}

COVBandWorkers::~COVBandWorkers()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

bool COVBandWorkers::runOne(std::unique_lock<std::mutex>& lock)
{
    if (!m_job || m_next >= m_count)
        return false;
    const int band = m_next++;
    const std::function<void(int)>& job = *m_job;
    lock.unlock();
    job(band);
    lock.lock();
    // m_unfinished falls when a band is finished, not when it is handed out. The caller may find
    // no band left while helpers still use its job, and m_done holds run() back until they are
    // through.
    if (--m_unfinished == 0)
        m_done.notify_all();
    return true;
}

void COVBandWorkers::run(int count, const std::function<void(int band)>& job)
{
    if (count <= 0)
        return;
    std::unique_lock<std::mutex> lock(m_lock);
    m_job = &job;
    m_count = count;
    m_next = 0;
    m_unfinished = count;
    if (count > 1)
        m_wake.notify_all();
    while (runOne(lock)) {
    }
    m_done.wait(lock, [this] { return m_unfinished == 0; });
    m_job = nullptr;
}

void COVBandWorkers::work()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || (m_job && m_next < m_count); });
        if (m_quit)
            return;
        runOne(lock);
    }
}
