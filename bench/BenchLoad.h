#pragma once
// Shared by the benchmarks: the machine's load beside every figure, and a
// stall told with the main thread's own share of it, so a stall of the code
// can be told from one of a loaded machine.
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <time.h>

namespace bench {

// "load 1.20 0.80 0.50 on 8 processors": the load averages of 1, 5 and 15 minutes.
inline std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double a = 0, b = 0, c = 0;
    in >> a >> b >> c;
    char text[96];
    std::snprintf(text, sizeof text, "load %.2f %.2f %.2f on %u processors", a, b, c,
                  std::thread::hardware_concurrency());
    return text;
}

// The calling thread's own processor time, in ms.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// "83.0 ms (main thread's own work 80.1 ms, 97 %)".
inline std::string stallText(double stallMs, double cpuMs)
{
    char text[128];
    std::snprintf(text, sizeof text, "%.1f ms (main thread's own work %.1f ms, %.0f %%)", stallMs, cpuMs,
                  stallMs > 0 ? 100.0 * cpuMs / stallMs : 0.0);
    return text;
}

} // namespace bench
