#pragma once
// The development project of the given photos (the bench's large ones):
// each 2 s, joined by 1 s cross-fades, a colour slide after the second,
// music under all of it. Written before the application starts, as
// writeDevProject is.
#include "JourneyDriver.h"

namespace journey {

bool writeDevProjectWith(JourneyState& s, const QStringList& photos);

} // namespace journey
