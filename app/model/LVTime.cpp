/*
 * Splits a millisecond total into hours, minutes, seconds and milliseconds, and checks the parts
 * when they are set singly; a refused value leaves its field unchanged.
 */
#include "LVTime.h"

bool LVTime::setTime(int64_t total)
{
    if (total < 0)
        return false;
    // The one bound of every time: products of it cannot overflow.
    if (total > kMaxMs)
        total = kMaxMs;
    // For 3723004 the hour is 1, the minute 123004 / 60000 = 2, the second 3004 / 1000 = 3 and the
    // rest 4.
    m_hour = total / 3600000;
    m_minute = (total - m_hour * 3600000) / 60000;
    m_second = (total - (total / 60000) * 60000) / 1000;
    m_msec = total - (total / 1000) * 1000;
    return true;
}

bool LVTime::setTime(int64_t hour, int64_t minute, int64_t second, int64_t msec)
{
    // Each setter runs before the results are combined, so valid parts are stored even when
    // another is refused and false is returned.
    const bool h = setHour(hour);
    const bool m = setMinute(minute);
    const bool s = setSecond(second);
    const bool ms = setMsec(msec);
    return h && m && s && ms;
}

bool LVTime::setHour(int64_t v)
{
    if (v < 0 || v > 59)
        return false;
    m_hour = v;
    return true;
}

bool LVTime::setMinute(int64_t v)
{
    if (v < 0 || v > 59)
        return false;
    m_minute = v;
    return true;
}

bool LVTime::setSecond(int64_t v)
{
    if (v < 0 || v > 59)
        return false;
    m_second = v;
    return true;
}

bool LVTime::setMsec(int64_t v)
{
    if (v < 0 || v > 999)
        return false;
    m_msec = v;
    return true;
}

LVTime& LVTime::operator+=(int64_t delta)
{
    const int64_t total = getTime();
    // Overflow or a negative result leaves the value as it was.
    if ((delta > 0 && total > INT64_MAX - delta) || total + delta < 0)
        return *this;
    setTime(total + delta);
    return *this;
}
