#pragma once
// Shared by the benchmarks: one slideshow converted to a file with the video
// converter alone, timed, with the process's peak memory meanwhile.
#include "BenchMemory.h"

#include "CLVSlideshow.h"
#include "OVVideoConverter/OVVideoConverter.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace bench {

struct ConverterWaiter {
    std::mutex lock;
    std::condition_variable wake;
    int end = 0;
    static void callback(int message, int, int64_t, int, void* user)
    {
        auto* w = static_cast<ConverterWaiter*>(user);
        if (message == OV_CONVERTER_MSG_COMPLETE || message == OV_CONVERTER_MSG_FAILED) {
            std::lock_guard<std::mutex> guard(w->lock);
            w->end = message;
            w->wake.notify_all();
        }
    }
};

// Wall seconds of the conversion of show into path, or -1 when it failed.
inline double convertShow(CLVSlideshow& show, const COVMuxerContext* context, const std::string& path, long* peakMb)
{
    resetPeakMemory();
    ConverterWaiter waiter;
    const auto t0 = std::chrono::steady_clock::now();
    {
        COVVideoConverter converter(&ConverterWaiter::callback, 0, &waiter);
        converter.setMuxerContext(context);
        converter.addMergeDecoder(&show);
        converter.setOutFile(path.c_str());
        converter.startConverter();
        std::unique_lock<std::mutex> lock(waiter.lock);
        waiter.wake.wait(lock, [&] { return waiter.end != 0; });
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (peakMb)
        *peakMb = peakMemoryMb();
    return waiter.end == OV_CONVERTER_MSG_COMPLETE ? seconds : -1;
}

} // namespace bench
