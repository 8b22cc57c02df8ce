#pragma once
// The clock and timers live in the core library, for libraries without windows.
#include "OVCoreLib/OVClock.h"
