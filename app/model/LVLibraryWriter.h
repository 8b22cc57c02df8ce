#pragma once
// The library's writes, one at a time and each under the library lock
// (LVLibraryLock), on a worker, so the main thread only hands its changes
// over: reading the file back, merging and writing a library of thousands of
// entries never freezes the window. A write waiting there is replaced by a
// newer one, which carries all of the run's changes. What a write came to is
// told on the main thread, and so is a write that waits for another run's
// lock. At the end a write waiting for another run's lock is waited for a
// bounded time only (this run's own writes are waited for whole), then given up: the worker is left to the process's end and
// never writes.
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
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
        bool unchanged = false; // nothing to write: the file is not written
    };
    // Runs on the worker before the lock is sought: false when the write
    // would change nothing (then it is told ok and unchanged).
    using Needed = std::function<bool()>;
    // Runs with the lock held, on the main thread or the worker.
    using Work = std::function<Outcome()>;
    // Runs on the main thread with a waited write's outcome.
    using Done = std::function<void(const Outcome&)>;

    LVLibraryWriter() = default;
    ~LVLibraryWriter();
    LVLibraryWriter(const LVLibraryWriter&) = delete;
    LVLibraryWriter& operator=(const LVLibraryWriter&) = delete;

    // Hands the write to the worker; done tells what it came to.
    void write(const std::string& filePath, Work work, Done done) { write(filePath, {}, std::move(work), std::move(done)); }
    void write(const std::string& filePath, Needed needed, Work work, Done done);
    // A write is handed and not yet told.
    bool pending() const;
    // The worker waits for a lock another run holds.
    bool blocked() const;
    // Called on the main thread each time a write starts waiting for a lock
    // another run holds.
    void setBlockedCallback(std::function<void()> callback) { m_blocked = std::move(callback); }
    // Waits for a waiting write and tells its outcome here.
    void finish();
    // The same, but a write waiting for a lock another run holds is waited
    // for at most bound from when it is found waiting; this run's own work
    // (a write under way, the next one's document) is let end, however long.
    // False when one was given up, never to be made.
    // whenBlocked (optional) is called here once the last write starts to
    // wait for a lock another run holds (or waits already).
    bool finish(std::chrono::milliseconds bound, std::function<void()> whenBlocked = {});

    // Tests: called once a write has the lock, before it reads the file.
    static void setLockedHook(std::function<void()> hook);
    // Tests: called on the handing thread right after a write is handed
    // over (to hold it there, as a preemption would).
    static void setHandedHook(std::function<void()> hook);

private:
    struct Job {
        std::string path;
        Needed needed;
        Work work;
        Done done;
    };
    // What the worker shares: a given-up worker keeps it past the writer.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::optional<Job> waiting;
        bool locking = false; // the worker waits for the lock
        bool blocked = false; // ... which another run holds
        bool working = false; // the worker holds it and writes, or sees whether it must
        bool stop = false;
        bool givenUp = false;
        std::vector<std::pair<Done, Outcome>> outcomes;
        bool busy() const { return waiting || locking || working; }
    };
    void run(std::shared_ptr<State> state);
    bool finishUntil(const std::optional<std::chrono::milliseconds>& bound,
                     std::function<void()> whenBlocked = {});
    void deliver();

    std::function<void()> m_blocked;
    QObject m_context; // a told outcome is dropped once the writer is gone
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_worker;
};
