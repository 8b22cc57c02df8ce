#pragma once
// Shared by the benchmarks that run the application's windows: a private
// home for the run's settings and folders, turning the event loop for a
// while, and a heartbeat that measures how long the main thread stalls.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "BenchLoad.h"

#include <algorithm>
#include <string>
#include <vector>

namespace bench {

// Points HOME and the XDG folders into home, so a run neither reads nor
// changes the user's settings; off-screen unless a platform is chosen.
// Call before the QApplication is made.
inline void usePrivateHome(const QString& home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (home + "/.cache").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline void usePrivateHome(const QTemporaryDir& home)
{
    usePrivateHome(home.path());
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
// long the main thread was kept from its event loop, with the main thread's
// own processor time in it; every gap over noteMs is kept as well.
class Heartbeat {
public:
    struct Stall {
        double endMs = 0; // since start()
        double ms = 0;
        double cpuMs = 0;
    };
    explicit Heartbeat(int intervalMs, double noteMs = 50)
        : m_noteMs(noteMs)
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
        m_stalls.clear();
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuMs();
        m_timer.start();
    }
    void beat()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const double cpu = threadCpuMs();
        const double gap = double(now - m_last) / 1e6;
        if (gap > m_longestMs) {
            m_longestMs = gap;
            m_longestEndMs = double(now) / 1e6;
            m_longestCpuMs = cpu - m_lastCpu;
        }
        if (gap > m_noteMs)
            m_stalls.push_back({double(now) / 1e6, gap, cpu - m_lastCpu});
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
    std::string longestText() const { return stallText(m_longestMs, m_longestCpuMs); }
    // Every gap over noteMs since start(), in order.
    const std::vector<Stall>& stalls() const { return m_stalls; }
    static double threadCpuMs() { return bench::threadCpuMs(); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longestMs = 0;
    double m_longestEndMs = 0;
    double m_lastCpu = 0;
    double m_longestCpuMs = 0;
    double m_longestBusyMs = 0;
    double m_noteMs;
    std::vector<Stall> m_stalls;
};

} // namespace bench
