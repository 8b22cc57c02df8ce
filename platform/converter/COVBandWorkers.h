#pragma once
// A few threads that run one job over the bands of a frame, the calling
// thread taking bands too; run() returns when every band is done. One caller
// at a time.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class COVBandWorkers {
public:
    // helpers: threads besides the caller's.
    explicit COVBandWorkers(int helpers);
    COVBandWorkers(const COVBandWorkers&) = delete;
    COVBandWorkers& operator=(const COVBandWorkers&) = delete;
    ~COVBandWorkers();

    int bands() const { return static_cast<int>(m_threads.size()) + 1; }
    // job(band) for every band in [0, count).
    void run(int count, const std::function<void(int band)>& job);

private:
    void work();
    // Takes the next band and runs it; false when none is left.
    bool runOne(std::unique_lock<std::mutex>& lock);

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(int)>* m_job = nullptr;
    int m_count = 0;
    int m_next = 0;
    int m_unfinished = 0;
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};
