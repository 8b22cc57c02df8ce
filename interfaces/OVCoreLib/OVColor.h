#pragma once
// Conversion between a 0xAARRGGBB word and hue (degrees, 0 to below 360),
// lightness and saturation (0 to 1). OVHLSToRGB gives an opaque word.
#include "OVCoreExport.h"

extern "C" {
OVCORE_EXPORT void OVRGBToHLS(unsigned int argb, double* hue, double* lightness, double* saturation);
OVCORE_EXPORT void OVHLSToRGB(double hue, double lightness, double saturation, unsigned int* argb);
}
