/*
 * Maps one resource id to the catalogue's file name; other ids and every path name query get null.
 */
#include "COVResourceFormat.h"

COVResourceFormat::COVResourceFormat(const char* bundleIdentifier)
    : COVResourceLoad(bundleIdentifier)
{
}

const char* COVResourceFormat::getResourceName(int id)
{
    return id == kFormatContextId ? "formatContext.xml" : nullptr;
}

const char* COVResourceFormat::getResourcePathName(int)
{
    return nullptr;
}
