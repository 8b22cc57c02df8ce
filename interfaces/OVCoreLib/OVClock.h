#pragma once
// A replaceable clock and timers that tests can fire by hand.
// In normal use OVClock reads a monotonic clock and OVTimer runs on a QTimer.
// A test switches to the manual clock: time then stands still until
// OVClock::advanceMs(), which moves it and fires the due timers in time order,
// so click-gap and rate-limit behaviour is tested without sleeping.
// Main thread only.
#include "OVCoreExport.h"

#include <QObject>

#include <functional>

class QTimer;

class OVCORE_EXPORT OVClock {
public:
    // Milliseconds on a monotonic clock (or the manual clock).
    static qint64 nowMs();

    // Turns the manual clock on or off. Timers started before keep the kind
    // they were started with.
    static void setManual(bool manual);
    static bool isManual();
    // Moves the manual clock by ms (not below 0) and fires every manual timer
    // that falls due on the way, each at its own time.
    static void advanceMs(qint64 ms);
};

// A one-shot or repeating timer with a callback. Not copyable; stops when destroyed.
class OVCORE_EXPORT OVTimer : public QObject {
public:
    explicit OVTimer(QObject* parent = nullptr);
    ~OVTimer() override;

    void setCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    // Starts (or restarts) the timer; intervals below 0 count as 0.
    void start(int intervalMs, bool repeats);
    void stop();
    bool isActive() const;

private:
    friend class OVClock;
    void fire();

    std::function<void()> m_callback;
    QTimer* m_timer = nullptr; // when running on real time
    bool m_manualActive = false;
    bool m_repeats = false;
    int m_interval = 0;
    qint64 m_due = 0;
};
