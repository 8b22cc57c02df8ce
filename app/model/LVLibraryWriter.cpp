#include "LVLibraryWriter.h"

#include "LVLibraryLock.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVMainThread.h"

namespace {
std::mutex g_hookMutex;
std::function<void()> g_lockedHook;

LVLibraryWriter::Outcome underLock(const LVLibraryLock& lock, const LVLibraryWriter::Work& work)
{
    LVLibraryWriter::Outcome outcome;
    if (lock.held()) {
        {
            std::lock_guard<std::mutex> hook(g_hookMutex);
            if (g_lockedHook)
                g_lockedHook();
        }
        outcome = work();
    }
    else
        outcome.reason = lock.failure();
    outcome.lockless = lock.lockless();
    return outcome;
}
} // namespace

void LVLibraryWriter::setLockedHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_lockedHook = std::move(hook);
}

LVLibraryWriter::~LVLibraryWriter()
{
    finish();
}

bool LVLibraryWriter::write(const std::string& filePath, Work work, Done done, Outcome* now)
{
    deliver();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Behind a waiting write: this one, newer, goes in its place.
        if (m_waiting || m_running) {
            m_waiting = Job{filePath, std::move(work), std::move(done)};
            m_wake.notify_all();
            return false;
        }
    }
    {
        const LVLibraryLock lock(filePath, false);
        if (lock.held() || !lock.failure().empty()) {
            *now = underLock(lock, work);
            return true;
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiting = Job{filePath, std::move(work), std::move(done)};
    if (!m_worker.joinable())
        m_worker = std::thread([this] { run(); });
    m_wake.notify_all();
    return false;
}

bool LVLibraryWriter::pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting || m_running;
}

void LVLibraryWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_waiting || m_stop; });
        if (!m_waiting)
            return;
        Job job = std::move(*m_waiting);
        m_waiting.reset();
        m_running = true;
        lock.unlock();
        Outcome outcome;
        {
            const LVLibraryLock fileLock(job.path, true);
            outcome = underLock(fileLock, job.work);
        }
        lock.lock();
        m_running = false;
        m_outcomes.emplace_back(std::move(job.done), std::move(outcome));
        m_wake.notify_all();
        OVPerformOnMainThread(&m_context, [this] { deliver(); });
    }
}

void LVLibraryWriter::deliver()
{
    std::vector<std::pair<Done, Outcome>> outcomes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        outcomes.swap(m_outcomes);
    }
    for (auto& [done, outcome] : outcomes)
        if (done)
            done(outcome);
}

void LVLibraryWriter::finish()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_worker.joinable())
            return;
        if (m_waiting || m_running)
            COVObject::LogMessage(OV_LOG_INFO, "ZOR: the library file is written once another run lets go of it");
        m_stop = true;
        m_wake.notify_all();
    }
    m_worker.join();
    m_worker = std::thread();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
    }
    deliver();
}
