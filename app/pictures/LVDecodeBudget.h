#pragma once
// The memory that picture decodes hold, as one budget for the process: a
// progressive JPEG's coefficients, the pixels decoded, the picture check's
// read-through. Each decode reserves what it will hold before it starts and
// waits while the others hold too much, so the peak does not grow with the
// number of photos or of workers. A decode larger than the whole budget
// waits until nothing else is held and then runs alone. Waiters are served
// in the order they came, so a large decode is never passed for ever by
// small ones. A wait ends when its stop says so (a quit, a cancel): the
// decode is then not made. Any thread; never reserve twice on one thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include <atomic>

// The process's budget: a 44-megapixel progressive photo of full-size colour
// (265 MB of coefficients) and a few small decodes beside it, never two such.
constexpr long long kLVDecodeBudgetBytes = 384LL * 1024 * 1024;

class LVDecodeBudget {
public:
    explicit LVDecodeBudget(long long bytes);

    // The one every picture decode of the process reserves from.
    static LVDecodeBudget& shared();

    // Holds bytes once they fit beside what is held (or, more than the
    // budget, once nothing is); false, holding nothing, when stopped() said
    // so first. stopped is asked now and then while waiting (and whenever
    // wakeWaiters is called).
    bool reserve(long long bytes, const std::function<bool()>& stopped);
    void release(long long bytes);
    // Every waiter asks its stop again at once (called after raising one).
    void wakeWaiters();

    long long budget() const { return m_budget; }
    long long held() const;
    // Reservations waiting in line.
    int waiting() const;
    // The most held at once since the last resetPeak.
    long long peak() const;
    void resetPeak();

    // A reservation held while it lives; false when its wait was stopped.
    class Hold {
    public:
        Hold(long long bytes, const std::function<bool()>& stopped, LVDecodeBudget& budget = shared());
        Hold(long long bytes, const std::atomic<bool>* stop, LVDecodeBudget& budget = shared());
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        explicit operator bool() const { return m_held; }

    private:
        LVDecodeBudget& m_budget;
        long long m_bytes;
        bool m_held;
    };

private:
    const long long m_budget;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<unsigned long long> m_line; // tickets of the waiters, first come first
    unsigned long long m_nextTicket = 0;
    long long m_held = 0;
    long long m_peak = 0;
};
