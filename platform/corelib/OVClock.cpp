/*
 * Supplies millisecond time and timers that run either on Qt's clock or on one moved by hand. In
 * manual mode a started timer joins a shared list with a due time, and advanceMs steps from one
 * due time to the next, firing as it goes. Otherwise a QTimer child does the work. The mode is
 * looked at when a timer starts, so a later switch does not carry a running timer over.
 */
#include "OVCoreLib/OVClock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

bool g_manual = false;
qint64 g_manualNow = 0;
std::vector<OVTimer*>& manualTimers()
{
    static std::vector<OVTimer*> timers;
    return timers;
}

qint64 realNow()
{
    // Started by the first call, so real time counts from there.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace

qint64 OVClock::nowMs()
{
    return g_manual ? g_manualNow : realNow();
}

void OVClock::setManual(bool manual)
{
    // Manual time carries on from real time; asking for manual mode again keeps the time already
    // advanced.
    if (manual && !g_manual)
        g_manualNow = realNow();
    g_manual = manual;
}

bool OVClock::isManual()
{
    return g_manual;
}

void OVClock::advanceMs(qint64 ms)
{
    const qint64 target = g_manualNow + std::max<qint64>(0, ms);
    for (;;) {
        // Re-scan every time: a callback may start, stop or delete timers.
        OVTimer* next = nullptr;
        // The earliest due time wins; on a tie the timer listed first fires first.
        for (OVTimer* t : manualTimers())
            if (t->m_manualActive && t->m_due <= target && (!next || t->m_due < next->m_due))
                next = t;
        if (!next)
            break;
        g_manualNow = std::max(g_manualNow, next->m_due);
        // The next state is set before fire(), because the callback may delete the timer. A repeat
        // of 30 due at 30, advanced from 0 to 100, fires at 30, 60 and 90 and is left due at 120.
        // The step is at least 1, or an interval of 0 would never get past target.
        if (next->m_repeats)
            next->m_due += std::max(1, next->m_interval);
        else
            next->m_manualActive = false;
        next->fire();
    }
    g_manualNow = target;
}

OVTimer::OVTimer(QObject* parent) : QObject(parent) {}

OVTimer::~OVTimer()
{
    stop();
    // Taken off the list, or advanceMs would follow a dangling pointer.
    auto& timers = manualTimers();
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void OVTimer::start(int intervalMs, bool repeats)
{
    stop();
    m_interval = std::max(0, intervalMs);
    m_repeats = repeats;
    if (OVClock::isManual()) {
        auto& timers = manualTimers();
        if (std::find(timers.begin(), timers.end(), this) == timers.end())
            timers.push_back(this);
        m_due = OVClock::nowMs() + m_interval;
        m_manualActive = true;
        return;
    }
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, [this] { fire(); });
    }
    m_timer->setSingleShot(!repeats);
    m_timer->start(m_interval);
}

void OVTimer::stop()
{
    m_manualActive = false;
    if (m_timer)
        m_timer->stop();
}

bool OVTimer::isActive() const
{
    return m_manualActive || (m_timer && m_timer->isActive());
}

void OVTimer::fire()
{
    // A copy: the callback may replace itself or destroy this timer.
    std::function<void()> callback = m_callback;
    if (callback)
        callback();
}
