/*
 * Opens audio sources one after another on a single background thread. openLater wraps a source in
 * an OpenJob held by both the caller and the queue, so either may let go first. Each job's own
 * lock settles who owns the source: whichever of run and abandon comes second deletes an abandoned
 * one. The queue has a separate lock, and neither is held while a source is being opened.
 */
#include "AudioOpenAhead.h"

#include <deque>
#include <thread>
#include <utility>

namespace blendavo::detail {

namespace {

class Opener {
public:
    static Opener& shared()
    {
        static Opener opener;
        return opener;
    }

    ~Opener()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stopping = true;
            m_queue.clear();
        }
        // The lock is released by now; the worker needs it to see m_stopping, so joining under it
        // would hang.
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void add(std::shared_ptr<OpenJob> job)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_stopping)
            return;
        m_queue.push_back(std::move(job));
        // The thread starts with the first job. It blocks on m_lock until this call returns, so it
        // finds the job queued.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { work(); });
        m_wake.notify_all();
    }

    void waitIdle()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_idle.wait(hold, [this] { return m_queue.empty() && !m_busy; });
    }

private:
    void work()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            m_wake.wait(hold, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            std::shared_ptr<OpenJob> job = std::move(m_queue.front());
            m_queue.pop_front();
            // Set under the same lock as the pop; otherwise waitIdle could see an empty queue
            // while the job still runs.
            m_busy = true;
            hold.unlock();
            job->run();
            job.reset();
            hold.lock();
            m_busy = false;
            if (m_queue.empty())
                m_idle.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake, m_idle;
    std::deque<std::shared_ptr<OpenJob>> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace

bool OpenJob::done()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_done;
}

void OpenJob::waitDone()
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_done; });
}

void OpenJob::abandon()
{
    IOVDecoderInterface* gone = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_abandoned = true;
        // Taking the pointer leaves null behind, so a second abandon deletes nothing.
        if (m_done)
            gone = std::exchange(m_source, nullptr);
    }
    delete gone;
}

void OpenJob::run()
{
    IOVDecoderInterface* source;
    bool wanted;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        wanted = !m_abandoned; // given up before its turn (the music was edited again): not opened
        source = m_source;
    }
    // Opening can be slow, so it runs without the lock and done() and abandon() need not wait for
    // it. The job may therefore be abandoned meanwhile, which is why the flag is read again below.
    if (wanted)
        source->AudioStreamValidate();
    IOVDecoderInterface* gone = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_done = true;
        if (m_abandoned)
            gone = std::exchange(m_source, nullptr);
    }
    m_changed.notify_all();
    delete gone;
}

std::shared_ptr<OpenJob> openLater(IOVDecoderInterface* source)
{
    auto job = std::make_shared<OpenJob>(source);
    Opener::shared().add(job);
    return job;
}

} // namespace blendavo::detail

void OVWaitForAudioOpens()
{
    blendavo::detail::Opener::shared().waitIdle();
}
