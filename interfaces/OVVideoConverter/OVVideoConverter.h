#pragma once
// The outside video converter library in one include.
#include "COVVideoConverter.h"

extern "C" {
// Process-wide set-up before the first converter and clean-up after the last.
// Converters also work without them; calls may nest (each initialise is
// balanced by one de-initialise).
OVVIDEOCONVERTER_EXPORT bool OVInitializeConverter();
OVVIDEOCONVERTER_EXPORT void OVDeinitializeConverter();
}
