#include "JourneyDriver.h"

#include <gtest/gtest.h>

namespace journey {

void exportVideoFiles(Driver& d, JourneyState& s)
{
    (void)d;
    (void)s;
}

} // namespace journey
