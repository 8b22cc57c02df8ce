#pragma once
// Delivers a converter's reports on a thread of its own, one at a time and in
// order, so a report procedure that blocks never holds up the conversion.
// Progress waiting behind a slow procedure collapses into the latest value.
//
// The thread keeps the reporter alive itself: shutdown() from inside a report
// procedure returns at once, and the thread ends after that procedure.
#include "OVVideoConverter/COVVideoConverter.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class COVConverterReporter : public std::enable_shared_from_this<COVConverterReporter> {
public:
    COVConverterReporter(OVConverterCallback callback, int objectId, void* user);
    ~COVConverterReporter();

    // Starts the delivering thread (once).
    void start();
    void post(int message, int percent, int64_t value);
    // Drops what is waiting and everything posted from now on.
    void silence();
    // silence(), then waits for the thread (unless called from it).
    void shutdown();

private:
    struct Report {
        int message;
        int percent;
        int64_t value;
    };
    void run();

    const OVConverterCallback m_callback;
    const int m_objectId;
    void* const m_user;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Report> m_queue;
    bool m_silenced = false;
    bool m_quit = false;
    // Progress may be noted on several threads; what is queued only grows.
    int m_lastProgress = -1;
    std::thread m_thread;
};
