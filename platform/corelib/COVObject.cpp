/*
 * Neutral defaults for objects, where assignment copies nothing and comparisons report equal, plus
 * a printf-style log function.
 */
#include "OVCoreLib/COVObject.h"

#include "Journa.h"

#include <cstdarg>
#include <cstdio>

COVObject::~COVObject() = default;

COVObject& COVObject::operator=(const COVObject&)
{
    return *this;
}

bool COVObject::operator==(const COVObject&) const
{
    return true;
}

int COVObject::comparators(const COVObject*) const
{
    return 0;
}

void COVObject::LogMessage(int level, const char* format, ...)
{
    if (!format)
        return;
    static const char* const kTags[] = {"info", "error", "warning"};
    // A level outside 0 to 2 is logged as info.
    const char* tag = (level >= 0 && level <= 2) ? kTags[level] : "info";
    // Longer messages are cut at 4095 characters; the line buffer has room for the tag on top.
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char line[4200];
    std::snprintf(line, sizeof line, "[%s] %s", tag, text);
    JournaTextA(line);
}
