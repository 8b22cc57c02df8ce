#include "JourneyDriver.h"

#include <gtest/gtest.h>

namespace journey {

void makeJourneyMedia(JourneyState& s)
{
    (void)s;
}

void importThroughExplorer(Driver& d, JourneyState& s)
{
    (void)d;
    (void)s;
}

void buildStoryboard(Driver& d, JourneyState& s)
{
    (void)d;
    (void)s;
}

} // namespace journey
