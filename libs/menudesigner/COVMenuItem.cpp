/*
 * Shared helpers for the menu elements: picture loading by name, and text copying where null
 * empties the field.
 */
#include "COVMenuItem.h"

#include "OVHandleImage.h"

#include "OVCoreLib/OVUtf8.h"

#include <cstdio>
#include <cstring>

QImage COVMenuItem::loadImage(const char* name)
{
    return OVHandleImage::loadImage(name);
}

void COVMenuItem::copyText(char (&field)[128], const char* text)
{
    OVUtf8CopyToField(field, sizeof field, text ? text : "");
}
