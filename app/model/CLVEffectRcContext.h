#pragma once
#include "CLVRcContext.h"

// A transition of the catalogue; its picture is the catalogue's thumbnail.
class CLVEffectRcContext : public CLVRcContext {
};
