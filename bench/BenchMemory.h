#pragma once
// Peak resident memory of the benchmark process, from /proc.
#include <fstream>
#include <string>

#include <malloc.h>

namespace bench {

// Starts a new peak: what the set-up freed is not the measured work's.
inline void resetPeakMemory()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak since the start or the last reset, in MB; -1 when unknown.
inline long peakMemoryMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

} // namespace bench
