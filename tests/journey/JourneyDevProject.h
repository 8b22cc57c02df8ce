#pragma once
// The development project of the given photos (the bench's large ones):
// each 2 s, joined by 1 s cross-fades, a colour slide after the second,
// music under all of it. Written before the application starts, as
// writeDevProject is. With musicAwaitsMeasure the music clip is written as
// one placed before its song was measured: its length a guess that waits
// for the measure. The songs are constant WAVs, or with songKind "ogg" or
// "opus" tones in that format.
#include "JourneyDriver.h"

namespace journey {

bool writeDevProjectWith(JourneyState& s, const QStringList& photos, bool musicAwaitsMeasure = false,
                         const QString& songKind = QString());

} // namespace journey
