/*
 * Checks files in parallel but hands them over in list order. start() takes the target and
 * launches run(), which starts the check() workers, then walks the list, waits for each verdict
 * and posts the file to the main thread. Workers and walk share m_verdicts, m_next and m_handed
 * under m_mutex, and m_changed wakes both sides. A separate count in run() limits the posts the
 * main thread has not handled yet.
 */
#include "LVImportRun.h"

#include <OVUI/OVMainThread.h>

#include <algorithm>
#include <chrono>

LVImportRun::LVImportRun(LVExplorerModel* model, QObject* context, QStringList files, int64_t firstPosition,
                         std::function<void(int64_t)> accepted, std::function<void()> finished)
    : m_model(model)
    , m_context(context)
    , m_files(std::move(files))
    , m_position(firstPosition)
    , m_accepted(std::move(accepted))
    , m_finished(std::move(finished))
{
}

LVImportRun::~LVImportRun()
{
    // Stop comes before the join, since run() may be waiting for a verdict or for the main thread.
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

void LVImportRun::stop()
{
    {
        // m_stop is atomic, yet it is set under the mutex: otherwise a waiter that had just tested
        // it could go to sleep after the notify and miss it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
}

int LVImportRun::workerCount(int files)
{
    // The check reads a photo's coded data through, which costs more
    // processor time than its copy costs the disk: every core but the main
    // thread's checks, the copies waiting on the disk meanwhile.
    const int cores = int(std::thread::hardware_concurrency());
    // With 8 cores, 20 files get 7 workers and 3 files get 3. An unknown core count is reported as
    // 0 and gives up to 2; an empty list still gives 1.
    return std::max(1, std::min(files, std::max(2, cores - 1)));
}

void LVImportRun::start()
{
    m_target = m_model->importTarget();
    // Sized before the thread starts; the workers rely on the vector never growing.
    m_verdicts.assign(size_t(m_files.size()), kPending);
    m_thread = std::thread([this] { run(); });
}

void LVImportRun::check()
{
    for (;;) {
        size_t index = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] {
                // With nothing handed over, indexes 0 to 11 may be taken; index 12 waits until
                // m_handed is 1.
                return m_stop || m_next >= m_verdicts.size() || m_next < m_handed + kAhead;
            });
            if (m_stop || m_next >= m_verdicts.size())
                return;
            index = m_next++;
        }
        // Runs without the lock, so that the workers really check side by side.
        const int verdict = m_model->validateImport(m_files.at(qsizetype(index)), m_target, &m_stop);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_verdicts[index] = verdict;
        }
        m_changed.notify_all();
    }
}

void LVImportRun::run()
{
    std::vector<std::thread> workers;
    for (int i = 0; i < workerCount(int(m_files.size())); ++i)
        workers.emplace_back([this] { check(); });
    LVAddResourceControl* sheet = m_model->addResourceControl();
    LVExplorerModel* model = m_model;
    // Files checked at once would reach the main thread in a burst, each
    // adding its row; a couple at a time keeps its event loop turning.
    struct Pace {
        std::mutex mutex;
        std::condition_variable done;
        size_t handled = 0;
    };
    // Shared with the posted calls, which may run after run() has returned.
    auto pace = std::make_shared<Pace>();
    for (size_t index = 0; index < m_verdicts.size(); ++index) {
        {
            std::unique_lock<std::mutex> lock(pace->mutex);
            // Index 6 waits until one post is handled. The wait has a time limit because stop()
            // notifies m_changed, not this condition.
            while (!m_stop && pace->handled + kOnMainThread <= index)
                pace->done.wait_for(lock, std::chrono::milliseconds(50));
        }
        if (!sheet->takeCopySlot(m_stop))
            break;
        int verdict = kPending;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || m_verdicts[index] != kPending; });
            verdict = m_verdicts[index];
            m_handed = index + 1;
        }
        m_changed.notify_all();
        // Still pending here means the run was stopped. The slot taken above goes back, as no copy
        // will follow.
        if (verdict == kPending) {
            sheet->freeCopySlot();
            break;
        }
        const QString file = m_files.at(qsizetype(index));
        const int64_t position = m_position;
        if (verdict > 0)
            ++m_position; // a refused file leaves its place to the next one
        // Captures copies and not this, so a posted call does not touch the run's members.
        OVPerformOnMainThread(m_context, [model, sheet, file, verdict, position, accepted = m_accepted, pace] {
            if (verdict < 0) {
                sheet->freeCopySlot();
            } else if (verdict == 0) {
                // A verdict of 0 still goes to the model, marked false, but it uses up no position
                // and accepted is not called.
                model->copyFile(file, false, position, true);
            } else if (!model->copyFile(file, true, position, true).isEmpty() && accepted) {
                accepted(position);
            }
            {
                std::lock_guard<std::mutex> lock(pace->mutex);
                ++pace->handled;
            }
            pace->done.notify_all();
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // Posted after all files, so it follows their hand-overs. done is set before finished is
    // called, so isDone() already holds inside the callback.
    if (!m_stop) {
        OVPerformOnMainThread(m_context, [model, done = m_done, finished = m_finished] {
            model->setCanClose(true);
            *done = true;
            if (finished)
                finished();
        });
    }
}
