/*
 * Converts numbers to text and back independently of the process locale, so the decimal sign stays
 * a point. Input that cannot be used gives a fallback value instead of an exception.
 */
#include "OVCoreLib/OVNumberText.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// std::from_chars accepts neither leading blanks nor a plus sign.
const char* skipBlanksAndPlus(const char* p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '+')
        ++p;
    return p;
}

} // namespace

std::string OVFormatFixed(double value)
{
    return OVFormatFixed(value, 6);
}

std::string OVFormatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0.0;
    decimals = decimals < 0 ? 0 : decimals > 17 ? 17 : decimals;
    // The largest double has 309 digits before the point; with sign, point and 17 decimals that
    // makes 328 characters.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0");
}

double OVParseDouble(const char* text)
{
    if (!text)
        return 0.0;
    // strtod in the C locale is atof there: "inf" and "1e999" are infinite,
    // "nan" is not a number; the caller clamps or refuses what it cannot use.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return cLocale ? strtod_l(text, nullptr, cLocale) : 0.0;
}

int64_t OVParseInt64(const char* text, bool* ok)
{
    if (ok)
        *ok = false;
    if (!text)
        return 0;
    const char* p = skipBlanksAndPlus(text);
    int64_t v = 0;
    auto res = std::from_chars(p, p + std::strlen(p), v);
    // Clamped to the nearer limit, but ok stays false, so a caller can tell it from a real limit
    // value.
    if (res.ec == std::errc::result_out_of_range)
        return *p == '-' ? INT64_MIN : INT64_MAX;
    if (res.ec != std::errc())
        return 0;
    // Text after the digits is not looked at: "12px" gives 12 with ok set.
    if (ok)
        *ok = true;
    return v;
}
