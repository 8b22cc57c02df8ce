#pragma once
// Waiting on a production by its progress rather than by a wall-clock total:
// a busy machine slows a production down without failing its test.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

namespace zido::test {

// Bytes of the files under folder, as far as they can be read.
inline uintmax_t bytesUnder(const std::string& folder)
{
    uintmax_t bytes = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const uintmax_t size = it->is_regular_file(error) ? it->file_size(error) : 0;
        if (!error)
            bytes += size;
        error.clear();
    }
    return bytes;
}

// Waits until done() holds, as long as progress() keeps changing: false once
// it stayed the same for stall. idle runs between looks (a main loop's events).
inline bool waitOnProgress(const std::function<bool()>& done, const std::function<uintmax_t()>& progress,
                           std::chrono::milliseconds stall = std::chrono::seconds(120),
                           const std::function<void()>& idle = {})
{
    uintmax_t last = progress();
    auto moved = std::chrono::steady_clock::now();
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (const uintmax_t seen = progress(); seen != last) {
            last = seen;
            moved = now;
        } else if (now - moved > stall) {
            return false;
        }
        if (idle)
            idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace zido::test
