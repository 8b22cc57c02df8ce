#include "JourneyDriver.h"

namespace journey {

bool writeDevProject(JourneyState& s)
{
    (void)s;
    return false;
}

} // namespace journey
