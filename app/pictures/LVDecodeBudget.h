#pragma once
// The memory that picture decodes hold, as one budget for the process: a
// progressive JPEG's coefficients, the pixels decoded, the picture check's
// read-through. Each decode reserves what it will hold before it starts and
// waits while the others hold too much, so the peak does not grow with the
// number of photos or of workers. Waiters are served in the order they came,
// so a large decode is never passed for ever by small ones, except that the
// pictures a playing preview or an export needs next (the threads that make
// them say so) go before the others waiting: their decodes are few and end
// soon, so the ones they pass still come. A decode larger
// than the whole budget (a 200 MP photo's thumbnail) is held beside it, one
// such at a time: the pictures a playing preview or an export needs next
// never wait behind it, and what is held stays within it plus the budget. A
// wait ends when its stop says so (a quit, a cancel): the decode is then not
// made. Any thread; never reserve twice on one thread.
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

    // Holds bytes once they fit beside what is held within the budget (or,
    // more than the budget, once no other such is held); false, holding
    // nothing, when stopped() said so first. stopped is asked now and then
    // while waiting (and whenever wakeWaiters is called).
    bool reserve(long long bytes, const std::function<bool()>& stopped);
    void release(long long bytes);
    // Every waiter asks its stop again at once (called after raising one).
    void wakeWaiters();

    long long budget() const { return m_budget; }
    // Held within the budget and beside it.
    long long held() const;
    // Reservations waiting, within the budget and beside it.
    int waiting() const;
    // The most held at once (within and beside) since the last resetPeak.
    long long peak() const;
    void resetPeak();

    // While it lives, the calling thread's reservations are for pictures a
    // playing preview or an export needs next: served before the others
    // waiting (in the order they came among themselves).
    class Foreground {
    public:
        Foreground();
        ~Foreground();
        Foreground(const Foreground&) = delete;
        Foreground& operator=(const Foreground&) = delete;

    private:
        bool m_was;
    };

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
    // A line of waiters, first come first served, foreground ones first.
    struct Waiter {
        unsigned long long ticket;
        bool foreground;
    };
    struct Line {
        std::deque<Waiter> waiters;
        unsigned long long next = 0;
        unsigned long long first() const;
    };
    bool wait(std::unique_lock<std::mutex>& lock, Line& line, const std::function<bool()>& mayHold,
              const std::function<bool()>& stopped);
    Line m_line;      // reservations within the budget
    Line m_largeLine; // reservations larger than the budget
    long long m_held = 0;  // within the budget
    long long m_large = 0; // the one held beside it
    long long m_peak = 0;
};
