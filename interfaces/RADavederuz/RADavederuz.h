#pragma once
// The outside player library in one include.
#include "COVManualPlayerClock.h"
#include "COVPlayerControl.h"
#include "COVPlayerControlFactory.h"
#include "COVSteadyPlayerClock.h"
#include "IOVPlayerClock.h"
#include "OVPlayerParam.h"
