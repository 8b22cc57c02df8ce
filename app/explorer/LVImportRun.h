#pragma once
// One import run: a background thread that hands a list of files, in order,
// to the main thread, where each file's row is added and its copy started,
// waiting at the import sheet's gate before each file. Workers on every core
// but one check the files against the target (taken on the main thread
// before the run) a little ahead of it, several at once, so the rows, their
// positions and the filed order stay those of the list. Everything that
// touches the library, rows, names and the selection happens on the main
// thread.
// Deleting the run stops it (a check in progress ends within one read) and
// joins its threads.
#include "LVExplorerModel.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class LVImportRun {
public:
    // accepted(position) runs on the main thread for each file whose copy
    // was started; finished() once every file was handed over, after the
    // sheet was allowed to close. context: the main-thread owner of the run;
    // hand-overs are dropped once it is gone.
    LVImportRun(LVExplorerModel* model, QObject* context, QStringList files, int64_t firstPosition,
                std::function<void(int64_t)> accepted, std::function<void()> finished);
    ~LVImportRun();
    LVImportRun(const LVImportRun&) = delete;
    LVImportRun& operator=(const LVImportRun&) = delete;

    // The model's target is taken here, on the main thread.
    void start();
    bool isDone() const { return m_done->load(); }

    // How many files are checked at once.
    static int workerCount(int files);

private:
    void run();
    void check();
    void stop();

    LVExplorerModel* m_model;
    QObject* m_context;
    // Read by several threads: only through its const members.
    const QStringList m_files;
    int64_t m_position;
    LVImportTarget m_target;
    std::function<void(int64_t)> m_accepted;
    std::function<void()> m_finished;
    std::atomic<bool> m_stop{false};
    // The checks: a verdict per file (kPending until known), the next file a
    // worker takes, how many were handed over (workers stay within kAhead).
    static constexpr int kPending = -2;
    static constexpr size_t kAhead = 12;
    // Hand-overs waiting for the main thread at most.
    static constexpr size_t kOnMainThread = 6;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_verdicts;
    size_t m_next = 0;
    size_t m_handed = 0;
    std::shared_ptr<std::atomic<bool>> m_done = std::make_shared<std::atomic<bool>>(false);
    std::thread m_thread;
};
