#include "LVLibraryWriter.h"

#include "LVLibraryLock.h"

#include "OVCoreLib/COVObject.h"
#include "OVCoreLib/OVMainThread.h"

#include <optional>
#include <utility>

namespace {
std::mutex g_hookMutex;
std::function<void()> g_lockedHook;
// Its own: a locked hook runs under g_hookMutex while the main thread hands the next write over.
std::mutex g_handedMutex;
std::function<void()> g_handedHook;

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

void LVLibraryWriter::setHandedHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(g_handedMutex);
    g_handedHook = std::move(hook);
}

void LVLibraryWriter::write(const std::string& filePath, Needed needed, Work work, Done done)
{
    deliver();
    State& state = *m_state;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Behind a waiting write this one, newer, goes in its place.
        state.waiting = Job{filePath, std::move(needed), std::move(work), std::move(done)};
        if (!m_worker.joinable())
            m_worker = std::thread([this, shared = m_state] { run(shared); });
        state.wake.notify_all();
    }
    std::function<void()> handed;
    {
        std::lock_guard<std::mutex> hook(g_handedMutex);
        handed = g_handedHook;
    }
    if (handed)
        handed();
}

bool LVLibraryWriter::pending() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->busy();
}

bool LVLibraryWriter::blocked() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->blocked;
}

void LVLibraryWriter::run(std::shared_ptr<State> shared)
{
    State& state = *shared;
    std::unique_lock<std::mutex> lock(state.mutex);
    for (;;) {
        state.wake.wait(lock, [&] { return state.waiting || state.stop; });
        if (!state.waiting)
            return;
        Job job = std::move(*state.waiting);
        state.waiting.reset();
        Outcome outcome;
        bool needed = true;
        if (job.needed) {
            // Work of its own, let end like a write: never given up.
            state.working = true;
            lock.unlock();
            needed = job.needed();
            lock.lock();
            state.working = false;
            if (needed)
                state.wake.notify_all(); // a bounded finish waits for the lock from here
        }
        if (!needed) {
            // Nothing to write: neither the lock nor the file is touched.
            outcome.ok = true;
            outcome.unchanged = true;
        } else {
            state.locking = true;
            lock.unlock();
            {
                // Tried once first: only a lock another run holds is waited
                // for, and that wait is told.
                std::optional<LVLibraryLock> fileLock;
                fileLock.emplace(job.path, false);
                if (!fileLock->held() && fileLock->failure().empty()) {
                    fileLock.reset();
                    lock.lock();
                    // Told while the writer is surely there: it is given up
                    // only under this mutex.
                    if (!state.givenUp) {
                        state.blocked = true;
                        state.wake.notify_all(); // a finish may make ready for it
                        OVPerformOnMainThread(&m_context, [this] {
                            if (m_blocked)
                                m_blocked();
                        });
                    }
                    lock.unlock();
                    fileLock.emplace(job.path, true);
                }
                lock.lock();
                state.locking = false;
                state.blocked = false;
                // Given up at the end: this thread outlives the writer and the
                // library, so it touches neither.
                if (state.givenUp)
                    return;
                state.working = true;
                lock.unlock();
                outcome = underLock(*fileLock, job.work);
            }
            lock.lock();
            state.working = false;
        }
        state.outcomes.emplace_back(std::move(job.done), std::move(outcome));
        state.wake.notify_all();
        OVPerformOnMainThread(&m_context, [this] { deliver(); });
        // Its document and entries are freed with the mutex let go: for a
        // large library that takes a while, and deliver() would wait for it.
        lock.unlock();
        job = Job{};
        lock.lock();
    }
}

void LVLibraryWriter::deliver()
{
    std::vector<std::pair<Done, Outcome>> outcomes;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        outcomes.swap(m_state->outcomes);
    }
    for (auto& [done, outcome] : outcomes)
        if (done)
            done(outcome);
}

void LVLibraryWriter::finish()
{
    finishUntil(std::nullopt);
}

bool LVLibraryWriter::finish(std::chrono::milliseconds bound, std::function<void()> whenBlocked)
{
    return finishUntil(bound, std::move(whenBlocked));
}

bool LVLibraryWriter::finishUntil(const std::optional<std::chrono::milliseconds>& bound,
                                  std::function<void()> whenBlocked)
{
    State& state = *m_state;
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        if (!m_worker.joinable())
            return true;
        state.stop = true;
        state.wake.notify_all();
        const auto lastBlocked = [&] { return whenBlocked && state.blocked && !state.waiting; };
        // The bound is for another run's lock only: it runs from when a write
        // of this run is first found waiting for it. This run's own work (the
        // write before, making the document, writing) is waited for whole.
        std::optional<std::chrono::steady_clock::time_point> deadline;
        while (state.busy()) {
            if (lastBlocked()) {
                const auto told = std::exchange(whenBlocked, {});
                lock.unlock();
                told();
                lock.lock();
                continue;
            }
            if (!bound || !state.blocked) {
                state.wake.wait(lock);
                continue;
            }
            if (!deadline) {
                deadline = std::chrono::steady_clock::now() + *bound;
                COVObject::LogMessage(OV_LOG_INFO, "ZOR: the library file is written once another run lets go of it");
            }
            if (state.wake.wait_until(lock, *deadline, [&] { return !state.busy() || !state.blocked || lastBlocked(); }))
                continue;
            // Past the bound while another run holds the lock: the write is not made.
            state.givenUp = true;
            state.waiting.reset();
            lock.unlock();
            m_worker.detach();
            m_worker = std::thread();
            deliver();
            m_state = std::make_shared<State>();
            COVObject::LogMessage(OV_LOG_WARNING, "ZOR: another run still holds the library file; this run's write is not made");
            return false;
        }
    }
    m_worker.join();
    m_worker = std::thread();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.stop = false;
    }
    deliver();
    return true;
}
