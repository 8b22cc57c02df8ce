#pragma once
// One import run: a background thread that checks a list of files, in order,
// against the target taken on the main thread before the run, waiting at the
// import sheet's gate before each file, and hands every file to the main
// thread, where its row is added and its copy started. Everything that
// touches the library, rows, names and the selection happens on the main
// thread. Deleting the run stops it and joins its thread.
#include "LVExplorerModel.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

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

private:
    void run();

    LVExplorerModel* m_model;
    QObject* m_context;
    QStringList m_files;
    int64_t m_position;
    LVImportTarget m_target;
    std::function<void(int64_t)> m_accepted;
    std::function<void()> m_finished;
    std::atomic<bool> m_stop{false};
    std::shared_ptr<std::atomic<bool>> m_done = std::make_shared<std::atomic<bool>>(false);
    std::thread m_thread;
};
