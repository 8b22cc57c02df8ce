// ISO image writing speed: a 1 GB folder written as an image by libisofs
// (ISO 9660) and in the DVD-Video mode (genisoimage with a UDF bridge),
// beside a plain read-and-write copy of the same bytes into one file, all in
// the same run. Prints MB/s of each and the ratios to the copy.
#include "CPressora.h"
#include "FolderListing.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 16;
constexpr size_t kFileBytes = 64u << 20; // 16 x 64 MiB = 1 GiB

// Carries the result from the writer's callback to the waiting caller. A result of -1 means not
// finished yet, and the mutex guards it.
struct Done {
    std::mutex lock;
    std::condition_variable wake;
    int result = -1;
    static void callback(PressoraAction action, int value, int64_t, void* user)
    {
        // Values of other actions are dropped, so none of them can be mistaken for the final
        // result.
        if (action != PRESSORA_ACTION_FINISHED)
            return;
        auto* self = static_cast<Done*>(user);
        // Held while the result is set, so the change can't slip in between the waiter's test and
        // its sleep and leave the wake-up unheard.
        std::lock_guard<std::mutex> hold(self->lock);
        self->result = value;
        self->wake.notify_all();
    }
};

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The time returned includes the final fsync, so the copy's figure covers reaching the disk and
// not just filling the page cache.
double copyFolder(const std::string& source, const std::string& target)
{
    const auto start = std::chrono::steady_clock::now();
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buffer(1 << 20);
    for (const auto& entry : zido::test::listFolder(source, true)) {
        if (!entry.is_regular_file())
            continue;
        const int in = ::open(entry.path().c_str(), O_RDONLY);
        ssize_t n;
        while ((n = ::read(in, buffer.data(), buffer.size())) > 0)
            if (::write(out, buffer.data(), static_cast<size_t>(n)) != n)
                std::abort();
        ::close(in);
    }
    ::fsync(out);
    ::close(out);
    return seconds(start);
}

double writeImage(const std::string& source, const std::string& target, int type, bool* ok)
{
    const auto start = std::chrono::steady_clock::now();
    // Declared before the inner block so that it outlives the writer that holds its address. The
    // writer is destroyed at the block's end, before the clock is read, so its teardown counts in
    // the time.
    Done done;
    {
        CPressora writer(target.c_str(), type);
        writer.setMessageCallbackFn(&Done::callback, &done);
        writer.addFolder(source.c_str(), nullptr, "DATA");
        writer.createISO();
        std::unique_lock<std::mutex> hold(done.lock);
        // The predicate is tested before sleeping, so a writer that finished before this line is
        // not waited for.
        done.wake.wait(hold, [&] { return done.result >= 0; });
    }
    *ok = done.result == 0;
    return seconds(start);
}

} // namespace

int main()
{
    CPressora::iso_Init();
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-iso-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so from here on root names the new directory.
    if (!::mkdtemp(root.data()))
        return 1;
    const std::string source = root + "/src";
    std::filesystem::create_directories(source);
    std::vector<char> block(kFileBytes);
    // Varied bytes instead of a constant fill: i = 0 gives 0, and i = 1 gives 324027, whose low
    // byte is 187.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (int f = 0; f < kFiles; ++f) {
        // One differing byte keeps the files from being identical.
        block[0] = static_cast<char>(f);
        std::ofstream(source + "/part" + std::to_string(f) + ".bin", std::ios::binary).write(block.data(), block.size());
    }
    // Decimal megabytes: 16 x 67.108864 is about 1074, not 1024.
    const double megabytes = kFiles * (kFileBytes / 1e6);

    // A first copy warms the page cache for all three. Each is the best of a
    // few runs, interleaved, so a busy moment of the machine does not decide.
    copyFolder(source, root + "/warm.bin");
    std::filesystem::remove(root + "/warm.bin");
    const char* runsText = std::getenv("BENCH_ISO_RUNS");
    // Text that isn't a number gives 0 from atoi and is raised to 1, so the starting 1e9 is always
    // replaced by a measured time.
    const int runs = std::max(1, runsText ? std::atoi(runsText) : 3);
    double copy = 1e9, iso = 1e9, dvd = 1e9;
    bool okIso = true, okDvd = true;
    for (int run = 0; run < runs; ++run) {
        copy = std::min(copy, copyFolder(source, root + "/copy.bin"));
        std::filesystem::remove(root + "/copy.bin");
        bool ok = false;
        iso = std::min(iso, writeImage(source, root + "/plain.iso", OV_ISO_FS_ISO9660_1999, &ok));
        // One failed run marks the whole row FAILED, even if other runs succeeded.
        okIso = okIso && ok;
        std::filesystem::remove(root + "/plain.iso");
        dvd = std::min(dvd, writeImage(source, root + "/dvd.iso", OV_ISO_FS_DVD_VIDEO, &ok));
        okDvd = okDvd && ok;
        std::filesystem::remove(root + "/dvd.iso");
    }
    std::filesystem::remove_all(root);

    std::printf("ISO image writing, %.0f MB folder (16 files), best of %d runs\n", megabytes, runs);
    std::printf("%-36s %10s %8s\n", "", "MB/s", "ratio");
    std::printf("%-36s %10.0f %8.2f\n", "plain read-and-write copy", megabytes / copy, 1.0);
    // Both handle the same bytes, so the speed ratio is the inverse ratio of times: a 2 s copy
    // against a 4 s image gives 0.50.
    std::printf("%-36s %10.0f %8.2f%s\n", "ISO 9660 (libisofs)", megabytes / iso, copy / iso, okIso ? "" : "  FAILED");
    std::printf("%-36s %10.0f %8.2f%s\n", "DVD-Video mode (genisoimage + UDF)", megabytes / dvd, copy / dvd,
                okDvd ? "" : "  FAILED");
    CPressora::iso_Finish();
    return okIso && okDvd ? 0 : 1;
}
