#include "OVCoreLib/OVNumberText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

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
    if (!std::isfinite(value))
        value = 0.0;
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0.000000");
}

double OVParseDouble(const char* text)
{
    if (!text)
        return 0.0;
    const char* p = skipBlanksAndPlus(text);
    double v = 0.0;
    auto res = std::from_chars(p, p + std::strlen(p), v);
    return (res.ec == std::errc() && std::isfinite(v)) ? v : 0.0;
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
    if (res.ec == std::errc::result_out_of_range)
        return *p == '-' ? INT64_MIN : INT64_MAX;
    if (res.ec != std::errc())
        return 0;
    if (ok)
        *ok = true;
    return v;
}
