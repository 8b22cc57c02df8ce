// Every bitmap effect on a 720 x 480 frame, out of place as the photo engine
// applies them, beside a plain copy of the same frame. Prints megapixels per
// second and the ratio to the copy.
#include "Filtrano.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times each effect against a plain memcpy of the same pseudo-random frame, then relates the two
// once all runs are over. The main function registers the copy and one benchmark per effect the
// library lists, using the effect's name both as benchmark name and as lookup key. While the
// benchmarks run, the reporter files seconds per iteration under those names, and the closing
// table reads them back. Registration therefore has to come before the run, and the table after
// it.
constexpr unsigned kWidth = 720, kHeight = 480, kStride = kWidth * 4;
constexpr double kMegapixels = kWidth * kHeight / 1e6;

std::vector<unsigned char> makeFrame()
{
    std::vector<unsigned char> frame(static_cast<size_t>(kStride) * kHeight);
    unsigned state = 7;
    for (unsigned char& byte : frame) {
        // Unsigned arithmetic wraps, and the fixed seed gives every benchmark identical bytes. The
        // top byte is used because the low bits of such a generator repeat quickly.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    return frame;
}

void plainCopy(benchmark::State& state)
{
    const std::vector<unsigned char> frame = makeFrame();
    std::vector<unsigned char> out(frame.size());
    for (auto _ : state) {
        std::memcpy(out.data(), frame.data(), frame.size());
        // These two calls make the output count as used, so the compiler cannot drop the writes.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void applyEffect(benchmark::State& state, OVBmpEffectID id)
{
    std::vector<unsigned char> frame = makeFrame();
    std::vector<unsigned char> out(frame.size());
    // Created once outside the timed loop, so setup is not measured; the deleter hands the effect
    // back to the library on return.
    std::unique_ptr<COVBmpEffect, void (*)(COVBmpEffect*)> effect(OVCreateBmpEffectByID(id), OVReleaseBmpEffect);
    OVBmpEffectInfo info{frame.data(), out.data(), kStride, kWidth, kHeight};
    for (auto _ : state) {
        if (!effect->doBmpEffect(&info))
            state.SkipWithError("effect refused the frame");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// Keeps each run's time per iteration beside the usual console output.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Skips aggregate rows such as means. The time is in the run's own unit, so 250000 ns
            // divided by 1e9 is stored as 0.00025 s; a repeated name keeps its last run.
            if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("copy", plainCopy);
    std::vector<std::string> names;
    for (int index = 0; index < OVGetBmpEffectCount(); ++index) {
        const OVBmpEffectID id = OVGetBmpEffectIDByIndex(index);
        names.push_back(OVGetBmpEffectName(id));
        benchmark::RegisterBenchmark(names.back().c_str(), applyEffect, id);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto copy = reporter.seconds.find("copy");
    // A command-line filter can leave the copy out; without that baseline no table is printed.
    if (copy == reporter.seconds.end() || copy->second <= 0)
        return 0;
    const double copyRate = kMegapixels / copy->second;
    std::printf("\n%-20s %12s %14s\n", "720x480 frame", "Mpixel/s", "copy time / effect time");
    std::printf("%-20s %12.1f %14s\n", "copy", copyRate, "1.000");
    for (const std::string& name : names) {
        const auto it = reporter.seconds.find(name);
        if (it == reporter.seconds.end() || it->second <= 0)
            continue;
        // With a copy of 0.1 ms and an effect of 0.4 ms this prints 864.0 and 0.250, so a lower
        // ratio means a slower effect.
        std::printf("%-20s %12.1f %14.3f\n", name.c_str(), kMegapixels / it->second, copy->second / it->second);
    }
    return 0;
}
