#pragma once
// Shared types of the photo edit engine. Geometry is in picture pixels with
// the origin at the lower left and y growing upwards.
#include "OVCoreLib/OVGeometry.h"

#define RETOUVO_EXPORT __attribute__((visibility("default")))

enum ImageEditOrderType {
    ImageEditOrderText = 0,
    ImageEditOrderRotation = 1,
    ImageEditOrderFlip = 2,
    ImageEditOrderEffect = 3,
    ImageEditOrderClip = 4,
};

// Longest caption kept from a project file, in bytes.
constexpr int kRetouvoMaxTextBytes = 16384;
