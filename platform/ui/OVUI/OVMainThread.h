#pragma once
// The main-thread hand-over lives in the core library, for libraries without windows.
#include "OVCoreLib/OVMainThread.h"
