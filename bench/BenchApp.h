#pragma once
// Shared by the benchmarks that run the application's windows: a private
// home for the run's settings and folders, turning the event loop for a
// while, and a heartbeat that measures how long the main thread stalls.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include <time.h>

namespace bench {

// Points HOME and the XDG folders into home, so a run neither reads nor
// changes the user's settings; off-screen unless a platform is chosen.
// Call before the QApplication is made.
inline void usePrivateHome(const QTemporaryDir& home)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Turns the event loop for ms, each turn waiting at most turnMs for events.
inline void runEvents(int ms, int turnMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, turnMs);
}

// The longest gap between beats of a main-thread timer of intervalMs: how
// long the main thread was kept from its event loop.
class Heartbeat {
public:
    explicit Heartbeat(int intervalMs)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
    }
    void start()
    {
        m_longestMs = 0;
        m_longestEndMs = 0;
        m_longestCpuMs = 0;
        m_longestBusyMs = 0;
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuMs();
        m_timer.start();
    }
    void beat()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const double cpu = threadCpuMs();
        if (double(now - m_last) / 1e6 > m_longestMs) {
            m_longestMs = double(now - m_last) / 1e6;
            m_longestEndMs = double(now) / 1e6;
            m_longestCpuMs = cpu - m_lastCpu;
        }
        m_longestBusyMs = std::max(m_longestBusyMs, cpu - m_lastCpu);
        m_last = now;
        m_lastCpu = cpu;
    }
    // The longest stall since start, the time until now included.
    double longestMs()
    {
        beat();
        return m_longestMs;
    }
    // When the longest stall ended, in ms since start().
    double longestEndMs() const { return m_longestEndMs; }
    double nowMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    // The main thread's own processor time in the longest stall, and the
    // most it used between two beats: what a stall costs without the
    // waiting for a processor that a loaded machine adds.
    double longestCpuMs() const { return m_longestCpuMs; }
    double longestBusyMs() const { return m_longestBusyMs; }
    static double threadCpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longestMs = 0;
    double m_longestEndMs = 0;
    double m_lastCpu = 0;
    double m_longestCpuMs = 0;
    double m_longestBusyMs = 0;
};

} // namespace bench
