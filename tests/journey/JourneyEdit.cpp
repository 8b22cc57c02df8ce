#include "JourneyDriver.h"

#include <gtest/gtest.h>

namespace journey {

void editPhotoAndMusic(Driver& d, JourneyState& s)
{
    (void)d;
    (void)s;
}

void previewPlayAndSeek(Driver& d, JourneyState& s)
{
    (void)d;
    (void)s;
}

} // namespace journey
