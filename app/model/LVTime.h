#pragma once
// A time value in milliseconds, kept as hours, minutes, seconds and
// milliseconds. Negative totals are refused; totals above kMaxMs are clamped.
#include "OVCodecs/OVCodecsExport.h"

#include <cstdint>

class LVTime {
public:
    LVTime() = default;
    explicit LVTime(int64_t totalMs) { setTime(totalMs); }
    LVTime(int64_t hour, int64_t minute, int64_t second, int64_t msec)
        : m_hour(hour), m_minute(minute), m_second(second), m_msec(msec) {}

    bool setTime(int64_t totalMs);
    bool setTime(int64_t hour, int64_t minute, int64_t second, int64_t msec);
    bool setHour(int64_t v);
    bool setMinute(int64_t v);
    bool setSecond(int64_t v);
    bool setMsec(int64_t v);

    int64_t getTime() const { return m_msec + m_second * 1000 + m_minute * 60000 + m_hour * 3600000; }
    int64_t getHour() const { return m_hour; }
    int64_t getMinute() const { return m_minute; }
    int64_t getSecond() const { return m_second; }
    int64_t getMsec() const { return m_msec; }

    LVTime& operator=(int64_t totalMs) { setTime(totalMs); return *this; }
    LVTime& operator+=(int64_t deltaMs);
    bool operator==(const LVTime& o) const { return getTime() == o.getTime(); }

    // Milliseconds to 100-ns ticks (exact) and back, truncating toward zero.
    static int64_t msToTicks(int64_t ms) { return ms * OV_TICKS_PER_MS; }
    static int64_t ticksToMs(int64_t ticks) { return ticks / OV_TICKS_PER_MS; }
    // Longest time a document may hold; every stored time is clamped to it.
    static constexpr int64_t kMaxMs = OV_MAX_STORED_MS;

private:
    int64_t m_hour = 0;
    int64_t m_minute = 0;
    int64_t m_second = 0;
    int64_t m_msec = 0;
};
