#pragma once
// PCM conversion between rates, sample formats and channel counts.
#include "OVCodecsExport.h"

struct OVResampleContext;

extern "C" {
// Null when the formats are not supported.
OVCODECS_EXPORT OVResampleContext* OVGetResampleContext(int srcRate, int srcFormat, int srcChannels,
                                                        int dstRate, int dstFormat, int dstChannels);
OVCODECS_EXPORT void OVFreeResampleContext(OVResampleContext* context);
}
