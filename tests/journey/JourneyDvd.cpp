#include "JourneyDriver.h"

#include <gtest/gtest.h>

namespace journey {

void authorDvd(Driver& d, JourneyState& s)
{
    (void)d;
    (void)s;
}

} // namespace journey
