#pragma once
// The library's writes, one at a time and each under the library lock
// (LVLibraryLock): at once when the lock is free, otherwise on a worker that
// waits for it, so the main thread never waits. A write waiting there is
// replaced by a newer one, which carries all of the run's changes. What a
// waited write came to is told on the main thread.
#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class LVLibraryWriter {
public:
    struct Outcome {
        bool ok = false;
        std::string reason; // why it failed, in the system's words
        bool lockless = false; // written by the fallback of a file system without locks
    };
    // Runs with the lock held, on the main thread or the worker.
    using Work = std::function<Outcome()>;
    // Runs on the main thread with a waited write's outcome.
    using Done = std::function<void(const Outcome&)>;

    LVLibraryWriter() = default;
    ~LVLibraryWriter();
    LVLibraryWriter(const LVLibraryWriter&) = delete;
    LVLibraryWriter& operator=(const LVLibraryWriter&) = delete;

    // True when the write was made (or failed) now, told in *now; false when
    // it waits for the lock on the worker, and done will tell.
    bool write(const std::string& filePath, Work work, Done done, Outcome* now);
    bool pending() const;
    // Waits for a waiting write and tells its outcome here (at the end).
    void finish();

    // Tests: called once a write has the lock, before it reads the file.
    static void setLockedHook(std::function<void()> hook);

private:
    struct Job {
        std::string path;
        Work work;
        Done done;
    };
    void run();
    void deliver();

    QObject m_context; // a told outcome is dropped once the writer is gone
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_worker;
    std::optional<Job> m_waiting;
    bool m_running = false;
    bool m_stop = false;
    std::vector<std::pair<Done, Outcome>> m_outcomes;
};
