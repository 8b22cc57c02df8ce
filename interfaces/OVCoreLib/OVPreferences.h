#pragma once
// Preferences of other applications, stored as settings files
// "$XDG_CONFIG_HOME/<domain>.conf". A domain is a bundle identifier: letters,
// digits, '.', '-' and '_' only; anything else is refused.
#include "OVCoreExport.h"

#include <string>

// True with the value when the domain holds key.
OVCORE_EXPORT bool OVCopyAppPreference(const char* domain, const char* key, std::string* value);
OVCORE_EXPORT bool OVSetAppPreference(const char* domain, const char* key, const char* value);
